#include "core/Config.h"

#include "FileTestSupport.h"
#include "core/Memory.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class TEST_CONFIG : public CONFIG {
public:
    explicit TEST_CONFIG(const char* section = "Tuning", const char* file = nullptr) : CONFIG(section, file) {}
    int32_t lives = 0;
    bool sound = false;
    float speed = 0.0f;
    char name[256] = "";

    void Load() override
    {
        ReadInt("Lives", lives, 3);
        ReadBool("Sound", sound, true);
        ReadFloat("Speed", speed, 1.5f);
        ReadString("Name", name, "Player");
    }
    void Save() override
    {
        WriteString("Name", name);
        WriteFloat("Speed", speed);
        WriteBool("Sound", sound);
        WriteInt("Lives", lives);
    }
};

// Runs each test in a scratch folder of its own, as the program runs in its
// installation folder, with an empty base path.
struct ConfigTest : FileSystemTest {
    void SetUp() override
    {
        FileSystemTest::SetUp();
        IniBasePath[0] = '\0';
    }
    void TearDown() override
    {
        platform::ForgetPrivateProfiles();
        SetSettingsReadOnly(false);
        SetLogSink(nullptr);
        FileSystemTest::TearDown();
        IniBasePath[0] = '\0';
    }
    static void SetBase(const std::string& base) { std::snprintf(IniBasePath, sizeof IniBasePath, "%s", base.c_str()); }
    // The file on disk once the kept settings are written.
    std::string Text(const fs::path& file)
    {
        EXPECT_TRUE(SaveSettingsFiles());
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(ConfigTest, SectionPathFollowsTheBaseWithTheExtensionForcedToIni)
{
    struct CASE {
        const char* base;
        const char* file;
        const char* want;
    } cases[] = {
        {"KESTRIX.INI", nullptr, ".\\KESTRIX.ini"},
        {"C:\\Data\\harrowdel\\kestrix\\KESTRIX.INI", nullptr, "C:\\Data\\harrowdel\\kestrix\\KESTRIX.ini"},
        // No drive letter: the folder stays (the per-user file on this system).
        {"/home/p/.local/share\\harrowdel\\kestrix\\KESTRIX.INI", nullptr,
         "/home/p/.local/share\\harrowdel\\kestrix\\KESTRIX.ini"},
        {"settings", nullptr, ".\\settings.ini"},
        {"C:\\Data\\KESTRIX.INI", "Special.ini", ".\\Special.ini"},
        {"KESTRIX.INI", "Levels\\Special.cfg", ".\\Special.ini"},
    };
    for (const CASE& c : cases) {
        SetBase(c.base);
        CONFIG_GFX graphics;
        TEST_CONFIG own("SPECIALS", c.file);
        EXPECT_STREQ((c.file ? own.GetPath() : graphics.GetPath()), c.want) << c.base;
        EXPECT_STREQ(graphics.GetSection(), "Graphics");
    }
    EXPECT_STREQ(CONFIG_SYS().GetSection(), "System");
}

TEST_F(ConfigTest, EmptyBaseBecomesTheProgramsOwnName)
{
    CONFIG_SYS system;
    EXPECT_NE(IniBasePath[0], '\0');
    const std::string program = fs::path(IniBasePath).stem().string();
    EXPECT_EQ(fs::path(system.GetPath()).filename().string(), program + ".ini");
}

TEST_F(ConfigTest, TypedReadsTakeDefaultsAndKeepFloatsThatDoNotScan)
{
    SetBase("KESTRIX.INI");
    TEST_CONFIG config;
    config.Load(); // no file at all
    EXPECT_EQ(config.lives, 3);
    EXPECT_TRUE(config.sound);
    EXPECT_FLOAT_EQ(config.speed, 1.5f);
    EXPECT_STREQ(config.name, "Player");

    std::ofstream("KESTRIX.ini") << "[Tuning]\nLives=12\nSound=0\nSpeed=fast\nName= Ann \n"
                                 << "[Other]\nSpeed=2.5xyz\nSound=0\n";
    config.speed = 7.0f;
    config.Load();
    EXPECT_EQ(config.lives, 12);
    EXPECT_FALSE(config.sound);
    EXPECT_FLOAT_EQ(config.speed, 7.0f); // begins with a letter: left as it was
    EXPECT_STREQ(config.name, "Ann");
    TEST_CONFIG other("Other");
    other.Load();
    EXPECT_FLOAT_EQ(other.speed, 2.5f);
    EXPECT_FALSE(other.sound);

    // A class spanning sections switches between reads; the path stays.
    config.SetSection("Other");
    config.Load();
    EXPECT_FLOAT_EQ(config.speed, 2.5f);
    EXPECT_STREQ(config.GetSection(), "Other");
    // The base's own Load and Save read and write nothing.
    CONFIG plain("Tuning", nullptr);
    plain.Load();
    plain.Save();
    EXPECT_EQ(Text("KESTRIX.ini").find("Lives=3"), std::string::npos);
}

TEST_F(ConfigTest, FloatsScanOnlyDecimalTextAndKeepTheFieldOtherwise)
{
    SetBase("KESTRIX.INI");
    const float kept = 7.0f;
    struct CASE {
        const char* text;
        float want;
    } cases[] = {
        {"2.5xyz", 2.5f}, {"1e3", 1000.0f}, {"-.5", -0.5f}, {"7.", 7.0f}, {"1e+", 1.0f}, {"0x10", 0.0f},
        {"nan", kept},    {"INF", kept},    {"-inf", kept}, {"infinity", kept}, {".", kept}, {"-", kept},
    };
    std::ofstream file("KESTRIX.ini");
    file << "[Tuning]\n";
    for (size_t i = 0; i < std::size(cases); ++i) file << "K" << i << "=" << cases[i].text << "\n";
    file.close();
    TEST_CONFIG config;
    for (size_t i = 0; i < std::size(cases); ++i) {
        float field = kept;
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(config.ReadFloat(key.c_str(), field, 1.0f), cases[i].want) << cases[i].text;
        EXPECT_EQ(field, cases[i].want) << cases[i].text;
    }
}

TEST_F(ConfigTest, SaveWritesItsOwnOrderAndReplacesKnownKeysInPlace)
{
    SetBase("KESTRIX.INI");
    // Another tool wrote the file: odd case, blanks, a foreign key.
    std::ofstream("KESTRIX.INI", std::ios::binary) << "[graphics]\r\nGamma = 2\r\n[TUNING]\r\n  lives = 9\r\nColour=red\r\n";
    TEST_CONFIG config;
    config.Load();
    EXPECT_EQ(config.lives, 9);
    config.lives = -7;
    config.speed = 0.1f;
    config.sound = true;
    std::strcpy(config.name, "Bo");
    config.Save();
    EXPECT_FALSE(fs::exists("KESTRIX.ini")) << "the forced .ini must find the copied .INI";
    EXPECT_EQ(Text("KESTRIX.INI"),
              "[graphics]\r\nGamma = 2\r\n[TUNING]\r\n  lives = -7\r\nColour=red\r\n"
              "Name=Bo\r\nSpeed=0.100000\r\nSound=1\r\n");

    CONFIG_GFX graphics; // a section the file lacks is added at the end
    TEST_CONFIG physics("Physics");
    physics.WriteBool("Enabled", false);
    const std::string text = Text("KESTRIX.INI");
    EXPECT_EQ(text.substr(text.find("Sound=1\r\n")), "Sound=1\r\n[Physics]\r\nEnabled=0\r\n");
}

TEST_F(ConfigTest, AWriteIntoAMissingFolderIsSkipped)
{
    SetBase((root / "missing" / "KESTRIX.INI").string());
    TEST_CONFIG config;
    config.Save();
    EXPECT_FALSE(fs::exists(root / "missing"));
    config.Load();
    EXPECT_EQ(config.lives, 3);
}

TEST_F(ConfigTest, FloatsUseAPointWhateverTheLocale)
{
    // Build a comma-decimal locale in the test folder; skip where the
    // locale sources are not installed.
    const std::string command = "localedef -i de_DE -f UTF-8 " + (root / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !fs::exists(root / "de_DE.UTF-8")) SKIP_OR_FAIL("no de_DE sources");
    ::setenv("LOCPATH", root.c_str(), 1);
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    if (!switched || std::string(probe) != "0,5") {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        SKIP_OR_FAIL("comma locale not available");
    }

    SetBase("KESTRIX.INI");
    std::ofstream("KESTRIX.ini") << "[Tuning]\nSpeed=2.25\n";
    TEST_CONFIG config;
    config.Load();
    const float read = config.speed;
    config.speed = 0.1f;
    config.Save();
    const std::string text = Text("KESTRIX.ini");
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");

    EXPECT_FLOAT_EQ(read, 2.25f);
    EXPECT_NE(text.find("Speed=0.100000"), std::string::npos) << text;
}

namespace {
std::string LogText;
void KeepLog(const char* text) { LogText += text; }
} // namespace

TEST_F(ConfigTest, ValuesOutOfRangeOrTooLargeGiveTheDefaultWithALogLine)
{
    SetBase("KESTRIX.INI");
    struct CASE {
        const char* text;
        bool isFloat;
        float want; // the value used: the read one, else the default 5
        bool logged;
    } cases[] = {
        {"7", false, 7.0f, false},
        {"-800", false, 5.0f, true},         // below the reader's range
        {"2147483647", false, 5.0f, true},   // above it
        {"-2147483648", false, 5.0f, true},
        {"99999999999", false, 5.0f, true},  // more than 32 bits: no wrapping into range
        {"0x100000000", false, 5.0f, true},
        {"0x0000000A", false, 10.0f, false},
        {"2.5", true, 2.5f, false},
        {"1e39", true, 5.0f, true},          // beyond a float
        {"0", true, 5.0f, true},             // a mass of nothing
        {"-3", true, 5.0f, true},
        {"2e6", true, 5.0f, true},
    };
    std::ofstream file("KESTRIX.ini");
    file << "[Tuning]\n";
    for (size_t i = 0; i < std::size(cases); ++i) file << "K" << i << "=" << cases[i].text << "\n";
    file.close();
    SetLogSink(KeepLog);
    TEST_CONFIG config;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CASE& c = cases[i];
        const std::string key = "K" + std::to_string(i);
        LogText.clear();
        if (c.isFloat) {
            float field = 0.0f;
            config.ReadFloat(key.c_str(), field, 5.0f, SETTINGS_POSITIVE_MIN, SETTINGS_FLOAT_LIMIT);
            EXPECT_EQ(field, c.want) << c.text;
        } else {
            int32_t field = 0;
            config.ReadInt(key.c_str(), field, 5, 1, 16384);
            EXPECT_EQ(field, int32_t(c.want)) << c.text;
        }
        const std::string line = "[Tuning] " + key + "=" + c.text + " is ";
        EXPECT_EQ(LogText.find(line) != std::string::npos, c.logged) << c.text << ": " << LogText;
        if (c.logged) {
            EXPECT_NE(LogText.find("KESTRIX.ini"), std::string::npos) << LogText;
        }
    }
    // Neither an infinity nor a NaN reaches the file.
    const float inf = std::numeric_limits<float>::infinity();
    config.WriteFloat("K8", inf);
    config.WriteFloat("NaN", std::nan(""));
    const std::string text = Text("KESTRIX.ini");
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

// Values that used to pass without a word: each is named on stderr with the
// file's real path, the value used instead is what the program runs with,
// and that value replaces the bad one in the file.
TEST_F(ConfigTest, EveryBadValueIsNamedAndTheValueUsedIsWrittenBack)
{
    fs::create_directories("User Folder");
    SetBase("User Folder\\KESTRIX.INI");
    enum KIND { INT, BOOL, FLOAT };
    struct CASE {
        const char* key;
        const char* text;
        KIND kind;
        const char* why;  // null: accepted
        const char* used; // what the file holds afterwards
    } cases[] = {
        {"PickupTime", "abc", INT, "not a number", "5"},
        {"Blank", "", INT, "empty", "5"},
        {"Gold", "1e39", INT, "not a whole number", "5"},
        {"Hex", "0x", INT, "not a number", "5"},
        {"Low", "-99999999999", INT, "too small", "5"},
        {"High", "99999999999", INT, "too large", "5"},
        {"Spaced", " 12 ", INT, nullptr, " 12 "},
        {"FullScreen", "7", BOOL, "neither 0 nor 1", "1"},
        {"Sound", "", BOOL, "empty", "1"},
        {"Muted", "yes", BOOL, "not a number", "1"},
        {"Off", "0", BOOL, nullptr, "0"},
        {"ChaseCameraSpeed", "", FLOAT, "empty", "4.000000"},
        {"Pitch", "abc", FLOAT, "not a number", "4.000000"},
        {"Big", "-1e39", FLOAT, "too small", "5.000000"},
    };
    {
        std::ofstream file("User Folder/KESTRIX.INI");
        file << "[Tuning]\n";
        for (const CASE& c : cases) file << c.key << "=" << c.text << "\n";
    }
    TEST_CONFIG config;
    for (const CASE& c : cases) {
        testing::internal::CaptureStderr();
        std::string value;
        if (c.kind == INT) {
            int32_t field = -1;
            value = std::to_string(config.ReadInt(c.key, field, 5));
        } else if (c.kind == BOOL) {
            bool field = false;
            value = config.ReadBool(c.key, field, true) ? "1" : "0";
        } else {
            float field = 4.0f; // what the field held before the read
            char text[32];
            std::snprintf(text, sizeof text, "%f", double(config.ReadFloat(c.key, field, 5.0f)));
            value = text;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.why) {
            const std::string line = std::string("Settings: User Folder/KESTRIX.INI [Tuning] ") + c.key + "=" + c.text + " is " +
                                     c.why + "; using " + c.used + "\n";
            EXPECT_EQ(said, line) << c.key;
            EXPECT_EQ(value, c.used) << c.key;
        } else {
            EXPECT_EQ(said, "") << c.key;
        }
    }
    const std::string text = Text("User Folder/KESTRIX.INI");
    for (const CASE& c : cases)
        EXPECT_NE(text.find(std::string("\n") + c.key + "=" + c.used + "\n"), std::string::npos) << c.key << "\n" << text;

    // A section with a file of its own lives in the installation: read and
    // reported, never written.
    std::ofstream("Special.ini") << "[SPECIALS]\nLives=abc\n";
    TEST_CONFIG special("SPECIALS", "Special.ini");
    special.Load();
    EXPECT_EQ(special.lives, 3);
    EXPECT_TRUE(SaveSettingsFiles());
    std::ifstream in("Special.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[SPECIALS]\nLives=abc\n");
}

TEST_F(ConfigTest, ReadOnlySettingsAreReadButNeverWritten)
{
    SetBase("KESTRIX.INI");
    std::ofstream("KESTRIX.ini") << "[Tuning]\nLives=4\n";
    SetSettingsReadOnly(true);
    TEST_CONFIG config;
    config.Load();
    EXPECT_EQ(config.lives, 4);
    config.lives = 9;
    config.Save();
    EXPECT_EQ(Text("KESTRIX.ini"), "[Tuning]\nLives=4\n");
}

namespace {

// One installation file, and the per-user copy a player made of it (their
// own values in every section); the damaged files below are made from them.
const char* const Installed = "[Video Card (Adapter 0)]\n"
                              "Active=1\nWidth=640\nHeight=480\nBitsPerPixel=32\nFullScreen=0\n"
                              "[Physics]\n"
                              "COR_Low=0.166666\nCOR_High=0.833333\nCOF_Low=0.200000\nCOF_High=1.000000\n"
                              "[Settings]\n"
                              "PickupTime=10\nPickupCash=100\nDrawDistance=1000.000000\n"
                              "[Medals]\n"
                              "Gold=300\nSilver=400\n";
const char* const Played = "[Video Card (Adapter 0)]\n"
                           "Active=1\nWidth=1024\nHeight=768\nBitsPerPixel=16\nFullScreen=1\n"
                           "[Physics]\n"
                           "COR_Low=0.1\nCOR_High=0.9\nCOF_Low=0.3\nCOF_High=0.7\n"
                           "[Settings]\n"
                           "PickupTime=20\nPickupCash=200\nDrawDistance=500.000000\n"
                           "[Medals]\n"
                           "Gold=301\nSilver=401\n";

// text with the bytes from the end of the line holding from to the start of
// the line holding to overwritten by NULs (a block of a disk gone to zeros
// that takes the header between them).
std::string ZerosBetween(std::string text, const std::string& from, const std::string& to, size_t more = 0)
{
    const size_t begin = text.find(from) + from.size() - 2, end = text.find(to) + 2 + more;
    for (size_t i = begin; i < end; ++i) text[i] = '\0';
    return text;
}

std::string Value(const char* section, const char* key, const char* file)
{
    char value[64];
    if (!platform::FindPrivateProfileString(section, key, value, sizeof value, file)) return "(missing)";
    return value;
}

} // namespace

// A per-user file damaged in the ways a disk, a cut copy or a stray write
// damage one: the lines that cannot be read go, entries that lost their
// header to the damage go back under it, and what the file lacks comes from
// the installation's file key by key; the player's surviving values stay.
TEST_F(ConfigTest, DamagedSettingsFilesAreRepairedFromTheInstallationsKeepingThePlayersValues)
{
    std::ofstream("install.ini", std::ios::binary) << Installed;
    const std::string played = Played;
    struct CASE {
        const char* what;
        std::string user;
        std::string said; // a piece of the one line said; empty: nothing said
        std::vector<std::array<const char*, 3>> reads; // section, key, value read after the repair
    } cases[] = {
        {"whole", played, "", {{"Physics", "COR_Low", "0.1"}, {"Medals", "Silver", "401"}}},
        {"cut inside a section", played.substr(0, played.find("COF_Low=0.3") + 5),
         "1 damaged line is dropped; it lacks 2 of the 4 sections and 2 keys of the others of " +
             (fs::current_path() / "install.ini").string() + ", taken from there again",
         {{"Video Card (Adapter 0)", "Width", "1024"}, {"Physics", "COR_High", "0.9"},
          {"Physics", "COF_Low", "0.200000"}, {"Physics", "COF_High", "1.000000"}, {"Settings", "PickupTime", "10"},
          {"Medals", "Gold", "300"}}},
        {"cut after a whole line", played.substr(0, played.find("[Settings]")),
         "it lacks 2 of the 4 sections of ", {{"Physics", "COF_High", "0.7"}, {"Medals", "Silver", "400"}}},
        {"cut inside a value's first character", played.substr(0, played.find("Height=") + 7),
         "1 damaged line is dropped; it lacks 3 of the 4 sections and 3 keys of the others",
         {{"Video Card (Adapter 0)", "Width", "1024"}, {"Video Card (Adapter 0)", "Height", "480"},
          {"Video Card (Adapter 0)", "FullScreen", "0"}}},
        {"zeros over a header", ZerosBetween(played, "COF_High=0.7\n", "[Settings]\n", 14),
         "1 damaged line is dropped; it lacks 2 keys of the others",
         {{"Physics", "COF_Low", "0.3"}, {"Physics", "COF_High", "1.000000"}, {"Physics", "PickupCash", "(missing)"},
          {"Settings", "PickupTime", "10"}, {"Settings", "PickupCash", "200"}, {"Settings", "DrawDistance", "500"}}},
        {"zeros inside a section", ZerosBetween(played, "COR_Low=0.1\n", "COR_High=0.9\n"),
         "1 damaged line is dropped; it lacks 2 keys of the others",
         {{"Physics", "COR_Low", "0.166666"}, {"Physics", "COR_High", "0.833333"}, {"Physics", "COF_Low", "0.3"}}},
        {"a line of garbage", std::string(Played).insert(played.find("Gold="), "G\x01ld\xff\nGold\n"),
         "2 damaged lines are dropped", {{"Medals", "Gold", "301"}}},
        {"comments a player wrote", std::string(Played).insert(played.find("[Physics]"), "# tuned by hand\n ;old\n#x\n"),
         "", {{"Video Card (Adapter 0)", "FullScreen", "1"}}},
        {"a comment beside damage", std::string(Played).insert(played.find("Gold="), "# note\nG\x01ld\n"),
         "1 damaged line is dropped", {{"Medals", "Gold", "301"}}},
        // A copy of the installation's file that the player left as it was,
        // cut inside a value: the value comes back whole.
        {"cut inside a value the installation's begins with",
         std::string(Installed).substr(0, std::string(Installed).find("Width=640") + 7),
         "Width=6 in [Video Card (Adapter 0)] is cut short and takes 640 from " +
             (fs::current_path() / "install.ini").string() + " again; it lacks 3 of the 4 sections and 3 keys",
         {{"Video Card (Adapter 0)", "Width", "640"}, {"Video Card (Adapter 0)", "Height", "480"}}},
        // The player's own value, or one whole without its line end: read as
        // it stands (a typed read that cannot use it takes the installation's).
        {"cut inside the player's own value", played.substr(0, played.find("Width=1024") + 8),
         "it lacks 3 of the 4 sections and 3 keys", {{"Video Card (Adapter 0)", "Width", "10"}}},
        {"a header holding NUL bytes",
         std::string("[Video Card (Adapter 0)") + std::string(27, '\0') +
             "abc\r\nFullScreen=7\r\nGamSettingsttings]\r\nPickupTi-0x7fffffff\r\n[Physics]\r\nCOR_Low=2\r\n",
         "3 damaged lines are dropped; it lacks 2 of the 4 sections and 7 keys of the others",
         {{"Video Card (Adapter 0)", "FullScreen", "7"}, {"Video Card (Adapter 0)", "Width", "640"},
          {"Settings", "PickupTime", "10"}, {"Physics", "COR_Low", "2"}, {"Physics", "COF_High", "1.000000"}}},
        {"nothing but zeros", std::string(400, '\0'), "cannot be read as a settings file",
         {{"Physics", "COR_Low", "0.166666"}, {"Medals", "Gold", "300"}}},
    };
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        std::ofstream("user.ini", std::ios::binary | std::ios::trunc) << c.user;
        testing::internal::CaptureStderr();
        const int repairs = RepairSettingsFile("user.ini", "install.ini");
        const std::string said = testing::internal::GetCapturedStderr();
        if (!c.said.empty()) {
            EXPECT_GT(repairs, 0) << c.what;
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
            EXPECT_EQ(said.rfind("Settings: user.ini ", 0), 0u) << c.what << ": " << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        } else {
            EXPECT_EQ(repairs, 0) << c.what;
            EXPECT_EQ(said, "") << c.what;
        }
        for (const auto& [section, key, value] : c.reads)
            EXPECT_EQ(Value(section, key, "user.ini").substr(0, std::strlen(value)), value)
                << c.what << ": [" << section << "] " << key;
        ASSERT_TRUE(SaveSettingsFiles()) << c.what;
        const std::string after = Text("user.ini");
        EXPECT_EQ(after.find('\0'), std::string::npos) << c.what;
        if (c.said.empty()) {
            EXPECT_EQ(after, c.user) << "a whole file is left as it is";
        }
        for (const char* comment : {"# tuned by hand\n", " ;old\n", "#x\n", "# note\n"})
            if (c.user.find(comment) != std::string::npos) {
                EXPECT_NE(after.find(comment), std::string::npos) << c.what << ": " << comment << "kept";
            }
        // Read again from the disk, the repaired file needs nothing more.
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RepairSettingsFile("user.ini", "install.ini"), 0) << c.what << "\n" << after;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
}

// text as a text editor saves it in UTF-16 (little-endian, with its
// byte-order mark): every ASCII byte followed by a NUL.
std::string Utf16(const std::string& text)
{
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
}

// What stands in folder: each name with its bytes, or the target of a link.
std::map<std::string, std::string> Beside(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (entry.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            found[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return found;
}

// Before a repair drops or replaces anything of the player's, the file's
// text is kept byte for byte in a copy beside it that the repair's line
// names; a repair that only adds keys keeps none. Whatever already stands
// at the copy's name stays as it was: one holding the same text is that
// copy, anything else sends the copy to the next name, and with no name
// free the file is left as it is and the run saves nothing.
TEST_F(ConfigTest, ARepairKeepsThePlayersTextBesideTheFileFirst)
{
    std::ofstream("install.ini", std::ios::binary) << Installed;
    std::string crOnly = Played;
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    const std::string garbled = std::string(Played).insert(std::string(Played).find("Gold="), "G\x01ld\n");
    std::map<std::string, std::string> everyNameTaken;
    for (int n = 1; n <= 9; ++n)
        everyNameTaken["KESTRIX.INI.before-repair" + (n > 1 ? "-" + std::to_string(n) : "")] = "mine\n";
    struct CASE {
        const char* what;
        std::string user;
        std::map<std::string, std::string> standing; // beside the file first: name, bytes ("link to ..." a link)
        const char* keptIn;                           // the copy said and made (or found); null: none
        const char* leftBecause = nullptr;            // no copy could be made (why): no repair written
        bool readOnly = false;
        rlim_t sizeLimit = RLIM_INFINITY;             // on what the repair writes
    } cases[] = {
        {"CR line ends", crOnly, {}, "Player/KESTRIX.INI.before-repair"},
        {"UTF-16 with its byte-order mark", Utf16(Played), {}, "Player/KESTRIX.INI.before-repair"},
        {"a damaged line", garbled, {}, "Player/KESTRIX.INI.before-repair"},
        {"a value cut short, taken back whole", std::string(Installed).substr(0, std::string(Installed).find("Width=640") + 7),
         {}, "Player/KESTRIX.INI.before-repair"},
        {"keys missing only", std::string(Played).substr(0, std::string(Played).find("[Settings]")), {}, nullptr},
        {"a last line without its line end", std::string(Played) + "Bronze=501", {}, nullptr},
        {"an earlier copy of the same text", crOnly, {{"KESTRIX.INI.before-repair", crOnly}},
         "Player/KESTRIX.INI.before-repair"},
        {"a file of the player's at the name", crOnly, {{"KESTRIX.INI.before-repair", "my own notes\n"}},
         "Player/KESTRIX.INI.before-repair-2"},
        {"a link of the player's at the name", crOnly,
         {{"KESTRIX.INI.before-repair", "link to notes.txt"}, {"notes.txt", "my own notes\n"}},
         "Player/KESTRIX.INI.before-repair-2"},
        {"a link of the player's leading nowhere", crOnly, {{"KESTRIX.INI.before-repair", "link to gone.txt"}},
         "Player/KESTRIX.INI.before-repair-2"},
        {"every name taken", garbled, everyNameTaken, nullptr,
         "Player/KESTRIX.INI.before-repair and .before-repair-2 to -9 are taken by other files"},
        // Larger than the limit, where what is said is smaller.
        {"a copy the disk takes only in part", garbled + "; " + std::string(4000, 'x') + "\n", {}, nullptr,
         "Player/KESTRIX.INI.before-repair cannot be written: File too large", false, 1000},
        {"settings read-only", crOnly, {}, nullptr, nullptr, true},
    };
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        fs::remove_all("Player");
        fs::create_directories("Player");
        for (const auto& [name, bytes] : c.standing) {
            if (bytes.rfind("link to ", 0) == 0) fs::create_symlink(bytes.substr(8), "Player/" + name);
            else std::ofstream("Player/" + name, std::ios::binary) << bytes;
        }
        std::ofstream("Player/KESTRIX.INI", std::ios::binary) << c.user;
        SetSettingsReadOnly(c.readOnly);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limit = old;
        limit.rlim_cur = c.sizeLimit;
        void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN); // as the program ignores it
        testing::internal::CaptureStderr();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        RepairSettingsFile("Player/KESTRIX.INI", "install.ini");
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(SaveSettingsFiles()) << c.what;
        std::map<std::string, std::string> expected = c.standing;
        if (c.keptIn) {
            EXPECT_NE(said.find("; its old text is kept in " + std::string(c.keptIn) + "\n"), std::string::npos)
                << c.what << ": " << said;
            expected[fs::path(c.keptIn).filename()] = c.user;
        } else {
            EXPECT_EQ(said.find("kept in"), std::string::npos) << c.what << ": " << said;
        }
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ", one line: " << said;
        std::map<std::string, std::string> found = Beside("Player");
        const std::string after = found["KESTRIX.INI"];
        found.erase("KESTRIX.INI");
        EXPECT_EQ(found, expected) << c.what << ": what stood beside the file stays, the copy holds its text";
        if (c.leftBecause) {
            EXPECT_NE(said.find("is left as it is, since its text could not be kept beside it first (" +
                                std::string(c.leftBecause) + "); changes will not be saved\n"),
                      std::string::npos)
                << c.what << ": " << said;
            EXPECT_TRUE(SettingsReadOnly()) << c.what;
            EXPECT_EQ(after, c.user) << c.what;
        } else if (c.keptIn) {
            EXPECT_NE(after, c.user) << c.what << ": repaired";
        }
    }
}

// The installation's file as the program checks it before copying: one
// line naming it for every kind of damage, nothing for a whole file.
TEST_F(ConfigTest, ADamagedInstallationFileIsNamedAsTheInstallations)
{
    const std::vector<platform::PROFILE_SECTION> read = {
        {"Video Card (Adapter 0)", {{"Active", ""}, {"Width", ""}, {"Height", ""}, {"BitsPerPixel", ""}, {"FullScreen", ""}}},
        {"Settings", {{"PickupTime", ""}, {"PickupCash", ""}, {"DrawDistance", ""}}},
        {"Medals", {{"Gold", ""}, {"Silver", ""}}},
    };
    const std::string installed = Installed;
    std::string flipped = installed;
    flipped[flipped.find("Width")] ^= 0x04; // "Sidth"
    std::string flippedHigh = installed;
    flippedHigh[flippedHigh.find("Silver")] ^= 0x80;
    struct CASE {
        const char* what;
        std::string text;
        const char* said; // null: whole
    } cases[] = {
        {"whole", installed, nullptr},
        {"cut in half", installed.substr(0, installed.find("COR_High") + 3), "its last line is cut off; it lacks 2 of the 3 sections"},
        {"cut inside Width=", installed.substr(0, installed.find("Width=") + 6),
         "its last line is cut off; it lacks 2 of the 3 sections and 4 keys of the others that the program reads"},
        {"cut after a whole line", installed.substr(0, installed.find("[Medals]")), "it lacks 1 of the 3 sections that"},
        {"a bit flipped in a key", flipped, "it lacks 1 key of the others"},
        {"a high bit flipped in a key", flippedHigh, "1 line cannot be read; it lacks 1 key of the others"},
        {"zeros", ZerosBetween(installed, "Active=1\n", "Width=640\n"), "1 line cannot be read; it lacks 2 keys"},
    };
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        std::ofstream("KESTRIX.INI", std::ios::binary | std::ios::trunc) << c.text;
        testing::internal::CaptureStderr();
        const bool whole = CheckInstallationSettings(".\\KESTRIX.INI", read);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole, c.said == nullptr) << c.what;
        if (!c.said) {
            EXPECT_EQ(said, "") << c.what;
            continue;
        }
        EXPECT_EQ(said.rfind("Settings: the installation's settings file " + (fs::current_path() / "KESTRIX.INI").string() +
                                 " is damaged: ", 0),
                  0u)
            << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// A failing write is said once, however often the end of the run flushes,
// and again when it fails once more after a write that worked.
TEST_F(ConfigTest, AFailedSaveIsSaidOnce)
{
    fs::create_directories("User Folder");
    SetBase("User Folder/KESTRIX.INI");
    TEST_CONFIG config;
    config.lives = 7;
    config.Save();
    fs::remove_all("User Folder"); // the write has nowhere to go
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettingsFiles());
    EXPECT_FALSE(SaveSettingsFiles());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The settings could not be saved to "), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "once: " << said;
    fs::create_directories("User Folder");
    EXPECT_TRUE(SaveSettingsFiles());
    config.lives = 8;
    config.Save();
    fs::remove_all("User Folder");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettingsFiles());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be saved"), std::string::npos) << "said again";
    fs::create_directories("User Folder");
    EXPECT_TRUE(SaveSettingsFiles());
}

namespace {

// A section read as the video card reads its own.
class SCREEN_CONFIG : public CONFIG {
public:
    SCREEN_CONFIG() : CONFIG("Screen", nullptr) {}
    int32_t width = 0;
    float gamma = 0.0f;
    void Load() override
    {
        ReadInt("Width", width, 800, 320, 16384);
        ReadFloat("Gamma", gamma, 1.0f, 0.1f, 10.0f);
    }
};

} // namespace

// A per-user file cut off inside its last value: a value the reader cannot
// use takes the installation's, not the reader's own default; one it can
// use stays, as does a bad value on a line the cut did not reach.
TEST_F(ConfigTest, AValueCutShortIsTakenFromTheInstallation)
{
    std::ofstream("install.ini", std::ios::binary) << "[Screen]\nWidth=640\nGamma=2.000000\n";
    SetBase("user.ini");
    struct CASE {
        const char* what;
        const char* user;
        int32_t width;
        float gamma;
        const char* said; // a piece of what is said; empty: nothing
    } cases[] = {
        {"the installation's value cut", "[Screen]\nGamma=2.000000\nWidth=6", 640, 2.0f,
         "Width=6 in [Screen] is cut short and takes 640 from "},
        {"the installation's value cut after a damaged line", "[Screen]\nGamma=2.000000\n\x01\nWidth=6", 640, 2.0f,
         "1 damaged line is dropped; Width=6 in [Screen] is cut short and takes 640 from "},
        {"the player's integer cut out of its range", "[Screen]\nGamma=2.000000\nWidth=10", 640, 2.0f,
         "[Screen] Width=10 is cut short (outside 320 to 16384); using 640\n"},
        {"the player's float cut out of its range", "[Screen]\nWidth=1024\nGamma=0.", 1024, 2.0f,
         "[Screen] Gamma=0. is cut short (outside 0.1 to 10); using 2.000000\n"},
        {"the player's float cut to a sign", "[Screen]\nWidth=1024\nGamma=-", 1024, 2.0f,
         "[Screen] Gamma=- is cut short (not a number); using 2.000000\n"},
        {"a whole value without its line end", "[Screen]\nGamma=2.000000\nWidth=1024", 1024, 2.0f, ""},
        {"a bad value the cut did not reach", "[Screen]\nWidth=10\nGamma=2.000000", 800, 2.0f,
         "[Screen] Width=10 is outside 320 to 16384; using 800\n"},
    };
    const std::string user = SCREEN_CONFIG().GetPath(); // as the program repairs it
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        std::ofstream("user.ini", std::ios::binary | std::ios::trunc) << c.user;
        testing::internal::CaptureStderr();
        RepairSettingsFile(user.c_str(), "install.ini");
        SCREEN_CONFIG config;
        config.Load();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.width, c.width) << c.what;
        EXPECT_FLOAT_EQ(config.gamma, c.gamma) << c.what;
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.said ? 1 : 0) << c.what << ": " << said;
        ASSERT_TRUE(SaveSettingsFiles());
        // The file holds what is used: the next run reads it without a word.
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        RepairSettingsFile(user.c_str(), "install.ini");
        SCREEN_CONFIG again;
        again.Load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(again.width, c.width) << c.what;
    }
}

// A per-user file that takes no write (a value repaired, the player's
// changes) says so once a run, with the file and the reason, however many
// keys are written and however often the settings are saved; the file on
// disk stays as it was.
TEST_F(ConfigTest, AFileThatTakesNoWriteIsSaidOnce)
{
    std::ofstream("install.ini") << "[Tuning]\nLives=3\nSpeed=1.5\n";
    const std::string before = "[Tuning]\nLives=abc\n";
    struct CASE {
        const char* what;
        const char* folder;                              // one each: said once a run for each file
        std::function<void(const std::string&)> make;    // breaks the folder or the file
        bool asOrdinaryUser;                             // root writes where an ordinary user cannot
        const char* reason;
    } cases[] = {
        {"the folder read-only", "Read-only",
         [](const std::string& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
         true, "Permission denied"},
        {"the file unreadable", "Unreadable",
         [](const std::string& folder) { fs::permissions(folder + "/KESTRIX.ini", fs::perms::owner_write); }, true,
         "Permission denied"},
        {"the folder's name taken by a file", "A file",
         [](const std::string& folder) {
             fs::remove_all(folder);
             std::ofstream(folder) << "not a folder\n";
         },
         false, "Not a directory"},
        {"the folder gone", "Gone", [](const std::string& folder) { fs::remove_all(folder); }, false,
         "No such file or directory"},
        {"a FIFO in the file's place", "FIFO",
         [](const std::string& folder) {
             fs::remove(folder + "/KESTRIX.ini");
             ASSERT_EQ(::mkfifo((folder + "/KESTRIX.ini").c_str(), 0600), 0);
         },
         false, "it is not a regular file"},
        {"a device in the file's place", "Device",
         [](const std::string& folder) {
             fs::remove(folder + "/KESTRIX.ini");
             fs::create_symlink("/dev/null", folder + "/KESTRIX.ini");
         },
         false, "it is not a regular file"},
    };
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        const std::string folder = c.folder, file = folder + "/KESTRIX.ini";
        fs::create_directories(folder);
        std::ofstream(file) << before;
        c.make(folder);
        SetBase(file);
        testing::internal::CaptureStderr();
        const auto run = [] {
            TEST_CONFIG config;
            RepairSettingsFile(config.GetPath(), "install.ini"); // Speed comes from there
            config.Load(); // Lives=abc is rejected, and its repair written
            config.lives = 9;
            config.Save();
            config.Save();
            SaveSettingsFiles();
            return SaveSettingsFiles(); // nothing was waiting to be written
        };
        const bool flushed = c.asOrdinaryUser ? AsOrdinaryUser({folder, file}, run) : run();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(flushed) << c.what;
        const std::string line =
            "The settings could not be saved to " + (fs::current_path() / file).string() + ": " + c.reason + "\n";
        EXPECT_NE(said.find(line), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find("could not be saved"), said.rfind("could not be saved")) << c.what << ", once: " << said;
        std::error_code ignored; // gone or a file in some cases
        fs::permissions(folder, fs::perms::owner_all, ignored);
        if (fs::is_directory(folder) && fs::is_regular_file(fs::symlink_status(file))) {
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before) << c.what;
        }
    }
}

// A write past the file size limit (with the signal it raises ignored, as
// the program ignores it) fails like any other: said with the reason, its
// temporary file gone, the old file whole.
TEST_F(ConfigTest, AWriteOverTheFileSizeLimitIsSaidAndLeavesNothingBehind)
{
    fs::create_directories("User Folder");
    const std::string before = "[Tuning]\nLives=4\n";
    std::ofstream("User Folder/KESTRIX.INI") << before;
    SetBase("User Folder/KESTRIX.INI");
    TEST_CONFIG config;
    config.Load();
    std::memset(config.name, 'n', sizeof config.name - 1);
    config.Save();
    for (const char* key : {"A", "B", "C", "D"}) config.WriteString(key, config.name);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 600; // the new file is larger; the old one and what is said are smaller
    void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = SaveSettingsFiles();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find("could not be saved to " + (fs::current_path() / "User Folder" / "KESTRIX.INI").string() +
                        ": " + std::strerror(EFBIG) + "\n"),
              std::string::npos)
        << said;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator("User Folder")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"KESTRIX.INI"});
    std::ifstream in("User Folder/KESTRIX.INI");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_TRUE(SaveSettingsFiles()) << "written once the limit is lifted";
}

// A per-user file of the largest size read, all distinct section headers,
// with none of the installation's 3,000 keys: the repair restores every one
// of them in one pass over the file. Made key by key, each write moved the
// rest of the text and every section's place, minutes of work; in a child
// process held to 60 s of processor time (not wall-clock time, which a busy
// machine stretches) the repair must end, with every key there.
TEST_F(ConfigTest, ARepairIntoAFileOfManySectionsTakesOnePassOverIt)
{
    std::string installed;
    for (int s = 0; s < 100; ++s) {
        installed += "[Section " + std::to_string(s) + "]\n";
        for (int k = 0; k < 30; ++k) installed += "Key" + std::to_string(k) + "=" + std::to_string(s * k) + "\n";
    }
    std::ofstream("install.ini", std::ios::binary) << installed;
    std::string user;
    for (int n = 0; user.size() < size_t(platform::LARGEST_SETTINGS_FILE) - 16; ++n)
        user += "[s" + std::to_string(n) + "]\n";
    std::ofstream("user.ini", std::ios::binary) << user;
    const auto repairHeld = [&user] {
        const rlimit processorTime{60, 61};
        ::setrlimit(RLIMIT_CPU, &processorTime);
        const int repairs = RepairSettingsFile("user.ini", "install.ini");
        char value[16] = "";
        platform::GetPrivateProfileStringA("Section 99", "Key29", "", value, sizeof value, "user.ini");
        const bool restored = repairs == 100 && std::strcmp(value, "2871") == 0 &&
                              platform::GetPrivateProfileText("user.ini")->compare(0, user.size(), user) == 0;
        std::_Exit(restored ? 0 : 1);
    };
    EXPECT_EXIT(repairHeld(), ::testing::ExitedWithCode(0), "cannot be read as a settings file");
}

namespace {

// text with comment lines behind it up to exactly size bytes.
std::string PaddedTo(std::string text, size_t size)
{
    while (text.size() < size) {
        const size_t line = std::min<size_t>(size - text.size(), 80);
        if (line == 1) {
            text += '\n';
            break;
        }
        text += ';';
        text.append(line - 1, 'p');
        text.back() = '\n';
    }
    return text;
}

std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Logged;
void CollectLog(const char* text) { Logged += text; }

} // namespace

// A per-user file of exactly the largest size read, with a value that cannot
// be used: the value used is written back in memory, but a file one byte
// past the bound would never be read again, so it is not written. Said once,
// on stderr and in the log, with the size and the bound, however often the
// run flushes; the next start reads the file as it was.
TEST_F(ConfigTest, AValueWrittenBackPastTheReadersBoundLeavesTheFileAsItWas)
{
    fs::create_directories("User Folder");
    const std::string before = PaddedTo("[Tuning]\nLives=4\nSpeed=x\n", size_t(platform::LARGEST_SETTINGS_FILE));
    std::ofstream("User Folder/KESTRIX.INI", std::ios::binary) << before;
    SetBase("User Folder/KESTRIX.INI");
    Logged.clear();
    SetLogSink(CollectLog);
    testing::internal::CaptureStderr();
    TEST_CONFIG config;
    config.Load(); // Speed=x: 0.000000 is written back
    EXPECT_FALSE(SaveSettingsFiles());
    EXPECT_FALSE(SaveSettingsFiles());
    config.Save(); // the end of the run writes its keys again
    EXPECT_FALSE(SaveSettingsFiles());
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "The settings could not be saved to " +
                             (fs::current_path() / "User Folder" / "KESTRIX.INI").string() +
                             ": it would be too large (4194311 bytes; at most 4194304), the file is left as it was\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("could not be saved"), said.rfind("could not be saved")) << "once: " << said;
    EXPECT_NE(Logged.find(line), std::string::npos) << Logged;
    EXPECT_TRUE(FileText("User Folder/KESTRIX.INI") == before) << "the file on disk is as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator("User Folder"), fs::directory_iterator()), 1);

    platform::ForgetPrivateProfiles(); // the next start reads the file
    testing::internal::CaptureStderr();
    TEST_CONFIG next;
    next.Load();
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(next.lives, 4) << again;
    EXPECT_NE(again.find("[Tuning] Speed=x is not a number"), std::string::npos) << again;
}

// A per-user file at the largest size read in each shape a repair grows past
// it, with none of the installation's keys: the repair is kept in memory,
// and the run reads the keys it restored, but the file is not written. It
// stays as it was, said once with the size it would have had, and the next
// start reads it (the player's keys in it included).
TEST_F(ConfigTest, ARepairPastTheReadersBoundLeavesTheFileAsItWas)
{
    std::string installed;
    for (int s = 0; s < 100; ++s) {
        installed += "[Section " + std::to_string(s) + "]\n";
        for (int k = 0; k < 30; ++k) installed += "Key" + std::to_string(k) + "=" + std::to_string(s * k) + "\n";
    }
    std::ofstream("install.ini", std::ios::binary) << installed;
    struct CASE {
        const char* what;
        std::function<std::string(int)> line; // the n-th line of the file
        const char* section;                  // where the player's key n=7 is read, or null
        const char* key;
    } cases[] = {
        {"distinct section headers", [](int n) { return "[s" + std::to_string(n) + "]\n"; }, nullptr, nullptr},
        {"headers with one key each",
         [](int n) { return "[s" + std::to_string(n) + "]\nk=" + std::to_string(n) + "\n"; }, "s7", "k"},
        {"keys with no section", [](int n) { return "k" + std::to_string(n) + "=\n"; }, nullptr, nullptr},
        {"one section of many keys",
         [](int n) {
             return n == 0 ? std::string("[Mine]\n") : "k" + std::to_string(n) + "=" + std::to_string(n) + "\n";
         },
         "Mine", "k7"},
    };
    const size_t bound = size_t(platform::LARGEST_SETTINGS_FILE);
    for (const CASE& c : cases) {
        platform::ForgetPrivateProfiles();
        std::string user;
        for (int n = 0;; ++n) {
            const std::string line = c.line(n);
            if (user.size() + line.size() > bound) break;
            user += line;
        }
        user = PaddedTo(user, bound);
        std::ofstream("user.ini", std::ios::binary) << user;
        testing::internal::CaptureStderr();
        RepairSettingsFile("user.ini", "install.ini");
        char value[16] = "";
        platform::GetPrivateProfileStringA("Section 99", "Key29", "", value, sizeof value, "user.ini");
        EXPECT_STREQ(value, "2871") << c.what << ": the run reads the repair";
        EXPECT_FALSE(SaveSettingsFiles()) << c.what;
        EXPECT_FALSE(SaveSettingsFiles()) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        const size_t at = said.find("The settings could not be saved to " + (fs::current_path() / "user.ini").string() +
                                    ": it would be too large (");
        EXPECT_NE(at, std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(" bytes; at most 4194304), the file is left as it was\n", at), std::string::npos)
            << c.what << ": " << said;
        EXPECT_EQ(said.find("could not be saved"), said.rfind("could not be saved")) << c.what << ", once: " << said;
        EXPECT_TRUE(FileText("user.ini") == user) << c.what << ": the file on disk is as it was";

        platform::ForgetPrivateProfiles(); // the next start
        EXPECT_EQ(platform::WhyPrivateProfileUnreadable("user.ini"), "") << c.what;
        EXPECT_TRUE(platform::GetPrivateProfileText("user.ini") == user) << c.what;
        if (c.section) {
            platform::GetPrivateProfileStringA(c.section, c.key, "", value, sizeof value, "user.ini");
            EXPECT_STREQ(value, "7") << c.what << ": the player's key";
        }
        EXPECT_TRUE(SaveSettingsFiles()) << c.what << ": nothing to write at the next start";
    }
}
