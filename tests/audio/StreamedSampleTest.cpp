#include "AudioTestSupport.h"

#include "audio/SampleBank.h"

using namespace audio_test;
using fixtures::WAV_LAYOUT;

namespace {

struct StreamedSampleTest : SOUND_SYSTEM {
    // Streams a looping file through its two-half buffer, one game frame per
    // mixed block, and checks every output frame that falls on a source
    // frame against the file's PCM.
    void StreamAndCompare(uint32_t rate, int channels, int fileFrames)
    {
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
        const std::vector<int16_t> pcm = fixtures::CountingPcm16(fileFrames, channels);
        WAV_LAYOUT layout;
        layout.rate = rate;
        layout.channels = channels;
        const std::string path = WriteWav("music.wav", layout, fixtures::Pcm16(pcm));

        SAMPLE_BANK bank;
        bank.Load(path.c_str(), 1);
        bank.CreateBuffers();
        auto* sample = static_cast<STREAMED_SAMPLE*>(bank.Get(0));
        ASSERT_EQ(sample->bufferSize % (2 * channels * 2), 0) << "halves start on whole frames";

        const int channel = bank.Play(0, 1, 0);
        ASSERT_GE(channel, 0);
        ChannelController.SetVolume(channel, 1.0f);
        while (!AudioStream.IsIdle()) platform::Sleep(1);

        const int ratio = int(platform::SOUND_OUTPUT_RATE / rate);
        const int outputFrames = (fileFrames * 3 / 2) * ratio; // wraps the file once
        int mixed = 0;
        while (mixed < outputFrames) {
            const std::vector<int16_t> out = Mix(1024);
            for (int i = 0; i < 1024; ++i) {
                const int k = mixed + i;
                if (k % ratio) continue;
                const int frame = (k / ratio) % fileFrames;
                const int16_t left = pcm[size_t(frame * channels)];
                const int16_t right = pcm[size_t(frame * channels + channels - 1)];
                ASSERT_EQ(out[size_t(2 * i)], left) << "output frame " << k;
                ASSERT_EQ(out[size_t(2 * i + 1)], right) << "output frame " << k;
            }
            mixed += 1024;
            Frame(1024.0 / platform::SOUND_OUTPUT_RATE);
        }
        bank.Unload();
    }
};

} // namespace

TEST_F(StreamedSampleTest, StreamedPcmComesOutAsTheFileHoldsIt)
{
    StreamAndCompare(44100, 2, 44100 * 2 + 333);
    StreamAndCompare(11025, 2, 11025 * 3 + 77); // odd halves: 22050 bytes is not whole frames
    StreamAndCompare(22050, 1, 22050 * 2 + 5);
}

TEST_F(StreamedSampleTest, BufferHalvesFollowTheFormatInWholeFrames)
{
    struct CASE { int channels; int bits; uint32_t rate; int32_t half; };
    for (CASE c : {CASE{2, 16, 44100, 88200}, {1, 16, 44100, 88200}, {2, 16, 11025, 22048},
                   {2, 8, 11025, 11024}, {1, 8, 22050, 22050}}) {
        WAVEFORMATEX f = {1, uint16_t(c.channels), c.rate, 0, uint16_t(c.channels * c.bits / 8),
                          uint16_t(c.bits), 0};
        EXPECT_EQ(STREAMED_SAMPLE::HalfSize(f), c.half) << c.rate << " " << c.channels;
    }
}

TEST_F(StreamedSampleTest, TheFirstHalfIsRefilledOnceThePlayCursorPassesTheMiddle)
{
    WAV_LAYOUT layout;
    layout.channels = 2;
    const std::string path = WriteWav("m.wav", layout, fixtures::Pcm16(fixtures::CountingPcm16(88200, 2)));
    SAMPLE_BANK bank;
    bank.Load(path.c_str(), 2);
    bank.CreateBuffers();
    auto* sample = static_cast<STREAMED_SAMPLE*>(bank.Get(0));
    EXPECT_EQ(sample->bufferSize, 176400);
    const int channel = bank.Play(0, 1, 0);
    EXPECT_EQ(sample->state, 1);
    while (!AudioStream.IsIdle()) platform::Sleep(1);
    Mix(22050); // the cursor is at byte 88200 exactly: not past the middle
    Frame(0.01);
    EXPECT_EQ(sample->state, 1);
    Mix(1);
    Frame(0.01);
    EXPECT_EQ(sample->state, 2);
    Mix(22050);
    Frame(0.01);
    EXPECT_EQ(sample->state, 1);
    ChannelController.Stop(channel);
    bank.Unload();
}

TEST_F(StreamedSampleTest, ReplayingRightAfterAStopWaitsForQueuedFills)
{
    WAV_LAYOUT layout;
    const std::vector<int16_t> pcm = fixtures::CountingPcm16(44100, 1);
    const std::string path = WriteWav("m.wav", layout, fixtures::Pcm16(pcm));
    SAMPLE_BANK bank;
    bank.Load(path.c_str(), 1);
    bank.CreateBuffers();
    for (int round = 0; round < 20; ++round) {
        const int channel = bank.Play(0, 1, 0); // queues two fills, then at once:
        ChannelController.Stop(channel);
    }
    const int channel = bank.Play(0, 1, 0);
    ChannelController.SetVolume(channel, 1.0f);
    while (!AudioStream.IsIdle()) platform::Sleep(1);
    const std::vector<int16_t> out = Mix(1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[size_t(2 * i)], pcm[size_t(i)]) << i;
    bank.Unload();
}
