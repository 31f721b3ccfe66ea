#pragma once
// The ghost run: the player's ball sampled ten times a second while a run is
// on, and a translucent copy of the ball replaying the best run (or, in the
// attract mode, the recorded run that drives the ball itself).
#include "core/Matrix.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"

#include <cstdint>

// The recorded-run file: 52-byte samples, the last one's time FLT_MAX.
constexpr int GHOST_SAMPLE_BYTES = 52;
constexpr int GHOST_SAMPLES = 3000;
constexpr int GHOST_BUFFER_BYTES = GHOST_SAMPLE_BYTES * GHOST_SAMPLES; // 156,000
constexpr const char* RECORDED_RUN_FILE = "Levels\\rec.bin";
constexpr float GHOST_SAMPLE_PERIOD = 0.1f; // seconds of run clock between samples
constexpr float GHOST_RAISE = 0.3f;         // the ghost rolls this much above the path
constexpr uint32_t GHOST_COLOUR = 0xC0FFFFFFu;
// A recorded pose's axes are unit vectors within this; its position lies
// within this of the origin on every axis.
constexpr float GHOST_AXIS_TOLERANCE = 0.01f;
constexpr float GHOST_POSITION_LIMIT = 100000.0f;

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
    // Recording from sample 0 (when the buffers exist).
    void StartRecording();
    void StopRecording();
    void StopPlayback() { playbackIndex = -1; }
    // A finished best run: the recording, closed with its end marker,
    // becomes the run played back; recording and playback stop.
    void Finish();
    // Playback from sample 0 with the ghost model, translucent (when a run
    // is held).
    void UpdateModel();
    // Reads a recorded run into the playback buffer and marks it valid,
    // unless RecordedRunFault finds one in the file: then nothing is
    // played, the playback is not valid, the fault goes to *fault (when not
    // null) and the result is -1. Otherwise the number of samples before the
    // end marker.
    int LoadRun(const char* path, int samplesNeeded, const char** fault = nullptr);
    // Whether the held run's first position lies within reach of point: a
    // run made on another level starts elsewhere.
    bool StartsWithin(const VECTOR& point, float reach) const;
    // One frame: while recording, a sample of ballPose (the current player's
    // ball; null takes none) at the run clock every GHOST_SAMPLE_PERIOD;
    // while playing, the pose between the samples around the playback time.
    void Update(float dt, float runClock, const MATRIX* ballPose);
    // The ghost, in every game state but the attract run, while playing.
    void Draw(int gameState);
    bool Recording() const { return recordIndex != -1; }
    bool Playing() const { return playbackIndex != -1; }

    uint8_t* recordBuffer = nullptr;   // GHOST_BUFFER_BYTES, owned
    uint8_t* playbackBuffer = nullptr; // GHOST_BUFFER_BYTES, owned
    int32_t recordIndex = -1;
    int32_t playbackIndex = -1;
    uint8_t playbackValid = 0;
    float lastSampleTime = 0.0f;
    float playbackTime = 0.0f;
    ENTITY_BANK model; // "Chars\\XorbRep.3df"
    INSTANCE instance;
    MATRIX pose; // the played-back pose, also without a ghost model
};

// Sample i's matrix in buffer (row-vector convention, translation in
// elements 12 to 14) and its writer.
MATRIX GhostSampleMatrix(const uint8_t* buffer, int i);
void WriteGhostSample(uint8_t* buffer, int i, float time, const MATRIX& m);

// The time of playback sample i (the end marker's is FLT_MAX).
float GhostSampleTime(const uint8_t* buffer, int i);

// Why the recorded run in bytes (size of them; null for none) cannot drive
// the ball through a level, or null when it can: a file that is empty, cut
// inside a sample or before its end marker, longer than the buffer, with
// fewer than samplesNeeded samples before the marker, with times that are
// not finite or do not increase, or with a pose whose position is not
// finite or lies outside any level or whose axes are not unit vectors (a
// zero-filled file among them).
const char* RecordedRunFault(const uint8_t* bytes, int size, int samplesNeeded);
// The same for the file at path, read through the file system.
const char* RecordedRunFileFault(const char* path, int samplesNeeded);
