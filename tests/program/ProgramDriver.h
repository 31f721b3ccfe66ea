#pragma once
// Runs the built program under the test's X server from an installation of
// the test's own (its per-user and runtime folders beside it), finds its
// window, sends it real key presses with xdotool and reads its pixels back.
#include "GameTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After the test headers: the X headers define names (None) that they use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace game_test {

inline std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class ProgramDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        program = fs::path(KESTRIX_BINARY_DIR) / "kestrix";
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::exists(program)) SKIP_OR_FAIL("the program is not built");
        if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        files = std::make_unique<INSTALLATION>("program");
        root = files->root;
        install = files->install();
        // The installation's settings: a window of 800 x 600, a size the
        // virtual screens of the tests do not have, and the shipped physics.
        fs::remove(root / "install" / "KESTRIX.INI");
        fs::copy_file(fs::path(KESTRIX_SOURCE_DIR) / "tests" / "program" / "installation.ini",
                      root / "install" / "KESTRIX.INI");
        // The X libraries keep a buffer of their own for the life of the process.
        std::ofstream(root / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n";
        // A window not yet mapped answers a read with an error; the
        // default handler would end the test and leave the program running.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(nullptr);
        if (!display) SKIP_OR_FAIL("cannot open the display");
    }
    void TearDown() override
    {
        // A run a failed check left behind would hold the test's output open.
        for (pid_t pid : started)
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        if (display) XCloseDisplay(display);
        files.reset();
    }

    // The window's pixels inside the rectangle (in 640 × 480 layout units),
    // null while the window cannot be read; the caller destroys the image.
    XImage* Grab(const std::string& window, float x0, float y0, float x1, float y1)
    {
        Window id = Window(std::stoul(window));
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, id, &attributes) || attributes.map_state != IsViewable) return nullptr;
        int left = int(x0 * attributes.width / 640), right = int(x1 * attributes.width / 640);
        int top = int(y0 * attributes.height / 480), bottom = int(y1 * attributes.height / 480);
        return XGetImage(display, id, left, top, unsigned(right - left), unsigned(bottom - top), AllPlanes, ZPixmap);
    }
    static bool IsTextWhite(int r, int g, int b) { return r > 0xF0 && g > 0xF0 && b > 0xF0; }
    // Whether any pixel inside the rectangle passes test (r, g, b), or with
    // every, whether all of them do.
    template <typename TEST>
    bool PixelsIn(const std::string& window, float x0, float y0, float x1, float y1, bool every, TEST test)
    {
        XImage* image = Grab(window, x0, y0, x1, y1);
        if (!image) return false;
        bool decided = false;
        for (int y = 0; y < image->height && !decided; ++y)
            for (int x = 0; x < image->width && !decided; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                decided = test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)) != every;
            }
        XDestroyImage(image);
        return decided != every;
    }
    // Which pixels inside the rectangle are text-white, row by row; empty
    // while the window cannot be read.
    std::vector<bool> WhiteMask(const std::string& window, float x0, float y0, float x1, float y1)
    {
        std::vector<bool> mask;
        XImage* image = Grab(window, x0, y0, x1, y1);
        if (!image) return mask;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                mask.push_back(IsTextWhite(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
            }
        XDestroyImage(image);
        return mask;
    }
    // Whether the window shows a text-white pixel inside the rectangle.
    bool ShowsWhiteIn(const std::string& window, float x0, float y0, float x1, float y1)
    {
        return PixelsIn(window, x0, y0, x1, y1, false, IsTextWhite);
    }
    // Whether every pixel inside the rectangle shows the in-game menus' dark
    // red tint (three quarters of 0x6F091A over whatever lies beneath).
    bool IsTinted(const std::string& window, float x0, float y0, float x1, float y1)
    {
        return PixelsIn(window, x0, y0, x1, y1, true,
                        [](int r, int g, int b) { return r >= 80 && r <= 150 && g <= 72 && b <= 86; });
    }
    void Dump(const std::string& window, const char* file)
    {
        Window id = Window(std::stoul(window));
        XWindowAttributes at;
        XGetWindowAttributes(display, id, &at);
        XImage* image = XGetImage(display, id, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
        if (!image) return;
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << at.width << " " << at.height << "\n255\n";
        for (int y = 0; y < at.height; ++y)
            for (int x = 0; x < at.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                out.put(char((p >> 16) & 0xFF)).put(char((p >> 8) & 0xFF)).put(char(p & 0xFF));
            }
        XDestroyImage(image);
    }
    bool ShowsTextBetween(const std::string& window, float y0, float y1)
    {
        return ShowsWhiteIn(window, 0, y0, 640, y1);
    }
    // How often a wait looks again: a wait ends at most this long after
    // what it waits for, and counts its bound in looks, so a loaded machine
    // that makes each look slow only lengthens it.
    static constexpr int POLLS_PER_SECOND = 40;
    static void Poll() { std::this_thread::sleep_for(std::chrono::milliseconds(1000 / POLLS_PER_SECOND)); }
    // Polls for up to the seconds given until shown() holds.
    template <typename CHECK>
    static bool WaitUntil(CHECK shown, int seconds = 10)
    {
        for (int i = 0; i < seconds * POLLS_PER_SECOND; ++i) {
            if (shown()) return true;
            Poll();
        }
        return false;
    }
    // ---- Stepped frames: the program's game time, not the wall clock ----
    // With stepped set before Start, the program's clocks move on a 30th of
    // a second a frame and it reports its frames and the keys it takes (see
    // core/SteppedFrames.h); these wait on that report.
    struct FRAME_REPORT {
        long frames = 0; // frames ended so far
        int downs = 0;   // key presses taken
        int ups = 0;     // key releases taken
        int holds = 0;   // holds the frames stand still in
    };
    // What the program has reported so far.
    const FRAME_REPORT& Reported()
    {
        std::ifstream in(root / "frames.txt", std::ios::binary);
        in.seekg(std::streamoff(reportRead));
        std::string line;
        // Only whole lines: the program may be writing the last one.
        while (std::getline(in, line) && !in.eof()) {
            reportRead += line.size() + 1;
            if (line.rfind("frame ", 0) == 0) report.frames = std::stol(line.substr(6));
            else if (line.rfind("down ", 0) == 0) ++report.downs;
            else if (line.rfind("up ", 0) == 0) ++report.ups;
            else if (line == "held") ++report.holds;
        }
        return report;
    }
    // A bound in seconds for a wait of so many frames: generous enough for
    // a machine that draws a few frames a second, so it only trips when the
    // program is stuck.
    static int SecondsFor(long frames) { return 30 + int(frames / 3); }
    // Until the program has ended the frames given after the last one it
    // reported; false when it never did.
    bool WaitFrames(long frames)
    {
        const long until = Reported().frames + frames;
        return WaitUntil([&] { return Reported().frames >= until; }, SecondsFor(frames));
    }
    // Each key of the list (separated by spaces) pressed and released, the
    // next only once the program has taken the release of the last, so that
    // no two presses fall into one frame; false when a key was not taken.
    bool Tap(const std::string& window, const std::string& keys)
    {
        std::istringstream list(keys);
        for (std::string key; list >> key;) {
            const int downs = Reported().downs;
            Shell("timeout 20 xdotool windowfocus --sync " + window + " key " + key);
            if (!WaitUntil([&] { return Reported().downs > downs && Reported().ups >= Reported().downs; },
                           SecondsFor(1)))
                return false;
        }
        return true;
    }
    // The key held down from the frame that takes it for the frames given
    // after it, however long the machine takes to draw them: the program
    // stands still at the last of them until the test has let go.
    bool HoldFor(const std::string& window, const char* key, long frames)
    {
        const FRAME_REPORT before = Reported();
        Control("hold " + std::to_string(frames));
        Shell("timeout 20 xdotool windowfocus --sync " + window + " keydown " + key);
        const bool held = WaitUntil([&] { return Reported().holds > before.holds; }, SecondsFor(frames));
        Shell(std::string("timeout 20 xdotool keyup ") + key);
        Control("go");
        return held && WaitUntil([&] { return Reported().ups >= Reported().downs; }, SecondsFor(1));
    }
    // A command to the program's control file, numbered after the last and
    // put in place whole.
    void Control(const std::string& command)
    {
        const std::filesystem::path file = root / "control.txt", next = root / "control.new";
        std::ofstream(next) << ++commands << " " << command << "\n";
        std::filesystem::rename(next, file);
    }

    // The keys one after another, milliseconds apart. Two presses of one key
    // within one of the program's frames count as one.
    void Key(const std::string& window, const char* key, int milliseconds = 100)
    {
        // Bounded: a focus change that never comes must fail the test, not hang it.
        Shell("timeout 20 xdotool windowfocus --sync " + window + " key --delay " + std::to_string(milliseconds) + " " +
              key);
    }
    std::string Settings() { return INSTALLATION::Read(files->userSettings()); }

    // The bytes of the sound output written so far (see heard).
    uintmax_t HeardSoFar() const
    {
        std::error_code failed;
        const uintmax_t size = std::filesystem::file_size(heard, failed);
        return failed ? 0 : size;
    }
    // The loudest sample the output wrote between two of its sizes (16-bit
    // samples, written at the pace they are played).
    int LoudestHeard(uintmax_t from, uintmax_t to) const
    {
        std::ifstream in(heard, std::ios::binary);
        in.seekg(std::streamoff(from & ~uintmax_t(1)));
        int loudest = 0;
        int16_t sample = 0;
        for (uintmax_t at = from & ~uintmax_t(1); at + 2 <= to && in.read(reinterpret_cast<char*>(&sample), 2); at += 2)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    // timed: with the start-up time switch on, stderr to "stderr.txt".
    // attended: boxes are shown on the display, as for a player.
    pid_t Start(bool timed = false, bool attended = false)
    {
        // A new run writes a new report and takes no command of the last.
        std::filesystem::remove(root / "frames.txt");
        std::filesystem::remove(root / "control.txt");
        report = FRAME_REPORT();
        reportRead = 0;
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            if (timed) {
                setenv("KESTRIX_STARTUP_TIME", "1", 1);
                if (!std::freopen((root / "stderr.txt").c_str(), "w", stderr)) _exit(102);
            }
            if (chdir(install.c_str()) != 0) _exit(100);
            setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
            setenv("SDL_AUDIODRIVER", heard.empty() ? "dummy" : "disk", 1);
            if (!heard.empty()) setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
            if (stepped) {
                setenv("KESTRIX_FRAME_REPORT", (root / "frames.txt").c_str(), 1);
                setenv("KESTRIX_FRAME_CONTROL", (root / "control.txt").c_str(), 1);
            }
            if (attended) unsetenv("KESTRIX_HEADLESS");
            else setenv("KESTRIX_HEADLESS", "1", 1);
            if (withoutDisplay) {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
            }
            setenv("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(101);
        }
        started.push_back(pid);
        return pid;
    }

    // What a window manager sends for the close box or Alt+F4.
    void AskToClose(const std::string& window)
    {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = Window(std::stoul(window));
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
        XFlush(display);
    }

    std::string WindowOf(pid_t pid)
    {
        for (int i = 0; i < 20 * POLLS_PER_SECOND; ++i) {
            std::string found = Shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            Poll();
        }
        return "";
    }

    // The exit code, or -1 when the process did not end in time (it is killed).
    int WaitFor(pid_t pid, int seconds)
    {
        for (int i = 0; i < seconds * POLLS_PER_SECOND; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            Poll();
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    // Where the program starts: the test's own installation, or a tree
    // such as the generated one.
    std::filesystem::path program, root, install;
    // Set before Start: the program's sound output goes to this file
    // (empty: to no output at all).
    std::filesystem::path heard;
    // Set before Start: the run's frames are stepped (see Reported).
    bool stepped = false;
    // Set before Start: the program finds no display to open.
    bool withoutDisplay = false;
    std::unique_ptr<INSTALLATION> files;
    Display* display = nullptr;
    std::vector<pid_t> started;

private:
    FRAME_REPORT report;
    uintmax_t reportRead = 0; // bytes of the report taken into report
    int commands = 0;         // the number of the last control command
};

} // namespace game_test
