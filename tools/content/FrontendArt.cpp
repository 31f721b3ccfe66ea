// Pictures of the profile and options screens: the key caps of the key
// mappings, and how many part skins the paint shop offers.
#include "Content.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

constexpr int KEY_CAP_HEIGHT = 24;
constexpr int PART_BASE_SKINS[5] = {0, 13, 7, 7, 7};
constexpr int BONUS_SETS = 2 + 8; // the arcade's two, then one per theme
constexpr int BONUS_SET_SKINS = 6;

} // namespace

fixtures::RGBA_IMAGE KeyCap(int width)
{
    // A light key top over a darker rim, its corners rounded.
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(width, KEY_CAP_HEIGHT, 0);
    const double radius = 5.0;
    for (int y = 0; y < KEY_CAP_HEIGHT; ++y)
        for (int x = 0; x < width; ++x) {
            const double cx = std::clamp(x + 0.5, radius, width - radius);
            const double cy = std::clamp(y + 0.5, radius, KEY_CAP_HEIGHT - radius);
            const double inside = radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (inside <= 0.0) continue;
            const bool rim = inside < 2.0 || y >= KEY_CAP_HEIGHT - 4;
            const uint32_t top = Mix(0xFF5A6478, 0xFF343A48, double(y) / KEY_CAP_HEIGHT);
            const uint32_t c = rim ? 0xFF181C24 : top;
            const double cover = std::min(1.0, inside);
            image.At(x, y) = (c & 0xFFFFFF) | uint32_t(std::lround(cover * 255.0)) << 24;
        }
    FillRect(image, 3, 2, width - 3, 3, 0x60FFFFFF); // a glint along the top
    return image;
}

int PartSkinValues(int part)
{
    return part >= 1 && part <= 4 ? PART_BASE_SKINS[part] + BONUS_SETS * BONUS_SET_SKINS : 0;
}

} // namespace content
