// The single-instance lock: held against any other handle, in this process
// or another, and dropped with the process that held it.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

struct ProcessTest : ::testing::Test {
    fs::path runtime;
    std::string previous;

    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous = old;
        runtime = fs::temp_directory_path() / ("runtime-" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override
    {
        if (previous.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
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
    EXPECT_TRUE(fs::exists(temporary / ("Kestrix_PC-" + std::to_string(getuid()) + ".lock")));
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
    EXPECT_NE(said.find("The single-instance lock " + (runtime / "gone too").string() + "/Kestrix_PC-"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("cannot be made (No such file or directory); a second copy will not be stopped\n"),
              std::string::npos)
        << said;

    if (oldTemporary) setenv("TMPDIR", previousTemporary.c_str(), 1);
    else unsetenv("TMPDIR");
}

} // namespace
