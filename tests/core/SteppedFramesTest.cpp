#include "core/SteppedFrames.h"

#include "core/Timer.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int ESCAPE = 1; // a key's code, as the keyboard reports it

class SteppedFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("stepped-frames-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        setenv("KESTRIX_FRAME_REPORT", (folder / "frames.txt").c_str(), 1);
        setenv("KESTRIX_FRAME_CONTROL", (folder / "control.txt").c_str(), 1);
        StartSteppedFrames();
        ASSERT_TRUE(SteppedFrames());
    }
    void TearDown() override
    {
        StopSteppedFrames();
        unsetenv("KESTRIX_FRAME_REPORT");
        unsetenv("KESTRIX_FRAME_CONTROL");
        fs::remove_all(folder);
    }
    std::string Report() const
    {
        std::ifstream in(folder / "frames.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Control(const std::string& line) const
    {
        std::ofstream(folder / "control.new") << line << "\n";
        fs::rename(folder / "control.new", folder / "control.txt");
    }
    // Ends a frame on a thread of its own: whether it came back within a
    // generous bound. A frame that holds is let go after it.
    bool EndsWithoutHolding()
    {
        std::atomic<bool> ended{false};
        std::thread frame([&] {
            EndSteppedFrame();
            ended = true;
        });
        for (int look = 0; look < LOOKS && !ended; ++look) platform::Sleep(LOOK_MILLISECONDS);
        const bool free = ended;
        if (!free) Control(std::to_string(++released) + " go");
        frame.join();
        return free;
    }
    // Numbers for the commands that let a wrongly held frame go: above any
    // a test writes.
    int released = 1000;
    // Generous bounds for a frame on a thread to come back: 10 s.
    static constexpr int LOOKS = 2000;
    static constexpr uint32_t LOOK_MILLISECONDS = 5;

    fs::path folder;
};

} // namespace

TEST_F(SteppedFramesTest, TheClocksMoveOnExactlyAThirtiethOfASecondAFrameAndStandStillWithinOne)
{
    TIMER timer;
    EXPECT_FLOAT_EQ(timer.Step(true), 1e-8f) << "no time passes within a frame";
    for (int frame = 0; frame < 3; ++frame) EndSteppedFrame();
    EXPECT_FLOAT_EQ(timer.Step(true), 3.0f / 30.0f);
    for (int frame = 0; frame < 3000; ++frame) EndSteppedFrame();
    EXPECT_FLOAT_EQ(timer.Step(true), 100.0f) << "no rounding adds up";
    EXPECT_FLOAT_EQ(timer.GetElapsed(), 100.1f);
}

TEST_F(SteppedFramesTest, TheReportHasEveryFrameAndTheKeysBeforeTheirFramesLine)
{
    EndSteppedFrame();
    ReportKeyChange(ESCAPE, true);
    EndSteppedFrame();
    ReportKeyChange(ESCAPE, false);
    EndSteppedFrame();
    EXPECT_EQ(Report(), "frame 1\ndown 1\nframe 2\nup 1\nframe 3\n");
}

TEST_F(SteppedFramesTest, AHoldStandsTheFramesStillAfterThePressUntilGo)
{
    Control("1 hold 2");
    EndSteppedFrame();                  // frame 1 takes the command
    ReportKeyChange(ESCAPE, true);      // frame 2 takes the press
    EXPECT_TRUE(EndsWithoutHolding());  // frame 2
    EXPECT_TRUE(EndsWithoutHolding());  // frame 3
    std::atomic<bool> ended{false};
    std::thread held([&] {
        EndSteppedFrame(); // frame 4: the second after the press
        ended = true;
    });
    bool said = false;
    for (int look = 0; look < LOOKS && !said; ++look) {
        said = Report().find("frame 4\nheld\n") != std::string::npos;
        if (!said) platform::Sleep(LOOK_MILLISECONDS);
    }
    EXPECT_TRUE(said) << Report();
    EXPECT_FALSE(ended) << "the frame waits for go";
    Control("2 go");
    held.join();
    EXPECT_TRUE(ended);

    // A command is taken once: one under a number already taken holds nothing.
    Control("2 hold 0");
    EXPECT_TRUE(EndsWithoutHolding());
    ReportKeyChange(ESCAPE, false);
    ReportKeyChange(ESCAPE, true);
    for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(EndsWithoutHolding()) << frame;
}

TEST_F(SteppedFramesTest, GoDropsAHoldWhosePressNeverCame)
{
    Control("1 hold 0");
    EndSteppedFrame();
    Control("2 go");
    EndSteppedFrame();
    ReportKeyChange(ESCAPE, true);
    EXPECT_TRUE(EndsWithoutHolding());
}
