// The end of every frame on a card: messages, the present itself, the wait
// for a lost device and its reset, and the pacing of frames.
#include "render/Present.h"

#include "core/AppWindow.h"
#include "core/Timer.h"
#include "platform/System.h"
#include "render/DeviceFailure.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/effects/Stream.h"

#include <chrono>
#include <thread>

float LastPresentTime = 0.0f;
float CappedFrameDue = 0.0f;
int64_t LostDeviceStart = 0;

namespace {

void SleepFor(float seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
}

} // namespace

void (*PacingSleep)(float seconds) = SleepFor;

namespace {

// Refresh periods since the last present of any card.
float PeriodsSinceLastPresent(const VIDEO_CARD& card)
{
    return (card.timer.GetElapsed() - LastPresentTime) * float(card.refreshRate);
}

// A full-screen frame lasts at least this many refresh periods.
constexpr float FULL_SCREEN_FRAME_PERIODS = 0.9f;

// How much of a full-screen wait is spun rather than slept: a sleep may end
// this much late. The windowed cap keeps to a schedule instead, which makes
// up a late wake-up, so it only sleeps.
constexpr float SPIN_SECONDS = 0.0005f;

// Waits until the card's timer reads until (seconds): asleep for all but
// the last spin seconds, which are spun to end on time.
void WaitUntil(const VIDEO_CARD& card, float until, float spin)
{
    for (;;) {
        const float left = until - card.timer.GetElapsed();
        if (left <= 0.0f) return;
        if (left > spin) PacingSleep(left - spin);
    }
}

// The most of a period by which a capped frame may have ended late and
// still keep its schedule: the next frame then comes that much sooner, so
// that the small oversleeps of a quiet machine do not slow the rate. A
// frame later than this (a slow frame, a busy machine) moves the schedule
// on instead, and the next frame waits a whole period.
constexpr float MAKE_UP_PERIODS = 0.05f;

// When a capped frame is due: a period after the last one was due while the
// last present kept to that schedule (it was at most the make-up late and
// not early); otherwise a period after the last present.
float CappedDue(float period)
{
    const float late = LastPresentTime - CappedFrameDue;
    const bool onSchedule = late >= 0.0f && late <= MAKE_UP_PERIODS * period;
    return onSchedule ? CappedFrameDue + period : LastPresentTime + period;
}

} // namespace

void VIDEO_CARD::Present(bool paced)
{
    if (!AppWindow || !AppWindow->window) return;
    if (this == VideoCards[0]) StreamManager.FrameStep();
    do {
        PumpMessages();
        if (lost) {
            HRESULT level = device->TestCooperativeLevel();
            if (level == D3DERR_DEVICENOTRESET) {
                SetVideoMode();
                lost = false;
                // The game's clocks leave out the time the device was away.
                if (LostDeviceStart != 0) {
                    TimerPauseOffset += platform::QueryPerformanceCounter() - LostDeviceStart;
                    LostDeviceStart = 0;
                }
            } else {
                platform::Sleep(100);
            }
        }
        if (!lost) {
            beforePresent = PeriodsSinceLastPresent(*this);
            HRESULT result = device->Present(nullptr, nullptr, nullptr, nullptr);
            if (SUCCEEDED(result)) RedrawWhileInactive = false;
            if (result == D3DERR_DEVICELOST) {
                lost = true;
                if (LostDeviceStart == 0) LostDeviceStart = platform::QueryPerformanceCounter();
            } else if (FAILED(result)) {
                D3DFail(".\\VideoCard", __LINE__, result);
            }
        }
        afterPresent = wait = PeriodsSinceLastPresent(*this);
        if (settings->FullScreen) {
            // Just under one refresh per frame.
            if (wait > 0.0f && wait < FULL_SCREEN_FRAME_PERIODS) {
                WaitUntil(*this, LastPresentTime + FULL_SCREEN_FRAME_PERIODS / float(refreshRate), SPIN_SECONDS);
                wait = PeriodsSinceLastPresent(*this);
            }
        } else if (paced && settings->LockWindowFrameRate > 0.0f) {
            CappedFrameDue = CappedDue(1.0f / settings->LockWindowFrameRate);
            WaitUntil(*this, CappedFrameDue, 0.0f);
        }
    } while (lost && !QuitRequested);
    PrimBuffer.Flip();
    LastPresentTime = timer.GetElapsed();
}

float VIDEO_CARD::GetFrameRate()
{
    float duration = afterPresent - beforePresent;
    return duration > 0.000001f ? 1.0f / duration : 1000.0f;
}
