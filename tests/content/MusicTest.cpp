// The generated music: a loop per track of the menus' table, read by the
// game's own WAV reader, and the title tune played by the menus through the
// mixer, wrapping round its end without a gap.
#include "audio/AudioTestSupport.h"
#include "audio/WavFile.h"
#include "core/FileSystem.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int TITLE_TUNE = 0;

// A track's PCM as the game's reader returns it.
struct TRACK_PCM {
    WAVEFORMATEX format{};
    std::vector<int16_t> pcm;
};

TRACK_PCM ReadTrack(const char* name)
{
    TRACK_PCM track;
    WAV_FILE wav;
    wav.Open(name);
    track.format = wav.format;
    track.pcm.resize(size_t(wav.dataSize) / 2);
    int read = wav.Read(track.pcm.data(), int(track.pcm.size() * 2));
    track.pcm.resize(size_t(std::max(read, 0)) / 2);
    wav.Close();
    return track;
}

double Rms(const int16_t* samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) : 0;
}

class MusicTest : public audio_test::SOUND_SYSTEM {
protected:
    void SetUp() override
    {
        SOUND_SYSTEM::SetUp();
        FileSystem.ClearPaths();
        FileSystem.Path(KESTRIX_CONTENT_DIR);
    }
    void TearDown() override
    {
        MenuController.StopMusic();
        MenuController.music.Unload();
        FileSystem.ReleaseAll();
        FileSystem.ClearPaths();
        SOUND_SYSTEM::TearDown();
    }
};

} // namespace

// Every track: mono 16-bit PCM of a few seconds to twenty, not silent, each
// its own, and a loop without a seam: the step from its last sample back to
// its first is no bigger than the steps inside it.
TEST_F(MusicTest, EveryTrackIsADistinctSeamlessLoop)
{
    std::set<std::vector<int16_t>> seen;
    for (const char* name : MusicTracks) {
        SCOPED_TRACE(name);
        TRACK_PCM track = ReadTrack(name);
        ASSERT_EQ(track.format.wFormatTag, 1);
        ASSERT_EQ(track.format.wBitsPerSample, 16);
        ASSERT_EQ(track.format.nChannels, 1);
        double seconds = double(track.pcm.size()) / track.format.nSamplesPerSec;
        EXPECT_GE(seconds, 3.0);
        EXPECT_LE(seconds, 20.0);
        EXPECT_GT(Rms(track.pcm.data(), track.pcm.size()), 2000.0);
        std::vector<int> steps;
        for (size_t i = 1; i < track.pcm.size(); ++i) steps.push_back(std::abs(track.pcm[i] - track.pcm[i - 1]));
        std::sort(steps.begin(), steps.end());
        int seam = std::abs(track.pcm.front() - track.pcm.back());
        EXPECT_LE(seam, steps[steps.size() * 999 / 1000]);
        EXPECT_TRUE(seen.insert(track.pcm).second) << "the same music as another track";
    }
}

// The menus load the title tune streamed and play it looped: the mixer puts
// out the file's own samples (at its doubled rate) and carries on past the
// end from the start.
TEST_F(MusicTest, TheTitleTunePlaysThroughTheMixerAndWraps)
{
    TRACK_PCM title = ReadTrack(MusicTracks[TITLE_TUNE]);
    ASSERT_EQ(platform::SOUND_OUTPUT_RATE % title.format.nSamplesPerSec, 0u);
    const int ratio = int(platform::SOUND_OUTPUT_RATE / title.format.nSamplesPerSec);
    const int frames = int(title.pcm.size());

    SaveData.musicVolume = 1.0f;
    MenuController.LoadMusic(TITLE_TUNE, NO_SECOND_TRACK);
    MenuController.PlayMusic(0, true);
    ASSERT_TRUE(ChannelController.IsActive(MenuController.musicChannel));
    EXPECT_EQ(ChannelController.channels[MenuController.musicChannel].priority, 0) << "the lowest: it never steals";
    while (!AudioStream.IsIdle()) platform::Sleep(1);

    constexpr int BLOCK = 2048;
    const int outputFrames = (frames + frames / 4) * ratio; // a quarter past the end
    int mixed = 0, compared = 0;
    while (mixed < outputFrames) {
        const std::vector<int16_t> out = Mix(BLOCK);
        for (int i = 0; i < BLOCK; ++i) {
            const int k = mixed + i;
            if (k % ratio) continue;
            ASSERT_EQ(out[size_t(2 * i)], title.pcm[size_t((k / ratio) % frames)]) << "output frame " << k;
            ++compared;
        }
        mixed += BLOCK;
        Frame(double(BLOCK) / platform::SOUND_OUTPUT_RATE);
    }
    EXPECT_GT(compared, frames);
}
