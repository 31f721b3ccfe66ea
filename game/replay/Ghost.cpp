#include "game/replay/Ghost.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "game/defs/GameTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float GHOST_END_TIME = FLT_MAX;

void WriteEndMarker(uint8_t* buffer, int sample)
{
    float end = GHOST_END_TIME;
    std::memcpy(buffer + size_t(sample) * GHOST_SAMPLE_BYTES, &end, sizeof end);
}

} // namespace

// A sample holds its time, then the matrix column by column: M[0..3][c]
// for c = 0, 1, 2.
constexpr int SAMPLE_FLOATS = GHOST_SAMPLE_BYTES / 4;

MATRIX GhostSampleMatrix(const uint8_t* buffer, int i)
{
    float f[SAMPLE_FLOATS];
    std::memcpy(f, buffer + size_t(i) * GHOST_SAMPLE_BYTES, sizeof f);
    MATRIX m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) m.m[r * 4 + c] = f[1 + c * 4 + r];
    m.m[15] = 1;
    return m;
}

void WriteGhostSample(uint8_t* buffer, int i, float time, const MATRIX& m)
{
    float f[SAMPLE_FLOATS];
    f[0] = time;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) f[1 + c * 4 + r] = m.m[r * 4 + c];
    std::memcpy(buffer + size_t(i) * GHOST_SAMPLE_BYTES, f, sizeof f);
}

float GhostSampleTime(const uint8_t* buffer, int i)
{
    float time;
    std::memcpy(&time, buffer + size_t(i) * GHOST_SAMPLE_BYTES, sizeof time);
    return time;
}

GHOST::~GHOST()
{
    Free();
}

void GHOST::AllocBuffers()
{
    ::Free(recordBuffer);
    ::Free(playbackBuffer);
    recordBuffer = static_cast<uint8_t*>(Calloc(GHOST_BUFFER_BYTES, 1));
    playbackBuffer = static_cast<uint8_t*>(Calloc(GHOST_BUFFER_BYTES, 1));
    recordIndex = -1;
    playbackIndex = -1;
    playbackValid = 0;
}

void GHOST::Free()
{
    ::Free(recordBuffer);
    ::Free(playbackBuffer);
    recordBuffer = nullptr;
    playbackBuffer = nullptr;
    recordIndex = -1;
    playbackIndex = -1;
    playbackValid = 0;
    instance.Clear();
    model.Free();
}

void GHOST::StopRecording()
{
    if (recordIndex == -1) return;
    if (recordBuffer) WriteEndMarker(recordBuffer, recordIndex);
    recordIndex = -1;
}

int GHOST::LoadRun(const char* path)
{
    if (!playbackBuffer) AllocBuffers();
    // The file system reads files whole; the run is taken from that copy so
    // that a long file cannot write past the playback buffer.
    int size = 0;
    uint8_t* file = static_cast<uint8_t*>(FileSystem.Load(path, nullptr, &size));
    int samples = size / GHOST_SAMPLE_BYTES;
    if (samples > GHOST_SAMPLES) samples = GHOST_SAMPLES;
    if (samples > 0) std::memcpy(playbackBuffer, file, size_t(samples) * GHOST_SAMPLE_BYTES);
    ::Free(file);

    int end = 0;
    while (end < samples && GhostSampleTime(playbackBuffer, end) != GHOST_END_TIME) ++end;
    if (end == GHOST_SAMPLES) end = GHOST_SAMPLES - 1;
    if (end == samples || end == GHOST_SAMPLES - 1) WriteEndMarker(playbackBuffer, end);
    playbackValid = 1;
    return end;
}

void GHOST::StartRecording()
{
    if (!recordBuffer) return;
    recordIndex = 0;
    lastSampleTime = 0;
}

void GHOST::Finish()
{
    if (recordIndex == -1 || !recordBuffer || !playbackBuffer) return;
    WriteEndMarker(recordBuffer, recordIndex);
    playbackIndex = -1;
    recordIndex = -1;
    std::memcpy(playbackBuffer, recordBuffer, GHOST_BUFFER_BYTES);
    playbackValid = 1;
}

void GHOST::UpdateModel()
{
    if (!playbackValid || !playbackBuffer) return;
    playbackIndex = 0;
    playbackTime = GhostSampleTime(playbackBuffer, 0);
    lastSampleTime = 0;
    pose = GhostSampleMatrix(playbackBuffer, 0);
    instance.Clear();
    if (model.entityCount > 0) {
        instance.AddLOD(model.firstEntity, 0);
        instance.SetColour(GHOST_COLOUR);
        if (instance.nodes.count > 0) instance.SetMatrix(pose, 0);
    }
}

void GHOST::Update(float dt, float runClock, const MATRIX* ballPose)
{
    // One sample is always left for the end marker.
    if (recordIndex != -1 && recordBuffer && ballPose && (recordIndex + 1) * GHOST_SAMPLE_BYTES < GHOST_BUFFER_BYTES &&
        runClock >= lastSampleTime + GHOST_SAMPLE_PERIOD) {
        WriteGhostSample(recordBuffer, recordIndex, runClock, *ballPose);
        ++recordIndex;
        lastSampleTime = runClock;
    }

    if (playbackIndex == -1 || !playbackBuffer) return;
    playbackTime += dt;
    // The end marker stops the index; a buffer without one stops it at its
    // last sample rather than past the buffer.
    while (playbackIndex < GHOST_SAMPLES - 1 && playbackTime > GhostSampleTime(playbackBuffer, playbackIndex))
        ++playbackIndex;
    int k = playbackIndex;
    bool end = GhostSampleTime(playbackBuffer, k) == GHOST_END_TIME;
    if (end && k == 0) return; // an empty run: nothing to show
    if (end) --k; // past the last sample: its pose, held
    MATRIX m = GhostSampleMatrix(playbackBuffer, k);
    if (k > 0) {
        MATRIX a = GhostSampleMatrix(playbackBuffer, k - 1);
        float t0 = GhostSampleTime(playbackBuffer, k - 1), t1 = GhostSampleTime(playbackBuffer, k);
        // Samples sharing a time (or out of order) would divide by nothing:
        // the later sample's pose stands.
        float f = end || t1 <= t0 ? 1.0f : std::clamp((playbackTime - t0) / (t1 - t0), 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i) {
            float axis[3], length = 0;
            for (int r = 0; r < 3; ++r) {
                axis[r] = a.m[r * 4 + i] + (m.m[r * 4 + i] - a.m[r * 4 + i]) * f;
                length += axis[r] * axis[r];
            }
            length = std::sqrt(length);
            for (int r = 0; r < 3; ++r) m.m[r * 4 + i] = length > 0 ? axis[r] / length : m.m[r * 4 + i];
        }
        for (int c = 0; c < 3; ++c) m.m[12 + c] = a.m[12 + c] + (m.m[12 + c] - a.m[12 + c]) * f;
        m.m[13] += GHOST_RAISE;
    }
    pose = m;
    if (instance.nodes.count > 0) instance.SetMatrix(pose, 0);
}

void GHOST::Draw(int gameState)
{
    if (gameState != GAME_STATE_ATTRACT && playbackIndex != -1 && instance.nodes.count > 0) instance.Draw();
}
