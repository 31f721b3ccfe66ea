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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

float LastPresentTime = 0.0f;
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

// How much of a pacing wait is spun rather than slept: as much as the
// sleeps have lately overshot, at least half a millisecond and at most two.
// A quiet machine wakes about a tenth of a millisecond late; a shared or
// virtual one wakes a millisecond or more late now and then, and each such
// frame would be shown late (a late frame cannot be made up).
constexpr float MIN_SPIN_SECONDS = 0.0005f;
constexpr float MAX_SPIN_SECONDS = 0.002f;
// The remembered overshoot fades by this share a sleep: a late wake-up
// keeps the spin longer for a couple of seconds.
constexpr float OVERSHOOT_FADE = 0.99f;

// Waits until secondsLeft() is no longer above 0: asleep for all but the
// spin, which is spun to end on time. overshoot remembers how late the
// sleeps woke.
template <typename SECONDS_LEFT>
void SleepThenSpin(float& overshoot, SECONDS_LEFT secondsLeft)
{
    float asked = 0.0f, leftBefore = 0.0f;
    for (;;) {
        const float left = secondsLeft();
        if (asked > 0.0f) {
            overshoot = std::max((leftBefore - left) - asked, overshoot * OVERSHOOT_FADE);
            asked = 0.0f;
        }
        if (left <= 0.0f) return;
        const float spin = std::clamp(overshoot, MIN_SPIN_SECONDS, MAX_SPIN_SECONDS);
        if (left > spin) {
            asked = left - spin;
            leftBefore = left;
            PacingSleep(asked);
        }
    }
}

// Counter counts in a period of the windowed frame cap, rounded up so that
// a frame is never shown sooner than the cap allows.
int64_t CapPeriodCounts(float framesPerSecond)
{
    return int64_t(std::ceil(double(platform::QueryPerformanceFrequency()) / double(framesPerSecond)));
}

// Waits until the counter (less the pauses) reads due; returns the reading
// that ended the wait.
int64_t WaitUntilCount(float& overshoot, int64_t due)
{
    const double frequency = double(platform::QueryPerformanceFrequency());
    int64_t now = 0;
    SleepThenSpin(overshoot, [&] {
        now = TimerNow();
        return float(double(due - now) / frequency);
    });
    return now;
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
            // The windowed cap holds the frame back until a period after the
            // last present and shows it then: a late frame is shown at once
            // and the next comes a whole period after it. It spaces the
            // presents' starts; what the device's swap takes after the start
            // (its LastShownCount) is beyond it, and a busy machine makes that
            // uneven.
            int64_t presentAt = TimerNow();
            if (!settings->FullScreen && paced && settings->LockWindowFrameRate > 0.0f)
                presentAt = WaitUntilCount(pacingOvershoot, presentedAt + CapPeriodCounts(settings->LockWindowFrameRate));
            beforePresent = PeriodsSinceLastPresent(*this);
            HRESULT result = device->Present(nullptr, nullptr, nullptr, nullptr);
            if (SUCCEEDED(result)) {
                RedrawWhileInactive = false;
                presentedAt = presentAt;
            }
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
                const float until = LastPresentTime + FULL_SCREEN_FRAME_PERIODS / float(refreshRate);
                SleepThenSpin(pacingOvershoot, [&] { return until - timer.GetElapsed(); });
                wait = PeriodsSinceLastPresent(*this);
            }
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
