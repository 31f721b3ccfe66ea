#pragma once
// Real key presses through the X server for the tests that play the game
// in their own process: the keys a player would press, sent to the game's
// window with xdotool and held until released.
#include <cstdio>
#include <map>
#include <string>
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
    }
    // Down and straight up again.
    void Press(const std::string& key)
    {
        Set(key, true);
        Set(key, false);
    }

private:
    std::string window;
    std::map<std::string, bool> held;
};

} // namespace game_test
