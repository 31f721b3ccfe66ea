#pragma once
// The software mixer behind the sound facet (internal to platform/).
//
// Each secondary buffer is a voice: sound memory (shared with duplicates),
// a play position kept as a whole frame plus a remainder in units of
// 1/outputRate frame, so stepping at any frequency never drifts, and
// DirectSound's volume and pan. One re-entrant lock guards every voice; the
// output callback, the main thread and the audio-stream thread all take it.
#include "platform/WaveFormat.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct SOUND_MEMORY {
    std::vector<uint8_t> bytes;
};

struct SOUND_VOICE {
    WAVEFORMATEX format = {};
    std::shared_ptr<SOUND_MEMORY> memory;
    uint32_t frames = 0;        // whole frames in the memory

    // Guarded by the mixer's lock.
    bool playing = false;
    bool looping = false;
    uint32_t frame = 0;         // the next frame to read
    uint32_t remainder = 0;     // 0..outputRate-1: the fraction past frame
    uint32_t frequency = 0;     // frames per second
    int32_t volume = 0;         // hundredths of a decibel
    int32_t pan = 0;
};

// Gain of a level in hundredths of a decibel: 10^(level/2000); -10000 and
// below is silence, 0 is exactly 1.
float GainOfLevel(int32_t level);

class SOUND_MIXER {
public:
    explicit SOUND_MIXER(uint32_t outputRate);

    std::recursive_mutex& Lock() { return lock; }
    uint32_t OutputRate() const { return outputRate; }

    void AddVoice(SOUND_VOICE* voice);
    void RemoveVoice(SOUND_VOICE* voice);
    void SetFocus(bool focused);

    // Mixes frames of interleaved 16-bit stereo into out and moves every
    // playing voice on by as much.
    void Mix(int16_t* out, int frames);

private:
    void MixVoice(SOUND_VOICE& voice, int frames);
    void SkipVoice(SOUND_VOICE& voice, int frames);

    std::recursive_mutex lock;
    const uint32_t outputRate;
    bool focused = true;
    std::vector<SOUND_VOICE*> voices;
    std::vector<float> accumulator;
};

} // namespace platform
