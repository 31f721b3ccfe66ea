// The Ogg Vorbis reader against an outside encoder and reference decoder,
// plus its streaming, looping and header-error behaviour.
#include "AudioReference.h"
#include "audio/OggFile.h"
#include "audio/Sample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace audio_reference;

namespace {

// The whole-file load: 4096-byte pieces until the reader is exhausted.
std::vector<int16_t> LoadWhole(OGG_FILE& ogg)
{
    std::vector<uint8_t> data;
    int n;
    do {
        const size_t at = data.size();
        data.resize(at + 4096);
        n = ogg.Read(data.data() + at, 4096);
        data.resize(at + size_t(n));
    } while (n > 0);
    std::vector<int16_t> samples(data.size() / 2);
    std::memcpy(samples.data(), data.data(), samples.size() * 2);
    return samples;
}

struct ENCODING {
    const char* name;
    SIGNAL signal;
    int channels;
    int rate;
    double seconds;
    const char* oggencOptions;
};

std::vector<uint8_t> Encode(const ENCODING& e)
{
    WriteWav("in.wav", MakeSignal(e.signal, e.channels, e.rate, e.seconds), e.channels, e.rate);
    EXPECT_TRUE(Run(std::string("oggenc -Q ") + e.oggencOptions + " -o out.ogg in.wav")) << e.name;
    return ReadBytes("out.ogg");
}

std::vector<int16_t> ReferenceDecode()
{
    EXPECT_TRUE(Run("oggdec -Q -R -o ref.raw out.ogg"));
    const std::vector<uint8_t> bytes = ReadBytes("ref.raw");
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

class OggReference : public ::testing::TestWithParam<ENCODING> {};

TEST_P(OggReference, DecodesLikeTheReferenceDecoder)
{
    REQUIRE_TOOL("oggenc");
    REQUIRE_TOOL("oggdec");
    TEMP_FOLDER folder;
    const ENCODING& e = GetParam();
    Encode(e);
    const std::vector<int16_t> reference = ReferenceDecode();
    OGG_FILE ogg;
    ogg.Open("out.ogg");
    EXPECT_EQ(ogg.format.wFormatTag, 1);
    EXPECT_EQ(ogg.format.nChannels, e.channels);
    EXPECT_EQ(ogg.format.nSamplesPerSec, uint32_t(e.rate));
    EXPECT_EQ(ogg.format.nBlockAlign, 2 * e.channels);
    EXPECT_EQ(ogg.format.nAvgBytesPerSec, uint32_t(e.rate * 2 * e.channels));
    const std::vector<int16_t> ours = LoadWhole(ogg);
    ASSERT_EQ(ours.size(), reference.size()) << e.name;
    // The reference rounds 32768 x the float sample; our reader scales by
    // 32767, as the format asks, so the reference is rescaled to that.
    std::vector<float> scaled(reference.size());
    for (size_t i = 0; i < reference.size(); ++i) scaled[i] = float(reference[i] * (32767.0 / 32768.0) / 32768.0);
    const COMPARISON c = Compare(ours.data(), scaled.data(), ours.size());
    EXPECT_LE(c.maxDelta, 2.0) << e.name << " at " << c.worstIndex;
    EXPECT_LE(c.rmsDelta, 0.8) << e.name;
}

const ENCODING Encodings[] = {
    {"StereoQ4", SIGNAL::Mixed, 2, 44100, 2.0, "-q 4"},
    {"Mono22kQ0", SIGNAL::Sweep, 1, 22050, 2.0, "-q 0"},
    {"Stereo11k", SIGNAL::Tones, 2, 11025, 2.0, "-q 3"},
    {"ShorterThanOnePage", SIGNAL::Tones, 2, 44100, 0.02, "-q 4"},
    {"ManyPages", SIGNAL::Noise, 2, 44100, 8.0, "-q 6"},
    {"Q10", SIGNAL::Clicks, 2, 44100, 1.5, "-q 10"},
    {"QMinus1", SIGNAL::Sweep, 2, 44100, 1.5, "-q -1"},
};

INSTANTIATE_TEST_SUITE_P(Encodings, OggReference, ::testing::ValuesIn(Encodings),
                         [](const ::testing::TestParamInfo<ENCODING>& info) { return std::string(info.param.name); });

const ENCODING Short = {"Short", SIGNAL::Mixed, 2, 44100, 1.0, "-q 2"};

TEST(OggFile, StreamingReadsEqualTheWholeFileLoad)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    Encode(Short);
    OGG_FILE whole;
    whole.Open("out.ogg");
    const std::vector<int16_t> expected = LoadWhole(whole);
    whole.Close();

    // Half-buffer reads of odd sizes (rounded down to whole frames).
    OGG_FILE streamed;
    streamed.Open("out.ogg");
    std::vector<int16_t> got;
    const int sizes[] = {88200, 4, 3, 1000, 17, 44100};
    for (int i = 0;; ++i) {
        std::vector<int16_t> piece(44100);
        const int n = streamed.Read(piece.data(), sizes[i % 6]);
        EXPECT_EQ(n % 4, 0);
        if (n == 0 && sizes[i % 6] >= 4) break;
        got.insert(got.end(), piece.begin(), piece.begin() + n / 2);
    }
    EXPECT_EQ(got, expected);
    // Rewind starts over.
    streamed.Rewind();
    std::vector<int16_t> again(1000);
    ASSERT_EQ(streamed.Read(again.data(), 2000), 2000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), expected.begin()));
}

TEST(OggFile, LoopingReadWrapsInOneCall)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    Encode(Short);
    OGG_FILE ogg;
    ogg.Open("out.ogg");
    const std::vector<int16_t> once = LoadWhole(ogg);
    ogg.Rewind();
    ogg.loop = 1;
    std::vector<int16_t> twice(once.size() * 2 + 1000);
    const int bytes = int(twice.size() * 2);
    ASSERT_EQ(ogg.Read(twice.data(), bytes), bytes);
    EXPECT_TRUE(std::equal(once.begin(), once.end(), twice.begin()));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), twice.begin() + long(once.size())));
    EXPECT_TRUE(std::equal(twice.end() - 1000, twice.end(), once.begin()));
}

TEST(OggFile, LoopingReadOfAFileWithoutSamplesReturns)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    Encode({"Empty", SIGNAL::Silence, 2, 44100, 0.0, "-q 4"});
    OGG_FILE ogg;
    ogg.Open("out.ogg");
    ogg.loop = 1;
    std::vector<int16_t> buffer(2048);
    EXPECT_EQ(ogg.Read(buffer.data(), 4096), 0);
    EXPECT_EQ(ogg.Read(buffer.data(), 4096), 0);
}

TEST(OggFile, SmallRequestsAndConversion)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    Encode(Short);
    OGG_FILE ogg;
    ogg.Open("out.ogg");
    int16_t sample[2];
    EXPECT_EQ(ogg.Read(sample, 3), 0); // less than one stereo frame
    EXPECT_EQ(ogg.Read(sample, 4), 4);
}

// The Ogg page checksum (polynomial 0x04C11DB7, no reflection), so that a
// deliberately damaged header reaches libvorbis rather than the framing.
uint32_t OggCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Offsets of the pages of an Ogg file, from the page layout.
std::vector<size_t> PageOffsets(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0) {
        pages.push_back(at);
        const int segments = bytes[at + 26];
        size_t body = 0;
        for (int s = 0; s < segments; ++s) body += bytes[at + 27 + size_t(s)];
        at += 27 + size_t(segments) + body;
    }
    return pages;
}

void FixCrc(std::vector<uint8_t>& bytes, size_t page, size_t pageSize)
{
    std::memset(&bytes[page + 22], 0, 4);
    const uint32_t crc = OggCrc(&bytes[page], pageSize);
    for (int i = 0; i < 4; ++i) bytes[page + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
}

std::string OpenError(const std::vector<uint8_t>& bytes)
{
    WriteBytes("bad.ogg", bytes);
    OGG_FILE ogg;
    try {
        ogg.Open("bad.ogg");
    } catch (const char* text) {
        return text;
    }
    return "(opened)";
}

TEST(OggFile, BrokenHeadersAreFatal)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    const std::vector<uint8_t> good = Encode(Short);
    const std::vector<size_t> pages = PageOffsets(good);
    ASSERT_GE(pages.size(), 3u);
    const size_t second = pages[1];
    const size_t secondSize = pages[2] - pages[1];
    const size_t body = second + 27 + good[second + 26];

    // The comment packet's type byte (3) damaged, checksum repaired.
    std::vector<uint8_t> comment = good;
    comment[body] = 5;
    FixCrc(comment, second, secondSize);
    EXPECT_EQ(OpenError(comment), "vorbis_synthesis_headerin failed");

    // The setup packet's "vorbis" signature damaged: it follows the comment
    // packet on the same page.
    std::vector<uint8_t> setup = good;
    const int firstLacing = good[second + 27];
    size_t commentSize = 0;
    int lace = 0;
    do {
        lace = good[second + 27 + size_t(commentSize / 255)];
        commentSize += size_t(lace);
    } while (lace == 255);
    (void)firstLacing;
    setup[body + commentSize + 1] = 'X';
    FixCrc(setup, second, secondSize);
    EXPECT_EQ(OpenError(setup), "vorbis_synthesis_headerin failed");

    // Cut after the first page; and no Ogg data at all.
    EXPECT_EQ(OpenError(std::vector<uint8_t>(good.begin(), good.begin() + long(second))), "Vorbis eof");
    EXPECT_EQ(OpenError(std::vector<uint8_t>(100, 0x41)), "ogg_sync_pageout failed");
}

TEST(OggFile, SampleLoadKeepsTheWholeFileOrLeavesTheReaderOpen)
{
    REQUIRE_TOOL("oggenc");
    TEMP_FOLDER folder;
    Encode(Short);
    OGG_FILE ogg;
    ogg.Open("out.ogg");
    const std::vector<int16_t> expected = LoadWhole(ogg);
    ogg.Close();

    SAMPLE kept;
    kept.Load("OUT.OGG", true);
    ASSERT_EQ(kept.dataSize, int(expected.size() * 2));
    EXPECT_EQ(std::memcmp(kept.data, expected.data(), expected.size() * 2), 0);
    EXPECT_EQ(kept.format.nChannels, 2);

    SAMPLE streamed;
    streamed.Load("out.ogg", false);
    ASSERT_NE(streamed.reader, nullptr);
    std::vector<int16_t> first(512);
    ASSERT_EQ(streamed.reader->Read(first.data(), 1024), 1024);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
}

} // namespace
