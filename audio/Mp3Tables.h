#pragma once
// The fixed tables of MPEG-1 and MPEG-2 (low sampling rate) audio, Layer III.
// Everything here is the published standards' data; the decoder derives its
// own fast forms (Huffman lookups, IMDCT cosines, dequantisation powers) from
// it once at start-up.

// Bitrates in kbit/s by [version bit: 0 low rates, 1 MPEG-1][layer - 1][index].
// Index 0 (free format) and 15 (forbidden) give 0.
extern const int Mp3Bitrates[2][3][16];

// Sampling rates in Hz by [version bit][sample-rate index 0..2].
extern const int Mp3SampleRates[2][3];

// Scale-factor band boundaries in lines, by table index: 0-2 for 22050,
// 24000 and 16000 Hz, 3-5 for 44100, 48000 and 32000 Hz. Long bands have
// 22 entries (23 boundaries), short bands 13 (14 boundaries, in lines of one
// window).
extern const short Mp3LongBands[6][23];
extern const short Mp3ShortBands[6][14];

// Pre-emphasis added to long-band scale factors when preflag is set.
extern const unsigned char Mp3Pretab[22];

// slen1 and slen2 by MPEG-1 scalefac_compress.
extern const unsigned char Mp3ScaleFactorLengths[16][2];

// Low-rate scale factors: how many bands each of the four slen partitions
// covers, by [table 0-5][block form: 0 long, 1 short, 2 mixed][partition].
extern const unsigned char Mp3PartitionBands[6][3][4];

// One Huffman code as the standard lists it: the (x, y) pair is implied by
// the entry's position (x-major), `length` bits of `code`, most significant
// bit first.
struct MP3_HUFFMAN_CODES {
    int size;                      // values per axis: x, y in 0..size-1
    const unsigned char* lengths;  // size * size entries
    const unsigned short* codes;   // size * size entries
};

// The big-value tables 0-31: the code set (null for tables 0, 4 and 14,
// which decode nothing) and the linbits that follow a value of 15.
struct MP3_HUFFMAN_TABLE {
    const MP3_HUFFMAN_CODES* codes;
    int linbits;
};
extern const MP3_HUFFMAN_TABLE Mp3HuffmanTables[32];

// Count1 tables A and B: 16 codes each for the quadruple v w x y packed as
// v*8 + w*4 + x*2 + y.
extern const unsigned char Mp3Count1Lengths[2][16];
extern const unsigned char Mp3Count1Codes[2][16];

// The synthesis window: D[i] for i in 0..511.
float Mp3SynthesisWindow(int i);
