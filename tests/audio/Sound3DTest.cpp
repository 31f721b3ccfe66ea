#include "AudioTestSupport.h"

#include "audio/Listener.h"
#include "audio/SampleBank.h"

#include <cmath>

using namespace audio_test;
using fixtures::WAV_LAYOUT;

namespace {

struct Sound3DTest : SOUND_SYSTEM {
    SAMPLE_BANK bank;

    void SetUp() override
    {
        SOUND_SYSTEM::SetUp();
        bank.Load(WriteWav("long.wav", WAV_LAYOUT{}, fixtures::Pcm16(std::vector<int16_t>(44100, 1000))).c_str(), 0);
        bank.Load(WriteWav("short.wav", WAV_LAYOUT{}, fixtures::Pcm16(std::vector<int16_t>(441, 1000))).c_str(), 0);
        bank.CreateBuffers();
    }
    void TearDown() override
    {
        ChannelController.Reset();
        bank.Unload();
        SOUND_SYSTEM::TearDown();
    }
    SOUND3D* Add(VECTOR position, int index = 0, int loop = 1)
    {
        SOUND3D* sound = ChannelController.AddSound3D(&bank, index, loop);
        sound->SetPos(position);
        return sound;
    }
    float ChannelVolume(const SOUND3D* s) { return ChannelController.channels[s->channel].volume; }
    int32_t ChannelPan(const SOUND3D* s) { return BufferPan(ChannelController.channels[s->channel].sample); }
};

} // namespace

TEST_F(Sound3DTest, PanAndVolumeFollowTheNearestListener)
{
    LISTENER* listener = ChannelController.AddListener();
    struct CASE { VECTOR rotation; VECTOR position; float volume; int32_t pan; bool plays; };
    const float quarter = float(M_PI / 2);
    const CASE cases[] = {
        {VECTOR(0, 0, 0), VECTOR(0, 0, 10), 0.5f, 0, true},
        {VECTOR(0, 0, 0), VECTOR(0, 0, 3), 1.0f, 0, true},
        {VECTOR(0, 0, 0), VECTOR(3, 0, 4), 1.0f, -SampleVolumeLevel(32 - 19), true}, // pan 0.6
        {VECTOR(0, 0, 0), VECTOR(0, 0, 0), 1.0f, 0, true},
        {VECTOR(0, 0, 0), VECTOR(-12, 0, 0), 0.3f, -10000, true},
        {VECTOR(0, 0, 0), VECTOR(0, 0, 15), 0.0f, 0, false},
        // Turned a quarter to the right (facing +X), +Z lies to the left.
        {VECTOR(0, quarter, 0), VECTOR(0, 0, 10), 0.5f, -10000, true},
    };
    for (const CASE& c : cases) {
        listener->SetPosRot(VECTOR(0, 0, 0), c.rotation);
        SOUND3D* sound = Add(c.position);
        Frame(0.01);
        ASSERT_EQ(sound->channel != -1, c.plays) << c.position.x << "," << c.position.z;
        if (c.plays) {
            EXPECT_GE(sound->channel, 24);
            EXPECT_NEAR(ChannelVolume(sound), c.volume, 1e-5f);
            EXPECT_EQ(ChannelPan(sound), c.pan);
        }
        ChannelController.RemoveSound3D(sound);
        EXPECT_EQ(ChannelController.GetFreeChannelCount(), 24);
    }
}

TEST_F(Sound3DTest, ATransformPlacesTheListenerWhicheverKindItIs)
{
    LISTENER* listener = ChannelController.AddListener();
    const float quarter = float(M_PI / 2);
    // Standing at (100, 0, 0) facing +X: (100, 0, 10) lies 10 to the left.
    TRANSFORM turned;
    turned.vectors.Set(VECTOR(100, 0, 0), VECTOR(0, quarter, 0), VECTOR(1, 1, 1));
    MATRIX matrix;
    turned.GetMatrix(matrix);
    TRANSFORM asMatrix;
    asMatrix.kind = TRANSFORM::KIND_MATRIX;
    asMatrix.matrix = matrix;
    // A scaled placement hears in its own units: twice as large, half as far.
    TRANSFORM scaled;
    scaled.vectors.Set(VECTOR(100, 0, 0), VECTOR(0, 0, 0), VECTOR(2, 2, 2));

    struct CASE { const char* name; const TRANSFORM* placement; float volume; int32_t pan; };
    const CASE cases[] = {
        {"vectors", &turned, 0.5f, -10000},
        {"matrix", &asMatrix, 0.5f, -10000},
        {"scaled", &scaled, 1.0f, 0},
    };
    for (const CASE& c : cases) {
        listener->SetTransform(*c.placement);
        EXPECT_EQ(listener->placement.kind, c.placement->kind) << c.name;
        SOUND3D* sound = Add(VECTOR(100, 0, 10));
        Frame(0.01);
        ASSERT_NE(sound->channel, -1) << c.name;
        EXPECT_NEAR(ChannelVolume(sound), c.volume, 1e-5f) << c.name;
        EXPECT_EQ(ChannelPan(sound), c.pan) << c.name;
        ChannelController.RemoveSound3D(sound);
    }

    // Back to position and rotation after a matrix: unit scale, vectors kind.
    listener->SetTransform(asMatrix);
    listener->SetPosRot(VECTOR(0, 0, 0), VECTOR(0, 0, 0));
    EXPECT_EQ(listener->placement.kind, TRANSFORM::KIND_VECTORS);
    SOUND3D* sound = Add(VECTOR(0, 0, 10));
    Frame(0.01);
    ASSERT_NE(sound->channel, -1);
    EXPECT_NEAR(ChannelVolume(sound), 0.5f, 1e-5f);
    EXPECT_EQ(ChannelPan(sound), 0);
}

TEST_F(Sound3DTest, TwoListenersTheNearerWinsAndTheFirstOnATie)
{
    LISTENER* a = ChannelController.AddListener();
    LISTENER* b = ChannelController.AddListener();
    a->SetPosRot(VECTOR(0, 0, 0), VECTOR(0, 0, 0));
    b->SetPosRot(VECTOR(100, 0, 0), VECTOR(0, 0, 0));
    SOUND3D* nearB = Add(VECTOR(96, 0, 0));
    SOUND3D* tie = Add(VECTOR(50, 0, 10));
    tie->SetRange(5, 200);
    Frame(0.01);
    EXPECT_EQ(ChannelPan(nearB), -10000); // left of b, which is nearer
    EXPECT_GT(ChannelPan(tie), 0);        // right of a, which came first
}

TEST_F(Sound3DTest, OneShotsWithoutRangeOrChannelGoAndLoopsWait)
{
    // No listener: nothing is in range.
    SOUND3D* looping = Add(VECTOR(0, 0, 1), 0, 1);
    Add(VECTOR(0, 0, 1), 0, 0);
    Frame(0.01);
    ASSERT_EQ(ChannelController.sounds.count, 1);
    EXPECT_EQ(ChannelController.sounds[0], looping);
    EXPECT_EQ(looping->channel, -1);
    ChannelController.RemoveSound3D(looping);

    ChannelController.AddListener();
    for (int i = 0; i < 9; ++i) Add(VECTOR(0, 0, 1), 0, 0);
    Frame(0.01);
    EXPECT_EQ(ChannelController.sounds.count, 8); // the ninth found no channel
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ChannelController.sounds[i]->channel, 24 + i);

    SOUND3D stranger(&bank, 0, 1);
    ChannelController.RemoveSound3D(&stranger); // not in the list: nothing happens
    EXPECT_EQ(ChannelController.sounds.count, 8);

    // Destroyed directly, a sound leaves the list and frees its channel.
    SOUND3D* first = ChannelController.sounds[0];
    const int channel = first->channel;
    delete first;
    EXPECT_EQ(ChannelController.sounds.count, 7);
    EXPECT_NE(ChannelController.sounds[0], first);
    EXPECT_FALSE(ChannelController.IsActive(channel));
    Frame(0.01);
}

TEST_F(Sound3DTest, EqualRangesPlayAtFullVolumeUnlessTheSourceIsSilent)
{
    ChannelController.AddListener();
    SOUND3D* loud = Add(VECTOR(0, 0, 2));
    loud->SetRange(10, 10);
    SOUND3D* silent = Add(VECTOR(0, 0, 2));
    silent->SetRange(10, 10);
    silent->SetVolume(0.0f);
    Frame(0.01);
    EXPECT_EQ(ChannelVolume(loud), 1.0f);
    EXPECT_EQ(ChannelVolume(silent), 0.0f);
}

TEST_F(Sound3DTest, AFinishedOneShotsChannelIsNotHandedToAnotherSoundInTheSamePass)
{
    ChannelController.AddListener();
    // An earlier, waiting looping sound (out of range for now) and a short
    // one-shot after it in the list.
    SOUND3D* waiting = Add(VECTOR(0, 0, 100), 0, 1);
    SOUND3D* shot = Add(VECTOR(0, 0, 1), 1, 0);
    Frame(0.01);
    ASSERT_EQ(shot->channel, 24);
    const int channel = shot->channel;

    Mix(2000); // the one-shot's 441 frames have played
    for (int i = 0; i < 10 && ChannelController.IsActive(channel); ++i) Frame(0.06);
    ASSERT_FALSE(ChannelController.IsActive(channel)); // freed itself at 0.25 s
    ASSERT_EQ(shot->channel, channel);                 // and the sound has not looked yet
    // The pass that follows: the waiting sound comes into range first, the
    // one-shot still holds the index of a channel that has gone idle.
    waiting->SetPos(VECTOR(0, 0, 10));
    waiting->SetVolume(0.8f);
    Frame(0.01);

    ASSERT_NE(waiting->channel, -1);
    EXPECT_NE(waiting->channel, channel);
    EXPECT_EQ(ChannelController.sounds.count, 1); // the one-shot is gone
    EXPECT_TRUE(ChannelController.IsActive(waiting->channel));
    EXPECT_NEAR(ChannelController.channels[waiting->channel].volume, 0.4f, 1e-5f);
}
