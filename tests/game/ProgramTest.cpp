// The built program under the test's X server: it starts from its
// installation folder with data files written for the test, shows its first
// screen's text in the written font, follows real key presses (accept goes
// one screen deeper, back returns, back again quits), and writes its
// settings back; a second start exits at once; closing the window ends it
// too. Each run has its own per-user and runtime folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include "GameTestSupport.h"
#include "TestEnvironment.h"

// After the test headers: the X headers define names (None) that they use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = fs::path(KESTRIX_BINARY_DIR) / "kestrix";
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::exists(program)) SKIP_OR_FAIL("the program is not built");
        if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        files = std::make_unique<game_test::INSTALLATION>("program");
        root = files->root;
        fs::remove(root / "install" / "KESTRIX.INI");
        fs::copy_file(fs::path(KESTRIX_SOURCE_DIR) / "KESTRIX.INI", root / "install" / "KESTRIX.INI");
        // The X libraries keep a buffer of their own for the life of the process.
        std::ofstream(root / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n";
        display = XOpenDisplay(nullptr);
        if (!display) SKIP_OR_FAIL("cannot open the display");
    }
    void TearDown() override
    {
        if (display) XCloseDisplay(display);
        files.reset();
    }

    // Whether the window shows a text-white pixel in the band of rows
    // from y0 to y1 (in 640 × 480 layout units). The background is a grey
    // gradient no brighter than 0xA5.
    bool ShowsTextBetween(const std::string& window, float y0, float y1)
    {
        Window id = Window(std::stoul(window));
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, id, &attributes)) return false;
        int top = int(y0 * attributes.height / 480), bottom = int(y1 * attributes.height / 480);
        XImage* image = XGetImage(display, id, 0, top, unsigned(attributes.width), unsigned(bottom - top), AllPlanes,
                                  ZPixmap);
        if (!image) return false;
        bool found = false;
        for (int y = 0; y < bottom - top && !found; ++y)
            for (int x = 0; x < attributes.width && !found; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                found = (p & 0xFF) > 0xF0 && ((p >> 8) & 0xFF) > 0xF0 && ((p >> 16) & 0xFF) > 0xF0;
            }
        XDestroyImage(image);
        return found;
    }
    // Waits until the first (depth 0) or the deeper screen alone shows its
    // text: the other's band is dark once its cross-fade is over.
    bool WaitForScreen(const std::string& window, int depth)
    {
        const float bands[2][2] = {{176, 208}, {272, 304}};
        for (int i = 0; i < 100; ++i) {
            if (ShowsTextBetween(window, bands[depth][0], bands[depth][1]) &&
                !ShowsTextBetween(window, bands[1 - depth][0], bands[1 - depth][1]))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void Key(const std::string& window, const char* key)
    {
        // Bounded: a focus change that never comes must fail the test, not hang it.
        Shell("timeout 10 xdotool windowfocus --sync " + window + " key --delay 100 " + key);
    }
    std::string Settings() { return game_test::INSTALLATION::Read(files->userSettings()); }

    // timed: with the start-up time switch on, stderr to "stderr.txt".
    pid_t Start(bool timed = false)
    {
        pid_t pid = fork();
        if (pid == 0) {
            if (timed) {
                setenv("KESTRIX_STARTUP_TIME", "1", 1);
                if (!std::freopen((root / "stderr.txt").c_str(), "w", stderr)) _exit(102);
            }
            if (chdir((root / "install").c_str()) != 0) _exit(100);
            setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("KESTRIX_HEADLESS", "1", 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(101);
        }
        return pid;
    }

    std::string WindowOf(pid_t pid)
    {
        for (int i = 0; i < 200; ++i) {
            std::string found = Shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    // The exit code, or -1 when the process did not end in time (it is killed).
    int WaitFor(pid_t pid, int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    fs::path program, root;
    std::unique_ptr<game_test::INSTALLATION> files;
    Display* display = nullptr;
};

TEST_F(ProgramTest, ShowsItsFirstScreenFollowsKeysAndQuitsThroughTheMenu)
{
    pid_t first = Start(true);
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForScreen(window, 0)) << "the first screen's text";

    // A second start finds the first and leaves at once.
    pid_t second = Start();
    EXPECT_EQ(WaitFor(second, 20), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0); // the first is still running

    Key(window, "Return");
    EXPECT_TRUE(WaitForScreen(window, 1)) << "accept goes one screen deeper";
    Key(window, "Escape");
    EXPECT_TRUE(WaitForScreen(window, 0)) << "back returns";
    Key(window, "Escape");
    EXPECT_EQ(WaitFor(first, 30), 0) << "back on the first screen quits";

    // The first start copied the installation's settings to the per-user
    // folder, and the shut-down wrote its sections back there.
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos);
    EXPECT_NE(Settings().find("FullScreen=0"), std::string::npos);

    // The switch had the first present report its time since the start.
    std::ifstream errors(root / "stderr.txt");
    std::stringstream log;
    log << errors.rdbuf();
    int milliseconds = -1;
    const size_t at = log.str().find("Start-up: ");
    ASSERT_NE(at, std::string::npos) << log.str();
    EXPECT_EQ(std::sscanf(log.str().c_str() + at, "Start-up: %d ms from process start to the first present",
                          &milliseconds), 1);
    EXPECT_GT(milliseconds, 0);
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgram)
{
    pid_t first = Start();
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForScreen(window, 0));
    Shell("timeout 10 xdotool windowfocus --sync " + window + " key alt+F4");
    EXPECT_EQ(WaitFor(first, 30), 0);
    EXPECT_NE(Settings().find("[Physics]"), std::string::npos);
}

} // namespace
