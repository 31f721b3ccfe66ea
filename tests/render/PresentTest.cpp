// Present over the null device with a clock of the test's own: the lost
// device and its reset, the time it was away, pacing and the frame rate.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/Timer.h"
#include "platform/GraphicsNull.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/Present.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t Millisecond = 1000000;
// Every reading of the clock moves it on by Tick.
std::atomic<int64_t> Now{0};
std::atomic<int64_t> Tick{Millisecond / 10};
int64_t TestClock() { return Now += Tick; }
// Pacing sleeps move the clock on by what they were asked for and by
// Oversleep, how late the thread wakes.
std::atomic<int64_t> Oversleep{0};
void TestSleep(float seconds) { Now += int64_t(double(seconds) * 1e9) + Oversleep; }

class PresentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Now = 1000000 * Millisecond;
        Tick = Millisecond / 10;
        Oversleep = 0;
        platform::SetTestClock(TestClock);
        PacingSleep = TestSleep;
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
        a.textureFormats = {D3DFMT_A8R8G8B8};
        a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
        Direct3D = platform::CreateNullDirect3D(&script);
        platform::UseNullWindowsForTesting(true);
        new APP_WINDOW();
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        card->settings->FullScreen = false;
        card->CreateDevice();
        PrimBuffer.Init();
        TimerPauseOffset = 0;
        LastPresentTime = 0;
        LostDeviceStart = 0;
        script.Clear();
    }

    void TearDown() override
    {
        delete card;
        VideoCards[0] = nullptr;
        delete AppWindow;
        AppWindow = nullptr;
        PrimBuffer.Free();
        Direct3D->Release();
        Direct3D = nullptr;
        platform::UseNullWindowsForTesting(false);
        platform::ResetWindowsForTesting();
        platform::SetTestClock(nullptr);
        PacingSleep = realSleep;
        QuitRequested = WindowActive = false;
        TimerPauseOffset = 0;
    }

    // Seconds on the card's timer between the ends of two Presents.
    float Gap(bool paced = true)
    {
        card->Present(paced);
        float first = LastPresentTime;
        card->Present(paced);
        return LastPresentTime - first;
    }

    void (*const realSleep)(float) = PacingSleep;
    render_test::SCRATCH_SETTINGS settings{"present", "KESTRIX.INI"};
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};

TEST_F(PresentTest, ALostDeviceWaitsIsResetAndItsTimeIsLeftOut)
{
    script.presentsBeforeLoss = 0;
    script.lostPolls = 2; // lost, not reset twice, then ready for a reset
    // Each look at the device while it is away takes five seconds.
    script.fail = [](const platform::GRAPHICS_CALL& call) {
        if (call.name == "TestCooperativeLevel") Now += 5000 * Millisecond;
        return D3D_OK;
    };
    TIMER game;
    float before = game.GetElapsed();
    int64_t clockBefore = Now;
    int block = PrimBuffer.current;
    card->Present();
    int64_t clockSpan = Now - clockBefore;

    EXPECT_FALSE(card->lost);
    EXPECT_EQ(script.Count("Reset"), 1);
    EXPECT_EQ(script.Count("Present"), 2); // the one that was lost, the one after the reset
    EXPECT_EQ(LostDeviceStart, 0);
    EXPECT_GE(TimerPauseOffset.load(), 15000 * Millisecond);
    // The game's clock moved on only by what was not the loss: about 0.
    float gameSpan = game.GetElapsed() - before;
    EXPECT_NEAR(gameSpan, float(clockSpan - TimerPauseOffset.load()) / 1e9f, 0.001f);
    EXPECT_LT(gameSpan, 0.05f);
    EXPECT_NE(PrimBuffer.current, block);
}

TEST_F(PresentTest, PacingByModeAndCap)
{
    struct CASE {
        const char* what;
        bool fullScreen;
        int refresh;
        float cap;
        bool paced;
        float least, most;
    };
    const CASE cases[] = {
        {"full screen 60 Hz: 0.9 of a refresh", true, 60, 0.0f, true, 0.9f / 60, 0.9f / 60 + 0.002f},
        {"full screen, refresh unknown: not paced", true, 0, 0.0f, true, 0.0f, 0.002f},
        // On its schedule, give or take the lateness of the wait before.
        {"windowed, cap 30", false, 60, 30.0f, true, 1.0f / 30 - 0.0002f, 1.0f / 30 + 0.002f},
        {"windowed, no cap", false, 60, 0.0f, true, 0.0f, 0.002f},
        {"windowed, cap 30, an unpaced frame", false, 60, 30.0f, false, 0.0f, 0.002f},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        card->settings->FullScreen = c.fullScreen;
        card->settings->LockWindowFrameRate = c.cap;
        card->refreshRate = c.refresh;
        float gap = Gap(c.paced);
        EXPECT_GE(gap, c.least);
        EXPECT_LE(gap, c.most);
    }
}

class CappedPresentTest : public PresentTest {
protected:
    static constexpr float CAP = 30.0f;
    // A period of the cap on the test's clock, rounded up as the cap does.
    static constexpr int64_t PERIOD = (1000000000 + 29) / 30;

    void SetUp() override
    {
        PresentTest::SetUp();
        card->settings->FullScreen = false;
        card->settings->LockWindowFrameRate = CAP;
        card->refreshRate = 60;
        script.fail = [this](const platform::GRAPHICS_CALL& call) {
            if (call.name == "Present") shown.push_back(Now);
            return D3D_OK;
        };
    }

    // The clock between the last two presents.
    int64_t LastGap() const { return shown[shown.size() - 1] - shown[shown.size() - 2]; }

    std::vector<int64_t> shown; // the clock at every present
};

// Whatever made a frame late (the frame's own work, a wake-up that came
// late), it is shown at once and the next comes a whole period after it:
// no two frames are shown less than a period apart.
TEST_F(CappedPresentTest, NoFrameFollowsSoonerThanAPeriod)
{
    struct CASE {
        const char* what;
        int64_t work, oversleep; // of the late frame
    } cases[] = {
        {"a wake-up a tenth of a millisecond late", 0, Millisecond / 10},
        {"a wake-up 0.45 ms late", 0, 45 * Millisecond / 100},
        {"a wake-up 0.7 ms late", 0, 7 * Millisecond / 10},
        {"a wake-up 1 ms late", 0, Millisecond},
        {"a wake-up 3 ms late", 0, 3 * Millisecond},
        {"a frame's work 0.5 ms over a period", PERIOD + Millisecond / 2, 0},
        {"a frame's work 1 ms over a period", PERIOD + Millisecond, 0},
        {"a 50 ms frame", 50 * Millisecond, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) card->Present();
        Now += c.work;
        Oversleep = c.oversleep;
        card->Present();
        EXPECT_GE(LastGap(), PERIOD) << "the late frame";
        Oversleep = 0;
        for (int i = 0; i < 3; ++i) {
            card->Present();
            EXPECT_GE(LastGap(), PERIOD) << "frame " << i << " after it";
            EXPECT_LT(LastGap(), PERIOD + Millisecond / 5) << "frame " << i << " after it";
        }
    }
}

// The sleep ends a little early and the rest is spun, so the wake-ups of a
// quiet machine (a tenth of a millisecond late, up to half a millisecond)
// cost nothing: frames come at the cap's rate, with or without work.
TEST_F(CappedPresentTest, FramesComeAtTheCapsRate)
{
    Tick = Millisecond / 1000; // a fine clock: every reading moves it a microsecond
    const int64_t lateness[] = {Millisecond / 20, Millisecond / 10, 3 * Millisecond / 10, 45 * Millisecond / 100};
    const int64_t work[] = {0, 5 * Millisecond, 25 * Millisecond};
    card->Present();
    constexpr int FRAMES = 90;
    for (int i = 0; i < FRAMES; ++i) {
        Now += work[i % 3];
        Oversleep = lateness[i % 4];
        card->Present();
        EXPECT_GE(LastGap(), PERIOD) << "frame " << i;
    }
    EXPECT_NEAR(double(FRAMES) * 1e9 / double(shown.back() - shown.front()), CAP, 0.01);
}

// A machine whose sleeps wake later than half a millisecond (a busy or
// virtual one) loses a frame's lateness each time; the spin grows to the
// overshoot it sees, up to two milliseconds, and the rate holds again.
TEST_F(CappedPresentTest, TheSpinLearnsHowLateTheSleepsWake)
{
    Tick = Millisecond / 1000;
    for (int64_t lateness : {Millisecond, 15 * Millisecond / 10, 2 * Millisecond}) {
        SCOPED_TRACE(testing::Message() << "wake-ups " << double(lateness) / double(Millisecond) << " ms late");
        Oversleep = lateness;
        for (int i = 0; i < 3; ++i) card->Present(); // the first overshoot seen
        const size_t first = shown.size() - 1;
        constexpr int FRAMES = 90;
        for (int i = 0; i < FRAMES; ++i) {
            card->Present();
            EXPECT_GE(LastGap(), PERIOD) << "frame " << i;
        }
        EXPECT_NEAR(double(FRAMES) * 1e9 / double(shown.back() - shown[first]), CAP, 0.01);
    }
}

// The cap spaces the starts of the presents; what the swap takes after the
// start (a flush, a wait for the window system) comes on top, and the
// device's shown stamp is taken where it ends. A slow swap followed by a
// quick one puts the second frame on the screen sooner than a period after
// the first: the shown stamps must see it, though the starts never come
// sooner than a period apart.
TEST_F(CappedPresentTest, TheShownStampsSeeTheGapsTheSwapsMake)
{
    struct CASE {
        const char* what;
        int64_t swaps[2]; // in turn
        int64_t shortestShown;
    } cases[] = {
        {"even 2 ms swaps", {2 * Millisecond, 2 * Millisecond}, PERIOD},
        {"a 10 ms swap, then a 2 ms one", {10 * Millisecond, 2 * Millisecond}, PERIOD - 8 * Millisecond},
        // The next present is due before the slow swap ends: it starts at once.
        {"a 40 ms swap, then a 2 ms one", {40 * Millisecond, 2 * Millisecond}, 2 * Millisecond},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        int swap = 0;
        script.fail = [&](const platform::GRAPHICS_CALL& call) {
            if (call.name == "Present") Now += c.swaps[swap++ % 2];
            return D3D_OK;
        };
        card->Present();
        int64_t started = card->presentedAt, shownAt = card->device->LastShownCount();
        int64_t shortestStart = INT64_MAX, shortestShown = INT64_MAX;
        for (int i = 0; i < 8; ++i) {
            card->Present();
            shortestStart = std::min(shortestStart, card->presentedAt - started);
            shortestShown = std::min(shortestShown, card->device->LastShownCount() - shownAt);
            started = card->presentedAt;
            shownAt = card->device->LastShownCount();
        }
        EXPECT_GE(shortestStart, PERIOD);
        // Give or take the present's own readings of the clock (each moves it on).
        EXPECT_GE(shortestShown, c.shortestShown);
        EXPECT_LT(shortestShown, c.shortestShown + Millisecond);
    }
}

TEST_F(PresentTest, FrameRateIsTheInverseOfThePresentCallsDuration)
{
    card->refreshRate = 60;
    card->Present();
    float d = card->afterPresent - card->beforePresent;
    ASSERT_GT(d, 0.000001f);
    EXPECT_FLOAT_EQ(card->GetFrameRate(), 1.0f / d);
    card->refreshRate = 0; // no figure: the call took no refresh periods
    card->Present();
    EXPECT_FLOAT_EQ(card->GetFrameRate(), 1000.0f);
}

TEST_F(PresentTest, ClosingTheWindowDuringALossEndsTheWaitWithTheCardStillLost)
{
    script.presentsBeforeLoss = 0;
    script.lostPolls = 1000000;
    static platform::WINDOW* window;
    window = AppWindow->window;
    script.fail = [](const platform::GRAPHICS_CALL& call) {
        if (call.name == "TestCooperativeLevel") platform::PostMessageA(window, platform::WM_CLOSE, 0, 0);
        return D3D_OK;
    };
    const char* thrown = nullptr;
    try {
        card->Present();
    } catch (const char* text) {
        thrown = text;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown, "USER EXITED");
    EXPECT_TRUE(card->lost);
    EXPECT_EQ(script.Count("TestCooperativeLevel"), 1);
}

TEST_F(PresentTest, NoWindowNoPresent)
{
    delete AppWindow;
    AppWindow = nullptr;
    card->Present();
    EXPECT_EQ(script.Count("Present"), 0);
    QuitRequested = false; // the deleted window asked to quit
    new APP_WINDOW();
}

} // namespace
