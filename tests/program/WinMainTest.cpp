#include "program/WinMain.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/GraphicsNull.h"
#include "platform/Input.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "render/sprites/Language.h"

#include "GameTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> Events;
void Record(const char* text) { Events.push_back(text); }

struct EntryTest : ::testing::Test {
    void SetUp() override
    {
        Events.clear();
        SetLogSink(Record);
    }
    void TearDown() override { SetLogSink(nullptr); }
};

void Shutdown() { Events.push_back("shutdown"); }

} // namespace

TEST_F(EntryTest, FatalErrorIsLoggedShownAndFollowedByShutdown)
{
    testing::internal::CaptureStderr();
    int code = RunGuarded([] { FatalError("FILE_SYSTEM::Load - File %s not found\n", "X.BIN"); }, Shutdown);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0], "Hopwell has exited on an exception: FILE_SYSTEM::Load - File X.BIN not found\n\n");
    EXPECT_EQ(Events[1], "shutdown");
    // Unattended, the box goes to stderr instead of blocking.
    EXPECT_NE(shown.find("Hopwell::Terminate: FILE_SYSTEM::Load - File X.BIN not found"), std::string::npos);
}

TEST_F(EntryTest, ClosedWindowEndsNormallyThroughTheSameHandler)
{
    testing::internal::CaptureStderr();
    int code = RunGuarded([] { throw "USER EXITED"; }, Shutdown);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Hopwell::Terminate"), std::string::npos)
        << "a close the player asked for shows no box";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Events.back(), "shutdown");
}

TEST_F(EntryTest, NormalExitShutsDownWithoutAMessage)
{
    EXPECT_EQ(RunGuarded([] {}, Shutdown), 0);
    EXPECT_EQ(Events, std::vector<std::string>{"shutdown"});
}

TEST_F(EntryTest, AnythingElseThrownIsShownAndFollowedByShutdown)
{
    testing::internal::CaptureStderr();
    int code = RunGuarded([] { throw std::bad_alloc(); }, Shutdown);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Events.back(), "shutdown");
    EXPECT_NE(shown.find("Hopwell::Terminate: Unexpected exception: std::bad_alloc"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunGuarded([] { throw 7; }, Shutdown), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Hopwell::Terminate: Unexpected exception"),
              std::string::npos);
    EXPECT_EQ(Events.back(), "shutdown");
}

// The engine's shut-down writes the settings, and the program writes them
// again after it: a disk that takes neither hears of it once.
TEST_F(EntryTest, ASaveThatFailsAtTheEndIsSaidOnce)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("settings-once-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "KESTRIX.INI").string();
    ASSERT_TRUE(platform::WritePrivateProfileStringA("Settings", "A", "1", file.c_str()));
    std::filesystem::remove_all(folder); // nowhere to write to
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunGuarded([] {}, [] { SaveSettingsFiles(); }), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    const size_t at = said.find("The settings could not be saved to " + file);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("could not be saved", at + 20), std::string::npos) << "once: " << said;
    platform::ForgetPrivateProfiles();
}

// A lock file the player may not open (left by a run with other rights)
// is no running copy: the program names it and why, and does not start.
// As root the check runs as "nobody", for whom root's file is closed.
TEST(SingleInstanceLock, ALockThatCannotBeTakenIsSaidAsWhatItIsNotAsASecondCopy)
{
    namespace fs = std::filesystem;
    const fs::path runtime = fs::temp_directory_path() / ("lock-refused-" + std::to_string(::getpid()));
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    const fs::path lock = runtime / "Kestrix_PC.lock", said = runtime / "stderr.txt";
    std::ofstream(lock) << "";
    fs::permissions(lock, fs::perms::none);
    fs::permissions(runtime, fs::perms::owner_all); // a runtime folder is the user's alone
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int code = -1;
    const bool ran = AsOrdinaryUser({runtime.string()}, [&] {
        const int kept = ::dup(2), out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 2);
        char name[] = "kestrix";
        char* argv[] = {name, nullptr};
        code = WinMain(1, argv);
        ::dup2(kept, 2);
        ::close(out);
        ::close(kept);
        return code == 1;
    });
    if (old) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    const std::string text = game_test::INSTALLATION::Read(said);
    fs::remove_all(runtime);
    EXPECT_TRUE(ran) << "exit status 1, not 0: " << text;
    EXPECT_NE(text.find("The single-instance lock " + lock.string() + " cannot be taken: Permission denied"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("already running"), std::string::npos) << text;
}

// Where another user holds the only place left for the lock (a shared
// runtime folder with a lock file of theirs in it, or the name of the
// player's folder in the temporary folder taken first) the game still
// starts: a shared runtime folder is passed over for the player's own
// folder, and with no place of the player's left the game runs without the
// lock and says why. Each start runs in a child process, as "nobody" when
// the tests run as root, over the null devices; it ends soon after for want
// of its data files, which is no matter here: it got past the lock.
TEST(SingleInstanceLock, AnotherUsersHoldOnTheLocksPlaceDoesNotStopTheGame)
{
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    const std::string player = std::to_string(root ? 65534 : ::geteuid());
    const fs::path scratch = fs::temp_directory_path() / ("lock-taken-" + std::to_string(::getpid()));
    const fs::path shared = scratch / "shared", temporary = scratch / "temporary", install = scratch / "install";
    const fs::path own = temporary / ("kestrix-" + player);
    const fs::perms openToAll = fs::perms::all | fs::perms::sticky_bit;
    struct CASE {
        const char* what;
        bool needsRoot; // another user's folder can only be made as root
        std::function<void()> make;
        std::string said; // on stderr, empty: nothing about the lock
    } cases[] = {
        {"a shared runtime folder where another copy holds the lock", false,
         [&] {
             fs::create_directories(shared);
             fs::permissions(shared, openToAll);
             setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
         },
         ""},
        {"another user's folder in the place of the player's", true,
         [&] {
             fs::create_directories(own);
             fs::permissions(own, fs::perms::owner_all);
         },
         "its folder " + own.string() + " belongs to another user (user id 0)"},
        {"a link in the place of the player's folder", false,
         [&] { fs::create_directory_symlink(shared, own); }, "its folder " + own.string() + " is a link"},
    };
    const char* const VARIABLES[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "XDG_DATA_HOME"};
    std::vector<std::pair<bool, std::string>> previous;
    for (const char* name : VARIABLES) {
        const char* old = std::getenv(name);
        previous.emplace_back(old != nullptr, old ? old : "");
    }
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;
        fs::remove_all(scratch);
        for (const fs::path& folder : {scratch / "data", install, temporary, shared}) {
            fs::create_directories(folder);
            fs::permissions(folder, openToAll);
        }
        setenv("XDG_RUNTIME_DIR", (scratch / "gone").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch / "gone" / "cache").c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        c.make();
        // Another user's copy holding its lock in the shared runtime folder.
        const fs::path held = shared / "Kestrix_PC.lock";
        const int holder = ::open(held.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(holder, 0);
        ::fchmod(holder, 0666);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const std::string result = InChildWithin(HANG_SECONDS, [&] {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("(cannot become nobody)");
            if (::chdir(install.c_str()) != 0) return std::string("(no installation folder)");
            platform::NULL_GRAPHICS_SCRIPT script;
            script.adapters.clear();
            platform::UseNullGraphics(&script);
            platform::UseNullWindowsForTesting(true);
            platform::UseVirtualInputOnly(true);
            Events.clear();
            SetLogSink(Record);
            char name[] = "kestrix";
            char* argv[] = {name, nullptr};
            testing::internal::CaptureStderr();
            WinMain(1, argv);
            const std::string told = testing::internal::GetCapturedStderr();
            const bool started = std::find(Events.begin(), Events.end(), "Starting Game\n") != Events.end();
            return std::string(started ? "started" : "not started") + "|" + told;
        });
        ::close(holder);
        EXPECT_EQ(result.rfind("started|", 0), 0u) << result;
        EXPECT_EQ(result.find("already running"), std::string::npos) << result;
        EXPECT_EQ(result.find("does not start"), std::string::npos) << result;
        const std::string lockLine = "The single-instance lock " + (own / "Kestrix_PC.lock").string();
        if (c.said.empty()) EXPECT_EQ(result.find("single-instance lock"), std::string::npos) << result;
        else EXPECT_NE(result.find(lockLine + " cannot be made (" + c.said + "); a second copy will not be stopped\n"),
                       std::string::npos)
            << result;
    }
    for (size_t i = 0; i < previous.size(); ++i)
        if (previous[i].first) setenv(VARIABLES[i], previous[i].second.c_str(), 1);
        else unsetenv(VARIABLES[i]);
    fs::remove_all(scratch);
}

TEST(Language, TheFirstLowerCaseLAndItsDigitChooseTheTable)
{
    struct CASE {
        const char* commandLine;
        int system;
        const char* file;
        int slot;
    };
    const CASE cases[] = {
        {"/l1", LANGUAGE_GERMAN, "Language\\English.txf", 0},
        {"/l2", LANGUAGE_ENGLISH, "Language\\French.txf", 1},
        {"/l3", LANGUAGE_ENGLISH, "Language\\German.txf", 2},
        {"/l4", LANGUAGE_ENGLISH, "Language\\Italian.txf", 4},
        {"/l5", LANGUAGE_ENGLISH, "Language\\Spanish.txf", 3},
        {"/l9", LANGUAGE_FRENCH, "Language\\English.txf", 0},
        {"/lx", LANGUAGE_FRENCH, "Language\\English.txf", 0},
        {"/L3", LANGUAGE_SPANISH, "Language\\Spanish.txf", 3}, // no lower-case l: the system decides
        {"", LANGUAGE_ITALIAN, "Language\\Italian.txf", 4},
        {"", LANGUAGE_DUTCH, "Language\\English.txf", 0},
        {"/Dl3", LANGUAGE_ENGLISH, "Language\\German.txf", 2},
        {"/fullscreen l2", LANGUAGE_ENGLISH, "Language\\English.txf", 0}, // the l of "fullscreen" decides
        {"/l", LANGUAGE_GERMAN, "Language\\English.txf", 0},
    };
    for (const CASE& c : cases) {
        LANGUAGE_TABLE_FILE table = LanguageTableFor(LanguageFromCommandLine(c.commandLine, c.system));
        EXPECT_STREQ(table.fileName, c.file) << c.commandLine;
        EXPECT_EQ(table.slot, c.slot) << c.commandLine;
    }
}

TEST(DebugSwitch, OnlyTheSwitchItself)
{
    for (const char* on : {"/d", "/D", "/l2 /d", "/d /l2"}) EXPECT_TRUE(HasDebugSwitch(on)) << on;
    for (const char* off : {"", "/dx", "a/d", "/l2", "d"}) EXPECT_FALSE(HasDebugSwitch(off)) << off;
}

struct SettingsFileTest : ::testing::Test {
    game_test::INSTALLATION files{"settings-copy"};
    std::filesystem::path oldFolder;
    void SetUp() override
    {
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(files.install());
        setenv("XDG_DATA_HOME", files.data().c_str(), 1);
        FileSystem.ClearPaths();
        FileSystem.Path(".");
    }
    void TearDown() override
    {
        FileSystem.ClearPaths();
        IniBasePath[0] = '\0';
        SetSettingsReadOnly(false);
        unsetenv("XDG_DATA_HOME");
        std::filesystem::current_path(oldFolder);
    }
};

TEST_F(SettingsFileTest, TheFirstStartCopiesExactlyTheInstallationsBytes)
{
    // Either line end, blank lines and comments: nothing added, nothing lost.
    const std::string original = "[Settings]\r\nA=1\n\r\n; a comment\nB=2\r\n";
    files.Write("KESTRIX.INI", original);
    ChooseSettingsFile();
    EXPECT_EQ(std::string(IniBasePath), files.data().string() + "\\harrowdel\\kestrix\\KESTRIX.INI");
    EXPECT_EQ(game_test::INSTALLATION::Read(files.userSettings()), original);
    // Later starts keep the per-user file as it is.
    files.Write("KESTRIX.INI", "[Settings]\nchanged\n");
    ChooseSettingsFile();
    EXPECT_EQ(game_test::INSTALLATION::Read(files.userSettings()), original);
    EXPECT_FALSE(SettingsReadOnly());
    // No per-user folder to be had: the installation's file, read-only,
    // and the player is told once.
    std::filesystem::remove_all(files.data());
    std::ofstream(files.data()) << "a file where the folder should be";
    testing::internal::CaptureStderr();
    ChooseSettingsFile();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(IniBasePath, "KESTRIX.INI");
    EXPECT_TRUE(SettingsReadOnly());
    const size_t said = told.find("changes will not be saved");
    EXPECT_NE(said, std::string::npos) << told;
    EXPECT_EQ(told.find("changes will not be saved", said + 1), std::string::npos) << "once: " << told;
}

size_t LargestAllocation = 0;
void* CountingAllocate(size_t size)
{
    LargestAllocation = std::max(LargestAllocation, size);
    return std::malloc(size);
}

// The first start's copy takes no block the size of the file: a settings
// file near the 2 GiB a handle can address copies as a small one does.
TEST_F(SettingsFileTest, TheCopyOfALargeFileNeedsNoBlockOfItsSize)
{
    std::string original = "[Settings]\n";
    for (int key = 0; original.size() < 3 * 1024 * 1024 + 17; ++key)
        original += "K" + std::to_string(key) + "=" + std::string(1000, char('a' + key % 26)) + "\n";
    files.Write("KESTRIX.INI", original);
    const HEAP counting = {CountingAllocate, std::realloc, std::free};
    LargestAllocation = 0;
    SetHeapForTesting(&counting);
    ChooseSettingsFile();
    SetHeapForTesting(nullptr);
    EXPECT_LT(LargestAllocation, size_t(1) << 20);
    EXPECT_FALSE(SettingsReadOnly());
    EXPECT_TRUE(game_test::INSTALLATION::Read(files.userSettings()) == original);
}

// A per-user file emptied, overwritten with garbage or cut short gets the
// sections it lost from the installation's file again, keeps the values it
// still holds, and the player is told on stderr.
TEST_F(SettingsFileTest, DamagedPerUserFilesGetTheirMissingSectionsBack)
{
    const std::string installed = "[Settings]\r\nA=1\r\nB=2\r\n[Physics]\r\nG=9.8\r\n[Graphics]\r\n[Medals]\r\nGold=300\r\n";
    files.Write("KESTRIX.INI", installed);
    // The player's own file saved with other line ends or as UTF-16 (a
    // byte-order mark, a NUL after each ASCII byte).
    const std::string played = "[Settings]\nA=5\nB=3\n[Physics]\nG=1.200000\n[Medals]\nGold=7\n";
    std::string crOnly = played, utf16 = "\xFF\xFE";
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    for (char c : played) utf16 += std::string{c, '\0'};
    struct CASE {
        const char* what;
        std::string user;
        const char* said; // what stderr says, null: nothing
        std::vector<std::string> holds;
        bool keepsCopy = false; // lines of the player's dropped: the old text is kept beside the file
    } cases[] = {
        {"empty", "", "cannot be read as a settings file", {"A=1", "G=9.8", "Gold=300"}},
        {"garbage", std::string("\x7f\x45\x4c\x46\0\x01[\xff=\x02\n\x13\x37", 14), "cannot be read as a settings file",
         {"A=1", "G=9.8", "Gold=300"}, true},
        {"cut short", "[Settings]\nA=5\nB=", "1 damaged line is dropped; it lacks 2 of the 3 sections and 1 key",
         {"A=5", "B=2", "G=9.8", "Gold=300"}, true},
        {"whole", "[settings]\nA=7\nb=3\n[PHYSICS]\nG=1\n[Medals]\nGold=1\n", nullptr, {"A=7", "G=1", "Gold=1"}},
        {"a section cut short", "[Settings]\nA=5\n[Physics]\nG=1\n[Medals]\nGold=1\n", "it lacks 1 key of the others",
         {"A=5\nB=2\n", "G=1", "Gold=1"}},
        {"CR line ends", crOnly, "cannot be read as a settings file", {"A=1", "G=9.8", "Gold=300"}, true},
        {"UTF-16", utf16, "cannot be read as a settings file", {"A=1", "G=9.8", "Gold=300"}, true},
    };
    const std::filesystem::path copy = files.userSettings().string() + ".before-repair";
    for (const CASE& c : cases) {
        std::filesystem::create_directories(files.userSettings().parent_path());
        std::filesystem::remove(copy);
        files.Write(files.userSettings(), c.user);
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        ChooseSettingsFile();
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(SaveSettingsFiles()) << c.what;
        const std::string after = game_test::INSTALLATION::Read(files.userSettings());
        if (c.said) {
            EXPECT_NE(told.find(c.said), std::string::npos) << c.what << ": " << told;
            EXPECT_EQ(told.rfind("Settings: " + files.userSettings().string() + " ", 0), 0u) << "the real path: " << told;
            EXPECT_EQ(told.find("Settings: " + files.userSettings().string(), 1), std::string::npos) << "one line: " << told;
        } else {
            EXPECT_EQ(told, "") << c.what;
            EXPECT_EQ(after, c.user) << "a whole file is left as it is";
        }
        for (const std::string& entry : c.holds) EXPECT_NE(after.find(entry), std::string::npos) << c.what << ": " << entry << "\n" << after;
        if (c.keepsCopy) {
            EXPECT_NE(told.find("; its old text is kept in " + copy.string() + "\n"), std::string::npos) << c.what << ": " << told;
            EXPECT_TRUE(std::filesystem::exists(copy) && game_test::INSTALLATION::Read(copy) == c.user)
                << c.what << ": the player's text byte for byte";
        } else {
            EXPECT_FALSE(std::filesystem::exists(copy)) << c.what << ": nothing of the player's was dropped";
        }
        // Once restored, the next start finds nothing missing.
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        ChooseSettingsFile();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    }
    platform::ForgetPrivateProfiles();
}

// The first start with the installation's file damaged: one line names
// the installation's file and what is wrong with it, nothing blames the
// per-user copy, and the copy holds only lines that can be read. A later
// start finds nothing to say.
TEST_F(SettingsFileTest, ADamagedInstallationFileIsSaidAndNotCopiedAsItIs)
{
    const std::filesystem::path generated = std::filesystem::path(KESTRIX_BINARY_DIR) / "data" / "KESTRIX.INI";
    if (!std::filesystem::exists(generated)) GTEST_SKIP() << "no generated data tree";
    const std::string installed = game_test::INSTALLATION::Read(generated);
    std::string flipped = installed;
    flipped[flipped.find("PickupTime=") + 9] ^= 0x10; // PickupTimu
    std::string zeroed = installed;
    std::fill_n(zeroed.begin() + std::ptrdiff_t(zeroed.find("[Medals]") - 200), 400, '\0');
    struct CASE {
        const char* what;
        std::string text;
        const char* said; // null: nothing said
    } cases[] = {
        {"whole", installed, nullptr},
        {"cut in half", installed.substr(0, installed.size() / 2 - 3), "its last line is cut off; it lacks 37 of the 80 sections"},
        {"cut inside Width=", installed.substr(0, installed.find("Width=") + 6),
         "its last line is cut off; it lacks 79 of the 80 sections"},
        {"cut after a whole line", installed.substr(0, installed.find("[Theme05a]")), "it lacks 48 of the 80 sections"},
        {"a bit flipped in a key", flipped, "it lacks 1 key of the others"},
        {"400 zero bytes", zeroed, "1 line cannot be read; it lacks 3 of the 80 sections and 5 keys"},
    };
    for (const CASE& c : cases) {
        std::filesystem::remove_all(files.data());
        std::filesystem::create_directories(files.data());
        files.Write("KESTRIX.INI", c.text);
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        ChooseSettingsFile();
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(SettingsReadOnly()) << c.what;
        EXPECT_TRUE(SaveSettingsFiles()) << c.what;
        const std::string copy = game_test::INSTALLATION::Read(files.userSettings());
        if (!c.said) {
            EXPECT_EQ(told, "") << c.what;
            EXPECT_TRUE(copy == installed) << c.what;
            continue;
        }
        const std::string line = "Settings: the installation's settings file " +
                                 (files.install() / "KESTRIX.INI").string() + " is damaged: ";
        EXPECT_EQ(told.rfind(line, 0), 0u) << c.what << ": " << told;
        EXPECT_NE(told.find(c.said), std::string::npos) << c.what << ": " << told;
        EXPECT_EQ(told.find('\n'), told.size() - 1) << c.what << ", one line: " << told;
        EXPECT_EQ(copy.find('\0'), std::string::npos) << c.what;
        EXPECT_EQ(copy.back(), '\n') << c.what << ": no piece of a line is copied";
        EXPECT_EQ(copy.find("\nWidth=\n"), std::string::npos) << c.what;
        platform::ForgetPrivateProfiles();
        testing::internal::CaptureStderr();
        ChooseSettingsFile();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what << ": a later start";
    }
    platform::ForgetPrivateProfiles();
}

// The first start's copy failing (here at the process's file size limit,
// as on a full disk): the program goes on with the installation's settings,
// says why once, and leaves no part copy to be taken for the player's file.
TEST_F(SettingsFileTest, AFirstStartCopyThatFailsIsDeletedAndSaid)
{
    files.Write("KESTRIX.INI", std::string(game_test::Settings()) + std::string(100000, ';') + "\n");
    std::filesystem::create_directories(files.userSettings().parent_path());
    // A write past the limit fails with EFBIG instead of ending the process.
    void (*const oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{}, limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    limit = oldLimit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    ChooseSettingsFile(); // not fatal: the file error comes back to the copy
    const std::string told = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(SettingsReadOnly());
    EXPECT_STREQ(IniBasePath, "KESTRIX.INI");
    EXPECT_NE(told.find("Settings: the installation's settings could not be copied to " + files.userSettings().string() +
                        ": " + std::strerror(EFBIG) +
                        "; using the installation's settings, changes will not be saved\n"),
              std::string::npos)
        << told;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(files.userSettings()))) << "the copy is deleted";
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr) << "slot " << i;
}

// A per-user settings name holding a link that leads nowhere reads as no
// file, so the first start copies there: the copy is never written through
// the link (it could lead to any file of the player's), what stands there is
// said as every file the program writes says it, and the link stays.
TEST_F(SettingsFileTest, AFirstStartCopyOntoALinkSaysItIsALinkAndLeavesIt)
{
    namespace fs = std::filesystem;
    const fs::path user = files.userSettings(), leadsTo = files.data() / "elsewhere.ini";
    fs::create_directories(user.parent_path());
    fs::create_symlink(leadsTo, user);
    testing::internal::CaptureStderr();
    ChooseSettingsFile();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(SettingsReadOnly());
    EXPECT_STREQ(IniBasePath, "KESTRIX.INI");
    EXPECT_NE(told.find("Settings: the installation's settings could not be copied to " + user.string() +
                        ": it is a link; using the installation's settings, changes will not be saved\n"),
              std::string::npos)
        << told;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(user))) << "left as it was";
    EXPECT_FALSE(fs::exists(fs::symlink_status(leadsTo))) << "nothing written through the link";
    for (int i = 0; i < FILE_HANDLE_SLOTS; ++i) EXPECT_EQ(FileSystem.GetSlot(i), nullptr) << "slot " << i;
}

// A per-user settings file that is there but is no file the program can
// read (a FIFO, which a copy would wait on for ever; a device, which would
// swallow the copy and feed endless zeros back; a folder; a loop of links;
// a file without rights) is the player's: said with its path and why,
// never written over, and the run goes on with the installation's
// settings, read-only.
TEST_F(SettingsFileTest, APerUserFileThatCannotBeReadIsSaidAndLeftAlone)
{
    namespace fs = std::filesystem;
    const fs::path user = files.userSettings();
    const std::string kept = "[Settings]\nA=1\n";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string why;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(user.c_str(), 0644), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", user); }, "is not a regular file"},
        {"a folder", [&] { fs::create_directory(user); }, "is a folder"},
        {"a link to itself", [&] { fs::create_symlink(user, user); },
         std::string("cannot be read: ") + std::strerror(ELOOP)},
        {"mode 000",
         [&] {
             std::ofstream(user) << kept;
             fs::permissions(user, fs::perms::none);
         },
         std::string("cannot be read: ") + std::strerror(EACCES)},
    };
    // A start's choice that waits on the FIFO, or reads the device's zeros,
    // never ends.
    fs::create_directories(user.parent_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const fs::file_type type = fs::symlink_status(user).type();
        const bool noRights = type == fs::file_type::regular;
        const std::string said = InChildWithin(HANG_SECONDS, [&] {
            // Root reads a file without rights: that choice is made as "nobody".
            if (noRights && ::geteuid() == 0 &&
                (::chown(user.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return std::string("(cannot become nobody)");
            testing::internal::CaptureStderr();
            ChooseSettingsFile();
            const std::string told = testing::internal::GetCapturedStderr();
            return told + "| " + IniBasePath + (SettingsReadOnly() ? ", read-only" : "");
        });
        // The fixture's installation file lacks sections, which is said too.
        EXPECT_EQ(said.find("Settings: " + user.string() + " " + c.why +
                            "; using the installation's settings, changes will not be saved\n"),
                  0u)
            << said;
        EXPECT_NE(said.find("| KESTRIX.INI, read-only"), std::string::npos) << said;
        EXPECT_EQ(fs::symlink_status(user).type(), type) << "left as it was";
        if (noRights) {
            fs::permissions(user, fs::perms::owner_read);
            EXPECT_EQ(game_test::INSTALLATION::Read(user), kept);
        }
        fs::remove_all(user);
    }
}
