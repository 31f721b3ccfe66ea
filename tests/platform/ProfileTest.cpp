#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct ProfileTest : ::testing::Test {
    fs::path root;
    std::string file;

    void SetUp() override
    {
        root = fs::temp_directory_path() / ("profile-" + std::to_string(::getpid()));
        fs::create_directories(root);
        file = (root / "settings.ini").string();
    }
    void TearDown() override
    {
        ForgetPrivateProfiles();
        fs::remove_all(root);
    }

    void Put(const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    // The file on disk once the kept changes are written.
    std::string Get(const std::string& name = "settings.ini")
    {
        EXPECT_TRUE(FlushPrivateProfiles().empty());
        std::ifstream in(root / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Read(const char* section, const char* key, const char* fallback = "<default>")
    {
        char buffer[256];
        GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file.c_str());
        return buffer;
    }
};

// A file as another tool or a hand edit leaves it: a byte-order mark, CR LF
// and bare LF lines, blanks everywhere, odd case, comments, a repeated
// section and a repeated key.
const char* const HandEdited =
    "\xEF\xBB\xBF; written by hand\r\n"
    "  [ graphics ]  \r\n"
    "Width = 800\r\n"
    "\tHEIGHT\t=\t600\t\n"
    "gamma=\n"
    "Title = \"  quoted  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    ";Width=1\n"
    "no equals sign here\n"
    "width=999\n"
    "[System]\n"
    "Path=C:\\Games\\x=y\n"
    "[GRAPHICS]\n"
    "Depth=32\n";

} // namespace

TEST_F(ProfileTest, ReadsMatchSectionsAndKeysWithoutCaseAndIgnoreBlanks)
{
    Put(HandEdited);
    struct CASE {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Graphics", "width", "800"},       // the first of two equal keys
        {"GRAPHICS", "Height", "600"},      // tabs around key and value
        {"graphics", "Gamma", ""},          // present but empty: not the default
        {"Graphics", "Title", "  quoted  "}, // one pair of quotes removed, inner blanks kept
        {"Graphics", "Single", "x"},
        {"Graphics", "Half", "\"open"},     // unmatched quote stays
        {"Graphics", "Depth", "<default>"}, // only the first section of a name counts
        {"System", "Path", "C:\\Games\\x=y"}, // the first '=' splits
        {"System", "Width", "<default>"},
        {"Missing", "Width", "<default>"},
        {"Graphics", "no equals sign here", "<default>"},
        {"Graphics", ";Width", "<default>"}, // comments are never keys
    };
    for (const CASE& c : cases) EXPECT_EQ(Read(c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, MissingFileOrNullDefaultGivesDefaultOrEmpty)
{
    EXPECT_EQ(Read("Graphics", "Width", "640"), "640");
    char buffer[8] = "junk";
    EXPECT_EQ(GetPrivateProfileStringA("Graphics", "Width", nullptr, buffer, sizeof buffer, file.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ProfileTest, ValuesAreCutToTheBufferAndAlwaysTerminated)
{
    const std::string longValue(300, 'v');
    Put("[S]\nk=" + longValue + "\n");
    char buffer[256];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, sizeof buffer, file.c_str()), 255u);
    EXPECT_EQ(std::string(buffer), longValue.substr(0, 255));
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", small, sizeof small, file.c_str()), 3u);
    EXPECT_STREQ(small, "vvv");
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", small, 0, file.c_str()), 0u);
}

TEST_F(ProfileTest, IntegersTakeLeadingDigitsElseZero)
{
    Put("[N]\na=42\nb= -7\nc=0x1F\nd=12abc\ne=abc\nf=\ng=+3\nh=4294967295\ni=0xZ\n");
    struct CASE {
        const char* key;
        int32_t want;
    } cases[] = {
        {"a", 42}, {"b", -7}, {"c", 31}, {"d", 12}, {"e", 0},
        {"f", 99},   // empty counts as missing
        {"g", 3}, {"h", -1}, {"i", 0}, {"missing", 99},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, file.c_str()), c.want) << c.key;
}

TEST_F(ProfileTest, WritesReplaceInPlaceOrAppendAndKeepTheRestByteForByte)
{
    struct CASE {
        const char* name;
        const char* before; // null: no file yet
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, "Physics", "Gravity", "-9.81", "[Physics]\r\nGravity=-9.81\r\n"},
        {"in place, spacing kept", "[Graphics]\n  Width =  640  \n; note\n", "GRAPHICS", "width", "800",
         "[Graphics]\n  Width =  800  \n; note\n"},
        {"quoted value replaced", "[A]\nk=\"old\"\r\n", "A", "K", "new", "[A]\nk=new\r\n"},
        {"empty value filled", "[A]\nk=\nz=1\n", "A", "k", "5", "[A]\nk=5\nz=1\n"},
        {"new key after the section's last entry", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "a", "z", "3",
         "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"new key in an empty section", "[A]\n[B]\n", "B", "k", "v", "[A]\n[B]\nk=v\n"},
        {"new section, last line unterminated", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
        {"CR LF file keeps CR LF", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
        {"empty file", "", "S", "k", "", "[S]\r\nk=\r\n"},
    };
    for (const CASE& c : cases) {
        fs::remove(file);
        if (c.before) Put(c.before);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str())) << c.name;
        EXPECT_EQ(Get(), c.after) << c.name;
        EXPECT_EQ(Read(c.section, c.key), c.value) << c.name;
    }
}

// Keys saved one after another, in place and new, shorter, longer and
// empty, in the first section, a later one and a new one: after every write
// each key reads as a fresh reading of the kept text finds it.
TEST_F(ProfileTest, WritesOneAfterAnotherKeepEveryKeyReadable)
{
    Put(HandEdited);
    struct WRITE {
        const char* section;
        const char* key;
        const char* value;
    } writes[] = {
        {"graphics", "Width", "1024000"}, {"Graphics", "gamma", ""},       {"GRAPHICS", "height", "6"},
        {"graphics", "New", "value"},     {"System", "Path", "x"},         {"System", "Added", "a b"},
        {"graphics", "Width", ""},        {"graphics", "Spaced", " pad "}, {"Graphics", "Title", "t"},
        {"Fresh", "k", "1"},              {"graphics", "New", "longer than it was"},
        {"fresh", "k2", "2"},             {"System", "Added", "c"},        {"Graphics", "Single", "''"},
    };
    for (const WRITE& w : writes) {
        SCOPED_TRACE(std::string(w.section) + "/" + w.key + "=" + w.value);
        ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.value, file.c_str()));
        int entries = 0;
        for (const PROFILE_SECTION& section : GetPrivateProfileSectionsA(file.c_str()))
            for (const auto& [key, value] : section.entries) {
                std::string unquoted = value;
                if (unquoted.size() >= 2 && (unquoted[0] == '"' || unquoted[0] == '\'') && unquoted.back() == unquoted[0])
                    unquoted = unquoted.substr(1, unquoted.size() - 2);
                EXPECT_EQ(Read(section.name.c_str(), key.c_str()), unquoted) << section.name << "/" << key;
                ++entries;
            }
        EXPECT_GE(entries, 7);
    }
}

// Inside a batch a file is looked up and checked once (forgetting the kept
// files starts again); the first read after the batch sees the file as it is.
TEST_F(ProfileTest, ABatchChecksEachFileOnce)
{
    Put("[A]\nx=1\n");
    BeginProfileBatch();
    EXPECT_EQ(Read("A", "x"), "1");
    Put("[A]\nx=22\n");
    EXPECT_EQ(Read("A", "x"), "1");
    ForgetPrivateProfiles();
    EXPECT_EQ(Read("A", "x"), "22");
    EndProfileBatch();
    Put("[A]\nx=333\n");
    EXPECT_EQ(Read("A", "x"), "333");
}

TEST_F(ProfileTest, FileNameIsMatchedWithoutCaseAndBackslashesWork)
{
    Put("[Graphics]\nWidth=800\n");
    const std::string other = root.string() + "\\SETTINGS.ini";
    char buffer[16];
    GetPrivateProfileStringA("Graphics", "Width", "", buffer, sizeof buffer, other.c_str());
    EXPECT_STREQ(buffer, "800");
    EXPECT_TRUE(WritePrivateProfileStringA("Graphics", "Width", "1024", other.c_str()));
    EXPECT_EQ(Get(), "[Graphics]\nWidth=1024\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, WriteIntoAMissingFolderFailsAndCreatesNothing)
{
    const std::string inMissing = (root / "no" / "such" / "x.ini").string();
    bool written = WritePrivateProfileStringA("S", "k", "v", inMissing.c_str());
    EXPECT_EQ(errno, ENOENT) << "why, for the caller to say";
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(root / "no"));
    written = WritePrivateProfileStringA("S", nullptr, "v", file.c_str());
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileTest, AFileThatCannotBeReadIsNotReplaced)
{
    Put("[Graphics]\nWidth=800\n");
    fs::permissions(file, fs::perms::owner_write);
    const bool refused = AsOrdinaryUser({root.string(), file}, [this] {
        return !WritePrivateProfileStringA("Graphics", "Height", "600", file.c_str());
    });
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Get(), "[Graphics]\nWidth=800\n");
}

TEST_F(ProfileTest, WritesStayInMemoryUntilOneFlushWritesTheFileWhole)
{
    Put("[A]\nx=1\n");
    EXPECT_EQ(Read("A", "x"), "1");
    for (const char* key : {"y", "z", "x"}) EXPECT_TRUE(WritePrivateProfileStringA("A", key, "2", file.c_str()));
    std::ifstream before(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "[A]\nx=1\n") << "nothing written yet";
    EXPECT_EQ(Read("A", "y"), "2"); // reads see the kept changes
    EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_EQ(Get(), "[A]\nx=2\ny=2\nz=2\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(ProfileTest, AFileChangedOnDiskIsReadAgainEvenWithinOneClockTick)
{
    // Same size, same second, maybe the same file time: the content decides.
    for (const char* value : {"1", "2", "3"}) {
        Put(std::string("[A]\nx=") + value + "\n");
        EXPECT_EQ(Read("A", "x"), value);
    }
    fs::remove(file);
    EXPECT_EQ(Read("A", "x"), "<default>");
}

TEST_F(ProfileTest, AFailedFlushNamesTheFileKeepsTheOldOneAndTheChanges)
{
    const fs::path folder = root / "gone";
    fs::create_directories(folder);
    const std::string inFolder = (folder / "x.ini").string();
    std::ofstream(inFolder) << "[A]\nx=1\n";
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", inFolder.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "3", file.c_str()));
    fs::remove_all(folder); // as a removed disk or a folder made read-only
    const std::vector<PROFILE_WRITE_FAILURE> failures = FlushPrivateProfiles();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, inFolder);
    EXPECT_EQ(failures[0].error, ENOENT);
    std::ifstream other(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "[A]\r\nx=3\r\n")
        << "the other file was written all the same";
    char buffer[8];
    GetPrivateProfileStringA("A", "x", "", buffer, sizeof buffer, inFolder.c_str());
    EXPECT_STREQ(buffer, "2");
}

// A file of exactly the largest size read takes a write that makes it one
// byte larger in memory, but the flush does not write it: the reader would
// refuse that file at every later start. The file on disk stays as it was
// and is read afresh; a write that brings the text back within the bound is
// written.
TEST_F(ProfileTest, AFlushThatWouldPassTheReadersBoundLeavesTheFileAsItWas)
{
    std::string text = "[A]\nx=1\n;";
    text.append(size_t(LARGEST_SETTINGS_FILE) - text.size() - 1, 'p');
    text += '\n';
    Put(text);
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "22", file.c_str()));
    EXPECT_EQ(Read("A", "x"), "22") << "reads during the run see the write";
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str()));
    EXPECT_EQ(errno, EFBIG);
    for (int flush = 0; flush < 2; ++flush) {
        const std::vector<PROFILE_WRITE_FAILURE> failures = FlushPrivateProfiles();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, file);
        EXPECT_EQ(failures[0].error, EFBIG);
        EXPECT_EQ(failures[0].tooLarge, LARGEST_SETTINGS_FILE + 1);
    }
    EXPECT_EQ(Read("A", "x"), "22") << "the change is still kept";
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == text) << "the file on disk is as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1) << "nothing left beside it";

    ForgetPrivateProfiles(); // the next start
    EXPECT_EQ(WhyPrivateProfileUnreadable(file.c_str()), "");
    EXPECT_EQ(Read("A", "x"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "3", file.c_str()));
    text[6] = '3';
    EXPECT_TRUE(Get() == text) << "a text of exactly the bound is written";
}

// A write cut off in an earlier run (killed, its file size limit reached)
// left its temporary file: the next write deletes it, and only it. A newer
// one (a writer at work), another file's, another name's and a folder stay,
// and so does every copy the player keeps beside the file, however old and
// whatever six letters or digits end its name. The same for the settings
// and the specials.
TEST_F(ProfileTest, AWriteDeletesTheTemporaryFilesACutOffWriteLeftAndNothingElse)
{
    struct CASE {
        const char* name; // "*" stands for the file's name
        bool old;         // last changed before the run began
        bool deleted;
    } cases[] = {
        {".*.kestrix-new-a1B2c3", true, true},
        {".*.kestrix-new-Zz9999", true, true},
        {".*.kestrix-new-fresh1", false, false},
        {".*.kestrix-new-toolong1", true, false},
        {".*.kestrix-new-ab-cde", true, false},
        {".other.ini.kestrix-new-a1B2c3", true, false},
        {"*.kestrix-new-a1B2c3", true, false},
        {"*.backup", true, false},
        {"*.before", true, false},
        {"*.2024v1", true, false},
        {"*.a1B2c3", true, false},
        {".*.a1B2c3", true, false},
    };
    for (const char* base : {"KESTRIX.INI", "Special.ini"}) {
        SCOPED_TRACE(base);
        ForgetPrivateProfiles();
        fs::remove_all(root);
        fs::create_directories(root);
        file = (root / base).string();
        Put("[A]\nx=1\n");
        std::vector<std::string> kept = {base, std::string(".") + base + ".kestrix-new-folder"};
        fs::create_directories(root / kept.back());
        for (const CASE& c : cases) {
            std::string name = c.name;
            if (name.find('*') != std::string::npos) name.replace(name.find('*'), 1, base);
            std::ofstream(root / name, std::ios::binary) << "[A]\nx=";
            if (c.old) fs::last_write_time(root / name, fs::last_write_time(root / name) - std::chrono::hours(24));
            if (!c.deleted) kept.push_back(name);
        }
        EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", file.c_str()));
        EXPECT_EQ(Get(base), "[A]\nx=2\n");
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(left, kept);
    }
}

// Writes made together leave the text, the pending changes and the index
// that the same writes made one by one leave: on files of every kind of
// line end, with repeated and odd sections, and writes that add keys to
// sections there and new ones and write over values of every length, in
// file order and against it (the run made in one pass), mixed with names
// that do not read back, an empty value written behind blanks and keys
// written twice (which end the run). A write after them, and the file
// changed on disk under the pending writes, land in the same place both
// ways.
TEST_F(ProfileTest, WritesTogetherLeaveWhatTheSameWritesOneByOneLeave)
{
    const std::string texts[] = {
        HandEdited,
        "",
        "[A]\nx=1",                             // last line without its line end
        "[A]\rx=1\r[B]\ry=2\r",                 // CR alone: one line
        "[A]\r\nx=1\r\n\r\n; c\r\n[B]\r\n[a]\r\nz=3\r\n",
        "x=0\n[A]\n  k =  v  \nk2=\n[B]\n[C]\nq\n",
        "\xEF\xBB\xBF[A]\nx=1\n[B]\ny=\"2\"\n",
        "[s0]\n[s1]\n[s2]\n[s3]\n",
        "[A]\n\x01\n[x]\n\x01\n[x]\nk=\n",
        "[A]\r\nx = 1 \r\nk=  22\r\n[B]\r\ny=\r\n[C]\r\nc=c\r\n",
    };
    using W = PROFILE_WRITE;
    const std::vector<std::vector<W>> batches = {
        {{"A", "new", "1"}, {"B", "new", "2"}, {"Fresh", "k", "v"}, {"a", "New2", ""}, {"fresh", "k2", "x y"},
         {"Other", "o", "="}},
        {{"s2", "k", "1"}, {"s0", "k", "2"}, {"s2", "j", "3"}, {"Z", "z", "4"}, {"s0", "K", "5"}, {"Z", "z", "6"}},
        {{"A", "x", "9"}, {"A", "k", ""}, {"A", "added", "a"}, {"Graphics", "Width", ""}, {"New", "n", "1"},
         {"graphics", "Spaced", " pad "}, {"B", "b", "1"}},
        {{"a]b", "k", "1"}, {"A", "k", "line\nbreak"}, {"A", "k3", "3"}, {"", "empty", "section"}, {"C", "c", "c"}},
        {{"A", "k", ""}, {"Later", "l", "1"}, {"A", "k", "back"}, {"Later", "m", "2"}},
        {{"B", "y", "longer value"}, {"A", "x", ""}, {"A", "k", "vv"}, {"A", "added", "1"}, {"B", "y2", "2"},
         {"C", "c", "cc"}, {"a", "FIRST", "over"}, {"New", "n", ""}, {"B", "y", "3"}, {"C", "c", ""}},
        {{"C", "c", ""}, {"A", "x", "1"}, {"A", "k", ""}, {"New", "n", "1"}, {"A", "k", "back"}, {"B", "y", "4"}},
    };
    int cases = 0;
    for (size_t t = 0; t < std::size(texts); ++t)
        for (size_t b = 0; b < batches.size(); ++b) {
            SCOPED_TRACE("text " + std::to_string(t) + ", writes " + std::to_string(b));
            std::string alone[3], together[3];
            for (const bool batch : {false, true}) {
                std::string* seen = batch ? together : alone;
                ForgetPrivateProfiles();
                Put(texts[t]);
                EXPECT_TRUE(WritePrivateProfileStringA("A", "first", "written alone", file.c_str()));
                if (batch) {
                    EXPECT_TRUE(WritePrivateProfileStrings(file.c_str(), batches[b]));
                } else {
                    for (const W& w : batches[b])
                        EXPECT_TRUE(WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), w.value.c_str(),
                                                               file.c_str()));
                }
                seen[0] = GetPrivateProfileText(file.c_str()).value_or("<none>");
                // Where the index says each key is, a write after them finds it.
                for (const W& w : batches[b])
                    EXPECT_TRUE(WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(), "again", file.c_str()));
                EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "last", file.c_str()));
                seen[1] = GetPrivateProfileText(file.c_str()).value_or("<none>");
                Put(texts[t] + "\n[Hand]\nh=1\n"); // the pending writes are made again on this
                seen[2] = Get();
                ++cases;
            }
            for (int i = 0; i < 3; ++i) EXPECT_EQ(together[i], alone[i]) << "step " << i;
        }
    EXPECT_EQ(cases, int(std::size(texts) * batches.size() * 2));
}
