// The single-instance lock: held against any other handle, in this process
// or another, and dropped with the process that held it.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Each test has its own scratch folder, a runtime folder in it (the user's,
// 0700, as a session's is) and no cache folder (one under a folder that is
// not there), so that without the runtime folder the lock goes to the
// temporary folder unless a test gives it a cache folder. The variables the
// lock reads are put back afterwards.
struct ProcessTest : ::testing::Test {
    fs::path scratch, runtime;
    static constexpr const char* VARIABLES[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "HOME"};
    std::vector<std::pair<bool, std::string>> previous;

    void SetUp() override
    {
        for (const char* name : VARIABLES) {
            const char* old = std::getenv(name);
            previous.emplace_back(old != nullptr, old ? old : "");
        }
        scratch = fs::temp_directory_path() / ("process-" + std::to_string(::getpid()));
        runtime = scratch / "runtime";
        fs::remove_all(scratch);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch / "gone" / "cache").c_str(), 1);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < previous.size(); ++i)
            if (previous[i].first) setenv(VARIABLES[i], previous[i].second.c_str(), 1);
            else unsetenv(VARIABLES[i]);
        fs::remove_all(scratch);
    }
};

TEST_F(ProcessTest, ASecondHandleFindsTheLockTakenUntilTheFirstCloses)
{
    platform::MUTEX_HANDLE* first = platform::CreateMutexA("Kestrix_PC");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    EXPECT_TRUE(fs::exists(runtime / "Kestrix_PC.lock"));

    platform::MUTEX_HANDLE* second = platform::CreateMutexA("Kestrix_PC");
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_ALREADY_EXISTS);
    platform::CloseHandle(second);

    platform::CloseHandle(first);
    platform::MUTEX_HANDLE* third = platform::CreateMutexA("Kestrix_PC");
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    platform::CloseHandle(third);
}

TEST_F(ProcessTest, AProcessThatDiesHoldingTheLockLeavesItFree)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::CreateMutexA("Kestrix_PC");
        _exit(platform::GetLastError() == platform::LOCK_ERROR_NONE ? 0 : 1); // never closed
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    platform::MUTEX_HANDLE* mine = platform::CreateMutexA("Kestrix_PC");
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    platform::CloseHandle(mine);
}

TEST_F(ProcessTest, ALockFileThatIsNotOursIsAccessDenied)
{
    fs::path file = runtime / "Kestrix_PC.lock";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    fs::permissions(file, fs::perms::none);
    EXPECT_TRUE(AsOrdinaryUser({runtime.string(), file.string()}, [] {
        platform::MUTEX_HANDLE* handle = platform::CreateMutexA("Kestrix_PC");
        const bool denied = platform::GetLastError() == platform::LOCK_ERROR_ACCESS_DENIED;
        platform::CloseHandle(handle);
        return denied;
    }));
}

// A runtime folder that is gone (the session ended, the variable copied
// from elsewhere): the lock moves to the temporary folder under the user's
// id and still keeps a second copy out. With no folder at all to make it in,
// the one copy runs, and says that nothing will stop a second.
TEST_F(ProcessTest, WithTheRuntimeFolderMissingTheLockStillKeepsASecondOut)
{
    const fs::path temporary = scratch / "temporary";
    fs::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "gone").c_str(), 1);

    platform::MUTEX_HANDLE* first = platform::CreateMutexA("Kestrix_PC");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    const fs::path own = temporary / ("kestrix-" + std::to_string(geteuid()));
    EXPECT_TRUE(fs::exists(own / "Kestrix_PC.lock"));
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all) << "a folder of the user's own";
    platform::MUTEX_HANDLE* second = platform::CreateMutexA("Kestrix_PC");
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_ALREADY_EXISTS);
    platform::CloseHandle(second);
    platform::CloseHandle(first);

    setenv("TMPDIR", (scratch / "gone too").c_str(), 1);
    testing::internal::CaptureStderr();
    platform::MUTEX_HANDLE* unlocked = platform::CreateMutexA("Kestrix_PC");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unlocked, nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    EXPECT_NE(said.find("The single-instance lock " + (scratch / "gone too").string() + "/kestrix-" +
                        std::to_string(geteuid()) + "/Kestrix_PC.lock"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("cannot be made (No such file or directory); a second copy will not be stopped\n"),
              std::string::npos)
        << said;
}

// Without a runtime folder the lock goes to the user's cache folder (made
// 0700 when missing), where no other user makes names: what another user
// leaves in the temporary folder under the player's names is never looked at.
TEST_F(ProcessTest, WithoutARuntimeFolderTheLockLivesInTheUsersCacheFolder)
{
    const fs::path temporary = scratch / "temporary", cache = scratch / "home" / ".cache";
    fs::create_directories(temporary);
    fs::create_directories(cache.parent_path());
    // Another user's file under the name of the player's folder there.
    std::ofstream(temporary / ("kestrix-" + std::to_string(geteuid()))) << "";
    setenv("TMPDIR", temporary.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "gone").c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);

    platform::MUTEX_HANDLE* first = platform::CreateMutexA("Kestrix_PC");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE) << platform::LockFailureText();
    EXPECT_TRUE(fs::exists(cache / "kestrix" / "Kestrix_PC.lock"));
    EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all) << "a missing cache folder made private";
    EXPECT_EQ(fs::status(cache / "kestrix").permissions(), fs::perms::owner_all);
    platform::MUTEX_HANDLE* second = platform::CreateMutexA("Kestrix_PC");
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_ALREADY_EXISTS);
    platform::CloseHandle(second);
    platform::CloseHandle(first);
}

// The places the lock may go, in their order: the session's runtime folder,
// the user's cache folder, the shared temporary folder. A place is used only
// when it is the player's own: a runtime folder closed to everyone else, a
// cache folder no one else writes in, a 0700 folder of the player's in the
// temporary folder. Others are passed over; what another user leaves in
// the last place (where everyone may make names) neither passes for a
// running copy, nor leads the lock anywhere else, nor stops the game: the
// game runs without the lock and says why. Only what stands in the lock
// file's place inside a folder of the player's, which the player can clear,
// is refused. Each case runs as an ordinary user ("nobody" when the tests
// run as root, so that root's files are another user's); the player owns
// what is handed to them.
TEST_F(ProcessTest, TheLockGoesToThePlayersOwnPlaceOrTheGameRunsWithoutIt)
{
    const bool root = geteuid() == 0;
    const std::string player = std::to_string(root ? 65534 : geteuid());
    struct PLACES {
        fs::path session, cache, temporary, own, elsewhere, otherHome;
    };
    const PLACES at{scratch / "session", scratch / "cache", scratch / "temporary",
                    scratch / "temporary" / ("kestrix-" + player), scratch / "elsewhere", scratch / "other-home"};
    enum OUTCOME { IN_RUNTIME, IN_CACHE, IN_TEMPORARY, REFUSED, NO_LOCK };
    const auto folder = [](const fs::path& path, fs::perms mode) {
        fs::create_directories(path);
        fs::permissions(path, mode);
    };
    const auto openToAll = fs::perms::all | fs::perms::sticky_bit;
    const auto useRuntime = [&](fs::perms mode) {
        folder(at.session, mode);
        setenv("XDG_RUNTIME_DIR", at.session.c_str(), 1);
    };
    const auto useCache = [&](fs::perms mode) {
        folder(at.cache, mode);
        setenv("XDG_CACHE_HOME", at.cache.c_str(), 1);
    };
    const fs::perms closed = fs::perms::owner_all;
    int held = -1; // another user's copy holding its lock file
    struct CASE {
        const char* what;
        bool needsRoot;                   // another user's file or folder can only be made as root
        std::function<void()> make;
        std::vector<fs::path> handed;     // made the player's
        OUTCOME outcome;
        const char* said;                 // refused or no lock: why, {own} standing for the own folder
    } cases[] = {
        {"a runtime folder of the player's, 0700", false, [&] { useRuntime(closed); }, {at.session}, IN_RUNTIME, ""},
        {"a runtime folder open to all (1777)", false,
         [&] {
             useRuntime(openToAll);
             useCache(closed);
         },
         {at.session, at.cache}, IN_CACHE, ""},
        {"a runtime folder its group may write in (0770)", false,
         [&] {
             useRuntime(closed | fs::perms::group_all);
             useCache(closed);
         },
         {at.session, at.cache}, IN_CACHE, ""},
        {"a runtime folder of another user's, 0700", true,
         [&] {
             useRuntime(closed);
             useCache(closed);
         },
         {at.cache}, IN_CACHE, ""},
        {"a cache folder open to all (1777)", false, [&] { useCache(openToAll); }, {at.cache}, IN_TEMPORARY, ""},
        {"no cache folder, in a home of another user's", true,
         [&] {
             folder(at.otherHome, fs::perms::all);
             unsetenv("XDG_CACHE_HOME");
             setenv("HOME", at.otherHome.c_str(), 1);
         },
         {}, IN_TEMPORARY, ""},
        {"a link in the place of the cache's lock folder", false,
         [&] {
             useCache(closed);
             fs::create_directory_symlink(at.elsewhere, at.cache / "kestrix");
         },
         {at.cache}, IN_TEMPORARY, ""},
        {"a file the player may not open under the shared name of old", false,
         [&] {
             std::ofstream(at.temporary / ("Kestrix_PC-" + player + ".lock")) << "";
             fs::permissions(at.temporary / ("Kestrix_PC-" + player + ".lock"), fs::perms::none);
         },
         {}, IN_TEMPORARY, ""},
        {"the player's own folder left open to others", false, [&] { folder(at.own, fs::perms::all); }, {at.own},
         IN_TEMPORARY, ""},
        {"a link in the own folder's place", false, [&] { fs::create_directory_symlink(at.elsewhere, at.own); }, {},
         NO_LOCK, "its folder {own} is a link"},
        {"a file in the own folder's place", false, [&] { std::ofstream(at.own) << ""; }, {}, NO_LOCK,
         "its folder {own} is not a folder"},
        {"another user's folder in the own folder's place", true, [&] { folder(at.own, closed); }, {}, NO_LOCK,
         "its folder {own} belongs to another user (user id 0)"},
        {"a link in the lock file's place", false,
         [&] {
             folder(at.own, closed);
             fs::create_symlink(at.elsewhere / "taken.lock", at.own / "Kestrix_PC.lock");
         },
         {at.own}, REFUSED, "it is a link, which is not followed"},
        {"another user's file, held, left in the own folder once open to others", true,
         [&] {
             folder(at.own, fs::perms::all);
             held = ::open((at.own / "Kestrix_PC.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
             ASSERT_GE(held, 0);
             ASSERT_EQ(::fchmod(held, 0666), 0); // the player may open it
             ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
         },
         {at.own}, REFUSED, "it belongs to another user (user id 0)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue; // as an ordinary user there is no other user's file to make
        for (const fs::path& path : {at.session, at.cache, at.temporary, at.elsewhere, at.otherHome})
            fs::remove_all(path);
        // Unless a case says otherwise: no runtime folder, no cache folder,
        // and a temporary folder like /tmp (everyone writes, only the owner
        // removes).
        setenv("XDG_RUNTIME_DIR", (scratch / "gone").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch / "gone" / "cache").c_str(), 1);
        setenv("HOME", (scratch / "gone").c_str(), 1);
        setenv("TMPDIR", at.temporary.c_str(), 1);
        folder(at.temporary, openToAll);
        folder(at.elsewhere, fs::perms::all);
        c.make();
        std::vector<std::string> handed;
        for (const fs::path& path : c.handed) handed.push_back(path.string());

        const fs::path lock = c.outcome == IN_RUNTIME ? at.session / "Kestrix_PC.lock"
                              : c.outcome == IN_CACHE ? at.cache / "kestrix" / "Kestrix_PC.lock"
                                                      : at.own / "Kestrix_PC.lock";
        std::string why = c.said;
        if (size_t own = why.find("{own}"); own != std::string::npos) why.replace(own, 5, at.own.string());
        const std::string refused = c.outcome == REFUSED ? "The single-instance lock " + lock.string() +
                                                               " cannot be taken: " + why
                                                         : "";
        const std::string told = c.outcome == NO_LOCK ? "The single-instance lock " + lock.string() +
                                                            " cannot be made (" + why +
                                                            "); a second copy will not be stopped\n"
                                                      : "";
        const OUTCOME outcome = c.outcome;
        const bool right = AsOrdinaryUser(handed, [&] {
            testing::internal::CaptureStderr();
            platform::MUTEX_HANDLE* handle = platform::CreateMutexA("Kestrix_PC");
            const std::string said = testing::internal::GetCapturedStderr();
            const uint32_t got = platform::GetLastError();
            const std::string text = platform::LockFailureText();
            bool right = got == (outcome == REFUSED ? platform::LOCK_ERROR_ACCESS_DENIED : platform::LOCK_ERROR_NONE) &&
                         (handle != nullptr) == (outcome != NO_LOCK) && text == refused && said == told;
            if (right && outcome <= IN_TEMPORARY) {
                // Held there: a second copy is kept out.
                struct stat st {};
                right = ::stat(lock.c_str(), &st) == 0 && ::lstat(lock.parent_path().c_str(), &st) == 0 &&
                        S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
                platform::MUTEX_HANDLE* second = platform::CreateMutexA("Kestrix_PC");
                right = right && platform::GetLastError() == platform::LOCK_ERROR_ALREADY_EXISTS;
                platform::CloseHandle(second);
            }
            if (!right)
                std::fprintf(stderr, "error %u, handle %s, text \"%s\", said \"%s\"\n", unsigned(got),
                             handle ? "made" : "null", text.c_str(), said.c_str());
            platform::CloseHandle(handle);
            return right;
        });
        EXPECT_TRUE(right);
        EXPECT_FALSE(fs::exists(at.elsewhere / "Kestrix_PC.lock")) << "no lock made through a link";
        EXPECT_FALSE(fs::exists(at.elsewhere / "taken.lock")) << "no lock made through a link";
        EXPECT_FALSE(fs::exists(at.otherHome / ".cache")) << "no cache folder made in another user's home";
        if (held >= 0) ::close(held);
        held = -1;
    }
}

// A write past the file-size limit fails with EFBIG instead of ending the
// process by its signal.
TEST(FileSizeLimit, AWritePastTheLimitFailsAndThePlayerGoesOn)
{
    const fs::path file = fs::temp_directory_path() / ("file-size-" + std::to_string(::getpid()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::IgnoreFileSizeSignal();
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        static char block[8192] = {};
        const ssize_t first = ::write(descriptor, block, 4096);
        const ssize_t past = ::write(descriptor, block, 1);
        _exit(first == 4096 && past < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove(file);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
