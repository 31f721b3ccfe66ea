#pragma once
// The music holder made at start-up. Nothing plays through it: its channel
// stays -1 and its bank stays empty.
#include "audio/SampleBank.h"

#include <cstdint>

class MIDI_BANK {
public:
    MIDI_BANK();
    ~MIDI_BANK();
    MIDI_BANK(const MIDI_BANK&) = delete;
    MIDI_BANK& operator=(const MIDI_BANK&) = delete;

    uint8_t ready = 0;
    int32_t channel = -1;
    SAMPLE_BANK bank;
};
