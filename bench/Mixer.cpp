// Mixing cost at 16 and 32 playing channels at mixed rates, four of them
// streamed from files, for 10 s of 44.1 kHz output, against SDL's own mixer
// adding as many ready-made streams at the output rate (no resampling, no
// per-side gain). The CPU time counted is the whole process's: the mixing
// thread and the thread that refills the streams.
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
#include "bench/Ratio.h"

#include <ctime>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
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

double Seconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
double ProcessSeconds() { return Seconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadSeconds() { return Seconds(CLOCK_THREAD_CPUTIME_ID); }

void OurMixer(benchmark::State& state)
{
    platform::SetSoundOutputManual(true);
    SfxInit();
    // One folder for every run of the program, which goes as the program
    // ends (bench/Ending.h); each run writes its files afresh.
    static const std::filesystem::path folder = bench_end::ScratchFolder("mixer");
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

    // Of N channels: 4 streamed, N / 4 on the positioned channels, the rest
    // plain (24 plain and 8 positioned channels at 32).
    const int channels = int(state.range(0));
    const int positioned = channels / 4;
    const int plainCount = channels - 4 - positioned;
    const uint32_t rates[] = {11025, 22050, 32000, 44100, 48000, 16000, 44100};
    std::vector<std::unique_ptr<SAMPLE>> plain;
    for (int i = 0; i < plainCount + positioned; ++i) plain.emplace_back(MakeSample(1 + i % 2, rates[i % 7], 44100));
    for (int i = 0; i < 4; ++i) ChannelController.SetVolume(music.Play(i, 1, 0), 0.9f);
    for (int i = 0; i < plainCount; ++i)
        ChannelController.SetVolume(ChannelController.Play(plain[i].get(), 1, 0), 0.7f);
    for (int i = plainCount; i < plainCount + positioned; ++i) {
        CHANNEL& channel = ChannelController.channels[24 + (i - plainCount)];
        channel.Play(plain[i].get(), 1, 2);
        channel.SetVolume(0.5f);
        channel.sample->SetPan(i % 3 ? -0.4f : 0.6f);
    }
    int active = 0;
    for (const CHANNEL& c : ChannelController.channels) active += c.active;
    state.counters["channels"] = active;

    std::vector<int16_t> out(BLOCK * 2);
    double busy = 0.0, mixing = 0.0;
    for (auto _ : state) {
        const double process = ProcessSeconds(), thread = ThreadSeconds();
        for (int done = 0; done < OUTPUT_FRAMES; done += BLOCK) {
            platform::MixSoundOutput(out.data(), BLOCK);
            ChannelController.Update();
        }
        benchmark::DoNotOptimize(out.data());
        busy += ProcessSeconds() - process;
        mixing += ThreadSeconds() - thread;
    }
    state.counters["realtime_factor"] = benchmark::Counter(
        double(SECONDS) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Share of one core that playing the channels in real time takes: both
    // threads, and the mixing thread alone.
    const double played = double(SECONDS) * double(state.iterations());
    state.counters["core_percent"] = 100.0 * busy / played;
    state.counters["mix_thread_percent"] = 100.0 * mixing / played;

    while (!AudioStream.IsIdle()) platform::Sleep(1);
    music.Unload();
    ChannelController.StopAll();
    plain.clear();
    SfxShutdown();
}
BENCHMARK(OurMixer)->ArgName("channels")->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void SdlMixAudioFormat(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> streams;
    for (int i = 0; i < int(state.range(0)); ++i) streams.push_back(fixtures::CountingPcm16(44100, 2));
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
BENCHMARK(SdlMixAudioFormat)->ArgName("channels")->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"OurMixer/channels:16", "SdlMixAudioFormat/channels:16"},
                              {"OurMixer/channels:32", "SdlMixAudioFormat/channels:32"}});
}
