/*
 * Samples a ball's pose into one fixed buffer while a run is on, and replays a held run from a
 * second buffer by blending neighbouring samples. Finish copies the recording into the playback
 * buffer and LoadRun fills the same buffer from a checked file. Both only mark the run as held, so
 * UpdateModel has to follow before Update moves the ghost and Draw shows it. Readers find the end
 * of a run by its marker, so each path that makes a run valid must leave one inside the buffer.
 */
#include "game/replay/Ghost.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "game/defs/GameTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Larger than every finite time, so the playback clock cannot step past it, and it survives the
// byte copies exactly, which lets readers test it with ==.
constexpr float GHOST_END_TIME = FLT_MAX;

// Overwrites only the time of the slot; its 48 matrix bytes stay as they were. sample may be at
// most GHOST_SAMPLES - 1.
void WriteEndMarker(uint8_t* buffer, int sample)
{
    float end = GHOST_END_TIME;
    std::memcpy(buffer + size_t(sample) * GHOST_SAMPLE_BYTES, &end, sizeof end);
}

} // namespace

// A sample holds its time, then the matrix column by column: M[0..3][c]
// for c = 0, 1, 2.
constexpr int SAMPLE_FLOATS = GHOST_SAMPLE_BYTES / 4;

// The matrix's fourth column is not stored, so element 15 is set by hand. Translation x, element
// 12 (r = 3, c = 0), comes from f[4].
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

// Writes no end marker into the new buffers; playbackValid at 0 is what keeps UpdateModel and
// StartsWithin from reading them as a run.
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

// The pointers are nulled because the destructor calls this again after an explicit Free. The
// instance is cleared before the model whose entity it shows.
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

// Closes the recording but leaves the playback buffer alone, so an abandoned run does not replace
// the one held.
void GHOST::StopRecording()
{
    if (recordIndex == -1) return;
    if (recordBuffer) WriteEndMarker(recordBuffer, recordIndex);
    recordIndex = -1;
}

// The size checks come before any byte is read, so null bytes with size 0 end at the first one.
// With 520 bytes there are 10 samples; a marker in the last gives end = 9, enough for
// samplesNeeded 9 but not 10.
const char* RecordedRunFault(const uint8_t* bytes, int size, int samplesNeeded)
{
    if (size <= 0) return "empty";
    if (size % GHOST_SAMPLE_BYTES != 0) return "cut inside a sample";
    if (size > GHOST_BUFFER_BYTES) return "longer than 3000 samples";
    int samples = size / GHOST_SAMPLE_BYTES;
    int end = 0;
    while (end < samples && GhostSampleTime(bytes, end) != GHOST_END_TIME) ++end;
    if (end == samples) return "cut before its end marker";
    if (end < samplesNeeded) return "too short to drive the level";
    for (int i = 0; i < end; ++i) {
        float time = GhostSampleTime(bytes, i);
        if (!std::isfinite(time) || time < 0) return "a sample time out of range";
        // Strictly rising times keep the divisor t1 - t0 in Update above zero.
        if (i > 0 && !(time > GhostSampleTime(bytes, i - 1))) return "sample times that do not increase";
        MATRIX m = GhostSampleMatrix(bytes, i);
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.m[12 + c]) || std::fabs(m.m[12 + c]) > GHOST_POSITION_LIMIT)
                return "a position outside any level";
        // The ball's rotation is set from the pose: its axes are unit
        // vectors (recorded from a body, to float precision).
        for (int r = 0; r < 3; ++r) {
            float length = std::sqrt(m.m[r * 4] * m.m[r * 4] + m.m[r * 4 + 1] * m.m[r * 4 + 1] +
                                     m.m[r * 4 + 2] * m.m[r * 4 + 2]);
            // Written as a negated test so that a NaN length, which fails every comparison, is
            // refused too.
            if (!(std::fabs(length - 1.0f) <= GHOST_AXIS_TOLERANCE)) return "a pose that is no rotation";
        }
    }
    return nullptr;
}

const char* RecordedRunFileFault(const char* path, int samplesNeeded)
{
    int size = 0;
    uint8_t* file = static_cast<uint8_t*>(FileSystem.Load(path, nullptr, &size));
    const char* fault = RecordedRunFault(file, file ? size : 0, samplesNeeded);
    ::Free(file);
    return fault;
}

// Validity is dropped before the file is read, so a failed load leaves no run to start. *fault is
// written only on failure; callers should test for -1.
int GHOST::LoadRun(const char* path, int samplesNeeded, const char** fault)
{
    if (!playbackBuffer) AllocBuffers();
    playbackValid = 0;
    int size = 0;
    uint8_t* file = static_cast<uint8_t*>(FileSystem.Load(path, nullptr, &size));
    if (!file) size = 0;
    if (const char* found = RecordedRunFault(file, size, samplesNeeded)) {
        ::Free(file);
        if (fault) *fault = found;
        return -1;
    }
    // The run holds its end marker inside the buffer's size: playback that
    // walks to the marker stays inside the buffer.
    std::memcpy(playbackBuffer, file, size_t(size));
    ::Free(file);
    int end = 0;
    while (GhostSampleTime(playbackBuffer, end) != GHOST_END_TIME) ++end;
    playbackValid = 1;
    return end;
}

bool GHOST::StartsWithin(const VECTOR& point, float reach) const
{
    if (!playbackValid || !playbackBuffer) return false;
    MATRIX first = GhostSampleMatrix(playbackBuffer, 0);
    float dx = first.m[12] - point.x, dy = first.m[13] - point.y, dz = first.m[14] - point.z;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// With lastSampleTime at 0 the first sample is taken once the run clock reaches 0.1, not at the
// start.
void GHOST::StartRecording()
{
    if (!recordBuffer) return;
    recordIndex = 0;
    lastSampleTime = 0;
}

// The marker must be written before the copy so that the playback buffer gets it too. Without a
// recording on, the call changes nothing and the held run stays.
void GHOST::Finish()
{
    if (recordIndex == -1 || !recordBuffer || !playbackBuffer) return;
    WriteEndMarker(recordBuffer, recordIndex);
    playbackIndex = -1;
    recordIndex = -1;
    std::memcpy(playbackBuffer, recordBuffer, GHOST_BUFFER_BYTES);
    playbackValid = 1;
}

// The playback clock starts at the first sample's own time, not at 0. Clearing the instance first
// keeps repeated starts from adding the model again.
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
        // Takes the actual clock rather than adding a period, so a long frame gives one late
        // sample, not a burst of them.
        lastSampleTime = runClock;
    }

    if (playbackIndex == -1 || !playbackBuffer) return;
    playbackTime += dt;
    // The end marker stops the index; a buffer without one stops it at its
    // last sample rather than past the buffer.
    while (playbackIndex < GHOST_SAMPLES - 1 && playbackTime > GhostSampleTime(playbackBuffer, playbackIndex))
        ++playbackIndex;
    // With samples at 0.1, 0.2 and 0.3, a playback time of 0.25 stops at index 2 and blends
    // samples 1 and 2 half and half; 0.35 stops at the marker, index 3, and holds sample 2.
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
        // Blending shortens a column: halfway between two at right angles it is about 0.71 long.
        // Each is scaled back to length 1; one that cancels to zero keeps the later sample's
        // values.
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
