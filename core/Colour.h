#pragma once
// COLOUR: four float channels nominally in 0..1. COLOUR_ARGB: the packed
// 32-bit colour the device takes, alpha in bits 24-31, red 16-23, green 8-15
// and blue 0-7 (in memory: blue, green, red, alpha).
#include <cstdint>

struct COLOUR_ARGB;

struct COLOUR {
    float r = 0, g = 0, b = 0, a = 0;

    COLOUR() = default;
    COLOUR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // Each byte / 255.
    void FromARGB(COLOUR_ARGB colour);
};

struct COLOUR_ARGB {
    uint32_t argb = 0;

    COLOUR_ARGB() = default;
    explicit COLOUR_ARGB(uint32_t value) : argb(value) {}
    // Each channel clamped to 0..1, times 255, truncated: 1 gives 255,
    // 0.5 gives 127 and 0.999 gives 254.
    COLOUR_ARGB(float r, float g, float b, float a);

    void SetFromColour(const COLOUR& colour);
    void Set(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        argb = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    // Every channel byte (alpha too) times factor, truncated, clamped to
    // 0..255.
    COLOUR_ARGB Scale(float factor);

    uint8_t Alpha() const { return uint8_t(argb >> 24); }
    uint8_t Red() const { return uint8_t(argb >> 16); }
    uint8_t Green() const { return uint8_t(argb >> 8); }
    uint8_t Blue() const { return uint8_t(argb); }
};

static_assert(sizeof(COLOUR_ARGB) == 4, "vertex records embed the packed colour");
