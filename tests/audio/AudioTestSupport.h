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
