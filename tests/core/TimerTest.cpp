#include "core/Timer.h"

#include "platform/System.h"

#include <gtest/gtest.h>

namespace {

int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }
const int64_t Second = 1000000000; // the counter runs in nanoseconds

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNow = 1000 * Second;
        TimerPauseOffset = 0;
        platform::SetTestClock(FakeClock);
    }
    void TearDown() override
    {
        platform::SetTestClock(nullptr);
        TimerPauseOffset = 0;
    }
};

} // namespace

TEST_F(TimerTest, StepWithinOneTickIsTheFloorNeverZero)
{
    TIMER timer;
    FakeNow += Second / 4;
    EXPECT_FLOAT_EQ(timer.Step(true), 0.25f);
    EXPECT_FLOAT_EQ(timer.Step(true), 1e-8f);
    FakeNow -= 5; // a clock that steps back still gives the floor
    EXPECT_FLOAT_EQ(timer.Step(true), 1e-8f);
}

TEST_F(TimerTest, StepWithoutRestartKeepsTheReferencePoint)
{
    TIMER timer;
    FakeNow += Second;
    EXPECT_FLOAT_EQ(timer.Step(false), 1.0f);
    FakeNow += Second;
    EXPECT_FLOAT_EQ(timer.Step(false), 2.0f);
    EXPECT_FLOAT_EQ(timer.GetLastStep(), 2.0f);
}

TEST_F(TimerTest, PausedTimeNeverReachesATimer)
{
    TIMER timer;
    FakeNow += 2 * Second;
    timer.Step(true);
    // Focus lost for 5 s: the pump adds the span to the offset on resume.
    FakeNow += 5 * Second;
    TimerPauseOffset += 5 * Second;
    FakeNow += Second / 2;
    EXPECT_FLOAT_EQ(timer.Step(true), 0.5f);
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 2.5f);
}

TEST_F(TimerTest, ElapsedIsNeverNegative)
{
    TIMER timer;
    TimerPauseOffset += 3 * Second;
    EXPECT_EQ(timer.GetElapsed(), 0.0f);
    timer.Reset();
    FakeNow += Second;
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 1.0f);
}
