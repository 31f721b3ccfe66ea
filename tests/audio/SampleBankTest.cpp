#include "AudioTestSupport.h"

#include "audio/SampleBank.h"

using namespace audio_test;
using fixtures::WAV_LAYOUT;

namespace {

struct SampleBankTest : SOUND_SYSTEM {
    std::string Tone(const std::string& name, int16_t value, int frames = 4410)
    {
        return WriteWav(name, WAV_LAYOUT{}, fixtures::Pcm16(std::vector<int16_t>(size_t(frames), value)));
    }
};

} // namespace

TEST_F(SampleBankTest, SamplesAreNumberedInLoadOrderFromZeroAfterEveryUnload)
{
    SAMPLE_BANK bank;
    EXPECT_EQ(bank.Play(0, 0, 0), -1); // empty
    for (int round = 0; round < 2; ++round) {
        bank.Load(Tone("A.wav", 100).c_str(), 0);
        bank.Load(Tone("B.WAV", 200).c_str(), 0); // the extension compares without case
        bank.Load(Tone("c.wav", 300).c_str(), 0);
        bank.CreateBuffers();
        ASSERT_EQ(bank.samples.count, 3);
        const int channel = bank.Play(1, 0, 0);
        ASSERT_EQ(channel, 0);
        EXPECT_EQ(ChannelController.channels[channel].sample, bank.samples[1]);
        ChannelController.SetVolume(channel, 1.0f);
        EXPECT_EQ(Mix(1)[0], 200);
        EXPECT_EQ(bank.Play(3, 0, 0), -1);
        EXPECT_EQ(bank.Play(-1, 0, 0), -1);
        EXPECT_EQ(bank.Get(3), nullptr);
        bank.Unload();
        EXPECT_FALSE(ChannelController.IsActive(channel));
        EXPECT_EQ(bank.samples.count, 0);
    }
}

TEST_F(SampleBankTest, APrivateCopyOutlivesItsBankUntilItsChannelStops)
{
    SAMPLE_BANK bank;
    bank.Load(Tone("a.wav", 700, 44100).c_str(), 0);
    bank.CreateBuffers();
    const int first = bank.Play(0, 1, 0);
    const int copy = bank.Play(0, 1, 0);
    ChannelController.SetVolume(copy, 1.0f);
    bank.Unload();
    EXPECT_FALSE(ChannelController.IsActive(first));
    EXPECT_TRUE(ChannelController.IsActive(copy));
    EXPECT_EQ(Mix(1)[0], 700); // the duplicated buffer still has the sound memory
    ChannelController.Stop(copy);
}

TEST_F(SampleBankTest, UnknownModesAndExtensionsAreFatal)
{
    SAMPLE_BANK bank;
    EXPECT_EQ(FatalText([&] { bank.Load(Tone("a.wav", 1).c_str(), 3); }),
              "SAMPLE_BANK::Load, Undefined mode specified");
    for (const char* name : {"music.xm", "noextension", "dir.wav/file"}) {
        const std::string path = (folder / name).string();
        EXPECT_EQ(FatalText([&] { bank.Load(path.c_str(), 0); }),
                  "SAMPLE::Load(\"" + path + "\") - Unknown file extension");
    }
    bank.Unload();
}
