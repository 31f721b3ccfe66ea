#pragma once
// High-resolution timers that leave out the time the program spent paused.
#include <atomic>
#include <cstdint>

// Grows by the length of every pause (window without focus, lost device);
// every timer reading subtracts it. Never decreases.
extern std::atomic<int64_t> TimerPauseOffset;

// The performance counter minus TimerPauseOffset.
int64_t TimerNow();

class TIMER {
public:
    TIMER();
    void Reset();
    // Seconds since the last restarting step (never 0 or negative: 1e-8 at
    // least); with restart, the next step measures from now.
    float Step(bool restart);
    // Seconds since Reset, never negative.
    float GetElapsed() const;
    float GetLastStep() const { return step; }

private:
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t last = 0;
    float step = 0.0f;
};
