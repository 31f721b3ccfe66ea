// The game's screens as a player meets them, drawn by the game over the
// generated data tree and written at the game's own size (640 × 480 or
// more) as PNGs into the folder named by KESTRIX_SCREENSHOTS
// (tools/screenshots.sh updates docs/screens/ with it): the title, the main
// menu, the level select, the arcade ladder, the options, key mappings,
// profiles, name entry, customising, tuning and records screens, the career
// map's planets and a planet's levels, the bowling set-up and tournament
// screens, a ball among the pins and the score sheet after the frame, a
// level with its heads-up display, the pause menu and its quit question.
// Without the variable there is nothing to do.
#include "frontend/ArcadeMenu.h"
#include "frontend/BowlingMenu.h"
#include "frontend/CareerMap.h"
#include "frontend/Customise.h"
#include "frontend/KeyMappings.h"
#include "frontend/LevelSelect.h"
#include "frontend/MainMenu.h"
#include "frontend/NameEntry.h"
#include "frontend/Options.h"
#include "frontend/ProfileSelect.h"
#include "frontend/Records.h"
#include "frontend/TitleScreen.h"
#include "frontend/Tuning.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "physics/PhysicsObject.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "PngFile.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeGame.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using game_test::FRAME;

// Long enough for every fade and opening to settle.
constexpr int SETTLE_FRAMES = 45;
// Time enough for the career map to zoom in and type a planet's description.
constexpr int CAREER_DESCRIPTION_FRAMES = 600;
// Room for each step from a ball at the pins to the score sheet: the pins'
// settling, the message's wait, the next ball's start.
constexpr int SHEET_FRAMES = 30 * 30;

class ScreenShotsGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("KESTRIX_SCREENSHOTS");
        if (!folder) GTEST_SKIP() << "KESTRIX_SCREENSHOTS names no folder";
        shots = folder;
        std::string missing = game_test::DATA_TREE_GAME::Missing();
        if (!missing.empty()) SKIP_OR_FAIL(missing);
        game.Start();
    }
    void TearDown() override { game.Stop(); }

    // The next frame, drawn and written before it is presented.
    void Shot(const std::string& name)
    {
        game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
        MenuController.Update(FRAME);
        MenuController.Draw();
        int w = int(ScreenWidth), h = int(ScreenHeight);
        std::vector<uint32_t> pixels = graphics_test::ReadBackBuffer(VideoCards[0]->device, w, h);
        EndFrame();
        // Every pixel, at the game's own size.
        ASSERT_GE(w, 640) << name;
        ASSERT_GE(h, 480) << name;
        EXPECT_TRUE(test_png::WritePng(shots + "/" + name + ".png", pixels, w, h)) << name;
    }

    std::string shots;
    game_test::DATA_TREE_GAME game{"screen-shots-gl"};
};

TEST_F(ScreenShotsGL, EveryScreen)
{
    ASSERT_TRUE(game.LoadMenus());
    MenuController.Push(new MENU_START(), FADE_NONE);
    Shot("screen-title");
    MenuController.Replace(new MENU_MAIN(), FADE_NONE);
    Shot("screen-main-menu");
    MenuController.Replace(new MENU_LEVEL_SELECT(), FADE_NONE);
    Shot("screen-level-select");
    MenuController.Replace(new MENU_ARCADE(), FADE_NONE);
    Shot("screen-arcade");
    MenuController.Replace(new MENU_OPTIONS(), FADE_NONE);
    Shot("screen-options");
    MenuController.Replace(new MENU_KEYMAPPINGS(), FADE_NONE);
    Shot("screen-key-mappings");
    MenuController.Replace(new MENU_PROFILE_SELECT(0), FADE_NONE);
    Shot("screen-profiles");
    MenuController.Replace(new MENU_NAME_ENTRY(0, false), FADE_NONE);
    Shot("screen-name-entry");
    MenuController.Replace(new MENU_CUSTOMISE(0), FADE_NONE);
    Shot("screen-customise");
    MenuController.Replace(new MENU_TUNING(false), FADE_NONE);
    Shot("screen-tuning");
    MenuController.Replace(new MENU_VIEW_RECORDS(GAME_TYPE_LEVEL_SELECT, 0, 0), FADE_NONE);
    Shot("screen-records");
    // Through black, as the main menu opens it: the map takes keys and
    // types once the screen it replaced has gone.
    auto* map = new MENU_CAREER_LEVEL_SELECT();
    MenuController.Replace(map, FADE_BLACK);
    game_test::RunFrames(SETTLE_FRAMES, [] { return !MenuController.Outgoing(); });
    Shot("screen-career-map");
    map->StartLevelChoice();
    game_test::RunFrames(CAREER_DESCRIPTION_FRAMES, [&] { return map->revealState == REVEAL_READING; });
    Shot("screen-career-levels");
    auto* bowlingScreen = new MENU_XORB_BOWLING();
    MenuController.Replace(bowlingScreen, FADE_BLACK);
    game_test::RunFrames(SETTLE_FRAMES, [] { return !MenuController.Outgoing(); });
    bowlingScreen->selection = 1; // the lane
    Shot("screen-bowling");
    MenuController.Push(new MENU_BOWLING_TOURNAMENT(2), FADE_NONE);
    Shot("screen-bowling-tournament");
    Game.type = GAME_TYPE_BOWLING;
    StartBowling(0, 1);
    ASSERT_TRUE(game.LoadGame(true));
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    {
        // The ball sent at the rack from 20 units before it.
        PLAYER* bowler = Game.players[0];
        VECTOR head = Game.currentLevel.bowling.headPin;
        VECTOR from = bowler->BallPosition();
        VECTOR along = head - from;
        along.y = 0;
        along = along * (1.0f / along.Length());
        VECTOR at = head - along * 20.0f;
        at.y = from.y;
        bowler->physics->SetPosition(at, 0);
        bowler->physics->SetLinearVelocity(along * 30.0f, 0);
        Shot("screen-bowling-pins");
    }
    // The pins settle and the ball is counted; a gutter ball ends the frame
    // and the sheet follows.
    const auto state = [](int wanted) { return [wanted] { return Game.state == wanted; }; };
    ASSERT_TRUE(game_test::RunFrames(SHEET_FRAMES, state(GAME_STATE_BOWLING_SETTLE)));
    ASSERT_TRUE(game_test::RunFrames(SHEET_FRAMES, state(GAME_STATE_PLAY)));
    Game.currentLevel.bowling.rollOver = 1;
    ASSERT_TRUE(game_test::RunFrames(SHEET_FRAMES, state(GAME_STATE_RESULTS)));
    Shot("screen-bowling-sheet");

    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 0;
    Game.level = 0;
    ASSERT_TRUE(game.LoadGame(true));
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    Shot("screen-hud");
    Game.pauseMenu.Open();
    Shot("screen-pause");
    Game.pauseMenu.quitConfirm = 1;
    Shot("screen-quit-question");

    // Split screen at its most crowded: four views of an arena, each with
    // its own heads-up display (the ball game itself is for two).
    Game.pauseMenu.quitConfirm = 0;
    Game.pauseMenu = PAUSE_MENU();
    ASSERT_TRUE(game.LoadFourViewArena());
    Shot("screen-split-four");
}

} // namespace
