#pragma once
// The 32 playback channels: the first 32 - n are plain channels handed out
// by priority, the last n belong to positioned sound. Callers hold a channel
// by index; -1 is "no channel" and every per-channel call ignores it.
// Main thread only.
#include "core/Containers.h"
#include "core/Timer.h"

#include <cstdint>

class SAMPLE;
class SAMPLE_BANK;
class LISTENER;
class SOUND3D;

constexpr int CHANNEL_COUNT = 32;

class CHANNEL {
public:
    CHANNEL() = default;
    ~CHANNEL();
    CHANNEL(const CHANNEL&) = delete;
    CHANNEL& operator=(const CHANNEL&) = delete;

    // Starts silent: callers set the volume right after. A sample already
    // in use elsewhere plays as a private copy that the channel owns.
    void Play(SAMPLE* sample, int loop, int priority);
    void Stop();
    void SetVolume(float volume);  // clamped to 0..1 (NaN: 0)
    void Update(float step);
    void ResetToIdle();

    int32_t priority = 0;
    uint8_t active = 0;     // the game reads this directly
    float age = 0.0f;
    float volume = 1.0f;
    uint8_t ownsSample = 0;
    SAMPLE* sample = nullptr;
};

class CHANNEL_CONTROLLER {
public:
    CHANNEL_CONTROLLER();
    ~CHANNEL_CONTROLLER();
    CHANNEL_CONTROLLER(const CHANNEL_CONTROLLER&) = delete;
    CHANNEL_CONTROLLER& operator=(const CHANNEL_CONTROLLER&) = delete;

    void Init(int positionedChannels);
    void Reset();
    void Update();
    void Update3D();

    int Play(SAMPLE* sample, int loop, int priority); // channel index or -1
    int GetFreeChannelCount() const;
    bool IsActive(int index) const;
    void Stop(int index);
    void SetVolume(int index, float volume);
    void SetFrequency(int index, float factor);
    bool Pause(int index);
    void Resume(int index);
    void StopSample(SAMPLE* sample);
    void StopAll();

    LISTENER* AddListener();
    void RemoveListener(LISTENER* listener);
    SOUND3D* AddSound3D(SAMPLE_BANK* bank, int sampleIndex, int loop);
    void RemoveSound3D(SOUND3D* sound);

    float step = 0.0f;
    TIMER timer;
    int32_t firstPositioned = CHANNEL_COUNT;
    int32_t positionedCount = 0;
    CHANNEL channels[CHANNEL_COUNT];
    ARRAY<LISTENER*> listeners;
    ARRAY<SOUND3D*> sounds;

private:
    CHANNEL* Live(int index); // the channel when index is valid and active
};

extern CHANNEL_CONTROLLER ChannelController;

// The controller's step never exceeds this, whatever the frame took.
constexpr float CHANNEL_STEP_CAP = 1.0f / 15.0f;
// A finished sound keeps its channel until it is at least this old.
constexpr float CHANNEL_MIN_AGE = 0.25f;
