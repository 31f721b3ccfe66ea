#pragma once
// The program's window icon, drawn by the content generator and compiled in
// (the generated source defines both).
#include <cstdint>

namespace platform {

extern const int WindowIconSize;       // width and height in pixels
extern const uint32_t WindowIconPixels[]; // 0xAARRGGBB, rows from the top

} // namespace platform
