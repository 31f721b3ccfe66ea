// The options: each volume heard at once through the mixer and kept or put
// back, the display mode changed on the null device (and kept when the
// device refuses a mode), the reset question; the key mappings, the records
// screen and the cheat menu with its unlock.
#include "ScreenDriver.h"

#include "core/Config.h"
#include "audio/AudioStream.h"
#include "audio/ChannelController.h"
#include "audio/Sample.h"
#include "audio/Sfx.h"
#include "audio/AudioTestSupport.h"
#include "frontend/CheatMenu.h"
#include "frontend/KeyMappings.h"
#include "frontend/Options.h"
#include "frontend/Records.h"
#include "game/input/ComboController.h"
#include "game/settings/LevelConfig.h"
#include "platform/System.h"
#include "render/NullDeviceCard.h"

#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace frontend_test;

namespace {

// Runs the options, key mapping, records and cheat screens by key press and checks their effect on
// the mixer, the video card, the settings file and SaveData. Sound runs on manual output and a
// test clock, and the display on a null device whose script lists the modes, counts the calls and
// can refuse them. Only tests that need a display call MakeCard, and they do so before opening the
// options. SaveWanted decides whether accepting leads to the save flow, which saveFlowsSeen
// counts.
class OptionsScreenTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        // Manual output and the test clock are in place before the sound starts, and TearDown
        // takes them away only after it has stopped.
        platform::SetSoundOutputManual(true);
        platform::SetTestClock(audio_test::TestClock);
        SfxInit();
        ScreenDriverTest::SetUp();
        SaveWanted = true;
    }
    void TearDown() override
    {
        ScreenDriverTest::TearDown();
        // Null in the tests that never called MakeCard. The screens are closed before the card
        // goes.
        if (card) render_test::RemoveNullCard(card);
        SfxShutdown();
        while (AudioStream.IsRunning() && !AudioStream.IsFinished()) platform::Sleep(1);
        // The wait above lets the audio stream finish first, so the clock is not switched while it
        // still runs.
        platform::SetTestClock(nullptr);
        platform::SetSoundOutputManual(false);
    }
    // A constant signal is enough, since the tests look at the buffer's volume and never at the
    // sound itself.
    static SAMPLE* Tone() { return audio_test::MakeSample(std::vector<int16_t>(44100, 100)); }
    // Card 0 on the null device with four modes, full screen at 800 × 600
    // in 16 bits (its settings' defaults).
    void MakeCard()
    {
        card = render_test::MakeNullDeviceCard(script, render_test::AllTextureFormats());
        // The list has to be filled before SetVideoMode, which picks the mode that fits the card's
        // settings. Both larger sizes come in two depths, so that size and depth can be changed
        // separately.
        script.adapters[0].modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
                                    {800, 600, 60, D3DFMT_R5G6B5},
                                    {800, 600, 60, D3DFMT_X8R8G8B8},
                                    {1024, 768, 60, D3DFMT_R5G6B5},
                                    {1024, 768, 60, D3DFMT_X8R8G8B8}};
        card->SetVideoMode();
    }
    // Finds a mode by size and by the bits its format counts, so X8R8G8B8 is asked for as 24 and
    // not 32. Returns -1 when no mode fits.
    int ModeIndex(int width, int height, int bits) const
    {
        for (int i = 0; i < card->GetModeCount(); ++i)
            if (int(card->GetDisplayMode(i).Width) == width && int(card->GetDisplayMode(i).Height) == height &&
                card->GetMode(i).bitsPerPixel == bits)
                return i;
        return -1;
    }

    // Belongs to the fixture so that it outlives the card made on it; tests change it while the
    // card is in use.
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};

} // namespace

TEST_F(OptionsScreenTest, EachVolumeReachesTheMixerAtOnceAndBackPutsThemBack)
{
    SAMPLE* music = Tone();
    // The first sample added is index 0, the one PlayMusic is told to play below.
    MenuController.music.samples.Add(music);
    for (int i = 0; i < 5; ++i) MenuController.menuSounds.samples.Add(Tone());
    SaveData.musicVolume = 0.5f;
    SaveData.effectsVolume = 0.5f;
    MenuController.PlayMusic(0, true);
    ASSERT_NE(MenuController.musicChannel, -1);
    const int32_t before = audio_test::BufferVolume(music);

    auto* options = Open(new MENU_OPTIONS);
    EXPECT_EQ(options->selection, OPTIONS_ITEM_MUSIC) << "it opens on the music";
    // A held key moves a volume by a full unit in 60 frames, so 15 frames add 0.25 and take 0.5 to
    // 0.75.
    Hold(KEY_RIGHT, 15); // a quarter of a second
    EXPECT_NEAR(SaveData.musicVolume, 0.75f, 0.02f);
    EXPECT_GT(audio_test::BufferVolume(music), before) << "the playing music is louder at once";

    Press(KEY_DOWN); // effects
    // Sixty frames would take off a whole unit from 0.5, so the value has to stop at exactly zero.
    Hold(KEY_LEFT, 60);
    EXPECT_EQ(SaveData.effectsVolume, 0.0f);
    EXPECT_EQ(MenuController.PlaySound(MENU_SOUND_ACCEPT), -1) << "silent effects play nothing";
    // Twelve frames at the same rate bring the volume from 0 to about 0.2.
    Hold(KEY_RIGHT, 12);
    const int channel = MenuController.PlaySound(MENU_SOUND_ACCEPT);
    ASSERT_NE(channel, -1);
    EXPECT_NEAR(ChannelController.channels[channel].volume, SaveData.effectsVolume, 1e-6f);
    EXPECT_NEAR(SaveData.effectsVolume, 0.2f, 0.02f);

    // Escape must undo both volumes, and the mixer has to follow as well as the saved values.
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(SaveData.musicVolume, 0.5f);
    EXPECT_EQ(SaveData.effectsVolume, 0.5f);
    EXPECT_EQ(audio_test::BufferVolume(music), before) << "the music back at its level";
    EXPECT_EQ(saveFlowsSeen, 0);
    MenuController.StopMusic();
}

TEST_F(OptionsScreenTest, AcceptKeepsTheVolumesAndRunsTheSaveFlowUnlessSavingWasDeclined)
{
    SaveData.musicVolume = 1.0f;
    Open(new MENU_OPTIONS);
    // Thirty frames take half a unit off the full volume.
    Hold(KEY_LEFT, 30);
    Press(KEY_RETURN);
    Settle();
    EXPECT_NEAR(SaveData.musicVolume, 0.5f, 0.02f);
    EXPECT_EQ(saveFlowsSeen, 1) << "the save flow takes the options' place";
    EXPECT_EQ(dynamic_cast<MENU_OPTIONS*>(MenuController.Top()), nullptr);

}

TEST_F(OptionsScreenTest, WithSavingDeclinedAcceptReturnsStraightToTheMenu)
{
    // Overrides the fixture's SaveWanted, so accepting leaves no screen behind it: the options
    // were the only one on the stack.
    SaveWanted = false;
    Open(new MENU_OPTIONS);
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(saveFlowsSeen, 0);
    EXPECT_EQ(MenuController.Count(), 0);
}

TEST_F(OptionsScreenTest, AResolutionChosenAndAcceptedIsSetOnTheDeviceAndBackDropsIt)
{
    MakeCard();
    const int start = card->modeIndex;
    // The later checks count presses from this mode, so a different start would make them
    // meaningless.
    ASSERT_EQ(start, ModeIndex(800, 600, 16));
    Open(new MENU_OPTIONS);
    Press(KEY_DOWN);
    Press(KEY_DOWN); // resolution
    Press(KEY_RIGHT);
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(card->modeIndex, start) << "back drops the choice";

    Open(new MENU_OPTIONS);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    // The depth is raised first, from 16 to 24 bits at 800 × 600; the step in resolution then
    // keeps that depth and lands on 1024 × 768 in 24 bits.
    Press(KEY_DOWN); // colour depth
    Press(KEY_RIGHT);
    Press(KEY_UP); // resolution
    Press(KEY_RIGHT);
    // Drops the calls recorded so far, so that the count below covers the accept alone.
    script.Clear();
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(card->modeIndex, ModeIndex(1024, 768, 24));
    EXPECT_EQ(script.Count("Reset"), 1);
    EXPECT_EQ(card->settings->Width, 1024);
    EXPECT_EQ(card->settings->Height, 768);
    EXPECT_EQ(card->settings->BitsPerPixel, 24) << "the bits of the mode's format";
    EXPECT_EQ(card->presentParameters.BackBufferWidth, 1024u);
    EXPECT_EQ(saveFlowsSeen, 1);
}

// The accepted mode is in the settings file on the disk at once, not only
// when the program ends.
TEST_F(OptionsScreenTest, AnAcceptedModeIsWrittenToTheSettingsFileAtOnce)
{
    MakeCard();
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("options-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    delete card->settings;
    // The settings file is looked for beside this path, so it must point into the temporary folder
    // before the new settings are made. The executable itself need not exist.
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (folder / "Kestrix.exe").c_str());
    card->settings = new CONFIG_VID("Video Card (Adapter 0)");
    Open(new MENU_OPTIONS);
    Press(KEY_DOWN);
    Press(KEY_DOWN); // resolution
    Press(KEY_RIGHT);
    Press(KEY_RETURN);
    Settle();
    ASSERT_EQ(card->modeIndex, ModeIndex(1024, 768, 16));
    // Read while the card and its settings are still alive, so the values cannot have been written
    // by their destruction.
    std::ifstream file(folder / "Kestrix.ini");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Width=1024"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Height=768"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST_F(OptionsScreenTest, AModeTheDeviceRefusesLeavesThePreviousOneWorkingAndSaysSo)
{
    MakeCard();
    const int start = card->modeIndex;
    // Refuses only a reset to a width of 1024. Going back to 800 still succeeds, which the
    // recovery depends on.
    script.fail = [](const platform::GRAPHICS_CALL& call) -> HRESULT {
        return call.name == "Reset" && call.a == 1024 ? D3DERR_NOTAVAILABLE : D3D_OK;
    };
    auto* options = Open(new MENU_OPTIONS);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_RIGHT);
    // There is no larger size, so the second press stays on 1024 × 768.
    Press(KEY_RIGHT);
    ASSERT_EQ(int(options->values[OPTIONS_ITEM_RESOLUTION]), ModeIndex(1024, 768, 16));
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(MenuController.Top(), options) << "the screen stays to say so";
    EXPECT_GT(options->refusedMessage, 0.0f);
    EXPECT_EQ(card->modeIndex, start);
    // The settings have to go back along with the mode, or they would name a size the device is
    // not using.
    EXPECT_EQ(card->settings->Width, 800);
    EXPECT_EQ(card->settings->Height, 600);
    EXPECT_EQ(int(options->values[OPTIONS_ITEM_RESOLUTION]), start);
    EXPECT_EQ(card->device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK) << "the device still works";
    EXPECT_EQ(saveFlowsSeen, 0);
    Press(KEY_ESCAPE);
    Settle();
}

TEST_F(OptionsScreenTest, ResetWithYesSetsFullVolumesAndTheModeNearestTheDefault)
{
    MakeCard();
    SaveData.musicVolume = 0.2f;
    SaveData.effectsVolume = 0.3f;
    auto* options = Open(new MENU_OPTIONS);
    // Up from the first row wraps round to the last one, the defaults.
    Press(KEY_UP); // defaults
    Press(KEY_RETURN);
    ASSERT_TRUE(options->askingReset);
    // The question opens on "no", so a plain Return must change nothing.
    Press(KEY_RETURN); // no
    EXPECT_EQ(SaveData.musicVolume, 0.2f);
    Press(KEY_RETURN);
    Press(KEY_LEFT); // yes
    script.Clear();
    Press(KEY_RETURN);
    EXPECT_EQ(SaveData.musicVolume, 1.0f);
    EXPECT_EQ(SaveData.effectsVolume, 1.0f);
    // The card starts at the same size in 16 bits, so taking the 24-bit mode is a real change and
    // costs one reset.
    EXPECT_EQ(card->modeIndex, ModeIndex(800, 600, 24));
    EXPECT_EQ(script.Count("Reset"), 1);
    // Asks and confirms a second time with the default mode already set; the device must then be
    // left alone.
    Press(KEY_RETURN);
    Press(KEY_LEFT);
    script.Clear();
    Press(KEY_RETURN);
    EXPECT_EQ(script.Count("Reset"), 0) << "no change: no reset";
}

TEST_F(OptionsScreenTest, KeyMappingsShowOnlyKeyBindingsAndTheWideKeys)
{
    for (int code : {28, 29, 42, 54, 157}) EXPECT_TRUE(IsWideKey(code)) << code;
    for (int code : {1, 30, 200, 57}) EXPECT_FALSE(IsWideKey(code)) << code;
    int column0 = 0, column1 = 0;
    for (const KEY_MAP_ROW& row : KeyMapRows) {
        // A row with no action in either column ends the table. A row with one action still
        // counts, for its own column only.
        if (row.actions[0] == KEY_MAP_NO_ACTION && row.actions[1] == KEY_MAP_NO_ACTION) break;
        column0 += row.actions[0] != KEY_MAP_NO_ACTION;
        column1 += row.actions[1] != KEY_MAP_NO_ACTION;
    }
    EXPECT_EQ(column0, 16);
    EXPECT_EQ(column1, 13);

    auto* options = Open(new MENU_OPTIONS);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN); // key mappings
    Press(KEY_RETURN);
    Settle();
    ASSERT_NE(dynamic_cast<MENU_KEYMAPPINGS*>(MenuController.Top()), nullptr);
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(MenuController.Top(), options);
    // The options kept their selection while the mappings were open, so one press of Down is
    // enough to reach the credits.
    Press(KEY_DOWN); // credits
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(RequestedOnTop(), SCREEN_CREDITS);
}

TEST_F(OptionsScreenTest, RecordsBrowseTheLevelsAndScrollThePlaces)
{
    // A category below the range opens as 0, and theme 2 with level 3 becomes index 2 * 6 + 3 =
    // 15.
    auto* records = Open(new MENU_VIEW_RECORDS(-3, 2, 3));
    EXPECT_EQ(records->category, 0);
    EXPECT_EQ(records->levelIndex, 15);
    // Six presses overrun the last scroll position. One Up from there gives 3, so the last
    // position is 4.
    for (int i = 0; i < 6; ++i) Press(KEY_DOWN);
    EXPECT_EQ(records->scroll, RECORDS_LAST_SCROLL);
    Press(KEY_UP);
    EXPECT_EQ(records->scroll, 3);
    for (int i = 0; i < 50; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(records->levelIndex, RECORDS_LAST_LEVEL);
    EXPECT_EQ(records->shownLevel, RECORDS_LAST_LEVEL);
    for (int i = 0; i < 50; ++i) Press(KEY_LEFT);
    EXPECT_EQ(records->levelIndex, 0);
    char time[16];
    // FLT_MAX stands for no time recorded and prints as dashes.
    FormatRecordTime(time, int(sizeof time), FLT_MAX);
    EXPECT_STREQ(time, "-'--\"--");
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(MenuController.Count(), 0);
}

TEST_F(OptionsScreenTest, ClosingTheCheatMenuUnlocksEverythingAndKeepsBetterTimes)
{
    // The global is pointed at a local config for this test and must be put back before that
    // config goes out of scope.
    LEVEL_CONFIG* savedConfig = LevelConfig;
    LEVEL_CONFIG config("Level", nullptr);
    LevelConfig = &config;
    ComboController.Init();
    ComboController.First()->activated = true;
    ComboController.First()->progress = 3;
    // The last index picks the medal: 2 is the bronze time and 0 the gold.
    const float bronze = config.GetLevel(1, 2)->objectiveTimes[0][2];
    const float gold = config.GetLevel(1, 3)->objectiveTimes[0][0];
    PROFILE& current = SaveData.profiles[0];
    // Best times are indexed by theme * 6 + level, here entry 9. Five seconds under gold is better
    // than anything the unlock would write, so it has to survive.
    current.bestTime[1 * 6 + 3] = gold - 5.0f;
    // A poor time in a profile that is not the current one, to show that the unlock leaves it
    // alone although it would be easy to beat.
    SaveData.profiles[2].bestTime[0] = 99999.0f;

    Open(new MENU_COMBO);
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(MenuController.Count(), 0);
    EXPECT_TRUE(AllLevelsUnlocked);
    for (int theme = 0; theme < SAVED_THEMES; ++theme)
        for (int level = 0; level < LEVELS_PER_THEME; ++level)
            EXPECT_TRUE(SaveData.IsLevelUnlocked(theme, level));
    for (const PROFILE& profile : SaveData.profiles) {
        EXPECT_EQ(profile.planetUnlocked[7], 1);
        EXPECT_EQ(profile.arcadeCompleted[7][7], 1);
        EXPECT_EQ(profile.careerCompleted[1], 1);
        EXPECT_EQ(profile.careerCompleted[2], 0);
    }
    // The unlock writes a time one second under bronze into entry 8, enough for that medal and no
    // better one.
    EXPECT_EQ(current.bestTime[1 * 6 + 2], bronze - 1.0f);
    EXPECT_TRUE(SaveData.IsBronze(current, 0, 1, 2));
    EXPECT_FALSE(SaveData.IsSilver(current, 0, 1, 2));
    EXPECT_EQ(current.bestTime[1 * 6 + 3], gold - 5.0f) << "a better time is kept";
    EXPECT_EQ(SaveData.profiles[2].bestTime[0], 99999.0f) << "other profiles keep their times";
    // Closing the menu also resets the combo that was marked as entered above, both its flag and
    // its progress.
    EXPECT_FALSE(ComboController.First()->activated);
    EXPECT_EQ(ComboController.First()->progress, 0);
    // The checks in this test are all EXPECTs, which do not return on failure, so this clean-up is
    // reached even when one of them fails.
    ComboController.Clear();
    LevelConfig = savedConfig;
}
