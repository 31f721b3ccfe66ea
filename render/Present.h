#pragma once
// Frame presentation: VIDEO_CARD::Present and VIDEO_CARD::GetFrameRate are
// declared with the card; these are the figures they share across cards.
#include <cstdint>

// TIMER::GetElapsed of the card that presented last, at the end of its Present.
extern float LastPresentTime;
// Performance-counter value when a device was lost; 0 while no loss is timed.
extern int64_t LostDeviceStart;
// How frame pacing sleeps (seconds): the thread sleeps. Tests that drive the
// clock themselves put in one that moves their clock instead.
extern void (*PacingSleep)(float seconds);
