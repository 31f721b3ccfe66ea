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
    // How often the report is read again while a frame on a thread is awaited.
    static constexpr uint32_t LOOK_MILLISECONDS = 5;
    // A bound that only tells a hang from an answer: a frame's end takes
    // microseconds, and a frame that holds says so before it waits.
    static constexpr int HANG_LOOKS = 60 * 1000 / LOOK_MILLISECONDS;
    // How many times the report says a frame held.
    int Holds() const
    {
        const std::string report = Report();
        int holds = 0;
        for (size_t at = report.find("held\n"); at != std::string::npos; at = report.find("held\n", at + 1)) ++holds;
        return holds;
    }
    // Ends a frame on a thread of its own: whether it came back without the
    // report saying it held. A frame that holds is let go after it.
    bool EndsWithoutHolding()
    {
        const int holdsBefore = Holds();
        std::atomic<bool> ended{false};
        std::thread frame([&] {
            EndSteppedFrame();
            ended = true;
        });
        bool held = false;
        for (int look = 0; look < HANG_LOOKS && !ended && !held; ++look) {
            held = Holds() > holdsBefore;
            if (!held && !ended) platform::Sleep(LOOK_MILLISECONDS);
        }
        const bool free = ended && !held;
        if (!ended) Control(std::to_string(++released) + " go");
        frame.join();
        return free;
    }
    // Numbers for the commands that let a wrongly held frame go: above any
    // a test writes.
    int released = 1000;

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
    for (int look = 0; look < HANG_LOOKS && !said; ++look) {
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

TEST_F(SteppedFramesTest, GoWithFramesLetsGoAndHoldsTheNextPress)
{
    Control("1 hold 0");
    EndSteppedFrame();                 // frame 1 takes the command
    ReportKeyChange(ESCAPE, true);     // frame 2 takes the press
    std::thread held([&] { EndSteppedFrame(); });
    bool said = false;
    for (int look = 0; look < HANG_LOOKS && !said; ++look) {
        said = Holds() == 1;
        if (!said) platform::Sleep(LOOK_MILLISECONDS);
    }
    EXPECT_TRUE(said) << Report();
    // The next key goes down while the frames stand still: its press, in
    // frame 3, holds them at the end of frame 4.
    Control("2 go 1");
    held.join();
    ReportKeyChange(ESCAPE, false);
    ReportKeyChange(ESCAPE, true);
    EXPECT_TRUE(EndsWithoutHolding()); // frame 3
    EXPECT_FALSE(EndsWithoutHolding()) << Report(); // frame 4
    EXPECT_TRUE(EndsWithoutHolding()); // the hold is spent
}
