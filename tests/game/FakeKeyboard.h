#pragma once
// Key presses made in this process the way a keyboard makes them, for the
// tests that press keys at a game's window.
#include <dlfcn.h>

#include <string>

namespace game_test {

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

} // namespace game_test
