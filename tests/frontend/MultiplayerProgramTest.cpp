// The built program in the generated data tree under the test's X server,
// driven by real key presses: through the first start's saved-game search
// and profile to the main menu, into the multiplayer menus, a two-player
// ball-and-goals match to one goal on the first arena, a goal scored by a
// scripted route (player 1 rolls straight through the ball towards its own
// ring and throws), the winner, the play-again question answered no, and
// back to the main menu.
#include "tests/program/ProgramDriver.h"

#include <string>
#include <vector>

namespace {

using game_test::ProgramDriverTest;

// The menus' big label of the chosen item, and the set-up's value of it.
constexpr float LABEL[4] = {150, 178, 395, 214};
constexpr float VALUE[4] = {170, 282, 250, 314};
// Frames of game time (a 30th of a second each). A screen has settled
// when its text stood still for a second; a screen's fade in is over in
// one, the main menu's first in two.
constexpr long SETTLED_FRAMES = 30;
constexpr long FADE_FRAMES = 30;
constexpr long MAIN_MENU_FRAMES = 60;
// From a press on one of the first start's screens to the next screen
// settled in, taking keys.
constexpr long NEXT_SCREEN_FRAMES = 90;
// The match's start, before the balls may roll.
constexpr long MATCH_START_FRAMES = 60;
// Player 1's route: rolling forward, then the throw's charge.
constexpr long ROLL_FRAMES = 45;
constexpr long THROW_FRAMES = 6;
// From the throw to the winner's line: the ball's flight, the goal and the
// match's end, many times over.
constexpr long GOAL_FRAMES = 600;
// A screen that keeps moving in the rectangle is taken as it is after this
// long.
constexpr long SETTLE_BOUND_FRAMES = 300;
// A press taken shows on the screen within a few frames; one not seen in
// this many was not taken (it landed while a screen still faded in) and is
// pressed again.
constexpr long PRESS_SHOWN_FRAMES = 120;
// From the press on the arena to the match in split screen: the arena's
// loader, which ends a frame for each thing it loads, and the match's first
// frames, about 130 in all; many times over.
constexpr long ARENA_LOAD_FRAMES = 900;

class MultiplayerProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
        if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
        stepped = true;
    }
    // The profile card's letter under the main menu.
    bool MainMenu(const std::string& w) { return ShowsWhiteIn(w, 62, 412, 104, 428); }
    // Both views' clocks: a split-screen match in play.
    bool SplitScreen(const std::string& w)
    {
        return ShowsWhiteIn(w, 20, 15, 125, 45) && ShowsWhiteIn(w, 20, 255, 125, 285);
    }
    // The winner's line across the middle, over the dimmed match.
    bool Winner(const std::string& w)
    {
        return ShowsWhiteIn(w, 60, 225, 580, 270) && !ShowsWhiteIn(w, 20, 15, 125, 45);
    }
    // The white text inside the rectangle once it has stood still for a
    // second of game time (a screen fading or sliding in keeps changing it).
    std::vector<bool> Settled(const std::string& w, const float (&r)[4])
    {
        std::vector<bool> last = WhiteMask(w, r[0], r[1], r[2], r[3]);
        long since = Reported().frames;
        WaitUntil(
            [&] {
                const long frame = Reported().frames;
                std::vector<bool> now = WhiteMask(w, r[0], r[1], r[2], r[3]);
                if (now == last) return frame - since >= SETTLED_FRAMES;
                last = std::move(now);
                since = frame;
                return false;
            },
            SETTLE_BOUND_FRAMES, "the screen settled");
        return last;
    }
    // The key pressed, once the screen has settled, until the white text
    // inside the rectangle changes: a press that lands while a screen still
    // fades in is not taken.
    ::testing::AssertionResult PressChanging(const std::string& w, const char* key, const float (&r)[4])
    {
        const std::vector<bool> before = Settled(w, r);
        ::testing::AssertionResult changed = ::testing::AssertionFailure();
        for (int attempt = 0; attempt < 4 && !changed; ++attempt) {
            Tap(w, key);
            changed = WaitUntil([&] { return WhiteMask(w, r[0], r[1], r[2], r[3]) != before; }, PRESS_SHOWN_FRAMES,
                                std::string("the change ") + key + " makes");
        }
        return changed;
    }
};

TEST_F(MultiplayerProgramTest, ABallGameMatchFromTheMainMenuToAGoalTheWinnerAndBack)
{
    pid_t pid = Start();
    std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    // The title, then the first start's search for a save, the profile
    // screen and the save of the profile chosen.
    ASSERT_TRUE(WaitUntil([&] { return ShowsWhiteIn(window, 270, 434, 420, 446); }, START_FRAMES, "the title"));
    for (int attempt = 0; attempt < 6 && !MainMenu(window); ++attempt) {
        Tap(window, "Return");
        WaitUntil([&] { return MainMenu(window); }, NEXT_SCREEN_FRAMES, "the main menu");
    }
    ASSERT_TRUE(MainMenu(window)) << "the main menu";
    ASSERT_TRUE(WaitFrames(MAIN_MENU_FRAMES));

    // Multiplayer (the fifth item), the ball game, one goal to win, the
    // first arena. Each key is pressed until the screen shows it taken.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressChanging(window, "Down", LABEL)) << "main menu item " << i + 2;
    ASSERT_TRUE(PressChanging(window, "Return", LABEL)) << "the multiplayer menu";
    ASSERT_TRUE(PressChanging(window, "Down", LABEL)) << "the ball game item";
    ASSERT_TRUE(PressChanging(window, "Return", LABEL)) << "the ball game's set-up";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressChanging(window, "Down", LABEL)) << "set-up row " << i + 2;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(PressChanging(window, "Left", VALUE)) << "goals to win, one fewer";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PressChanging(window, "Up", LABEL)) << "back to the arena row";
    ASSERT_TRUE(Tap(window, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return SplitScreen(window); }, ARENA_LOAD_FRAMES, "the match in split screen"));
    ASSERT_TRUE(WaitFrames(MATCH_START_FRAMES));

    // Player 1 rolls through the ball, which it picks up on the way, and
    // throws at its ring at the far end; the goal ends the match.
    ASSERT_TRUE(HoldInTurn(window, {{"Up", ROLL_FRAMES}, {"period", THROW_FRAMES}})) << "the roll and the throw";
    EXPECT_TRUE(WaitUntil([&] { return Winner(window); }, GOAL_FRAMES, "a goal, and the goal limit ends the match"));
    // The question's "Yes", white beside the chosen "No"; a press that lands
    // while the results still slide in is not taken.
    auto question = [&] { return ShowsWhiteIn(window, 230, 305, 285, 330); };
    for (int attempt = 0; attempt < 4 && !question(); ++attempt) {
        WaitFrames(FADE_FRAMES);
        Tap(window, "Return");
        WaitUntil(question, PRESS_SHOWN_FRAMES, "the play-again question");
    }
    ASSERT_TRUE(question()) << "the play-again question";
    ASSERT_TRUE(WaitFrames(FADE_FRAMES));
    ASSERT_TRUE(Tap(window, "Return")); // no
    EXPECT_TRUE(WaitUntil([&] { return MainMenu(window); }, START_FRAMES, "back to the main menu"));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "still running";
}

} // namespace
