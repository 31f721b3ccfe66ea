#pragma once
// Writes a frame read back from the screen as a small PNG (every second
// pixel of every second row, 8-bit RGB), for the screenshots the look tests
// leave in a folder when asked to (tools/screenshots.sh).
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace test_png {

inline void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutU32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// pixels: width × height 0x00RRGGBB values, rows from the top; scale: take
// one pixel in scale along each axis. False when the file cannot be written.
inline bool WritePng(const std::string& file, const std::vector<uint32_t>& pixels, int width, int height, int scale = 1)
{
    int w = width / scale, h = height / scale;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(h) * (size_t(w) * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[size_t(y * scale) * size_t(width) + size_t(x * scale)];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return false;
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, uint32_t(w));
    PutU32(header, uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(stream);
}

} // namespace test_png
