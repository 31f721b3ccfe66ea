#include "AudioTestSupport.h"

#include "audio/SampleBank.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace audio_test;

// The whole road through the real device: SfxInit opens SDL's disk driver,
// which pulls the mix on its own thread and writes it to a file.
TEST(DiskOutput, AToneAtMinus1000ComesOutAtItsPitchTenDecibelsDown)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrix-disk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string output = (folder / "mix.raw").string();
    const std::string tone = (folder / "tone.wav").string();
    const double amplitude = 0.5;
    ASSERT_TRUE(fixtures::WriteFile(
        tone, fixtures::WavBytes(fixtures::WAV_LAYOUT{},
                                 fixtures::Pcm16(fixtures::TonePcm16(44100, 44100, 1000.0, amplitude)))));

    // The mix written so far, left and right samples in turn.
    auto Written = [&] {
        std::ifstream in(output, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> mix(bytes.size() / 2);
        std::memcpy(mix.data(), bytes.data(), mix.size() * 2);
        return mix;
    };
    // The left channel from the first sound on, a quarter of a second of it.
    auto FirstSound = [](const std::vector<int16_t>& mix) {
        size_t start = 0;
        while (start < mix.size() / 2 && mix[2 * start] == 0) ++start;
        return start;
    };
    const size_t frames = 11025;
    // A bound that only tells a driver that writes nothing from a slow one.
    constexpr uint32_t LOOK_MILLISECONDS = 10;
    constexpr int HANG_LOOKS = 60 * 1000 / LOOK_MILLISECONDS;

    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    platform::SetSoundOutputManual(false);
    SfxInit();
    {
        SAMPLE_BANK bank;
        bank.Load(tone.c_str(), 0);
        bank.CreateBuffers();
        const int channel = bank.Play(0, 1, 0);
        ChannelController.SetVolume(channel, 0.5f); // -1000
        // The driver writes at the pace the mix is played, slower on a busy
        // machine: until it has written what is measured below.
        for (int look = 0; look < HANG_LOOKS; ++look) {
            const std::vector<int16_t> now = Written();
            if (now.size() / 2 >= FirstSound(now) + 2 * 1024 + frames) break;
            platform::Sleep(LOOK_MILLISECONDS);
        }
        bank.Unload();
    }
    SfxShutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    while (!AudioStream.IsFinished()) platform::Sleep(1);

    const std::vector<int16_t> mix = Written();
    std::filesystem::remove_all(folder);

    size_t start = FirstSound(mix);
    ASSERT_GE(mix.size() / 2, start + 2 * 1024 + frames) << "too little output written";
    start += 2 * 1024; // past the first blocks
    double sum = 0.0;
    int crossings = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double left = mix[2 * (start + i)];
        EXPECT_EQ(mix[2 * (start + i)], mix[2 * (start + i) + 1]); // centred: both sides alike
        sum += left * left;
        if (i > 0 && (mix[2 * (start + i - 1)] < 0) != (left < 0)) ++crossings;
    }
    const double hertz = crossings / 2.0 / (double(frames) / 44100.0);
    const double rms = std::sqrt(sum / frames);
    const double sourceRms = 32767.0 * amplitude / std::sqrt(2.0);
    const double decibels = 20.0 * std::log10(rms / sourceRms);
    EXPECT_NEAR(hertz, 1000.0, 8.0);
    EXPECT_NEAR(decibels, -10.0, 0.1);
}
