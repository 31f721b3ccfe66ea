#include "core/SaveStorage.h"

#include "FileTestSupport.h"
#include "TestEnvironment.h"
#include "core/FileSystem.h"
#include "core/Memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using BYTES = std::vector<uint8_t>;

std::string Logged;
void CollectLog(const char* text) { Logged += text; }

int FileErrors = 0;
// As the game's callback does, which draws a frame: errno is not what it was.
void CountFileError(int code, const char* text)
{
    (void)text;
    if (code == 6) ++FileErrors;
    errno = EAGAIN;
}

// Each test gets its own scratch folder as the current folder, with the
// per-user folder ($XDG_DATA_HOME) inside it.
struct SaveStorageTest : FileSystemTest {
    std::string savedData;
    bool hadData = false;

    void SetUp() override
    {
        FileSystemTest::SetUp();
        if (const char* v = std::getenv("XDG_DATA_HOME")) hadData = true, savedData = v;
        ::setenv("XDG_DATA_HOME", (root / "appdata").c_str(), 1);
        SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
        Logged.clear();
        FileErrors = 0;
    }
    void TearDown() override
    {
        SetLogSink(nullptr);
        if (hadData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
        FileSystemTest::TearDown();
    }
    static constexpr const char* SaveName = "appdata/harrowdel/kestrix/KESTRIX";
    fs::path SaveFile() { return root / SaveName; }
    static BYTES Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return BYTES(std::istreambuf_iterator<char>(in), {});
    }
};

} // namespace

TEST_F(SaveStorageTest, SaveWritesTheByteSumThenTheDataUnderTheUpperCasedName)
{
    EXPECT_EQ(std::string(SaveStorage.GetFolder()), (root / "appdata").string() + "\\harrowdel\\kestrix\\");
    EXPECT_EQ(SaveStorage.Check("anything", 0, nullptr, nullptr), SAVE_NO_FILE);
    const BYTES data = {0x01, 0x02, 0xFF};
    ASSERT_EQ(SaveStorage.Save("Kestrix", data.data(), 3), SAVE_DONE);
    EXPECT_EQ(Bytes(SaveFile()), (BYTES{0x02, 0x01, 0x00, 0x00, 0x01, 0x02, 0xFF}));
    EXPECT_EQ(std::distance(fs::directory_iterator(SaveFile().parent_path()), fs::directory_iterator()), 1)
        << "nothing but the save file is left behind";

    BYTES back(3);
    EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), 3), SAVE_DONE);
    EXPECT_EQ(back, data);
    int out1 = 5, out2 = 5;
    EXPECT_EQ(SaveStorage.Check("other name", 0, &out1, &out2), SAVE_PRESENT);
    EXPECT_EQ(out1, 0);
    EXPECT_EQ(out2, 0);
    EXPECT_EQ(SaveStorage.Check(nullptr, 0, &out1, &out2), SAVE_NO_NAME);
    EXPECT_EQ(out1, -1);
    EXPECT_EQ(out2, -1);
}

// Without a per-user folder nothing is kept: the current folder (the
// installation's) is neither written nor read, and the game plays on.
TEST_F(SaveStorageTest, WithoutAPerUserFolderNothingIsWrittenOrRead)
{
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_FALSE(SaveStorage.HasFolder());
    // Files there under the save's name are not the player's.
    const BYTES left = {16, 0, 0, 0, 7, 9};
    Write("Saves/KESTRIX", left);
    Write("KESTRIX", left);

    EXPECT_EQ(SaveStorage.Check("Kestrix", 0, nullptr, nullptr), SAVE_NO_FILE);
    BYTES back(2);
    EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), 2), SAVE_FAILED);
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(SaveStorage.CreateFolder(), SAVE_FAILED);
    EXPECT_EQ(SaveStorage.Save("Kestrix", data, 2), SAVE_FAILED);
    EXPECT_EQ(SaveStorage.Delete("Kestrix"), SAVE_DONE);
    EXPECT_EQ(Bytes(root / "Saves" / "KESTRIX"), left);
    EXPECT_EQ(Bytes(root / "KESTRIX"), left);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << "nothing new";
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Saves"), fs::directory_iterator()), 1);
}

// A per-user folder the player may not write in: the save fails, and
// stderr says which file or folder and why (the screen says only that it
// failed).
TEST_F(SaveStorageTest, AFolderThatRefusesTheSaveSaysWhichAndWhyOnStderr)
{
    struct CASE {
        const char* name;
        const char* readOnly; // the folder made read-only, below the scratch folder
        bool createFirst;     // CreateFolder first, as the save flow does for a first save
        std::string said;
    } cases[] = {
        {"the save's folder read-only", "appdata/harrowdel/kestrix", false,
         "SAVE_STORAGE::Save - Unable to write " + SaveFile().string() + " (Permission denied)"},
        {"the folder above it read-only", "appdata", true,
         "SAVE_STORAGE::CreateFolder - Unable to make the folder " + SaveFile().parent_path().string() +
             " (Permission denied)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "appdata");
        fs::create_directories(root / c.readOnly);
        fs::permissions(root / c.readOnly, fs::perms::owner_read | fs::perms::owner_exec);
        const fs::path said = root / "stderr.txt";
        std::ofstream{said};
        EXPECT_TRUE(AsOrdinaryUser({(root / c.readOnly).string(), said.string()}, [&] {
            if (!std::freopen(said.c_str(), "w", stderr)) return false;
            const uint8_t data[1] = {1};
            const bool created = !c.createFirst || SaveStorage.CreateFolder() == SAVE_FAILED;
            return created && SaveStorage.Save("Kestrix", data, 1) == SAVE_FAILED;
        }));
        const BYTES bytes = Bytes(said);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(c.said + "; the game is not saved\n"), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(SaveFile()));
        fs::permissions(root / c.readOnly, fs::perms::owner_all);
    }
}

TEST_F(SaveStorageTest, LoadRefusesWrongSizesAndChecksums)
{
    SetLogSink(CollectLog);
    ASSERT_EQ(SaveStorage.CreateFolder(), SAVE_DONE);
    EXPECT_EQ(SaveStorage.CreateFolder(), SAVE_DONE); // already there
    struct CASE {
        const char* name;
        BYTES file; // empty: no file at all
        int length;
        bool checksumLogged;
        const char* why; // what GetUnreadable says after the save's name
    } cases[] = {
        {"missing", {}, 3, false, "it is gone"},
        {"one byte long", {0x02, 0x01, 0, 0, 0x01, 0x02, 0xFF, 0x00}, 3, false, "it is 8 bytes long; a save is 7 bytes"},
        {"one byte short", {0x02, 0x01, 0, 0, 0x01, 0x02}, 3, false, "it is 6 bytes long; a save is 7 bytes"},
        {"data byte changed", {0x02, 0x01, 0, 0, 0x01, 0x03, 0xFF}, 3, true, "its checksum does not match its data"},
        {"sum byte changed", {0x02, 0x01, 0, 1, 0x01, 0x02, 0xFF}, 3, true, "its checksum does not match its data"},
        {"negative length", {0, 0, 0, 0}, -4, false, ""},
    };
    for (const CASE& c : cases) {
        fs::remove(SaveFile());
        if (!c.file.empty()) Write(SaveName, c.file);
        Logged.clear();
        BYTES data(8, 0xEE);
        EXPECT_EQ(SaveStorage.Load("Kestrix", data.data(), c.length), SAVE_FAILED) << c.name;
        EXPECT_EQ(SaveStorage.GetUnreadable(), c.why[0] ? SaveFile().string() + " (" + c.why + ")" : "") << c.name;
        EXPECT_EQ(Logged.find("  Checksum Error\n") != std::string::npos, c.checksumLogged) << c.name;
        if (!c.checksumLogged) {
            EXPECT_EQ(data, BYTES(8, 0xEE)) << c.name << ": nothing may be read";
        }
    }
    // An empty save is a valid one: sum 0, no data.
    Write(SaveName, BYTES{0, 0, 0, 0});
    EXPECT_EQ(SaveStorage.Load("Kestrix", nullptr, 0), SAVE_DONE);

    // Without the checksum a wrong sum is accepted, and a save stores 0.
    Write(SaveName, BYTES{0x02, 0x01, 0, 1, 0x01, 0x02, 0xFF});
    BYTES data(3, 0);
    EXPECT_EQ(SaveStorage.Load("Kestrix", data.data(), 3, false), SAVE_DONE);
    EXPECT_EQ(data, (BYTES{0x01, 0x02, 0xFF}));
    EXPECT_EQ(SaveStorage.Load("Kestrix", data.data(), 3, true), SAVE_FAILED);
    ASSERT_EQ(SaveStorage.Save("Kestrix", data.data(), 3, false), SAVE_DONE);
    EXPECT_EQ(SaveStorage.Load("Kestrix", data.data(), 3, false), SAVE_DONE);
    EXPECT_EQ(SaveStorage.Load("Kestrix", data.data(), 3), SAVE_FAILED);
}

TEST_F(SaveStorageTest, ASaveThatFailsMidwayLeavesTheOldFileWhole)
{
    // The game's save data is 70,624 bytes; the disk fills after 10,000.
    BYTES old(70624), next(70624);
    for (size_t i = 0; i < old.size(); ++i) old[i] = uint8_t(i * 7), next[i] = uint8_t(i * 13 + 1);
    ASSERT_EQ(SaveStorage.Save("Kestrix", old.data(), int(old.size())), SAVE_DONE);
    const BYTES before = Bytes(SaveFile());

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    FileSystem.FileErrorCallback = CountFileError;
    testing::internal::CaptureStderr();
    const int withCallback = SaveStorage.Save("Kestrix", next.data(), int(next.size()));
    const std::string said = testing::internal::GetCapturedStderr();
    FileSystem.FileErrorCallback = nullptr;
    const char* fatal = nullptr;
    try {
        SaveStorage.Save("Kestrix", next.data(), int(next.size()));
    } catch (const char* text) {
        fatal = text;
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(withCallback, SAVE_FAILED);
    EXPECT_GE(FileErrors, 1);
    EXPECT_NE(said.find("Unable to write " + SaveFile().string() + " (" + std::strerror(EFBIG) +
                        "); the game is not saved\n"),
              std::string::npos)
        << "the reason of the write that failed: " << said;
    EXPECT_NE(fatal, nullptr) << "without a callback the disk error is fatal";
    EXPECT_EQ(Bytes(SaveFile()), before);
    BYTES back(old.size());
    EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), int(back.size())), SAVE_DONE);
    EXPECT_EQ(back, old);

    // The next save that can complete replaces it.
    ASSERT_EQ(SaveStorage.Save("Kestrix", next.data(), int(next.size())), SAVE_DONE);
    EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), int(back.size())), SAVE_DONE);
    EXPECT_EQ(back, next);
    EXPECT_EQ(std::distance(fs::directory_iterator(SaveFile().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SaveStorageTest, AFolderThatCannotBeMadeFailsCleanly)
{
    Write("appdata", BYTES{1}); // a file where the per-user folder should be
    EXPECT_EQ(SaveStorage.CreateFolder(), SAVE_FAILED);
    const uint8_t data[1] = {1};
    EXPECT_EQ(SaveStorage.Save("Kestrix", data, 1), SAVE_FAILED);
}

TEST_F(SaveStorageTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    // Two saves of the game's size that differ in every byte; a child saves
    // them in turn until it is killed, at a different moment each time. Where
    // the kills land depends on the machine's speed; what is checked holds
    // wherever they land.
    BYTES first(70624), second(70624);
    for (size_t i = 0; i < first.size(); ++i) first[i] = uint8_t(i * 7), second[i] = uint8_t(i * 7 + 128);
    // How long one save takes here: the kills spread over two of them.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(SaveStorage.Save("Kestrix", first.data(), int(first.size())), SAVE_DONE);
    const long saveMicros = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - before)
                                     .count());
    for (int run = 0; run < 40; ++run) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            for (int n = 0;; ++n) {
                const BYTES& data = n % 2 ? first : second;
                // Tells the parent the first save begins.
                if (n == 0 && ::write(started[1], "s", 1) != 1) ::_exit(1);
                SaveStorage.Save("Kestrix", data.data(), int(data.size()));
            }
        }
        ::close(started[1]);
        char mark = 0;
        ASSERT_EQ(::read(started[0], &mark, 1), 1) << "the child never started saving";
        ::close(started[0]);
        ::usleep(useconds_t((long(run) * 7919) % (2 * saveMicros + 1)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        BYTES back(first.size());
        ASSERT_EQ(SaveStorage.Load("Kestrix", back.data(), int(back.size())), SAVE_DONE) << "run " << run;
        EXPECT_TRUE(back == first || back == second) << "run " << run;
    }
}

TEST_F(SaveStorageTest, ASaveKilledInTheMiddleOfItsWritingLeavesTheOldFileWhole)
{
    // The kill lands at a chosen byte, whatever the machine's speed: the child
    // may write only so many bytes to a file, and the write that would pass
    // them ends it (the default action of SIGXFSZ).
    BYTES old(70624), next(70624);
    for (size_t i = 0; i < old.size(); ++i) old[i] = uint8_t(i * 7), next[i] = uint8_t(i * 7 + 128);
    ASSERT_EQ(SaveStorage.Save("Kestrix", old.data(), int(old.size())), SAVE_DONE);
    const fs::path temporary = SaveFile().parent_path() / ".KESTRIX.kestrix-new";
    // Before the byte sum, inside it, after it, at a buffer's edge, halfway,
    // one byte short of whole.
    for (const rlim_t bytes : {rlim_t(0), rlim_t(2), rlim_t(4), rlim_t(4096), rlim_t(35314), rlim_t(70627)}) {
        SCOPED_TRACE(testing::Message() << "killed after " << bytes << " bytes");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            SaveStorage.Save("Kestrix", next.data(), int(next.size()));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
        ASSERT_TRUE(fs::exists(temporary)) << "the kill came before the save began writing";
        EXPECT_LE(fs::file_size(temporary), bytes);

        BYTES back(old.size());
        ASSERT_EQ(SaveStorage.Load("Kestrix", back.data(), int(back.size())), SAVE_DONE);
        EXPECT_EQ(back, old);
    }
    // The next save replaces the leftover temporary file and leaves none.
    ASSERT_EQ(SaveStorage.Save("Kestrix", next.data(), int(next.size())), SAVE_DONE);
    EXPECT_FALSE(fs::exists(temporary));
    BYTES back(next.size());
    EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), int(back.size())), SAVE_DONE);
    EXPECT_EQ(back, next);
}

TEST_F(SaveStorageTest, ADeleteThatCannotRemoveTheSaveSaysSo)
{
    // A folder under the save's name cannot be deleted as a file.
    fs::create_directories(SaveFile() / "inside");
    EXPECT_EQ(SaveStorage.Delete("Kestrix"), SAVE_FAILED);
    EXPECT_TRUE(fs::exists(SaveFile()));
    fs::remove_all(SaveFile());
    const uint8_t data[1] = {1};
    ASSERT_EQ(SaveStorage.Save("Kestrix", data, 1), SAVE_DONE);
    EXPECT_EQ(SaveStorage.Delete("Kestrix"), SAVE_DONE);
    EXPECT_FALSE(fs::exists(SaveFile()));
}

// The delete takes the file the save's reads and writes take, and no other:
// a file of the player's whose name differs from the save's only in case
// stays, and a save that cannot be deleted is said to stay even when such a
// file could have been.
TEST_F(SaveStorageTest, ADeleteRemovesTheSaveAndNothingBesideIt)
{
    struct CASE {
        const char* name;
        const char* beside; // the player's file
        bool saveIsAFolder;
        int result;
    } cases[] = {
        {"damaged save, the player's Kestrix beside", "Kestrix", false, SAVE_DONE},
        {"damaged save, the player's kestrix beside", "kestrix", false, SAVE_DONE},
        {"a folder in the save's place, the player's Kestrix beside", "Kestrix", true, SAVE_FAILED},
    };
    const fs::path folder = SaveFile().parent_path();
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "appdata");
        if (c.saveIsAFolder) fs::create_directories(SaveFile() / "inside");
        else Write(SaveName, BYTES(70000, 0x5A));
        Write(folder.lexically_relative(root) / c.beside, "the player's own");
        EXPECT_EQ(SaveStorage.Delete("Kestrix"), c.result);
        EXPECT_EQ(fs::exists(SaveFile()), c.result != SAVE_DONE);
        const BYTES kept = Bytes(folder / c.beside);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the player's own");
    }
}

// Files the player keeps beside the save, whatever they are called, outlive
// the first save and every save after it; only the save changes.
TEST_F(SaveStorageTest, AFileOfThePlayersBesideTheSaveOutlivesEverySave)
{
    const fs::path folder = SaveFile().parent_path();
    const BYTES old = {1, 2, 3}, next = {4, 5, 6};
    for (const char* name : {"Kestrix.tmp", "kestrix.tmp", "KESTRIX.TMP", ".Kestrix.kestrix-new"}) {
        for (const bool overAnOldSave : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (overAnOldSave ? ", over an old save" : ", the first save"));
            fs::remove_all(root / "appdata");
            if (overAnOldSave) {
                ASSERT_EQ(SaveStorage.Save("Kestrix", old.data(), 3), SAVE_DONE);
            }
            fs::create_directories(folder);
            Write(folder.lexically_relative(root) / name, "my own notes, not the game's");
            fs::last_write_time(folder / name, fs::last_write_time(folder / name) - std::chrono::hours(24));
            ASSERT_EQ(SaveStorage.Save("Kestrix", next.data(), 3), SAVE_DONE);
            BYTES back(3);
            EXPECT_EQ(SaveStorage.Load("Kestrix", back.data(), 3), SAVE_DONE);
            EXPECT_EQ(back, next);
            const BYTES notes = Bytes(folder / name);
            EXPECT_EQ(std::string(notes.begin(), notes.end()), "my own notes, not the game's");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
                << "the save and the player's file, nothing else";
        }
    }
}

// Something under the save's name that the player cannot read is no
// missing save: Check says so with the file and the reason, and no save
// writes over it, since it may be the only copy of the player's progress.
// The file closed to the player (mode 000, or another user's of mode 0600)
// is checked as an ordinary user ("nobody" when the tests run as root, who
// reads every file); a folder in the save's place and a link loop stand in
// the way of root as well.
TEST_F(SaveStorageTest, ASaveThatCannotBeReadIsSaidWithItsReasonAndNeverWrittenOver)
{
    const bool asRoot = ::geteuid() == 0;
    struct CASE {
        const char* name;
        bool needsRoot;       // another user's file can only be made as root
        bool handTheFile;     // the file becomes the player's
        void (*make)(const fs::path& save);
        const char* reason;   // null: no save there at all
    } cases[] = {
        {"a file closed to the player", false, true,
         [](const fs::path& save) {
             std::ofstream(save) << "the only copy";
             fs::permissions(save, fs::perms::none);
         },
         "Permission denied"},
        {"another user's file", true, false,
         [](const fs::path& save) {
             std::ofstream(save) << "the only copy";
             fs::permissions(save, fs::perms::owner_read | fs::perms::owner_write);
         },
         "Permission denied"},
        {"a folder in the save's place", false, false,
         [](const fs::path& save) { fs::create_directories(save / "inside"); }, "it is a folder"},
        {"a link loop", false, false, [](const fs::path& save) { fs::create_symlink(save.filename(), save); },
         "Too many levels of symbolic links"},
        {"a link that leads nowhere", false, false,
         [](const fs::path& save) { fs::create_symlink("gone", save); }, nullptr},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot) continue; // no other user's file to make
        fs::remove_all(root / "appdata");
        fs::create_directories(SaveFile().parent_path());
        c.make(SaveFile());
        const fs::path said = root / "stderr.txt";
        std::ofstream{said};
        std::vector<std::string> handed = {SaveFile().parent_path().string(), said.string()};
        if (c.handTheFile) handed.push_back(SaveFile().string());
        const std::string want = c.reason ? SaveFile().string() + " (" + c.reason + ")" : "";
        EXPECT_TRUE(AsOrdinaryUser(handed, [&] {
            if (!std::freopen(said.c_str(), "w", stderr)) return false;
            const int check = SaveStorage.Check("Kestrix", 0, nullptr, nullptr);
            const bool named = SaveStorage.GetUnreadable() == want;
            std::fprintf(stderr, "Check %d, \"%s\"\n", check, SaveStorage.GetUnreadable());
            const uint8_t data[1] = {1};
            const int saved = SaveStorage.Save("Kestrix", data, 1);
            return named && (c.reason ? check == SAVE_UNREADABLE && saved == SAVE_FAILED
                                      : check == SAVE_NO_FILE && saved == SAVE_DONE);
        }));
        const BYTES bytes = Bytes(said);
        const std::string text(bytes.begin(), bytes.end());
        if (!c.reason) continue;
        EXPECT_NE(text.find("SAVE_STORAGE::Save - The save " + want.substr(0, want.find(" (")) + " cannot be read (" +
                            c.reason + "): it is not written over; the game is not saved\n"),
                  std::string::npos)
            << text;
        // Left exactly as it was, and nothing beside it.
        const fs::file_status status = fs::symlink_status(SaveFile());
        if (fs::is_regular_file(status)) {
            fs::permissions(SaveFile(), fs::perms::owner_read);
            EXPECT_EQ(Bytes(SaveFile()), (BYTES{'t', 'h', 'e', ' ', 'o', 'n', 'l', 'y', ' ', 'c', 'o', 'p', 'y'}));
        } else {
            EXPECT_TRUE(fs::is_directory(status) || fs::is_symlink(status));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(SaveFile().parent_path()), fs::directory_iterator()), 1);
    }
}

// Whatever stands at the temporary file's name is never written through nor
// moved into the save's place, and is named with what it is; only a regular
// file of the player's own (left by a save cut off) is taken away. Run as
// an ordinary user ("nobody" when the tests run as root): root's own file
// is then another user's, and a folder closed to the player keeps a
// leftover there.
TEST_F(SaveStorageTest, WhatStandsAtTheTemporaryNameIsNamedAndNeverWrittenThrough)
{
    const bool asRoot = ::geteuid() == 0;
    const fs::path folder = SaveFile().parent_path(), temporary = folder / ".KESTRIX.kestrix-new";
    const fs::path notes = root / "notes.txt", nowhere = root / "gone";
    struct CASE {
        const char* name;
        bool needsRoot; // another user's file can only be made as root
        bool handed;    // what is made becomes the player's
        void (*make)(const fs::path& at, const fs::path& notes, const fs::path& nowhere);
        const char* why; // null: the save goes through
    } cases[] = {
        {"a link to the player's notes", false, false,
         [](const fs::path& at, const fs::path& to, const fs::path&) { fs::create_symlink(to, at); }, "is a link"},
        {"a link to nothing", false, false,
         [](const fs::path& at, const fs::path&, const fs::path& to) { fs::create_symlink(to, at); }, "is a link"},
        {"a folder", false, false,
         [](const fs::path& at, const fs::path&, const fs::path&) { fs::create_directories(at / "inside"); },
         "is a folder"},
        {"a FIFO", false, false,
         [](const fs::path& at, const fs::path&, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         "is not a regular file"},
        {"another user's file", true, false,
         [](const fs::path& at, const fs::path&, const fs::path&) { std::ofstream(at) << "not ours"; },
         "belongs to another user"},
        {"a file of ours left over", false, true,
         [](const fs::path& at, const fs::path&, const fs::path&) { std::ofstream(at) << "cut off"; }, nullptr},
        {"a file of ours we cannot remove", false, true,
         [](const fs::path& at, const fs::path&, const fs::path&) {
             std::ofstream(at) << "cut off";
             fs::permissions(at.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         "cannot be removed: Permission denied"},
    };
    const BYTES old = {1, 2, 3}, next = {4, 5, 6};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot) continue;
        if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(root / "appdata");
        fs::remove(nowhere);
        Write("notes.txt", "the player's notes");
        ASSERT_EQ(SaveStorage.Save("Kestrix", old.data(), 3), SAVE_DONE);
        const BYTES before = Bytes(SaveFile());
        c.make(temporary, notes, nowhere);
        const fs::path said = root / "stderr.txt";
        std::ofstream{said};
        std::vector<std::string> handed = {folder.string(), SaveFile().string(), said.string(), notes.string()};
        if (c.handed) handed.push_back(temporary.string());
        EXPECT_TRUE(AsOrdinaryUser(handed, [&] {
            if (!std::freopen(said.c_str(), "w", stderr)) return false;
            return SaveStorage.Save("Kestrix", next.data(), 3) == (c.why ? SAVE_FAILED : SAVE_DONE);
        }));
        const BYTES bytes = Bytes(said);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(Bytes(notes), (BYTES{'t', 'h', 'e', ' ', 'p', 'l', 'a', 'y', 'e', 'r', '\'', 's', ' ', 'n', 'o', 't',
                                       'e', 's'}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        EXPECT_FALSE(fs::is_symlink(SaveFile())) << "the save is never turned into a link";
        if (!c.why) {
            EXPECT_EQ(text, "");
            EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
            EXPECT_NE(Bytes(SaveFile()), before);
            continue;
        }
        EXPECT_EQ(text, "SAVE_STORAGE::Save - Unable to write " + SaveFile().string() + " (" + temporary.string() +
                            " " + c.why + "); the game is not saved\n");
        EXPECT_EQ(Bytes(SaveFile()), before) << "the old save is whole";
        EXPECT_TRUE(fs::exists(fs::symlink_status(temporary))) << "what stood there is left as it was";
    }
    fs::permissions(folder, fs::perms::owner_all);
}
