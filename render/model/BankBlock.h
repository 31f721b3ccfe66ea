#pragma once
// Checked little-endian access to the blocks of a loaded model bank.
//
// A bank file stores 32-bit offsets between its records. On a 64-bit build an
// offset cannot be turned into an address in place, so the records stay as
// loaded and every offset is resolved against the block it counts from. A
// zero offset means "absent" and resolves to nothing; any other offset is
// checked, with the size of what is read there, against the block's end.
#include <cstdint>
#include <cstring>

struct BANK_BLOCK {
    const uint8_t* base = nullptr;
    uint32_t size = 0;

    // True when offset is not zero and count records of recordSize bytes fit
    // in the block from there. No records (count 0) always fit.
    bool Holds(uint32_t offset, uint64_t count, uint32_t recordSize) const
    {
        if (count == 0) return true;
        if (offset == 0 || !base) return false;
        return uint64_t(offset) + count * recordSize <= size;
    }
    // The address of offset; null for a zero offset. Only for offsets that
    // Holds has accepted.
    const uint8_t* At(uint32_t offset) const { return offset ? base + offset : nullptr; }
};

inline uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t ReadI32(const uint8_t* p) { return int32_t(ReadU32(p)); }
inline uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float ReadF32(const uint8_t* p)
{
    uint32_t bits = ReadU32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void WriteI32(uint8_t* p, int32_t v)
{
    uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

// One entity record of a loaded bank: its 368 bytes, and the main block that
// its offsets count from (the start of the file).
struct ENTITY_RECORD {
    static constexpr uint32_t SIZE = 368;

    const uint8_t* bytes = nullptr;
    BANK_BLOCK main;

    uint32_t U32(int at) const { return ReadU32(bytes + at); }
    int32_t I32(int at) const { return ReadI32(bytes + at); }
    uint16_t U16(int at) const { return ReadU16(bytes + at); }
    uint8_t U8(int at) const { return bytes[at]; }
    float F32(int at) const { return ReadF32(bytes + at); }
    // The address the offset stored at `at` names in the main block.
    const uint8_t* Target(int at) const { return main.At(U32(at)); }
};
