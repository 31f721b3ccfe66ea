// The MP3 decoder against an outside encoder and reference decoder: signals
// are generated here, encoded at test time, and our 16-bit output is
// compared with the reference decoder's float output of the same file.
#include "AudioReference.h"
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace audio_reference;

namespace {

class MEMORY_INPUT : public MP3_INPUT {
public:
    explicit MEMORY_INPUT(const std::vector<uint8_t>& bytes) : bytes(bytes) { size = int(bytes.size()); }
    int Read(void* buffer, int n) override
    {
        const int take = n < size - position ? n : size - position;
        if (take <= 0) return 0;
        std::memcpy(buffer, bytes.data() + position, size_t(take));
        position += take;
        return take;
    }
    void Seek(int offset, int origin) override
    {
        position = origin == 0 ? offset : origin == 1 ? position + offset : size - offset;
        if (position < 0) position = 0;
        if (position > size) position = size;
    }
    int Tell() override { return position; }

private:
    const std::vector<uint8_t>& bytes;
    int position = 0;
};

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
    MEMORY_INPUT input(bytes);
    MP3_STREAM stream;
    stream.Open(&input);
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
    return result;
}

struct ENCODING {
    const char* name;
    SIGNAL signal;
    int channels;
    int rate;
    double seconds;
    const char* lameOptions;
};

class Mp3Reference : public ::testing::TestWithParam<ENCODING> {};

std::string Encode(const ENCODING& e, const char* extraOptions = "-t")
{
    WriteWav("in.wav", MakeSignal(e.signal, e.channels, e.rate, e.seconds), e.channels, e.rate);
    const bool ok = Run(std::string("lame --quiet ") + extraOptions + " " + e.lameOptions + " in.wav out.mp3");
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
                         [](const ::testing::TestParamInfo<ENCODING>& info) { return std::string(info.param.name); });

} // namespace
