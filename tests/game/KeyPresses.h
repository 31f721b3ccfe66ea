#pragma once
// Real key presses through the X server for the tests that play the game
// in their own process: the keys a player would press, sent to the game's
// window and held until released. The game's frames are not paced, so a
// change is only done once this process has seen it: a key down and up
// again between two of its frames would otherwise be missed.
#include "tests/game/FakeKeyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace game_test {

// What a shell command printed, trimmed; empty when it failed.
inline std::string ShellOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// This process's window; empty when it has none.
inline std::string OwnWindow()
{
    return ShellOutput("xdotool search --pid " + std::to_string(::getpid()) + " | head -n 1");
}

// A key change reaches SDL's key table in milliseconds, seconds on a busy
// machine: a bound that only tells a lost change from a slow one.
constexpr int KEY_SEEN_HANG_SECONDS = 120;

class KEYS {
public:
    // The window takes the keyboard's focus once; a change sent while the
    // focus is elsewhere (which SDL says) is sent by xdotool, which gives
    // the window the focus first.
    explicit KEYS(std::string window) : window(std::move(window))
    {
        ShellOutput("xdotool windowfocus --sync " + this->window);
    }
    ~KEYS()
    {
        for (auto& [key, down] : held)
            if (down && !keyboard.Send(key, false)) ShellOutput("xdotool keyup " + key);
    }
    KEYS(const KEYS&) = delete;
    KEYS& operator=(const KEYS&) = delete;
    // The key down or up, done once SDL's key table shows it; a change not
    // seen is a failure of the test.
    void Set(const std::string& key, bool down)
    {
        bool& now = held[key];
        if (now == down) return;
        now = down;
        for (int attempt = 0; attempt < FOCUS_ATTEMPTS; ++attempt) {
            if (!HasFocus() || !keyboard.Send(key, down))
                ShellOutput("xdotool windowfocus --sync " + window + " " + (down ? "keydown " : "keyup ") + key);
            switch (SeenAs(key, down)) {
            case SEEN: return;
            case FOCUS_LOST: continue;
            case NOT_SEEN:
                ADD_FAILURE() << "the key " << key << (down ? " down" : " up") << " not seen in "
                              << KEY_SEEN_HANG_SECONDS << " s";
                return;
            }
        }
        ADD_FAILURE() << "the key " << key << (down ? " down" : " up") << ": the window kept losing the focus";
    }
    // Down and straight up again.
    void Press(const std::string& key)
    {
        Set(key, true);
        Set(key, false);
    }

private:
    // SDL's scancode for the X key name; unknown for a name not listed.
    static SDL_Scancode Scancode(const std::string& key)
    {
        static const std::map<std::string, const char*> sdlNames = {
            {"Control_L", "Left Ctrl"}, {"Control_R", "Right Ctrl"}, {"Shift_L", "Left Shift"},
            {"Shift_R", "Right Shift"}, {"Alt_L", "Left Alt"},       {"Alt_R", "Right Alt"},
            {"space", "Space"},         {"BackSpace", "Backspace"},
        };
        auto named = sdlNames.find(key);
        return SDL_GetScancodeFromName(named != sdlNames.end() ? named->second : key.c_str());
    }
    // A change sent again after the window lost the focus, at most this often.
    static constexpr int FOCUS_ATTEMPTS = 5;
    enum SEEN_AS { SEEN, FOCUS_LOST, NOT_SEEN };
    // Whether SDL has a window of this process with the keyboard's focus
    // (true when SDL's video is not running: nothing can be told then).
    static bool HasFocus()
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
        SDL_PumpEvents();
        return SDL_GetKeyboardFocus() != nullptr;
    }
    // Until SDL's key table (which the game's keyboard reads, and whose
    // events its message pump takes in turn) shows the key up or down, or
    // the window loses the focus, which clears the table. A key whose state
    // cannot be read counts as seen.
    static SEEN_AS SeenAs(const std::string& key, bool down)
    {
        const SDL_Scancode code = Scancode(key);
        if (code == SDL_SCANCODE_UNKNOWN || !SDL_WasInit(SDL_INIT_VIDEO)) return SEEN;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(KEY_SEEN_HANG_SECONDS);
        for (;;) {
            SDL_PumpEvents();
            if ((SDL_GetKeyboardState(nullptr)[code] != 0) == down) return SEEN;
            if (!SDL_GetKeyboardFocus()) return FOCUS_LOST;
            if (std::chrono::steady_clock::now() > until) return NOT_SEEN;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string window;
    FAKE_KEYBOARD keyboard;
    std::map<std::string, bool> held;
};

} // namespace game_test
