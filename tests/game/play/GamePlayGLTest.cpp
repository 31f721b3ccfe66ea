// The game in this process on the OpenGL device under the test's X server,
// over the generated data tree: the menu loader fills the menus, the game
// loader runs to the play screen, and the level is drawn (its floor under
// the start, its sky above the horizon) while its physics steps
// at the level's own rate.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "game/fx/LensFlare.h"
#include "game/fx/Particles.h"
#include "game/play/Game.h"
#include "program/GameMain.h"
#include "program/WinMain.h"
#include "game/level/Gate.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "game/play/LoadGame.h"
#include "core/SaveStorage.h"
#include "frontend/CareerMap.h"
#include "frontend/LoadMenus.h"
#include "frontend/MainMenu.h"
#include "frontend/ProfileSelect.h"
#include "frontend/SavedGameLoader.h"
#include "frontend/TitleScreen.h"
#include "game/save/CareerProgress.h"
#include "game/play/SaveFlow.h"
#include "ui/MenuController.h"
#include "game/play/PlayGame.h"
#include "physics/PhysicsWorld.h"
#include "render/Light.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "TestEnvironment.h"
#include "tests/game/DataTreeTest.h"
#include "tests/game/KeyPresses.h"
#include "tests/game/play/PlayByKeys.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <filesystem>

namespace {

using game_test::FRAME;
using game_test::GAME_LOAD_FRAMES;
using game_test::IDLE_MENU;
using game_test::MENU_LOAD_FRAMES;
using game_test::RunFrames;

class GamePlayGL : public game_test::DATA_TREE_TEST {
protected:
    GamePlayGL() : DATA_TREE_TEST("gameplay-gl") {}

    uint32_t Pixel(int x, int y) { return graphics_test::BackBufferPixel(VideoCards[0]->device, x, y); }

    // One frame drawn and read back.
    std::vector<uint32_t> Frame()
    {
        MenuController.Update(FRAME);
        return game_test::DrawnPicture();
    }

    // The level's 23 effects loaded; at most 32 live; a spawned burst draws
    // in front of the ball and burns out; an attached one rides along.
    void CheckParticleEffects()
    {
        PARTICLE_MANAGER& particles = Game.particles;
        EXPECT_EQ(particles.TemplateCount(), PARTICLE_EFFECT_COUNT);
        particles.RemoveTimed();
        int permanent = particles.LiveCount(); // the level's smoke survives a restart
        PLAYER& player = *Game.players[0];
        VECTOR ball = player.BallPosition();

        Game.SetState(GAME_STATE_PLAY);
        std::vector<uint32_t> before = Frame();
        ASSERT_GE(particles.Spawn(EFFECT_GOAL, ball + VECTOR(0, 1, 0, 0), VECTOR(0, 0, 0, 0)), 0);
        std::vector<uint32_t> after;
        for (int i = 0; i < 6; ++i) after = Frame(); // long enough for the burst to emit
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
        EXPECT_GT(changed, before.size() / 500) << "the goal burst drew nothing";

        int attached = particles.SpawnAttached(EFFECT_LAND, &player.ball);
        ASSERT_GE(attached, 0);
        INSTANCE* puff = particles.LiveInstance(attached);
        particles.Update(FRAME);
        EXPECT_FLOAT_EQ(puff->GetPos(0).x, player.BallPosition().x);

        while (particles.LiveCount() < PARTICLE_EFFECTS_LIVE)
            ASSERT_GE(particles.Spawn(EFFECT_SPARKS, ball, VECTOR(0, 0, 0, 0)), 0);
        EXPECT_EQ(particles.Spawn(EFFECT_SPARKS, ball, VECTOR(0, 0, 0, 0)), -1);
        EXPECT_EQ(particles.SpawnInstance(EFFECT_SPARKS, ball), nullptr);
        EXPECT_EQ(particles.LiveCount(), PARTICLE_EFFECTS_LIVE);

        // Sparks and bursts burn out; the smoke stays.
        for (int i = 0; i < 150 && particles.LiveCount() > permanent; ++i) particles.Update(FRAME);
        EXPECT_EQ(particles.LiveCount(), permanent);
    }

    // One frame with the first view's camera turned to the point after the
    // game's update and before its draw; the fade forced first when given.
    std::vector<uint32_t> FrameLookingAt(const VECTOR& point, float forcedFade = -1.0f)
    {
        MenuController.Update(FRAME);
        Game.views[0]->camera->LookAt(point);
        if (forcedFade >= 0.0f) Game.currentLevel.lensFlare.fade = forcedFade;
        return game_test::DrawnPicture();
    }

    // The sun's flare: facing the sun with a clear sight line it fades in
    // within half a second and draws over the picture; looking away it fades
    // out again.
    void CheckLensFlare()
    {
        LENS_FLARE& flare = Game.currentLevel.lensFlare;
        ASSERT_TRUE(flare.loaded);
        ASSERT_NE(SunLight, nullptr);
        const D3DVECTOR& p = SunLight->light.Position;
        VECTOR sun(p.x, p.y, p.z);
        VECTOR eye;
        Game.views[0]->camera->worldMatrix.GetTranslation(eye);
        VECTOR away = eye + (eye - sun);

        for (int i = 0; i < 20; ++i) FrameLookingAt(sun);
        EXPECT_FLOAT_EQ(flare.target, 1.0f) << "the sun dead ahead should give the whole flare";
        EXPECT_FLOAT_EQ(flare.fade, 1.0f);

        std::vector<uint32_t> without = FrameLookingAt(sun, 0.0f);
        std::vector<uint32_t> with = FrameLookingAt(sun, 1.0f);
        size_t brighter = 0;
        for (size_t i = 0; i < with.size(); ++i) {
            auto sum = [](uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); };
            brighter += sum(with[i]) > sum(without[i]) + 24;
        }
        EXPECT_GT(brighter, with.size() / 200) << "the flare drew nothing";

        for (int i = 0; i < 20; ++i) FrameLookingAt(away);
        EXPECT_FLOAT_EQ(flare.target, 0.0f);
        EXPECT_FLOAT_EQ(flare.fade, 0.0f);
    }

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
    EnableLighting = false; // as a menu's own scene (or the debug menu) leaves it
    MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] {
        return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the game loader never reached the play screen";
    EXPECT_TRUE(EnableLighting) << "a level is lit";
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
    // The first gate spans the course ahead: its top bar crosses the middle
    // column above the ball in its posts' blue (the floor seen through its
    // field stays grey).
    std::vector<uint32_t> frame = graphics_test::ReadBackBuffer(VideoCards[0]->device, w, h);
    EndFrame();
    bool gate = false;
    for (int y = h / 8; y < h / 2; ++y) {
        uint32_t p = frame[size_t(y * w + w / 2)];
        int red = int(p >> 16 & 0xFF), green = int(p >> 8 & 0xFF), blue = int(p & 0xFF);
        gate = gate || (blue > green + 0x20 && blue > 2 * red);
    }
    EXPECT_TRUE(gate) << "no gate across the course ahead";
    EXPECT_NE(floor, clear) << std::hex << floor;
    EXPECT_NE(floor, 0xFF000000u) << std::hex << floor;
    // The level's sky is drawn behind everything: no clear colour shows.
    EXPECT_NE(sky, clear) << std::hex << sky << " " << clear;

    // The heads-up display's level-time box: a red gradient, half
    // transparent at its left edge, at the top left over the picture. The
    // frame of "play requested" shows no display.
    // The blur and the glow are held off: they would mix the frame without
    // the display into the one with it.
    Game.SetState(GAME_STATE_PLAY_REQUESTED);
    const int record = Game.loadedTheme * LEVELS_PER_THEME + Game.loadedLevel;
    ASSERT_TRUE(GameConfig && LevelConfig && record >= 0 && record < THEME_LEVEL_RECORDS);
    const float blurFrom = GameConfig->motionBlurMinKph;
    const bool glowOn = LevelConfig->records[record].glowOn;
    GameConfig->motionBlurMinKph = FLT_MAX;
    LevelConfig->records[record].glowOn = false;
    Game.views[0]->motionBlurRate = 0.0f;
    auto redness = [](uint32_t p) { return int((p >> 16) & 0xFF) - int(std::max((p >> 8) & 0xFF, p & 0xFF)); };
    int bare = 0, boxed = 0, beside = 0;
    for (int* read : {&bare, &boxed}) {
        MenuController.Update(FRAME);
        MenuController.Draw();
        *read = redness(Pixel(2, 24));
        beside = redness(Pixel(200, 24)); // just right of the box
        EndFrame();
    }
    // What lies under the box's half-transparent edge depends on where the
    // camera is (the sky or the sea): the box is judged by the red it adds.
    EXPECT_LT(bare, 30);
    EXPECT_GT(boxed - bare, 60);
    EXPECT_GT(boxed - beside, 60);
    GameConfig->motionBlurMinKph = blurFrom;
    LevelConfig->records[record].glowOn = glowOn;

    CheckParticleEffects();
    CheckLensFlare();
}

std::string Shell(const std::string& command) { return game_test::ShellOutput(command); }
using game_test::KEYS;

// The road of a new player: the title, the saved-game loader finding no
// save, the profile screen and the save of the fresh profiles, the main
// menu's career item, the first planet's first level, played
// by the keys along the course, its results, the save written, and back on
// the career map; then the loader of a second start finds that save.
TEST_F(GamePlayGL, TheCareerMapsPlanetsHideTheSunsFlare)
{
    IDLE_MENU* menus = new IDLE_MENU;
    MenuController.Push(menus, FADE_NONE);
    MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
    ASSERT_TRUE(RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == menus && !MenuController.Outgoing(); }))
        << "the menu loader never finished";
    auto* map = new MENU_CAREER_LEVEL_SELECT;
    MenuController.Push(map, FADE_NONE);
    ASSERT_TRUE(RunFrames(10, [&] { return map->active && !MenuController.Outgoing(); }));
    ASSERT_NE(PhysicsWorld.world, nullptr) << "the map's planets need a world";
    for (int i = 0; i < CAREER_PLANETS; ++i) ASSERT_NE(map->bodies[i], nullptr) << "planet " << i;
    EXPECT_FALSE(EnableLighting) << "the map's scene is unlit";
    ASSERT_NE(SunLight, nullptr);
    ASSERT_TRUE(map->flare.loaded);
    // Choosing a level the planets stand still, so that only the flare
    // changes from frame to frame (no description is typed).
    map->mode = CAREER_CHOOSING_LEVEL;
    map->revealState = REVEAL_READING;
    map->revealProgress = 1.0f;

    // Frames with the map's camera put at an eye worked out from the sun and
    // the first planet where they stand this frame, looking at the sun; the
    // flare's fade forced first when given.
    auto frameFrom = [&](auto eyeFor, float forcedFade = -1.0f) {
        MenuController.Update(FRAME);
        const D3DVECTOR& p = SunLight->light.Position;
        const VECTOR sun(p.x, p.y, p.z);
        CAMERA& camera = MenuController.cameras[0];
        camera.SetPos(eyeFor(sun, map->position[0]));
        camera.LookAt(sun);
        if (forcedFade >= 0.0f) map->flare.fade = forcedFade;
        return game_test::DrawnPicture();
    };
    // Pixels the flare brightens once it has had time to fade in, over the
    // next frame drawn without it.
    auto flared = [&](auto eyeFor) {
        for (int i = 0; i < 20; ++i) frameFrom(eyeFor);
        std::vector<uint32_t> with = frameFrom(eyeFor);
        std::vector<uint32_t> without = frameFrom(eyeFor, 0.0f);
        size_t brighter = 0;
        for (size_t i = 0; i < with.size(); ++i) {
            auto sum = [](uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); };
            brighter += sum(with[i]) > sum(without[i]) + 24;
        }
        return brighter;
    };
    // High over the system the sight line is clear; right behind the first
    // planet it runs through the planet's sphere.
    auto clear = [](const VECTOR&, const VECTOR&) { return VECTOR(0.0f, 60.0f, -30.0f); };
    auto behind = [](const VECTOR& sun, const VECTOR& planet) {
        return planet + (planet - sun).GetNormalised() * 30.0f;
    };
    const size_t pixels = size_t(ScreenWidth) * size_t(ScreenHeight);
    EXPECT_GT(flared(clear), pixels / 200) << "the flare drew nothing in the clear";
    EXPECT_FLOAT_EQ(map->flare.target, 1.0f);
    EXPECT_EQ(flared(behind), 0u) << "the flare shone through the planet";
    EXPECT_FLOAT_EQ(map->flare.target, 0.0f);
    map->mode = CAREER_CHOOSING_PLANET;

    MenuController.Pop(1, FADE_NONE);
    ASSERT_TRUE(RunFrames(10, [&] { return MenuController.Top() == menus && !MenuController.Outgoing(); }));
    EXPECT_EQ(PhysicsWorld.world, nullptr) << "the map's world goes with its scene";
    EXPECT_TRUE(EnableLighting);
}

TEST_F(GamePlayGL, KeysRollTheBallThroughTheGatesInOrderToTheGoal)
{
    if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
    std::string window = Shell("xdotool search --pid " + std::to_string(::getpid()) + " | head -n 1");
    ASSERT_FALSE(window.empty()) << "no window of this process";
    KEYS keys(window);
    auto tap = [&](const char* key) { game_test::Tap(keys, key); };
    // A key for the top screen once it takes keys (no transition running).
    auto tapOn = [&](auto isTop, const char* key) {
        EXPECT_TRUE(RunFrames(GAME_LOAD_FRAMES, [&] { return isTop() && !MenuController.Outgoing(); }));
        tap(key);
    };
    auto top = [](auto* kind) { return dynamic_cast<decltype(kind)>(MenuController.Top()) != nullptr; };
    MakeCareerCompleteScreen = nullptr;
    ASSERT_TRUE(game_test::FirstStartToMainMenu(keys));
    EXPECT_EQ(SaveData.CheckStorage(nullptr, nullptr), SAVE_PRESENT);

    tapOn([&] { return top((MENU_MAIN*)nullptr); }, "Down"); // arcade, then career
    tapOn([&] { return top((MENU_MAIN*)nullptr); }, "Return");
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [&] { return top((MENU_CAREER_LEVEL_SELECT*)nullptr); }));
    EXPECT_EQ(Game.type, GAME_TYPE_CAREER);
    auto* map = dynamic_cast<MENU_CAREER_LEVEL_SELECT*>(MenuController.Top());
    tapOn([&] { return top((MENU_CAREER_LEVEL_SELECT*)nullptr); }, "Return"); // the first planet
    EXPECT_EQ(map->mode, CAREER_CHOOSING_LEVEL);
    tap("Return"); // its first level
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] {
        return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
    }));
    EXPECT_EQ(Game.theme, 0);
    EXPECT_EQ(Game.level, 0);
    GATE_LIST& gates = Game.currentLevel.gates;
    ASSERT_GT(gates.gates.count, 0);
    ASSERT_GT(Game.currentLevel.goalCount, 0);

    PLAYER* player = Game.players[0];

    // The intro is skipped with its key (right Ctrl for the first player's
    // action 32 on the keyboard's set), or ends by itself.
    keys.Set("Control_R", true);
    RunFrames(5, [] { return false; });
    keys.Set("Control_R", false);
    ASSERT_TRUE(RunFrames(400, [] { return Game.state == GAME_STATE_PLAY; })) << "the intro never ended";
    RunFrames(35, [] { return false; }); // the first second brakes whatever the keys

    // Forward: the ball rolls along the heading it started with.
    VECTOR start = player->BallPosition();
    VECTOR forward;
    player->GetHeading().GetAxisZ(forward);
    keys.Set("Up", true);
    RunFrames(45, [] { return false; });
    VECTOR moved = player->BallPosition() - start;
    EXPECT_GT(moved.Dot(forward), 2.0f) << "the ball did not roll forward";

    // Steered by the keys along the course, through the gates in order: a
    // new profile's career ball takes 80 to 95 seconds of game time over it.
    game_test::COURSE_RUN run = game_test::DriveToGoal(*player, keys, 30 * 120);
    const bool done = run.ended;
    const std::vector<int>& passed = run.passed;
    ASSERT_TRUE(done) << "the run neither finished nor lost the ball in two minutes";
    EXPECT_EQ(player->state, PLAYER_FINISHED) << "the ball was lost";
    EXPECT_EQ(int(passed.size()), gates.gates.count);
    for (size_t i = 0; i < passed.size(); ++i) EXPECT_EQ(passed[i], int(i) + 1);
    EXPECT_TRUE(gates.AllActivated());
    EXPECT_TRUE(player->completed);
    ASSERT_TRUE(RunFrames(60, [] { return Game.state == GAME_STATE_RESULTS; })) << "no level results";

    // Accepted one after the other: the match results, the level results
    // (the medal's credits paid), the record results of the level's first
    // run, then the save flow, and the play screen leaves for the menus.
    auto accept = [&] {
        keys.Set("Return", true);
        RunFrames(3, [] { return false; });
        keys.Set("Return", false);
        RunFrames(2, [] { return false; });
    };
    PROFILE& profile = *player->Profile();
    const int credits = profile.credits;
    ASSERT_TRUE(RunFrames(90, [] { return Game.stateTimer > 2.1f; }));
    ASSERT_TRUE(Game.matchResults.shown);
    accept();
    LEVEL_RESULTS& results = Game.levelResults;
    ASSERT_TRUE(RunFrames(30, [&] { return results.shown && results.progress >= 1.0f; })) << "no level results";
    ASSERT_GT(results.medals, MEDAL_NONE) << "the run took " << player->levelClock << " s";
    EXPECT_EQ(profile.credits, credits + results.credits);
    EXPECT_GT(results.credits, 0);

    // The same frame drawn without and with the overlay: the scene is
    // darkened where nothing else is drawn over it (the level's floor under
    // the camera, however near), and the medal shows. The glow and the blur
    // are held off for these frames: the light they add, and what the
    // after-glow keeps of the frame before, would be counted as the overlay's.
    const int record = Game.loadedTheme * LEVELS_PER_THEME + Game.loadedLevel;
    ASSERT_TRUE(LevelConfig && record >= 0 && record < THEME_LEVEL_RECORDS);
    const bool glowOn = LevelConfig->records[record].glowOn;
    LevelConfig->records[record].glowOn = false;
    Game.views[0]->motionBlurRate = 0.0f;
    auto drawn = [&](bool shown, int x, int y) {
        results.shown = shown;
        MenuController.Draw();
        uint32_t pixel = Pixel(x, y);
        EndFrame();
        results.shown = true;
        return pixel;
    };
    const uint32_t bare = drawn(false, 320, 470), shaded = drawn(true, 320, 470);
    EXPECT_GT(int(bare >> 16 & 0xFF) + int(bare >> 8 & 0xFF) + int(bare & 0xFF), 60) << "nothing there to darken";
    for (int shift : {0, 8, 16}) {
        int before = int(bare >> shift & 0xFF), after = int(shaded >> shift & 0xFF);
        EXPECT_NEAR(after, before * (255 - 92) / 255, 2) << std::hex << bare << " " << shaded;
    }
    // The generated medals: bronze, silver, gold discs 64 across, probed on
    // the ring between the lighter centre and the dark rim.
    const uint32_t medalColours[] = {0xFFB07030, 0xFFC0C0D0, 0xFFFFD040};
    const uint32_t medal = drawn(true, 36 + 32 + 23, 78 + 32);
    EXPECT_EQ(medal, medalColours[results.medals - 1]) << std::hex << medal;
    LevelConfig->records[record].glowOn = glowOn;

    accept();
    EXPECT_FALSE(results.shown);
    EXPECT_TRUE(Game.recordResults.shown) << "the first run is the level's best";
    accept();
    EXPECT_EQ(Game.state, GAME_STATE_SAVE);

    // The save flow checks, writes and says so; the file holds the run.
    ASSERT_TRUE(RunFrames(120, [] { return Game.saveFlow.state == SAVE_FLOW_SAVED; }))
        << "the save flow did not write: state " << Game.saveFlow.state;
    {
        SAVE_DATA onDisk;
        onDisk.Reset();
        ASSERT_EQ(onDisk.Load(), SAVE_DONE);
        EXPECT_EQ(onDisk.GetBestRecord(0, 0, 0)->time, player->levelClock);
        EXPECT_EQ(onDisk.GetRecord(GAME_TYPE_CAREER, 0, 0, 0)->time, player->levelClock) << "the career's own table";
        EXPECT_EQ(onDisk.GetRecord(GAME_TYPE_LEVEL_SELECT, 0, 0, 0)->time, FLT_MAX);
        EXPECT_TRUE(onDisk.profiles[0].careerCompleted[0]);
    }
    accept();
    ASSERT_TRUE(RunFrames(60, [] { return dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()) != nullptr; }))
        << "the play screen did not leave for the menu loader";
    ASSERT_TRUE(RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == map && !MenuController.Outgoing(); }))
        << "back on the career map";
    EXPECT_EQ(map->planet, 0);

    // A second start: the game's data fresh, the loader finds the save.
    const float best = player->levelClock;
    SaveData.Reset();
    auto* second = new MENU_LOAD(true);
    MenuController.Push(second, FADE_BLACK);
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [&] { return second->state == LOAD_STATE_LOADED; }))
        << "state " << second->state;
    EXPECT_EQ(second->MessageText(), 431);
    EXPECT_EQ(SaveData.GetBestRecord(0, 0, 0)->time, best);
    accept();
    ASSERT_TRUE(RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == map && !MenuController.Outgoing(); }))
        << "the loader of a second start stays over the screens below";

    // The same level again from the map: a fresh run on the new level's
    // objects, through its intro, with nothing kept of the finished run.
    tapOn([&] { return top((MENU_CAREER_LEVEL_SELECT*)nullptr); }, "Return");
    tap("Return");
    ASSERT_TRUE(RunFrames(GAME_LOAD_FRAMES, [] {
        return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
    })) << "the level did not start again";
    EXPECT_EQ(Game.theme, 0);
    EXPECT_EQ(Game.level, 0);
    EXPECT_EQ(player->state, PLAYER_START);
    EXPECT_EQ(player->capturedGoal, nullptr);
    EXPECT_EQ(player->levelClock, 0.0f);
    EXPECT_EQ(player->recordPlace, -1);
    ASSERT_TRUE(RunFrames(500, [] { return Game.state == GAME_STATE_PLAY; })) << "the second intro never ended";
    RunFrames(10, [] { return false; });
    EXPECT_EQ(player->state, PLAYER_ROLLING);
    EXPECT_FALSE(gates.AllActivated());
}

} // namespace
