// The built program in the generated data tree under the test's X server,
// driven by real key presses: through the first start's saved-game search
// and profile to the main menu, into the multiplayer menus, a two-player
// ball-and-goals match to one goal on the first arena, a goal scored by a
// scripted route (player 1 rolls straight through the ball towards its own
// ring and throws), the winner, the play-again question answered no, and
// back to the main menu.
#include "tests/program/ProgramDriver.h"

#include <string>

namespace {

using game_test::ProgramDriverTest;
using game_test::Shell;

class MultiplayerProgramTest : public ProgramDriverTest {
protected:
    void SetUp() override
    {
        ProgramDriverTest::SetUp();
        install = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
        if (!std::filesystem::exists(install / "Menus" / "Menus.spr")) SKIP_OR_FAIL("no generated data tree");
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
    // The key held down for the time given.
    void Hold(const std::string& w, const char* key, int milliseconds)
    {
        Shell("timeout 10 xdotool windowfocus --sync " + w + " keydown " + key);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        Shell(std::string("timeout 10 xdotool keyup ") + key);
    }
};

TEST_F(MultiplayerProgramTest, ABallGameMatchFromTheMainMenuToAGoalTheWinnerAndBack)
{
    pid_t pid = Start();
    std::string window = WindowOf(pid);
    ASSERT_FALSE(window.empty());
    // The title, then the first start's search for a save, the profile
    // screen and the save of the profile chosen.
    ASSERT_TRUE(WaitUntil([&] { return ShowsWhiteIn(window, 270, 434, 420, 446); }, 40)) << "the title";
    for (int attempt = 0; attempt < 6 && !MainMenu(window); ++attempt) {
        Key(window, "Return");
        WaitUntil([&] { return MainMenu(window); }, 6);
    }
    ASSERT_TRUE(MainMenu(window)) << "the main menu";
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Multiplayer (the fifth item), the ball game, one goal to win, the
    // first arena.
    Key(window, "Down Down Down Down Return");
    ASSERT_TRUE(WaitUntil([&] { return !MainMenu(window); }, 6)) << "the multiplayer menu";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Key(window, "Down Return");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Key(window, "Down Down Down Down Left Left Left Left Left Up Up Up Up Return");
    ASSERT_TRUE(WaitUntil([&] { return SplitScreen(window); }, 40)) << "the match in split screen";
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // Player 1 rolls through the ball, which it picks up on the way, and
    // throws at its ring at the far end; the goal ends the match.
    Hold(window, "Up", 1500);
    Hold(window, "period", 200);
    EXPECT_TRUE(WaitUntil([&] { return Winner(window); }, 20)) << "a goal, and the goal limit ends the match";
    // The question's "Yes", white beside the chosen "No"; a press that lands
    // while the results still slide in is not taken.
    auto question = [&] { return ShowsWhiteIn(window, 230, 305, 285, 330); };
    for (int attempt = 0; attempt < 4 && !question(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Key(window, "Return");
        WaitUntil(question, 4);
    }
    ASSERT_TRUE(question()) << "the play-again question";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Key(window, "Return"); // no
    EXPECT_TRUE(WaitUntil([&] { return MainMenu(window); }, 40)) << "back to the main menu";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "still running";
}

} // namespace
