#include "audio/Sample.h"

#include "audio/AudioFile.h"
#include "audio/Sfx.h"
#include "audio/WavFile.h"
#include "core/Memory.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

using namespace platform;

namespace {

constexpr uint32_t SAMPLE_BUFFER_FLAGS =
    DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
constexpr int LOAD_PIECE = 4096;

// The extension of the path's last part, from its last dot; "" when none.
const char* Extension(const char* path)
{
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') dot = nullptr;
        else if (*p == '.') dot = p;
    }
    return dot ? dot : "";
}

} // namespace

int32_t SampleVolumeLevel(int k)
{
    if (k <= 0) return DSBVOLUME_MIN;
    if (k >= 32) return 0;
    return int32_t(std::lround(1000.0 * std::log2(double(k) / 32.0)));
}

SAMPLE::SAMPLE(const SAMPLE& source)
    : type(source.type), loop(source.loop), format(source.format), dataSize(source.dataSize)
{
    buffer = const_cast<SAMPLE&>(source).DuplicateBuffer();
}

SAMPLE::~SAMPLE()
{
    SAMPLE::Release();
}

void SAMPLE::Load(const char* path, bool keep)
{
    const char* extension = Extension(path);
    if (strcasecmp(extension, ".wav") == 0) LoadWav(path, keep);
    else if (strcasecmp(extension, ".ogg") == 0) LoadOgg(path, keep);
    else if (strcasecmp(extension, ".mp3") == 0) LoadMp3(path, keep);
    else FatalError("SAMPLE::Load(\"%s\") - Unknown file extension", path);
}

void SAMPLE::LoadWav(const char* path, bool keep)
{
    LoadThroughReader(new WAV_FILE, path, keep);
}

void SAMPLE::LoadThroughReader(AUDIO_FILE* newReader, const char* path, bool keep)
{
    delete reader;
    reader = newReader;
    // A reader left open is read in pieces while the sample plays.
    reader->streamed = !keep;
    reader->Open(path);
    // Refused before the PCM is read, rather than by the buffer later,
    // which could not say which file it was.
    if (reader->file) {
        const std::string fault = FormatFault(path, reader->format);
        if (!fault.empty()) FatalError("%s", fault.c_str());
    }
    dataSize = SAMPLE_NO_DATA;

    if (keep) {
        Free(data);
        data = nullptr;
        int size = 0;
        int n;
        do {
            if (size > INT_MAX - LOAD_PIECE) FatalError("Realloc, Out of memory\n");
            data = static_cast<uint8_t*>(Realloc(data, size + LOAD_PIECE));
            n = reader->Read(data + size, LOAD_PIECE);
            if (n < 0 || n > LOAD_PIECE) n = 0; // a reader never delivers more than asked
            size += n;
        } while (n > 0);
        data = static_cast<uint8_t*>(Realloc(data, size));
        dataSize = size;
        reader->Finish();
    }
    format = reader->format;
}

std::string SAMPLE::FormatFault(const char* path, const WAVEFORMATEX& f)
{
    const std::string why = SoundFormatRefusal(f);
    if (why.empty()) return "";
    return std::string("SAMPLE::Load, ") + path + " cannot be played (" + why + ")";
}

IDirectSoundBuffer* SAMPLE::CreateSoundBuffer(uint32_t bytes)
{
    DSBUFFERDESC desc = {};
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = SAMPLE_BUFFER_FLAGS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* created = nullptr;
    DSoundCheck(DSound ? DSound->CreateSoundBuffer(&desc, &created, nullptr) : DSERR_INVALIDCALL);
    return created;
}

void SAMPLE::CreateBuffer()
{
    if (buffer) buffer->Release();
    buffer = CreateSoundBuffer(uint32_t(dataSize));
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    DSoundCheck(buffer->Lock(0, uint32_t(dataSize), &region1, &bytes1, &region2, &bytes2, 0));
    std::memcpy(region1, data, bytes1);
    if (region2) std::memcpy(region2, data + bytes1, bytes2);
    DSoundCheck(buffer->Unlock(region1, bytes1, region2, bytes2));
    inUse = 0;
}

void SAMPLE::FreeData()
{
    Free(data);
    data = nullptr;
    dataSize = 0;
}

void SAMPLE::Release()
{
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
    dataSize = 0;
    delete reader;
    reader = nullptr;
    Free(data);
    data = nullptr;
}

bool SAMPLE::Update()
{
    return false;
}

void SAMPLE::Play()
{
    if (!buffer) return;
    DSoundCheck(buffer->SetCurrentPosition(0));
    DSoundCheck(buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
    paused = 0;
}

void SAMPLE::Stop()
{
    if (buffer) DSoundCheck(buffer->Stop());
    paused = 0;
}

bool SAMPLE::Pause()
{
    const bool result = !paused;
    if (buffer) DSoundCheck(buffer->Stop());
    paused = 1;
    return result;
}

void SAMPLE::Resume()
{
    if (buffer) DSoundCheck(buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0));
    paused = 0;
}

bool SAMPLE::IsPlaying()
{
    if (paused) return true;
    if (!buffer) return false;
    uint32_t status = 0;
    DSoundCheck(buffer->GetStatus(&status));
    return (status & DSBSTATUS_PLAYING) != 0;
}

IDirectSoundBuffer* SAMPLE::DuplicateBuffer()
{
    IDirectSoundBuffer* duplicate = nullptr;
    DSoundCheck(DSound->DuplicateSoundBuffer(buffer, &duplicate));
    return duplicate;
}

void SAMPLE::SetVolume(float v)
{
    // Compared so that NaN lands on silence rather than on an index.
    const float scaled = 32.0f * v;
    const int k = scaled >= 32.0f ? 32 : scaled > 0.0f ? int(scaled) : 0;
    if (buffer) DSoundCheck(buffer->SetVolume(SampleVolumeLevel(k)));
}

void SAMPLE::SetPan(float p)
{
    if (!(p >= -1.0f)) p = p < -1.0f ? -1.0f : 0.0f; // NaN: centre
    if (p > 1.0f) p = 1.0f;
    const int32_t pan = p < 0.0f ? SampleVolumeLevel(32 - int(32.0f * -p))
                                 : -SampleVolumeLevel(32 - int(32.0f * p));
    if (buffer) DSoundCheck(buffer->SetPan(pan));
}

void SAMPLE::SetFrequency(float factor)
{
    if (std::isnan(factor)) factor = 1.0f;
    double frequency = double(format.nSamplesPerSec) * double(factor);
    if (!(frequency >= DSBFREQUENCY_MIN)) frequency = DSBFREQUENCY_MIN;
    if (frequency > DSBFREQUENCY_MAX) frequency = DSBFREQUENCY_MAX;
    if (buffer) DSoundCheck(buffer->SetFrequency(uint32_t(frequency)));
}
