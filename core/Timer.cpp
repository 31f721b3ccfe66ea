#include "core/Timer.h"

#include "core/Memory.h"
#include "platform/System.h"

std::atomic<int64_t> TimerPauseOffset{0};

int64_t TimerNow()
{
    return platform::QueryPerformanceCounter() - TimerPauseOffset.load(std::memory_order_relaxed);
}

TIMER::TIMER()
{
    frequency = platform::QueryPerformanceFrequency();
    if (frequency <= 0) FatalError("No high performance timer available");
    Reset();
}

void TIMER::Reset()
{
    step = 0.0f;
    start = last = TimerNow();
}

float TIMER::Step(bool restart)
{
    int64_t now = TimerNow();
    step = float((long double)(now - last) / (long double)frequency);
    if (step <= 0.0f) step = 1e-8f;
    if (restart) last = now;
    return step;
}

float TIMER::GetElapsed() const
{
    float elapsed = float((long double)(TimerNow() - start) / (long double)frequency);
    return elapsed < 0.0f ? 0.0f : elapsed;
}
