#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

WAVEFORMATEX Format(int channels, int bits, uint32_t rate)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = uint16_t(channels);
    f.wBitsPerSample = uint16_t(bits);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

constexpr uint32_t ALL_CONTROLS = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;

struct SoundTest : ::testing::Test {
    IDirectSound8* sound = nullptr;

    void SetUp() override
    {
        SetSoundOutputManual(true);
        ASSERT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    }
    void TearDown() override
    {
        SetSoundFocus(true);
        if (sound) sound->Release();
        SetSoundOutputManual(false);
    }

    IDirectSoundBuffer* Create(const WAVEFORMATEX& format, uint32_t bytes, uint32_t flags = ALL_CONTROLS)
    {
        DSBUFFERDESC desc = {};
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        return buffer;
    }

    // A buffer holding the given 16-bit samples.
    IDirectSoundBuffer* Create16(const std::vector<int16_t>& samples, int channels, uint32_t rate)
    {
        IDirectSoundBuffer* buffer = Create(Format(channels, 16, rate), uint32_t(samples.size() * 2));
        Write(buffer, 0, samples.data(), uint32_t(samples.size() * 2));
        return buffer;
    }

    static void Write(IDirectSoundBuffer* buffer, uint32_t offset, const void* data, uint32_t bytes)
    {
        void* p1; void* p2; uint32_t n1, n2;
        ASSERT_EQ(buffer->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        std::memcpy(p1, data, n1);
        if (n2) std::memcpy(p2, static_cast<const uint8_t*>(data) + n1, n2);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }

    static std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        MixSoundOutput(out.data(), frames);
        return out;
    }
};

std::vector<int16_t> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int16_t> v(n);
    for (auto& s : v) s = int16_t(int(random() % 65536) - 32768);
    return v;
}

} // namespace

TEST_F(SoundTest, SixteenBitStereoAtDeviceRateAndFullVolumePassesThroughBitExact)
{
    const std::vector<int16_t> source = Noise(2 * 5000, 1);
    IDirectSoundBuffer* buffer = Create16(source, 2, SOUND_OUTPUT_RATE);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out;
    for (int block : {1, 999, 1024, 2976}) { // odd block sizes on purpose
        std::vector<int16_t> part = Mix(block);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(out, source);
    buffer->Release();
}

TEST_F(SoundTest, VolumeAndPanFollowTheDecibelLawOnEachSide)
{
    struct CASE { int channels; int32_t volume, pan; double left, right; };
    const CASE cases[] = {
        {1, 0, 0, 1.0, 1.0},
        {1, -1000, 0, 0.31622777, 0.31622777},
        {1, 0, 2000, 0.1, 1.0},          // right: the left side is lowered
        {1, 0, -600, 1.0, 0.50118723},
        {1, -2000, -2000, 0.1, 0.01},
        {1, -10000, 0, 0.0, 0.0},
        {1, 0, 10000, 0.0, 1.0},
        {2, -1000, 1000, 0.1, 0.31622777},
        {2, 0, 0, 1.0, 1.0},
    };
    for (const CASE& c : cases) {
        std::vector<int16_t> source(size_t(64 * c.channels));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = (c.channels == 2 && i % 2) ? -20000 : 20000;
        IDirectSoundBuffer* buffer = Create16(source, c.channels, SOUND_OUTPUT_RATE);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        std::vector<int16_t> out = Mix(16);
        const double rightSource = c.channels == 2 ? -20000 : 20000;
        EXPECT_NEAR(out[0], 20000 * c.left, 0.5) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], rightSource * c.right, 0.5) << c.volume << " " << c.pan;
        buffer->Release();
    }
}

TEST_F(SoundTest, FrequencySteppingCopiesDoublesAndInterpolatesWithoutDrift)
{
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 20);

    IDirectSoundBuffer* doubled = Create16(ramp, 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(doubled->SetFrequency(2 * SOUND_OUTPUT_RATE), DS_OK);
    ASSERT_EQ(doubled->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Mix(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], ramp[2 * i]) << i;
    doubled->Release();

    IDirectSoundBuffer* halved = Create16(ramp, 1, SOUND_OUTPUT_RATE / 2);
    ASSERT_EQ(halved->Play(0, 0, 0), DS_OK);
    out = Mix(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], i * 10) << i; // midpoints between frames
    halved->Release();

    // 10 s at 32000 Hz against 44100 Hz output: the cursor lands on the
    // exact frame, not one rounded step times the frame count.
    IDirectSoundBuffer* odd = Create(Format(1, 16, 32000), 2 * 400000);
    ASSERT_EQ(odd->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (int i = 0; i < 10 * 44100 / 441; ++i) Mix(441);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(odd->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 2u * (320000 % 400000));
    odd->Release();
}

TEST_F(SoundTest, SetFrequencyTakesEffectAtTheNextMixedFrame)
{
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
    IDirectSoundBuffer* buffer = Create16(ramp, 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    Mix(10);
    ASSERT_EQ(buffer->SetFrequency(3 * SOUND_OUTPUT_RATE), DS_OK);
    std::vector<int16_t> out = Mix(3);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 13);
    EXPECT_EQ(out[4], 16);
    buffer->Release();
}

TEST_F(SoundTest, LoopingWrapsAndAOneShotStopsAtItsEnd)
{
    const std::vector<int16_t> source = Noise(100, 2);
    IDirectSoundBuffer* looping = Create16(source, 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> out = Mix(250);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(out[2 * i], source[i % 100]) << i;
    uint32_t status = 0;
    looping->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    looping->Release();

    IDirectSoundBuffer* once = Create16(source, 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
    out = Mix(150);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], source[i]) << i;
    for (int i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0) << i;
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    once->Release();
}

TEST_F(SoundTest, ASilentBufferStillAdvancesAndEnds)
{
    IDirectSoundBuffer* buffer = Create16(Noise(100, 3), 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(buffer->SetVolume(DSBVOLUME_MIN), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Mix(60);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    uint32_t play = 0, status = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 120u);
    Mix(60);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    buffer->Release();
}

TEST_F(SoundTest, ADuplicateSharesSoundMemoryThatOutlivesTheOriginal)
{
    const std::vector<int16_t> source = Noise(200, 4);
    IDirectSoundBuffer* original = Create16(source, 1, SOUND_OUTPUT_RATE);
    IDirectSoundBuffer* duplicate = nullptr;
    ASSERT_EQ(sound->DuplicateSoundBuffer(original, &duplicate), DS_OK);
    // A write through the original shows in the duplicate: one memory.
    const int16_t marker = 4321;
    Write(original, 0, &marker, 2);
    original->Release();

    ASSERT_EQ(duplicate->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Mix(200);
    EXPECT_EQ(out[0], marker);
    for (int i = 1; i < 200; ++i) ASSERT_EQ(out[2 * i], source[i]) << i;
    duplicate->Release();
}

TEST_F(SoundTest, LockAcrossTheEndReturnsTwoRegionsAndUnlockWritesThemBack)
{
    IDirectSoundBuffer* buffer = Create(Format(1, 16, SOUND_OUTPUT_RATE), 200);
    void* p1; void* p2; uint32_t n1, n2;
    ASSERT_EQ(buffer->Lock(190, 30, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 10u);
    EXPECT_EQ(n2, 20u);
    std::vector<int16_t> values(15);
    for (int i = 0; i < 15; ++i) values[i] = int16_t(1000 + i);
    std::memcpy(p1, values.data(), n1);
    std::memcpy(p2, values.data() + 5, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);

    ASSERT_EQ(buffer->SetCurrentPosition(190), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> out = Mix(15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(out[2 * i], 1000 + i) << i;

    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(buffer->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL); // still locked
    ASSERT_EQ(buffer->Unlock(p1, n1, nullptr, 0), DS_OK);
    buffer->Release();
}

TEST_F(SoundTest, OutputIsSilentWithoutFocusWhileBuffersMoveOn)
{
    const std::vector<int16_t> source = Noise(300, 5);
    IDirectSoundBuffer* buffer = Create16(source, 1, SOUND_OUTPUT_RATE);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    SetSoundFocus(false);
    std::vector<int16_t> out = Mix(100);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    SetSoundFocus(true);
    out = Mix(100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], source[100 + i]) << i;
    buffer->Release();
}

TEST_F(SoundTest, InvalidArgumentsAreRefusedWithTheirCodes)
{
    const WAVEFORMATEX good = Format(2, 16, 22050);
    WAVEFORMATEX fourBit = good; fourBit.wBitsPerSample = 4; fourBit.nBlockAlign = 1;
    WAVEFORMATEX sixChannels = Format(6, 16, 22050);
    WAVEFORMATEX tooFast = Format(1, 16, 400000);
    WAVEFORMATEX badAlign = good; badAlign.nBlockAlign = 3;
    WAVEFORMATEX adpcm = good; adpcm.wFormatTag = 2;
    struct CASE { const WAVEFORMATEX* format; uint32_t bytes; uint32_t size; HRESULT result; };
    const CASE cases[] = {
        {&good, 1000, DSBUFFERDESC_SIZE, DS_OK},
        {&fourBit, 1000, DSBUFFERDESC_SIZE, DSERR_BADFORMAT},
        {&sixChannels, 1200, DSBUFFERDESC_SIZE, DSERR_BADFORMAT},
        {&tooFast, 1000, DSBUFFERDESC_SIZE, DSERR_BADFORMAT},
        {&badAlign, 1000, DSBUFFERDESC_SIZE, DSERR_BADFORMAT},
        {&adpcm, 1000, DSBUFFERDESC_SIZE, DSERR_BADFORMAT},
        {&good, 0, DSBUFFERDESC_SIZE, DSERR_INVALIDPARAM},
        {&good, DSBSIZE_MAX + 1, DSBUFFERDESC_SIZE, DSERR_INVALIDPARAM},
        {&good, 1000, 20, DSERR_INVALIDPARAM},
        {nullptr, 1000, DSBUFFERDESC_SIZE, DSERR_INVALIDPARAM},
    };
    for (const CASE& c : cases) {
        DSBUFFERDESC desc = {};
        desc.dwSize = c.size;
        desc.dwFlags = ALL_CONTROLS;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), c.result) << c.bytes;
        if (buffer) buffer->Release();
    }

    IDirectSoundBuffer* buffer = Create(good, 1000);
    void* p1; void* p2; uint32_t n1, n2;
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetFrequency(200001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetCurrentPosition(1000), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(1000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(p1, 4, nullptr, 0), DSERR_INVALIDPARAM); // never locked
    uint32_t frequency = 0;
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    buffer->Release();

    IDirectSoundBuffer* plain = Create(good, 1000, DSBCAPS_STATIC);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(44100), DSERR_CONTROLUNAVAIL);
    plain->Release();

    DSCAPS caps = {};
    EXPECT_EQ(sound->GetCaps(&caps), DSERR_INVALIDPARAM);
    caps.dwSize = DSCAPS_SIZE;
    EXPECT_EQ(sound->GetCaps(&caps), DS_OK);
}

// The formats a buffer is refused for are the ones the loaders are told
// about, each with what the format holds and what is played instead.
TEST_F(SoundTest, TheFormatQueryRefusesWhatCreateSoundBufferRefusesAndSaysWhy)
{
    auto with = [](WAVEFORMATEX f, auto change) {
        change(f);
        return f;
    };
    struct CASE {
        const char* name;
        WAVEFORMATEX format;
        std::string why;
    };
    const CASE cases[] = {
        {"16-bit stereo", Format(2, 16, 44100), ""},
        {"8-bit mono at the lowest rate", Format(1, 8, DSBFREQUENCY_MIN), ""},
        {"16-bit stereo at the highest rate", Format(2, 16, DSBFREQUENCY_MAX), ""},
        {"6 channels", Format(6, 16, 48000), "6 channels; 1 or 2 are played"},
        {"no channels", Format(0, 16, 48000), "0 channels; 1 or 2 are played"},
        {"float", with(Format(2, 32, 48000), [](WAVEFORMATEX& f) { f.wFormatTag = 3; }),
         "32-bit float samples; 8- or 16-bit PCM is played"},
        {"24-bit", Format(2, 24, 48000), "24-bit samples; 8- or 16-bit PCM is played"},
        {"4-bit", with(Format(1, 8, 22050), [](WAVEFORMATEX& f) { f.wBitsPerSample = 4; }),
         "4-bit samples; 8- or 16-bit PCM is played"},
        {"extensible", with(Format(2, 16, 44100), [](WAVEFORMATEX& f) { f.wFormatTag = 0xFFFE; }),
         "the extensible format (tag 0xFFFE); plain 8- or 16-bit PCM (tag 1) is played"},
        {"ADPCM", with(Format(1, 16, 22050), [](WAVEFORMATEX& f) { f.wFormatTag = 2; }),
         "format tag 2, not PCM; 8- or 16-bit PCM is played"},
        {"too slow", Format(1, 16, DSBFREQUENCY_MIN - 1), "99 Hz; 100 to 200000 Hz are played"},
        {"too fast", Format(2, 16, DSBFREQUENCY_MAX + 1), "200001 Hz; 100 to 200000 Hz are played"},
        {"frame size", with(Format(2, 16, 44100), [](WAVEFORMATEX& f) { f.nBlockAlign = 3; }),
         "3 bytes a frame; 4 for 2 channels of 16 bits"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SoundFormatRefusal(c.format), c.why);
        DSBUFFERDESC desc = {DSBUFFERDESC_SIZE, ALL_CONTROLS, 1200, 0, &c.format, {}};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), c.why.empty() ? DS_OK : DSERR_BADFORMAT);
        if (buffer) buffer->Release();
    }
}

TEST(SoundDevice, NoAudioDriverIsNoDriver)
{
    SetSoundOutputManual(false);
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    IDirectSound8* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundDevice, WithoutAChosenDriverAMachineWithNoOutputPlaysSilently)
{
    // The test machines have no audio output: SDL's own choice then finds
    // no device, and the dummy driver takes over with one line said. The
    // sound library's account of the missing card is not shown; a machine
    // with output says nothing at all.
    SetSoundOutputManual(false);
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    unsetenv("SDL_AUDIODRIVER");
    testing::internal::CaptureStderr();
    IDirectSound8* sound = nullptr;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    std::string said = testing::internal::GetCapturedStderr();
    if (sound) sound->Release();
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    const std::string line = "Sound: no audio output found, playing silently\n";
    EXPECT_TRUE(said.empty() || said == line) << said;
}

TEST(SoundDevice, TheDummyDriverOpensAndMixesOnItsOwnThread)
{
    SetSoundOutputManual(false);
    IDirectSound8* sound = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    WAVEFORMATEX format = Format(1, 16, 44100);
    DSBUFFERDESC desc = {DSBUFFERDESC_SIZE, ALL_CONTROLS, 44100 * 2, 0, &format, {}};
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The driver's thread mixes its first block as soon as it runs: in
    // milliseconds alone, in seconds on a machine busy with other work. The
    // bound only tells a thread that never mixes from a slow one.
    constexpr double MIX_HANG_SECONDS = 300;
    const auto begun = std::chrono::steady_clock::now();
    double waited = 0;
    uint32_t play = 0;
    while (buffer->GetCurrentPosition(&play, nullptr) == DS_OK && play == 0 && waited < MIX_HANG_SECONDS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    }
    EXPECT_GT(play, 0u) << "no block mixed in " << waited << " s";
    buffer->Release();
    sound->Release();
}
