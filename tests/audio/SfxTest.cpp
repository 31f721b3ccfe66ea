#include "AudioTestSupport.h"

#include "audio/MidiBank.h"
#include "core/Memory.h"

#include <cstdlib>

using namespace audio_test;

namespace {
std::string LogText;
void CaptureLog(const char* text) { LogText += text; }
}

TEST(DSoundCheck, NonZeroResultsAreFatalWithTheirTableText)
{
    struct CASE { uint32_t code; const char* text; };
    const CASE cases[] = {
        {0x0878000A, "DSound Error: The call succeeded, but we had to substitute the 3D algorithm"},
        {0x88780078, "DSound Error: No sound driver is available for use"},
        {0x80070057, "DSound Error: An invalid parameter was passed to the returning function"},
        {0x80004002, "DSound Error: The requested COM interface is not available"},
        {0x12345678, "DSound Error: Undetermined error encountered"},
        {1, "DSound Error: Undetermined error encountered"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(FatalText([&] { DSoundCheck(platform::HRESULT(c.code)); }), c.text) << std::hex << c.code;
    EXPECT_EQ(FatalText([] { DSoundCheck(0); }), "");
}

TEST(SfxInit, StartsAndShutsDownLeavingOnlyTheMusicLoader)
{
    platform::SetSoundOutputManual(true);
    LogText.clear();
    SetLogSink(CaptureLog);
    SfxInit();
    SetLogSink(nullptr);
    EXPECT_NE(LogText.find("Stereo\n"), std::string::npos);
    ASSERT_NE(DSound, nullptr);
    ASSERT_NE(DSoundPrimary, nullptr);
    ASSERT_NE(MidiBank, nullptr);
    EXPECT_EQ(MidiBank->ready, 1);
    EXPECT_EQ(MidiBank->channel, -1);
    EXPECT_EQ(DSoundCaps.dwSize, 96u);
    EXPECT_TRUE(AudioStream.IsRunning());
    EXPECT_EQ(ChannelController.firstPositioned, 24);
    EXPECT_EQ(ChannelController.positionedCount, 8);

    SfxShutdown();
    EXPECT_EQ(DSound, nullptr);
    EXPECT_EQ(DSoundPrimary, nullptr);
    EXPECT_EQ(MidiBank, nullptr);
    EXPECT_NE(MusicLoader, nullptr);
    // The stream thread waits for work without limit: unless the stop wakes
    // it, it never ends. The bound only tells that from a slow end.
    constexpr int HANG_LOOKS = 60 * 1000 / 5;
    for (int i = 0; i < HANG_LOOKS && !AudioStream.IsFinished(); ++i) platform::Sleep(5);
    EXPECT_TRUE(AudioStream.IsFinished()); // woken by the stop
    platform::SetSoundOutputManual(false);
}

// A shut-down does not wait for the stream thread; a start straight after it
// must, not find the thread still running.
TEST(SfxInit, StartsAgainStraightAfterAShutDown)
{
    platform::SetSoundOutputManual(true);
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(FatalText([] { SfxInit(); }), "") << "round " << round;
        EXPECT_TRUE(AudioStream.IsRunning() && !AudioStream.IsFinished());
        SfxShutdown();
    }
    while (!AudioStream.IsFinished()) platform::Sleep(1);
    platform::SetSoundOutputManual(false);
}

TEST(SfxInit, AnUnknownSpeakerSetupIsLoggedAndStartUpCompletes)
{
    platform::SetSoundOutputManual(true);
    platform::SetSpeakerConfigForTesting(0);
    LogText.clear();
    SetLogSink(CaptureLog);
    SfxInit();
    SetLogSink(nullptr);
    EXPECT_NE(LogText.find("SfxInit, Undetermined speaker setup"), std::string::npos);
    EXPECT_NE(DSoundPrimary, nullptr);
    SfxShutdown();
    while (!AudioStream.IsFinished()) platform::Sleep(1);
    platform::SetSpeakerConfigForTesting(platform::DSSPEAKER_STEREO);
    platform::SetSoundOutputManual(false);
}

TEST(SfxInit, NoAudioDeviceEndsTheProgramWithTheDriverText)
{
    platform::SetSoundOutputManual(false);
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(FatalText([] { SfxInit(); }), "DSound Error: No sound driver is available for use");
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(DSound, nullptr);
}

TEST(ChannelControllerInit, MoreThan32PositionedChannelsIsFatal)
{
    CHANNEL_CONTROLLER controller;
    EXPECT_EQ(FatalText([&] { controller.Init(33); }),
              "CHANNEL_CONTROLLER::Init, Too many 3D channels requested");
    controller.Init(32);
    EXPECT_EQ(controller.firstPositioned, 0);
}
