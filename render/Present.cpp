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

float LastPresentTime = 0.0f;
int64_t LostDeviceStart = 0;

namespace {

// Refresh periods since the last present of any card.
float PeriodsSinceLastPresent(const VIDEO_CARD& card)
{
    return (card.timer.GetElapsed() - LastPresentTime) * float(card.refreshRate);
}

} // namespace

void VIDEO_CARD::Present()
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
            if (result == D3DERR_DEVICELOST) {
                lost = true;
                if (LostDeviceStart == 0) LostDeviceStart = platform::QueryPerformanceCounter();
            } else if (FAILED(result)) {
                D3DFail(".\\VideoCard", __LINE__, result);
            }
        }
        afterPresent = wait = PeriodsSinceLastPresent(*this);
        if (settings->FullScreen) {
            // Just under one refresh per frame; busy, to hit it precisely.
            while (wait > 0.0f && wait < 0.9f) wait = PeriodsSinceLastPresent(*this);
        } else if (settings->LockWindowFrameRate != 0.0f) {
            float period = 1.0f / settings->LockWindowFrameRate;
            while (timer.GetElapsed() - LastPresentTime < period) {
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
