#pragma once
// The back half of the MP3 decoder: Layer III decoding of one frame (side
// information, scale factors, Huffman decoding, dequantisation, stereo
// processing, reordering, alias reduction, IMDCT with overlap-add,
// frequency inversion) and the polyphase synthesis filter that turns
// subband samples into 16-bit PCM.
#include "audio/Mp3Stream.h"

#include <cstdint>

// The decoder's vector kernels use AVX2 where the CPU has it, else SSE2;
// both give the same output. Tests choose: true asks for AVX2 (granted only
// where the CPU has it), false forces SSE2. Returns whether AVX2 is in use.
bool Mp3UseAvx2(bool wanted);

class MP3_SYNTHESIS_FILTER {
public:
    explicit MP3_SYNTHESIS_FILTER(int channel);

    // Consumes the 32 subband samples and appends 32 PCM samples of this
    // filter's channel.
    void Synthesize(MP3_PCM_BUFFER& pcm);
    // The same for the 18 time slots of a granule at once: subbands[18 sb + t]
    // is subband sb of slot t. Appends 576 samples.
    void SynthesizeGranule(const float* subbands, MP3_PCM_BUFFER& pcm);

    float samples[32] = {};
    float scale = 32768.0f;
    int writePosition = 15;
    int channel = 0;
    int current = 0; // which V buffer the new values go to first

private:
    // window[32 m + i] = D[i + 32 (15 - m)]: tap m of output i, where tap m
    // reads the ring slot m places after the write position. Taps of one
    // number lie side by side so that the 32 outputs are summed together.
    float window[512];
    // Per V buffer, 16 ring slots stored twice (slot s at s and s + 16) so
    // that the 16 slots a tap run reads are consecutive; each slot holds the
    // value of every output i at 32 s + i.
    float v[2][32 * 32] = {};
};

struct MP3_GRANULE_INFO {
    int part2_3_length = 0;
    int big_values = 0;
    int global_gain = 0;
    int scalefac_compress = 0;
    int window_switching_flag = 0;
    int block_type = 0;
    int mixed_block_flag = 0;
    int table_select[3] = {};
    int subblock_gain[3] = {};
    int region0_count = 0;
    int region1_count = 0;
    int preflag = 0;
    int scalefac_scale = 0;
    int count1table_select = 0;
};

struct MP3_SIDE_INFO {
    int main_data_begin = 0;
    int private_bits = 0;
    int scfsi[2][4] = {};
    MP3_GRANULE_INFO granules[2][2]; // [granule][channel]
};

class MP3_LAYER3_DECODER {
public:
    explicit MP3_LAYER3_DECODER(MP3_STREAM& stream);

    // Decodes the frame that MP3_FRAME_HEADER::Read has just read and
    // appends it to the PCM buffer. A frame whose main data is not (fully)
    // in the reservoir leaves the buffer silent.
    void DecodeFrame();

    // The stages of one granule, open to table-driven tests.
    void StereoProcess(int granule);
    void Reorder(int channel, int granule);
    void AliasReduce(int granule, int channel);
    void Hybrid(int granule, int channel);

    int channels = 2;
    MP3_BIT_RESERVOIR reservoir;
    MP3_SIDE_INFO side;
    int nonZero[2] = {576, 576};
    float lines[2][576] = {};   // decoded and dequantised, then stereo-processed in place
    float work[576] = {};       // reordered and alias-reduced lines
    float output[576] = {};     // IMDCT output, 18 time slots per subband
    float overlap[2][576] = {};
    int scalefacLong[2][22] = {};
    int scalefacShort[2][13][3] = {};
    // Low-rate intensity stereo: the largest value each right-channel band's
    // slen allows, which marks an illegal intensity position.
    int intensityLimitLong[22] = {};
    int intensityLimitShort[13] = {};
    int frameStart = 0;
    int part2Start = 0;
    int granulesPerFrame = 2;
    int firstChannel = 0;
    int lastChannel = 1;
    int bandTable = 3;

private:
    bool ReadSideInfo();
    void ReadScaleFactorsMpeg1(int granule, int channel);
    void ReadScaleFactorsLowRate(int granule, int channel);
    void HuffmanDecode(int granule, int channel);
    // The dequantisation scale of each of the granule's lines.
    void LineScales(int granule, int channel, float* scales) const;
    void Synthesise(int channel);

    MP3_STREAM& stream;
};
