#pragma once
// A bank's main block as it was loaded: its records name one another by
// offsets from the block's first byte (the file's first byte). On a 64-bit
// build a stored 32-bit offset cannot become an address in place, so offsets
// stay offsets and every read resolves them here. Holds asks whether a list
// fits without failing (the bank loader's validation); every read checks
// that its bytes lie inside the block, so a damaged file ends in a fatal
// error and never in a read outside the block.
#include "core/Memory.h"

#include <cstdint>
#include <cstring>

struct BANK_BLOCK {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    // True when count records of recordSize bytes from offset lie inside the
    // block; a list with records must not start at offset 0 (absent).
    bool Holds(uint64_t offset, uint64_t count, uint64_t recordSize) const
    {
        if (count == 0) return true;
        if (offset == 0 || offset > size || count > 0xFFFFFFFFull || recordSize > 0xFFFFFFFFull) return false;
        return count * recordSize <= size - offset;
    }
    // Fatal "Invalid bank data: <what>" unless count records of recordSize
    // bytes from offset lie inside the block.
    void Check(uint64_t offset, uint64_t count, uint64_t recordSize, const char* what) const
    {
        uint64_t bytes = count * recordSize;
        if (count > 0xFFFFFFFFull || recordSize > 0xFFFFFFFFull || offset > size || bytes > size - offset)
            FatalError("Invalid bank data: %s", what);
    }
    // The address of count records at offset, checked as above.
    const uint8_t* At(uint64_t offset, uint64_t count, uint64_t recordSize, const char* what) const
    {
        Check(offset, count, recordSize, what);
        return data + offset;
    }

    uint32_t U32(uint64_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, At(offset, 1, 4, "field"), 4);
        return value;
    }
    int32_t I32(uint64_t offset) const { return int32_t(U32(offset)); }
    float F32(uint64_t offset) const
    {
        uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    uint16_t U16(uint64_t offset) const
    {
        uint16_t value;
        std::memcpy(&value, At(offset, 1, 2, "field"), 2);
        return value;
    }
    uint8_t U8(uint64_t offset) const { return *At(offset, 1, 1, "field"); }
};
