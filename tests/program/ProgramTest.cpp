// The built program under the test's X server: it starts in the generated
// data tree, shows text once its menus have loaded, and writes its settings
// back when its window is closed; a second start exits at once. Each run
// has its own per-user and runtime folders. (The menus' road from the
// title is the front end's own test.)
#include "ProgramDriver.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <sstream>
#include <utility>

namespace {

using game_test::ProgramDriverTest;

class ProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
        if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
    }
    // The publisher's splash and the menu loader come first.
    ::testing::AssertionResult WaitForText(const std::string& window)
    {
        return WaitUntil([&] { return ShowsTextBetween(window, 0, 480); }, START_FRAMES, "text on the screen");
    }
};

TEST_F(ProgramTest, ShowsItsTitleAndASecondStartLeavesAtOnce)
{
    pid_t first = Start(true);
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForText(window)) << "text on the first screens";

    pid_t second = Start();
    EXPECT_EQ(WaitFor(second, 20), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0); // the first is still running

    game_test::Xdotool("windowfocus --sync " + window + " key alt+F4");
    EXPECT_EQ(WaitFor(first, 30), 0);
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
    EXPECT_EQ(std::sscanf(log.str().c_str() + at, "Start-up: %d ms from program start to the first present",
                          &milliseconds), 1);
    EXPECT_GT(milliseconds, 0);
}

} // namespace

namespace {

// Sets key in the first section of that name in an INI text.
void SetKey(std::string& text, const std::string& section, const std::string& key, const std::string& value)
{
    size_t at = text.find("[" + section + "]");
    ASSERT_NE(at, std::string::npos) << section;
    at = text.find("\n" + key + "=", at);
    ASSERT_NE(at, std::string::npos) << key;
    at += key.size() + 2;
    text.replace(at, text.find_first_of("\r\n", at) - at, value);
}

std::string Lowered(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// One run with bad values everywhere, full screen at a size the test's
// screen does not have (the default 800 × 600), ended by SIGTERM; then a
// restart at once, ended by the window manager's close request.
TEST_F(ProgramTest, BadSettingsFullScreenFallbackAndEveryWayToCloseEndLikeQuit)
{
    struct CASE {
        const char* section;
        const char* key;
        const char* bad;
        const char* after; // the value the file holds afterwards, null: not written back
    } cases[] = {
        {"Video Card (Adapter 0)", "Width", "-2147483648", "800"},
        {"Video Card (Adapter 0)", "Height", "2147483647", "600"},
        {"Video Card (Adapter 0)", "BitsPerPixel", "2147483647", "16"},
        {"Video Card (Adapter 0)", "Gamma", "1e39", "1.000000"},
        {"Physics", "COF_High", "1e39", "1.000000"},
        {"Physics", "COR_Low", "-5", "0.166666"},
        {"ClassExplorer", "XOrbMass", "0", nullptr},
        {"Settings", "DrawDistance", "1e39", nullptr},
    };
    std::string settings = game_test::INSTALLATION::Read(install / "KESTRIX.INI");
    SetKey(settings, "Video Card (Adapter 0)", "FullScreen", "1");
    for (const CASE& c : cases) SetKey(settings, c.section, c.key, c.bad);
    std::filesystem::create_directories(files->userSettings().parent_path());
    std::ofstream(files->userSettings(), std::ios::binary) << settings;

    pid_t first = Start(true);
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForText(window)) << "the title with every bad value";
    // The virtual display does not take 800 × 600 full screen: the game
    // plays in a window inside the screen, larger than 800 × 600 here, and
    // the title's picture reaches the window's edges (the band from the left
    // edge to the right one, the ornament in the top left corner, the hint
    // along the bottom), not just its top-left 800 × 600.
    XWindowAttributes screen, shown;
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    ASSERT_TRUE(XGetWindowAttributes(display, Window(std::stoul(window)), &shown));
    EXPECT_LT(shown.width, screen.width);
    EXPECT_LT(shown.height, screen.height);
    EXPECT_GT(shown.width, 800);
    EXPECT_NE(screen.width, 800) << "the test's screen must not have the settings' size";
    const auto lit = [](int r, int g, int b) { return r + g + b > 0; };
    struct PROBE {
        const char* name;
        float x0, y0, x1, y1; // layout units
    } probes[] = {
        {"band at the left edge", 0, 234, 4, 246},
        {"band at the right edge", 636, 234, 640, 246},
        {"ornament top left", 14, 14, 36, 34},
        {"hint at the bottom", 40, 430, 600, 448},
    };
    for (const PROBE& p : probes) EXPECT_TRUE(PixelsIn(window, p.x0, p.y0, p.x1, p.y1, false, lit)) << p.name;
    kill(first, SIGTERM);
    EXPECT_EQ(WaitFor(first, 30), 0);
    const std::string errors = game_test::INSTALLATION::Read(root / "stderr.txt");
    EXPECT_EQ(errors.find("Hopwell::Terminate"), std::string::npos) << errors;
    const std::string fallback = "Display: full screen at 800x600 is not available; playing in a " +
                                 std::to_string(shown.width) + "x" + std::to_string(shown.height) + " window\n";
    const size_t said = errors.find(fallback);
    EXPECT_NE(said, std::string::npos) << errors;
    EXPECT_EQ(errors.find("Display:", said + 1), std::string::npos) << "said once: " << errors;
    EXPECT_EQ(errors.find("cannot take", errors.find("cannot take") + 1), std::string::npos) << "asked once: " << errors;
    const std::string after = Settings();
    EXPECT_NE(after.find("\nFullScreen=1"), std::string::npos) << "the player's full screen is kept";
    EXPECT_EQ(Lowered(after).find("inf"), std::string::npos);
    EXPECT_EQ(Lowered(after).find("nan"), std::string::npos);
    for (const CASE& c : cases) {
        const std::string line = std::string("[") + c.section + "] " + c.key + "=" + c.bad + " is ";
        EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
        if (c.after) {
            EXPECT_NE(after.find(std::string("\n") + c.key + "=" + c.after), std::string::npos) << c.key;
        }
    }

    // At once again: nothing of the first run is left to hold the lock.
    pid_t second = Start();
    window = WindowOf(second);
    ASSERT_FALSE(window.empty()) << "the restart did not open its window";
    ASSERT_TRUE(WaitForText(window));
    AskToClose(window);
    EXPECT_EQ(WaitFor(second, 30), 0);
    EXPECT_NE(Settings().find("\nWidth=800"), std::string::npos) << "the settings written again";
}

// A wait counts the program's own time, its frames when they are stepped
// and its processor time when not: one that runs but never gets there
// fails on that time, however fast it comes; a program that stopped fails
// the wait once its time has stood still, saying what was awaited and how
// far the program got; and the waits after that fail at once.
TEST_F(ProgramTest, AWaitEndsOnTheProgramsOwnTimeAndOnAStoppedProgram)
{
    using CLOCK = std::chrono::steady_clock;
    const auto seconds = [](CLOCK::time_point since) {
        return std::chrono::duration<double>(CLOCK::now() - since).count();
    };
    // The stopped program's stall is shortened to this; the program's start
    // and the wait it misses keep the whole stall, so that a busy machine
    // that holds the running program back a second or two passes.
    constexpr double SHORT_STALL_SECONDS = 2;
    for (bool steps : {true, false}) {
        SCOPED_TRACE(steps ? "stepped" : "not stepped");
        stepped = steps;
        const pid_t pid = Start();
        ASSERT_FALSE(WindowOf(pid).empty());
        const std::string unit = steps ? " frames" : " s of processor time";

        const ::testing::AssertionResult never = WaitUntil([] { return false; }, 3, "nothing");
        EXPECT_FALSE(never);
        EXPECT_EQ(std::string(never.message()).rfind("nothing: not within " + std::string(steps ? "3" : "0.1") + unit,
                                                     0),
                  0u)
            << never.message();

        stallSeconds = SHORT_STALL_SECONDS;
        kill(pid, SIGSTOP);
        CLOCK::time_point begun = CLOCK::now();
        const ::testing::AssertionResult stopped = WaitUntil([] { return false; }, START_FRAMES, "the title");
        EXPECT_GE(seconds(begun), stallSeconds);
        EXPECT_FALSE(stopped);
        const std::string said = stopped.message();
        EXPECT_EQ(said.rfind("the title: the program has stopped: ", 0), 0u) << said;
        EXPECT_NE(said.find(unit + " in "), std::string::npos) << said;
        // However late the poll that found it woke, the stall it says is the
        // shortened one at least.
        const std::string stillFor = std::string(", no more ") + (steps ? "frames" : "processor time") + " for ";
        const size_t at = said.find(stillFor);
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_GE(std::strtod(said.c_str() + at + stillFor.size(), nullptr), stallSeconds) << said;

        // A wait on a program found stopped fails at once: it does not even
        // look at what it waits for.
        int looked = 0;
        const ::testing::AssertionResult after = WaitUntil(
            [&] {
                ++looked;
                return false;
            },
            START_FRAMES, "the menu");
        EXPECT_EQ(looked, 0);
        EXPECT_EQ(std::string(after.message()), "the menu: the program had stopped before, awaiting " + said) << said;
        kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        waitpid(pid, nullptr, 0);
        stallSeconds = game_test::STALL_SECONDS;
    }
}

// A program that waits for a child of its own (as for its message box)
// stands still itself while the child works: its time counts the child's,
// or a wait on it would take the child's work for a stopped program.
TEST(ProgramTime, CountsTheWorkOfTheChildrenItStarted)
{
    // The child's work, in the program's time: a third of a second.
    constexpr long WORK = game_test::PROGRAM_TIME_PER_SECOND / 3;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(ends[1]);
        const pid_t child = fork();
        if (child == 0) {
            const std::clock_t until = std::clock() + 2 * std::clock_t(WORK) * CLOCKS_PER_SEC /
                                                          game_test::PROGRAM_TIME_PER_SECOND;
            while (std::clock() < until) {}
            _exit(0);
        }
        waitpid(child, nullptr, 0);
        char end;
        if (read(ends[0], &end, 1) < 0) {} // until the test is done with it
        _exit(0);
    }
    close(ends[0]);
    const game_test::PROGRAM_TIME time = game_test::ProcessorTimeOf(program);
    const long first = time.now();
    const game_test::WAITED counted =
        game_test::Waited([&] { return time.now() - first >= WORK; }, time, 2 * WORK);
    close(ends[1]);
    waitpid(program, nullptr, 0);
    EXPECT_EQ(counted.outcome, game_test::WAITED::DONE) << counted.said;
}
