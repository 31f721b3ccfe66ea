#include "AudioReference.h"
#include "AudioTestSupport.h"

#include "audio/SampleBank.h"
#include "audio/WavFile.h"
#include "core/FileSystem.h"
#include "core/Memory.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <thread>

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

namespace {

int FileErrors = 0;
void CountFileError(int, const char*) { ++FileErrors; }

// After a stream met a damaged file: no message shown or waiting, and no
// fatal error waiting for the main thread.
void ExpectNothingReported()
{
    FileSystem.ReportPendingFileError();
    EXPECT_EQ(FileErrors, 0);
    EXPECT_FALSE(HasPendingFatalError());
}

} // namespace

// A streamed file cut on disk while it plays: the fill that meets the cut
// shows no message and ends nothing, whether or not the game's callback is
// installed; what was read plays, and silence after it.
TEST_F(StreamedSampleTest, AFileCutWhileStreamingPlaysSilenceWhereItsDataStops)
{
    for (FILE_ERROR_CALLBACK callback : {FILE_ERROR_CALLBACK(nullptr), CountFileError}) {
        SCOPED_TRACE(callback ? "with the game's callback" : "without a callback");
        FileErrors = 0;
        FileSystem.FileErrorCallback = callback;
        WAV_LAYOUT layout; // 22050 Hz mono: a half of the buffer is a second
        layout.rate = 22050;
        const int half = 22050;
        const std::vector<int16_t> pcm = fixtures::CountingPcm16(4 * half, 1);
        const std::string path = WriteWav("cut.wav", layout, fixtures::Pcm16(pcm));

        SAMPLE_BANK bank;
        bank.Load(path.c_str(), 1);
        bank.CreateBuffers();
        auto* sample = static_cast<STREAMED_SAMPLE*>(bank.Get(0));
        ASSERT_EQ(sample->bufferSize, 4 * half);
        const int channel = bank.Play(0, 1, 0);
        ChannelController.SetVolume(channel, 1.0f);
        while (!AudioStream.IsIdle()) platform::Sleep(1);

        // Both halves hold the first two seconds; the third breaks off in its middle.
        const int cutFrame = 2 * half + half / 2;
        const int dataOffset = static_cast<WAV_FILE*>(sample->reader)->dataOffset;
        std::filesystem::resize_file(path, uintmax_t(dataOffset + 2 * cutFrame));

        const int ratio = int(platform::SOUND_OUTPUT_RATE / layout.rate);
        constexpr int BLOCK = 1024;
        for (int mixed = 0; mixed < 4 * half * ratio; mixed += BLOCK) {
            const std::vector<int16_t> out = Mix(BLOCK);
            for (int i = 0; i < BLOCK; ++i) {
                const int k = mixed + i;
                if (k % ratio) continue;
                const int frame = k / ratio;
                ASSERT_EQ(out[size_t(2 * i)], frame < cutFrame ? pcm[size_t(frame)] : 0) << "frame " << frame;
            }
            Frame(double(BLOCK) / platform::SOUND_OUTPUT_RATE);
        }
        ExpectNothingReported();
        ChannelController.Stop(channel);
        bank.Unload();
    }
    FileSystem.FileErrorCallback = nullptr;
}

// Music files cut inside their headers while they play looping: the Ogg
// reader's restart at the end of its stream finds its headers gone, the WAV
// reader finds no PCM where its data began. Each plays what was read before
// the cut and silence after it, shows no message and ends nothing.
TEST_F(StreamedSampleTest, AFileCutInsideItsHeadersWhileStreamingPlaysSilence)
{
    REQUIRE_TOOL("oggenc");
    // A third of a second of 22050 Hz mono: every half of the one-second
    // buffer reaches the end of the file and starts it again.
    const std::vector<int16_t> tones = audio_reference::MakeSignal(audio_reference::SIGNAL::Tones, 1, 22050, 0.3);
    const std::string source = (folder / "source.wav").string();
    audio_reference::WriteWav(source, tones, 1, 22050);
    const std::string ogg = (folder / "music.ogg").string();
    ASSERT_TRUE(audio_reference::Run("oggenc -Q -q 2 -o '" + ogg + "' '" + source + "'"));
    ASSERT_GT(std::filesystem::file_size(ogg), 1000u);
    WAV_LAYOUT layout;
    layout.rate = 22050;
    const std::string wav = WriteWav("music.wav", layout, fixtures::Pcm16(tones));

    struct CASE { std::string path; uintmax_t cut; };
    for (const CASE& c : {CASE{ogg, 1000}, CASE{wav, 30}}) {
        SCOPED_TRACE(c.path);
        FileErrors = 0;
        FileSystem.FileErrorCallback = CountFileError;
        SAMPLE_BANK bank;
        bank.Load(c.path.c_str(), 1);
        bank.CreateBuffers();
        auto* sample = static_cast<STREAMED_SAMPLE*>(bank.Get(0));
        const int channel = bank.Play(0, 1, 0);
        ChannelController.SetVolume(channel, 1.0f);
        while (!AudioStream.IsIdle()) platform::Sleep(1);

        constexpr int BLOCK = 1024;
        const int ratio = int(platform::SOUND_OUTPUT_RATE / sample->format.nSamplesPerSec);
        const int bufferFrames = sample->bufferSize / sample->format.nBlockAlign * ratio;
        // Plays the stream for the given output frames; the last that sounded.
        auto play = [&](int frames) {
            int lastSound = -1;
            for (int mixed = 0; mixed < frames; mixed += BLOCK) {
                const std::vector<int16_t> out = Mix(BLOCK);
                for (int i = 0; i < 2 * BLOCK; ++i)
                    if (out[size_t(i)] != 0) lastSound = mixed + i / 2;
                Frame(double(BLOCK) / platform::SOUND_OUTPUT_RATE);
            }
            return lastSound;
        };
        ASSERT_GE(play(bufferFrames), 0) << "the stream sounds before the cut";
        std::filesystem::resize_file(c.path, c.cut);
        // What was filled before the cut plays out within a buffer or two.
        EXPECT_LT(play(4 * bufferFrames), 2 * bufferFrames);
        ExpectNothingReported();
        ChannelController.Stop(channel);
        bank.Unload();
    }
    FileSystem.FileErrorCallback = nullptr;
}

// A stream thread's hook silences that thread alone: an error the main
// thread meets meanwhile still reaches the game's callback.
TEST_F(StreamedSampleTest, OnlyTheStreamThreadsFileErrorsAreSilenced)
{
    FileErrors = 0;
    FileSystem.FileErrorCallback = CountFileError;
    std::atomic<bool> hooked{false}, done{false};
    std::thread other([&] {
        FILE_SYSTEM::SetThreadErrorCallback([](int, const char*) {});
        hooked = true;
        FileSystem.ReportFileError("read on the other thread");
        while (!done) platform::Sleep(1);
    });
    while (!hooked) platform::Sleep(1);
    FileSystem.ReportFileError("read on the main thread");
    done = true;
    other.join();
    FileSystem.ReportPendingFileError();
    EXPECT_EQ(FileErrors, 1);
    FileSystem.FileErrorCallback = nullptr;
}

namespace {

// A reader that writes down which sample each fill was for.
struct LOGGING_READER : AUDIO_FILE {
    LOGGING_READER(std::vector<int>& log, int id) : log(log), id(id) {}
    int Read(void* destination, int bytes) override
    {
        log.push_back(id);
        std::memset(destination, 0, size_t(bytes));
        return bytes;
    }
    std::vector<int>& log;
    int id;
};

} // namespace

// Fills queued for two streamed samples, all before the thread takes the
// first, are served oldest first.
TEST_F(StreamedSampleTest, FillsOfTwoSamplesAreServedInTheOrderQueued)
{
    std::vector<int> log;
    STREAMED_SAMPLE samples[2];
    for (int i = 0; i < 2; ++i) {
        samples[i].format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        samples[i].CreateBuffer();
        samples[i].reader = new LOGGING_READER(log, i);
    }
    const int order[] = {0, 1, 1, 0, 1, 0, 0, 1};
    const int32_t half = samples[0].bufferSize / 2;
    AudioStream.mutex.Wait(-1.0f); // holds the thread off until all are queued
    for (int i = 0; i < 8; ++i) samples[order[i]].QueueFill(i % 2 ? half : 0, half);
    AudioStream.mutex.Release();
    while (!AudioStream.IsIdle()) platform::Sleep(1);
    EXPECT_EQ(log, std::vector<int>(std::begin(order), std::end(order)));
    for (STREAMED_SAMPLE& sample : samples) sample.Release();
}

namespace {

// A reader that holds its fill until the test lets it go.
struct HELD_READER : AUDIO_FILE {
    int Read(void* destination, int bytes) override
    {
        inside = true;
        while (!go) platform::Sleep(1);
        std::memset(destination, 0, size_t(bytes));
        done = true;
        return bytes;
    }
    std::atomic<bool> inside{false}, go{false}, done{false};
};

} // namespace

// Shut-down empties the queue while a fill runs: the thread then removes
// nothing in its place, neither from an empty queue nor a request queued
// since, which it serves next.
TEST_F(StreamedSampleTest, AQueueEmptiedDuringAFillLosesNoLaterRequest)
{
    std::vector<int> log;
    STREAMED_SAMPLE held, later;
    for (STREAMED_SAMPLE* sample : {&held, &later}) {
        sample->format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        sample->CreateBuffer();
    }
    later.reader = new LOGGING_READER(log, 1);
    const int32_t half = held.bufferSize / 2;
    for (bool queuedBeforeTheFillEnds : {true, false}) {
        SCOPED_TRACE(queuedBeforeTheFillEnds ? "queued during the fill" : "queued after it");
        auto* reader = new HELD_READER;
        delete held.reader;
        held.reader = reader;
        log.clear();
        held.QueueFill(0, half);
        while (!reader->inside) platform::Sleep(1);
        AudioStream.Empty();
        if (queuedBeforeTheFillEnds) later.QueueFill(0, half);
        reader->go = true;
        while (!reader->done) platform::Sleep(1);
        if (!queuedBeforeTheFillEnds) later.QueueFill(0, half);
        while (!AudioStream.IsIdle()) platform::Sleep(1);
        EXPECT_EQ(log, std::vector<int>{1});
    }
    held.Release();
    later.Release();
}
