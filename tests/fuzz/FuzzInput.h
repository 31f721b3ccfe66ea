#pragma once
// A fuzz input as the bytes a decoder reads.
#include "audio/AudioInput.h"

#include <cstdint>
#include <cstring>

class FUZZ_INPUT : public AUDIO_INPUT {
public:
    FUZZ_INPUT(const uint8_t* data, size_t length) : data(data) { size = int(length > 1 << 24 ? 1 << 24 : length); }
    int Read(void* buffer, int n) override
    {
        const int take = n < size - position ? n : size - position;
        if (take <= 0) return 0;
        std::memcpy(buffer, data + position, size_t(take));
        position += take;
        return take;
    }
    void Seek(int offset, int origin) override
    {
        position = origin == 0 ? offset : origin == 1 ? position + offset : size - offset;
        if (position < 0) position = 0;
        if (position > size) position = size;
    }
    int Tell() override { return position; }

private:
    const uint8_t* data;
    int position = 0;
};
