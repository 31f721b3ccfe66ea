#include "audio/Mp3Decoder.h"

#include "audio/Mp3Tables.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// --- Huffman lookup --------------------------------------------------------

// A code set as lookup tables: the first rootBits of the input index the
// root; codes longer than that continue in a subtable. A leaf holds
// (length << 8) | value; a link has LinkFlag, its subtable's bit count in
// bits 24-27 and its offset below.
constexpr uint32_t LinkFlag = 0x80000000u;

struct HUFFMAN_LOOKUP {
    int rootBits = 0;
    std::vector<uint32_t> entries;
};

struct CODE {
    int length;
    uint32_t code;
    uint32_t value;
};

HUFFMAN_LOOKUP BuildLookup(const std::vector<CODE>& codes)
{
    HUFFMAN_LOOKUP lookup;
    int maxLength = 0;
    for (const CODE& c : codes) maxLength = c.length > maxLength ? c.length : maxLength;
    const int root = maxLength < 8 ? maxLength : 8;
    lookup.rootBits = root;
    lookup.entries.assign(size_t(1) << root, 0);
    // Subtable sizes: the longest code under each root prefix.
    std::vector<int> subBits(size_t(1) << root, 0);
    for (const CODE& c : codes) {
        if (c.length <= root) continue;
        const uint32_t prefix = c.code >> (c.length - root);
        if (c.length - root > subBits[prefix]) subBits[prefix] = c.length - root;
    }
    for (uint32_t prefix = 0; prefix < subBits.size(); ++prefix) {
        if (subBits[prefix] == 0) continue;
        lookup.entries[prefix] = LinkFlag | uint32_t(subBits[prefix]) << 24 | uint32_t(lookup.entries.size());
        lookup.entries.resize(lookup.entries.size() + (size_t(1) << subBits[prefix]), 0);
    }
    for (const CODE& c : codes) {
        const uint32_t leaf = uint32_t(c.length) << 8 | c.value;
        if (c.length <= root) {
            const uint32_t first = c.code << (root - c.length);
            for (uint32_t i = 0; i < (1u << (root - c.length)); ++i) lookup.entries[first + i] = leaf;
            continue;
        }
        const uint32_t prefix = c.code >> (c.length - root);
        const uint32_t link = lookup.entries[prefix];
        const int bits = int((link >> 24) & 15);
        const int rest = c.length - root;
        const uint32_t suffix = c.code & ((1u << rest) - 1);
        const uint32_t first = (link & 0xFFFFFF) + (suffix << (bits - rest));
        for (uint32_t i = 0; i < (1u << (bits - rest)); ++i) lookup.entries[first + i] = leaf;
    }
    return lookup;
}

// Every table and constant the decoder derives from the standard's data.
struct DECODER_TABLES {
    HUFFMAN_LOOKUP bigValues[32]; // empty for the tables that decode nothing
    HUFFMAN_LOOKUP count1[2];
    float power43[8207];          // |v|^(4/3)
    float globalGain[256];        // 2^((gain - 210) / 4)
    float halfPowers[64];         // 2^(-k / 2)
    float aliasCs[8];
    float aliasCa[8];
    float longWindows[4][36];     // block types 0, 1, 3 (index 3); 2 unused
    float shortWindow[12];
    float imdct36[18][24];        // DCT-IV of 18: [k][j], rows padded with zeros for whole vectors
    float imdct12[6][6];          // DCT-IV of 6: [k][j]
    float intensityLeft[7];       // MPEG-1 intensity ratios by position
    float intensityRight[7];
    float dctConstants[31];       // 1 / (2 cos((2k + 1) pi / 2N)), N = 32, 16, 8, 4, 2

    DECODER_TABLES();
};

DECODER_TABLES::DECODER_TABLES()
{
    for (int t = 0; t < 32; ++t) {
        const MP3_HUFFMAN_CODES* set = Mp3HuffmanTables[t].codes;
        if (!set) continue;
        // Tables sharing a code set share its lookup.
        bool shared = false;
        for (int u = 0; u < t && !shared; ++u) {
            if (Mp3HuffmanTables[u].codes == set) {
                bigValues[t] = bigValues[u];
                shared = true;
            }
        }
        if (shared) continue;
        std::vector<CODE> codes;
        for (int x = 0; x < set->size; ++x) {
            for (int y = 0; y < set->size; ++y) {
                const int i = x * set->size + y;
                codes.push_back({set->lengths[i], set->codes[i], uint32_t(x << 4 | y)});
            }
        }
        bigValues[t] = BuildLookup(codes);
    }
    for (int t = 0; t < 2; ++t) {
        std::vector<CODE> codes;
        for (int v = 0; v < 16; ++v) codes.push_back({Mp3Count1Lengths[t][v], Mp3Count1Codes[t][v], uint32_t(v)});
        count1[t] = BuildLookup(codes);
    }
    for (int i = 0; i < 8207; ++i) power43[i] = float(std::pow(double(i), 4.0 / 3.0));
    for (int g = 0; g < 256; ++g) globalGain[g] = float(std::pow(2.0, (g - 210) / 4.0));
    for (int k = 0; k < 64; ++k) halfPowers[k] = float(std::pow(2.0, -k / 2.0));
    static const double aliasC[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        const double root = std::sqrt(1.0 + aliasC[i] * aliasC[i]);
        aliasCs[i] = float(1.0 / root);
        aliasCa[i] = float(aliasC[i] / root);
    }
    for (int i = 0; i < 36; ++i) {
        const double longSine = std::sin(Pi / 36.0 * (i + 0.5));
        longWindows[0][i] = float(longSine);
        // Start block: long rise, flat, short fall, zero.
        longWindows[1][i] = float(i < 18 ? longSine : i < 24 ? 1.0 : i < 30 ? std::sin(Pi / 12.0 * (i - 18 + 0.5)) : 0.0);
        // Stop block: zero, short rise, flat, long fall.
        longWindows[3][i] = float(i < 6 ? 0.0 : i < 12 ? std::sin(Pi / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : longSine);
        longWindows[2][i] = 0.0f;
    }
    for (int i = 0; i < 12; ++i) shortWindow[i] = float(std::sin(Pi / 12.0 * (i + 0.5)));
    for (int k = 0; k < 18; ++k)
        for (int j = 0; j < 24; ++j) imdct36[k][j] = j >= 18 ? 0.0f : float(std::cos(Pi / 72.0 * (2 * j + 1) * (2 * k + 1)));
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j) imdct12[k][j] = float(std::cos(Pi / 24.0 * (2 * j + 1) * (2 * k + 1)));
    for (int p = 0; p < 7; ++p) {
        const double s = std::sin(p * Pi / 12.0);
        const double c = std::cos(p * Pi / 12.0);
        intensityLeft[p] = float(s / (s + c));
        intensityRight[p] = float(c / (s + c));
    }
    int n = 0;
    for (int size = 32; size >= 2; size /= 2)
        for (int k = 0; k < size / 2; ++k) dctConstants[n++] = float(1.0 / (2.0 * std::cos((2 * k + 1) * Pi / (2.0 * size))));
}

const DECODER_TABLES& Tables()
{
    static const DECODER_TABLES tables;
    return tables;
}

// Where each size's constants start in DECODER_TABLES::dctConstants.
constexpr int DctOffset(int size) { return size == 32 ? 0 : size == 16 ? 16 : size == 8 ? 24 : size == 4 ? 28 : 30; }

// --- Vectors ---------------------------------------------------------------
//
// The hot loops are written once over a vector type and compiled twice: for
// SSE2, which every x86-64 CPU has, and for AVX2, chosen at run time. Each
// lane does exactly the arithmetic the scalar form would, in the same order,
// so both give the same bits. Vectors are never passed to or returned from
// functions (the ABI differs between the two), and memory is read through
// unaligned, aliasing vector types.

#define MP3_INLINE inline __attribute__((always_inline))

typedef float FLOAT4 __attribute__((vector_size(16)));
typedef float FLOAT8 __attribute__((vector_size(32)));
typedef FLOAT4 FLOAT4_UNALIGNED __attribute__((aligned(4), may_alias));
typedef FLOAT8 FLOAT8_UNALIGNED __attribute__((aligned(4), may_alias));

// The unaligned form of each vector type.
template <class V>
struct IN_MEMORY;
template <>
struct IN_MEMORY<FLOAT4> {
    typedef FLOAT4_UNALIGNED Type;
};
template <>
struct IN_MEMORY<FLOAT8> {
    typedef FLOAT8_UNALIGNED Type;
};

template <class V>
constexpr int Lanes = int(sizeof(V) / sizeof(float));

template <class V>
MP3_INLINE void Load(V& value, const float* at)
{
    value = *reinterpret_cast<const typename IN_MEMORY<V>::Type*>(at);
}

template <class V>
MP3_INLINE void Store(float* at, const V& value)
{
    *reinterpret_cast<typename IN_MEMORY<V>::Type*>(at) = value;
}

// out[n] = sum over k of in[k] cos((2k + 1) n pi / 2N): the even outputs are
// the half-size transform of the folded sums, the odd ones of the scaled
// differences, added pairwise. T is a float or a vector of independent
// transforms.
template <class T, int N>
MP3_INLINE void Dct(const T* in, T* out, const float* constants)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        T sums[N / 2], differences[N / 2], even[N / 2], odd[N / 2];
        const float* c = constants + DctOffset(N);
        for (int k = 0; k < N / 2; ++k) {
            sums[k] = in[k] + in[N - 1 - k];
            differences[k] = (in[k] - in[N - 1 - k]) * c[k];
        }
        Dct<T, N / 2>(sums, even, constants);
        Dct<T, N / 2>(differences, odd, constants);
        for (int n = 0; n < N / 2 - 1; ++n) {
            out[2 * n] = even[n];
            out[2 * n + 1] = odd[n] + odd[n + 1];
        }
        out[N - 2] = even[N / 2 - 1];
        out[N - 1] = odd[N / 2 - 1];
    }
}

// Truncation toward zero after clamping to the 16-bit range; written without
// branches so that a block of samples converts as vectors.
MP3_INLINE int16_t ToPcm(float value)
{
    float clamped = value < 32767.0f ? value : 32767.0f;
    clamped = clamped > -32768.0f ? clamped : -32768.0f;
    return int16_t(int(clamped));
}

// Matrixing: V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64) is the 32-point
// DCT X folded: V[0..15] = X[16..31], V[16] = 0, V[17..47] = -X[48 - i],
// V[48..63] = -X[i - 48]. The two halves go to the two V buffers, each ring
// slot stored twice. X[n] is x[n * stride].
MP3_INLINE void StoreRing(float* first, float* second, int slot, const float* x, int stride)
{
    float* a = first + 32 * slot;
    float* b = second + 32 * slot;
    for (int i = 0; i < 16; ++i) a[i] = a[32 * 16 + i] = x[(16 + i) * stride];
    a[16] = a[32 * 16 + 16] = 0.0f;
    for (int i = 17; i < 32; ++i) a[i] = a[32 * 16 + i] = -x[(48 - i) * stride];
    for (int i = 0; i < 16; ++i) b[i] = b[32 * 16 + i] = -x[(16 - i) * stride];
    for (int i = 16; i < 32; ++i) b[i] = b[32 * 16 + i] = -x[(i - 16) * stride];
}

// Windowing: output i takes 16 taps from the ring, newest first. Each output
// keeps four partial sums, tap m going to sum m mod 4, and the 32 outputs
// advance side by side as vectors.
template <class V>
MP3_INLINE void WindowSlot(const float* window, const float* values, float scale, int16_t* out)
{
    constexpr int L = Lanes<V>;
    constexpr int C = 32 / L;
    V partial[4][C];
    for (int l = 0; l < 4; ++l) {
        for (int c = 0; c < C; ++c) {
            V taps, ring;
            Load(taps, window + 32 * l + L * c);
            Load(ring, values + 32 * l + L * c);
            partial[l][c] = taps * ring;
        }
    }
    for (int m = 4; m < 16; ++m) {
        for (int c = 0; c < C; ++c) {
            V taps, ring;
            Load(taps, window + 32 * m + L * c);
            Load(ring, values + 32 * m + L * c);
            partial[m & 3][c] += taps * ring;
        }
    }
    float scaled[32];
    for (int c = 0; c < C; ++c)
        Store(scaled + L * c, ((partial[0][c] + partial[2][c]) + (partial[1][c] + partial[3][c])) * scale);
    for (int i = 0; i < 32; ++i) out[i] = ToPcm(scaled[i]);
}

// The 18 time slots of a granule: the matrixing DCTs run as vectors across
// slots, then each slot goes through the ring and the window in turn.
template <class V>
MP3_INLINE void SynthesizeSlots(const float* subbands, const float* window, float (*v)[32 * 32], int& writePosition,
                                int& current, float scale, int16_t* out)
{
    constexpr int L = Lanes<V>;
    const float* constants = Tables().dctConstants;
    // x[n][t]: output n of slot t's transform. The last group overlaps the
    // one before it so that no lane reads past the 18 slots.
    float x[32][18];
    for (int first = 0; first < 18; first += L) {
        const int t = first + L <= 18 ? first : 18 - L;
        V in[32], transformed[32];
        for (int k = 0; k < 32; ++k) Load(in[k], subbands + 18 * k + t);
        Dct<V, 32>(in, transformed, constants);
        for (int n = 0; n < 32; ++n) Store(x[n] + t, transformed[n]);
    }
    for (int t = 0; t < 18; ++t) {
        StoreRing(v[current], v[current ^ 1], writePosition, &x[0][t], 18);
        WindowSlot<V>(window, v[current] + 32 * (writePosition + 1), scale, out + 32 * t);
        writePosition = (writePosition + 1) & 15;
        current ^= 1;
    }
}

__attribute__((target("avx2"))) void SynthesizeSlotsAvx2(const float* subbands, const float* window,
                                                         float (*v)[32 * 32], int& writePosition, int& current,
                                                         float scale, int16_t* out)
{
    SynthesizeSlots<FLOAT8>(subbands, window, v, writePosition, current, scale, out);
}

void SynthesizeSlotsSse2(const float* subbands, const float* window, float (*v)[32 * 32], int& writePosition,
                         int& current, float scale, int16_t* out)
{
    SynthesizeSlots<FLOAT4>(subbands, window, v, writePosition, current, scale, out);
}

// The hybrid filterbank of one granule of one channel.
struct HYBRID_JOB {
    const float* in;   // 576 reordered, alias-reduced lines
    float* out;        // 576 time samples, 18 per subband
    float* saved;      // the overlap from the granule before
    int blockType;
    bool mixed;
    int active;        // subbands that carry anything
};

template <class V>
MP3_INLINE void Hybrid(const HYBRID_JOB& job)
{
    constexpr int L = Lanes<V>;
    constexpr int C = (18 + L - 1) / L;
    const DECODER_TABLES& tables = Tables();
    for (int sb = 0; sb < 32; ++sb) {
        const float* in = job.in + 18 * sb;
        float* out = job.out + 18 * sb;
        float* saved = job.saved + 18 * sb;
        if (sb >= job.active) {
            for (int i = 0; i < 18; ++i) {
                out[i] = saved[i];
                saved[i] = 0.0f;
            }
            continue;
        }
        const int type = (job.mixed && sb < 2) ? 0 : job.blockType;
        float block[36];
        if (type != 2) {
            // The 36-point IMDCT through an 18-point DCT-IV: x[0..8] = Y[9..17],
            // x[9..26] = -Y[17..0], x[27..35] = -Y[0..8]. The DCT-IV is the
            // sum of the matrix rows scaled by the non-zero inputs, all 18
            // outputs at once.
            V sums[C] = {};
            for (int k = 0; k < 18; ++k) {
                const float value = in[k];
                if (value == 0.0f) continue;
                const float* row = tables.imdct36[k];
                for (int c = 0; c < C; ++c) {
                    V column;
                    Load(column, row + L * c);
                    sums[c] += column * value;
                }
            }
            float y[24];
            for (int c = 0; c < C; ++c) Store(y + L * c, sums[c]);
            const float* window = tables.longWindows[type];
            for (int i = 0; i < 9; ++i) block[i] = y[i + 9] * window[i];
            for (int i = 9; i < 27; ++i) block[i] = -y[26 - i] * window[i];
            for (int i = 27; i < 36; ++i) block[i] = -y[i - 27] * window[i];
        } else {
            // Three 12-point IMDCTs, windowed and overlapped at 6, 12 and 18.
            for (int i = 0; i < 36; ++i) block[i] = 0.0f;
            for (int w = 0; w < 3; ++w) {
                float y[6] = {};
                for (int k = 0; k < 6; ++k) {
                    const float value = in[3 * k + w];
                    for (int j = 0; j < 6; ++j) y[j] += value * tables.imdct12[k][j];
                }
                float x[12];
                for (int i = 0; i < 3; ++i) x[i] = y[i + 3];
                for (int i = 3; i < 9; ++i) x[i] = -y[8 - i];
                for (int i = 9; i < 12; ++i) x[i] = -y[i - 9];
                for (int i = 0; i < 12; ++i) block[6 + 6 * w + i] += x[i] * tables.shortWindow[i];
            }
        }
        for (int i = 0; i < 18; ++i) {
            out[i] = block[i] + saved[i];
            saved[i] = block[18 + i];
        }
    }
    // Frequency inversion of the polyphase filterbank.
    for (int sb = 1; sb < 32; sb += 2)
        for (int t = 1; t < 18; t += 2) job.out[18 * sb + t] = -job.out[18 * sb + t];
}

__attribute__((target("avx2"))) void HybridAvx2(const HYBRID_JOB& job) { Hybrid<FLOAT8>(job); }
void HybridSse2(const HYBRID_JOB& job) { Hybrid<FLOAT4>(job); }

struct KERNELS {
    decltype(&SynthesizeSlotsSse2) synthesize;
    decltype(&HybridSse2) hybrid;
};

bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

KERNELS& Kernels()
{
    static KERNELS kernels = CpuHasAvx2() ? KERNELS{SynthesizeSlotsAvx2, HybridAvx2}
                                          : KERNELS{SynthesizeSlotsSse2, HybridSse2};
    return kernels;
}

} // namespace

bool Mp3UseAvx2(bool wanted)
{
    const bool use = wanted && CpuHasAvx2();
    Kernels() = use ? KERNELS{SynthesizeSlotsAvx2, HybridAvx2} : KERNELS{SynthesizeSlotsSse2, HybridSse2};
    return use;
}

// --- MP3_SYNTHESIS_FILTER --------------------------------------------------

MP3_SYNTHESIS_FILTER::MP3_SYNTHESIS_FILTER(int channel) : channel(channel)
{
    Tables();
    for (int i = 0; i < 32; ++i)
        for (int m = 0; m < 16; ++m) window[32 * m + i] = Mp3SynthesisWindow(i + 32 * (15 - m));
}

void MP3_SYNTHESIS_FILTER::Synthesize(MP3_PCM_BUFFER& pcm)
{
    float x[32];
    Dct<float, 32>(samples, x, Tables().dctConstants);
    StoreRing(v[current], v[current ^ 1], writePosition, x, 1);
    int16_t out[32];
    WindowSlot<FLOAT4>(window, v[current] + 32 * (writePosition + 1), scale, out);
    pcm.AppendBlock(channel, out, 32);
    writePosition = (writePosition + 1) & 15;
    current ^= 1;
    std::memset(samples, 0, sizeof(samples));
}

void MP3_SYNTHESIS_FILTER::SynthesizeGranule(const float* subbands, MP3_PCM_BUFFER& pcm)
{
    int16_t out[18 * 32];
    Kernels().synthesize(subbands, window, v, writePosition, current, scale, out);
    pcm.AppendBlock(channel, out, 18 * 32);
}

// --- MP3_LAYER3_DECODER ----------------------------------------------------

MP3_LAYER3_DECODER::MP3_LAYER3_DECODER(MP3_STREAM& stream) : stream(stream)
{
    Tables();
    const MP3_FRAME_HEADER& header = *stream.header;
    channels = header.mode == 3 ? 1 : 2;
    granulesPerFrame = header.versionBit ? 2 : 1;
    firstChannel = 0;
    lastChannel = stream.pcm->channels == 2 ? 1 : 0;
    bandTable = header.sampleRateIndex % 3 + (header.versionBit ? 3 : 0);
}

bool MP3_LAYER3_DECODER::ReadSideInfo()
{
    MP3_BITSTREAM& bits = *stream.bitstream;
    const bool mpeg1 = stream.header->versionBit != 0;
    if (mpeg1) {
        side.main_data_begin = int(bits.GetBits(9));
        side.private_bits = int(bits.GetBits(channels == 1 ? 5 : 3));
        for (int ch = 0; ch < channels; ++ch)
            for (int band = 0; band < 4; ++band) side.scfsi[ch][band] = int(bits.GetBits(1));
    } else {
        side.main_data_begin = int(bits.GetBits(8));
        side.private_bits = int(bits.GetBits(channels == 1 ? 1 : 2));
    }
    for (int gr = 0; gr < granulesPerFrame; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            MP3_GRANULE_INFO& g = side.granules[gr][ch];
            g.part2_3_length = int(bits.GetBits(12));
            g.big_values = int(bits.GetBits(9));
            g.global_gain = int(bits.GetBits(8));
            g.scalefac_compress = int(bits.GetBits(mpeg1 ? 4 : 9));
            g.window_switching_flag = int(bits.GetBits(1));
            if (g.window_switching_flag) {
                g.block_type = int(bits.GetBits(2));
                g.mixed_block_flag = int(bits.GetBits(1));
                g.table_select[0] = int(bits.GetBits(5));
                g.table_select[1] = int(bits.GetBits(5));
                g.table_select[2] = 0;
                for (int w = 0; w < 3; ++w) g.subblock_gain[w] = int(bits.GetBits(3));
                if (g.block_type == 0) return false; // invalid: stop here
                g.region0_count = (g.block_type == 2 && !g.mixed_block_flag) ? 8 : 7;
                g.region1_count = 36; // no region 2
            } else {
                g.block_type = 0;
                g.mixed_block_flag = 0;
                for (int r = 0; r < 3; ++r) g.table_select[r] = int(bits.GetBits(5));
                g.subblock_gain[0] = g.subblock_gain[1] = g.subblock_gain[2] = 0;
                g.region0_count = int(bits.GetBits(4));
                g.region1_count = int(bits.GetBits(3));
            }
            g.preflag = mpeg1 ? int(bits.GetBits(1)) : 0;
            g.scalefac_scale = int(bits.GetBits(1));
            g.count1table_select = int(bits.GetBits(1));
        }
    }
    return true;
}

void MP3_LAYER3_DECODER::DecodeFrame()
{
    const MP3_FRAME_HEADER& header = *stream.header;
    MP3_BITSTREAM& bits = *stream.bitstream;
    const bool mpeg1 = header.versionBit != 0;

    ReadSideInfo();
    // The main data follows the side information, wherever an invalid
    // granule stopped its reading.
    const int sideInfoBytes = mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17);
    const int mainDataOffset = sideInfoBytes + (header.protectionBit == 0 ? 2 : 0);
    // Its bytes go to the reservoir; bytes past the frame buffer read as
    // zero and leave the read position at the buffer's end.
    const int n = header.mainDataSize;
    constexpr int bufferBytes = int(sizeof(bits.words));
    for (int at = mainDataOffset; at < mainDataOffset + n; ++at)
        reservoir.PutByte(at < bufferBytes ? int((bits.words[at >> 2] >> (24 - 8 * (at & 3))) & 255) : 0);
    const int readTo = mainDataOffset + n < bufferBytes ? mainDataOffset + n : bufferBytes;
    bits.wordIndex = readTo >> 2;
    bits.bitIndex = (readTo & 3) * 8;

    int bytes = reservoir.totalBits >> 3;
    if (reservoir.totalBits & 7) {
        reservoir.totalBits = (bytes + 1) * 8;
        bytes += 1;
    }
    const int discard = frameStart - side.main_data_begin - bytes;
    frameStart += n;
    if (discard < 0) {
        stream.pcm->Clear();
        return;
    }
    if (bytes > 4096) {
        frameStart -= 4096;
        reservoir.totalBits -= 32768;
    }
    reservoir.SkipBits(discard * 8);

    for (int gr = 0; gr < granulesPerFrame; ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            part2Start = reservoir.totalBits;
            if (mpeg1)
                ReadScaleFactorsMpeg1(gr, ch);
            else
                ReadScaleFactorsLowRate(gr, ch);
            HuffmanDecode(gr, ch);
        }
        StereoProcess(gr);
        for (int ch = firstChannel; ch <= lastChannel; ++ch) {
            Reorder(ch, gr);
            AliasReduce(gr, ch);
            Hybrid(gr, ch);
            Synthesise(ch);
        }
    }
}

void MP3_LAYER3_DECODER::ReadScaleFactorsMpeg1(int granule, int channel)
{
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const int slen1 = Mp3ScaleFactorLengths[g.scalefac_compress][0];
    const int slen2 = Mp3ScaleFactorLengths[g.scalefac_compress][1];
    int* longs = scalefacLong[channel];
    int (*shorts)[3] = scalefacShort[channel];
    if (g.window_switching_flag && g.block_type == 2) {
        int firstShort = 0;
        if (g.mixed_block_flag) {
            for (int sfb = 0; sfb < 8; ++sfb) longs[sfb] = int(reservoir.GetBits(slen1));
            firstShort = 3;
        }
        for (int sfb = firstShort; sfb < 12; ++sfb)
            for (int w = 0; w < 3; ++w) shorts[sfb][w] = int(reservoir.GetBits(sfb < 6 ? slen1 : slen2));
        shorts[12][0] = shorts[12][1] = shorts[12][2] = 0;
        return;
    }
    static const int rangeStart[5] = {0, 6, 11, 16, 21};
    for (int range = 0; range < 4; ++range) {
        if (granule == 1 && side.scfsi[channel][range]) continue; // the first granule's values stay
        const int slen = range < 2 ? slen1 : slen2;
        for (int sfb = rangeStart[range]; sfb < rangeStart[range + 1]; ++sfb) longs[sfb] = int(reservoir.GetBits(slen));
    }
    longs[21] = 0;
}

void MP3_LAYER3_DECODER::ReadScaleFactorsLowRate(int granule, int channel)
{
    MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const bool intensityChannel = channel == 1 && (stream.header->modeExtension & 1) && stream.header->mode == 1;
    int slen[4] = {};
    int table = 0;
    int sfc = g.scalefac_compress;
    if (!intensityChannel) {
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5;
            slen[1] = (sfc >> 4) % 5;
            slen[2] = (sfc & 15) >> 2;
            slen[3] = sfc & 3;
            table = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5;
            slen[1] = (sfc >> 2) % 5;
            slen[2] = sfc & 3;
            table = 1;
        } else {
            sfc -= 500;
            slen[0] = sfc / 3;
            slen[1] = sfc % 3;
            g.preflag = 1;
            table = 2;
        }
    } else {
        int isc = sfc >> 1;
        if (isc < 180) {
            slen[0] = isc / 36;
            slen[1] = (isc % 36) / 6;
            slen[2] = (isc % 36) % 6;
            table = 3;
        } else if (isc < 244) {
            isc -= 180;
            slen[0] = (isc % 64) >> 4;
            slen[1] = (isc % 16) >> 2;
            slen[2] = isc % 4;
            table = 4;
        } else {
            isc -= 244;
            slen[0] = isc / 3;
            slen[1] = isc % 3;
            table = 5;
        }
    }
    const bool shortBlocks = g.window_switching_flag && g.block_type == 2;
    const int form = shortBlocks ? (g.mixed_block_flag ? 2 : 1) : 0;
    int* longs = scalefacLong[channel];
    int (*shorts)[3] = scalefacShort[channel];
    std::memset(longs, 0, sizeof(scalefacLong[channel]));
    std::memset(shorts, 0, sizeof(scalefacShort[channel]));

    // Values are read in band order: long bands one value each, short bands
    // one per window.
    int sfb = 0;
    int window = 0;
    bool inShort = form == 1;
    for (int part = 0; part < 4; ++part) {
        const int count = Mp3PartitionBands[table][form][part];
        const int limit = (1 << slen[part]) - 1;
        for (int i = 0; i < count; ++i) {
            const int value = int(reservoir.GetBits(slen[part]));
            if (!inShort) {
                if (sfb < 22) {
                    longs[sfb] = value;
                    intensityLimitLong[sfb] = limit;
                }
                ++sfb;
                if (form == 2 && sfb == 6) { // mixed: short bands from 3 on
                    inShort = true;
                    sfb = 3;
                    window = 0;
                }
            } else {
                if (sfb < 13) {
                    shorts[sfb][window] = value;
                    intensityLimitShort[sfb] = limit;
                }
                if (++window == 3) {
                    window = 0;
                    ++sfb;
                }
            }
        }
    }
    // The last bands carry no scale factors; intensity takes the limit of
    // the band below.
    intensityLimitLong[21] = intensityLimitLong[20];
    intensityLimitShort[12] = intensityLimitShort[11];
}

void MP3_LAYER3_DECODER::LineScales(int granule, int channel, float* scales) const
{
    const DECODER_TABLES& tables = Tables();
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const short* longBands = Mp3LongBands[bandTable];
    const short* shortBands = Mp3ShortBands[bandTable];
    const float gain = tables.globalGain[g.global_gain & 255];
    const int shift = g.scalefac_scale + 1; // scale factors in steps of 2^(-shift/2)
    auto halfPower = [&](int k) { return tables.halfPowers[k < 63 ? k : 63]; };

    const bool shortBlocks = g.window_switching_flag && g.block_type == 2;
    const int longEnd = shortBlocks ? (g.mixed_block_flag ? 36 : 0) : 576;
    int i = 0;
    for (int sfb = 0; sfb < 22 && i < longEnd; ++sfb) {
        const int k = shift * (scalefacLong[channel][sfb] + g.preflag * Mp3Pretab[sfb]);
        const float factor = gain * halfPower(k);
        const int bandEnd = longBands[sfb + 1] < longEnd ? longBands[sfb + 1] : longEnd;
        for (; i < bandEnd; ++i) scales[i] = factor;
    }
    if (shortBlocks) {
        for (int sfb = g.mixed_block_flag ? 3 : 0; sfb < 13; ++sfb) {
            const int width = shortBands[sfb + 1] - shortBands[sfb];
            for (int w = 0; w < 3; ++w) {
                const int k = 4 * g.subblock_gain[w] + shift * scalefacShort[channel][sfb][w];
                const float factor = gain * halfPower(k);
                const int first = 3 * shortBands[sfb] + w * width;
                for (int j = first; j < first + width; ++j) scales[j] = factor;
            }
        }
    }
}

void MP3_LAYER3_DECODER::HuffmanDecode(int granule, int channel)
{
    const DECODER_TABLES& tables = Tables();
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const short* longBands = Mp3LongBands[bandTable];
    const int end = part2Start + g.part2_3_length;

    // Each line is dequantised as it is decoded: |v|^(4/3) times its band's
    // scale, with the sign bit set apart.
    float scales[576];
    LineScales(granule, channel, scales);
    const float* power43 = tables.power43;
    float* xr = lines[channel];
    auto store = [&](int at, int value, uint32_t negative) {
        const float magnitude = power43[value] * scales[at];
        uint32_t bits;
        std::memcpy(&bits, &magnitude, 4);
        bits |= negative << 31;
        std::memcpy(xr + at, &bits, 4);
    };

    int region1 = 576;
    int region2 = 576;
    if (g.window_switching_flag && g.block_type == 2) {
        region1 = 36;
    } else {
        const int r1 = g.region0_count + 1;
        const int r2 = g.region0_count + g.region1_count + 2;
        region1 = r1 < 22 ? longBands[r1] : 576;
        region2 = r2 < 22 ? longBands[r2] : 576;
    }
    int bigEnd = g.big_values * 2;
    if (bigEnd > 576) bigEnd = 576;
    if (region1 > bigEnd) region1 = bigEnd;
    if (region2 > bigEnd) region2 = bigEnd;
    if (region2 < region1) region2 = region1;

    // One 64-bit read holds a whole pair: the longest code (19 bits) and
    // two values of 13 linbits each with their signs make 47 bits.
    int position = reservoir.totalBits;
    int i = 0;
    bool overrun = false;
    const int regionEnd[3] = {region1, region2, bigEnd};
    for (int region = 0; region < 3 && !overrun; ++region) {
        const MP3_HUFFMAN_TABLE& table = Mp3HuffmanTables[g.table_select[region] & 31];
        if (!table.codes) { // tables 0, 4 and 14 decode zeros and read nothing
            for (; i < regionEnd[region]; ++i) xr[i] = 0.0f;
            continue;
        }
        const HUFFMAN_LOOKUP& lookup = tables.bigValues[g.table_select[region] & 31];
        const uint32_t* entries = lookup.entries.data();
        const int rootShift = 64 - lookup.rootBits;
        const int linbits = table.linbits;
        for (; i < regionEnd[region]; i += 2) {
            uint64_t word = reservoir.Peek64(position);
            uint32_t entry = entries[word >> rootShift];
            if (entry & LinkFlag) {
                const int bits = int((entry >> 24) & 15);
                entry = entries[(entry & 0xFFFFFF) + uint32_t((word << (64 - rootShift)) >> (64 - bits))];
            }
            const int length = int(entry >> 8);
            word <<= length;
            position += length;
            uint32_t x = (entry >> 4) & 15;
            uint32_t y = entry & 15;
            if (linbits) {
                if (x == 15) {
                    x += uint32_t(word >> (64 - linbits));
                    word <<= linbits;
                    position += linbits;
                }
            }
            // A sign bit follows each non-zero value.
            const uint32_t xSigned = x != 0;
            const uint32_t xNegative = uint32_t(word >> 63) & xSigned;
            word <<= xSigned;
            position += int(xSigned);
            if (linbits) {
                if (y == 15) {
                    y += uint32_t(word >> (64 - linbits));
                    word <<= linbits;
                    position += linbits;
                }
            }
            const uint32_t ySigned = y != 0;
            const uint32_t yNegative = uint32_t(word >> 63) & ySigned;
            position += int(ySigned);
            store(i, int(x), xNegative);
            store(i + 1, int(y), yNegative);
            if (position > end) { // corrupt: the codes ran past the granule
                overrun = true;
                break;
            }
        }
    }
    if (overrun) {
        std::memset(xr + i, 0, sizeof(float) * size_t(576 - i));
        reservoir.totalBits = end;
        nonZero[channel] = i;
        return;
    }

    // Count1 region: quadruples until the granule's bits are used up.
    const HUFFMAN_LOOKUP& quads = tables.count1[g.count1table_select];
    const uint32_t* quadEntries = quads.entries.data();
    const int quadShift = 64 - quads.rootBits;
    bool decodedQuad = false;
    while (position < end && i < 576) {
        uint64_t word = reservoir.Peek64(position);
        const uint32_t entry = quadEntries[word >> quadShift];
        const int length = int(entry >> 8);
        word <<= length;
        position += length;
        for (int bit = 3; bit >= 0; ++i, --bit) {
            const uint32_t value = (entry >> bit) & 1;
            const uint32_t negative = uint32_t(word >> 63) & value;
            word <<= value;
            position += int(value);
            if (i < 576) store(i, int(value), negative);
        }
        decodedQuad = true;
    }
    if (i > 576) i = 576;
    if (position > end && decodedQuad) {
        i = i >= 4 ? i - 4 : 0;
        for (int k = i; k < i + 4 && k < 576; ++k) xr[k] = 0.0f;
    }
    reservoir.totalBits = end;
    nonZero[channel] = i;
    if (i < 576) std::memset(xr + i, 0, sizeof(float) * size_t(576 - i));
}

void MP3_LAYER3_DECODER::StereoProcess(int granule)
{
    if (channels == 1) return;
    const MP3_FRAME_HEADER& header = *stream.header;
    const bool joint = header.mode == 1;
    const bool midSide = joint && (header.modeExtension & 2);
    const bool intensity = joint && (header.modeExtension & 1);
    int bound = nonZero[0] > nonZero[1] ? nonZero[0] : nonZero[1];
    if (!midSide && !intensity) return;

    // Lines that intensity stereo has taken; mid/side leaves them alone.
    bool taken[576];
    if (intensity) {
        std::memset(taken, 0, sizeof(taken));
        const DECODER_TABLES& tables = Tables();
        const MP3_GRANULE_INFO& right = side.granules[granule][1];
        const bool mpeg1 = header.versionBit != 0;
        const short* longBands = Mp3LongBands[bandTable];
        const short* shortBands = Mp3ShortBands[bandTable];
        const float lowRateBase = (side.granules[granule][1].scalefac_compress & 1) ? 0.70710678f : 0.84089642f;
        float* left = lines[0];
        float* rightLines = lines[1];

        // Applies intensity position `position` (with its band's limit) to
        // lines [start, end).
        auto apply = [&](int start, int end, int position, int limit) {
            float kl, kr;
            if (mpeg1) {
                if (position >= 7 || position < 0) return;
                kl = tables.intensityLeft[position];
                kr = tables.intensityRight[position];
            } else {
                if (position == limit) return; // illegal position
                const float factor = std::pow(lowRateBase, float((position + 1) / 2));
                kl = (position & 1) ? factor : 1.0f;
                kr = (position & 1) ? 1.0f : factor;
                if (position == 0) kl = kr = 1.0f;
            }
            for (int j = start; j < end; ++j) {
                const float value = left[j];
                left[j] = value * kl;
                rightLines[j] = value * kr;
                taken[j] = true;
            }
        };

        const bool shortBlocks = right.window_switching_flag && right.block_type == 2;
        if (!shortBlocks) {
            int last = -1;
            for (int j = 575; j >= 0; --j)
                if (rightLines[j] != 0.0f) { last = j; break; }
            int sfb = 0;
            while (sfb < 22 && longBands[sfb + 1] <= last) ++sfb;
            if (last >= 0) ++sfb;
            for (; sfb < 22; ++sfb) {
                const int source = sfb < 21 ? sfb : 20;
                apply(longBands[sfb], longBands[sfb + 1], scalefacLong[1][source], intensityLimitLong[source]);
            }
        } else {
            const int firstShort = right.mixed_block_flag ? 3 : 0;
            bool shortPartZero = true;
            for (int w = 0; w < 3; ++w) {
                int lastBand = firstShort - 1;
                for (int sfb = firstShort; sfb < 13; ++sfb) {
                    const int width = shortBands[sfb + 1] - shortBands[sfb];
                    const int start = 3 * shortBands[sfb] + w * width;
                    for (int j = start; j < start + width; ++j)
                        if (rightLines[j] != 0.0f) { lastBand = sfb; break; }
                }
                if (lastBand >= firstShort) shortPartZero = false;
                for (int sfb = lastBand + 1; sfb < 13; ++sfb) {
                    const int source = sfb < 12 ? sfb : 11;
                    const int width = shortBands[sfb + 1] - shortBands[sfb];
                    const int start = 3 * shortBands[sfb] + w * width;
                    apply(start, start + width, scalefacShort[1][source][w], intensityLimitShort[source]);
                }
            }
            if (right.mixed_block_flag && shortPartZero) {
                // The long bands of a mixed block above the right channel's
                // last non-zero line.
                const int longLimit = mpeg1 ? 8 : 6;
                int last = -1;
                for (int j = 35; j >= 0; --j)
                    if (rightLines[j] != 0.0f) { last = j; break; }
                for (int sfb = 0; sfb < longLimit; ++sfb)
                    if (longBands[sfb] > last)
                        apply(longBands[sfb], longBands[sfb + 1], scalefacLong[1][sfb], intensityLimitLong[sfb]);
            }
        }
        bound = 576;
        for (int j = 575; j >= 0; --j) {
            if (left[j] != 0.0f || rightLines[j] != 0.0f) break;
            bound = j;
        }
    }
    if (midSide) {
        const float root = 0.70710677f;
        float* m = lines[0];
        float* s = lines[1];
        for (int j = 0; j < bound; ++j) {
            if (intensity && taken[j]) continue;
            const float a = m[j];
            const float b = s[j];
            m[j] = (a + b) * root;
            s[j] = (a - b) * root;
        }
    }
    nonZero[0] = nonZero[1] = bound;
}

void MP3_LAYER3_DECODER::Reorder(int channel, int granule)
{
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const float* xr = lines[channel];
    if (!(g.window_switching_flag && g.block_type == 2)) {
        std::memcpy(work, xr, sizeof(work));
        return;
    }
    const short* shortBands = Mp3ShortBands[bandTable];
    int sfb = 0;
    if (g.mixed_block_flag) {
        std::memcpy(work, xr, sizeof(float) * 36);
        sfb = 3;
    }
    for (; sfb < 13; ++sfb) {
        const int start = shortBands[sfb];
        const int width = shortBands[sfb + 1] - start;
        for (int w = 0; w < 3; ++w)
            for (int f = 0; f < width; ++f) work[3 * (start + f) + w] = xr[3 * start + w * width + f];
    }
    // A band's lines move anywhere within it: the non-zero part now ends
    // with the band that held the last non-zero line.
    int& count = nonZero[channel];
    for (int band = 0; band < 13; ++band) {
        if (3 * shortBands[band + 1] >= count) {
            if (count > 0) count = 3 * shortBands[band + 1];
            break;
        }
    }
}

void MP3_LAYER3_DECODER::AliasReduce(int granule, int channel)
{
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    const DECODER_TABLES& tables = Tables();
    int boundaries = 31;
    if (g.window_switching_flag && g.block_type == 2) {
        if (!g.mixed_block_flag) return;
        boundaries = 1;
    }
    // Subbands above the last non-zero line hold nothing to mix.
    const int used = (nonZero[channel] + 17) / 18;
    if (boundaries > used) boundaries = used;
    for (int sb = 1; sb <= boundaries; ++sb) {
        float* below = work + 18 * sb - 1;
        float* above = work + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            const float a = below[-i];
            const float b = above[i];
            below[-i] = a * tables.aliasCs[i] - b * tables.aliasCa[i];
            above[i] = b * tables.aliasCs[i] + a * tables.aliasCa[i];
        }
    }
}

void MP3_LAYER3_DECODER::Hybrid(int granule, int channel)
{
    const MP3_GRANULE_INFO& g = side.granules[granule][channel];
    HYBRID_JOB job;
    job.in = work;
    job.out = output;
    job.saved = overlap[channel];
    job.blockType = g.window_switching_flag ? g.block_type : 0;
    job.mixed = g.mixed_block_flag && g.window_switching_flag;
    // Alias reduction reaches 8 lines into the subband above the last
    // non-zero one; everything higher only releases its overlap.
    job.active = (nonZero[channel] + 17) / 18 + 1;
    if (job.active > 32) job.active = 32;
    Kernels().hybrid(job);
}

void MP3_LAYER3_DECODER::Synthesise(int channel)
{
    MP3_SYNTHESIS_FILTER* filter = channel == 0 ? stream.leftFilter : stream.rightFilter;
    if (filter) filter->SynthesizeGranule(output, *stream.pcm);
}
