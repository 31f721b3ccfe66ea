// Mixing cost: 32 playing channels at mixed rates, four of them streamed
// from files, for 10 s of 44.1 kHz output, against SDL's own mixer adding 32
// ready-made streams at the output rate (no resampling, no per-side gain).
#include "audio/AudioStream.h"
#include "audio/ChannelController.h"
#include "audio/Sample.h"
#include "audio/SampleBank.h"
#include "audio/Sfx.h"
#include "core/Memory.h"
#include "fixtures/Wav.h"
#include "platform/Sound.h"
#include "platform/System.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int BLOCK = 1024;
constexpr int SECONDS = 10;
constexpr int OUTPUT_FRAMES = SECONDS * 44100;

SAMPLE* MakeSample(int channels, uint32_t rate, int frames)
{
    const std::vector<int16_t> pcm = fixtures::CountingPcm16(frames, channels);
    auto* sample = new SAMPLE;
    sample->format = {WAVE_FORMAT_PCM, uint16_t(channels), rate, rate * uint32_t(channels) * 2,
                      uint16_t(channels * 2), 16, 0};
    sample->dataSize = int32_t(pcm.size() * 2);
    sample->data = static_cast<uint8_t*>(Malloc(sample->dataSize));
    std::memcpy(sample->data, pcm.data(), size_t(sample->dataSize));
    sample->CreateBuffer();
    return sample;
}

void OurMixer(benchmark::State& state)
{
    platform::SetSoundOutputManual(true);
    SfxInit();
    const auto folder = std::filesystem::temp_directory_path() / "kestrix-bench-mixer";
    std::filesystem::create_directories(folder);
    SAMPLE_BANK music;
    for (int i = 0; i < 4; ++i) {
        fixtures::WAV_LAYOUT layout;
        layout.channels = 2;
        layout.rate = i % 2 ? 22050 : 44100;
        char name[32];
        std::snprintf(name, sizeof(name), "m%d.wav", i);
        const std::string path = (folder / name).string();
        fixtures::WriteFile(path, fixtures::WavBytes(layout, fixtures::Pcm16(
                                                                 fixtures::CountingPcm16(44100 * 3, 2))));
        music.Load(path.c_str(), 1);
    }
    music.CreateBuffers();

    const uint32_t rates[] = {11025, 22050, 32000, 44100, 48000, 16000, 44100};
    std::vector<std::unique_ptr<SAMPLE>> plain;
    for (int i = 0; i < 28; ++i) plain.emplace_back(MakeSample(1 + i % 2, rates[i % 7], 44100));
    // 24 plain channels, 4 more on the positioned channels, 4 streamed
    // (which take plain channels, so four plain sounds move to 3D slots).
    for (int i = 0; i < 4; ++i) ChannelController.SetVolume(music.Play(i, 1, 0), 0.9f);
    for (int i = 0; i < 20; ++i) ChannelController.SetVolume(ChannelController.Play(plain[i].get(), 1, 0), 0.7f);
    for (int i = 20; i < 28; ++i) {
        CHANNEL& channel = ChannelController.channels[24 + (i - 20)];
        channel.Play(plain[i].get(), 1, 2);
        channel.SetVolume(0.5f);
        channel.sample->SetPan(i % 3 ? -0.4f : 0.6f);
    }
    int active = 0;
    for (const CHANNEL& c : ChannelController.channels) active += c.active;
    state.counters["channels"] = active;

    std::vector<int16_t> out(BLOCK * 2);
    double busy = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int done = 0; done < OUTPUT_FRAMES; done += BLOCK) {
            platform::MixSoundOutput(out.data(), BLOCK);
            ChannelController.Update();
        }
        benchmark::DoNotOptimize(out.data());
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["realtime_factor"] = benchmark::Counter(
        double(SECONDS) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Share of one core that mixing 32 channels in real time takes.
    state.counters["core_percent"] = 100.0 * busy / (double(SECONDS) * double(state.iterations()));

    while (!AudioStream.IsIdle()) platform::Sleep(1);
    music.Unload();
    ChannelController.StopAll();
    plain.clear();
    SfxShutdown();
    std::filesystem::remove_all(folder);
}
BENCHMARK(OurMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

void SdlMixAudioFormat(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> streams;
    for (int i = 0; i < 32; ++i) streams.push_back(fixtures::CountingPcm16(44100, 2));
    std::vector<int16_t> out(BLOCK * 2);
    for (auto _ : state) {
        for (int done = 0; done < OUTPUT_FRAMES; done += BLOCK) {
            std::memset(out.data(), 0, out.size() * 2);
            const size_t at = size_t(done % (44100 - BLOCK)) * 2;
            for (auto& s : streams)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                                   reinterpret_cast<const Uint8*>(s.data() + at), AUDIO_S16SYS,
                                   Uint32(out.size() * 2), SDL_MIX_MAXVOLUME * 7 / 10);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_factor"] = benchmark::Counter(
        double(SECONDS) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(SdlMixAudioFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
