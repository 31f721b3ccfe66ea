// The profile screen, the name entry, the paint shop and the tuning shop:
// which profile a player takes, what reaches the profile and when the save
// flow is asked for.
#include "ScreenDriver.h"
#include "game/settings/SpecialConfig.h"

#include "frontend/Customise.h"
#include "frontend/NameEntry.h"
#include "frontend/ProfileSelect.h"
#include "frontend/Tuning.h"
#include "game/settings/LevelConfig.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string>

using namespace frontend_test;

namespace {

class ProfileScreensTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        ScreenDriverTest::SetUp();
        ProfileChanged = false;
        savedSkinCount = PartSkinCount;
    }
    void TearDown() override
    {
        PartSkinCount = savedSkinCount;
        ScreenDriverTest::TearDown();
    }
    // The name entry's cursor onto a character of the set, by presses.
    void TypeCharacter(MENU_NAME_ENTRY& entry, char c)
    {
        const int target = int(std::strchr(NAME_CHARACTERS, c) - NAME_CHARACTERS);
        for (int i = 0; i < 200 && entry.cursor != target; ++i) Hold(KEY_RIGHT, 1, 0.02f);
        for (int i = 0; i < 30; ++i) Frame(0.02f); // the highlight settles
        Press(KEY_RETURN);
    }

    int (*savedSkinCount)(int, int) = nullptr;
};

int FiveSkins(int, int)
{
    return 5;
}

} // namespace

// ---- profile screen ---------------------------------------------------------------------------------

TEST_F(ProfileScreensTest, LeftAndRightChooseTheProfileWithinTheFour)
{
    auto* screen = Open(new MENU_PROFILE_SELECT(-1));
    EXPECT_EQ(screen->player, 0);
    Press(KEY_LEFT);
    EXPECT_EQ(Game.players[0]->profile, 0) << "no profile before the first";
    for (int i = 0; i < 5; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(Game.players[0]->profile, 3) << "no profile after the last";
    EXPECT_EQ(&SaveData.GetCurrentProfile(), &SaveData.profiles[3]);
    Press(KEY_DOWN); // the name row: left and right change nothing
    Press(KEY_LEFT);
    EXPECT_EQ(Game.players[0]->profile, 3);

    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(saveFlowsSeen, 0) << "nothing changed: no save";
}

TEST_F(ProfileScreensTest, AcceptOnTheProfileRowLeavesAndTheSaveFlowRunsOnlyAfterAChange)
{
    ProfileChanged = true; // as on a first start without a save
    Open(new MENU_PROFILE_SELECT(0));
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(saveFlowsSeen, 1);
    EXPECT_FALSE(ProfileChanged);
}

TEST_F(ProfileScreensTest, RenamingThroughTheNameEntryWritesTheNameAndAsksForTheSave)
{
    Open(new MENU_PROFILE_SELECT(1)); // the second player, on profile 1
    Press(KEY_DOWN);                  // name
    Press(KEY_RETURN);
    Settle();
    auto* entry = dynamic_cast<MENU_NAME_ENTRY*>(MenuController.Top());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(ProfileChanged);
    EXPECT_STREQ(entry->name, SaveData.profiles[1].name) << "the edit starts from the name";
    Press(KEY_DOWN); // confirm
    Press(KEY_DOWN); // clear
    Press(KEY_RETURN);
    EXPECT_STREQ(entry->name, "");
    Press(KEY_UP);
    Press(KEY_UP); // the strip
    for (char c : std::string("ZO 9")) TypeCharacter(*entry, c);
    EXPECT_STREQ(entry->name, "ZO 9");
    EXPECT_STRNE(SaveData.profiles[1].name, "ZO 9") << "nothing reaches the profile before confirming";
    Press(KEY_DOWN); // confirm
    Press(KEY_RETURN);
    Settle();
    EXPECT_STREQ(SaveData.profiles[1].name, "ZO 9");
    EXPECT_EQ(saveFlowsSeen, 0) << "the profile screen saves, not the name entry it opened";

    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(saveFlowsSeen, 1);
}

TEST_F(ProfileScreensTest, ResetAfterYesRenamesAndClearsTheProfileWithoutASave)
{
    Game.players[0]->profile = 2;
    PROFILE& profile = SaveData.profiles[2];
    profile.SetName("KEPT");
    profile.credits = 900;
    profile.bestTime[5] = 12.0f;
    profile.arcadeCompleted[1][0] = 1;
    auto* screen = Open(new MENU_PROFILE_SELECT(0));
    Press(KEY_UP); // from the profile row up to reset
    Press(KEY_RETURN);
    ASSERT_TRUE(screen->confirming);
    EXPECT_EQ(screen->choice, CHOICE_NO) << "the question opens on no";
    Press(KEY_RETURN);
    EXPECT_STREQ(profile.name, "KEPT") << "no keeps it";

    Press(KEY_RETURN);
    Press(KEY_LEFT); // yes
    Press(KEY_RETURN);
    EXPECT_FALSE(screen->confirming);
    EXPECT_STREQ(profile.name, "PLAYER 3");
    EXPECT_EQ(profile.credits, 0);
    EXPECT_EQ(profile.bestTime[5], FLT_MAX);
    EXPECT_EQ(profile.arcadeCompleted[1][0], 0);
    EXPECT_EQ(Game.players[0]->profile, 2) << "the player stays on it";
    EXPECT_FALSE(ProfileChanged);
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(saveFlowsSeen, 0);
}

// ---- name entry ---------------------------------------------------------------------------------------

TEST_F(ProfileScreensTest, NameEntryRefusesATwelfthCharacterAndBackDeletes)
{
    SaveData.profiles[0].SetName("ABCDEFGHIJK");
    auto* entry = Open(new MENU_NAME_ENTRY(-1, false));
    for (int i = 0; i < 30; ++i) Frame(0.02f);
    Press(KEY_RETURN);
    EXPECT_STREQ(entry->name, "ABCDEFGHIJK");
    Press(KEY_ESCAPE);
    EXPECT_STREQ(entry->name, "ABCDEFGHIJ");
    EXPECT_EQ(MenuController.Top(), entry) << "back deletes, it does not leave";
    for (int i = 0; i < 12; ++i) Press(KEY_ESCAPE);
    EXPECT_STREQ(entry->name, "");
    EXPECT_EQ(MenuController.Top(), entry);
}

TEST_F(ProfileScreensTest, ConfirmingAnEmptyNameGivesTheDefaultAndCancelKeepsTheName)
{
    SaveData.profiles[0].SetName("OLD");
    Open(new MENU_NAME_ENTRY(0, false));
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN); // cancel
    Press(KEY_DOWN); // stays on cancel
    Press(KEY_ESCAPE);
    Press(KEY_RETURN);
    Settle();
    EXPECT_STREQ(SaveData.profiles[0].name, "OLD") << "cancel after typing";

    Open(new MENU_NAME_ENTRY(0, true));
    Press(KEY_DOWN);
    Press(KEY_DOWN); // clear
    Press(KEY_RETURN);
    Press(KEY_UP); // confirm
    Press(KEY_RETURN);
    Settle();
    EXPECT_STREQ(SaveData.profiles[0].name, "PLAYER 1");
    EXPECT_EQ(saveFlowsSeen, 1) << "asked to save afterwards";
}

TEST_F(ProfileScreensTest, HeldRightRepeatsFasterDownToTheShortestStepAndWraps)
{
    auto* entry = Open(new MENU_NAME_ENTRY(0, false));
    for (int i = 0; i < 30; ++i) Frame(0.02f);
    keyboard->keys[KEY_RIGHT] = 0x80;
    std::vector<float> stepTimes;
    float clock = 0.0f;
    int last = entry->cursor, wraps = 0;
    for (int i = 0; i < 1500 && stepTimes.size() < 60; ++i) {
        Frame(0.005f);
        clock += 0.005f;
        if (entry->cursor != last) {
            if (entry->cursor < last) ++wraps;
            last = entry->cursor;
            stepTimes.push_back(clock);
        }
    }
    keyboard->keys[KEY_RIGHT] = 0;
    ASSERT_GE(stepTimes.size(), 40u);
    EXPECT_EQ(wraps, 1) << "from the space to A";
    const float first = stepTimes[1] - stepTimes[0], lastStep = stepTimes[39] - stepTimes[38];
    EXPECT_GT(first, lastStep);
    // The shortest delay, 0.05 s, at a speed between 0.8 and 1.
    EXPECT_GE(lastStep, 0.045f);
    EXPECT_LE(lastStep, 0.05f / 0.64f + 0.01f);
}

// ---- paint shop -----------------------------------------------------------------------------------------

TEST_F(ProfileScreensTest, AFreshProfileIsOfferedThreeShellsAndTheBaseSkins)
{
    PART_OPTIONS options;
    const int expected[CUSTOMISE_PARTS] = {3, 13, 7, 7, 7};
    for (int part = 0; part < CUSTOMISE_PARTS; ++part) {
        BuildPartOptions(SaveData.profiles[0], part, options);
        EXPECT_EQ(options.count, expected[part]) << part;
        for (int i = 0; i < options.count; ++i) EXPECT_EQ(options.values[i], i);
    }
}

TEST_F(ProfileScreensTest, SpecialsOpenBonusShellsUpToNine)
{
    SPECIAL_CONFIG* saved = SpecialConfig;
    SPECIAL_CONFIG config("SPECIALS", "/nonexistent-kestrix-folder/Special.ini");
    SpecialConfig = &config;
    const struct {
        int total, collected, bonus;
    } cases[] = {
        {18, 0, 0},
        {18, 2, 1},
        {18, 17, 8},
        {18, 18, 9},
        {4, 18, 9}, // a save that collected more than this list holds
        {1, 200, 9},
        {18, INT32_MAX, 9}, // a crafted save: the share must not overflow
        {18, -5, 0},
    };
    PROFILE& profile = SaveData.profiles[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.collected));
        config.total = c.total;
        profile.specialsCollected = c.collected;
        PART_OPTIONS options;
        BuildPartOptions(profile, 0, options);
        ASSERT_EQ(options.count, 3 + c.bonus);
        if (c.bonus > 0) {
            EXPECT_EQ(options.values[3], FIRST_BONUS_SHELL);
            EXPECT_EQ(options.values[options.count - 1], FIRST_BONUS_SHELL + c.bonus - 1);
        }
    }
    profile.specialsCollected = 0;
    SpecialConfig = saved;
}

TEST_F(ProfileScreensTest, MedalsOnEveryLevelOfAThemeAndTheLastArcadeRowAddSkins)
{
    LEVEL_CONFIG* savedConfig = LevelConfig;
    LEVEL_CONFIG config("Level", nullptr);
    LevelConfig = &config;
    PROFILE& profile = SaveData.profiles[0];
    const LEVEL_RECORD* record = config.GetLevel(2, 0);
    ASSERT_NE(record, nullptr);
    for (int level = 0; level < LEVELS_PER_THEME; ++level)
        profile.bestTime[2 * LEVELS_PER_THEME + level] = config.GetLevel(2, level)->objectiveTimes[0][2] - 1.0f;
    PART_OPTIONS options;
    BuildPartOptions(profile, 1, options);
    ASSERT_EQ(options.count, 13 + 6);
    EXPECT_EQ(options.values[13], 13 + 24);
    EXPECT_EQ(options.values[18], 13 + 29);

    profile.arcadeCompleted[6][0] = 1; // opens cell (7, 0) and (7, 1)
    BuildPartOptions(profile, 2, options);
    ASSERT_EQ(options.count, 7 + 12 + 6);
    EXPECT_EQ(options.values[7], 7);
    EXPECT_EQ(options.values[19], 7 + 24);
    LevelConfig = savedConfig;
}

TEST_F(ProfileScreensTest, ABonusShellHidesThePartRowsAndBackRestoresTheProfile)
{
    PartSkinCount = FiveSkins;
    PROFILE& profile = SaveData.profiles[0];
    profile.parts[0] = 1;
    profile.parts[1] = 4;
    auto* screen = Open(new MENU_CUSTOMISE(0));
    EXPECT_EQ(screen->rowCount, 5);
    EXPECT_EQ(screen->ChosenValue(1), 4);
    Press(KEY_RIGHT); // shell 2
    Press(KEY_DOWN);
    Press(KEY_RIGHT); // body 5
    EXPECT_EQ(screen->ChosenValue(0), 2);
    EXPECT_EQ(screen->ChosenValue(1), 5);
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_EQ(profile.parts[0], 1);
    EXPECT_EQ(profile.parts[1], 4);

    // A bonus shell (offered once specials are collected) has no part rows.
    screen = Open(new MENU_CUSTOMISE(0));
    screen->options[0].values[screen->options[0].count++] = FIRST_BONUS_SHELL;
    Press(KEY_RIGHT);
    Press(KEY_RIGHT);
    Press(KEY_RIGHT); // past the end: refused
    EXPECT_EQ(screen->ChosenValue(0), FIRST_BONUS_SHELL);
    EXPECT_EQ(screen->rowCount, 1);
    Press(KEY_LEFT);
    EXPECT_EQ(screen->rowCount, 5) << "the part rows come back with their choices";
    EXPECT_EQ(screen->ChosenValue(1), 4);
    Press(KEY_RETURN);
    Settle();
    EXPECT_EQ(profile.parts[0], 2);
    EXPECT_EQ(profile.parts[1], 4);
}

TEST_F(ProfileScreensTest, PartLabelsNameTheBonusSets)
{
    char label[96];
    PartValueLabel(label, int(sizeof label), 1, 2);
    EXPECT_NE(std::string(label).find("03"), std::string::npos);
    char tiny[6];
    PartValueLabel(tiny, int(sizeof tiny), 3, 7 + 30);
    EXPECT_EQ(std::strlen(tiny), 5u) << "bounded and terminated";
}

// ---- tuning shop ----------------------------------------------------------------------------------------

TEST_F(ProfileScreensTest, TuningIsBudgetedAgainstTheCreditsWithoutSpendingThem)
{
    PROFILE& profile = SaveData.profiles[0];
    profile.attributes[0] = 0.53f;
    profile.credits = 8 * 7; // exactly what the 7 steps shown cost
    auto* screen = Open(new MENU_TUNING(false));
    EXPECT_EQ(screen->rows[0].value, 7);
    EXPECT_EQ(screen->AvailableCredits(), 0);
    Hold(KEY_RIGHT, 3);
    EXPECT_EQ(screen->rows[0].value, 7) << "too poor to raise it";
    Hold(KEY_LEFT, 2);
    EXPECT_EQ(screen->rows[0].value, 5);
    EXPECT_EQ(screen->AvailableCredits(), 16) << "lowering frees 8 a step";

    profile.credits = 1000;
    Press(KEY_DOWN);
    Hold(KEY_RIGHT, 10);
    EXPECT_EQ(screen->rows[1].value, 10) << "one step a held frame";
    Hold(KEY_RIGHT, 10);
    EXPECT_EQ(screen->rows[1].value, TUNING_STEPS) << "a full attribute is the most";
    Press(KEY_RETURN);
    Settle();
    EXPECT_FLOAT_EQ(profile.attributes[0], 5.0f / 15.0f);
    EXPECT_FLOAT_EQ(profile.attributes[1], 1.0f);
    EXPECT_EQ(profile.credits, 1000) << "nothing is taken from the credits";

    screen = Open(new MENU_TUNING(false));
    EXPECT_EQ(screen->rows[1].value, TUNING_STEPS);
    EXPECT_EQ(screen->AvailableCredits(), 1000 - 8 * 20) << "paid once: the spent amount is worked out again";
    Hold(KEY_LEFT, 4);
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_FLOAT_EQ(profile.attributes[0], 5.0f / 15.0f) << "back leaves the attributes";
}
