// The built program started in the generated tree under the test's X
// server: its window takes the tree's settings (640 × 480), carries the
// generated icon, shows text in the generated font, and closes cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "TestEnvironment.h"
#include "tests/program/ProgramDriver.h"

// After the test headers: the X headers define names (None) that they use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace fs = std::filesystem;

namespace {

using game_test::PROGRAM_TIME_PER_SECOND;
using game_test::Shell;
using game_test::WAITED;

// The program's time here is its processor time (see game_test::Waited):
// its window opens among its first steps, and the splash and the menus'
// loader come before the first text; many times what each takes.
constexpr long WINDOW_PROCESSOR_SECONDS = 20;
constexpr long TEXT_PROCESSOR_SECONDS = 40;
constexpr long END_PROCESSOR_SECONDS = 30;

class ProgramOnTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = fs::path(KESTRIX_BINARY_DIR) / "kestrix";
        tree = fs::path(KESTRIX_CONTENT_DIR);
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::exists(program)) SKIP_OR_FAIL("the program is not built");
        if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        scratch = fs::temp_directory_path() / ("content-program-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "user");
        fs::create_directories(scratch / "runtime");
        fs::permissions(scratch / "runtime", fs::perms::owner_all); // a runtime folder is private
        fs::permissions(scratch / "runtime", fs::perms::owner_all);
        std::ofstream(scratch / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n";
        display = XOpenDisplay(nullptr);
        if (!display) SKIP_OR_FAIL("cannot open the display");
        // A window read while it is still being mapped fails that one
        // request; the default handler would end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override
    {
        if (display) XCloseDisplay(display);
        fs::remove_all(scratch);
    }

    pid_t Start()
    {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(tree.c_str()) != 0) _exit(100);
            setenv("XDG_DATA_HOME", (scratch / "user").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + (scratch / "lsan.supp").string()).c_str(), 1);
            setenv("ASAN_OPTIONS", KESTRIX_TEST_ASAN_OPTIONS, 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(101);
        }
        return pid;
    }

    Window WindowOf(pid_t pid)
    {
        std::string found;
        const WAITED opened = game_test::Waited(
            [&] {
                found = Shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
                return !found.empty();
            },
            game_test::ProcessorTimeOf(pid), WINDOW_PROCESSOR_SECONDS * PROGRAM_TIME_PER_SECOND);
        if (opened.outcome == WAITED::DONE) return Window(std::stoul(found));
        ADD_FAILURE() << "the program's window: " << opened.said;
        return 0;
    }

    // Whether the window shows a near-white pixel (text in the generated
    // font is white on the darker screens).
    bool ShowsText(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        bool found = false;
        for (int y = 0; y < attributes.height && !found; ++y)
            for (int x = 0; x < attributes.width && !found; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                found = (p & 0xFF) > 0xF0 && ((p >> 8) & 0xFF) > 0xF0 && ((p >> 16) & 0xFF) > 0xF0;
            }
        XDestroyImage(image);
        return found;
    }

    // The icon's width and height as the window manager reads them, 0 when
    // the window has none.
    std::pair<long, long> IconSize(Window window)
    {
        Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::pair<long, long> size = {0, 0};
        if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success && data && items == 2) {
            const long* words = reinterpret_cast<const long*>(data);
            size = {words[0], words[1]};
        }
        if (data) XFree(data);
        return size;
    }

    // The exit code, or -1 when the process did not end (it is killed).
    int WaitFor(pid_t pid)
    {
        int status = 0;
        const WAITED ended = game_test::Waited([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                               game_test::ProcessorTimeOf(pid),
                                               END_PROCESSOR_SECONDS * PROGRAM_TIME_PER_SECOND);
        if (ended.outcome == WAITED::DONE) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ADD_FAILURE() << "the end of the program: " << ended.said;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    fs::path program, tree, scratch;
    Display* display = nullptr;
};

TEST_F(ProgramOnTreeTest, StartsWithTheTreesSettingsIconAndFontsAndClosesCleanly)
{
    pid_t pid = Start();
    Window window = WindowOf(pid);
    ASSERT_NE(window, 0u) << "no window";
    // The splash and the menu loader come first; a busy machine draws them slowly.
    const WAITED text = game_test::Waited([&] { return ShowsText(window); }, game_test::ProcessorTimeOf(pid),
                                          TEXT_PROCESSOR_SECONDS * PROGRAM_TIME_PER_SECOND);
    EXPECT_EQ(text.outcome, WAITED::DONE) << "text on the first screen: " << text.said;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(IconSize(window), std::make_pair(32L, 32L));
    game_test::Xdotool("windowfocus --sync " + std::to_string(window) + " key alt+F4");
    EXPECT_EQ(WaitFor(pid), 0);
}

} // namespace
