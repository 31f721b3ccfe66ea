#include "game/ui/ResultsOverlay.h"

#include "game/Game.h"
#include "game/hud/Hud.h"
#include "game/player/Player.h"
#include "game/ui/MenuController.h"
#include "game/ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <algorithm>

namespace {

constexpr float BAND_X = -50.0f;
constexpr float BAND_WIDEN = 50.0f;
constexpr float PROMPT_X = 600.0f;
constexpr float PROMPT_Y = 450.0f;
constexpr float PROMPT_SLIDE = 64.0f;
// The ball is gone half a second into the results.
constexpr float BALL_FADE_SECONDS = 0.5f;

// The size class each menu font is measured and printed in.
int SizeClass(int font)
{
    switch (font) {
    case FONT_30:
    case FONT_30B:
        return 1;
    case FONT_60:
        return 2;
    default:
        return 0;
    }
}

} // namespace

VECTOR2 OverlayPoint(float x, float y)
{
    return VECTOR2(x * ScreenWidth / OVERLAY_WIDTH, y * ScreenHeight / OVERLAY_HEIGHT);
}

VECTOR2 OverlayScale() { return VECTOR2(ScreenWidth / OVERLAY_WIDTH, ScreenHeight / OVERLAY_HEIGHT); }

void PrintOverlayText(int font, float x, float y, const char* text, int flags, COLOUR_ARGB colour, float size)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return;
    CurrentFontSize = SizeClass(font);
    VECTOR2 scale = OverlayScale();
    scale.x *= size;
    scale.y *= size;
    f.PrintString(OverlayPoint(x, y), text, OVERLAY_TEXT_LAYER, flags, colour, scale, 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}

void PrintOverlayTextId(int font, float x, float y, int id, int flags, COLOUR_ARGB colour, float size)
{
    PrintOverlayText(font, x, y, StringTable.GetString(id), flags, colour, size);
}

void RESULTS_OVERLAY::Reset()
{
    progress = 0.0f;
    shown = false;
    closing = false;
}

bool RESULTS_OVERLAY::BeginOpen()
{
    if (IsVisible()) return false;
    progress = 0.0f;
    shown = true;
    closing = false;
    return true;
}

bool RESULTS_OVERLAY::BeginClose()
{
    if (!shown || closing) return false;
    progress = 1.0f;
    shown = false;
    closing = true;
    return true;
}

bool RESULTS_OVERLAY::Animate(float dt, float closedAt)
{
    if (!IsVisible() || Game.IsPaused()) return false;
    if (shown) progress += OVERLAY_SPEED * dt;
    if (closing) {
        progress -= OVERLAY_SPEED * dt;
        if (progress <= closedAt) closing = false;
    }
    return true;
}

void FadeOutFinishedBall(PLAYER* player)
{
    if (!player || Game.state != GAME_STATE_RESULTS) return;
    float alpha = std::clamp(2.0f * (BALL_FADE_SECONDS - Game.stateTimer), 0.0f, 1.0f);
    player->ball.SetColourVector(1.0f, 1.0f, 1.0f, alpha);
}

void DrawScreenShade(COLOUR_ARGB colour)
{
    USER_INTERFACE::FillRect(0.0f, 0.0f, ScreenWidth, ScreenHeight, OVERLAY_BACKGROUND_LAYER, colour);
}

void DrawOverlayBand(int sprite, float y, float a)
{
    VECTOR2 scale = OverlayScale();
    scale.x *= BAND_WIDEN;
    Game.sprites[GAME_SPRITES_OVERLAYS].DrawRotated(sprite, OverlayPoint(BAND_X, y), OVERLAY_BAND_LAYER,
                                                    WithAlpha(0xFFFFFFFFu, a), scale, 0.0f);
}

void DrawOverlaySprite(int sprite, float x, float y, COLOUR_ARGB colour)
{
    Game.sprites[GAME_SPRITES_OVERLAYS].DrawRotated(sprite, OverlayPoint(x, y), OVERLAY_SPRITE_LAYER, colour,
                                                    OverlayScale(), 0.0f);
}

void DrawPrompt(int textId, float a)
{
    PrintOverlayTextId(FONT_15, PROMPT_X, PROMPT_Y + (1.0f - a) * PROMPT_SLIDE, textId, FONT_ALIGN_RIGHT, White());
}

void DrawOverlayTime(float seconds, float x, float y, COLOUR_ARGB colour)
{
    GAME_FONT& font = MenuController.fonts[FONT_60];
    if (font.spriteCount == 0) return;
    CurrentFontSize = SizeClass(FONT_60);
    HUD::DrawTime(seconds, OverlayPoint(x, y), colour, &font, false);
}

COLOUR_ARGB WithAlpha(uint32_t argb, float a)
{
    float alpha = float(argb >> 24) / 255.0f * std::clamp(a, 0.0f, 1.0f);
    return COLOUR_ARGB((uint32_t(alpha * 255.0f + 0.5f) << 24) | (argb & 0xFFFFFFu));
}
