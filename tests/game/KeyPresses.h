#pragma once
// Real key presses through the X server for the tests that play the game
// in their own process: the keys a player would press, sent to the game's
// window with xdotool and held until released. The game's frames are not
// paced, so a change is only done once this process has seen it: a key
// down and up again between two of its frames would otherwise be missed.
#include <SDL.h>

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

class KEYS {
public:
    explicit KEYS(std::string window) : window(std::move(window)) {}
    ~KEYS()
    {
        for (auto& [key, down] : held)
            if (down) ShellOutput("xdotool keyup " + key);
    }
    KEYS(const KEYS&) = delete;
    KEYS& operator=(const KEYS&) = delete;
    void Set(const std::string& key, bool down)
    {
        bool& now = held[key];
        if (now == down) return;
        now = down;
        ShellOutput("xdotool windowfocus --sync " + window + " " + (down ? "keydown " : "keyup ") + key);
        SeenAs(key, down);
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
    // Until SDL's key table (which the game's keyboard reads, and whose
    // events its message pump takes in turn) shows the key up or down;
    // bounded, so a key that never arrives fails the check that follows.
    static void SeenAs(const std::string& key, bool down)
    {
        const SDL_Scancode code = Scancode(key);
        if (code == SDL_SCANCODE_UNKNOWN || !SDL_WasInit(SDL_INIT_VIDEO)) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            SDL_PumpEvents();
            if ((SDL_GetKeyboardState(nullptr)[code] != 0) == down) return;
            if (std::chrono::steady_clock::now() > until) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string window;
    std::map<std::string, bool> held;
};

} // namespace game_test
