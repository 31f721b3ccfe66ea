#include "audio/AudioFile.h"
#include "audio/AudioStream.h"
#include "audio/Sample.h"
#include "audio/Sfx.h"

#include <cstdio>
#include <cstring>

using namespace platform;

namespace {
// How often a release polls for the stream queue; a replay, which blocks a
// frame, polls more often.
constexpr int RELEASE_POLL_MS = 100;
constexpr int REPLAY_POLL_MS = 1;
}

STREAMED_SAMPLE::STREAMED_SAMPLE()
{
    type = 1;
}

STREAMED_SAMPLE::STREAMED_SAMPLE(const STREAMED_SAMPLE& source)
    : SAMPLE(source), bufferSize(source.bufferSize)
{
    loop = 0;
    std::memcpy(path, source.path, sizeof(path));
    SAMPLE::Load(path, false);
}

STREAMED_SAMPLE::~STREAMED_SAMPLE()
{
    // No queued fill may outlive the sample it points to.
    AudioStream.WaitUntilDone(this, RELEASE_POLL_MS);
}

int32_t STREAMED_SAMPLE::HalfSize(const WAVEFORMATEX& f)
{
    const uint32_t bytes = uint32_t(f.wBitsPerSample) * f.nSamplesPerSec / 8;
    return f.nBlockAlign ? int32_t(bytes / f.nBlockAlign * f.nBlockAlign) : int32_t(bytes);
}

void STREAMED_SAMPLE::Load(const char* file, bool)
{
    std::snprintf(path, sizeof(path), "%s", file);
    SAMPLE::Load(path, false);
}

std::string STREAMED_SAMPLE::LoadPlayable(const char* file)
{
    std::snprintf(path, sizeof(path), "%s", file);
    return SAMPLE::LoadPlayable(path);
}

void STREAMED_SAMPLE::CreateBuffer()
{
    if (buffer) buffer->Release();
    bufferSize = 2 * HalfSize(format);
    buffer = CreateSoundBuffer(uint32_t(bufferSize));
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    DSoundCheck(buffer->Lock(0, uint32_t(bufferSize), &region1, &bytes1, &region2, &bytes2, 0));
    std::memset(region1, 0, bytes1);
    if (region2) std::memset(region2, 0, bytes2);
    DSoundCheck(buffer->Unlock(region1, bytes1, region2, bytes2));
    inUse = 0;
}

IDirectSoundBuffer* STREAMED_SAMPLE::DuplicateBuffer()
{
    return CreateSoundBuffer(uint32_t(2 * HalfSize(format)));
}

void STREAMED_SAMPLE::Release()
{
    Stop();
    AudioStream.WaitUntilDone(this, RELEASE_POLL_MS);
    SAMPLE::Release();
}

void STREAMED_SAMPLE::Play()
{
    // The rewind below touches the reader, which a fill still queued from
    // the previous play may be reading on the stream thread.
    AudioStream.WaitUntilDone(this, REPLAY_POLL_MS);
    if (reader) reader->loop = uint8_t(loop != 0);
    state = 0;
    Update();
    SAMPLE::Play();
}

bool STREAMED_SAMPLE::Update()
{
    const int32_t half = bufferSize / 2;
    uint32_t play = 0;
    switch (state) {
    case 0:
        if (reader) reader->Rewind();
        QueueFill(0, half);
        QueueFill(half, half);
        state = 1;
        break;
    case 1:
        DSoundCheck(buffer->GetCurrentPosition(&play, nullptr));
        if (play > uint32_t(half)) {
            QueueFill(0, half);
            state = 2;
        }
        break;
    case 2:
        DSoundCheck(buffer->GetCurrentPosition(&play, nullptr));
        if (play < uint32_t(half)) {
            QueueFill(half, half);
            state = 1;
        }
        break;
    default:
        break;
    }
    return false;
}

void STREAMED_SAMPLE::QueueFill(int32_t offset, int32_t length)
{
    AudioStream.Queue(offset, length, this);
}

void STREAMED_SAMPLE::Fill(int32_t offset, int32_t length)
{
    void* region[2] = {};
    uint32_t bytes[2] = {};
    DSoundCheck(buffer->Lock(uint32_t(offset), uint32_t(length), &region[0], &bytes[0], &region[1],
                             &bytes[1], 0));
    for (int i = 0; i < 2; ++i) {
        if (!region[i]) continue;
        int n = reader ? reader->Read(region[i], int(bytes[i])) : 0;
        if (n < 0 || uint32_t(n) > bytes[i]) n = 0;
        std::memset(static_cast<uint8_t*>(region[i]) + n, 0, bytes[i] - uint32_t(n));
    }
    DSoundCheck(buffer->Unlock(region[0], bytes[0], region[1], bytes[1]));
}
