#include "game/replay/Ghost.h"

#include "core/FileSystem.h"
#include "core/Memory.h"

#include <cfloat>
#include <cstring>

namespace {

constexpr float GHOST_END_TIME = FLT_MAX;

void WriteEndMarker(uint8_t* buffer, int sample)
{
    float end = GHOST_END_TIME;
    std::memcpy(buffer + size_t(sample) * GHOST_SAMPLE_BYTES, &end, sizeof end);
}

} // namespace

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
    int size = FileSystem.GetSize(path);
    uint8_t* file = static_cast<uint8_t*>(FileSystem.Load(path, nullptr));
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
