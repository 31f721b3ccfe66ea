#pragma once
// Little-endian fields of the save content, whatever the machine's order.
#include <cstdint>
#include <cstring>

inline void PutInt32(uint8_t* at, int32_t value)
{
    const uint32_t v = uint32_t(value);
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

inline int32_t GetInt32(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

inline void PutFloat(uint8_t* at, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutInt32(at, int32_t(bits));
}

inline float GetFloat(const uint8_t* at)
{
    const uint32_t bits = uint32_t(GetInt32(at));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// A zero-terminated text into a fixed field: cut to size - 1 characters,
// the rest of the field zeroed.
inline void PutText(uint8_t* at, int size, const char* text)
{
    std::memset(at, 0, size_t(size));
    for (int i = 0; i < size - 1 && text[i]; ++i) at[i] = uint8_t(text[i]);
}

// A fixed field into a text of the same size, always terminated.
inline void GetText(char* text, int size, const uint8_t* at)
{
    int i = 0;
    for (; i < size - 1 && at[i]; ++i) text[i] = char(at[i]);
    std::memset(text + i, 0, size_t(size - i));
}
