// Layer III stages no encoder here writes (intensity stereo, mixed blocks),
// checked against the standard's formulas computed directly.
#include "audio/Mp3Decoder.h"
#include "audio/Mp3Stream.h"
#include "audio/Mp3Tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A stream with a hand-set header and no file, for driving one decoder.
struct STAGE_FIXTURE {
    MP3_STREAM stream;
    MP3_LAYER3_DECODER* decoder = nullptr;

    STAGE_FIXTURE(int versionBit, int mode, int modeExtension)
    {
        stream.header = new MP3_FRAME_HEADER;
        stream.header->versionBit = versionBit;
        stream.header->version = versionBit ? 3 : 2;
        stream.header->mode = mode;
        stream.header->modeExtension = modeExtension;
        stream.header->sampleRateIndex = 0;
        stream.pcm = new MP3_PCM_BUFFER(2, 4608);
        decoder = new MP3_LAYER3_DECODER(stream);
        stream.decoder = decoder;
    }
};

double Left(int j) { return 1000.0 + j; }

TEST(Mp3Stages, Mpeg1IntensityStereoUsesTangentRatiosAboveTheRightChannel)
{
    STAGE_FIXTURE f(1, 1, 1); // joint stereo, intensity only
    MP3_LAYER3_DECODER& d = *f.decoder;
    for (int j = 0; j < 576; ++j) {
        d.lines[0][j] = float(Left(j));
        d.lines[1][j] = j < 30 ? float(j + 1) : 0.0f; // last non-zero line in band 6 (24..29)
    }
    for (int sfb = 0; sfb < 22; ++sfb) d.scalefacLong[1][sfb] = sfb % 8;
    d.nonZero[0] = 576;
    d.nonZero[1] = 30;
    d.StereoProcess(0);
    const short* bands = Mp3LongBands[3];
    for (int sfb = 0; sfb < 22; ++sfb) {
        const int position = d.scalefacLong[1][sfb < 21 ? sfb : 20];
        for (int j = bands[sfb]; j < bands[sfb + 1]; ++j) {
            double left = Left(j), right = j < 30 ? j + 1 : 0.0;
            if (sfb >= 7 && position != 7) {
                const double ratio = std::tan(position * Pi / 12.0);
                left = position == 6 ? Left(j) : Left(j) * ratio / (1.0 + ratio);
                right = position == 6 ? 0.0 : Left(j) / (1.0 + ratio);
            }
            ASSERT_NEAR(d.lines[0][j], left, 1e-3 * std::fabs(Left(j))) << "line " << j;
            ASSERT_NEAR(d.lines[1][j], right, 1e-3 * std::fabs(Left(j))) << "line " << j;
        }
    }
}

TEST(Mp3Stages, LowRateIntensityStereoUsesPowersOfTheIntensityScale)
{
    STAGE_FIXTURE f(0, 1, 1);
    MP3_LAYER3_DECODER& d = *f.decoder;
    d.side.granules[0][1].scalefac_compress = 1; // intensity scale 1: steps of 2^(-1/2)
    for (int j = 0; j < 576; ++j) {
        d.lines[0][j] = float(Left(j));
        d.lines[1][j] = 0.0f; // all of the right channel is intensity-coded
    }
    for (int sfb = 0; sfb < 22; ++sfb) {
        d.scalefacLong[1][sfb] = sfb % 8;
        d.intensityLimitLong[sfb] = 7; // 3-bit positions: 7 is illegal
    }
    d.nonZero[0] = 576;
    d.nonZero[1] = 0;
    d.StereoProcess(0);
    const short* bands = Mp3LongBands[0];
    for (int sfb = 0; sfb < 22; ++sfb) {
        const int p = sfb < 21 ? sfb % 8 : 20 % 8;
        const double step = std::sqrt(0.5);
        double left = Left(0), right = Left(0);
        for (int j = bands[sfb]; j < bands[sfb + 1]; ++j) {
            left = Left(j);
            right = Left(j);
            if (p == 7) {
                right = 0.0; // illegal position: left as coded
            } else if (p % 2) {
                left = Left(j) * std::pow(step, (p + 1) / 2);
            } else {
                right = Left(j) * std::pow(step, p / 2);
            }
            ASSERT_NEAR(d.lines[0][j], left, 1e-3 * Left(j)) << "line " << j << " position " << p;
            ASSERT_NEAR(d.lines[1][j], right, 1e-3 * Left(j)) << "line " << j << " position " << p;
        }
    }
}

// The IMDCT, windows and alias butterflies straight from their definitions.
double Imdct(const double* X, int n, int i)
{
    double sum = 0.0;
    for (int k = 0; k < n / 2; ++k) sum += X[k] * std::cos(Pi / (2.0 * n) * (2 * i + 1 + n / 2.0) * (2 * k + 1));
    return sum;
}

TEST(Mp3Stages, MixedBlockIsLongInTwoSubbandsAndShortAbove)
{
    STAGE_FIXTURE f(1, 0, 0);
    MP3_LAYER3_DECODER& d = *f.decoder;
    MP3_GRANULE_INFO& g = d.side.granules[0][0];
    g.window_switching_flag = 1;
    g.block_type = 2;
    g.mixed_block_flag = 1;
    double xr[576];
    for (int j = 0; j < 576; ++j) {
        xr[j] = std::sin(j * 0.37) * 100.0;
        d.lines[0][j] = float(xr[j]);
    }
    d.nonZero[0] = 576;
    d.Reorder(0, 0);
    d.AliasReduce(0, 0);
    d.Hybrid(0, 0);

    // Reorder: the first 36 lines stay; short bands from 3 on interleave
    // their three windows.
    double lines[576];
    for (int j = 0; j < 36; ++j) lines[j] = xr[j];
    const short* shortBands = Mp3ShortBands[3];
    for (int sfb = 3; sfb < 13; ++sfb) {
        const int start = shortBands[sfb], width = shortBands[sfb + 1] - start;
        for (int w = 0; w < 3; ++w)
            for (int k = 0; k < width; ++k) lines[3 * (start + k) + w] = xr[3 * start + w * width + k];
    }
    // Alias reduction only between subbands 0 and 1.
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        const double cs = 1.0 / std::sqrt(1.0 + c[i] * c[i]), ca = c[i] / std::sqrt(1.0 + c[i] * c[i]);
        const double a = lines[17 - i], b = lines[18 + i];
        lines[17 - i] = a * cs - b * ca;
        lines[18 + i] = b * cs + a * ca;
    }
    for (int sb = 0; sb < 32; ++sb) {
        double block[36] = {};
        if (sb < 2) {
            for (int i = 0; i < 36; ++i) block[i] = Imdct(lines + 18 * sb, 36, i) * std::sin(Pi / 36.0 * (i + 0.5));
        } else {
            for (int w = 0; w < 3; ++w) {
                double X[6];
                for (int k = 0; k < 6; ++k) X[k] = lines[18 * sb + 3 * k + w];
                for (int i = 0; i < 12; ++i) block[6 + 6 * w + i] += Imdct(X, 12, i) * std::sin(Pi / 12.0 * (i + 0.5));
            }
        }
        for (int t = 0; t < 18; ++t) {
            const double expected = (sb % 2 && t % 2) ? -block[t] : block[t]; // no overlap yet
            ASSERT_NEAR(d.output[18 * sb + t], expected, 1e-2) << "subband " << sb << " slot " << t;
            ASSERT_NEAR(d.overlap[0][18 * sb + t], block[18 + t], 1e-2) << "subband " << sb << " slot " << t;
        }
    }
}

TEST(Mp3Stages, SynthesisFilterMatchesTheMatrixingAndWindowDefinition)
{
    // One impulse in subband 3 through the standard's shifting, matrixing
    // and windowing, computed directly.
    MP3_PCM_BUFFER pcm(1, 2 * 64);
    MP3_SYNTHESIS_FILTER filter(0);
    EXPECT_FLOAT_EQ(Mp3SynthesisWindow(256), 1.144989014f);
    double V[1024] = {};
    double expected[64];
    for (int step = 0; step < 2; ++step) {
        double S[32] = {};
        if (step == 0) S[3] = 0.5;
        for (int i = 1023; i >= 64; --i) V[i] = V[i - 64];
        for (int i = 0; i < 64; ++i) {
            V[i] = 0.0;
            for (int k = 0; k < 32; ++k) V[i] += std::cos((16 + i) * (2 * k + 1) * Pi / 64.0) * S[k];
        }
        double U[512];
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j) {
                U[i * 64 + j] = V[i * 128 + j];
                U[i * 64 + 32 + j] = V[i * 128 + 96 + j];
            }
        for (int j = 0; j < 32; ++j) {
            double sum = 0.0;
            for (int i = 0; i < 16; ++i) sum += U[j + 32 * i] * Mp3SynthesisWindow(j + 32 * i);
            expected[32 * step + j] = sum * 32768.0;
        }
        for (int k = 0; k < 32; ++k) filter.samples[k] = float(S[k]);
        filter.Synthesize(pcm);
    }
    const int16_t* out = reinterpret_cast<const int16_t*>(pcm.data);
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(out[i], std::trunc(expected[i]), 1.0) << i;
}

TEST(Mp3Stages, PcmBlocksStopAtTheEndOfTheBuffer)
{
    // Interleaved stereo in 100 bytes: 25 samples of each channel fit; the
    // rest of a block is dropped, and a full channel takes nothing more.
    int16_t block[576];
    for (int i = 0; i < 576; ++i) block[i] = int16_t(1000 + i);
    MP3_PCM_BUFFER pcm(2, 100);
    pcm.AppendBlock(0, block, 576);
    pcm.AppendBlock(1, block + 100, 10);
    pcm.AppendBlock(1, block + 200, 576);
    pcm.AppendBlock(0, block, 576);
    const int16_t* out = reinterpret_cast<const int16_t*>(pcm.data);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(out[2 * i], 1000 + i) << i;
        ASSERT_EQ(out[2 * i + 1], i < 10 ? 1100 + i : 1200 + i - 10) << i;
    }
    EXPECT_EQ(pcm.writePosition[0], 100);
    EXPECT_EQ(pcm.writePosition[1], 102);
}

} // namespace
