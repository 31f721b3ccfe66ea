// Raw DEFLATE streams of any shape: the decoder must end with a code and
// never read past the stream nor write past the output block.
#include "core/Inflate.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes choose the output capacity (up to 256 KB).
    size_t capacity = (size_t(data[0]) | size_t(data[1]) << 8) * 4;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[size - 2 ? size - 2 : 1]);
    if (size > 2) std::memcpy(stream.get(), data + 2, size - 2);
    std::unique_ptr<uint8_t[]> output(new uint8_t[capacity ? capacity : 1]);
    size_t produced = 0;
    int result = Inflate(stream.get(), size - 2, capacity ? output.get() : nullptr, capacity, &produced);
    if (result < 0 || result > 2 || produced > capacity) __builtin_trap();
    return 0;
}
