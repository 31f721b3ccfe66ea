// XOrb bowling in this process on the generated data tree under the test's
// X server: the generated pins stand in their rack on every lane and are
// counted down when toppled or off the lane; and a whole road driven by
// real key presses, from the main menu through the bowling screen with one
// bowler on the first lane, a roll that knocks pins down and the sheet that
// counts them, to the end of the game and back to the bowling screen.
#include "frontend/BowlingMenu.h"
#include "frontend/MainMenu.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/rules/Bowling.h"
#include "game/settings/LevelConfig.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"
#include "game/play/PlayGame.h"
#include "physics/PhysicsObject.h"
#include "render/VideoCard.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeGame.h"
#include "tests/game/KeyPresses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using game_test::GAME_LOAD_FRAMES;
using game_test::IDLE_MENU;
using game_test::KEYS;
using game_test::MENU_LOAD_FRAMES;
using game_test::RunFrames;

constexpr int SECOND = 30; // frames
// One lane of each rack layout (each runs its own way).
constexpr int RACK_LAYOUT_LANES[] = {0, 1, 2, 3, 4};

class BowlingPlayGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = game_test::DATA_TREE_GAME::Missing();
        if (!missing.empty()) SKIP_OR_FAIL(missing);
        try {
            game.Start();
        } catch (const char* text) {
            FAIL() << text;
        }
    }
    void TearDown() override { game.Stop(); }

    static BOWLING_GAME& Bowling() { return Game.currentLevel.bowling; }
    static bool Playing() { return Game.state == GAME_STATE_PLAY; }

    // The menus loaded under the loader, then first on top.
    static bool LoadMenusUnder(MENU* first)
    {
        MenuController.Push(new IDLE_MENU, FADE_NONE);
        if (first) MenuController.Push(first, FADE_NONE);
        MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
        return RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() != nullptr && !MenuController.Outgoing() &&
                                                        !dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()); });
    }

    game_test::DATA_TREE_GAME game{"bowling-gl"};
};

TEST_F(BowlingPlayGL, GeneratedPinsStandInTheirRackAndCountDownWhenToppledOrOffTheLane)
{
    ASSERT_TRUE(LoadMenusUnder(nullptr));
    for (int lane : RACK_LAYOUT_LANES) {
        SCOPED_TRACE("lane " + std::to_string(lane));
        Game.type = GAME_TYPE_BOWLING;
        StartBowling(lane, 1);
        if (lane == 0) ASSERT_TRUE(game_test::DATA_TREE_GAME::LoadGame(false));
        else ASSERT_TRUE(game_test::DATA_TREE_GAME::LoadGame(true));
        ASSERT_TRUE(RunFrames(10 * SECOND, Playing));
        BOWLING_GAME& bowling = Bowling();
        ASSERT_TRUE(bowling.active) << "the lane's PINS marker racked the pins";
        EXPECT_EQ(bowling.lane, lane);

        // Left alone for two seconds every pin stays where it was racked.
        RunFrames(2 * SECOND, [] { return false; });
        EXPECT_EQ(bowling.CountPinsDown(), 0);
        for (int k = 0; k < BOWLING_PINS; ++k) {
            VECTOR moved = bowling.pins[k].Position() - bowling.pins[k].startPosition;
            EXPECT_LT(moved.Length(), 0.1f) << "pin " << k;
            EXPECT_GT(bowling.pins[k].Uprightness(), 0.999f) << "pin " << k;
        }
        const float spacing = (bowling.pins[2].startPosition - bowling.pins[1].startPosition).Length();
        EXPECT_NEAR(spacing, 4.0f, 0.01f);
        if (lane != 0) continue;

        // Pin 3 pushed over, pin 9 lifted upright off the lane into the pit:
        // both count, and a pin leaning less than 15 degrees does not.
        const float limit = LevelConfig->GetBowlingLane(lane)->objectLimitHeight;
        VECTOR pit = bowling.pins[9].startPosition;
        pit.y = limit - 1.0f;
        bowling.pins[9].physics->SetPositionRotation(pit, VECTOR(0, 0, 0));
        VECTOR lying = bowling.pins[3].startPosition;
        lying.y -= 1.2f;
        bowling.pins[3].physics->SetPositionRotation(lying, VECTOR(1.5707964f, 0, 0));
        bowling.pins[5].physics->SetRotation(VECTOR(0.2f, 0, 0), 0);
        RunFrames(2, [] { return false; });
        EXPECT_FALSE(bowling.pins[5].Uprightness() < std::cos(0.2617994f));
        bowling.pinTouched = 1;
        Game.players[0]->atPins = true;
        bowling.settleCountdown = 0;
        ASSERT_TRUE(RunFrames(10 * SECOND, [] { return Game.state == GAME_STATE_BOWLING_SETTLE; }))
            << "the pins settled and the ball was scored";
        EXPECT_EQ(bowling.pinsThisBall, 2);
        EXPECT_EQ(bowling.scoreSheet[0][BOWLING_ROW_FIRST][0], 2);
        EXPECT_TRUE(bowling.pins[3].down && bowling.pins[9].down);
        EXPECT_FALSE(bowling.pins[5].down);
        EXPECT_LT(bowling.pins[5].Uprightness() - 1.0f, 1e-4f) << "the leaning pin stood back in its place";
    }
}

TEST_F(BowlingPlayGL, KeysBowlFromTheMainMenuToTheSheetAndBackToTheBowlingScreen)
{
    if (game_test::ShellOutput("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
    ASSERT_TRUE(LoadMenusUnder(new MENU_MAIN));
    const std::string window = game_test::OwnWindow();
    ASSERT_FALSE(window.empty());
    KEYS keys(window);
    auto press = [&](const char* key) {
        keys.Set(key, true);
        RunFrames(3, [] { return false; });
        keys.Set(key, false);
        RunFrames(3, [] { return false; });
    };

    // The fourth item of the main menu opens the bowling screen.
    for (const char* key : {"Down", "Down", "Down"}) press(key);
    press("Return");
    ASSERT_TRUE(RunFrames(3 * SECOND, [] {
        return dynamic_cast<MENU_XORB_BOWLING*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the bowling screen";
    // One bowler, the first lane: down to the start item and accept.
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] {
        return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the lane loaded";
    ASSERT_EQ(Game.type, GAME_TYPE_BOWLING);
    BOWLING_GAME& bowling = Bowling();
    EXPECT_EQ(bowling.playerCount, 1);
    EXPECT_EQ(bowling.lane, 0);
    PLAYER* bowler = Game.players[0];

    // One ball: forward until the ball is at the pins, then the rules take
    // it to the count.
    auto roll = [&] {
        if (!RunFrames(10 * SECOND, Playing)) return false;
        RunFrames(SECOND + 5, [] { return false; }); // the first second brakes whatever the keys
        keys.Set("Up", true);
        bool reached = RunFrames(15 * SECOND, [&] { return bowler->atPins || Game.state != GAME_STATE_PLAY; });
        keys.Set("Up", false);
        return reached && RunFrames(20 * SECOND, [] { return Game.state == GAME_STATE_BOWLING_SETTLE; });
    };

    ASSERT_TRUE(roll()) << "the first ball was scored";
    const int first = bowling.pinsThisBall;
    EXPECT_GT(first, 0) << "the roll knocked pins down";
    EXPECT_EQ(bowling.scoreSheet[0][BOWLING_ROW_FIRST][0], first);
    if (first < BOWLING_PINS) {
        ASSERT_TRUE(roll()) << "the second ball";
        EXPECT_EQ(bowling.scoreSheet[0][BOWLING_ROW_SECOND][0], bowling.pinsThisBall);
        EXPECT_LE(first + bowling.pinsThisBall, BOWLING_PINS) << "pins down after the first ball are not counted again";
    }
    ASSERT_TRUE(RunFrames(10 * SECOND, [] { return Game.state == GAME_STATE_RESULTS && Game.matchResults.IsVisible(); }))
        << "the sheet is shown after the frame";
    RunFrames(2 * SECOND + 5, [] { return false; });
    press("Return");
    ASSERT_TRUE(RunFrames(5 * SECOND, [] { return Game.state == GAME_STATE_INTRO || Playing(); }))
        << "accept on the sheet starts the next frame";
    EXPECT_EQ(bowling.frame, 1);

    // The script skips to the tenth frame; its balls end the game.
    bowling.frame = BOWLING_FRAMES - 1;
    for (int ball = 0; ball < 3 && !bowling.gameOver; ++ball) {
        ASSERT_TRUE(roll()) << "tenth frame, ball " << ball + 1;
    }
    ASSERT_TRUE(bowling.gameOver);
    EXPECT_NE(bowling.scoreSheet[0][BOWLING_ROW_FIRST][BOWLING_FRAMES - 1], BOWLING_SHEET_EMPTY);
    ASSERT_TRUE(RunFrames(10 * SECOND, [] { return Game.state == GAME_STATE_RESULTS; }));
    RunFrames(2 * SECOND + 5, [] { return false; });
    press("Return");
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES + MENU_LOAD_FRAMES, [] {
        auto* screen = dynamic_cast<MENU_XORB_BOWLING*>(MenuController.Top());
        return screen && !MenuController.Outgoing();
    })) << "back on the bowling screen";
    auto* screen = dynamic_cast<MENU_XORB_BOWLING*>(MenuController.Top());
    EXPECT_EQ(screen->players, 1);
    EXPECT_EQ(screen->selection, 0);
}

} // namespace

namespace {

TEST_F(BowlingPlayGL, ATournamentOfTwoBowlersPlaysItsMatchesOnTheLanesInOrder)
{
    if (game_test::ShellOutput("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
    ASSERT_TRUE(LoadMenusUnder(new MENU_MAIN));
    Game.type = GAME_TYPE_BOWLING; // as the main menu's item sets it
    MenuController.Push(new MENU_XORB_BOWLING, FADE_NONE);
    ASSERT_TRUE(RunFrames(SECOND, [] { return !MenuController.Outgoing(); }));
    KEYS keys(game_test::OwnWindow());
    auto press = [&](const char* key) {
        keys.Set(key, true);
        RunFrames(3, [] { return false; });
        keys.Set(key, false);
        RunFrames(3, [] { return false; });
    };

    // Two bowlers, the tournament item; three matches, the lanes in order.
    press("Right");
    for (const char* key : {"Down", "Down", "Down", "Return"}) press(key);
    ASSERT_TRUE(RunFrames(3 * SECOND, [] {
        return dynamic_cast<MENU_BOWLING_TOURNAMENT*>(MenuController.Top()) && !MenuController.Outgoing();
    }));
    press("Down");
    for (int i = 0; i <= BowlingLaneCount; ++i) press("Right");
    press("Down");
    press("Return");
    ASSERT_TRUE(Game.bowlingTournament);
    EXPECT_EQ(Game.matchCount, 3);
    EXPECT_EQ(Game.arenaMode, -2);
    EXPECT_EQ(Bowling().lane, 0) << "the first lane is chosen at the start, never -1";

    BOWLING_GAME& bowling = Bowling();
    auto playScreen = [] { return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing(); };
    auto resultsAccepted = [&](auto ready) {
        if (!RunFrames(20 * SECOND, ready)) return false;
        press("Return");
        return true;
    };
    for (int match = 0; match < 3; ++match) {
        SCOPED_TRACE("match " + std::to_string(match + 1));
        ASSERT_TRUE(RunFrames(10 * SECOND, [] { return dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()) != nullptr; }))
            << "a loader for the match";
        ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, playScreen));
        EXPECT_EQ(Game.matchIndex, match);
        EXPECT_EQ(Game.level, match);
        EXPECT_EQ(bowling.lane, match);
        bowling.frame = BOWLING_FRAMES - 1; // the script plays the tenth frame only
        for (int bowler = 0; bowler < 2; ++bowler) {
            for (int ball = 0; ball < 2; ++ball) {
                ASSERT_TRUE(RunFrames(20 * SECOND, Playing));
                EXPECT_EQ(Game.currentPlayer, bowler);
                EXPECT_TRUE(Game.players[bowler]->active);
                bowling.rollOver = 1; // a gutter ball
                ASSERT_TRUE(RunFrames(SECOND, [] { return Game.state == GAME_STATE_BOWLING_SETTLE; }));
            }
            ASSERT_TRUE(resultsAccepted([] { return Game.state == GAME_STATE_RESULTS && Game.stateTimer > 2.1f; }));
        }
        // The match's results, then the next match or the final standings.
        ASSERT_TRUE(resultsAccepted([&] {
            return bowling.resultsStep == 1 && Game.matchResults.IsVisible() && Game.matchResults.progress >= 1.0f;
        }));
    }
    ASSERT_TRUE(resultsAccepted([&] { return bowling.resultsStep == 3 && Game.matchResults.progress >= 1.0f; }))
        << "the final standings";
    ASSERT_TRUE(RunFrames(MENU_LOAD_FRAMES, [] {
        return dynamic_cast<IDLE_MENU*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the tournament left for the screen under the menus";
    EXPECT_EQ(Game.matchIndex, 3);
}

} // namespace
