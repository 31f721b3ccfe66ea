// A time-attack series played in this process on the OpenGL device under
// the test's X server, over the generated data tree, by real key presses:
// a new player's first start to the main menu, the multiplayer menu's time
// attack, two runners on the first level of the first theme, each run
// steered along the course to the goal, each run's results, the standings
// of the series, and back through the set-up and the multiplayer menu to
// the main menu.
#include "frontend/MultiplayerMenu.h"
#include "frontend/TimeAttackMenu.h"
#include "game/play/PlayGame.h"
#include "game/rules/TimeAttack.h"
#include "TestEnvironment.h"
#include "tests/game/play/PlayByKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using game_test::GAME_LOAD_FRAMES;
using game_test::IsTop;
using game_test::KEYS;
using game_test::MENU_LOAD_FRAMES;
using game_test::RunFrames;
using game_test::TapOn;

constexpr int RUNNERS = 2;
// A run of the first course takes under a minute of game time.
constexpr int RUN_FRAMES = 30 * 90;
// The results take keys after two seconds; a press not taken is pressed
// again a second later.
constexpr float RESULTS_DELAY = 2.1f;
constexpr int RETRY_FRAMES = 30;

class TimeAttackPlayGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = game_test::DATA_TREE_GAME::Missing();
        if (!missing.empty()) SKIP_OR_FAIL(missing);
        if (game_test::ShellOutput("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        game.Start();
    }
    void TearDown() override { game.Stop(); }

    game_test::DATA_TREE_GAME game{"time-attack-gl"};
};

TEST_F(TimeAttackPlayGL, TwoRunnersRunTheFirstLevelSeeTheStandingsAndGoBackToTheMainMenu)
{
    const std::string window = game_test::OwnWindow();
    ASSERT_FALSE(window.empty()) << "no window of this process";
    KEYS keys(window);
    ASSERT_TRUE(game_test::FirstStartToMainMenu(keys));

    // Multiplayer is the main menu's fifth item; time attack the first of
    // its modes; the set-up starts with two runners on the first level.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(TapOn<MENU_MAIN>(keys, "Down"));
    ASSERT_TRUE(TapOn<MENU_MAIN>(keys, "Return"));
    ASSERT_TRUE(TapOn<MENU_MULTIPLAYER>(keys, "Return"));
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<MENU_TIMEATTACK1>() && !MenuController.Outgoing(); }))
        << "the time-attack set-up";
    auto* setUp = dynamic_cast<MENU_TIMEATTACK1*>(MenuController.Top());
    EXPECT_EQ(setUp->players, RUNNERS);
    ASSERT_TRUE(TapOn<MENU_TIMEATTACK1>(keys, "Return"));
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<MENU_PLAY_GAME>() && !MenuController.Outgoing(); }))
        << "the series never started";
    EXPECT_EQ(Game.type, GAME_TYPE_TIME_ATTACK);
    EXPECT_EQ(Game.theme, 0);
    EXPECT_EQ(Game.level, 0);

    float clocks[RUNNERS] = {};
    for (int runner = 0; runner < RUNNERS; ++runner) {
        SCOPED_TRACE(runner);
        ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [&] {
            return Game.currentPlayer == runner && (Game.state == GAME_STATE_INTRO || Game.state == GAME_STATE_PLAY_REQUESTED ||
                                                    Game.state == GAME_STATE_PLAY);
        })) << "the runner's turn never came: state " << Game.state << ", runner " << Game.currentPlayer;
        PLAYER& player = *Game.players[runner];
        EXPECT_TRUE(player.active);
        // Every runner plays on the first player's keys; right Ctrl skips
        // the intro.
        game_test::Tap(keys, "Control_R");
        ASSERT_TRUE(RunFrames(400, [] { return Game.state == GAME_STATE_PLAY; })) << "the intro never ended";
        // A ball lost comes back at its last gate and rolls on.
        game_test::COURSE_RUN run = game_test::DriveToGoal(player, keys, RUN_FRAMES, true);
        ASSERT_TRUE(run.ended) << "the run never reached the goal";
        ASSERT_EQ(player.state, PLAYER_FINISHED);
        clocks[runner] = player.levelClock;
        ASSERT_TRUE(RunFrames(60, [] { return Game.state == GAME_STATE_RESULTS; })) << "no run results";
        // The run is stored: its clock when every gate was passed, else a
        // failed run.
        const float stored = TimeAttack.times[runner];
        EXPECT_TRUE(stored == clocks[runner] || stored == TIME_ATTACK_FAILED) << stored;
        // Accepted once they take keys, the results give way to the next
        // runner's turn, or after the last to the standings. A press not
        // taken is pressed again a second later.
        const bool last = runner + 1 == RUNNERS;
        int sincePress = RETRY_FRAMES;
        ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [&] {
            if (last ? Game.state == GAME_STATE_TIME_ATTACK_ALL : Game.currentPlayer == runner + 1) return true;
            if (Game.state == GAME_STATE_RESULTS && Game.stateTimer > RESULTS_DELAY && ++sincePress > RETRY_FRAMES) {
                game_test::Tap(keys, "Return");
                sincePress = 0;
            }
            return false;
        })) << "state " << Game.state;
    }

    // The standings: fastest first, each runner in its place with its time.
    ASSERT_TRUE(RunFrames(90, [] { return Game.matchResults.shown; })) << "no standings";
    const TIME_ATTACK_RESULT* ranking = TimeAttack.Entry(0, 0);
    ASSERT_NE(ranking, nullptr);
    EXPECT_LE(ranking->times[0], ranking->times[1]);
    for (int place = 0; place < RUNNERS; ++place) {
        const int who = ranking->players[place];
        ASSERT_TRUE(who >= 0 && who < RUNNERS) << who;
        EXPECT_EQ(ranking->times[place], TimeAttack.times[who]);
    }
    EXPECT_NE(ranking->players[0], ranking->players[1]);

    // Accepted, the series leaves for the menus: the set-up again, then
    // back to the multiplayer menu and the main menu.
    ASSERT_TRUE(RunFrames(90, [] { return Game.stateTimer > RESULTS_DELAY; }));
    game_test::Tap(keys, "Return");
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES + MENU_LOAD_FRAMES,
                          [] { return IsTop<MENU_TIMEATTACK1>() && !MenuController.Outgoing(); }))
        << "not back on the time-attack set-up";
    ASSERT_TRUE(TapOn<MENU_TIMEATTACK1>(keys, "Escape"));
    ASSERT_TRUE(TapOn<MENU_MULTIPLAYER>(keys, "Escape"));
    EXPECT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<MENU_MAIN>() && !MenuController.Outgoing(); }))
        << "not back on the main menu";
}

} // namespace
