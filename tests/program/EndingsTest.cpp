// The built program ended from outside under the test's X server: its window
// destroyed by another client, its fatal-error box answered by a signal or
// left behind by a killed program, its window closed on a missing data file;
// and started with no display. Every ending says why on stderr in one place,
// keeps the settings, and leaves no process behind.
#include "ProgramDriver.h"

namespace {

using game_test::ProgramDriverTest;

class EndingsTest : public ProgramDriverTest {
protected:
    std::string Errors() { return game_test::INSTALLATION::Read(root / "stderr.txt"); }
    // Whether a top-level window titled like the fatal-error box is there.
    bool BoxShown()
    {
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned count = 0;
        bool found = false;
        XSync(display, False);
        if (XQueryTree(display, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                // The name may be typed UTF-8 rather than STRING: compare its bytes.
                XTextProperty name{};
                if (XGetWMName(display, children[i], &name) && name.value) {
                    found = std::string(reinterpret_cast<const char*>(name.value), name.nitems) == "Hopwell::Terminate";
                    XFree(name.value);
                }
            }
            if (children) XFree(children);
        }
        return found;
    }
};

// Another client destroys the window outright (no close request): the
// program ends with a failure and one line saying so, writes its settings,
// and nothing in its ending touches freed memory (the sanitizers would
// report it on stderr and change the status).
TEST_F(EndingsTest, AWindowDestroyedFromOutsideEndsTheRunWithAFailure)
{
    // The generated tree: the menus load, and their models with them.
    install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
    if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
    pid_t pid = Start(true);
    const std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitUntil([&] { return ShowsWhiteIn(window, 0, 0, 640, 480); }, START_FRAMES, "the first screen"));
    game_test::Shell("xdotool windowclose " + window);
    EXPECT_EQ(WaitFor(pid, 60), 1);
    const std::string errors = Errors();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Hopwell::Terminate"), std::string::npos) << "no box for a window that is gone: " << errors;
    const size_t at = errors.find("The window was closed by the window system");
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find("The window was closed", at + 1), std::string::npos) << "said once: " << errors;
    EXPECT_NE(Settings().find("FullScreen=0"), std::string::npos) << "the settings written: " << Settings();
}

// A data file missing: the fatal text goes to stderr at once, the box stays
// up until a request to end takes it down, and the program then ends with
// its failure status; killed outright, the program takes its box with it.
TEST_F(EndingsTest, TheFatalBoxEndsWithASignalAndWithItsProgram)
{
    std::filesystem::remove(install / "Menus" / "Font22.spr");
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        pid_t pid = Start(true, true);
        ASSERT_TRUE(WaitUntil([&] { return BoxShown(); }, START_FRAMES, "the box"))
            << "signal " << signal << ": " << Errors();
        EXPECT_NE(Errors().find("Hopwell::Terminate: "), std::string::npos) << "on stderr while the box is up";
        EXPECT_NE(Errors().find("Font22.spr"), std::string::npos) << Errors();
        kill(pid, signal);
        const int status = WaitFor(pid, 20);
        if (signal == SIGKILL) {
            EXPECT_EQ(status, -2);
        } else {
            EXPECT_EQ(status, 1) << "signal " << signal;
            EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
        }
        EXPECT_TRUE(WaitUntil([&] { return !BoxShown(); }, START_FRAMES, "the box gone with its program"))
            << "signal " << signal;
    }
}

// A data file missing once the game shows file errors on its screen (the
// test's installation holds only the fonts and the language tables, so the
// splash's picture is the first): the text is on the screen and at once on
// stderr, and closing the window ends the run as a failure, with no box
// after the window the player closed.
TEST_F(EndingsTest, AMissingDataFileIsSaidOnStderrAndClosingEndsTheRunAsAFailure)
{
    pid_t pid = Start(true, true);
    const std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    const std::string text = "FILE_SYSTEM::Open - File Menus\\HarrowdelLogo.spr not found\n";
    ASSERT_TRUE(WaitUntil([&] { return Errors().find(text) != std::string::npos; }, START_FRAMES, "the text on stderr"))
        << Errors();
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the text stays on the screen";
    AskToClose(window);
    EXPECT_EQ(WaitFor(pid, 30), 1);
    const std::string errors = Errors();
    EXPECT_EQ(errors.find(text, errors.find(text) + 1), std::string::npos) << "said once: " << errors;
    EXPECT_EQ(errors.find("Hopwell::Terminate"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// No display to open: without the headless switch one line says so and
// the run ends at once as a failure, instead of drawing into nothing; a
// headless run (tests, benchmarks) draws into nothing and plays on.
TEST_F(EndingsTest, WithoutADisplayOnlyAHeadlessRunGoesOn)
{
    install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
    if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
    withoutDisplay = true;
    pid_t pid = Start(true, true);
    EXPECT_EQ(WaitFor(pid, 20), 1);
    EXPECT_EQ(Errors(), "Hopwell::Terminate: GraphicsInit, No display could be opened (DISPLAY is not set)\n");

    stepped = true;
    Start(true, false);
    EXPECT_TRUE(WaitFrames(3)) << Errors();
    EXPECT_EQ(Errors().find("No display"), std::string::npos) << Errors();
}

// A healthy headless run on SDL's offscreen video driver, asked to end, ends
// with success under the sanitizers as a player's run would: with none of
// the test's leak suppressions, and nothing reported by the leak check at
// exit (the driver that SDL loads for it is unloaded before that check).
TEST_F(EndingsTest, AHealthyHeadlessRunOnTheOffscreenDriverEndsWithSuccess)
{
    constexpr long SPLASH_FRAMES = 30;
    install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
    if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
    withoutDisplay = true;
    videoDriver = "offscreen";
    withoutTestSuppressions = true;
    stepped = true;
    const pid_t pid = Start(true);
    // Into the main loop, where a request to end closes the window and the
    // program ends through its whole shut-down and the leak check (before
    // it, it ends at once): the start-up presents a handful of frames, the
    // splash a second's worth.
    ASSERT_TRUE(WaitFrames(SPLASH_FRAMES)) << Errors();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitFor(pid, 60), 0) << Errors();
    EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
}

// The X server grabbed by the test for as long as the object lives: no
// other client's request is answered, so the program's start-up cannot
// open its window.
class SERVER_GRAB {
public:
    explicit SERVER_GRAB(Display* display) : display(display)
    {
        XGrabServer(display);
        XSync(display, False);
    }
    ~SERVER_GRAB()
    {
        XUngrabServer(display);
        XSync(display, False);
    }
    SERVER_GRAB(const SERVER_GRAB&) = delete;
    SERVER_GRAB& operator=(const SERVER_GRAB&) = delete;

private:
    Display* display;
};

// Whether process pid runs program and has a handler of its own for
// signal (the program's entry sets them up before its start-up begins).
bool Catches(pid_t pid, const std::filesystem::path& program, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line, name;
    unsigned long long caught = 0;
    while (std::getline(status, line)) {
        if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
        if (line.rfind("SigCgt:", 0) == 0) caught = std::stoull(line.substr(7), nullptr, 16);
    }
    return !name.empty() && program.filename().string().rfind(name, 0) == 0 && (caught >> (signal - 1)) & 1;
}

// A request to end while the start-up cannot go on (here its window cannot
// open) ends the program at once, with the status of the player's close;
// the first start's copy of the settings is there whole or not at all.
TEST_F(EndingsTest, ARequestToEndDuringTheStartUpEndsItAtOnce)
{
    const std::string installed = game_test::INSTALLATION::Read(install / "KESTRIX.INI");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::filesystem::remove(files->userSettings());
        SERVER_GRAB grab(display);
        pid_t pid = Start(true);
        ASSERT_TRUE(WaitOn([&] { return Catches(pid, program, signal); }, game_test::ProcessorTimeOf(pid),
                           WINDOW_PROCESSOR_SECONDS * game_test::PROGRAM_TIME_PER_SECOND, "the signal's handler"))
            << "signal " << signal;
        kill(pid, signal);
        ASSERT_EQ(WaitFor(pid, 20), 0) << "signal " << signal << ": " << Errors();
        EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
        if (std::filesystem::exists(files->userSettings())) {
            EXPECT_EQ(Settings(), installed) << "signal " << signal;
        }
    }
}

// The generated tree without one of its files, made of links to the rest
// under folder (the missing file one folder deep, as the menus' are).
void GeneratedTreeWithout(const std::filesystem::path& folder, const std::filesystem::path& missing)
{
    namespace fs = std::filesystem;
    const fs::path generated = fs::path(KESTRIX_BINARY_DIR) / "data";
    fs::create_directories(folder / missing.parent_path());
    for (const fs::directory_entry& entry : fs::directory_iterator(generated)) {
        if (entry.path().filename() != missing.parent_path()) {
            fs::create_symlink(entry.path(), folder / entry.path().filename());
            continue;
        }
        for (const fs::directory_entry& inside : fs::directory_iterator(entry.path()))
            if (inside.path().filename() != missing.filename())
                fs::create_symlink(inside.path(), folder / missing.parent_path() / inside.path().filename());
    }
}

// A data file missing from the generated tree, met before the main loop
// (the publisher's splash, while a request to end ends the program at once)
// or in it (the menus' loader): its text stays on the screen, and the run
// ends as a failure however it ends then, by the player's close or by a
// request to end.
TEST_F(EndingsTest, AStartStoppedOnAMissingFileEndsAsAFailureHoweverItEnds)
{
    if (!std::filesystem::exists(std::filesystem::path(KESTRIX_BINARY_DIR) / "data" / "Menus" / "Menus.spr"))
        SKIP_OR_FAIL("no generated data tree");
    const struct {
        const char* missing;
        const char* met;
    } files[] = {{"HarrowdelLogo.spr", "before the main loop"}, {"MenuBkg2.spr", "in the main loop"}};
    for (const auto& file : files)
        for (const int signal : {SIGTERM, 0}) {
            const std::string what = std::string(file.missing) + " missing, met " + file.met + ", ended by " +
                                     (signal ? "SIGTERM" : "the player's close");
            SCOPED_TRACE(what);
            install = root / "tree";
            std::filesystem::remove_all(install);
            GeneratedTreeWithout(install, std::filesystem::path("Menus") / file.missing);
            pid_t pid = Start(true, true);
            const std::string window = WindowOf(pid);
            ASSERT_FALSE(window.empty());
            const std::string text = std::string("Menus\\") + file.missing + " not found\n";
            ASSERT_TRUE(WaitUntil([&] { return Errors().find(text) != std::string::npos; }, START_FRAMES,
                                  "the text on stderr"))
                << Errors();
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the text stays on the screen";
            if (signal) kill(pid, signal);
            else AskToClose(window);
            EXPECT_EQ(WaitFor(pid, 30), 1) << Errors();
            EXPECT_EQ(Errors().find("Sanitizer"), std::string::npos) << Errors();
        }
}

} // namespace
