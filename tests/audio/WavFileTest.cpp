/*
 * Builds small WAV files from a layout description and a known byte pattern, then checks what the
 * readers make of them. Well-formed files go through WAV_FILE directly: Open fills in the format,
 * data size and data offset, and Read then delivers the sample bytes from a position that it
 * advances itself. Damaged files go through SAMPLE instead, where the fatal message is compared
 * word for word, path included.
 */
#include "AudioTestSupport.h"

#include "audio/WavFile.h"

using namespace audio_test;
using fixtures::WAV_LAYOUT;

namespace {

struct WavFileTest : SOUND_SYSTEM {
    // Steps by 13 modulo 256, so the pattern repeats only after 256 bytes and a shifted read
    // shows. At a length of 1000 the last byte is 188; running on would give 201, while a wrap to
    // the start gives 1.
    std::vector<uint8_t> Bytes(int n)
    {
        std::vector<uint8_t> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(i * 13 + 1);
        return v;
    }
};

} // namespace

TEST_F(WavFileTest, ReadsTheFormatAndDataWithOrWithoutExtraChunks)
{
    for (bool list : {false, true}) {
        for (uint32_t formatBytes : {16u, 18u}) {
            WAV_LAYOUT layout;
            layout.channels = 2;
            layout.rate = 22050;
            layout.formatBytes = formatBytes;
            layout.listBeforeData = list;
            const std::string path = WriteWav("a.wav", layout, Bytes(1000));
            WAV_FILE wav;
            wav.Open(path.c_str());
            EXPECT_EQ(wav.format.wFormatTag, 1);
            EXPECT_EQ(wav.format.nChannels, 2);
            EXPECT_EQ(wav.format.nSamplesPerSec, 22050u);
            // 22050 frames a second times 4 bytes a frame (two channels of 16 bits).
            EXPECT_EQ(wav.format.nAvgBytesPerSec, 88200u);
            EXPECT_EQ(wav.format.nBlockAlign, 4);
            EXPECT_EQ(wav.format.wBitsPerSample, 16);
            // A 16-byte format chunk ends before this field, so it has to read as zero there too,
            // not as leftover memory.
            EXPECT_EQ(wav.format.cbSize, 0);
            EXPECT_EQ(wav.dataSize, 1000);
            // 12 bytes of RIFF header, 8 of format chunk header and 8 of data chunk header make
            // the 28; the LIST chunk adds 18 with its own header. The four cases give 44, 46, 62
            // and 64.
            EXPECT_EQ(wav.dataOffset, int32_t(28 + formatBytes + (list ? 18 : 0)));
            std::vector<uint8_t> got(1000);
            EXPECT_EQ(wav.Read(got.data(), 1000), 1000);
            EXPECT_EQ(got, Bytes(1000));
        }
    }
}

TEST_F(WavFileTest, ReadingPastTheEndStopsOrWrapsWithTheLoopFlag)
{
    const std::string path = WriteWav("a.wav", WAV_LAYOUT{}, Bytes(1000));
    WAV_FILE wav;
    wav.Open(path.c_str());
    std::vector<uint8_t> got(4096);
    EXPECT_EQ(wav.Read(got.data(), 4096), 1000);
    EXPECT_EQ(wav.Read(got.data(), 4096), 0);

    // The reads above used up the data, so the looped read needs the position back at the start
    // for got[0] to match data[0].
    wav.Rewind();
    wav.loop = 1;
    // 4096 is four whole passes of 1000 and 96 bytes of a fifth, so one call has to wrap four
    // times.
    EXPECT_EQ(wav.Read(got.data(), 4096), 4096);
    const std::vector<uint8_t> data = Bytes(1000);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(got[size_t(i)], data[size_t(i % 1000)]) << i;

    const std::string empty = WriteWav("empty.wav", WAV_LAYOUT{}, {});
    WAV_FILE none;
    none.Open(empty.c_str());
    // With no data there is nothing to wrap to: the read must return 0 rather than go round for
    // ever.
    none.loop = 1;
    EXPECT_EQ(none.Read(got.data(), 4096), 0);
}

TEST_F(WavFileTest, MalformedFilesEndTheProgramNamingThePath)
{
    // The message is a printf format whose %s takes the path of the file written for the case.
    struct CASE { const char* name; std::vector<uint8_t> bytes; const char* message; };
    WAV_LAYOUT shortRiff; shortRiff.riffSizeAdjust = -2;
    WAV_LAYOUT adpcm; adpcm.bits = 4; adpcm.formatTag = 0x11;
    WAV_LAYOUT hugeData; hugeData.dataSizeOverride = 0xFFFFFFF0u; // wraps a 32-bit count
    WAV_LAYOUT bigFormat; bigFormat.formatBytes = 300;
    WAV_LAYOUT longRiff; longRiff.riffSizeAdjust = 64; // claims chunks the file lacks
    const std::vector<uint8_t> good = fixtures::WavBytes(WAV_LAYOUT{}, Bytes(100));
    std::vector<uint8_t> waveList = good;
    // Offset 12 holds the first chunk's id, just after the 12-byte RIFF header.
    std::copy_n("LIST", 4, waveList.begin() + 12);
    std::vector<uint8_t> noRiff = good;
    std::copy_n("JUNK", 4, noRiff.begin());
    std::vector<uint8_t> noWave = good;
    std::copy_n("AVI ", 4, noWave.begin() + 8);
    std::vector<uint8_t> riffOnly = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    // A chunk that claims nearly 4 GiB, as the RIFF size does: its end lies
    // past any position a handle addresses, and the file ends before it.
    std::vector<uint8_t> farChunk(good.begin(), good.begin() + 36);
    std::fill_n(farChunk.begin() + 4, 4, 0xFF);
    // The size is little-endian, so these four bytes claim 0xFFFFFF00 bytes of content, and none
    // follow.
    farChunk.insert(farChunk.end(), {'J', 'U', 'N', 'K', 0x00, 0xFF, 0xFF, 0xFF});
    const CASE cases[] = {
        {"short.wav", fixtures::WavBytes(shortRiff, Bytes(100)), "SAMPLE::Load, %s is possible corrupt"},
        {"adpcm.wav", fixtures::WavBytes(adpcm, Bytes(100)), "SAMPLE::Load, %s Less than 8 bits per sample"},
        {"list.wav", waveList, "Unable to load %s, 'WAVEfmt ' chunk corrupt"},
        {"huge.wav", fixtures::WavBytes(hugeData, Bytes(100)), "SAMPLE::Load, %s is possible corrupt"},
        {"format.wav", fixtures::WavBytes(bigFormat, Bytes(100)), "SAMPLE::Load %s Bad header format"},
        // Damaged on disk: zeroed, a header overwritten, cut short.
        {"zeroed.wav", std::vector<uint8_t>(good.size(), 0), "SAMPLE::Load, %s is not a WAVE file"},
        {"no-riff.wav", noRiff, "SAMPLE::Load, %s is not a WAVE file"},
        {"no-wave.wav", noWave, "SAMPLE::Load, %s is not a WAVE file"},
        {"riff-only.wav", riffOnly, "SAMPLE::Load, %s is not a WAVE file"},
        {"empty.wav", {}, "SAMPLE::Load, %s is possible corrupt"},
        {"tiny.wav", {'R', 'I', 'F'}, "SAMPLE::Load, %s is possible corrupt"},
        {"cut-in-format.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30), "SAMPLE::Load, %s is possible corrupt"},
        {"long.wav", fixtures::WavBytes(longRiff, Bytes(100)), "SAMPLE::Load, %s is possible corrupt"},
        {"far-chunk.wav", farChunk, "SAMPLE::Load, %s is possible corrupt"},
    };
    for (const CASE& c : cases) {
        const std::string path = (folder / c.name).string();
        ASSERT_TRUE(fixtures::WriteFile(path, c.bytes));
        char expected[512];
        std::snprintf(expected, sizeof(expected), c.message, path.c_str());
        // Loaded as the game loads a sound, up to the buffer it plays from.
        SAMPLE sample;
        // Either call may raise the message; the case does not fix which.
        EXPECT_EQ(FatalText([&] {
                      sample.Load(path.c_str(), true);
                      sample.CreateBuffer();
                  }),
                  expected)
            << c.name;
    }
}

TEST_F(WavFileTest, ADataSizeBeyondTheFileIsClampedToWhatItHolds)
{
    WAV_LAYOUT layout;
    layout.dataSizeOverride = 5000;
    // Raises the RIFF size by the 4900 bytes the data chunk claims beyond its real 100, so the two
    // sizes agree and only the file's length contradicts them.
    layout.riffSizeAdjust = 5000 - 100; // consistent with the lie
    const std::string path = WriteWav("clamp.wav", layout, Bytes(100));
    WAV_FILE wav;
    wav.Open(path.c_str());
    EXPECT_EQ(wav.dataSize, 100);
}
