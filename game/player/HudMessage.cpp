#include "game/player/HudMessage.h"

#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/Texture.h"

#include <algorithm>
#include <cstring>

namespace {

// The message's layers: the three texts share one; the sprite copies take
// one each, the leading copy the highest.
constexpr int TEXT_LAYER = 12;
constexpr int SPRITE_LAYER = 9;
constexpr int32_t CENTRED = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
constexpr int FONT_SIZE_60 = 2;
constexpr uint32_t RGB_MASK = 0x00FFFFFFu;

} // namespace

void HUD_MESSAGE::Start(const char* newText, int newStyle, float newLineY, COLOUR_ARGB newColour, int newSprite)
{
    sprite = newSprite;
    colour = newColour;
    lineY = newLineY;
    style = newStyle;
    // Texts come formatted from the language tables and the profile's name:
    // whatever their length, the copy stays inside the slot.
    if (!newText) newText = "";
    size_t n = std::min(std::strlen(newText), size_t(HUD_MESSAGE_TEXT_BYTES - 1));
    std::memcpy(text, newText, n);
    text[n] = '\0';
    timer = 0;
    active = 1;
    phase = HUD_MESSAGE_SETUP;
    Update(0);
    phase = HUD_MESSAGE_RUNNING;
}

void HUD_MESSAGE::Update(float dt)
{
    timer += dt;
    if (!active) return;
    const float width = ScreenWidth;
    const float centre = width / 2;
    bool visible = false;
    for (int i = 0; i < HUD_MESSAGE_COPIES; ++i) {
        alpha[i] = HUD_MESSAGE_COPY_ALPHA[i];
        scale[i] = 1;
        position[i] = VECTOR2(centre, lineY);
        float t = timer - HUD_MESSAGE_ECHO_DELAY * float(i);
        if (t < HUD_MESSAGE_SLIDE) {
            float off = std::max((HUD_MESSAGE_SLIDE - t) * width, 0.0f);
            position[i].x = style == HUD_MESSAGE_FROM_RIGHT ? centre + off : centre - off;
        }
        if (t >= HUD_MESSAGE_HOLD_UNTIL) {
            float fading = t - HUD_MESSAGE_HOLD_UNTIL;
            scale[i] = 1 + HUD_MESSAGE_SWELL * fading;
            alpha[i] *= std::clamp(1 - fading, 0.0f, 1.0f);
        }
        if (alpha[i] > 0) visible = true;
    }
    if (!visible) {
        phase = HUD_MESSAGE_FINISHED;
        active = 0;
    }
}

void HUD_MESSAGE::Draw() const
{
    if (!active) return;
    for (int i = 0; i < HUD_MESSAGE_COPIES; ++i) {
        COLOUR_ARGB c((uint32_t(alpha[i] * 255) << 24) | (colour.argb & RGB_MASK));
        VECTOR2 size(scale[i], scale[i]);
        // A wide message, at rest or swollen, keeps to the room between the
        // read-outs at the sides of the screen.
        const float room = HUD_MESSAGE_ROOM * ScreenWidth;
        if (sprite != HUD_MESSAGE_NO_SPRITE) {
            const SPRITE* picture = MenuController.menuSprites.GetSprite(sprite);
            if (!picture) continue;
            if (float(picture->width) * size.x > room) size = VECTOR2(room / picture->width, room / picture->width);
            MenuController.menuSprites.DrawRotated(sprite, position[i], SPRITE_LAYER - i, c, size, 0.0f);
            continue;
        }
        GAME_FONT& font = MenuController.fonts[FONT_60];
        if (font.spriteCount == 0) return; // no fonts loaded (a game without the screens)
        CurrentFontSize = FONT_SIZE_60;
        VECTOR2 measured;
        font.MeasureText(measured, text);
        if (measured.x * size.x > room) size = VECTOR2(room / measured.x, room / measured.x);
        font.PrintString(position[i], text, TEXT_LAYER, CENTRED, c, size, 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
    }
}
