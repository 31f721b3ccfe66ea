#include "AudioReference.h"
#include "AudioTestSupport.h"

#include "audio/SampleBank.h"
#include "audio/Sample.h"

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

// A valid file in a format the sound layer does not play ends a sample's
// load with a text that names the file and the format, however the sample
// is kept; a bank that can do without it leaves it out with the same text.
// A format it plays loads and sounds.
TEST_F(SampleBankTest, AFormatTheSoundLayerDoesNotPlayIsNamedWithItsFile)
{
    SAMPLE_BANK bank;
    for (const FORMAT_CASE& c : FormatCases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / (std::string(c.name) + ".wav")).string();
        ASSERT_TRUE(fixtures::WriteFile(path, WaveFileBytes(c.shape)));
        const std::string said = *c.why ? "SAMPLE::Load, " + path + " cannot be played (" + c.why + ")" : "";
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(FatalText([&] {
                          bank.Load(path.c_str(), mode);
                          bank.CreateBuffers();
                      }),
                      said);
            if (said.empty()) {
                const int channel = bank.Play(0, 0, 0);
                ASSERT_NE(channel, -1);
                ChannelController.SetVolume(channel, 1.0f);
                Frame(0.0);
                EXPECT_NE(Mix(1)[0], 0);
            }
            bank.Unload();
        }
        EXPECT_EQ(bank.LoadOptional(path.c_str()), said);
        EXPECT_EQ(bank.samples.count, said.empty() ? 1 : 0);
        bank.Unload();
    }
}

// Ogg Vorbis carries any number of channels: six are refused by name, as a
// sample and as a track the bank can do without.
TEST_F(SampleBankTest, AnOggOfSixChannelsIsNamedWithItsFile)
{
    REQUIRE_TOOL("oggenc");
    const std::string raw = (folder / "six.raw").string();
    const std::string path = (folder / "six.ogg").string();
    audio_reference::WriteBytes(
        raw, fixtures::Pcm16(audio_reference::MakeSignal(audio_reference::SIGNAL::Tones, 6, 48000, 0.2)));
    ASSERT_TRUE(audio_reference::Run("oggenc -Q -r -B 16 -C 6 -R 48000 -o '" + path + "' '" + raw + "'"));
    const std::string said = "SAMPLE::Load, " + path + " cannot be played (6 channels; 1 or 2 are played)";
    SAMPLE_BANK bank;
    EXPECT_EQ(FatalText([&] {
                  bank.Load(path.c_str(), 0);
                  bank.CreateBuffers();
              }),
              said);
    bank.Unload();
    EXPECT_EQ(bank.LoadOptional(path.c_str()), said);
    EXPECT_EQ(bank.samples.count, 0);
}
