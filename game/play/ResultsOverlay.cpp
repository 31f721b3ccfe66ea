/*
 * Carries an overlay through opening, standing and sliding out, and draws its pieces in layout
 * units. Opening and closing set flags that Animate turns into progress, and the drawing functions
 * take that progress as their factor for position or alpha. These methods leave at most one of
 * shown and closing set, so each step moves the progress one way.
 */
#include "game/play/ResultsOverlay.h"

#include "game/play/Game.h"
#include "game/play/Hud.h"
#include "game/player/Player.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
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

} // namespace

void PrintOverlayText(int font, float x, float y, const char* text, int flags, COLOUR_ARGB colour, float size)
{
    PrintText(font, x, y, text, OVERLAY_TEXT_LAYER, flags, colour, size);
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
    // Closing before the opening has finished jumps to the full picture first, so sliding out to 0
    // takes a third of a second however early it is asked for.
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
    // The factor 2 is one over BALL_FADE_SECONDS, so the two change together: the alpha is 1 at
    // the start, 0.5 after 0.25 seconds and 0 from 0.5 on.
    float alpha = std::clamp(2.0f * (BALL_FADE_SECONDS - Game.stateTimer), 0.0f, 1.0f);
    player->ball.SetColourVector(1.0f, 1.0f, 1.0f, alpha);
}

void DrawScreenShade(COLOUR_ARGB colour)
{
    USER_INTERFACE::FillRect(0.0f, 0.0f, ScreenWidth, ScreenHeight, OVERLAY_BACKGROUND_LAYER, colour);
}

void DrawOverlayBand(int sprite, float y, float a)
{
    VECTOR2 scale = LayoutScale();
    scale.x *= BAND_WIDEN;
    Game.sprites[GAME_SPRITES_OVERLAYS].DrawRotated(sprite, Layout(BAND_X, y), OVERLAY_BAND_LAYER,
                                                    WithAlpha(0xFFFFFFFFu, a), scale, 0.0f);
}

void DrawOverlaySprite(int sprite, float x, float y, COLOUR_ARGB colour)
{
    Game.sprites[GAME_SPRITES_OVERLAYS].DrawRotated(sprite, Layout(x, y), OVERLAY_SPRITE_LAYER, colour,
                                                    LayoutScale(), 0.0f);
}

void DrawPrompt(int textId, float a)
{
    PrintOverlayTextId(FONT_15, PROMPT_X, PROMPT_Y + (1.0f - a) * PROMPT_SLIDE, textId, FONT_ALIGN_RIGHT, OpaqueWhite());
}

void DrawOverlayTime(float seconds, float x, float y, COLOUR_ARGB colour)
{
    GAME_FONT& font = MenuController.fonts[FONT_60];
    // A font without sprites draws nothing and leaves the shared font size as it was.
    if (font.spriteCount == 0) return;
    CurrentFontSize = FontSizeClass(FONT_60);
    HUD::DrawTime(seconds, Layout(x, y), colour, &font, false);
}

COLOUR_ARGB WithAlpha(uint32_t argb, float a)
{
    // Clamping the factor keeps the alpha within its byte. For example, 0x80FFFFFF at 0.5 comes to
    // 64.5 after rounding up, cut to 64, so 0x40FFFFFF.
    float alpha = float(argb >> 24) / 255.0f * std::clamp(a, 0.0f, 1.0f);
    return COLOUR_ARGB((uint32_t(alpha * 255.0f + 0.5f) << 24) | (argb & 0xFFFFFFu));
}
