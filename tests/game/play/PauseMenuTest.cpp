// The pause menu driven through the action map by a virtual keyboard, over
// a game with no level loaded: the items each game type offers, moving
// through them, the volumes, the level and lane choices, the three
// questions and what each answer leaves on the screen stack, and when the
// menu listens at all. The sounds it plays are read off the channels.
#include "audio/AudioTestSupport.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"
#include "input/VirtualInput.h"
#include "render/sprites/Language.h"
#include "fixtures/SpriteBanks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace test_input;

namespace {

constexpr int KEY_ESCAPE = 1, KEY_RETURN = 28, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208;
constexpr float FRAME = 1.0f / 60.0f;
// Opening or closing takes a quarter of a second.
constexpr int ANIMATION_FRAMES = 16;

class SCREEN : public MENU {
public:
    explicit SCREEN(const char* name) : name(name) {}
    std::string name;
};

// What a sound channel was started with: a game sample or a menu sound.
struct SOUND {
    bool game;
    int index;
    bool operator==(const SOUND&) const = default;
};
void PrintTo(const SOUND& sound, std::ostream* out) { *out << (sound.game ? "game " : "menu ") << sound.index; }
SOUND GameSample(int i) { return {true, i}; }
SOUND MenuSound(int i) { return {false, i}; }

class PauseMenuTest : public VirtualInputTest {
protected:
    void SetUp() override
    {
        VirtualInputTest::SetUp();
        platform::SetSoundOutputManual(true);
        platform::SetTestClock(audio_test::TestClock);
        SfxInit();
        Attach(platform::DI8DEVTYPE_MOUSE, 3, 3, 0, "mouse");
        keyboard = &Attach(platform::DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
        InitControllers();
        GameInput.Init();
        GameInput.SelectPlayer(0);
        MenuController.Init();
        for (const char* name : {"title", "main menu", "level select", "play"})
            MenuController.Push(new SCREEN(name), FADE_NONE);
        MenuController.Update(0.0f);
        for (int i = 0; i < 5; ++i) MenuController.menuSounds.samples.Add(Tone());
        for (int i = 0; i < 4; ++i) Game.samples.samples.Add(Tone());

        SaveData.Reset();
        SaveData.currentProfile = nullptr;
        AllLevelsUnlocked = false;
        Game.Reset();
        Game.CreatePlayers(1);
        Game.playerCount = 1;
        Game.currentPlayer = 0;
        Game.currentLevel.bowling.Reset(1);
        Game.currentLevel.bowling.lane = 0;
        Game.state = GAME_STATE_PLAY;
        Game.soundsPaused = 0;
        Game.pauseMenu = PAUSE_MENU();
    }
    void TearDown() override
    {
        MenuController.Shutdown();
        Game.samples.Unload();
        Game.players.Clear();
        Game.Reset();
        Game.soundsPaused = 0;
        SfxShutdown();
        while (AudioStream.IsRunning() && !AudioStream.IsFinished()) platform::Sleep(1);
        platform::SetTestClock(nullptr);
        platform::SetSoundOutputManual(false);
        VirtualInputTest::TearDown();
    }

    static SAMPLE* Tone() { return audio_test::MakeSample(std::vector<int16_t>(4410, 100)); }

    // One frame of the action map and the menu; the sounds it started are
    // noted and stopped.
    void Frame(float dt = FRAME)
    {
        UpdateControllers();
        GameInput.Update(dt);
        Game.pauseMenu.Update(dt);
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            if (!ChannelController.IsActive(c)) continue;
            const SAMPLE* sample = ChannelController.channels[c].sample;
            for (int i = 0; i < Game.samples.samples.count; ++i)
                if (Game.samples.samples[i] == sample) sounds.push_back(GameSample(i));
            for (int i = 0; i < MenuController.menuSounds.samples.count; ++i)
                if (MenuController.menuSounds.samples[i] == sample) sounds.push_back(MenuSound(i));
            ChannelController.Stop(c);
        }
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Press(int key)
    {
        keyboard->keys[key] = 0x80;
        Frame();
        keyboard->keys[key] = 0;
        Frame();
    }
    // Escape over the level, and the menu fully open.
    void Pause()
    {
        Press(KEY_ESCAPE);
        Frames(ANIMATION_FRAMES);
        sounds.clear();
    }
    void Highlight(int item)
    {
        PAUSE_MENU& menu = Game.pauseMenu;
        for (int i = 0; i < menu.count && menu.Highlighted() != item; ++i) Press(KEY_DOWN);
        ASSERT_EQ(menu.Highlighted(), item);
        sounds.clear();
    }
    std::vector<int> Items() const
    {
        const PAUSE_MENU& menu = Game.pauseMenu;
        return std::vector<int>(menu.items, menu.items + menu.count);
    }
    static std::string TopName()
    {
        auto* top = dynamic_cast<SCREEN*>(MenuController.Top());
        return top ? top->name : "";
    }

    platform::VIRTUAL_INPUT_DEVICE* keyboard = nullptr;
    std::vector<SOUND> sounds;
};

} // namespace

TEST_F(PauseMenuTest, EachGameTypeOffersItsItems)
{
    const struct {
        int type;
        bool splitScreen;
        int bowlers;
        std::vector<int> items; // opened with the pause key
    } cases[] = {
        {GAME_TYPE_LEVEL_SELECT, false, 1, {241, 242, 243, 244, 245, 246, 247}},
        {GAME_TYPE_TIME_ATTACK, false, 1, {244, 245, 246, 247}},
        {GAME_TYPE_CAREER, false, 1, {241, 244, 245, 246, 247}},
        {GAME_TYPE_ARCADE, false, 1, {241, 244, 245, 246, 247}},
        {GAME_TYPE_BALL_GAME, true, 1, {244, 245, 246, 247}},
        {GAME_TYPE_MULTIPLAYER, true, 1, {244, 245, 246, 247}},
        {GAME_TYPE_BOWLING, false, 1, {249, 244, 245, 246, 247}},
        {GAME_TYPE_BOWLING, false, 3, {244, 245, 246, 247}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " with " + std::to_string(c.bowlers) + " bowlers");
        Game.type = c.type;
        Game.multiplayer = c.splitScreen;
        Game.currentLevel.bowling.Reset(c.bowlers);
        Game.pauseMenu.BuildItems(true);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESUME) << "the cursor starts on resume";
        EXPECT_TRUE(Game.IsPaused());
        // Opened by the game, the same list without resume, from the top.
        Game.pauseMenu.Open();
        std::vector<int> withoutResume(c.items.begin(), c.items.end() - 1);
        EXPECT_EQ(Items(), withoutResume);
        EXPECT_EQ(Game.pauseMenu.selection, 0);
        Game.PauseSounds(false);
    }
}

TEST_F(PauseMenuTest, PausingHoldsThePlayersLoopsAndTheLevelsHum)
{
    PLAYER& player = *Game.players[0];
    player.rollingChannel = Game.PlaySound(0, 1.0f, true);
    player.airBrakeChannel = Game.PlaySound(1, 1.0f, true);
    Game.currentLevel.fans.soundChannel = Game.PlaySound(2, 1.0f, true);
    const int loops[] = {player.rollingChannel, player.airBrakeChannel, Game.currentLevel.fans.soundChannel};
    for (bool pause : {true, false}) {
        Game.PauseSounds(pause);
        for (int channel : loops) {
            ASSERT_GE(channel, 0);
            EXPECT_EQ(ChannelController.channels[channel].sample->paused != 0, pause) << channel;
        }
    }
    for (int channel : loops) ChannelController.Stop(channel);
    player.rollingChannel = player.airBrakeChannel = Game.currentLevel.fans.soundChannel = -1;
}

TEST_F(PauseMenuTest, ThePauseKeyOpensOnResumeAndTheSelectionWrapsBothWays)
{
    Press(KEY_ESCAPE);
    EXPECT_TRUE(Game.IsPaused());
    EXPECT_EQ(sounds, std::vector<SOUND>{GameSample(0)});
    sounds.clear();
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESUME);
    Press(KEY_DOWN); // ignored while the menu opens
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESUME);
    Frames(ANIMATION_FRAMES);
    EXPECT_EQ(Game.pauseMenu.progress, 1.0f);

    Press(KEY_DOWN);
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESTART) << "down from the last item to the first";
    Press(KEY_UP);
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESUME) << "up from the first item to the last";
    EXPECT_EQ(sounds, std::vector<SOUND>(2, GameSample(3)));

    // Back resumes: the menu closes and only then do the sounds come back.
    Press(KEY_ESCAPE);
    EXPECT_TRUE(Game.IsPaused());
    Frames(ANIMATION_FRAMES);
    EXPECT_FALSE(Game.IsPaused());
    EXPECT_EQ(Game.pauseMenu.progress, 0.0f);
}

// The pause key and a steering key still held once the menu has opened
// are no presses in it: the menu neither closes nor moves until they are
// pressed again.
TEST_F(PauseMenuTest, KeysHeldAsTheMenuOpensAreNoPressesInIt)
{
    keyboard->keys[KEY_DOWN] = 0x80;
    keyboard->keys[KEY_ESCAPE] = 0x80;
    Frames(2 * ANIMATION_FRAMES);
    EXPECT_TRUE(Game.IsPaused());
    EXPECT_EQ(Game.pauseMenu.progress, 1.0f);
    EXPECT_FALSE(Game.pauseMenu.closing) << "the pause key's own press closed the menu";
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESUME) << "the held steering key moved the selection";
    keyboard->keys[KEY_DOWN] = 0;
    keyboard->keys[KEY_ESCAPE] = 0;
    Frame();
    Press(KEY_DOWN);
    EXPECT_EQ(Game.pauseMenu.Highlighted(), PAUSE_ITEM_RESTART);
    Press(KEY_ESCAPE);
    EXPECT_TRUE(Game.pauseMenu.closing);
}

TEST_F(PauseMenuTest, HoldingAVolumeSweepsItAtOnePerSecondWithOneSound)
{
    SaveData.musicVolume = 0.5f;
    Pause();
    Highlight(PAUSE_ITEM_MUSIC);
    keyboard->keys[KEY_RIGHT] = 0x80;
    Frames(15); // a quarter of a second
    EXPECT_NEAR(SaveData.musicVolume, 0.75f, 1e-4f);
    Frames(60);
    EXPECT_EQ(SaveData.musicVolume, 1.0f) << "and stops at the top";
    keyboard->keys[KEY_RIGHT] = 0;
    Frame();
    EXPECT_EQ(sounds, std::vector<SOUND>{MenuSound(MENU_SOUND_TOGGLE)}) << "the press sounds once";

    // At the top a further press is refused; left brings it down again.
    Press(KEY_RIGHT);
    EXPECT_EQ(sounds.back(), MenuSound(MENU_SOUND_BACK));
    Press(KEY_LEFT);
    EXPECT_LT(SaveData.musicVolume, 1.0f);
    EXPECT_EQ(SaveData.effectsVolume, 1.0f) << "the other volume stays";
}

TEST_F(PauseMenuTest, TheLevelItemRestartsTheSameLevelAtOnceAndRefusesALockedOne)
{
    Game.theme = 0; // open on a new profile
    Game.level = 2;
    Pause();
    Highlight(PAUSE_ITEM_LEVEL);
    Game.state = GAME_STATE_PLAY;
    Press(KEY_RETURN);
    EXPECT_EQ(Game.state, GAME_STATE_INTRO) << "the level started again";
    EXPECT_FALSE(Game.pauseMenu.ConfirmOpen());
    EXPECT_TRUE(Game.pauseMenu.closing);
    EXPECT_EQ(TopName(), "play");

    Frames(ANIMATION_FRAMES);
    EXPECT_FALSE(Game.IsPaused());
    Game.state = GAME_STATE_PLAY;
    Game.theme = 5; // not opened on a new profile
    Pause();
    Highlight(PAUSE_ITEM_LEVEL);
    Press(KEY_RIGHT);
    Press(KEY_RETURN);
    EXPECT_EQ(sounds.back(), MenuSound(MENU_SOUND_BACK));
    EXPECT_EQ(Game.level, 2);
    EXPECT_EQ(TopName(), "play");
    EXPECT_TRUE(Game.IsPaused());

    // On an opened theme another level loads in place of the play screen.
    Game.theme = 0;
    Press(KEY_RETURN);
    EXPECT_EQ(Game.level, 3);
    EXPECT_NE(dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()), nullptr);
    EXPECT_EQ(MenuController.Count(), 4);
}

TEST_F(PauseMenuTest, EachQuestionAnsweredYesLeavesTheScreensItSays)
{
    const struct {
        int item;
        int stackCount;
        bool menuLoaderOnTop;
        bool restarted;
    } cases[] = {
        {PAUSE_ITEM_MAIN_MENU, 3, true, false}, // title, main menu, the loader
        {PAUSE_ITEM_MENUS, 4, true, false},     // the play screen replaced
        {PAUSE_ITEM_RESTART, 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TearDown();
        SetUp();
        Game.savedTheme = 3;
        Game.savedLevel = 4;
        Game.currentPlayer = -1;
        Pause();
        Highlight(c.item);
        Press(KEY_RETURN);
        ASSERT_TRUE(Game.pauseMenu.ConfirmOpen());
        EXPECT_FALSE(Game.pauseMenu.answerYes) << "the question starts on no";
        Press(KEY_ESCAPE);
        EXPECT_TRUE(Game.pauseMenu.ConfirmOpen()) << "back does nothing on a question";

        // No closes the question only.
        Press(KEY_RETURN);
        EXPECT_FALSE(Game.pauseMenu.ConfirmOpen());
        EXPECT_EQ(MenuController.Count(), 4);

        Press(KEY_RETURN);
        Press(KEY_LEFT);
        Press(KEY_LEFT);
        Press(KEY_RETURN);
        EXPECT_EQ(MenuController.Count(), c.stackCount);
        EXPECT_EQ(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()) != nullptr, c.menuLoaderOnTop);
        EXPECT_EQ(Game.state == GAME_STATE_INTRO, c.restarted);
        if (c.item == PAUSE_ITEM_MAIN_MENU) {
            EXPECT_EQ(Game.theme, 3);
            EXPECT_EQ(Game.level, 4);
            EXPECT_EQ(Game.currentPlayer, 0);
        }
        // Yes over no sounds 3; yes again is refused with 1; accepts sound 0.
        const std::vector<SOUND> answered = {GameSample(0), GameSample(0), GameSample(3), GameSample(1),
                                             GameSample(0)};
        EXPECT_EQ(std::vector<SOUND>(sounds.end() - 5, sounds.end()), answered);
    }
}

TEST_F(PauseMenuTest, AnotherLaneStartsANewBowlingGameOnIt)
{
    Game.type = GAME_TYPE_BOWLING;
    BOWLING_GAME& bowling = Game.currentLevel.bowling;
    bowling.Reset(1);
    bowling.lane = 2;
    bowling.frame = 6;
    bowling.gameOver = 1;
    Game.level = 2;
    Game.players[0]->atPins = true;
    Pause();
    Highlight(PAUSE_ITEM_LANE);
    EXPECT_EQ(Game.pauseMenu.Value(PAUSE_ITEM_LANE), 2.0f);
    Press(KEY_RIGHT);
    Press(KEY_RETURN);
    EXPECT_EQ(bowling.lane, 3);
    EXPECT_EQ(Game.level, 3);
    EXPECT_EQ(bowling.frame, 0);
    EXPECT_EQ(bowling.gameOver, 0);
    EXPECT_FALSE(Game.players[0]->atPins);
    EXPECT_NE(dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()), nullptr);
}

TEST_F(PauseMenuTest, TheMenuListensOnlyWhileTheLevelRunsWithoutATransition)
{
    // No pause during the results or while a screen transition runs.
    Game.state = GAME_STATE_RESULTS;
    Press(KEY_ESCAPE);
    EXPECT_FALSE(Game.IsPaused());
    Game.state = GAME_STATE_PLAY;
    MenuController.Push(new SCREEN("over"), FADE_BACKGROUND);
    MenuController.Update(0.0f);
    Press(KEY_ESCAPE);
    EXPECT_FALSE(Game.IsPaused());

    // Open, the menu does not move either.
    Game.pauseMenu.BuildItems(true);
    Frames(ANIMATION_FRAMES);
    EXPECT_EQ(Game.pauseMenu.progress, 0.0f);

    // Over the save flow only the game's own opening runs, transition or not.
    Game.state = GAME_STATE_SAVE;
    Frames(ANIMATION_FRAMES);
    EXPECT_EQ(Game.pauseMenu.progress, 0.0f);
    Game.pauseMenu.Open();
    Frames(ANIMATION_FRAMES);
    EXPECT_EQ(Game.pauseMenu.progress, 1.0f);
}

TEST_F(PauseMenuTest, OpenedByTheGameTheMenuCannotBeLeftByBack)
{
    Game.pauseMenu.Open();
    Frames(ANIMATION_FRAMES);
    Press(KEY_ESCAPE);
    Frames(ANIMATION_FRAMES);
    EXPECT_TRUE(Game.IsPaused());
    EXPECT_FALSE(Game.pauseMenu.closing);

    // After a lost last ball: the restart question at once, on yes.
    Game.PauseSounds(false);
    Game.pauseMenu.OpenRetry();
    EXPECT_TRUE(Game.pauseMenu.restartConfirm);
    Frame();
    Press(KEY_ESCAPE);
    EXPECT_TRUE(Game.pauseMenu.restartConfirm);
    Press(KEY_RETURN);
    EXPECT_EQ(Game.state, GAME_STATE_INTRO);
    Frames(ANIMATION_FRAMES);
    EXPECT_FALSE(Game.IsPaused()) << "the sounds come back as the menu closes";
}

namespace {

// A confirmation asks its item's text as a question: with a question mark
// added, or as it stands when the text already asks.
TEST(PauseMenuQuestion, TheItemsTextGetsItsQuestionMarkOnce)
{
    std::vector<std::string> texts(480, "");
    texts[246] = "Quit to main menu";
    texts[453] = "Play again?";
    std::string file = (std::filesystem::temp_directory_path() / ("questions-" + std::to_string(::getpid()) + ".txf"));
    std::vector<uint8_t> bytes = fixtures::LanguageFile(texts);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    StringTable.Load(file.c_str(), 0);
    StringTable.SetLanguage(0);
    EXPECT_EQ(ConfirmQuestion(246), "Quit to main menu?");
    EXPECT_EQ(ConfirmQuestion(453), "Play again?");
    StringTable.Free();
    StringTable.SetLanguage(-1);
    std::filesystem::remove(file);
}

} // namespace
