/*
 * Passes RunGuarded bodies that return or throw, and checks the exit code, the text shown on
 * stderr and the shutdown call. The log sink and the shutdown callback append to one shared list,
 * so a test can check their order too; the fixture empties it before each test.
 */
#include "game/WinMain.h"

#include "core/Memory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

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
    // Stops the test here on a wrong count, since the indexing below would run past the end.
    ASSERT_EQ(Events.size(), 2u);
    // The first newline belongs to the formatted message; the second follows it in the log.
    EXPECT_EQ(Events[0], "Hopwell has exited on an exception: FILE_SYSTEM::Load - File X.BIN not found\n\n");
    EXPECT_EQ(Events[1], "shutdown");
    // Unattended, the box goes to stderr instead of blocking.
    EXPECT_NE(shown.find("Hopwell::Terminate: FILE_SYSTEM::Load - File X.BIN not found"), std::string::npos);
}

TEST_F(EntryTest, ClosedWindowEndsNormallyThroughTheSameHandler)
{
    testing::internal::CaptureStderr();
    // The literal is caught as a const char*; this text gives code 0, not 1.
    int code = RunGuarded([] { throw "USER EXITED"; }, Shutdown);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Events.back(), "shutdown");
}

TEST_F(EntryTest, NormalExitShutsDownWithoutAMessage)
{
    EXPECT_EQ(RunGuarded([] {}, Shutdown), 0);
    // Comparing the whole list also proves that nothing was logged.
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
    // An int has no what() text, so only the code and the shutdown are checked.
    EXPECT_EQ(RunGuarded([] { throw 7; }, Shutdown), 1);
    EXPECT_EQ(Events.back(), "shutdown");
}
