#include "render/Dxtc.h"

#include "core/Memory.h"

#include <cstring>

Image_DXTC::~Image_DXTC()
{
    Free(compressed);
    Free(output);
}

void Image_DXTC::AllocateOutput()
{
    Free(output);
    output = nullptr;
    int64_t bytes = int64_t(width > 0 ? width : 0) * int64_t(height > 0 ? height : 0) * 4;
    if (bytes > 0x7FFFFFFF) FatalError("Realloc, Out of memory\n");
    if (bytes > 0) output = static_cast<uint8_t*>(Calloc(int(bytes), 1));
}

void Image_DXTC::Decompress()
{
    if (format == DXTC_DXT1) DecodeDXT1();
}

void Image_DXTC::DecodeDXT1()
{
    if (!compressed || !output) return;
    DecodeDXT1Blocks(compressed, width, height, output, width * 4);
}

namespace {

struct COLOUR {
    uint8_t r, g, b, a;
};

inline COLOUR Expand(uint32_t value)
{
    return {uint8_t((value >> 11) << 3), uint8_t(((value >> 5) & 63) << 2), uint8_t((value & 31) << 3), 255};
}

// The four colours of one block as 32-bit pixels in memory order r, g, b, a.
inline void BlockColours(const uint8_t* block, uint32_t palette[4])
{
    uint32_t value0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    uint32_t value1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    COLOUR c[4];
    c[0] = Expand(value0);
    c[1] = Expand(value1);
    if (value0 > value1) {
        c[2] = {uint8_t((2 * c[0].r + c[1].r) / 3), uint8_t((2 * c[0].g + c[1].g) / 3),
                uint8_t((2 * c[0].b + c[1].b) / 3), 255};
        c[3] = {uint8_t((c[0].r + 2 * c[1].r) / 3), uint8_t((c[0].g + 2 * c[1].g) / 3),
                uint8_t((c[0].b + 2 * c[1].b) / 3), 255};
    } else {
        c[2] = {uint8_t((c[0].r + c[1].r) / 2), uint8_t((c[0].g + c[1].g) / 2), uint8_t((c[0].b + c[1].b) / 2), 255};
        c[3] = {0, 255, 255, 0};
    }
    std::memcpy(palette, c, sizeof c);
}

} // namespace

void DecodeDXT1Blocks(const uint8_t* blocks, int width, int height, uint8_t* output, int outputPitch)
{
    if (width < 4 || height < 4) return;
    int across = width / 4, down = height / 4;
    for (int r = 0; r < down; ++r) {
        for (int c = 0; c < across; ++c) {
            const uint8_t* block = blocks + (size_t(r) * size_t(across) + size_t(c)) * 8;
            uint32_t palette[4];
            BlockColours(block, palette);
            for (int y = 0; y < 4; ++y) {
                uint32_t indices = block[4 + y];
                uint32_t row[4] = {palette[indices & 3], palette[(indices >> 2) & 3], palette[(indices >> 4) & 3],
                                   palette[indices >> 6]};
                std::memcpy(output + size_t(4 * r + y) * size_t(outputPitch) + size_t(4 * c) * 4, row, sizeof row);
            }
        }
    }
}
