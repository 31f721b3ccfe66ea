#pragma once
// Real key presses through the X server for the tests that play the game
// in their own process: the keys a player would press, sent to the game's
// window and held until released. The game's frames are not paced, so a
// change is only done once this process has seen it: a key down and up
// again between two of its frames would otherwise be missed.
#include <SDL.h>
#include <dlfcn.h>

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

// The X server's test extension, which makes the same key events as a
// keyboard (xdotool sends its keys through it), called from this process:
// a road changes its keys hundreds of times, and starting xdotool for each
// change cost more than the frames between them. Opened at run time, from
// the libraries xdotool itself needs; unusable, the keys go by xdotool.
class FAKE_KEYBOARD {
public:
    FAKE_KEYBOARD()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11 || !xtst) return;
        openDisplay = reinterpret_cast<OPEN_DISPLAY>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CLOSE_DISPLAY>(dlsym(x11, "XCloseDisplay"));
        stringToKeysym = reinterpret_cast<STRING_TO_KEYSYM>(dlsym(x11, "XStringToKeysym"));
        keysymToKeycode = reinterpret_cast<KEYSYM_TO_KEYCODE>(dlsym(x11, "XKeysymToKeycode"));
        sync = reinterpret_cast<SYNC>(dlsym(x11, "XSync"));
        fakeKey = reinterpret_cast<FAKE_KEY>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (openDisplay && closeDisplay && stringToKeysym && keysymToKeycode && sync && fakeKey)
            display = openDisplay(nullptr);
    }
    ~FAKE_KEYBOARD()
    {
        if (display) closeDisplay(display);
        if (xtst) dlclose(xtst);
        if (x11) dlclose(x11);
    }
    FAKE_KEYBOARD(const FAKE_KEYBOARD&) = delete;
    FAKE_KEYBOARD& operator=(const FAKE_KEYBOARD&) = delete;

    // The key (an X key name) down or up at the focused window, the event
    // handed to the server before this returns; false when it cannot be.
    bool Send(const std::string& key, bool down)
    {
        if (!display) return false;
        const unsigned long keysym = stringToKeysym(key.c_str());
        const unsigned char keycode = keysym ? keysymToKeycode(display, keysym) : 0;
        if (keycode == 0 || !fakeKey(display, keycode, down, 0)) return false;
        sync(display, 0);
        return true;
    }

private:
    using OPEN_DISPLAY = void* (*)(const char*);
    using CLOSE_DISPLAY = int (*)(void*);
    using STRING_TO_KEYSYM = unsigned long (*)(const char*);
    using KEYSYM_TO_KEYCODE = unsigned char (*)(void*, unsigned long);
    using SYNC = int (*)(void*, int);
    using FAKE_KEY = int (*)(void*, unsigned int, int, unsigned long);
    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    OPEN_DISPLAY openDisplay = nullptr;
    CLOSE_DISPLAY closeDisplay = nullptr;
    STRING_TO_KEYSYM stringToKeysym = nullptr;
    KEYSYM_TO_KEYCODE keysymToKeycode = nullptr;
    SYNC sync = nullptr;
    FAKE_KEY fakeKey = nullptr;
};

class KEYS {
public:
    // The window takes the keyboard's focus once; a change that does not
    // reach it (the focus gone elsewhere) is sent again by xdotool, which
    // gives the window the focus first.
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
    void Set(const std::string& key, bool down)
    {
        bool& now = held[key];
        if (now == down) return;
        now = down;
        if (keyboard.Send(key, down) && SeenAs(key, down, std::chrono::seconds(1))) return;
        ShellOutput("xdotool windowfocus --sync " + window + " " + (down ? "keydown " : "keyup ") + key);
        SeenAs(key, down, std::chrono::seconds(5));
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
    // events its message pump takes in turn) shows the key up or down, for
    // at most the time given; true when it did. A key whose state cannot
    // be read counts as seen.
    static bool SeenAs(const std::string& key, bool down, std::chrono::steady_clock::duration atMost)
    {
        const SDL_Scancode code = Scancode(key);
        if (code == SDL_SCANCODE_UNKNOWN || !SDL_WasInit(SDL_INIT_VIDEO)) return true;
        const auto until = std::chrono::steady_clock::now() + atMost;
        for (;;) {
            SDL_PumpEvents();
            if ((SDL_GetKeyboardState(nullptr)[code] != 0) == down) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string window;
    FAKE_KEYBOARD keyboard;
    std::map<std::string, bool> held;
};

} // namespace game_test
