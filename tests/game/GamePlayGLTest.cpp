// The game in this process on the OpenGL device under the test's X server,
// over the generated data tree: the menu loader fills the menus, the game
// loader runs to the play screen, and the level is drawn (its floor under
// the start, the clear colour above the horizon) while its physics steps
// at the level's own rate.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/WinMain.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "game/ui/LoadGame.h"
#include "game/ui/LoadMenus.h"
#include "game/ui/MenuController.h"
#include "game/ui/PlayGame.h"
#include "physics/PhysicsWorld.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "TestEnvironment.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const fs::path DataTree = fs::path(KESTRIX_BINARY_DIR) / "data";
constexpr float FRAME = 1.0f / 30.0f;
// Loading the menus takes 32 frames and the game about 60 more, each
// transition half a second or a second: generous bounds in frames.
constexpr int MENU_LOAD_FRAMES = 200;
constexpr int GAME_LOAD_FRAMES = 400;

class IDLE_MENU : public MENU {};

class GamePlayGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::is_directory(DataTree)) SKIP_OR_FAIL("no generated data tree at " + DataTree.string());
        root = fs::temp_directory_path() / ("gameplay-gl-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "runtime");
        fs::copy_file(DataTree / "KESTRIX.INI", root / "KESTRIX.INI", fs::copy_options::overwrite_existing);
        fs::copy_file(DataTree / "Special.ini", root / "Special.ini", fs::copy_options::overwrite_existing);
        oldFolder = fs::current_path();
        fs::current_path(root);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        RenderTargetSize = 256;
        FileSystem.ClearPaths();
        FileSystem.Path(DataTree.c_str());
        SetIniPath((root / "KESTRIX.INI").c_str());
        StartEngine("");
        started = true;
        MenuController.Init();
        GameInput.Init();
        SfxConfig = new SFX_CONFIG("SFX", nullptr);
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        LevelConfig = new LEVEL_CONFIG("Level", nullptr);
        SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
        SaveData.Reset();
        Game.CreatePlayers(GAME_PLAYERS);
    }

    void TearDown() override
    {
        if (started) ShutdownGame();
        FileSystem.ClearPaths();
        IniBasePath[0] = '\0';
        if (!oldFolder.empty()) fs::current_path(oldFolder);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        if (!root.empty()) fs::remove_all(root);
    }

    // Frames of the main loop until done says so; false when it never did.
    template <typename DONE>
    bool RunFrames(int limit, DONE done)
    {
        for (int frame = 0; frame < limit; ++frame) {
            if (done()) return true;
            MainLoopFrame(FRAME);
        }
        return done();
    }

    uint32_t Pixel(int x, int y) { return graphics_test::BackBufferPixel(VideoCards[0]->device, x, y); }

    fs::path root, oldFolder;
    bool started = false;
};

TEST_F(GamePlayGL, TheLoaderRunsToThePlayScreenAndTheLevelIsDrawn)
{
    IDLE_MENU* menus = new IDLE_MENU;
    MenuController.Push(menus, FADE_NONE);
    MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
    ASSERT_TRUE(RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == menus && !MenuController.Outgoing(); }))
        << "the menu loader never finished";
    EXPECT_NE(EnvironmentMapTexture, -1);
    EXPECT_GT(MenuController.fonts[FONT_60].spriteCount, 0);

    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 0;
    Game.level = 0;
    MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] {
        return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the game loader never reached the play screen";
    EXPECT_EQ(Game.samples.samples.count, 33);
    ASSERT_EQ(Game.views.count, 1);
    ASSERT_GE(Game.currentLevel.startCount, 1);
    RunFrames(10, [] { return false; });

    // The level runs: its physics at the level's rate.
    EXPECT_TRUE(PhysicsWorld.enabled);
    EXPECT_FLOAT_EQ(PhysicsWorld.frameStep, 1.0f / 30.0f);
    EXPECT_EQ(PhysicsWorld.substeps, 16);
    EXPECT_EQ(PhysicsWorld.solverIterations, 32);

    // The intro sweep views the level from far off; after it the chase
    // camera sits behind the ball, over the floor.
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    RunFrames(10, [] { return false; });
    EXPECT_EQ(Game.state, GAME_STATE_PLAY);

    // One more frame, read back before it is presented.
    MenuController.Update(FRAME);
    MenuController.Draw();
    uint32_t clear = Game.views[0]->clearColour.argb | 0xFF000000u;
    int w = int(ScreenWidth), h = int(ScreenHeight);
    uint32_t floor = Pixel(w / 2, h / 2), sky = Pixel(w / 2, 2);
    EndFrame();
    EXPECT_NE(floor, clear) << std::hex << floor;
    EXPECT_NE(floor, 0xFF000000u) << std::hex << floor;
    EXPECT_EQ(sky, clear) << std::hex << sky << " " << clear;
}

} // namespace
