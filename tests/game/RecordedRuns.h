#pragma once
// Recorded-run files written from their byte layout: 52-byte samples of
// little-endian floats (the time, then the ball's matrix column by column:
// M[0..3][0], M[0..3][1], M[0..3][2]), the last one's time FLT_MAX.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

namespace recorded_runs {

inline void PutFloat(std::vector<uint8_t>& bytes, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(bits >> (8 * k)));
}

// n samples ten a second of a ball at rest in the identity pose at (x, y, z),
// then the end marker when marker is set.
inline std::vector<uint8_t> Run(int n, bool marker = true, float x = 0, float y = 1, float z = 0)
{
    std::vector<uint8_t> bytes;
    const float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {x, y, z}};
    for (int i = 0; i < n; ++i) {
        PutFloat(bytes, float(i) * 0.1f);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row) PutFloat(bytes, rows[row][column]);
    }
    if (marker) {
        PutFloat(bytes, FLT_MAX);
        bytes.resize(bytes.size() + 48, 0);
    }
    return bytes;
}

// Overwrites float k (0 the time, 1 to 12 the matrix) of sample i.
inline void SetFloat(std::vector<uint8_t>& bytes, int sample, int k, float f)
{
    std::vector<uint8_t> four;
    PutFloat(four, f);
    std::memcpy(&bytes[size_t(sample) * 52 + size_t(k) * 4], four.data(), 4);
}

} // namespace recorded_runs
