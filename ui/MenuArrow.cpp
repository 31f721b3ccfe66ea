/*
 * Draws a menu arrow and, in front of it, a glow whose alpha follows the pulse time left.
 */
#include "ui/MenuArrow.h"

#include "core/Maths.h"
#include "ui/MenuController.h"

void MENU_ARROW::Flash()
{
    flash = flash != 0.0f ? MENU_ARROW_FLASH_PEAK : MENU_ARROW_FLASH;
}

float MENU_ARROW::GlowAlpha() const
{
    // With 0.05 seconds left the distance from the peak is 0.5, giving half the arrow's alpha.
    float fromPeak = Clamp(FAbs((flash - MENU_ARROW_FLASH_PEAK) * 10.0f), 0.0f, 1.0f);
    return (1.0f - fromPeak) * float(colour >> 24) / 255.0f;
}

void MENU_ARROW::Draw() const
{
    SPRITE_BANK& sprites = MenuController.menuSprites;
    const VECTOR2 at(x, y), unit(1.0f, 1.0f);
    sprites.DrawRotated(MENU_ARROW_SPRITE, at, layer, COLOUR_ARGB(colour), unit, angle);
    uint32_t glowAlpha = uint32_t(GlowAlpha() * 255.0f);
    COLOUR_ARGB glow((colour & 0x00FFFFFFu) | glowAlpha << 24);
    sprites.DrawRotated(MENU_ARROW_GLOW_SPRITE, at, layer - 1, glow, unit, angle);
}
