#include "core/Colour.h"

namespace {

// Clamped before the conversion, so no float reaches the integer conversion
// out of its range; NaN counts as 0.
uint32_t PackChannel(float value)
{
    if (!(value > 0)) value = 0;
    if (value > 1) value = 1;
    return uint32_t(int(value * 255.0f)) & 0xFF;
}

uint8_t ScaleByte(uint8_t byte, float factor)
{
    float scaled = float(byte) * factor;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return uint8_t(int(scaled));
}

} // namespace

void COLOUR::FromARGB(COLOUR_ARGB colour)
{
    r = float(colour.Red()) / 255.0f;
    g = float(colour.Green()) / 255.0f;
    b = float(colour.Blue()) / 255.0f;
    a = float(colour.Alpha()) / 255.0f;
}

COLOUR_ARGB::COLOUR_ARGB(float r, float g, float b, float a)
    : argb(PackChannel(a) << 24 | PackChannel(r) << 16 | PackChannel(g) << 8 | PackChannel(b))
{
}

void COLOUR_ARGB::SetFromColour(const COLOUR& colour)
{
    *this = COLOUR_ARGB(colour.r, colour.g, colour.b, colour.a);
}

COLOUR_ARGB COLOUR_ARGB::Scale(float factor)
{
    Set(ScaleByte(Red(), factor), ScaleByte(Green(), factor), ScaleByte(Blue(), factor),
        ScaleByte(Alpha(), factor));
    return *this;
}
