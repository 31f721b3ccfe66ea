// The loading screens: the game sample bank's table per game, the arena and
// lane choice of tournaments, the specular slot, the splash's waits, and
// both loaders run step by step over the generated data tree on a null
// card (one item a frame, the jump to the particle effects, the checks
// before the level is built, the menu fonts' metrics); and the play screen
// running the level only while it is shown.
#include "audio/Sfx.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "ui/SystemFont.h"
#include "game/play/PlayGame.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsWorld.h"
#include "platform/Sound.h"
#include "render/BankTestSupport.h"
#include "fixtures/ModelBank.h"
#include "fixtures/SpriteBanks.h"
#include "render/Texture.h"
#include "tests/core/FatalText.h"
#include "TestEnvironment.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(GameSampleTableTest, EachGameHasItsOwnTableFromSample18On)
{
    EXPECT_EQ(GameSampleCount(false, false), 33);
    EXPECT_EQ(GameSampleCount(false, true), 45);
    EXPECT_EQ(GameSampleCount(true, false), 39);
    struct CASE {
        int n;
        bool split, bowling;
        const char* file;
    } cases[] = {
        {0, false, false, "Audio\\Menu\\MAccept.wav"},
        {17, true, false, "Audio\\Game\\Explode.wav"},
        {18, false, false, "Audio\\Game\\Teleport.wav"},
        {18, false, true, "Audio\\Game\\Teleport.wav"},
        {18, true, false, "Audio\\Game2\\Bounce.wav"},
        {30, false, true, "Audio\\Game\\BonusMan.wav"},
        {31, false, false, "Audio\\Game\\Bumpers.wav"},
        {31, false, true, "Audio\\Game3\\win.wav"},
        {32, false, true, "Audio\\Game3\\lose.wav"},
        {33, false, true, "Audio\\Game3\\cool.wav"},
        {35, false, true, "Audio\\Game3\\1togo.wav"},
        {44, false, true, "Audio\\Game3\\10togo.wav"},
        {38, true, false, "Audio\\Game2\\X_Start.wav"},
        {33, false, false, nullptr},
        {39, true, false, nullptr},
        {45, false, true, nullptr},
        {-1, false, false, nullptr},
    };
    for (const CASE& c : cases) {
        const char* file = GameSampleFile(c.n, c.split, c.bowling);
        EXPECT_STREQ(file, c.file) << c.n << (c.split ? " split" : "") << (c.bowling ? " bowling" : "");
    }
    for (int n = 0; n < 39; ++n) EXPECT_STRNE(GameSampleFile(n, true, false), "Audio\\Game\\Teleport.wav");
}

TEST(ArenaChoiceTest, RandomNeverRepeatsNextWrapsAndAGivenOneIsKept)
{
    RANDOM_GENERATOR random;
    int current = 3;
    for (int i = 0; i < 300; ++i) {
        int next = ChooseArena(-1, current, BOWLING_LANES, random);
        ASSERT_NE(next, current);
        ASSERT_GE(next, 0);
        ASSERT_LT(next, BOWLING_LANES);
        current = next;
    }
    EXPECT_EQ(ChooseArena(-2, 5, 6, random), 0);
    EXPECT_EQ(ChooseArena(-2, 0, 2, random), 1);
    EXPECT_EQ(ChooseArena(4, 0, 6, random), 4);
    // An arena index from outside the table is not loaded as a file name.
    EXPECT_EQ(ChooseArena(6, 0, 6, random), 0);
    EXPECT_EQ(ChooseArena(-7, 0, 2, random), 0);
    EXPECT_EQ(ChooseArena(-2, -5, 2, random), 0);
    // With a single arena there is no other: the draw cannot run forever.
    EXPECT_EQ(ChooseArena(-1, 0, 1, random), 0);
}

TEST(SpecularSlotTest, TheFirstThemesLaterLevelsTakeTheSecondMap)
{
    EXPECT_EQ(SpecularSlot(10, 0, 0, false), 10);
    EXPECT_EQ(SpecularSlot(10, 0, 2, false), 10);
    EXPECT_EQ(SpecularSlot(10, 0, 3, false), 11);
    EXPECT_EQ(SpecularSlot(10, 0, 5, true), 10);
    EXPECT_EQ(SpecularSlot(10, 1, 5, false), 10);
}

TEST(SplashTest, WaitsAndSkipsInTheirOrder)
{
    struct CASE {
        int state;
        float clock;
        bool skip;
        int next;
    } cases[] = {
        {SPLASH_FIRST_WAIT, 4.85f, false, SPLASH_FIRST_WAIT},
        {SPLASH_FIRST_WAIT, 5.0f, false, SPLASH_SECOND_WAIT},
        {SPLASH_FIRST_WAIT, 0.95f, true, SPLASH_SECOND_WAIT},
        {SPLASH_FIRST_WAIT, 0.85f, true, SPLASH_FIRST_WAIT},
        {SPLASH_SECOND_WAIT, 4.85f, false, SPLASH_SECOND_WAIT},
        {SPLASH_SECOND_WAIT, 0.95f, true, SPLASH_LAST_WAIT},
        {SPLASH_LAST_WAIT, 0.0f, true, SPLASH_SHOW_BAR},
        {SPLASH_LAST_WAIT, 0.35f, false, SPLASH_LAST_WAIT},
        {SPLASH_LAST_WAIT, 0.45f, false, SPLASH_SHOW_BAR},
        {SPLASH_SHOW_BAR, 0.0f, false, SPLASH_DONE},
        {SPLASH_DONE, 9.0f, true, SPLASH_DONE},
    };
    // Each advance first adds its step (0.1 s here) to the clock.
    for (const CASE& c : cases) {
        splashClock = c.clock;
        splashAlternate = c.clock;
        int next = AdvanceSplash(c.state, 0.1f, c.skip);
        EXPECT_EQ(next, c.next) << "state " << c.state << " at " << c.clock << (c.skip ? " skipping" : "");
        if (next != c.state) {
            EXPECT_EQ(splashClock, 0.0f);
        }
    }
    // A long frame counts as a tenth of a second.
    splashClock = 0;
    AdvanceSplash(SPLASH_FIRST_WAIT, 3.0f, false);
    EXPECT_FLOAT_EQ(splashClock, 0.1f);
}

TEST(LoaderBarTest, TheGameLoadersBarIsFullFromStep35)
{
    MENU_LOAD_GAME loader(true);
    for (int step : {0, 17, 35, 60, 99}) {
        loader.step = step;
        EXPECT_FLOAT_EQ(loader.Progress(), step >= 35 ? 1.0f : float(step) / 35.0f);
    }
}

const fs::path DataTree = fs::path(KESTRIX_BINARY_DIR) / "data";

// The generated tree on the search path, a null card, sound on a manual
// output, the screen stack and four players.
class LoaderTest : public bank_test::BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        if (!fs::is_directory(DataTree)) SKIP_OR_FAIL("no generated data tree at " + DataTree.string());
        fs::copy_file(DataTree / "KESTRIX.INI", root / "KESTRIX.INI", fs::copy_options::overwrite_existing);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (root / "KESTRIX.INI").c_str());
        FileSystem.ClearPaths();
        FileSystem.Path(DataTree.c_str());
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        // The level start lets the balls settle on the course: their
        // contacts read the game settings, as in the program.
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        platform::SetSoundOutputManual(true);
        SfxInit();
        MenuController.Init();
        Game.CreatePlayers(GAME_PLAYERS);
        SaveData.Reset();
        up = true;
    }
    void TearDown() override
    {
        if (up) {
            Game.FreeLevel();
            Game.samples.Unload();
            Game.specularMap.Release();
            Game.ghost.model.Free();
            for (ENTITY_BANK& bank : Game.ringBanks) bank.Free();
            Game.players.Clear();
            Game.Reset();
            Game.playerCount = 0;
            MenuController.Shutdown();
            SfxShutdown();
            platform::SetSoundOutputManual(false);
            delete GameConfig;
            GameConfig = nullptr;
            delete ConfigPhysics;
            ConfigPhysics = nullptr;
            FileSystem.ClearPaths();
        }
        BANK_TEST::TearDown();
    }

    // Runs the loader's steps from 0 up to (not including) last, checking
    // that no frame loads more than one sample; the steps run.
    std::vector<int> RunUntil(MENU_LOAD_GAME& loader, int last)
    {
        std::vector<int> run;
        int step = 0;
        while (step < last) {
            int before = Game.samples.samples.count;
            run.push_back(step);
            step = loader.RunStep(step);
            EXPECT_LE(Game.samples.samples.count - before, 1) << "step " << run.back();
        }
        return run;
    }

    bool up = false;
};

TEST_F(LoaderTest, EachGameGetsItsSamplesOneAFrameThenTheLoaderJumpsTo97)
{
    struct CASE {
        const char* what;
        int type, theme, level;
        bool split;
        int samples;
    } cases[] = {
        {"level select", GAME_TYPE_LEVEL_SELECT, 0, 0, false, 33},
        {"bowling lane", GAME_TYPE_BOWLING, 10, 3, false, 45},
        {"split-screen arena", GAME_TYPE_MULTIPLAYER, 9, 1, true, 39},
    };
    for (const CASE& c : cases) {
        Game.type = c.type;
        Game.theme = c.theme;
        Game.level = c.level;
        Game.multiplayer = c.split;
        Game.playerCount = c.split ? 2 : 1;
        MENU_LOAD_GAME loader(true);
        loader.LoadAtBlack();
        EXPECT_EQ(loader.title, c.theme == 9 ? -1 : Game.LookTheme() + 64) << c.what;
        std::vector<int> steps = RunUntil(loader, LOAD_GAME_PARTICLES_STEP);
        EXPECT_EQ(Game.samples.samples.count, c.samples) << c.what;
        // Step 18 loads the shadows and the first sample, 19 never runs
        // alone, and the step that finds the table done leads to 97.
        EXPECT_EQ(steps[18], 18) << c.what;
        EXPECT_EQ(steps[19], 20) << c.what;
        EXPECT_EQ(steps.back(), 19 + c.samples) << c.what;
        // The balls of the players that play, with their skins.
        EXPECT_GT(Game.ballBanks[0].entityCount, 0) << c.what;
        // A second ball for split screen and the hot-seat bowling.
        EXPECT_EQ(Game.ballBanks[1].entityCount > 0, c.split || c.type == GAME_TYPE_BOWLING) << c.what;
        EXPECT_TRUE(Game.ballSkins[0][1].HasTextures()) << c.what;
        EXPECT_GT(Game.currentLevel.banks[LEVEL_BANK_LEVEL].entityCount, 0) << c.what;
        EXPECT_EQ(Game.currentLevel.banks[LEVEL_BANK_PINS].entityCount > 0, c.type == GAME_TYPE_BOWLING) << c.what;
        EXPECT_EQ(Game.currentLevel.banks[LEVEL_BANK_GOAL].entityCount > 0, c.type == GAME_TYPE_LEVEL_SELECT)
            << c.what;
        EXPECT_TRUE(Game.sprites[GAME_SPRITES_SHADOWS].HasTextures()) << c.what;

        // Step 99 refuses to build without the environment and specular maps.
        int environment = EnvironmentMapTexture, specular = SpecularMapTexture;
        EXPECT_NE(specular, -1);
        EnvironmentMapTexture = -1;
        EXPECT_EQ(Fatal([&] { loader.RunStep(LOAD_GAME_BUILD_STEP); }), "No environment map");
        EnvironmentMapTexture = 0;
        SpecularMapTexture = -1;
        EXPECT_EQ(Fatal([&] { loader.RunStep(LOAD_GAME_BUILD_STEP); }), "No specular map");
        EnvironmentMapTexture = environment == -1 ? 0 : environment;
        SpecularMapTexture = specular;
        EXPECT_EQ(loader.RunStep(98), 99);
        loader.RunStep(LOAD_GAME_BUILD_STEP);
        EXPECT_EQ(Game.views.count, c.split ? 3 : 1) << c.what;
        EXPECT_EQ(Game.state, GAME_STATE_INTRO) << c.what;
        EXPECT_GE(Game.currentLevel.startCount, 1) << c.what;
        EXPECT_NE(PhysicsWorld.world, nullptr) << c.what;

        // The next game frees it all at black.
        loader.FreeAtBlack();
        Game.FreeLevel();
        Game.samples.Unload();
        Game.specularMap.Release();
        EXPECT_EQ(PhysicsWorld.world, nullptr);
        EXPECT_EQ(Game.ballBanks[0].entityCount, 0);
    }
}

TEST_F(LoaderTest, TheSpecularMapOfTheThemeAndLevel)
{
    Game.type = GAME_TYPE_CAREER;
    Game.theme = 0;
    Game.level = 4;
    MENU_LOAD_GAME loader(true);
    loader.RunStep(16);
    EXPECT_EQ(SpecularMapTexture, Game.specularMap.textureBase + 1);
    EXPECT_EQ(Game.specularMap.textureCount > 1, true);
}

TEST_F(LoaderTest, TheMenuLoaderSetsUpTheFontsAndItsResources)
{
    MENU_LOAD_MENUS loader(false);
    loader.Activate();
    for (int step = 0; step < LOAD_MENUS_STEPS; ++step) loader.RunStep(step);
    struct CASE {
        int font, extra, spacing;
        const char* file;
    } cases[] = {{FONT_15, 1, 0, "Menus\\Font15.spr"},
                 {FONT_15B, 1, 0, "Menus\\Font15b.spr"},
                 {FONT_30, 0, 4, "Menus\\Font30.spr"},
                 {FONT_30B, 0, 4, "Menus\\Font30b.spr"},
                 {FONT_60, 0, -4, "Menus\\Font60.spr"}};
    for (const CASE& c : cases) {
        GAME_FONT& font = MenuController.fonts[c.font];
        ASSERT_GT(font.spriteCount, 0) << c.font;
        EXPECT_EQ(font.firstCharacter, 32) << c.font;
        EXPECT_EQ(font.extraAdvance, c.extra) << c.font;
        EXPECT_EQ(font.lineSpacing, c.spacing) << c.font;
        // The space advances half as far as a fresh copy's.
        GAME_FONT fresh;
        fresh.Load(c.file);
        fresh.Init(FONT_INIT_FIXED_ADVANCE);
        EXPECT_FLOAT_EQ(font.sprites[0].advance, fresh.sprites[0].advance * 0.5f) << c.font;

    }
    EXPECT_EQ(MenuController.menuSounds.samples.count, 5);
    EXPECT_EQ(EnvironmentMapTexture, MenuController.envMap.textureBase);
    EXPECT_EQ(SpecularMapTexture, MenuController.envMap.textureBase);
    for (int bank = 0; bank < 13; ++bank) EXPECT_GT(MenuController.xorbs[bank].entityCount, 0) << bank;
    EXPECT_EQ(MenuController.xorbs[13].entityCount, 0);
    for (int part = 1; part < PART_SKIN_BANKS; ++part) EXPECT_TRUE(MenuController.partSkins[part].HasTextures());
    EXPECT_GT(MenuController.planets.entityCount, 0);
    // The menu sprites that bleed into their neighbours are narrowed.
    const SPRITE& narrowed = MenuController.menuSprites.sprites[27];
    EXPECT_LT(narrowed.uR - narrowed.uL, 1.0f);
    loader.Deactivate();
    EXPECT_FALSE(loader.picture.HasTextures());
}

TEST_F(LoaderTest, ABankWithoutTheSpritesTheLoadersUseIsRefusedByName)
{
    fixtures::SPRITE_IMAGE one;
    one.image = fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu);
    std::string path = Write(fixtures::SpriteBankFile(fixtures::PackSprites({one})), "Short.spr");
    SPRITE_BANK bank;
    EXPECT_EQ(Fatal([&] { LoadSpriteBankWith(bank, path.c_str(), 29); }),
              "LoadSpriteBank, Bank " + path + " holds 1 sprites, 29 needed");
    SPRITE_BANK enough;
    EXPECT_EQ(Fatal([&] { LoadSpriteBankWith(enough, path.c_str(), 1); }), "(nothing thrown)");
}

std::string LoaderLog;
void CollectLoaderLog(const char* text) { LoaderLog += text; }

// Zero-filled copies of the banks, found ahead of the generated tree: a bank
// the game needs ends in its named text at the step that loads it; one it
// can do without is said once, however often it is loaded.
TEST_F(LoaderTest, ZeroedBanksEndInTheirNamedTextOrAreSaidOnce)
{
    const fs::path zeroed = root / "zeroed";
    FileSystem.ClearPaths();
    FileSystem.Path(zeroed.c_str());
    FileSystem.Path(DataTree.c_str());
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 0; // a theme with a flare
    Game.level = 0;
    Game.multiplayer = false;
    LoaderLog.clear();
    SetLogSink(CollectLoaderLog);
    auto gameStep = [](int step) { return [step] { MENU_LOAD_GAME(true).RunStep(step); }; };
    auto menuStep = [](int step) { return [step] { MENU_LOAD_MENUS(false).RunStep(step); }; };
    const std::string bank = "LoadSpriteBank, Bank ", font = "LoadMenuFont, Font ";
    struct CASE {
        const char* file;
        std::function<void()> load;
        std::string want; // the fatal text, or what the log says once
        bool fatal;
    } cases[] = {
        {"Game/Overlays.spr", gameStep(10), bank + "Game\\Overlays.spr holds 0 sprites, 22 needed", true},
        {"Game/Effect.spr", gameStep(12), bank + "Game\\Effect.spr holds 0 sprites, 3 needed", true},
        {"Game/Shadows.spr", gameStep(18), bank + "Game\\Shadows.spr holds 0 sprites, 1 needed", true},
        {"Game/SparkSO.spr", gameStep(LOAD_GAME_PARTICLES_STEP), bank + "Game\\SparkSO.spr holds 0 sprites, 1 needed",
         true},
        {"Menus/MemCard.spr", menuStep(0), bank + "Menus\\MemCard.spr holds 0 sprites, 1 needed", true},
        {"Menus/Font30.spr", menuStep(3), font + "Menus\\Font30.spr holds 0 glyphs, 91 needed", true},
        {"Menus/Font60.spr", menuStep(5), font + "Menus\\Font60.spr holds 0 glyphs, 91 needed", true},
        {"Menus/Font22.spr", [] { LoadSystemFont(SystemFont, "Menus\\Font22.spr"); },
         "LoadSystemFont, Font Menus\\Font22.spr holds 0 glyphs, 91 needed", true},
        {"Menus/Menus.spr", menuStep(6), bank + "Menus\\Menus.spr holds 0 sprites, 67 needed", true},
        {"Menus/MenuBkg1.spr", menuStep(8), bank + "Menus\\MenuBkg1.spr holds 0 sprites, 1 needed", true},
        {"Game/weather.spr", gameStep(15), bank + "Game\\weather.spr holds 0 sprites, 9 needed", false},
        {"Game/SWave.spr", gameStep(11), bank + "Game\\SWave.spr holds 0 sprites, 1 needed", false},
        {"Game/Flare1.spr", gameStep(9), bank + "Game\\Flare1.spr holds 0 sprites, 3 needed", false},
    };
    for (const CASE& c : cases) {
        fs::create_directories((zeroed / c.file).parent_path());
        ASSERT_TRUE(fixtures::WriteFile((zeroed / c.file).string(), std::vector<uint8_t>(4096, 0)));
        if (c.fatal) {
            EXPECT_EQ(Fatal(c.load), c.want) << c.file;
        } else {
            EXPECT_EQ(Fatal(c.load), "(nothing thrown)") << c.file;
            EXPECT_EQ(Fatal(c.load), "(nothing thrown)") << c.file << ", again";
            const size_t at = LoaderLog.find(c.want + ": the game goes on without it");
            EXPECT_NE(at, std::string::npos) << LoaderLog;
            EXPECT_EQ(LoaderLog.find(c.want, at + 1), std::string::npos) << "said once: " << LoaderLog;
        }
        fs::remove(zeroed / c.file);
    }
    SetLogSink(nullptr);
}

// A ball bank that reads well but holds no ball that can be a body is
// refused as a corrupt file when the ball is loaded, before any level is
// built round it.
TEST_F(LoaderTest, ABallBankWithoutABallIsRefusedAtLoad)
{
    fixtures::MODEL_BANK still = fixtures::EveryTypeBank(); // its root bone does not collide
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"zero-filled", std::vector<uint8_t>(4096, 0)},
        {"empty", fixtures::WriteModelBank(fixtures::MODEL_BANK())},
        {"a root that does not collide", fixtures::WriteModelBank(still)},
    };
    fs::create_directories(root / "Chars");
    FileSystem.ClearPaths();
    FileSystem.Path(root.c_str());
    FileSystem.Path(DataTree.c_str());
    Game.type = GAME_TYPE_LEVEL_SELECT;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file, "Chars/Xorb00.3df");
        Game.ballBanks[0].Free();
        MENU_LOAD_GAME loader(true);
        EXPECT_EQ(Fatal([&] { loader.RunStep(1); }), "ENTITY_BANK::Load(Chars\\Xorb00.3df) - corrupt file");
    }
}

// The title's attract run: the generated recorded run starts at the first
// course's start and is played; one of another level is refused there, once
// on stderr, and leaves nothing to play, which ends the run.
TEST_F(LoaderTest, TheAttractRunPlaysTheRecordedRunOfItsLevelOnly)
{
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "a run of another level" : "the generated run");
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.theme = 0;
        Game.level = 0;
        Game.attract = 1;
        Game.attractRefused = 0;
        MENU_LOAD_GAME loader(true);
        loader.LoadAtBlack();
        RunUntil(loader, LOAD_GAME_PARTICLES_STEP);
        loader.RunStep(LOAD_GAME_PARTICLES_STEP);
        testing::internal::CaptureStderr();
        // The level starts once as built; a start moved away from the run's
        // first pose stands for a run of another level.
        if (elsewhere) {
            Game.LoadLevel();
            Game.currentLevel.startPositions[0] += VECTOR(0, 0, 2 * ATTRACT_START_REACH, 0);
            Game.StartLevel();
        } else {
            Game.LoadLevel();
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Game.state, GAME_STATE_ATTRACT);
        EXPECT_EQ(Game.ghost.playbackValid, elsewhere ? 0 : 1);
        EXPECT_EQ(Game.attractRefused, elsewhere ? 1 : 0);
        EXPECT_EQ(said, elsewhere ? "Levels\\rec.bin: a run of another level (it starts away from the level's start); "
                                    "the title plays no attract run\n"
                                  : "");
        Game.FreeLevel();
        Game.samples.Unload();
        Game.specularMap.Release();
    }
    Game.attract = 0;
    Game.attractRefused = 0;
    Game.state = GAME_STATE_INTRO;
}

// A bank with a root bone and one child bone by each name: what the
// loaders look up, without meshes.
std::vector<uint8_t> NamedBank(std::initializer_list<const char*> names)
{
    fixtures::MODEL_BANK bank;
    fixtures::BANK_ENTITY root;
    root.name = "Root";
    root.type = fixtures::BANK_BONE;
    bank.entities.push_back(root);
    for (const char* name : names) {
        fixtures::BANK_ENTITY child;
        child.name = name;
        child.type = fixtures::BANK_BONE;
        bank.entities[0].children.push_back(int32_t(bank.entities.size()));
        bank.entities.push_back(child);
    }
    return fixtures::WriteModelBank(bank);
}

std::vector<uint8_t> SeedFile(const char* name)
{
    std::ifstream in(std::string(KESTRIX_SOURCE_DIR) + "/tests/fuzz/seeds/model_bank/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Damaged files the loaders read in place of the generated ones: a file the
// game cannot do without ends in a fatal text naming it; one it can do
// without is said once on stderr, and loading goes on.
TEST_F(LoaderTest, DamagedFilesEndInATextNamingThem)
{
    const std::vector<uint8_t> zeroed(4096, 0);
    struct CASE {
        const char* what;
        const char* file; // under the tree's root, '/' between folders
        std::vector<uint8_t> bytes;
        int type, theme, level, players;
        int step;        // of the game loader; -1: the menu loader's planets
        std::string fatal; // "(nothing thrown)": said on stderr instead
        std::string said = "";
    } cases[] = {
        {"a zeroed level", "Levels/Theme02/Theme02a.3df", zeroed, GAME_TYPE_LEVEL_SELECT, 1, 0, 1, 6,
         "ENTITY_BANK::Load(Levels\\Theme02\\Theme02a.3df) - no START for player 0"},
        {"a zeroed bowling lane", "Levels/Theme11/Theme11a.3df", zeroed, GAME_TYPE_BOWLING, 10, 0, 1, 6,
         "ENTITY_BANK::Load(Levels\\Theme11\\Theme11a.3df) - no START for player 0"},
        {"an arena with one start for two players", "Levels/Theme10/Theme10a.3df", NamedBank({"START", "GATE1"}),
         GAME_TYPE_MULTIPLAYER, 9, 0, 2, 6, "ENTITY_BANK::Load(Levels\\Theme10\\Theme10a.3df) - no START for player 1"},
        {"a level whose mesh sizes wrap", "Levels/Theme01/Theme01a.3df", SeedFile("ub-vertex-size-d3d2e212.3df"),
         GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 6, "ENTITY_BANK::Load(Levels\\Theme01\\Theme01a.3df) - corrupt file"},
        {"a ball whose mesh sizes wrap", "Chars/Xorb00.3df", SeedFile("ub-index-size-dc7612cc.3df"),
         GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 1, "ENTITY_BANK::Load(Chars\\Xorb00.3df) - corrupt file"},
        {"zeroed goals and gates", "Game/Goal.3df", zeroed, GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 7,
         "ENTITY_BANK::Load(Game\\Goal.3df) - no entity GOAL"},
        {"gates without their passed frame", "Game/Goal.3df", NamedBank({"GOAL", "GATEBIG"}), GAME_TYPE_CAREER, 0, 0,
         1, 7, "ENTITY_BANK::Load(Game\\Goal.3df) - no entity GATEBIGOFF"},
        {"zeroed pins", "Game/bpin.3df", zeroed, GAME_TYPE_BOWLING, 10, 0, 1, 14,
         "ENTITY_BANK::Load(Game\\bpin.3df) - no entity bpin"},
        {"a zeroed specular map", "Game/spec01.spr", zeroed, GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 16,
         "LoadSpriteBank, Bank Game\\spec01.spr holds 0 sprites, 1 needed"},
        {"zeroed planets", "Game/Planets.3df", zeroed, GAME_TYPE_LEVEL_SELECT, 0, 0, 1, -1,
         "ENTITY_BANK::Load(Game\\Planets.3df) - no entity Capritos"},
        {"planets without the stars", "Game/Planets.3df",
         NamedBank({"Capritos", "Jade", "Iridium", "Ecos", "Hell", "Heaven", "Mystic"}), GAME_TYPE_LEVEL_SELECT, 0,
         0, 1, -1, "ENTITY_BANK::Load(Game\\Planets.3df) - no entity SKYBOX"},
        {"zeroed pickups", "Game/Pickups.3df", zeroed, GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 8, "(nothing thrown)",
         "Game\\Pickups.3df: no entity Cash02; those pickups keep the level's markers\n"},
        {"a zeroed ring", "Chars/XorbRing.3df", zeroed, GAME_TYPE_LEVEL_SELECT, 0, 0, 1, 1, "(nothing thrown)",
         "Chars\\XorbRing.3df: no entity XorbRing; the balls roll without their ring\n"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = root / c.file;
        fs::create_directories(file.parent_path());
        Write(c.bytes, c.file);
        FileSystem.ClearPaths();
        FileSystem.Path(root.c_str());
        FileSystem.Path(DataTree.c_str());
        Game.type = c.type;
        Game.theme = c.theme;
        Game.level = c.level;
        Game.multiplayer = c.type == GAME_TYPE_MULTIPLAYER;
        Game.playerCount = c.players;
        testing::internal::CaptureStderr();
        std::string fatal;
        if (c.step < 0) {
            MENU_LOAD_MENUS loader(false);
            fatal = Fatal([&] { loader.RunStep(29); });
        } else {
            MENU_LOAD_GAME loader(true);
            fatal = Fatal([&] { loader.RunStep(c.step); });
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fatal, c.fatal);
        EXPECT_EQ(said, c.said);
        // Said once: a second load of the same file is silent.
        if (!c.said.empty()) {
            for (ENTITY_BANK& bank : Game.ballBanks) bank.Free();
            testing::internal::CaptureStderr();
            MENU_LOAD_GAME again(true);
            again.RunStep(c.step);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
        Game.FreeLevel();
        for (ENTITY_BANK& bank : Game.ballBanks) bank.Free();
        for (ENTITY_BANK& bank : Game.ringBanks) bank.Free();
        Game.specularMap.Release();
        MenuController.planets.Free();
        fs::remove(file);
    }
    Game.multiplayer = 0;
}

// The level's frames run while the play screen is shown: from half way
// through the black transition that brings it, not during a cross-fade
// away from it.
TEST_F(LoaderTest, ThePlayScreenRunsTheLevelOnlyWhileItIsShown)
{
    class IDLE : public MENU {};
    ScreenWidth = 640;
    ScreenHeight = 480;
    MenuController.Push(new IDLE, FADE_NONE);
    MenuController.Update(0.0f);
    MenuController.Push(new MENU_PLAY_GAME, FADE_BLACK);
    Game.stateTimer = 0;
    float before = 0;
    bool ranBeforeHalfWay = false;
    for (int frame = 0; frame < 60 && MenuController.Outgoing(); ++frame) {
        before = Game.stateTimer;
        MenuController.Update(0.02f);
        if (MenuController.GetProgress() < 0.5f && Game.stateTimer != before) ranBeforeHalfWay = true;
    }
    EXPECT_FALSE(ranBeforeHalfWay);
    EXPECT_GT(Game.stateTimer, 0.0f);
    before = Game.stateTimer;
    MenuController.Update(0.02f);
    EXPECT_GT(Game.stateTimer, before); // on top: every frame

    MenuController.Push(new IDLE, FADE_BACKGROUND);
    before = Game.stateTimer;
    for (int frame = 0; frame < 10; ++frame) MenuController.Update(0.02f);
    EXPECT_EQ(Game.stateTimer, before);
    EXPECT_TRUE(MENU_PLAY_GAME().drawsItself);
}

} // namespace
