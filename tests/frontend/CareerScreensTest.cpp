// The career map's choices, the saved-game loader's outcomes against the
// file on disk, and the credits' roll, driven through the action map by a
// virtual keyboard; the screens they open are stand-ins that record what
// was asked of them.
#include "frontend/ArcadeReward.h"
#include "frontend/CareerMap.h"
#include "frontend/Credits.h"
#include "frontend/ScreenRegistry.h"
#include "frontend/ProfileSelect.h"
#include "frontend/SavedGameLoader.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/save/SaveLayout.h"
#include "game/play/SaveFlow.h"
#include "ui/MenuController.h"
#include "ui/TextFormat.h"
#include "input/VirtualInput.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"
#include "core/AppWindow.h"
#include "core/FileSystem.h"
#include "fixtures/Bytes.h"
#include "fixtures/SpriteBanks.h"
#include "tests/game/SaveFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace test_input;

namespace {

constexpr int KEY_ESCAPE = 1, KEY_RETURN = 28, KEY_ADD = 78, KEY_LEFT = 203, KEY_RIGHT = 205;
constexpr float FRAME = 1.0f / 30.0f;

struct OPENED {
    int screen, fade, a;
};
std::vector<OPENED> Opened;

class STAND_IN : public MENU {};

template <int SCREEN>
MENU* Make(int a, int, int)
{
    Opened.push_back({SCREEN, -1, a});
    return new STAND_IN;
}

class CareerScreensTest : public VirtualInputTest {
protected:
    void SetUp() override
    {
        VirtualInputTest::SetUp();
        keyboard = &Attach(platform::DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
        InitControllers();
        GameInput.Init();
        GameInput.SetActiveSlots(0x3);
        MenuController.Init();
        SaveData.Reset();
        SaveData.currentProfile = nullptr;
        SaveWanted = true;
        ProfileChanged = false;
        Game.type = GAME_TYPE_CAREER;
        Game.theme = Game.level = 0;
        std::copy(std::begin(ScreenMakers), std::end(ScreenMakers), savedMakers);
        Opened.clear();
        ScreenMakers[SCREEN_GAME_LOADER] = Make<SCREEN_GAME_LOADER>;
        ScreenMakers[SCREEN_PROFILES] = Make<SCREEN_PROFILES>;
        ScreenMakers[SCREEN_TUNING] = Make<SCREEN_TUNING>;

        // The map's flare is the one file it loads itself.
        dataRoot = std::filesystem::temp_directory_path() / ("career-data-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataRoot / "Game");
        const std::vector<fixtures::SPRITE_IMAGE> flare(3, {fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu)});
        fixtures::WriteFile((dataRoot / "Game" / "Flare1.spr").string(),
                            fixtures::SpriteBankFile(fixtures::PackSprites(flare, 64)));
        FileSystem.ClearPaths();
        FileSystem.Path(dataRoot.c_str());
    }
    void TearDown() override
    {
        FileSystem.ClearPaths();
        FileSystem.ReleaseAll();
        std::filesystem::remove_all(dataRoot);
        MenuController.Shutdown();
        std::copy(std::begin(savedMakers), std::end(savedMakers), ScreenMakers);
        SaveWanted = true;
        ProfileChanged = false;
        SaveData.Reset();
        Game.Reset();
        VirtualInputTest::TearDown();
    }
    void Frame(float dt = FRAME)
    {
        UpdateControllers();
        GameInput.Update(dt);
        MenuController.Update(dt);
    }
    void Press(int key)
    {
        keyboard->keys[key] = 0x80;
        Frame();
        keyboard->keys[key] = 0;
        Frame();
    }
    void Wait(float seconds)
    {
        for (int i = 0; i < int(seconds / FRAME + 0.5f); ++i) Frame();
    }

    platform::VIRTUAL_INPUT_DEVICE* keyboard = nullptr;
    std::filesystem::path dataRoot;
    SCREEN_MAKER savedMakers[OTHER_SCREENS] = {};
};

// ---- career map -------------------------------------------------------------------

TEST(CareerMapLines, DescriptionsBreakAtSpacesWithinTheWidth)
{
    // Every character 10 wide: 148 holds 14 of them.
    auto measure = [](const char*, int length) { return 10.0f * float(length); };
    TEXT_LINE lines[8];
    const char* text = "A quiet harbour of ramps and rails by the sea, enormouslylongwordhere.";
    const int count = SplitLines(text, 148.0f, measure, lines, 8);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) got.emplace_back(text + lines[i].start, size_t(lines[i].length));
    EXPECT_EQ(got, (std::vector<std::string>{"A quiet", "harbour of", "ramps and", "rails by the", "sea,",
                                             "enormouslylongwordhere."}));
    EXPECT_EQ(SplitLines("", 148.0f, measure, lines, 8), 0);
    EXPECT_EQ(SplitLines("a b c d e f", 10.0f, measure, lines, 3), 3) << "cut at the table's room";
}

TEST(CareerMapScene, PlanetsOrbitOnTheirTiltedCirclesAndTheSpringSettles)
{
    const VECTOR start = OrbitPosition(CareerPlanets[0], 0.0f);
    EXPECT_NEAR(start.x, 25.0f, 1e-4f);
    EXPECT_NEAR(start.y, 0.0f, 1e-4f);
    for (float angle : {0.5f, 2.0f, 4.0f}) {
        const VECTOR p = OrbitPosition(CareerPlanets[2], angle);
        EXPECT_NEAR(p.Length(), 14.0f * CAREER_UNIT, 1e-3f) << angle;
    }
    EXPECT_NEAR(OrbitPosition(CareerPlanets[2], PI / 2).y, 0.0f, 1e-3f) << "a quarter turn lies on the tilt's axis";
    EXPECT_GT(std::fabs(OrbitPosition(CareerPlanets[2], 0.0f).y), 1.0f) << "the tilt lifts the orbit";

    CAREER_SPRING spring;
    spring.position = VECTOR(0, 0, -30);
    spring.velocity = VECTOR(0, 0, 0);
    for (int i = 0; i < 60; ++i) spring.Step(VECTOR(10, 5, 0), FRAME);
    EXPECT_NEAR(spring.position.x, 10.0f, 0.05f);
    EXPECT_NEAR(spring.position.z, 0.0f, 0.05f);
    EXPECT_NEAR(ViewDirection({0.0f, 0.0f}, 0.0f).x, 1.0f, 1e-5f);
}

TEST_F(CareerScreensTest, TheMapBrowsesPlanetsAndLevelsAndStartsOnlyOpenThemes)
{
    auto* map = new MENU_CAREER_LEVEL_SELECT;
    MenuController.Push(map, FADE_NONE);
    Frame();
    EXPECT_EQ(map->mode, CAREER_CHOOSING_PLANET);

    Press(KEY_LEFT);
    EXPECT_EQ(map->planet, 0) << "left of the first planet is refused";
    for (int i = 0; i < 9; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(map->planet, CAREER_LAST_PLANET) << "right of the last is refused";
    for (int i = 0; i < 5; ++i) Press(KEY_LEFT);
    ASSERT_EQ(map->planet, 2);
    ASSERT_FALSE(SaveData.IsFirstRowUnlocked(2)) << "a fresh profile has themes 0 and 1 open";

    Press(KEY_RETURN);
    EXPECT_EQ(map->mode, CAREER_CHOOSING_LEVEL);
    EXPECT_EQ(map->revealState, REVEAL_ZOOMING_IN);
    EXPECT_EQ(map->level, 0);
    Press(KEY_LEFT);
    EXPECT_EQ(map->level, 0);
    for (int i = 0; i < 7; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(map->level, CAREER_LAST_LEVEL);
    Press(KEY_LEFT);
    Press(KEY_RETURN);
    EXPECT_TRUE(Opened.empty()) << "a locked theme's levels can be browsed, not started";

    // Back zooms out at twice the zoom-in speed, to the planets.
    Press(KEY_ESCAPE);
    EXPECT_EQ(map->revealState, REVEAL_ZOOMING_OUT);
    Wait(0.6f);
    EXPECT_EQ(map->mode, CAREER_CHOOSING_PLANET);

    Press(KEY_LEFT);
    Press(KEY_RETURN);
    for (int i = 0; i < 3; ++i) Press(KEY_RIGHT);
    Press(KEY_RETURN);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].screen, SCREEN_GAME_LOADER);
    EXPECT_EQ(Opened[0].a, 1) << "the loader frees the menus";
    EXPECT_EQ(Game.theme, 1);
    EXPECT_EQ(Game.level, 3);
    EXPECT_EQ(Game.type, GAME_TYPE_CAREER);
}

TEST_F(CareerScreensTest, TheDescriptionTypesALetterEveryThirdFrameAndTuningOpensFromTheMap)
{
    auto* map = new MENU_CAREER_LEVEL_SELECT;
    MenuController.Push(map, FADE_NONE);
    Frame();
    map->planet = 0;
    map->StartLevelChoice();
    map->lineCount = 2;
    map->lines[0] = {0, 4};
    map->lines[1] = {5, 2};
    Wait(1.1f);
    ASSERT_EQ(map->revealState, REVEAL_TYPING);
    int typedBefore = map->lettersTyped + 4 * map->typingLine;
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(map->lettersTyped + 4 * map->typingLine - typedBefore, 3) << "nine frames, three letters";
    Wait(1.0f);
    EXPECT_EQ(map->revealState, REVEAL_READING);

    EXPECT_FALSE(EnableLighting) << "the map's scene is unlit";
    Press(KEY_ADD);
    EXPECT_TRUE(EnableLighting) << "the tuning shop's ball is lit as it fades in";
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].screen, SCREEN_TUNING);
    EXPECT_EQ(Opened[0].a, 0) << "tuning without a save afterwards";
}

TEST_F(CareerScreensTest, BackFromThePlanetsLeavesTheMapAndGivesTheViewBack)
{
    const VECTOR before(1, 2, 3);
    MenuController.cameras[0].SetPos(before);
    auto* map = new MENU_CAREER_LEVEL_SELECT;
    MenuController.Push(map, FADE_NONE);
    Frame();
    VECTOR at;
    MenuController.cameras[0].transform.GetPos(at);
    EXPECT_NE(at.z, before.z) << "the map flies the camera";
    Press(KEY_ESCAPE);
    EXPECT_EQ(MenuController.Outgoing(), map);
    for (int i = 0; i < 60 && MenuController.Outgoing(); ++i) Frame();
    MenuController.cameras[0].transform.GetPos(at);
    EXPECT_EQ(at.z, before.z);
    EXPECT_EQ(at.x, before.x);
}

// ---- saved-game loader ---------------------------------------------------------------

class SavedGameLoaderTest : public CareerScreensTest {
protected:
    void WriteSave(const char* name)
    {
        std::snprintf(SaveData.profiles[0].name, sizeof SaveData.profiles[0].name, "%s", name);
        ASSERT_EQ(SaveData.Save(), SAVE_DONE);
        SaveData.Reset();
    }
    void Corrupt()
    {
        WriteSave("Broken");
        std::vector<uint8_t> bytes = saves.Bytes();
        bytes[100] ^= 0xFF;
        std::ofstream(saves.File(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }
    MENU_LOAD* Start()
    {
        auto* loader = new MENU_LOAD(false);
        MenuController.Push(new STAND_IN, FADE_NONE); // the main menu
        MenuController.Push(loader, FADE_NONE);
        Frame();
        return loader;
    }
    void Accept() { Press(KEY_RETURN); }
    // Runs a loader for seconds and returns it, asking about a save it
    // names with reason under the message and on stderr.
    MENU_LOAD* StartAndExpectNamed(float seconds, const std::string& reason)
    {
        testing::internal::CaptureStderr();
        MENU_LOAD* loader = Start();
        Wait(seconds);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loader->state, LOAD_STATE_UNREADABLE) << "not taken for a first start";
        EXPECT_EQ(loader->MessageText(), 427);
        const std::string named = saves.File().string() + " (" + reason + ")";
        EXPECT_EQ(std::string(loader->detail), named) << "shown under the message";
        EXPECT_NE(said.find("The saved game " + named + " cannot be read: it is kept, and the game is not saved "
                            "unless it is deleted\n"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(loader->question);
        return loader;
    }
    // The loader has popped itself and opened the profile screen.
    bool Left(MENU_LOAD* loader) const
    {
        return MenuController.Outgoing() == loader && !Opened.empty() && Opened.back().screen == SCREEN_PROFILES &&
               Opened.back().a == -1;
    }

    game_test::SAVE_FOLDER saves{"loader"};
};

TEST_F(SavedGameLoaderTest, NoSaveGoesStraightOnAndAsksForTheFirstSave)
{
    MENU_LOAD* loader = Start();
    EXPECT_EQ(loader->MessageText(), 452);
    Wait(2.5f);
    Accept(); // accept during the message does nothing
    EXPECT_EQ(loader->state, LOAD_STATE_LOOKING);
    Wait(0.6f);
    EXPECT_TRUE(Left(loader));
    EXPECT_TRUE(ProfileChanged);
    EXPECT_TRUE(SaveWanted);
}

TEST_F(SavedGameLoaderTest, AGoodSaveLoadsAndIsConfirmed)
{
    WriteSave("Keeper");
    MENU_LOAD* loader = Start();
    Wait(3.1f);
    EXPECT_EQ(loader->state, LOAD_STATE_LOADING);
    EXPECT_EQ(loader->MessageText(), 430);
    Wait(2.1f);
    EXPECT_EQ(loader->state, LOAD_STATE_LOADED);
    EXPECT_TRUE(loader->prompt);
    EXPECT_STREQ(SaveData.profiles[0].name, "Keeper");
    Accept();
    Frame();
    EXPECT_TRUE(Left(loader));
    EXPECT_FALSE(ProfileChanged);
    EXPECT_TRUE(SaveWanted);
}

TEST_F(SavedGameLoaderTest, AnUnreadableSaveIsKeptOrDeletedAsThePlayerChooses)
{
    struct CASE {
        const char* name;
        int choice;
        bool deleteFails;
        const char* beside = nullptr; // a file of the player's whose name differs from the save's in case only
    } cases[] = {{"kept", LOAD_CHOICE_CONTINUE, false},
                 {"deleted", LOAD_CHOICE_DELETE, false},
                 {"delete refused", LOAD_CHOICE_DELETE, true},
                 {"deleted beside the player's Kestrix", LOAD_CHOICE_DELETE, false, "Kestrix"}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        saves.Empty();
        SetUp();
        Corrupt();
        if (c.beside) std::ofstream(saves.Folder() / c.beside) << "the player's own";
        MENU_LOAD* loader = Start();
        Wait(5.3f);
        ASSERT_EQ(loader->state, LOAD_STATE_UNREADABLE);
        EXPECT_EQ(loader->MessageText(), 427);
        EXPECT_EQ(loader->choice, LOAD_CHOICE_CONTINUE) << "the question starts on going on";
        EXPECT_TRUE(loader->question);
        loader->choice = c.choice;
        if (c.deleteFails) {
            // What stands under the save's name now cannot be deleted.
            std::filesystem::remove(saves.File());
            std::filesystem::create_directories(saves.File() / "inside");
        }
        Accept();
        if (c.choice == LOAD_CHOICE_CONTINUE) {
            Frame();
            EXPECT_TRUE(Left(loader));
            EXPECT_FALSE(SaveWanted) << "nothing is saved for the rest of the run";
            EXPECT_TRUE(std::filesystem::exists(saves.File()));
            continue;
        }
        EXPECT_EQ(loader->state, LOAD_STATE_DELETING);
        EXPECT_EQ(loader->MessageText(), 437);
        Wait(2.1f);
        if (c.deleteFails) {
            EXPECT_EQ(loader->state, LOAD_STATE_DELETE_FAILED);
            EXPECT_EQ(loader->MessageText(), 439) << "the failure is said";
            EXPECT_TRUE(std::filesystem::exists(saves.File())) << "the broken save stays";
            Accept();
            EXPECT_EQ(loader->state, LOAD_STATE_UNREADABLE) << "back to the question";
            continue;
        }
        EXPECT_EQ(loader->state, LOAD_STATE_DELETED);
        EXPECT_EQ(loader->MessageText(), 438);
        EXPECT_FALSE(std::filesystem::exists(saves.File()));
        if (c.beside) {
            std::ifstream kept(saves.Folder() / c.beside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the player's own");
            continue;
        }
        Accept();
        EXPECT_EQ(loader->state, LOAD_STATE_LOOKING);
        Wait(3.2f);
        EXPECT_TRUE(Left(loader));
        EXPECT_TRUE(ProfileChanged) << "as with no save";
        EXPECT_TRUE(SaveWanted);
    }
}

// Something under the save's name that cannot be read (here a folder, and
// a link loop: both stand in the way of root too, under whom the tests may
// run) is no missing save. The loader names it with the reason on screen
// and on stderr and asks, starting on going on without saving; going on,
// nothing is saved over it for the rest of the run.
TEST_F(SavedGameLoaderTest, ASaveThatCannotBeReadIsNamedAndNotTakenForAFirstStart)
{
    struct CASE {
        const char* name;
        void (*make)(const std::filesystem::path& save);
        const char* reason;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& save) { std::filesystem::create_directories(save / "inside"); },
         "it is a folder"},
        {"a link loop", [](const std::filesystem::path& save) { std::filesystem::create_symlink("KESTRIX", save); },
         "Too many levels of symbolic links"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        saves.Empty();
        SetUp();
        std::filesystem::create_directories(saves.Folder());
        c.make(saves.File());
        MENU_LOAD* loader = StartAndExpectNamed(3.2f, c.reason);
        EXPECT_EQ(loader->choice, LOAD_CHOICE_CONTINUE);
        EXPECT_FALSE(ProfileChanged) << "no first save is asked for";
        Accept();
        Frame();
        EXPECT_TRUE(Left(loader));
        EXPECT_FALSE(SaveWanted) << "nothing is saved for the rest of the run";

        // A save flow later in the run ends without writing.
        auto* flow = new MENU_SAVE(SAVE_FLOW_PUSHED);
        MenuController.Push(flow, FADE_NONE);
        Frame();
        EXPECT_TRUE(flow->Finished());
        const std::filesystem::file_status kept = std::filesystem::symlink_status(saves.File());
        EXPECT_TRUE(std::filesystem::is_directory(kept) || std::filesystem::is_symlink(kept));
    }
}

// A save that is there but cannot be loaded (the wrong size, a byte changed,
// another version's) is said as one that cannot be read: named with the
// reason on screen and on stderr, kept, and asked about.
TEST_F(SavedGameLoaderTest, ASaveThatCannotBeLoadedIsNamedWithTheReason)
{
    const std::string wrongSize = "it is 104857600 bytes long; a save is " + std::to_string(SAVE_CONTENT_BYTES + 4) +
                                  " bytes";
    struct CASE {
        const char* name;
        void (*spoil)(const std::filesystem::path& save);
        std::string reason;
    } cases[] = {
        {"a valid save padded to 100 MB",
         [](const std::filesystem::path& save) { std::filesystem::resize_file(save, 100u << 20); }, wrongSize},
        {"100 MB of nothing",
         [](const std::filesystem::path& save) {
             std::ofstream{save};
             std::filesystem::resize_file(save, 100u << 20);
         },
         wrongSize},
        {"a byte changed",
         [](const std::filesystem::path& save) {
             std::fstream file(save, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(100);
             file.put('\x5A');
         },
         "its checksum does not match its data"},
        {"another version's, whole",
         [](const std::filesystem::path& save) {
             // The version and the sum both one higher: the file is whole.
             std::fstream file(save, std::ios::binary | std::ios::in | std::ios::out);
             char sum = 0, version = 0;
             file.seekg(0);
             file.get(sum);
             file.seekg(4 + SAVE_VERSION_AT);
             file.get(version);
             file.seekp(0);
             file.put(char(sum + 1));
             file.seekp(4 + SAVE_VERSION_AT);
             file.put(char(version + 1));
         },
         "it is not a save of this version"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        saves.Empty();
        SetUp();
        WriteSave("Keeper");
        c.spoil(saves.File());
        const uintmax_t size = std::filesystem::file_size(saves.File());
        MENU_LOAD* loader = StartAndExpectNamed(5.3f, c.reason);
        Accept();
        Frame();
        EXPECT_TRUE(Left(loader));
        EXPECT_FALSE(SaveWanted);
        EXPECT_EQ(std::filesystem::file_size(saves.File()), size) << "nothing is lost";
    }
}

// ---- credits and rewards ---------------------------------------------------------------

class CreditsTest : public ::testing::Test {
protected:
    void Load(const std::vector<std::string>& credits)
    {
        std::vector<std::string> texts(CREDITS_FIRST_TEXT, "x");
        texts.insert(texts.end(), credits.begin(), credits.end());
        const std::vector<uint8_t> file = fixtures::LanguageFile(texts);
        path = std::filesystem::temp_directory_path() / ("credits-" + std::to_string(::getpid()) + ".txf");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    std::streamsize(file.size()));
        StringTable.Load(path.c_str(), 0);
        StringTable.SetLanguage(0);
    }
    void TearDown() override
    {
        StringTable.Free();
        StringTable.SetLanguage(-1);
        std::filesystem::remove(path);
    }
    std::filesystem::path path;
};

TEST_F(CreditsTest, MarkupSpacesTheLinesAndTheRollEndsAtItsMarkOrTheTablesEnd)
{
    struct CASE {
        std::vector<std::string> lines;
        float height; // from the first line's y to the y after the last
    } cases[] = {
        {{"a", "b", "**end", "after"}, 3 * 36.0f},
        {{"*Heading", "plain"}, 28.0f + 2 * 36.0f},    // the table ends without "**"
        {{"$gap", "**"}, 48.0f + 2 * 36.0f},
        {{"*$both", "**"}, 28.0f + 48.0f + 2 * 36.0f},
    };
    for (const CASE& c : cases) {
        Load(c.lines);
        EXPECT_FLOAT_EQ(DrawCreditsRoll(320.0f, 500.0f, 1.0f) - 500.0f, c.height) << c.lines[0];
        StringTable.Free();
    }
}

// A reward leaves on the first accept; the final version, once all eight
// are won, rolls the credits on the first and leaves on the second.
TEST_F(CareerScreensTest, TheFinalRewardRollsTheCreditsBeforeItLeaves)
{
    // The clouds behind the ball are the one file the screen loads itself.
    std::filesystem::create_directories(dataRoot / "Menus");
    const std::vector<fixtures::SPRITE_IMAGE> cloud(1, {fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu)});
    fixtures::WriteFile((dataRoot / "Menus" / "Cloud.spr").string(),
                        fixtures::SpriteBankFile(fixtures::PackSprites(cloud, 64)));
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "final version" : "one reward");
        MenuController.Shutdown();
        MenuController.Init();
        auto* under = new STAND_IN;
        MenuController.Push(under, FADE_NONE);
        auto* reward = new MENU_ARCADE_COMPLETE(2, all);
        MenuController.Push(reward, FADE_NONE);
        Wait(0.5f);
        Press(KEY_RETURN);
        if (all) {
            EXPECT_EQ(MenuController.Top(), reward);
            EXPECT_TRUE(reward->creditsRunning);
            const float from = reward->creditsY;
            Wait(1.0f);
            EXPECT_LT(reward->creditsY, from) << "the credits roll up";
            const float backdrop = reward->backdropAlpha;
            EXPECT_LT(backdrop, 1.0f) << "the backdrop fades under the credits";
            Press(KEY_RETURN);
        }
        for (int i = 0; i < 60 && MenuController.Top() != under; ++i) Frame();
        EXPECT_EQ(MenuController.Top(), under);
    }
}

TEST(ArcadeReward, TheFixedBallAndTheFormattedLetter)
{
    EXPECT_EQ(MENU_ARCADE_COMPLETE::BallModel(5, 9), ARCADE_REWARD_FIXED_BALL);
    EXPECT_EQ(MENU_ARCADE_COMPLETE::BallModel(4, 9), 9);
    char out[32];
    FormatWithText(out, int(sizeof out), "Reward %s %d%% %s", "C");
    EXPECT_STREQ(out, "Reward C %d% %s") << "only the first %s is filled";
    FormatWithText(out, 6, "%s and more", "ABCDEFG");
    EXPECT_STREQ(out, "ABCDE");
}

} // namespace
