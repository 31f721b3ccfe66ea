#pragma once
// The ghost run: the recorded run that the attract mode plays back. It
// offers the operations the game object calls; until the recording and the
// drawing are built it does the least those allow.
#include "render/Instance.h"
#include "render/model/EntityBank.h"

#include <cstdint>

// The recorded-run file: 52-byte samples, the last one's time FLT_MAX.
constexpr int GHOST_SAMPLE_BYTES = 52;
constexpr int GHOST_SAMPLES = 3000;
constexpr int GHOST_BUFFER_BYTES = GHOST_SAMPLE_BYTES * GHOST_SAMPLES; // 156,000
constexpr const char* RECORDED_RUN_FILE = "Levels\\rec.bin";

class GHOST {
public:
    GHOST() = default;
    ~GHOST();
    GHOST(const GHOST&) = delete;
    GHOST& operator=(const GHOST&) = delete;

    // Both buffers (re)allocated, nothing recorded or played.
    void AllocBuffers();
    // Buffers, instance and model freed.
    void Free();
    void StopRecording();
    void StopPlayback() { playbackIndex = -1; }
    // Reads a recorded run into the playback buffer and marks it valid. Only
    // the first GHOST_SAMPLES samples are taken, and a run without an end
    // marker gets one after its last sample taken (a full buffer gives up
    // its last sample for it), so playback always stops inside the buffer.
    // Returns the number of samples before the marker.
    int LoadRun(const char* path);
    void Update(float dt) { (void)dt; }
    void Draw() {}

    uint8_t* recordBuffer = nullptr;   // GHOST_BUFFER_BYTES, owned
    uint8_t* playbackBuffer = nullptr; // GHOST_BUFFER_BYTES, owned
    int32_t recordIndex = -1;
    int32_t playbackIndex = -1;
    uint8_t playbackValid = 0;
    float lastSampleTime = 0.0f;
    float playbackTime = 0.0f;
    ENTITY_BANK model; // "Chars\\XorbRep.3df"
    INSTANCE instance;
};

// The time of playback sample i (the end marker's is FLT_MAX).
float GhostSampleTime(const uint8_t* buffer, int i);
