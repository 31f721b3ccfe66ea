#include "AudioTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace audio_test;

namespace {

struct ChannelTest : SOUND_SYSTEM {
    std::vector<std::unique_ptr<SAMPLE>> owned;

    void TearDown() override
    {
        ChannelController.StopAll();
        owned.clear();
        SOUND_SYSTEM::TearDown();
    }
    SAMPLE* Sample(int frames = 44100, int16_t value = 1000)
    {
        owned.emplace_back(MakeSample(std::vector<int16_t>(size_t(frames), value)));
        return owned.back().get();
    }
};

} // namespace

TEST_F(ChannelTest, PlainChannelsAreTakenFreeFirstThenByStrictlyLowerPriority)
{
    struct CASE { std::vector<int> priorities; int request; int expected; };
    const CASE cases[] = {
        {std::vector<int>(24, 5), 5, -1},   // equal priority never steals
        {std::vector<int>(24, 5), 6, 0},    // lowest index with a lower priority
        {[] { std::vector<int> p(24, 5); p[0] = 3; p[1] = 1; return p; }(), 2, 1},
        {[] { std::vector<int> p(24, 5); p[7] = 4; return p; }(), 9, 0},
    };
    for (const CASE& c : cases) {
        SAMPLE* sample = Sample(100);
        for (int i = 0; i < 24; ++i) ASSERT_EQ(ChannelController.Play(sample, 1, c.priorities[i]), i);
        EXPECT_EQ(ChannelController.GetFreeChannelCount(), 0);
        for (int i = 24; i < 32; ++i) EXPECT_FALSE(ChannelController.IsActive(i)); // kept for 3D
        EXPECT_EQ(ChannelController.Play(sample, 0, c.request), c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(ChannelController.channels[c.expected].priority, c.request);
        }
        ChannelController.StopAll();
        EXPECT_EQ(ChannelController.GetFreeChannelCount(), 24);
    }
}

TEST_F(ChannelTest, ASampleInUsePlaysAsAPrivateCopyThatStopSampleLeavesAlone)
{
    SAMPLE* shared = Sample();
    for (int i = 0; i < 4; ++i) ChannelController.Play(Sample(), 1, 0);
    ASSERT_EQ(ChannelController.Play(shared, 1, 0), 4);
    ASSERT_EQ(ChannelController.Play(shared, 1, 0), 5);
    EXPECT_EQ(ChannelController.channels[4].sample, shared);
    EXPECT_FALSE(ChannelController.channels[4].ownsSample);
    EXPECT_NE(ChannelController.channels[5].sample, shared);
    EXPECT_TRUE(ChannelController.channels[5].ownsSample);

    ChannelController.StopSample(shared);
    EXPECT_FALSE(ChannelController.IsActive(4));
    EXPECT_TRUE(ChannelController.IsActive(5));
    EXPECT_FALSE(shared->inUse);
}

TEST_F(ChannelTest, AChannelStartsSilentUntilItsVolumeIsSet)
{
    SAMPLE* sample = Sample(44100, 8000);
    // A previous play left the buffer at full volume.
    sample->buffer->SetVolume(0);
    const int channel = ChannelController.Play(sample, 1, 0);
    EXPECT_EQ(BufferVolume(sample), platform::DSBVOLUME_MIN);
    for (int16_t s : Mix(512)) ASSERT_EQ(s, 0);
    ChannelController.SetVolume(channel, 1.0f);
    EXPECT_EQ(Mix(4)[0], 8000);
}

TEST_F(ChannelTest, AFinishedOneShotKeepsItsChannelUntilItIsAQuarterSecondOld)
{
    SAMPLE* sample = Sample(4410); // 0.1 s
    Frame(0.01);
    const int channel = ChannelController.Play(sample, 0, 0);
    Mix(8820); // the sample has ended
    EXPECT_FALSE(sample->IsPlaying());
    for (int i = 0; i < 3; ++i) {
        Frame(0.0625); // exact in binary, and below the step cap
        EXPECT_TRUE(ChannelController.IsActive(channel)) << i;
    }
    Frame(0.0625);
    EXPECT_FALSE(ChannelController.IsActive(channel));
    EXPECT_FALSE(sample->inUse);
}

TEST_F(ChannelTest, ALongFrameAdvancesAgesByAFifteenthOfASecondOnly)
{
    SAMPLE* sample = Sample(4410);
    Frame(0.01);
    const int channel = ChannelController.Play(sample, 0, 0);
    Frame(0.5);
    EXPECT_FLOAT_EQ(ChannelController.step, 1.0f / 15.0f);
    EXPECT_FLOAT_EQ(ChannelController.channels[channel].age, 1.0f / 15.0f);
    Frame(0.02);
    EXPECT_NEAR(ChannelController.step, 0.02f, 1e-6f);
}

TEST_F(ChannelTest, PauseAndResumeByIndexKeepThePlace)
{
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[i] = int16_t(i);
    owned.emplace_back(MakeSample(ramp));
    SAMPLE* sample = owned.back().get();
    const int channel = ChannelController.Play(sample, 0, 0);
    ChannelController.SetVolume(channel, 1.0f);
    Mix(100);
    EXPECT_TRUE(ChannelController.Pause(channel));
    EXPECT_FALSE(ChannelController.Pause(channel));
    for (int16_t s : Mix(100)) ASSERT_EQ(s, 0);
    Frame(0.125);
    Frame(0.125);
    Frame(0.125);
    EXPECT_TRUE(ChannelController.IsActive(channel)); // a paused sound counts as playing
    ChannelController.Resume(channel);
    EXPECT_EQ(Mix(1)[0], 100);
}

TEST_F(ChannelTest, MinusOneAndIdleChannelsAreIgnored)
{
    for (int index : {-1, 3, 32, 1000}) {
        ChannelController.Stop(index);
        ChannelController.SetVolume(index, 1.0f);
        ChannelController.SetFrequency(index, 2.0f);
        EXPECT_TRUE(ChannelController.Pause(index));
        ChannelController.Resume(index);
        EXPECT_FALSE(ChannelController.IsActive(index));
    }
    EXPECT_EQ(ChannelController.GetFreeChannelCount(), 24);
}

TEST_F(ChannelTest, VolumePanAndFrequencyConvertToBufferUnits)
{
    owned.emplace_back(MakeSample(std::vector<int16_t>(100), 1, 22050));
    SAMPLE* s = owned.back().get();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct VOLUME { float v; int32_t level; };
    for (VOLUME c : {VOLUME{0.5f, -1000}, {0.99f, -46}, {0.0f, -10000}, {1.0f, 0}, {0.25f, -2000},
                     {1.0f / 32, -5000}, {-3.0f, -10000}, {7.0f, 0}, {nan, -10000}}) {
        s->SetVolume(c.v);
        EXPECT_EQ(BufferVolume(s), c.level) << c.v;
    }
    struct PAN { float p; int32_t pan; };
    for (PAN c : {PAN{-0.5f, -1000}, {0.25f, 415}, {2.0f, 10000}, {-1.0f, -10000}, {0.0f, 0},
                  {nan, 0}}) {
        s->SetPan(c.p);
        EXPECT_EQ(BufferPan(s), c.pan) << c.p;
    }
    struct FREQUENCY { float f; uint32_t hertz; };
    for (FREQUENCY c : {FREQUENCY{20.0f, 200000}, {0.001f, 100}, {1.0f, 22050}, {0.5f, 11025},
                        {nan, 22050}, {-1.0f, 100}}) {
        s->SetFrequency(c.f);
        EXPECT_EQ(BufferFrequency(s), c.hertz) << c.f;
    }
    // A channel clamps before it stores, NaN to 0.
    const int channel = ChannelController.Play(s, 1, 0);
    ChannelController.SetVolume(channel, nan);
    EXPECT_EQ(ChannelController.channels[channel].volume, 0.0f);
    ChannelController.SetVolume(channel, 3.0f);
    EXPECT_EQ(ChannelController.channels[channel].volume, 1.0f);
}

TEST_F(ChannelTest, PlayingOnABusyChannelIsFatal)
{
    SAMPLE* sample = Sample();
    ChannelController.Play(sample, 1, 0);
    EXPECT_EQ(FatalText([&] { ChannelController.channels[0].Play(Sample(), 1, 0); }),
              "CHANNEL::Play, Channel already playing");
}
