/*
 * Checks how settings objects turn ini text into values and back: the game settings, the level
 * records, the prop sounds and the specials with their positions. Most tests write a small ini
 * file into the scratch folder, construct an object by section name and file name, and compare its
 * fields. A null file name stands for the main settings file. The file must be written before the
 * object is constructed, and a test that replaces a file already read calls ForgetPrivateProfiles
 * first, so that the new object sees the disk. Log text collects in one shared string, which the
 * fixture clears before each test.
 */
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"

#include "core/FileTestSupport.h"
#include "core/Memory.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Global because the log sink is a plain function pointer with no context argument. Text is
// appended without separators, so a test that looks at one step alone must clear it before that
// step.
std::string Logged;
void CollectLog(const char* text) { Logged += text; }

// The main settings file is KESTRIX.ini in a scratch working folder, where
// "Special.ini" lies too.
struct GameSettingsTest : FileSystemTest {
    // The base SetUp runs first so that the relative file names below refer to the scratch folder.
    // Logged is emptied before the sink is set, which keeps messages of an earlier test out of
    // this one.
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The extension is in capitals here while the tests write KESTRIX.ini, so the reads have
        // to find the file whatever the case of its name.
        std::snprintf(IniBasePath, sizeof IniBasePath, "KESTRIX.INI");
        Logged.clear();
        SetLogSink(CollectLog);
    }
    // The tests reuse the same two file names, so settings still held in memory from one test
    // would answer the reads of the next. They are dropped here, along with the sink and the base
    // path.
    void TearDown() override
    {
        SetLogSink(nullptr);
        platform::ForgetPrivateProfiles();
        IniBasePath[0] = '\0';
        FileSystemTest::TearDown();
    }
    // Binary mode keeps "\r\n" and "\n" on disk exactly as the test spells them. The stream is a
    // temporary, so the file is flushed and closed by the time this returns.
    static void WriteText(const char* file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    // The file on disk once the kept settings are written.
    static std::string ReadText(const char* file)
    {
        // An EXPECT, because an ASSERT returns without a value and cannot be used in a function
        // that returns a string. After a failed save the old file is still read and returned.
        EXPECT_TRUE(SaveSettingsFiles());
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The values a settings object holds, as "section/key" -> text, taken by
// walking its keys without touching them.
class VALUES : public SETTINGS_VISITOR {
public:
    // Sets the prefix for the keys that follow, so it has to come before them. A key visited under
    // [Settings] is stored as "Settings/PickupTime".
    void Section(const char* name) override { section = name; }
    void Int(const char* key, int32_t& field, int32_t) override { Put(key, std::to_string(field)); }
    void Bool(const char* key, bool& field, bool) override { Put(key, field ? "1" : "0"); }
    void Float(const char* key, float& field, float, float, float) override
    {
        char text[64];
        // Nine significant digits are enough to tell any two different floats apart, so equal text
        // means equal values when two maps are compared.
        std::snprintf(text, sizeof text, "%.9g", double(field));
        Put(key, text);
    }
    void String(const char* key, char* field, const char*) override { Put(key, field); }

    std::map<std::string, std::string> values;

private:
    // The section in the map key keeps apart names that occur in several sections, such as
    // XOrbMass in ClassExplorer and ClassMULTI. A key visited twice in one section keeps its last
    // value.
    void Put(const char* key, std::string text) { values[section + "/" + key] = std::move(text); }
    std::string section;
};

// No section is named here, unlike in the level overload: the walk itself has to report its
// sections to the visitor.
std::map<std::string, std::string> Values(GAME_CONFIG& config)
{
    VALUES values;
    VisitGameSettings(config, values);
    return values.values;
}

// Visits one record at a time and names its section first, since the fields of a record don't tell
// which level they belong to.
std::map<std::string, std::string> Values(LEVEL_CONFIG& config)
{
    VALUES values;
    char name[16];
    for (int r = 0; r < LEVEL_RECORDS; ++r) {
        // Leaves out the gap between the theme levels and the bowling lanes, records 60..65, which
        // have no section in the file.
        if (r >= THEME_LEVEL_RECORDS && r < BOWLING_FIRST_RECORD) continue;
        LevelSectionName(r, name);
        values.Section(name);
        VisitLevelRecord(config.records[r], values);
    }
    return values.values;
}

// The result points into the caller's vector, so it is good only while that vector lives
// unchanged. Names are compared with their case, and null means there is no such section.
const SETTINGS_SECTION* FindSection(const std::vector<SETTINGS_SECTION>& sections, const std::string& name)
{
    for (const SETTINGS_SECTION& s : sections)
        if (s.name == name) return &s;
    return nullptr;
}

// The two bracketed answers show in a failure message which lookup missed. They also differ from
// an empty default, which is a valid result: ControllerGuid has one.
std::string DefaultText(const std::vector<SETTINGS_SECTION>& sections, const std::string& section,
                        const std::string& key)
{
    const SETTINGS_SECTION* s = FindSection(sections, section);
    if (!s) return "(no section)";
    for (const auto& [k, v] : s->keys)
        if (k == key) return v;
    return "(no key)";
}

} // namespace

// Compares default texts rather than parsed numbers, so the six decimals of a float such as
// "0.850000" are part of what is checked. The rows are samples; the key counts further down catch
// a key added or dropped elsewhere in the sections they name.
TEST_F(GameSettingsTest, ShippedDefaultsNameEverySectionAndKeyWithItsDefault)
{
    const std::vector<SETTINGS_SECTION> sections = DefaultGameSettingsSections();
    struct ROW {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"SFX", "Default", "4"},
        {"Settings", "Version", "1.000000"},
        {"Settings", "LeftAnalogSwap", "0"},
        {"Settings", "PickupTime", "10"},
        {"Settings", "PickupCash", "100"},
        {"Settings", "DrawDistance", "1000.000000"},
        {"Settings", "MotionBlurMinAps", "15.000000"},
        {"Settings", "TerminalVelocity", "200.000000"},
        {"Settings", "ControllerGuid", ""},
        {"Settings", "XOrbSideRatio", "0.850000"},
        {"Settings", "XOrbResposeCurveZ", "1.000000"},
        {"Settings", "UseDebugProfile", "0"},
        {"Settings", "ProfileMaxBoostSpeed", "5.000000"},
        {"Settings", "XOrbMaxDamageKPH", "300.000000"},
        {"Settings", "XOrbMinAirBrake", "4.000000"},
        {"Settings", "XOrbMass", "300.000000"},
        {"Settings", "NumAnchorsPerPickup", "3"},
        {"Settings", "AnchorPullBackVelocity", "10.000000"},
        {"Tuning", "InAir", "10"},
        {"Medals", "Bronze", "100"},
        {"Medals", "Silver", "200"},
        {"Medals", "Gold", "300"},
        {"ClassExplorer", "XOrbGroundAccel", "60.000000"},
        {"ClassExplorer", "XOrbMaxAirBrake", "4.000000"},
        {"ClassMULTI", "XOrbGroundAccel", "40.000000"},
        {"ClassMULTI", "XOrbMinAirBrake", "20.000000"},
        {"ClassMULTI", "XOrbMaxAirBrake", "20.000000"},
        {"ClassMULTI", "XOrbTractionTurning", "0.700000"},
        {"Theme01a", "ObjectiveTime1", "60.000000"},
        {"Theme10f", "ObjectiveTime3", "180.000000"},
        {"Theme10f", "FogColour", "16777215"},
        {"Theme11a", "BalanceSkateboar", "0"},
        {"Theme11l", "ZBalanceSensitivity", "6.000000"},
        {"Theme05c", "WaterScale", "0.350000"},
        {"Theme05c", "AmbientBlue", "40"},
    };
    for (const ROW& row : rows)
        EXPECT_EQ(DefaultText(sections, row.section, row.key), row.value) << row.section << "/" << row.key;

    struct COUNT {
        const char* section;
        size_t keys;
    } counts[] = {{"SFX", 1},           {"Settings", 52},  {"Tuning", 4},    {"Medals", 3},
                  {"ClassExplorer", 23}, {"ClassMULTI", 23}, {"Theme01a", 39}, {"Theme11l", 39}};
    for (const COUNT& c : counts) {
        const SETTINGS_SECTION* s = FindSection(sections, c.section);
        // Stops the test here, as the next line reads through the pointer.
        ASSERT_NE(s, nullptr) << c.section;
        EXPECT_EQ(s->keys.size(), c.keys) << c.section;
    }
    // Six sections are not levels: SFX, Settings, Tuning, Medals and the two classes. Ten themes
    // of six levels, a to f, give 60, and Theme11a to Theme11l give 12, which makes 78.
    EXPECT_EQ(sections.size(), 6u + 60u + 12u) << "no Theme11 sections beyond l, none for records 60..65";
    EXPECT_EQ(FindSection(sections, "Theme11m"), nullptr);
}

TEST_F(GameSettingsTest, AnEmptyFileGivesTheDefaultsAndIsNotWritten)
{
    GAME_CONFIG config("Settings", nullptr);
    EXPECT_EQ(config.pickupTime, 10);
    EXPECT_FLOAT_EQ(config.suctionRadius, 6.0f);
    EXPECT_FLOAT_EQ(config.motionBlurMaxAps, 60.0f);
    EXPECT_EQ(config.medalGold, 300);
    EXPECT_EQ(config.tuningMass, 10);
    EXPECT_FLOAT_EQ(config.groundAccel[BALL_CLASS_EXPLORER], 60.0f);
    EXPECT_FLOAT_EQ(config.groundAccel[BALL_CLASS_MULTI], 40.0f);
    EXPECT_FLOAT_EQ(config.minAirBrake[BALL_CLASS_MULTI], 20.0f);
    EXPECT_FLOAT_EQ(config.mass[BALL_CLASS_MULTI], 300.0f);
    EXPECT_FLOAT_EQ(config.mass[1], 0.0f) << "classes 1 and 2 have no section";
    EXPECT_STREQ(config.controllerGuid, "");
    EXPECT_STREQ(config.GetSection(), "Settings");
    EXPECT_FALSE(fs::exists("KESTRIX.ini"));

    // The shipped file, read back, gives exactly the same values: every
    // default's text reads as the default.
    const std::map<std::string, std::string> fromDefaults = Values(config);
    LEVEL_CONFIG levels("Level", nullptr);
    const std::map<std::string, std::string> levelDefaults = Values(levels);
    // The defaults go to disk as text with six decimals. A default that needed more digits would
    // come back as a different float and fail the comparison of the maps.
    WriteText("KESTRIX.ini", SettingsSectionsText(DefaultGameSettingsSections()));
    GAME_CONFIG shipped("Settings", nullptr);
    LEVEL_CONFIG shippedLevels("Level", nullptr);
    EXPECT_EQ(Values(shipped), fromDefaults);
    EXPECT_EQ(Values(shippedLevels), levelDefaults);
    EXPECT_EQ(SFX_CONFIG("SFX", nullptr).defaultSound, 4);
}

// One file mixes what a hand edit can bring: a comment line, blanks before a key and around its
// value, both kinds of line end, and a section name in another case. [medals] still sets
// medalGold, and keys the file lacks keep their defaults.
TEST_F(GameSettingsTest, ForeignSpacingMissingKeysAndClassSections)
{
    WriteText("KESTRIX.ini", "; hand-edited\r\n"
                             "[Settings]\r\n"
                             "  PickupTime =  25 \r\n"
                             "DrawDistance=750.5\r\n"
                             "ProfileAirControl=9\r\n"
                             "XOrbMass=111\r\n"
                             "LeftAnalogSwap=1\r\n"
                             "\r\n"
                             "[ClassExplorer]\n"
                             "XOrbMass = 123\n"
                             "[ClassMULTI]\n"
                             "XOrbGroundAccel=55\n"
                             "[medals]\n"
                             "Gold=999\n");
    GAME_CONFIG config("Settings", nullptr);
    EXPECT_EQ(config.pickupTime, 25);
    EXPECT_FLOAT_EQ(config.drawDistance, 750.5f);
    EXPECT_TRUE(config.leftAnalogSwap);
    EXPECT_FLOAT_EQ(config.profileAirControl, 9.0f);
    EXPECT_FLOAT_EQ(config.profileMaxSpeed, 5.0f) << "each debug profile value has its own key";
    EXPECT_FLOAT_EQ(config.mass[BALL_CLASS_EXPLORER], 123.0f) << "ClassExplorer is read after Settings";
    // ClassMULTI is in the file but has no XOrbMass, so its own default of 300 applies and not the
    // 111 from [Settings].
    EXPECT_FLOAT_EQ(config.mass[BALL_CLASS_MULTI], 300.0f);
    EXPECT_FLOAT_EQ(config.groundAccel[BALL_CLASS_MULTI], 55.0f);
    EXPECT_FLOAT_EQ(config.groundAccel[BALL_CLASS_EXPLORER], 60.0f) << "ClassMULTI changes class 3 only";
    EXPECT_EQ(config.medalGold, 999);
    EXPECT_EQ(config.medalSilver, 200);
    EXPECT_FLOAT_EQ(config.chaseCameraSpeed, 4.0f);
}

// The field holds 255 characters and the terminator. A longer text is shortened to its first 255
// characters instead of being refused.
TEST_F(GameSettingsTest, ControllerGuidIsCutTo255Characters)
{
    const std::string guid(300, 'g');
    WriteText("KESTRIX.ini", "[Settings]\nControllerGuid=" + guid + "\n");
    GAME_CONFIG config("Settings", nullptr);
    EXPECT_EQ(std::string(config.controllerGuid), guid.substr(0, 255));
}

// The times of the second and third objective class are nine and eight tenths of the first: 60
// gives 54 and 48. An ObjectiveTime key in the file therefore changes all three classes, so 100
// gives 90 and 80, and a third time of 50 gives 40 for the last class.
TEST_F(GameSettingsTest, LevelRecordsAndTheirDerivedObjectiveTimes)
{
    WriteText("KESTRIX.ini", "[Theme03b]\nObjectiveTime1=100\nObjectiveTime3=50\nFogOn=1\n"
                             "[Theme11l]\nGravity=5\nObjectiveTime1=10\n"
                             "[Theme11m]\nGravity=6\n"
                             "[Theme10f]\nAmbientRed=7\n");
    LEVEL_CONFIG config("Level", nullptr);
    const float defaults[OBJECTIVE_CLASSES][OBJECTIVE_TIMES] = {{60, 120, 180}, {54, 108, 162}, {48, 96, 144}};
    for (int c = 0; c < OBJECTIVE_CLASSES; ++c)
        for (int k = 0; k < OBJECTIVE_TIMES; ++k)
            EXPECT_FLOAT_EQ(config.records[0].objectiveTimes[c][k], defaults[c][k]) << c << " " << k;

    // Both arguments count from zero, so Theme03b is theme 2, level 1, and its record is 2 * 6 + 1
    // = 13.
    const LEVEL_RECORD* level = config.GetLevel(2, 1);
    ASSERT_EQ(level, &config.records[13]);
    EXPECT_TRUE(level->fogOn);
    EXPECT_FLOAT_EQ(level->objectiveTimes[0][0], 100.0f);
    EXPECT_FLOAT_EQ(level->objectiveTimes[1][0], 90.0f);
    EXPECT_FLOAT_EQ(level->objectiveTimes[2][0], 80.0f);
    EXPECT_FLOAT_EQ(level->objectiveTimes[2][2], 40.0f);
    EXPECT_EQ(config.GetLevel(9, 5)->ambientRed, 7);

    // Lanes follow the gap and start at record 66, so lane 11, read from [Theme11l], is record 77.
    const LEVEL_RECORD* lane = config.GetBowlingLane(11);
    ASSERT_EQ(lane, &config.records[77]);
    EXPECT_FLOAT_EQ(lane->gravity, 5.0f);
    EXPECT_FLOAT_EQ(lane->objectiveTime[0], 10.0f);
    EXPECT_FLOAT_EQ(lane->objectiveTimes[0][0], 0.0f) << "the lanes have no derived times";
    EXPECT_FLOAT_EQ(config.records[60].gravity, 0.0f) << "records 60..65 are never loaded";

    // Each argument needs its own range check. Level 6 of theme 0 would work out as record 6,
    // which exists but belongs to Theme02a, and theme 10 would land in the gap at record 60.
    EXPECT_EQ(config.GetLevel(10, 0), nullptr);
    EXPECT_EQ(config.GetLevel(0, 6), nullptr);
    EXPECT_EQ(config.GetLevel(-1, 0), nullptr);
    EXPECT_EQ(config.GetBowlingLane(12), nullptr);
}

// ReadSound looks up the model's key in [SFX] and accepts the number only if it lies inside a bank
// of the given size, here 10. A missing key, a negative number and one that is too large all lead
// to the default sound.
TEST_F(GameSettingsTest, PropSoundsOutsideTheSampleBankFallBack)
{
    WriteText("KESTRIX.ini", "[SFX]\nDefault=2\nBarrel=7\nCrate=-3\nHuge=99999\n");
    SFX_CONFIG sfx("SFX", nullptr);
    EXPECT_EQ(sfx.defaultSound, 2);
    struct CASE {
        const char* model;
        int32_t want;
    } cases[] = {{"Barrel", 7}, {"Crate", 2}, {"Huge", 2}, {"Missing", 2}};
    for (const CASE& c : cases) EXPECT_EQ(sfx.ReadSound(c.model, 10), c.want) << c.model;
    EXPECT_NE(Logged.find("Crate"), std::string::npos);

    // The default is checked against the bank as well: 50 is outside 10 samples, so Huge gets -1.
    // Barrel has a usable number of its own and does not depend on the default.
    sfx.defaultSound = 50;
    EXPECT_EQ(sfx.ReadSound("Huge", 10), -1) << "no sound when the default is outside too";
    EXPECT_EQ(sfx.ReadSound("Barrel", 10), 7);
}

// NumberOfSpecials decides how many positions are read, not the keys present: Theme02c has a
// PosX000 but a count of 0, so it stays empty. A coordinate without a key is 0, as PosY001 shows,
// and w is 1 because the file has no key for it.
TEST_F(GameSettingsTest, SpecialsRoundTripRenumberedFromZero)
{
    WriteText("Special.ini", "[Theme01a]\nNumberOfSpecials=2\nPosX000=1.5\nPosY000=2\nPosZ000=-3\n"
                             "PosX001=4\n"
                             "[Theme02c]\nNumberOfSpecials=0\nPosX000=9\n"
                             "[Theme10f]\nNumberOfSpecials=1\nPosZ000=8\n");
    SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
    EXPECT_EQ(specials.total, 3);
    const SPECIAL_RECORD& first = specials.records[0];
    ASSERT_EQ(first.positions.count, 2);
    EXPECT_FLOAT_EQ(first.positions[0].x, 1.5f);
    EXPECT_FLOAT_EQ(first.positions[0].y, 2.0f);
    EXPECT_FLOAT_EQ(first.positions[0].z, -3.0f);
    EXPECT_FLOAT_EQ(first.positions[0].w, 1.0f);
    EXPECT_FLOAT_EQ(first.positions[1].x, 4.0f);
    EXPECT_FLOAT_EQ(first.positions[1].y, 0.0f);
    EXPECT_EQ(specials.records[8].positions.count, 0);
    EXPECT_FLOAT_EQ(specials.records[59].positions[0].z, 8.0f);

    // Empties the first level before adding to it, so the new position becomes number 000 in the
    // file. It is given w 0 and comes back with w 1, since w is not saved.
    specials.records[0].positions.RemoveLast(2);
    ASSERT_TRUE(specials.AddPosition(0, VECTOR(7, 8, 9, 0)));
    ASSERT_TRUE(specials.AddPosition(8, VECTOR(1, 1, 1)));
    specials.Save();
    EXPECT_EQ(specials.total, 3) << "the total is not recomputed";

    // A second object reads back what the first saved. Its total is counted afresh from the three
    // levels with one special each.
    SPECIAL_CONFIG back("SPECIALS", "Special.ini");
    EXPECT_EQ(back.records[0].count, 1);
    EXPECT_FLOAT_EQ(back.records[0].positions[0].x, 7.0f);
    EXPECT_FLOAT_EQ(back.records[0].positions[0].w, 1.0f);
    EXPECT_EQ(back.records[8].count, 1);
    EXPECT_EQ(back.records[59].count, 1);
    EXPECT_EQ(back.total, 3);
    const std::string text = ReadText("Special.ini");
    EXPECT_NE(text.find("PosX000=7.000000"), std::string::npos);
    EXPECT_FALSE(fs::exists("KESTRIX.ini")) << "the specials have a file of their own";
}

// Copies the player keeps beside the specials, however old, outlive a save
// of them.
TEST_F(GameSettingsTest, ThePlayersCopiesBesideTheSpecialsOutliveTheirSave)
{
    WriteText("Special.ini", "[Theme01a]\nNumberOfSpecials=0\n");
    const char* const copies[] = {"Special.ini.backup", "Special.ini.before", "Special.ini.2024v1"};
    for (const char* copy : copies) {
        WriteText(copy, "[Theme01a]\nNumberOfSpecials=0\n");
        // Makes each copy look a day old, so that a clean-up going by age would take it.
        fs::last_write_time(copy, fs::last_write_time(copy) - std::chrono::hours(24));
    }
    SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
    ASSERT_TRUE(specials.AddPosition(0, VECTOR(1, 2, 3)));
    specials.Save();
    // ReadText writes the kept settings out first, so the save has reached the disk before the
    // copies are looked for.
    EXPECT_NE(ReadText("Special.ini").find("NumberOfSpecials=1"), std::string::npos);
    for (const char* copy : copies) EXPECT_TRUE(fs::exists(copy)) << copy;
}

// A level's count is limited twice. Three-digit keys run from 000 to 999, which allows 1000
// positions, and the packed bytes hold eight specials each, so 1000 specials take 125 bytes and
// the last 100 bytes hold 800. Space is given out in record order, and a negative count becomes 0
// and takes none.
TEST_F(GameSettingsTest, SpecialCountsAreCutToWhatTheSaveAndTheKeysHold)
{
    // Levels 0..47 share 600 packed bytes per profile: four levels of 1000
    // specials take 500, the fifth gets the last 100 bytes, the sixth none.
    std::string text = "[Theme01a]\nNumberOfSpecials=-5\n";
    for (const char* section : {"Theme01b", "Theme01c", "Theme01d", "Theme01e", "Theme01f", "Theme02a"})
        text += std::string("[") + section + "]\nNumberOfSpecials=5000\n";
    // The 1001st position would need the four-digit key PosX1000, which is past what a level can
    // hold, so its value is not read.
    text += "[Theme09a]\nNumberOfSpecials=1001\nPosX1000=3\n";
    WriteText("Special.ini", text);
    // The capture surrounds the constructor alone, so the text compared below is exactly what
    // loading the file puts on stderr.
    testing::internal::CaptureStderr();
    SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
    const std::string said = testing::internal::GetCapturedStderr();
    const int want[] = {0, 1000, 1000, 1000, 1000, 800, 0};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(specials.records[r].count, want[r]) << r;
        EXPECT_EQ(specials.records[r].positions.count, want[r]) << r;
    }
    EXPECT_EQ(specials.records[48].count, 1000) << "themes 8 and 9 are not saved but keep three-digit keys";
    // Four levels of 1000 and one of 800 make 4800, and Theme09a adds its 1000 from outside the
    // shared bytes.
    EXPECT_EQ(specials.total, 4800 + 1000);
    EXPECT_NE(Logged.find("[Theme01f] NumberOfSpecials 5000 does not fit, 800 kept"), std::string::npos) << Logged;
    EXPECT_NE(Logged.find("[Theme01a] NumberOfSpecials -5"), std::string::npos);
    // On stderr the file is named once, in one line with every repair it
    // took: the sections it lacks, then the cut.
    const std::string line = "Special.ini: .\\Special.ini is cut or damaged (52 levels without a section, the first "
                             "[Theme02b]; 6 levels short of positions, the first [Theme01b]): what it holds is kept, the "
                             "rest at 0; it is also cut to fit (8 levels whose "
                             "NumberOfSpecials does not fit, the first [Theme01a] with -5, 0 kept): the specials past "
                             "what fits are left out\n";
    EXPECT_EQ(said, line);

    EXPECT_EQ(specials.Capacity(7), 0);
    EXPECT_FALSE(specials.AddPosition(7, VECTOR()));
    EXPECT_FALSE(specials.AddPosition(60, VECTOR()));
    // Taking away the 800 specials of record 5 frees 100 bytes, and record 7 may have them at
    // once: the capacity follows what the levels hold at that moment.
    specials.records[5].positions.RemoveLast(800);
    EXPECT_EQ(specials.Capacity(7), 800);
    EXPECT_TRUE(specials.AddPosition(7, VECTOR()));
}

// A specials file as the game writes it (every level's section, every
// position whole), then cut, zeroed or emptied: each is read for what it
// holds and named once on the log; a whole file says nothing.
TEST_F(GameSettingsTest, ACutOrZeroedSpecialsFileIsNamedOnceAndWhatItHoldsKept)
{
    // Two specials in each of 60 levels make 120. The x of a level's first special carries its
    // theme number, so 10.5 can only come from theme 10 and shows that the file was read to its
    // end.
    std::string whole;
    for (int t = 1; t <= 10; ++t)
        for (char l = 'a'; l <= 'f'; ++l) {
            char section[160];
            std::snprintf(section, sizeof section,
                          "[Theme%02d%c]\nNumberOfSpecials=2\nPosX000=%d.5\nPosY000=1\nPosZ000=2\nPosX001=3\nPosY001=4\n"
                          "PosZ001=5\n",
                          t, l, t);
            whole += section;
        }
    const size_t theme03 = whole.find("[Theme03a]");
    // Each section has a PosY001, so the search starts at Theme03a. Cutting three characters into
    // that key leaves Theme03a with its count of 2 but an incomplete second position. The total is
    // then 12 * 2 + 2 = 26, and 47 levels have no section.
    const size_t midPosition = whole.find("PosY001", theme03);
    struct CASE {
        const char* what;
        std::string text;
        int total;       // the specials counted
        float lastX;     // x of level 59's first special
        const char* said; // what the log says, or "" for nothing
    } cases[] = {
        {"whole", whole, 120, 10.5f, ""},
        {"zeroed", std::string(4096, '\0'), 0, 0, "holds no level's specials (missing, empty or zeroed)"},
        {"empty", "", 0, 0, "holds no level's specials (missing, empty or zeroed)"},
        {"cut before a section", whole.substr(0, theme03), 24, 0,
         "is cut or damaged (48 levels without a section, the first [Theme03a]): what it holds is kept"},
        {"cut inside a position", whole.substr(0, midPosition + 3), 26, 0,
         "is cut or damaged (47 levels without a section, the first [Theme03b]; 1 levels short of positions, the "
         "first [Theme03a])"},
        {"past the largest size read",
         whole + std::string(size_t(platform::LARGEST_SETTINGS_FILE) + 1 - whole.size(), ';'), 0, 0, "is too large (4194305 bytes; at most 4194304): the career has none"},
    };
    // The last case holds all 120 specials followed by padding that reads as a comment, so its
    // size alone, one byte over the bound, is what turns the file away.
    for (const CASE& c : cases) {
        WriteText("Special.ini", c.text);
        // The case before left its version of Special.ini in memory. Without this the constructor
        // could be answered from there instead of from the text just written.
        platform::ForgetPrivateProfiles();
        Logged.clear();
        SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
        EXPECT_EQ(specials.total, c.total) << c.what;
        // Where the file was cut or refused, level 59 has no position to index, so 0 stands in for
        // its x.
        EXPECT_FLOAT_EQ(specials.records[59].count ? specials.records[59].positions[0].x : 0.0f, c.lastX) << c.what;
        // From 24 specials on, themes 1 and 2 are whole. Record 6 is Theme02a, whose first x is
        // 2.5.
        if (c.total >= 24) {
            EXPECT_FLOAT_EQ(specials.records[6].positions[0].x, 2.5f) << c.what << ": what it holds";
        }
        if (*c.said == '\0') {
            EXPECT_EQ(Logged, "") << c.what;
        } else {
            EXPECT_NE(Logged.find(c.said), std::string::npos) << c.what << ": " << Logged;
            // The first and the last match are at the same place, so the file is not named twice.
            EXPECT_EQ(Logged.find("Special.ini: "), Logged.rfind("Special.ini: ")) << c.what << ", said once: " << Logged;
        }
    }
}

// A specials file of exactly the largest size read whose last line was cut:
// a save gives that line its line end back, one byte past the bound, where
// no later read would take the file. It is not written: the save fails,
// said once with the size and the bound, and the next start reads the file
// as it was, every special of it.
TEST_F(GameSettingsTest, ASaveOfTheSpecialsPastTheReadersBoundLeavesTheFileAsItWas)
{
    WriteText("Special.ini", "[Theme01a]\nNumberOfSpecials=1\nPosX000=1.5\nPosY000=2\nPosZ000=-3\n");
    {
        // Loads and saves the short file once, so that the text padded below already has the form
        // a save gives it.
        SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
        specials.Save();
    }
    std::string before = ReadText("Special.ini"); // as the game writes it
    while (before.size() < size_t(platform::LARGEST_SETTINGS_FILE)) before += "; pad\n";
    // The padding loop can run past the bound, so the text is cut back to exactly 4194304 bytes.
    // The specials stand before the padding and are not touched.
    before.resize(size_t(platform::LARGEST_SETTINGS_FILE));
    // Replaces the last byte whatever it was. A cut that happened to fall right after a line end
    // would otherwise leave a complete last line and nothing for the save to add.
    before.back() = 'p'; // the last line cut
    WriteText("Special.ini", before);
    platform::ForgetPrivateProfiles();
    Logged.clear();
    SPECIAL_CONFIG specials("SPECIALS", "Special.ini");
    // A file of exactly the largest size is still read; the bound itself is allowed.
    EXPECT_EQ(specials.total, 1);
    EXPECT_FALSE(specials.SaveBeside(".\\KESTRIX.INI"));
    // The refused save is tried again and fails again, but the log must not repeat the message,
    // which the find and rfind comparison below checks.
    EXPECT_FALSE(SaveSettingsFiles()) << "the end of the run flushes again";
    EXPECT_NE(Logged.find("Special.ini: it would be too large (4194305 bytes; at most 4194304), the file is left as it "
                          "was\n"),
              std::string::npos)
        << Logged;
    EXPECT_EQ(Logged.find("could not be saved"), Logged.rfind("could not be saved")) << "once: " << Logged;
    // Opened directly, because ReadText would first try the save that has to fail here and would
    // report it as an error.
    std::ifstream in("Special.ini", std::ios::binary);
    // Compared inside EXPECT_TRUE, since a failing EXPECT_EQ would print both texts of four
    // megabytes.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == before) << "the file on disk is as it was";

    platform::ForgetPrivateProfiles(); // the next start
    Logged.clear();
    SPECIAL_CONFIG next("SPECIALS", "Special.ini");
    EXPECT_EQ(next.total, 1) << Logged;
    ASSERT_EQ(next.records[0].positions.count, 1) << Logged;
    EXPECT_FLOAT_EQ(next.records[0].positions[0].z, -3.0f);
    EXPECT_EQ(Logged.find("too large"), std::string::npos) << Logged;
}
