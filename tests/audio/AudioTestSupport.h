#pragma once
// A started sound system over the manual output: tests pull the mix
// themselves, so every block is deterministic. WAV fixtures go to a
// per-process temporary folder.
#include "audio/AudioStream.h"
#include "audio/ChannelController.h"
#include "audio/Sfx.h"
#include "fixtures/Wav.h"
#include "platform/Sound.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace audio_test {

// A clock the tests move by hand.
inline int64_t ClockNow = 0;
inline int64_t TestClock() { return ClockNow; }
inline void AdvanceSeconds(double seconds)
{
    ClockNow += int64_t(seconds * double(platform::QueryPerformanceFrequency()));
}

struct SOUND_SYSTEM : ::testing::Test {
    std::filesystem::path folder;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrix-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        platform::SetSoundOutputManual(true);
        platform::SetTestClock(TestClock);
        SfxInit();
    }
    void TearDown() override
    {
        SfxShutdown();
        while (AudioStream.IsRunning() && !AudioStream.IsFinished()) platform::Sleep(1);
        platform::SetTestClock(nullptr);
        platform::SetSoundOutputManual(false);
        std::filesystem::remove_all(folder);
    }

    std::string WriteWav(const std::string& name, const fixtures::WAV_LAYOUT& layout,
                         const std::vector<uint8_t>& pcm)
    {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(fixtures::WriteFile(path, fixtures::WavBytes(layout, pcm)));
        return path;
    }

    static std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        platform::MixSoundOutput(out.data(), frames);
        return out;
    }

    // One frame of the game: time passes, the controller updates, and the
    // fills it queued are done before anything more is mixed.
    static void Frame(double seconds)
    {
        AdvanceSeconds(seconds);
        ChannelController.Update();
        while (!AudioStream.IsIdle()) platform::Sleep(1);
    }
};

// Runs body and returns the text of the fatal error it raised, or "".
template <class F>
std::string FatalText(F body)
{
    try {
        body();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace audio_test

#include "audio/Sample.h"
#include "core/Memory.h"

#include <cstring>

namespace audio_test {

// A plain sample over the given 16-bit PCM, with its buffer made.
inline SAMPLE* MakeSample(const std::vector<int16_t>& pcm, int channels = 1, uint32_t rate = 44100)
{
    auto* sample = new SAMPLE;
    sample->format = {WAVE_FORMAT_PCM, uint16_t(channels), rate,
                      rate * uint32_t(channels) * 2, uint16_t(channels * 2), 16, 0};
    sample->dataSize = int32_t(pcm.size() * 2);
    sample->data = static_cast<uint8_t*>(Malloc(sample->dataSize));
    std::memcpy(sample->data, pcm.data(), size_t(sample->dataSize));
    sample->CreateBuffer();
    return sample;
}

inline int32_t BufferVolume(SAMPLE* s) { int32_t v = 0; s->buffer->GetVolume(&v); return v; }
inline int32_t BufferPan(SAMPLE* s) { int32_t v = 0; s->buffer->GetPan(&v); return v; }
inline uint32_t BufferFrequency(SAMPLE* s) { uint32_t v = 0; s->buffer->GetFrequency(&v); return v; }

} // namespace audio_test

namespace audio_test {

// A RIFF/WAVE file written byte by byte from the format's layout, apart
// from any reader: the RIFF header, a "fmt " chunk of 16 bytes (40 in the
// extensible format: the extra size 22, the valid bits, the channel mask
// and the sub-format GUID), then "data" with frames of 0x10 bytes.
struct WAVE_SHAPE {
    uint16_t tag = 1;          // 1 PCM, 3 float, 0xFFFE extensible
    int channels = 2;
    int bits = 16;
    uint32_t rate = 44100;
    bool floatSamples = false; // extensible only: the sub-format is float, not PCM
    int frames = 4410;
};

inline std::vector<uint8_t> WaveFileBytes(const WAVE_SHAPE& w)
{
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto text = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const bool extensible = w.tag == 0xFFFE;
    const uint32_t align = uint32_t(w.channels * w.bits / 8);
    const uint32_t dataBytes = align * uint32_t(w.frames);
    text("RIFF");
    u32(0); // the size, set at the end
    text("WAVE");
    text("fmt ");
    u32(extensible ? 40 : 16);
    u16(w.tag);
    u16(uint32_t(w.channels));
    u32(w.rate);
    u32(w.rate * align);
    u16(align);
    u16(uint32_t(w.bits));
    if (extensible) {
        u16(22);
        u16(uint32_t(w.bits));                 // valid bits
        u32((1u << w.channels) - 1);           // the first channels of the speaker list
        u32(w.floatSamples ? 3 : 1);           // the sub-format GUID: the format tag ...
        const uint8_t rest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), rest, rest + 12);    // ... then the fixed remainder
    }
    text("data");
    u32(dataBytes);
    b.insert(b.end(), dataBytes, 0x10);
    const uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
    return b;
}

// Formats of valid files that music editors write, and what the sound layer
// says of each: "" for one it plays.
struct FORMAT_CASE {
    const char* name;
    WAVE_SHAPE shape;
    const char* why;
};

inline const FORMAT_CASE FormatCases[] = {
    {"6 channels", {1, 6, 16, 48000, false, 4800}, "6 channels; 1 or 2 are played"},
    {"6 channels, extensible", {0xFFFE, 6, 16, 48000, false, 4800}, "6 channels; 1 or 2 are played"},
    {"32-bit float", {3, 2, 32, 44100, false, 4410}, "32-bit float samples; 8- or 16-bit PCM is played"},
    {"24-bit PCM", {1, 2, 24, 48000, false, 4800}, "24-bit samples; 8- or 16-bit PCM is played"},
    {"extensible 16-bit stereo", {0xFFFE, 2, 16, 44100, false, 4410},
     "the extensible format (tag 0xFFFE); plain 8- or 16-bit PCM (tag 1) is played"},
    {"extensible float", {0xFFFE, 2, 32, 44100, true, 4410},
     "the extensible format (tag 0xFFFE); plain 8- or 16-bit PCM (tag 1) is played"},
    {"16-bit stereo", {1, 2, 16, 44100, false, 4410}, ""},
    {"8-bit mono", {1, 1, 8, 22050, false, 2205}, ""},
};

} // namespace audio_test
