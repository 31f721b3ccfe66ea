#include "core/BoolArray.h"

#include "core/Memory.h"

#include <cstring>

CBoolArray::CBoolArray(const CBoolArray& other)
{
    *this = other;
}

CBoolArray& CBoolArray::operator=(const CBoolArray& other)
{
    if (this == &other) return *this;
    Resize(other.bits);
    if (bytes) std::memcpy(data, other.data, size_t(bytes));
    return *this;
}

CBoolArray::~CBoolArray()
{
    delete[] data;
}

void CBoolArray::Resize(int newBits)
{
    delete[] data;
    data = nullptr;
    if (newBits < 0) newBits = 0;
    bits = newBits;
    // In 64 bits: bits + 7 must not wrap for counts near the top of int.
    bytes = int((int64_t(newBits) + 7) / 8);
    if (bits) data = new uint8_t[size_t(bytes)]();
}

void CBoolArray::Clear()
{
    if (bytes) std::memset(data, 0, size_t(bytes));
}

void CBoolArray::SetAt(int position, bool value)
{
    if (position < 0 || int64_t(position) >= int64_t(bytes) * 8)
        FatalError("CBoolArray::SetAt memory overwrite.  Position %d.  Array size %d", position, bytes);
    uint8_t mask = uint8_t(1u << (position % 8));
    if (value)
        data[position / 8] |= mask;
    else
        data[position / 8] &= uint8_t(~mask);
}

bool CBoolArray::GetAt(int position) const
{
    if (position < 0 || int64_t(position) >= int64_t(bytes) * 8)
        FatalError("CBoolArray::GetAt memory beyond end memory.  Position %d.  Array size %d", position,
                   bytes);
    return (data[position / 8] >> (position % 8)) & 1;
}

uint8_t* CBoolArray::Save(uint8_t* destination) const
{
    if (!bits) return destination;
    std::memcpy(destination, data, size_t(bytes));
    return destination + bytes;
}

const uint8_t* CBoolArray::Load(const uint8_t* source)
{
    if (!bits) return source;
    std::memcpy(data, source, size_t(bytes));
    return source + bytes;
}
