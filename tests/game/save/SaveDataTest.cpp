/*
 * Checks that the settings, profiles and record tables are written as a fixed block of 70624
 * bytes, survive a save and a load, and that bad or damaged saves are refused or repaired. The
 * queries built on that data, for records, medals, unlocks and specials, are tested as well. The
 * fixture loads the specials and level settings before it resets the data, because a reset sizes
 * the profiles' specials from them. Layout tests start from FreshContent, change bytes by hand and
 * either compare them with what Write produces or feed them to Read or Load. The log is collected
 * in a global string, so that a test can see what a load reported.
 */
#include "game/save/SaveData.h"

#include "core/FileTestSupport.h"
#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "ui/MenuHooks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using BYTES = std::vector<uint8_t>;

// A global, because the log sink is a plain function. It only grows, so a test that looks for a
// message from one load clears it first.
std::string Logged;
void CollectLog(const char* text) { Logged += text; }

// The offsets below are the save's byte layout written out again by hand,
// so that a slip in the writer's constants shows as a difference.
void Put32(BYTES& b, size_t at, uint32_t v)
{
    // Lowest byte first on any machine: 4321 is 0x10E1 and is stored as E1 10 00 00. at() throws
    // if an offset lies outside the buffer.
    for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
void PutF(BYTES& b, size_t at, float f)
{
    uint32_t v;
    // Copies the bits unchanged, so NaN and infinity can be planted in a save as well.
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
void PutS(BYTES& b, size_t at, const char* text)
{
    // Writes no terminator and relies on zeros already being there. Where a longer name stands, as
    // in a fresh profile, the field must be cleared first.
    for (size_t i = 0; text[i]; ++i) b.at(at + i) = uint8_t(text[i]);
}
// Nine types of 8 themes of 6 levels, each level with 9 places of 16 bytes: a float time, then 12
// bytes of name. That is 62208 bytes, so the tables end at 69832, where the bests start. Type 2,
// theme 3, level 4, place 5 is at 7624 + 118 * 144 + 80 = 24696.
size_t RecordAt(int t, int th, int lv, int p) { return 7624 + size_t(((t * 8 + th) * 6 + lv) * 144 + p * 16); }
// One class takes 48 rows of 16 bytes, 768 in all. Class 0 ends at 70600, which leaves 24 bytes of
// the save behind it.
size_t BestAt(int cls, int th, int lv) { return 69832 + size_t(cls * 768 + (th * 6 + lv) * 16); }
// A header of 24 bytes comes first; four profiles of 1900 bytes then end at 7624, the start of the
// records.
size_t ProfileAt(int n) { return 24 + size_t(1900 * n); }

// Specials: 10 in level 0 (2 bytes), 3 in level 2 (1 byte), 20 in level 47
// (3 bytes); none elsewhere.
const int SpecialCounts[][2] = {{0, 10}, {2, 3}, {47, 20}};

// What a fresh reset writes, by hand.
BYTES FreshContent()
{
    // Everything starts as zero, so only the fields with another default are written below.
    BYTES b(70624, 0);
    // The version number. A save with 13 here is refused, as the test of bad saves shows.
    Put32(b, 0, 14);
    PutF(b, 4, 1.0f);
    PutF(b, 8, 1.0f);
    PutF(b, 12, 0.5f);
    PutF(b, 16, 0.5f);
    b[20] = 1;
    for (int n = 0; n < 4; ++n) {
        const size_t p = ProfileAt(n);
        PutS(b, p, ("PLAYER " + std::to_string(n + 1)).c_str());
        b[p + 22] = b[p + 23] = 1; // planets 0 and 1
        b[p + 94] = 1;             // bonus flag 0
        // The largest float stands for a level without a time, so any real time beats it.
        for (int k = 0; k < 48; ++k) PutF(b, p + 144 + 4 * k, FLT_MAX);
        for (int block = 0; block < 5; ++block) b[p + 380 + 64 * block] = 1;
        for (const auto& c : SpecialCounts) {
            // Each level has a 12-byte entry holding the byte count, the bit count and four bytes
            // left at zero. Ten specials give 2 and 10, twenty give 3 and 20.
            Put32(b, p + 1320 + 12 * c[0], uint32_t((c[1] + 7) / 8));
            Put32(b, p + 1320 + 12 * c[0] + 4, uint32_t(c[1]));
        }
    }
    for (int t = 0; t < 9; ++t)
        for (int th = 0; th < 8; ++th)
            for (int lv = 0; lv < 6; ++lv)
                for (int pl = 0; pl < 9; ++pl) PutF(b, RecordAt(t, th, lv, pl), FLT_MAX);
    for (int th = 0; th < 8; ++th)
        for (int lv = 0; lv < 6; ++lv) PutF(b, BestAt(0, th, lv), FLT_MAX);
    return b;
}

// Gives the index of the first differing byte, which can be looked up in the layout above, or
// SIZE_MAX when both are equal. If one is only a shorter copy of the other, the result is the
// shorter length.
size_t FirstDifference(const BYTES& a, const BYTES& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

// A scratch working folder holding "Special.ini" and the per-user folder,
// with the specials and level settings loaded and the save data reset.
struct SaveDataTest : FileSystemTest {
    std::unique_ptr<SAVE_DATA> data = std::make_unique<SAVE_DATA>();
    std::string savedXdg;
    bool hadXdg = false;

    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The variable belongs to the whole process, so the old value, or the fact that there was
        // none, is kept for TearDown.
        if (const char* v = std::getenv("XDG_DATA_HOME")) hadXdg = true, savedXdg = v;
        ::setenv("XDG_DATA_HOME", (root / "appdata").c_str(), 1);
        // The data folder already points into the scratch folder here, so saves land at the path
        // SaveFile spells out and not in the user's own folder.
        SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
        std::snprintf(IniBasePath, sizeof IniBasePath, "KESTRIX.INI");
        // The specials and the level settings must exist before Reset, which takes the size of
        // each level's specials from them.
        WriteSpecials({{0, 10}, {2, 3}, {47, 20}});
        LevelConfig = new LEVEL_CONFIG("Level", nullptr);
        data->Reset();
        // Cleared and connected last, so that nothing logged during the setup is found by a test.
        Logged.clear();
        SetLogSink(CollectLog);
        AllLevelsUnlocked = false;
    }
    void TearDown() override
    {
        // Disconnected before the rest is taken down, so later messages no longer reach Logged.
        SetLogSink(nullptr);
        delete SpecialConfig;
        // These settings are globals shared with the other tests in the process, so they are
        // nulled after the delete and not left dangling.
        SpecialConfig = nullptr;
        delete LevelConfig;
        LevelConfig = nullptr;
        AllLevelsUnlocked = false;
        IniBasePath[0] = '\0';
        if (hadXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
        FileSystemTest::TearDown();
    }

    // Replaces both the file and the loaded settings. Profiles that were already reset keep their
    // old sizes until the next Reset.
    void WriteSpecials(std::vector<std::pair<int, int>> counts)
    {
        std::ofstream out("Special.ini", std::ios::binary | std::ios::trunc);
        // Turns a level index into its section name with six levels to a theme: 0 gives Theme01a,
        // 2 gives Theme01c and 47 gives Theme08f.
        for (auto [record, count] : counts)
            out << "[Theme0" << record / 6 + 1 << char('a' + record % 6) << "]\nNumberOfSpecials=" << count << "\n";
        // Closed first, so that the text is on disk when SPECIAL_CONFIG reads it.
        out.close();
        delete SpecialConfig;
        SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
    }

    BYTES Content(const SAVE_DATA& d) const
    {
        // Write gets only a pointer and no length, so the buffer must already have the full size
        // of the content.
        BYTES b(70624);
        d.Write(b.data());
        return b;
    }
    fs::path SaveFile() const { return root / "appdata/harrowdel/kestrix/KESTRIX"; }
    // Puts the 32-bit sum of all content bytes, lowest byte first, ahead of the content. With a
    // delta of 0 the sum is right and any other fault in the content is tested on its own; a delta
    // of 1 spoils only the sum.
    void WriteSaveFile(const BYTES& content, int32_t checksumDelta = 0)
    {
        uint32_t sum = 0;
        for (uint8_t byte : content) sum += byte;
        sum += uint32_t(checksumDelta);
        fs::create_directories(SaveFile().parent_path());
        std::ofstream out(SaveFile(), std::ios::binary);
        const uint8_t head[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
        out.write(reinterpret_cast<const char*>(head), 4);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
};

} // namespace

// Compares the writer with the layout written by hand, zeros included, so a field that moves or a
// changed default shows.
TEST_F(SaveDataTest, AFreshResetIsWrittenInTheFixedLayout)
{
    const BYTES want = FreshContent();
    const BYTES got = Content(*data);
    EXPECT_EQ(FirstDifference(got, want), SIZE_MAX);
}

// Sets fields at indices other than 0 where a table allows it, so that a wrong stride shows as
// well as a wrong start, then checks the bytes, the saved file and a load into new data.
TEST_F(SaveDataTest, EveryFieldLandsAtItsOffsetAndLoadsBack)
{
    data->musicVolume = 0.25f;
    data->effectsVolume = 0.75f;
    data->option3 = 0.125f;
    data->option4 = 2.5f;
    data->weapons = 0;
    PROFILE& p = data->profiles[1];
    p.SetName("Zed");
    p.planetUnlocked[5] = 1;
    p.arcadeCompleted[3][2] = 1;
    p.careerCompleted[47] = 1;
    p.bestTime[7] = 12.5f;
    for (int i = 0; i < 5; ++i) p.parts[i] = i + 1;
    p.attributes[5] = 0.4f;
    p.reservedTable[4][63] = 9;
    p.credits = 1234;
    p.arcadeColumn = 1;
    p.arcadeRow = 2;
    p.specials[0].SetAt(9, true);
    p.specials[2].SetAt(1, true);
    p.specials[47].SetAt(19, true);
    p.specialsCollected = 3;
    RECORD_ENTRY* record = data->GetRecord(2, 3, 4, 5);
    ASSERT_NE(record, nullptr);
    record->time = 33.5f;
    std::snprintf(record->name, sizeof record->name, "Bob");
    RECORD_ENTRY* best = data->GetBestRecord(0, 7, 5);
    ASSERT_NE(best, nullptr);
    best->time = 9.75f;
    std::snprintf(best->name, sizeof best->name, "Amy");

    BYTES want = FreshContent();
    PutF(want, 4, 0.25f);
    PutF(want, 8, 0.75f);
    PutF(want, 12, 0.125f);
    PutF(want, 16, 2.5f);
    want[20] = 0;
    const size_t at = ProfileAt(1);
    // Clears the default name first; otherwise the rest of "PLAYER 2" would stay behind the three
    // letters of "Zed".
    std::memset(&want[at], 0, 22);
    PutS(want, at, "Zed");
    want[at + 22 + 5] = 1;
    // The arcade flags are stored with 8 bytes to a row, so row 3, column 2 is byte 26 of the
    // table.
    want[at + 30 + 3 * 8 + 2] = 1;
    want[at + 95 + 47] = 1;
    PutF(want, at + 144 + 4 * 7, 12.5f);
    for (int i = 0; i < 5; ++i) Put32(want, at + 336 + 4 * i, uint32_t(i + 1));
    PutF(want, at + 356 + 4 * 5, 0.4f);
    want[at + 380 + 4 * 64 + 63] = 9;
    Put32(want, at + 708, 1234);
    Put32(want, at + 712, 1);
    Put32(want, at + 716, 2);
    // The bits are packed level after level, and levels without specials take no room, so the
    // three levels here use 2 + 1 + 3 = 6 bytes. Bit 19 of level 47 is bit 3 of its third byte, at
    // 3 + 2 = 5.
    want[at + 720 + 1] = 0x02; // level 0: bit 9 in its second byte
    want[at + 720 + 2] = 0x02; // level 2 starts after level 0's two bytes
    want[at + 720 + 5] = 0x08; // level 47 after them: bit 19 in its third byte
    Put32(want, at + 1896, 3);
    PutF(want, RecordAt(2, 3, 4, 5), 33.5f);
    PutS(want, RecordAt(2, 3, 4, 5) + 4, "Bob");
    PutF(want, BestAt(0, 7, 5), 9.75f);
    PutS(want, BestAt(0, 7, 5) + 4, "Amy");
    ASSERT_EQ(FirstDifference(Content(*data), want), SIZE_MAX);

    // Saved through the storage: the byte sum, then the content.
    ASSERT_EQ(data->Save(), SAVE_DONE);
    std::ifstream in(SaveFile(), std::ios::binary);
    const BYTES file((std::istreambuf_iterator<char>(in)), {});
    // Four bytes of checksum and 70624 of content.
    ASSERT_EQ(file.size(), 70628u);
    uint32_t sum = 0;
    for (uint8_t b : want) sum += b;
    // The top byte is made unsigned before the shift, since a value of 128 or more would not fit a
    // signed int when moved up by 24.
    EXPECT_EQ(file[0] | file[1] << 8 | file[2] << 16 | uint32_t(file[3]) << 24, sum);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + 4));

    // Loaded into a fresh reset: all but the weapons option and the arcade
    // column come back.
    auto loaded = std::make_unique<SAVE_DATA>();
    loaded->Reset();
    int calls = 0;
    // The lambda below captures nothing, so it reaches the local counter through this static
    // pointer, which is set anew on each run.
    static int* counter = nullptr;
    counter = &calls;
    loaded->onLoaded = [] { ++*counter; };
    ASSERT_EQ(loaded->Load(), SAVE_DONE);
    EXPECT_EQ(calls, 1);
    // The save holds 0 here, so the 1 left by Reset shows that the stored option was not taken.
    EXPECT_EQ(loaded->weapons, 1);
    EXPECT_EQ(loaded->profiles[1].arcadeColumn, 0);
    // The two fields that are not loaded are set by hand, so that one comparison of the whole
    // image proves everything else came back.
    loaded->weapons = 0;
    loaded->profiles[1].arcadeColumn = 1;
    EXPECT_EQ(FirstDifference(Content(*loaded), want), SIZE_MAX);
    EXPECT_TRUE(loaded->profiles[1].specials[47].GetAt(19));
}

TEST_F(SaveDataTest, BadSavesAreRefusedWholeLeavingTheDataAsItWas)
{
    // Differs from the data in a volume, a name and a record, so taking over even one part of a
    // refused save would show.
    BYTES other = FreshContent();
    PutF(other, 4, 0.0f);
    PutS(other, ProfileAt(0), "INTRUDER");
    PutF(other, RecordAt(0, 0, 0, 0), 1.0f);
    // Makes the data in memory differ from a fresh reset too, so a failed load that resets it is
    // caught as well.
    data->profiles[2].credits = 77;
    const BYTES before = Content(*data);

    // Apart from the case that spoils the checksum, every file here carries the right sum, so it
    // is the version or the length that must cause the refusal. The empty case still has its four
    // checksum bytes.
    struct CASE {
        const char* what;
        BYTES content;
        int32_t checksumDelta;
        int want;
    } cases[] = {
        {"version 13", [&] { BYTES b = other; Put32(b, 0, 13); return b; }(), 0, SAVE_FAILED},
        {"one byte short", BYTES(other.begin(), other.end() - 1), 0, SAVE_FAILED},
        {"one byte long", [&] { BYTES b = other; b.push_back(0); return b; }(), 0, SAVE_FAILED},
        {"checksum off by one", other, 1, SAVE_FAILED},
        {"empty file", BYTES(), 0, SAVE_FAILED},
    };
    for (const CASE& c : cases) {
        WriteSaveFile(c.content, c.checksumDelta);
        EXPECT_EQ(data->Load(), c.want) << c.what;
        EXPECT_EQ(FirstDifference(Content(*data), before), SIZE_MAX) << c.what;
    }
    fs::remove(SaveFile());
    EXPECT_EQ(data->Load(), SAVE_FAILED) << "no save at all";
    EXPECT_EQ(data->CheckStorage(nullptr, nullptr), SAVE_NO_FILE);
    EXPECT_EQ(FirstDifference(Content(*data), before), SIZE_MAX);

    // The same content, undamaged, does load, so the refusals above came from the damage and not
    // from the values in it.
    WriteSaveFile(other);
    EXPECT_EQ(data->CheckStorage(nullptr, nullptr), SAVE_PRESENT);
    EXPECT_EQ(data->Load(), SAVE_DONE);
    EXPECT_STREQ(data->profiles[0].name, "INTRUDER");
    // Read checks the length it is told, not just that of a file: one byte less than 70624 is
    // refused.
    EXPECT_EQ(data->Read(other.data(), 70623), SAVE_FAILED);
}

TEST_F(SaveDataTest, LoadedFieldsThatIndexTablesAreKeptInRange)
{
    BYTES content = FreshContent();
    const size_t at = ProfileAt(3);
    std::memset(&content[at], 'N', 22);              // no terminator at all
    std::memset(&content[RecordAt(1, 1, 1, 1) + 4], 'R', 12);
    Put32(content, at + 704, 3);                     // ball class
    Put32(content, at + 716, 9);                     // arcade row
    // Read takes the content directly, without the file and its checksum.
    ASSERT_EQ(data->Read(content.data(), int(content.size())), SAVE_DONE);
    // A profile name without an end is cut to 11 characters, while a record name without one
    // empties the whole row, as the next check shows.
    EXPECT_EQ(std::string(data->profiles[3].name), std::string(11, 'N'));
    EXPECT_STREQ(data->GetRecord(1, 1, 1, 1)->name, "") << "a name without its end is no record";
    // The class and the row index tables elsewhere, so values out of range become 0, and the log
    // names the value that was found.
    EXPECT_EQ(data->profiles[3].ballClass, 0);
    EXPECT_EQ(data->profiles[3].arcadeRow, 0);
    EXPECT_NE(Logged.find("ball class 3"), std::string::npos);
    EXPECT_NE(Logged.find("arcade row 9"), std::string::npos);

    PROFILE profile;
    profile.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(profile.name, "ABCDEFGHIJK");
    data->profiles[0].SetName("ABCDEFGHIJKLMNOP");
    // A record's name field has 12 bytes, so the 11 characters SetName keeps fit with their
    // terminator.
    EXPECT_EQ(data->InsertRecord(data->profiles[0], 5.0f, 0, 0, 0), 0);
    EXPECT_STREQ(data->GetRecord(0, 0, 0, 0)->name, "ABCDEFGHIJK");
}

// Entries that cannot be records, written into a save by hand with its sum
// made right: each comes back as an empty row (the places behind it move
// up), the load is said to have repaired them once, and nothing else of the
// save is lost. Zero and huge finite times are times; the largest float is
// how an empty row is stored.
TEST_F(SaveDataTest, DamagedRecordsComeBackAsEmptyRowsSaidOnce)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    struct CASE {
        const char* what;
        float time;
        std::string name; // up to 12 bytes as stored; 12 leave no terminator
        bool kept;
    } cases[] = {
        {"not a number", NaN, "Nan", false},
        {"plus infinity", Inf, "Inf", false},
        {"minus infinity", -Inf, "MInf", false},
        {"negative", -1.5f, "Neg", false},
        {"the smallest negative", -FLT_MIN, "Tiny", false},
        {"a name filling its field", 12.0f, "ABCDEFGHIJKL", false},
        {"a longest name with its end", 13.0f, "ABCDEFGHIJK", true},
        {"zero", 0.0f, "Zero", true},
        {"huge", 1e30f, "Huge", true},
    };
    BYTES content = FreshContent();
    std::memset(&content[ProfileAt(2)], 0, 22);
    PutS(content, ProfileAt(2), "Keeper");
    Put32(content, ProfileAt(2) + 708, 4321); // credits
    // Case i at place 1 of table (type i, theme 1, level 2), behind a good
    // record and ahead of another; and in the table of bests at (i % 8, i / 8).
    auto put = [&](size_t at, float time, const std::string& name) {
        // The name is written without a terminator. Shorter names end in the zeros already there;
        // one of 12 characters fills the field.
        PutF(content, at, time);
        for (size_t k = 0; k < name.size(); ++k) content[at + 4 + k] = uint8_t(name[k]);
    };
    // The nine cases use up the nine record types, one table each, so a tenth case would need
    // another place. In the bests, case 8 goes to theme 0, level 1.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        put(RecordAt(i, 1, 2, 0), 1.0f, "First");
        put(RecordAt(i, 1, 2, 1), cases[i].time, cases[i].name);
        put(RecordAt(i, 1, 2, 2), 99.0f, "Third");
        put(BestAt(0, i % 8, i / 8), cases[i].time, cases[i].name);
    }
    WriteSaveFile(content);
    ASSERT_EQ(data->Load(), SAVE_DONE);
    int emptied = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const CASE& c = cases[i];
        const RECORD_ENTRY* first = data->GetRecord(i, 1, 2, 0);
        const RECORD_ENTRY* second = data->GetRecord(i, 1, 2, 1);
        const RECORD_ENTRY* third = data->GetRecord(i, 1, 2, 2);
        const RECORD_ENTRY* best = data->GetBestRecord(0, i % 8, i / 8);
        EXPECT_STREQ(first->name, "First") << c.what;
        // Kept rows stay where they were stored: zero remains behind the 1.0 of the first place
        // and 1e30 ahead of 99, so a load does not sort the table.
        if (c.kept) {
            // Compares the bits, so a kept time must come back unchanged.
            EXPECT_EQ(std::memcmp(&second->time, &c.time, 4), 0) << c.what;
            EXPECT_EQ(second->name, c.name) << c.what;
            EXPECT_STREQ(third->name, "Third") << c.what;
            EXPECT_EQ(best->name, c.name) << c.what;
        } else {
            // Each damaged case was stored twice, in a type's table and in the bests. Six such
            // cases make 12 repaired entries.
            emptied += 2;
            EXPECT_STREQ(second->name, "Third") << c.what << ": the place behind moves up";
            EXPECT_EQ(second->time, 99.0f) << c.what;
            // After the third row has moved up, its old place must be empty and not hold a second
            // copy.
            EXPECT_EQ(third->time, FLT_MAX) << c.what;
            EXPECT_STREQ(third->name, "") << c.what;
            EXPECT_EQ(best->time, FLT_MAX) << c.what;
            EXPECT_STREQ(best->name, "") << c.what;
        }
    }
    const std::string said = "the save's records were repaired: " + std::to_string(emptied) + " damaged entries";
    EXPECT_NE(Logged.find(said), std::string::npos) << Logged;
    // The first and the last occurrence are the same, so the message appears exactly once.
    EXPECT_EQ(Logged.find("records were repaired"), Logged.rfind("records were repaired")) << "said once";
    EXPECT_STREQ(data->profiles[2].name, "Keeper");
    EXPECT_EQ(data->profiles[2].credits, 4321);

    // A save with nothing damaged, empty rows included, repairs nothing.
    Logged.clear();
    WriteSaveFile(FreshContent());
    ASSERT_EQ(data->Load(), SAVE_DONE);
    EXPECT_EQ(Logged.find("repaired"), std::string::npos) << Logged;
}

// Profile fields and volumes holding what the game never writes, each put
// into a save by hand with its sum made right: the field comes back as a
// fresh profile has it, the load says once how many fields it repaired and
// of which kinds, and the rest of the save is kept. The edges of what the
// game writes are kept as they are.
TEST_F(SaveDataTest, DamagedProfileFieldsAndVolumesGoBackToTheirDefaultsSaidOnce)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    const size_t p = ProfileAt(1);
    struct CASE {
        const char* what;
        size_t at;        // where the value is stored
        uint32_t stored;  // its bits
        // Reads the field back as a float, so one table can hold integer and float fields alike.
        // Even 2000000000 is exact as a float.
        float (*read)(const SAVE_DATA&);
        float want;
        const char* kind; // null when kept
    };
    auto bits = [](float f) { uint32_t v; std::memcpy(&v, &f, 4); return v; };
    auto credits = [](const SAVE_DATA& d) { return float(d.profiles[1].credits); };
    auto music = [](const SAVE_DATA& d) { return d.musicVolume; };
    auto effects = [](const SAVE_DATA& d) { return d.effectsVolume; };
    auto best = [](const SAVE_DATA& d) { return d.profiles[1].bestTime[9]; };
    auto shell = [](const SAVE_DATA& d) { return float(d.profiles[1].parts[0]); };
    auto body = [](const SAVE_DATA& d) { return float(d.profiles[1].parts[1]); };
    auto light = [](const SAVE_DATA& d) { return float(d.profiles[1].parts[4]); };
    auto load = [](const SAVE_DATA& d) { return d.profiles[1].attributes[2]; };
    auto specials = [](const SAVE_DATA& d) { return float(d.profiles[1].specialsCollected); };
    // Limits are tested from both sides where a range has an end: shell 12 stays and 13 goes back
    // to 0, bodywork 72 and 73 likewise, light 66 and 67. A volume goes back to 1, a best time to
    // the largest float, the other fields to 0.
    const CASE cases[] = {
        {"credits -5", p + 708, uint32_t(-5), credits, 0.0f, "credits"},
        {"credits the least int", p + 708, 0x80000000u, credits, 0.0f, "credits"},
        {"credits 0", p + 708, 0, credits, 0.0f, nullptr},
        {"credits many", p + 708, 2000000000u, credits, 2e9f, nullptr},
        {"music volume NaN", 4, bits(NaN), music, 1.0f, "music volume"},
        {"music volume 1.5", 4, bits(1.5f), music, 1.0f, "music volume"},
        {"music volume 0", 4, bits(0.0f), music, 0.0f, nullptr},
        {"effects volume NaN", 8, bits(NaN), effects, 1.0f, "effects volume"},
        {"effects volume -0.25", 8, bits(-0.25f), effects, 1.0f, "effects volume"},
        {"effects volume 0.6", 8, bits(0.6f), effects, 0.6f, nullptr},
        {"best time NaN", p + 144 + 4 * 9, bits(NaN), best, FLT_MAX, "best time"},
        {"best time -1", p + 144 + 4 * 9, bits(-1.0f), best, FLT_MAX, "best time"},
        {"best time infinite", p + 144 + 4 * 9, bits(Inf), best, FLT_MAX, "best time"},
        {"best time 0", p + 144 + 4 * 9, bits(0.0f), best, 0.0f, nullptr},
        {"shell 99", p + 336, 99, shell, 0.0f, "part"},
        {"shell 13", p + 336, 13, shell, 0.0f, "part"},
        {"shell 12, the last bonus shell", p + 336, 12, shell, 12.0f, nullptr},
        {"bodywork 73", p + 336 + 4, 73, body, 0.0f, "part"},
        {"bodywork 72, the last theme skin", p + 336 + 4, 72, body, 72.0f, nullptr},
        {"light -1", p + 336 + 16, uint32_t(-1), light, 0.0f, "part"},
        {"light 67", p + 336 + 16, 67, light, 0.0f, "part"},
        {"light 66", p + 336 + 16, 66, light, 66.0f, nullptr},
        {"attribute NaN", p + 356 + 8, bits(NaN), load, 0.0f, "attribute"},
        {"attribute 1.5", p + 356 + 8, bits(1.5f), load, 0.0f, "attribute"},
        {"attribute -0.1", p + 356 + 8, bits(-0.1f), load, 0.0f, "attribute"},
        {"attribute full", p + 356 + 8, bits(1.0f), load, 1.0f, nullptr},
        {"specials collected -3", p + 1896, uint32_t(-3), specials, 0.0f, "specials collected"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        BYTES content = FreshContent();
        std::memset(&content[ProfileAt(2)], 0, 22);
        PutS(content, ProfileAt(2), "Keeper");
        Put32(content, ProfileAt(2) + 708, 4321);
        // Written before the case's own value, so that a case about credits overwrites it.
        Put32(content, p + 708, 77); // credits: a case that damages another field keeps them
        PutF(content, RecordAt(0, 1, 2, 0), 5.0f);
        PutS(content, RecordAt(0, 1, 2, 0) + 4, "First");
        Put32(content, c.at, c.stored);
        WriteSaveFile(content);
        // Each case starts from defaults, so nothing loaded by the previous one can pass for a
        // result.
        data->Reset();
        Logged.clear();
        ASSERT_EQ(data->Load(), SAVE_DONE);
        const float got = c.read(*data);
        EXPECT_TRUE(got == c.want) << got;
        // The whole sentence is compared, with a count of 1, so a load that repaired a second
        // field would fail here.
        const std::string said = "SAVE_DATA: the save's profiles and volumes were repaired: 1 damaged fields set "
                                 "back to their defaults (" + std::string(c.kind ? c.kind : "") + ")\n";
        if (c.kind) {
            EXPECT_NE(Logged.find(said), std::string::npos) << Logged;
        } else {
            EXPECT_EQ(Logged.find("were repaired"), std::string::npos) << Logged;
        }
        EXPECT_STREQ(data->profiles[2].name, "Keeper");
        EXPECT_EQ(data->profiles[2].credits, 4321);
        if (c.at != p + 708) {
            EXPECT_EQ(data->profiles[1].credits, 77);
        }
        EXPECT_STREQ(data->GetRecord(0, 1, 2, 0)->name, "First");
    }

    // The damage as found in the field, all in one save: said once, each
    // kind named once.
    BYTES content = FreshContent();
    // Seven fields of six kinds: credits, two volumes, two best times, one part and one attribute.
    // The message counts the fields but names best time once. It lists the volumes last although
    // they come first in the save.
    Put32(content, p + 708, uint32_t(-5));
    PutF(content, 4, NaN);
    PutF(content, 8, NaN);
    PutF(content, p + 144, NaN);
    PutF(content, p + 144 + 4, NaN);
    Put32(content, p + 336 + 8, 99);
    PutF(content, p + 356, NaN);
    WriteSaveFile(content);
    Logged.clear();
    ASSERT_EQ(data->Load(), SAVE_DONE);
    EXPECT_NE(Logged.find("were repaired: 7 damaged fields set back to their defaults (credits, part, attribute, "
                          "best time, music volume, effects volume)"),
              std::string::npos)
        << Logged;
    EXPECT_EQ(Logged.find("were repaired"), Logged.rfind("were repaired")) << "said once";
    EXPECT_EQ(data->profiles[1].credits, 0);
    EXPECT_EQ(data->profiles[1].parts[2], 0);
}

// The packed bits carry no level marks, so they are dealt out by the counts loaded at the time,
// not by the sizes in the save. Level 2's bit 2 lies in byte 2. Once level 0 has 20 specials and
// takes bytes 0 to 2, that bit is read as its bit 16 + 2 = 18, and level 2 reads the empty byte
// behind it.
TEST_F(SaveDataTest, SpecialsCountsAtLoadTimeRule)
{
    PROFILE& p = data->profiles[0];
    p.specials[0].SetAt(9, true);  // level 0: 10 specials, bytes 0..1
    p.specials[2].SetAt(2, true);  // level 2: 3 specials, byte 2
    const BYTES saved = Content(*data);

    // Level 0 grows to 20 specials (3 bytes): it now takes level 2's byte too.
    WriteSpecials({{0, 20}, {2, 3}});
    // Takes over the new sizes; Read then fills the bits in.
    data->Reset();
    ASSERT_EQ(data->Read(saved.data(), int(saved.size())), SAVE_DONE);
    EXPECT_TRUE(p.specials[0].GetAt(9));
    EXPECT_TRUE(p.specials[0].GetAt(18)) << "level 2's byte read as level 0's third";
    EXPECT_FALSE(p.specials[2].GetAt(2));
    // The save says 10 for this level, but the size set by Reset stands.
    EXPECT_EQ(p.specials[0].bits, 20) << "loading keeps the sizes";
}

TEST_F(SaveDataTest, ProfileResetAndCopy)
{
    PROFILE& p = data->profiles[2];
    EXPECT_STREQ(p.name, "PLAYER 3");
    static const char* const names[] = {"ANN", "BEN", "CAT", "DAN"};
    // Stands in for the menu's texts. Reset(2) asks for id 32 and so gets CAT; without the hook
    // the name was PLAYER 3.
    ProfileNameText = [](int id) { return (id >= 30 && id < 34) ? names[id - 30] : "?"; };
    p.Reset(2);
    // The hook is a global, so it is taken out again for the tests that expect the default names.
    ProfileNameText = nullptr;
    EXPECT_STREQ(p.name, "CAT");
    EXPECT_EQ(p.planetUnlocked[0] + p.planetUnlocked[1], 2);
    EXPECT_EQ(p.planetUnlocked[2], 0);
    EXPECT_EQ(p.bonus, 1);
    EXPECT_EQ(p.specials[0].bits, 10);
    EXPECT_EQ(p.specials[1].bits, 0);
    EXPECT_EQ(p.bestTime[47], FLT_MAX);
    for (int block = 0; block < 5; ++block) EXPECT_EQ(p.reservedTable[block][0], 1);

    p.credits = 50;
    p.ballClass = 0;
    p.arcadeRow = 5;
    p.arcadeColumn = 4;
    p.specials[2].SetAt(0, true);
    // The size of one profile in the save.
    BYTES image(1900);
    p.Write(image.data());
    PROFILE copy;
    copy.Reset(0);
    // Set to something other than the 4 in the image, so that the check below can tell which of
    // the two remains.
    copy.arcadeColumn = 3;
    copy.Copy(image.data());
    EXPECT_STREQ(copy.name, "CAT");
    EXPECT_EQ(copy.credits, 50);
    EXPECT_EQ(copy.arcadeRow, 5);
    EXPECT_EQ(copy.arcadeColumn, 3) << "the column is not taken";
    EXPECT_TRUE(copy.specials[2].GetAt(0));

    // Reset clears what the copy brought.
    copy.Reset(1);
    EXPECT_EQ(copy.credits, 0);
    EXPECT_FALSE(copy.specials[2].GetAt(0));
    EXPECT_EQ(copy.arcadeColumn, 0);
}

TEST_F(SaveDataTest, InsertRecordPlacesBehindEqualTimesAndDropsTheLast)
{
    const PROFILE& p = data->profiles[0];
    auto table = [&] {
        std::vector<float> times;
        for (int place = 0; place < 9; ++place) times.push_back(data->GetRecord(4, 1, 2, place)->time);
        return times;
    };
    // Fills the nine places in order with 10 to 90. The return value is the place taken, or -1
    // when the time does not make the table.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data->InsertRecord(p, 10.0f * float(i + 1), 4, 1, 2), i);
    EXPECT_EQ(data->InsertRecord(p, 90.0f, 4, 1, 2), -1) << "equal to place 8";
    EXPECT_EQ(data->InsertRecord(p, 95.0f, 4, 1, 2), -1);
    EXPECT_EQ(table(), (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90}));

    data->profiles[1].SetName("TIE");
    // The table holds 30 at place 2, so an equal time goes behind it to place 3 and pushes the 90
    // out. The 1.0 entered next pushes out the 80.
    EXPECT_EQ(data->InsertRecord(data->profiles[1], 30.0f, 4, 1, 2), 3) << "behind the equal time";
    EXPECT_STREQ(data->GetRecord(4, 1, 2, 3)->name, "TIE");
    EXPECT_STREQ(data->GetRecord(4, 1, 2, 2)->name, "PLAYER 1");
    EXPECT_EQ(data->InsertRecord(p, 1.0f, 4, 1, 2), 0);
    EXPECT_EQ(table(), (std::vector<float>{1, 10, 20, 30, 30, 40, 50, 60, 70}));
    EXPECT_EQ(data->GetRecord(4, 1, 3, 0)->time, FLT_MAX) << "other levels untouched";

    // Each call here goes one past an end: type 9, theme 8, level 6, place 9 and class 1. None of
    // them may reach the tables.
    EXPECT_EQ(data->InsertRecord(p, 1.0f, 9, 0, 0), -1);
    EXPECT_EQ(data->InsertRecord(p, 1.0f, 0, 8, 0), -1) << "themes 8 and 9 have no records";
    EXPECT_EQ(data->GetRecord(0, 0, 6, 0), nullptr);
    EXPECT_EQ(data->GetRecord(0, 0, 0, 9), nullptr);
    EXPECT_EQ(data->GetBestRecord(1, 0, 0), nullptr) << "only class 0 has bests";
}

// StoreBestTime keeps two bests, the profile's own and the one shared by all profiles, and returns
// true only when the shared one improves. Theme 1, level 1 is index 1 * 6 + 1 = 7 in the profile's
// list.
TEST_F(SaveDataTest, BestTimesAndMedalBoundaries)
{
    PROFILE& p = data->profiles[0];
    EXPECT_TRUE(data->StoreBestTime(p, 70.0f, 1, 1));
    EXPECT_FALSE(data->StoreBestTime(p, 70.0f, 1, 1)) << "an equal time changes nothing";
    EXPECT_FALSE(data->StoreBestTime(data->profiles[1], 80.0f, 1, 1));
    EXPECT_EQ(data->profiles[1].bestTime[7], 80.0f) << "the profile's own best is kept";
    EXPECT_EQ(data->GetBestRecord(0, 1, 1)->time, 70.0f);
    EXPECT_STREQ(data->GetBestRecord(0, 1, 1)->name, "PLAYER 1");

    // Objective times at the defaults: 60/120/180 for class 0, 54/108/162
    // for class 1.
    struct CASE {
        float best;
        int ballClass;
        bool gold, silver, bronze, medal;
    } cases[] = {
        {59.99f, 0, true, false, false, true},  {60.0f, 0, false, true, false, true},
        {119.9f, 0, false, true, false, true},  {120.0f, 0, false, false, true, true},
        {180.0f, 0, false, false, false, false}, {FLT_MAX, 0, false, false, false, false},
        {54.0f, 1, false, true, false, true},   {53.0f, 1, true, false, false, true},
        {161.0f, 2, false, false, false, false}, {1.0f, 3, false, false, false, false},
    };
    for (const CASE& c : cases) {
        // Written straight into the profile, since the medal queries are given the profile and
        // judge its own time for theme 3, level 2.
        p.bestTime[3 * 6 + 2] = c.best;
        EXPECT_EQ(data->IsGold(p, c.ballClass, 3, 2), c.gold) << c.best << " class " << c.ballClass;
        EXPECT_EQ(data->IsSilver(p, c.ballClass, 3, 2), c.silver) << c.best << " class " << c.ballClass;
        EXPECT_EQ(data->IsBronze(p, c.ballClass, 3, 2), c.bronze) << c.best << " class " << c.ballClass;
        EXPECT_EQ(data->HasMedal(p, c.ballClass, 3, 2), c.medal) << c.best << " class " << c.ballClass;
    }
    // There are 8 themes, so theme 8 has no time to judge.
    EXPECT_FALSE(data->HasMedal(p, 0, 8, 0));
}

// Walks through the unlock rules as levels are completed. In the ladder, row r has r + 1 cells,
// and completing a cell opens the two below it, in the same column and the next.
TEST_F(SaveDataTest, UnlockQueriesFollowTheCurrentProfile)
{
    static int current = 0;
    // The queries ask this hook for the profile, so changing the static switches players in the
    // middle of the test.
    data->currentProfile = [] { return current; };
    current = 2;
    EXPECT_TRUE(data->IsEntryReachable(0, 0));
    for (int column = 0; column < 2; ++column) EXPECT_FALSE(data->IsEntryReachable(1, column));
    EXPECT_FALSE(data->IsEntryReachable(0, 1)) << "row 0 has one cell";
    EXPECT_FALSE(data->IsLevelUnlocked(0, 0));
    EXPECT_TRUE(data->IsLevelUnlocked(0, 2)) << "in no ladder cell";
    EXPECT_TRUE(data->IsFirstRowUnlocked(1));
    EXPECT_FALSE(data->IsFirstRowUnlocked(2));
    EXPECT_FALSE(data->IsFirstRowUnlocked(8));
    EXPECT_TRUE(data->IsBonusUnlocked(0));
    EXPECT_FALSE(data->IsBonusUnlocked(1));
    // Index 0 is the bonus flag and 1 to 48 are the career levels, so 49 is the first one outside.
    EXPECT_FALSE(data->IsBonusUnlocked(49));

    EXPECT_TRUE(data->MarkLevelComplete(4, 0, 0, 0, 0));
    EXPECT_TRUE(data->profiles[2].arcadeCompleted[0][0]);
    EXPECT_TRUE(data->IsLevelUnlocked(0, 0));
    EXPECT_TRUE(data->IsEntryReachable(1, 0));
    EXPECT_TRUE(data->IsEntryReachable(1, 1));
    EXPECT_FALSE(data->IsEntryReachable(2, 0));
    EXPECT_TRUE(data->MarkLevelComplete(4, 1, 2, 2, 2)); // the stored cell, whatever the level
    // Cell (2, 2) opens (3, 2) and (3, 3) but not (3, 1).
    EXPECT_TRUE(data->IsEntryReachable(3, 3));
    EXPECT_TRUE(data->IsEntryReachable(3, 2));
    EXPECT_FALSE(data->IsEntryReachable(3, 1));
    EXPECT_FALSE(data->MarkLevelComplete(4, 0, 0, 3, 4)) << "outside the ladder";
    // Type 3 marks a career level where type 4 marks a ladder cell; type 7 below marks nothing and
    // returns false.
    EXPECT_TRUE(data->MarkLevelComplete(3, 0, 0, 0, 0));
    EXPECT_TRUE(data->IsBonusUnlocked(1)) << "career level 0 is the byte after the bonus flag";
    EXPECT_FALSE(data->MarkLevelComplete(7, 0, 1, 0, 0));

    // Profile 0 has completed nothing, so the level that profile 2 opened is still closed here.
    current = 0;
    EXPECT_FALSE(data->IsLevelUnlocked(0, 0));
    AllLevelsUnlocked = true;
    EXPECT_TRUE(data->IsLevelUnlocked(0, 0));

    data->CollectSpecial(0, 0, 9);
    data->CollectSpecial(0, 0, 9);
    EXPECT_TRUE(data->IsSpecialCollected(0, 0, 9));
    EXPECT_EQ(data->GetSpecialCount(), 2) << "counted again when already set";
    EXPECT_FALSE(data->IsSpecialCollected(8, 0, 0));
    // Level 0 has ten specials in two bytes, and position 16 would need a third. Setting it is a
    // fatal error, not a silent write behind the array.
    EXPECT_EQ(Fatal([&] { data->CollectSpecial(0, 0, 16); }),
              "CBoolArray::SetAt memory overwrite.  Position 16.  Array size 2");
    // A number that fits no profile falls back to the first one.
    current = 7;
    EXPECT_EQ(&data->GetCurrentProfile(), &data->profiles[0]);
}

// Uses the global SaveData that the menus read, not a fixture's own copy, so the old volumes are
// kept and put back for other tests.
TEST(SaveDataVolumes, TheScreensPlayAtThePlayersVolumes)
{
    const float effects = SaveData.effectsVolume, music = SaveData.musicVolume;
    SaveData.effectsVolume = 0.25f;
    SaveData.musicVolume = 0.0f;
    EXPECT_EQ(MenuEffectsVolume(), 0.25f);
    EXPECT_EQ(MenuMusicVolume(), 0.0f);
    SaveData.effectsVolume = effects;
    SaveData.musicVolume = music;
}
