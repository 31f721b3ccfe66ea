#pragma once
// DXT1 decoding for cards that cannot take the blocks as they are: one mip
// level of blocks into 32-bit pixels in red, green, blue, alpha order.
//
// The colours expand without replicating their high bits (a 5-bit 31 is 248),
// and the transparent colour of three-colour blocks is red 0, green 255,
// blue 255, alpha 0: textures made for the system were authored against
// exactly these pixels.
#include <cstdint>

enum DXTC_FORMAT : int32_t { DXTC_DXT1 = 1 };

class Image_DXTC {
public:
    Image_DXTC() = default;
    Image_DXTC(const Image_DXTC&) = delete;
    Image_DXTC& operator=(const Image_DXTC&) = delete;
    // Frees the compressed data when one is set (clear the pointer first when
    // it belongs to someone else) and the output.
    virtual ~Image_DXTC();

    // Frees any previous output; width × height × 4 zeroed bytes.
    void AllocateOutput();
    // Decodes by format (only DXT1).
    void Decompress();
    void DecodeDXT1();

    uint8_t* compressed = nullptr; // the blocks of one level: (height / 4) rows of (width / 4) blocks
    uint8_t* output = nullptr;     // width × height pixels, 4 bytes each, owned
    int32_t compressedSize = 0;    // (height / 4) × width × 2 bytes
    int32_t format = DXTC_DXT1;
    int32_t width = 0, height = 0;
};

// The decoding itself, for callers that own their buffers: (height / 4) rows
// of (width / 4) blocks into rows of outputPitch bytes. Blocks beyond the last
// whole row or column of 4 are not decoded.
void DecodeDXT1Blocks(const uint8_t* blocks, int width, int height, uint8_t* output, int outputPitch);
