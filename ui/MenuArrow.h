#pragma once
// A menu arrow or button: menu sprite 7 on its layer with the glow sprite 8
// one layer in front of it (lower layers are drawn on top), so the pulse
// lights the arrow itself; the glow pulses once when the arrow flashes.
#include <cstdint>

constexpr int MENU_ARROW_SPRITE = 7;
constexpr int MENU_ARROW_GLOW_SPRITE = 8;
constexpr float MENU_ARROW_FLASH = 0.2f;      // a whole pulse, seconds
constexpr float MENU_ARROW_FLASH_PEAK = 0.1f; // the glow's brightest moment

struct MENU_ARROW {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;   // radians
    float flash = 0.0f;   // seconds of the pulse left; screens count it down
    int32_t layer = 15;
    uint32_t colour = 0xFFFFFFFF;

    // A whole pulse, or back to the peak when one is running.
    void Flash();
    void Draw() const;
    // The glow's alpha: 0 without a flash, the arrow's alpha at the peak.
    float GlowAlpha() const;
};
