// The single-instance lock: held against any other handle, in this process
// or another, and dropped with the process that held it.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Each test has its own runtime folder, and no cache folder (one under a
// folder that is not there), so that without the runtime folder the lock
// goes to the temporary folder unless a test gives it a cache folder.
struct ProcessTest : ::testing::Test {
    fs::path runtime;
    std::string previous, previousCache;
    bool hadCache = false;

    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous = old;
        if (const char* old = std::getenv("XDG_CACHE_HOME")) hadCache = true, previousCache = old;
        runtime = fs::temp_directory_path() / ("runtime-" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_CACHE_HOME", (runtime / "gone" / "cache").c_str(), 1);
    }
    void TearDown() override
    {
        if (previous.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
        if (hadCache) setenv("XDG_CACHE_HOME", previousCache.c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
        fs::remove_all(runtime);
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
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string previousTemporary = oldTemporary ? oldTemporary : "";
    const fs::path temporary = runtime / "temporary";
    fs::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (runtime / "gone").c_str(), 1);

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

    setenv("TMPDIR", (runtime / "gone too").c_str(), 1);
    testing::internal::CaptureStderr();
    platform::MUTEX_HANDLE* unlocked = platform::CreateMutexA("Kestrix_PC");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unlocked, nullptr);
    EXPECT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    EXPECT_NE(said.find("The single-instance lock " + (runtime / "gone too").string() + "/kestrix-" +
                        std::to_string(geteuid()) + "/Kestrix_PC.lock"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("cannot be made (No such file or directory); a second copy will not be stopped\n"),
              std::string::npos)
        << said;

    if (oldTemporary) setenv("TMPDIR", previousTemporary.c_str(), 1);
    else unsetenv("TMPDIR");
}

// Without a runtime folder the lock goes to the user's cache folder (made
// 0700 when missing), where no other user makes names: what another user
// leaves in the temporary folder under the player's names is never looked at.
TEST_F(ProcessTest, WithoutARuntimeFolderTheLockLivesInTheUsersCacheFolder)
{
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string previousTemporary = oldTemporary ? oldTemporary : "";
    const fs::path temporary = runtime / "temporary", cache = runtime / "home" / ".cache";
    fs::create_directories(temporary);
    fs::create_directories(cache.parent_path());
    // Another user's file under the name of the player's folder there.
    std::ofstream(temporary / ("kestrix-" + std::to_string(geteuid()))) << "";
    setenv("TMPDIR", temporary.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (runtime / "gone").c_str(), 1);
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

    if (oldTemporary) setenv("TMPDIR", previousTemporary.c_str(), 1);
    else unsetenv("TMPDIR");
}

// Without a runtime folder and a cache folder the lock lives in the shared
// temporary folder,
// where every user may write. What another user leaves there (a file under
// the name the lock once had, a link or a folder of theirs under the name of
// the player's own folder, a link under the lock file's name) neither passes
// for a running copy nor leads the lock anywhere else: the lock is taken, or
// refused with a text naming what is in its way. Each case runs as an
// ordinary user ("nobody" when the tests run as root), so that root's files
// are another user's.
TEST_F(ProcessTest, WhatOthersLeaveInTheTemporaryFolderNeitherPassesForASecondCopyNorMovesTheLock)
{
    const bool root = geteuid() == 0;
    const std::string player = std::to_string(root ? 65534 : geteuid());
    const fs::path temporary = runtime / "temporary", own = temporary / ("kestrix-" + player);
    const fs::path elsewhere = runtime / "elsewhere";
    struct CASE {
        const char* what;
        bool needsRoot;               // another user's file or folder can only be made as root
        void (*make)(const fs::path& temporary, const fs::path& own, const fs::path& elsewhere,
                     const std::string& player);
        bool playerOwnsTheFolder;     // the fixture's folder is handed to the player
        uint32_t error;
        const char* said;             // in the failure text after the lock's path
    } cases[] = {
        {"a file the player may not open under the shared name of old", false,
         [](const fs::path& t, const fs::path&, const fs::path&, const std::string& player) {
             std::ofstream(t / ("Kestrix_PC-" + player + ".lock")) << "";
             fs::permissions(t / ("Kestrix_PC-" + player + ".lock"), fs::perms::none);
         },
         false, platform::LOCK_ERROR_NONE, ""},
        {"the player's own folder left open to others", false,
         [](const fs::path&, const fs::path& o, const fs::path&, const std::string&) {
             fs::create_directories(o);
             fs::permissions(o, fs::perms::all);
         },
         true, platform::LOCK_ERROR_NONE, ""},
        {"a link in the own folder's place", false,
         [](const fs::path&, const fs::path& o, const fs::path& e, const std::string&) {
             fs::create_directory_symlink(e, o);
         },
         false, platform::LOCK_ERROR_ACCESS_DENIED, " cannot be taken: its folder {own} is a link"},
        {"a file in the own folder's place", false,
         [](const fs::path&, const fs::path& o, const fs::path&, const std::string&) { std::ofstream(o) << ""; },
         false, platform::LOCK_ERROR_ACCESS_DENIED, " cannot be taken: its folder {own} is not a folder"},
        {"another user's folder in the own folder's place", true,
         [](const fs::path&, const fs::path& o, const fs::path&, const std::string&) { fs::create_directories(o); },
         false, platform::LOCK_ERROR_ACCESS_DENIED, " cannot be taken: its folder {own} belongs to another user (user id 0)"},
        {"a link in the lock file's place", false,
         [](const fs::path&, const fs::path& o, const fs::path& e, const std::string&) {
             fs::create_directories(o);
             fs::permissions(o, fs::perms::owner_all);
             fs::create_symlink(e / "taken.lock", o / "Kestrix_PC.lock");
         },
         true, platform::LOCK_ERROR_ACCESS_DENIED, " cannot be taken: it is a link, which is not followed"},
    };
    setenv("XDG_RUNTIME_DIR", (runtime / "gone").c_str(), 1);
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string previousTemporary = oldTemporary ? oldTemporary : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue; // as an ordinary user there is no other user's file to make
        fs::remove_all(temporary);
        fs::remove_all(elsewhere);
        fs::create_directories(temporary);
        fs::create_directories(elsewhere);
        // Like /tmp: everyone writes, only the owner removes.
        fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
        fs::permissions(elsewhere, fs::perms::all);
        c.make(temporary, own, elsewhere, player);
        std::string want = c.said;
        if (size_t at = want.find("{own}"); at != std::string::npos) want.replace(at, 5, own.string());
        if (*c.said) want = "The single-instance lock " + (own / "Kestrix_PC.lock").string() + want;
        std::vector<std::string> handed;
        if (c.playerOwnsTheFolder) handed.push_back(own.string());
        const uint32_t error = c.error;
        EXPECT_TRUE(AsOrdinaryUser(handed, [&] {
            platform::MUTEX_HANDLE* handle = platform::CreateMutexA("Kestrix_PC");
            const uint32_t got = platform::GetLastError();
            const std::string text = platform::LockFailureText();
            bool right = handle && got == error && text == want;
            struct stat st {};
            if (right && error == platform::LOCK_ERROR_NONE)
                right = ::stat((own / "Kestrix_PC.lock").c_str(), &st) == 0 &&
                        ::lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) == 0700;
            if (!right) std::fprintf(stderr, "error %u, text \"%s\"\n", unsigned(got), text.c_str());
            platform::CloseHandle(handle);
            return right;
        }));
        EXPECT_FALSE(fs::exists(elsewhere / "Kestrix_PC.lock")) << "no lock made through a link";
        EXPECT_FALSE(fs::exists(elsewhere / "taken.lock")) << "no lock made through a link";
    }
    if (oldTemporary) setenv("TMPDIR", previousTemporary.c_str(), 1);
    else unsetenv("TMPDIR");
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
