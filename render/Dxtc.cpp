#include "render/Dxtc.h"

#include "core/Memory.h"

#include <bit>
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

// One channel of the two colours expanded without replicating the high bits,
// then the block's four values of it.
inline void Channel(uint32_t a, uint32_t b, bool fourColours, uint32_t out[4])
{
    out[0] = a;
    out[1] = b;
    if (fourColours) {
        out[2] = (2 * a + b) / 3;
        out[3] = (a + 2 * b) / 3;
    } else {
        out[2] = (a + b) / 2;
        out[3] = 0;
    }
}

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    uint32_t value;
    if constexpr (std::endian::native == std::endian::little) {
        value = r | g << 8 | b << 16 | a << 24;
    } else {
        uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
        std::memcpy(&value, bytes, 4);
    }
    return value;
}

// The four colours of one block as 32-bit pixels in memory order r, g, b, a.
inline void BlockColours(const uint8_t* block, uint32_t palette[4])
{
    uint32_t value0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    uint32_t value1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;
    bool fourColours = value0 > value1;
    uint32_t r[4], g[4], b[4];
    Channel((value0 >> 11) << 3, (value1 >> 11) << 3, fourColours, r);
    Channel(((value0 >> 5) & 63) << 2, ((value1 >> 5) & 63) << 2, fourColours, g);
    Channel((value0 & 31) << 3, (value1 & 31) << 3, fourColours, b);
    // Packed so that the bytes lie in memory as r, g, b, a.
    for (int k = 0; k < 4; ++k) palette[k] = Pack(r[k], g[k], b[k], 255);
    if (!fourColours) palette[3] = Pack(0, 255, 255, 0); // not black: the system's own choice
}

} // namespace

void DecodeDXT1Blocks(const uint8_t* blocks, int width, int height, uint8_t* output, int outputPitch)
{
    if (width < 4 || height < 4) return;
    int across = width / 4, down = height / 4;
    const uint8_t* block = blocks;
    for (int r = 0; r < down; ++r) {
        uint8_t* rowStart = output + size_t(4 * r) * size_t(outputPitch);
        for (int c = 0; c < across; ++c, block += 8) {
            uint32_t palette[4];
            BlockColours(block, palette);
            uint8_t* out = rowStart + size_t(c) * 16;
            for (int y = 0; y < 4; ++y, out += outputPitch) {
                uint32_t indices = block[4 + y];
                uint32_t row[4] = {palette[indices & 3], palette[(indices >> 2) & 3], palette[(indices >> 4) & 3],
                                   palette[indices >> 6]};
                std::memcpy(out, row, sizeof row);
            }
        }
    }
}
