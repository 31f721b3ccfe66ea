// The MP3 decoder against an outside encoder and reference decoder: signals
// are generated here, encoded at test time, and our 16-bit output is
// compared with the reference decoder's float output of the same file.
#include "AudioReference.h"
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"
#include "audio/Sample.h"
#include "core/FileSystem.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace audio_reference;

namespace {

struct DECODED {
    std::vector<int16_t> samples;
    int channels = 0;
    int rate = 0;
    int frames = 0;
};

// The whole-file load: one frame decoded and its full PCM buffer appended,
// until the stream ends.
DECODED DecodeAll(const std::vector<uint8_t>& bytes)
{
    // Mode 73: a memory handle over the caller's block.
    FILE_HANDLE* file = FileSystem.Open(reinterpret_cast<const char*>(bytes.data()), 73, int(bytes.size()));
    MP3_STREAM stream;
    stream.Open(file);
    DECODED result;
    while (!stream.end) {
        stream.DecodeFrame();
        const int16_t* pcm = reinterpret_cast<const int16_t*>(stream.pcm->data);
        result.samples.insert(result.samples.end(), pcm, pcm + stream.pcm->size / 2);
        stream.pcm->Rewind();
        ++result.frames;
        stream.ReadHeader();
    }
    result.channels = stream.Channels();
    result.rate = stream.header->sampleRate;
    stream.Close();
    FileSystem.Release(file);
    return result;
}

class Mp3Reference : public ::testing::TestWithParam<ENCODING> {};

std::string Encode(const ENCODING& e, const char* extraOptions = "-t")
{
    WriteSignal(e);
    const bool ok = Run(std::string("lame --quiet ") + extraOptions + " " + e.options + " in.wav out.mp3");
    EXPECT_TRUE(ok) << "lame failed for " << e.name;
    return "out.mp3";
}

std::vector<float> ReferenceDecode(const std::string& path)
{
    EXPECT_TRUE(Run("mpg123 -q --no-gapless -e f32 -O ref.raw " + path));
    return ReadFloats("ref.raw");
}

void ExpectMatch(const int16_t* ours, const float* reference, size_t count, const char* name)
{
    const COMPARISON c = Compare(ours, reference, count);
    EXPECT_LE(c.maxDelta, 2.0) << name << ": worst sample " << c.worstIndex << " of " << count;
    EXPECT_LE(c.rmsDelta, 0.75) << name;
}

TEST_P(Mp3Reference, DecodesLikeTheReferenceDecoder)
{
    REQUIRE_TOOL("lame");
    REQUIRE_TOOL("mpg123");
    TEMP_FOLDER folder;
    const ENCODING& e = GetParam();
    const std::string file = Encode(e);
    const std::vector<float> reference = ReferenceDecode(file);
    const DECODED ours = DecodeAll(ReadBytes(file));
    ASSERT_GT(reference.size(), 0u);
    ASSERT_EQ(ours.samples.size(), reference.size()) << e.name;
    ExpectMatch(ours.samples.data(), reference.data(), reference.size(), e.name);
}

const ENCODING Encodings[] = {
    {"JointStereo", SIGNAL::Sweep, 2, 44100, 2.0, "-b 128 -m j"},
    {"ForcedMidSide", SIGNAL::Tones, 2, 44100, 1.5, "-b 128 -m f"},
    {"PlainStereo", SIGNAL::Mixed, 2, 44100, 1.5, "-b 160 -m s"},
    {"DualChannel", SIGNAL::Tones, 2, 44100, 1.5, "-b 192 -m d"},
    {"Mono", SIGNAL::Sweep, 1, 44100, 1.5, "-b 64 -m m"},
    {"Rate48k", SIGNAL::Noise, 2, 48000, 1.0, "-b 192"},
    {"Rate32k", SIGNAL::Mixed, 2, 32000, 1.0, "-b 96"},
    {"Rate16k", SIGNAL::Sweep, 1, 16000, 1.5, "-b 32"},
    {"Rate22k", SIGNAL::Mixed, 2, 22050, 1.5, "-b 64"},
    {"Rate24k", SIGNAL::Tones, 2, 24000, 1.5, "-b 80"},
    {"Bitrate320", SIGNAL::Noise, 2, 44100, 1.0, "-b 320"},
    {"Bitrate32", SIGNAL::Tones, 2, 32000, 1.0, "-b 32"},
    {"NoReservoir", SIGNAL::Mixed, 2, 44100, 1.0, "-b 128 --nores"},
    {"Transients", SIGNAL::Clicks, 2, 44100, 1.5, "-b 128"},
    {"CrcProtected", SIGNAL::Mixed, 2, 44100, 1.0, "-b 128 -p"},
    {"VariableBitrate", SIGNAL::Mixed, 2, 44100, 1.5, "-V 2"},
};

INSTANTIATE_TEST_SUITE_P(Encodings, Mp3Reference, ::testing::ValuesIn(Encodings),
                         ENCODING_NAME());

const ENCODING Plain = {"Plain", SIGNAL::Mixed, 2, 44100, 1.5, "-b 128 -m j"};

TEST(Mp3Stream, InfoTagFrameDecodesToOneSilentFrame)
{
    REQUIRE_TOOL("lame");
    REQUIRE_TOOL("mpg123");
    TEMP_FOLDER folder;
    const std::string file = Encode(Plain, ""); // with the Info tag
    const std::vector<float> reference = ReferenceDecode(file); // skips the tag frame
    const DECODED ours = DecodeAll(ReadBytes(file));
    ASSERT_EQ(ours.samples.size(), reference.size() + 2304);
    for (size_t i = 0; i < 2304; ++i) ASSERT_EQ(ours.samples[i], 0) << i;
    ExpectMatch(ours.samples.data() + 2304, reference.data(), reference.size(), "InfoTag");
}

TEST(Mp3Stream, Sse2AndAvx2KernelsGiveTheSameSamples)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    const ENCODING rows[] = {Plain, {"Transients", SIGNAL::Clicks, 2, 44100, 1.0, "-b 128"}};
    for (const ENCODING& row : rows) {
        const std::vector<uint8_t> bytes = ReadBytes(Encode(row));
        Mp3UseAvx2(false);
        const DECODED narrow = DecodeAll(bytes);
        const bool avx2 = Mp3UseAvx2(true);
        const DECODED wide = DecodeAll(bytes);
        if (!avx2) GTEST_SKIP() << "no AVX2 on this CPU";
        ASSERT_GT(narrow.samples.size(), 0u);
        EXPECT_EQ(narrow.samples, wide.samples) << row.name;
    }
}

TEST(Mp3Stream, JunkBeforeTheFirstFrameChangesNothing)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    const std::vector<uint8_t> clean = ReadBytes(Encode(Plain));
    std::vector<uint8_t> junk;
    for (int i = 0; i < 100; ++i) junk.push_back(uint8_t(i * 7 + 1));
    junk.insert(junk.end(), {0xFF, 0xFB, 0x90, 0x00}); // a lone header with no frame after it
    junk.insert(junk.end(), clean.begin(), clean.end());
    const DECODED a = DecodeAll(clean);
    const DECODED b = DecodeAll(junk);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.samples, b.samples);
}

TEST(Mp3Stream, StreamCutMidwayStartsSilentThenAgrees)
{
    REQUIRE_TOOL("lame");
    REQUIRE_TOOL("mpg123");
    TEMP_FOLDER folder;
    const std::vector<uint8_t> whole = ReadBytes(Encode(Plain));
    const std::vector<uint8_t> cut(whole.begin() + long(whole.size() / 2 + 7), whole.end());
    WriteBytes("cut.mp3", cut);
    const std::vector<float> reference = ReferenceDecode("cut.mp3");
    const DECODED ours = DecodeAll(cut);
    ASSERT_EQ(ours.samples.size(), reference.size());
    // The first frame's main data lies in the part cut away.
    for (size_t i = 0; i < 2304; ++i) ASSERT_EQ(ours.samples[i], 0) << i;
    ExpectMatch(ours.samples.data(), reference.data(), reference.size(), "Cut");
}

TEST(Mp3Stream, TruncatedLastFrameIsDropped)
{
    REQUIRE_TOOL("lame");
    REQUIRE_TOOL("mpg123");
    TEMP_FOLDER folder;
    const std::string file = Encode(Plain);
    const std::vector<float> reference = ReferenceDecode(file);
    std::vector<uint8_t> bytes = ReadBytes(file);
    bytes.resize(bytes.size() - 200);
    const DECODED ours = DecodeAll(bytes);
    ASSERT_GT(ours.samples.size(), 0u);
    ASSERT_LT(ours.samples.size(), reference.size());
    ExpectMatch(ours.samples.data(), reference.data(), ours.samples.size(), "Truncated");
}

// Byte offsets of the frames of an MPEG-1 Layer III stream without padding
// surprises, from the header layout.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t>& bytes)
{
    static const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int rates[4] = {44100, 48000, 32000, 0};
    std::vector<size_t> offsets;
    size_t at = 0;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const int rate = rates[(bytes[at + 2] >> 2) & 3];
        const int bitrate = bitrates[bytes[at + 2] >> 4] * 1000;
        if (!rate || !bitrate) break;
        offsets.push_back(at);
        at += size_t(144 * bitrate / rate + ((bytes[at + 2] >> 1) & 1));
    }
    return offsets;
}

TEST(Mp3Stream, FrameWithoutItsMainDataAppendsSilence)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    std::vector<uint8_t> bytes = ReadBytes(Encode(Plain));
    const std::vector<size_t> frames = FrameOffsets(bytes);
    ASSERT_GT(frames.size(), 20u);
    // Frame 10 claims its main data began 511 bytes back, before anything
    // the reservoir can hold after a fresh start at frame 9.
    std::vector<uint8_t> spliced(bytes.begin() + long(frames[9]), bytes.end());
    const size_t tenth = frames[10] - frames[9];
    spliced[tenth + 4] = 0xFF;
    spliced[tenth + 5] |= 0x80;
    // Frame 9 must decode (its own main data begins in it).
    spliced[4] = 0;
    spliced[5] &= 0x7F;
    const DECODED ours = DecodeAll(spliced);
    ASSERT_GT(ours.frames, 2);
    bool firstHasSound = false;
    for (size_t i = 0; i < 2304; ++i) firstHasSound |= ours.samples[i] != 0;
    EXPECT_TRUE(firstHasSound);
    for (size_t i = 2304; i < 4608; ++i) ASSERT_EQ(ours.samples[i], 0) << "sample " << i;
}

TEST(Mp3Stream, LayerOneAndTwoFramesAreJunk)
{
    // Hand-made Layer I frames (288 kbit/s, 44.1 kHz, stereo: 312 bytes)
    // and Layer II frames (128 kbit/s: 417 bytes), all zero after the header.
    auto frames = [](uint8_t second, uint8_t third, size_t size, int count) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            const size_t at = bytes.size();
            bytes.resize(at + size, 0);
            bytes[at] = 0xFF;
            bytes[at + 1] = second;
            bytes[at + 2] = third;
        }
        return bytes;
    };
    const std::vector<uint8_t> layer1 = frames(0xFF, 0x90, 312, 10);
    const std::vector<uint8_t> layer2 = frames(0xFD, 0x90, 417, 10);
    EXPECT_EQ(DecodeAll(layer1).frames, 0);
    EXPECT_EQ(DecodeAll(layer2).frames, 0);

    // Layer III frames around them decode; the others are passed over.
    const std::vector<uint8_t> layer3 = frames(0xFB, 0x90, 417, 6);
    std::vector<uint8_t> mixed = layer3;
    mixed.insert(mixed.end(), layer1.begin(), layer1.end());
    mixed.insert(mixed.end(), layer3.begin(), layer3.end());
    const DECODED ours = DecodeAll(mixed);
    EXPECT_EQ(ours.frames, 12);
    EXPECT_EQ(ours.samples.size(), size_t(12 * 2304));
}

TEST(Mp3Stream, CorruptSideInformationStaysInBounds)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    const std::vector<uint8_t> clean = ReadBytes(Encode(Plain));
    const std::vector<size_t> frames = FrameOffsets(clean);
    ASSERT_GT(frames.size(), 10u);
    // Each row overwrites side-information bytes 4..35 of every frame with
    // a pattern: all ones (part2_3_length 4095, big_values 511, tables 31,
    // region counts at their maximum), table 4 / 14 selections, and noise.
    const struct {
        const char* name;
        uint8_t (*pattern)(size_t index);
    } rows[] = {
        {"all ones", [](size_t) { return uint8_t(0xFF); }},
        {"alternating", [](size_t i) { return uint8_t(i % 2 ? 0x55 : 0xAA); }},
        {"tables 4 and 14", [](size_t i) { return uint8_t(i % 3 == 0 ? 0x21 : i % 3 == 1 ? 0x08 : 0x73); }},
        {"noise", [](size_t i) { return uint8_t((i * 2654435761u) >> 13); }},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes = clean;
        for (size_t f : frames)
            for (size_t i = 4; i < 36; ++i) bytes[f + i] = row.pattern(f + i);
        const DECODED ours = DecodeAll(bytes); // ASan and UBSan watch the indexing
        EXPECT_EQ(ours.frames, int(frames.size())) << row.name;
    }
}

TEST(Mp3Stream, SampleLoadDecodesWholeAndWritesTheTimerFile)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    const std::string file = Encode({"Mono22k", SIGNAL::Tones, 1, 22050, 0.5, "-b 48 -m m"});
    const DECODED expected = DecodeAll(ReadBytes(file));
    SAMPLE sample;
    sample.Load("OUT.MP3", true); // the extension compares without case
    ASSERT_EQ(sample.dataSize, int(expected.samples.size() * 2));
    EXPECT_EQ(std::memcmp(sample.data, expected.samples.data(), size_t(sample.dataSize)), 0);
    EXPECT_EQ(sample.format.wFormatTag, 1);
    EXPECT_EQ(sample.format.nChannels, 1);
    EXPECT_EQ(sample.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(sample.format.nBlockAlign, 2);
    EXPECT_EQ(sample.format.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(sample.reader, nullptr);
    const std::vector<uint8_t> timer = ReadBytes("Timer.txt");
    const std::string text(timer.begin(), timer.end());
    EXPECT_EQ(text.rfind("Time ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
}

// The timing report is written as every file opened to be written is: in
// place of a regular file only. Anything else there is left as it is at
// once, never waited on (a FIFO without a reader), and the sound loads.
TEST(Mp3Stream, TheTimerFileIsWrittenOnlyInPlaceOfARegularFile)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    Encode({"Mono22k", SIGNAL::Tones, 1, 22050, 0.5, "-b 48 -m m"});
    const struct {
        const char* name;
        bool fifo;
        const char* answer;
    } cases[] = {
        {"a regular file, written over", false, "loaded; Timer.txt: Time"},
        {"a FIFO without a reader", true, "loaded; Timer.txt: a FIFO"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("Timer.txt");
        if (c.fifo) ASSERT_EQ(::mkfifo("Timer.txt", 0644), 0);
        else WriteBytes("Timer.txt", std::vector<uint8_t>(64, 'x'));
        const std::string answer = InChildWithin(HANG_SECONDS, [] {
            SAMPLE sample;
            sample.Load("OUT.MP3", true);
            if (sample.dataSize <= 0) return std::string("nothing loaded");
            if (std::filesystem::is_fifo("Timer.txt")) return std::string("loaded; Timer.txt: a FIFO");
            const std::vector<uint8_t> timer = ReadBytes("Timer.txt");
            return "loaded; Timer.txt: " + std::string(timer.begin(), timer.end()).substr(0, 4);
        });
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

TEST(Mp3Stream, StreamsWithoutAcceptableHeadersHaveNoFrames)
{
    REQUIRE_TOOL("lame");
    TEMP_FOLDER folder;
    const struct {
        const char* name;
        ENCODING encoding;
    } cases[] = {
        {"MPEG-2.5", {"Mpeg25", SIGNAL::Tones, 1, 8000, 1.0, "-b 16"}},
        {"free format", {"Free", SIGNAL::Tones, 2, 44100, 1.0, "--freeformat -b 400"}},
    };
    for (const auto& c : cases) {
        const DECODED ours = DecodeAll(ReadBytes(Encode(c.encoding)));
        EXPECT_EQ(ours.frames, 0) << c.name;
        EXPECT_TRUE(ours.samples.empty()) << c.name;
    }
}

} // namespace
