/*
 * Rolls the credits up the screen between a header and a footer bar. Update moves the y of the
 * first line, and Draw passes it to DrawCreditsRoll, which places the other lines from it and
 * returns the y below the last. That returned y tells Draw when to start again from the bottom.
 * The layers hide lines under the bars: the roll is on 14, the footer on 13, the header bar on 12
 * and the logo on 11, lower numbers being in front.
 */
#include "frontend/Credits.h"

#include "frontend/RewardView.h"
#include "game/input/GameInput.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

namespace {

constexpr float LINE_STEP = 36.0f;
constexpr float HEADING_GAP = 28.0f;
constexpr float WIDE_GAP = 48.0f;
// A line is drawn once its top has come below the bar.
constexpr float LINE_REACH = 64.0f;
constexpr float START_BELOW = 8.0f;
constexpr uint32_t HEADING_COLOUR = 0xFF0000;
constexpr uint32_t WIDE_GAP_COLOUR = 0x00AA00;
constexpr uint32_t PLAIN_COLOUR = 0xFFFFFF;
constexpr int LOGO_SPRITE = 0;
constexpr float LOGO_X = 320.0f, LOGO_Y = 44.0f;
// The logo, centred on the bar, stands inside it.
constexpr float LOGO_SIZE = 0.8f;
constexpr float BAR_LINE_HEIGHT = 2.0f;
constexpr int LINE_LAYER = 14;
constexpr int BAR_LAYER = 12;
// In front of the lines, behind the prompt.
constexpr int FOOTER_LAYER = 13;
constexpr int LOGO_LAYER = 11;

// Packs the alpha into the top byte above the colour, so rgb must leave that byte clear. The clamp
// keeps the product within 0 to 255; an alpha of 0.5 gives 127.
COLOUR_ARGB WithAlpha(uint32_t rgb, float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    return COLOUR_ARGB(uint32_t(a * 255.0f) << 24 | rgb);
}

} // namespace

// Walks the lines from the top and moves y on for each, drawn or not, so the returned y depends
// only on the texts and the start. A line is drawn while y is above 30 (94 - 64) and below 440.
// With no credits in the table, y comes back unchanged.
float DrawCreditsRoll(float x, float y, float alpha)
{
    const int count = StringTable.Count();
    for (int id = CREDITS_FIRST_TEXT; id < count; ++id) {
        const char* text = StringTable.GetString(id);
        // Tested before the single marks, because "**" also starts with "*". The second character
        // is read only after a first "*", so an empty line is not read past its end.
        const bool last = text[0] == '*' && text[1] == '*';
        uint32_t colour = PLAIN_COLOUR;
        if (last) {
            text += 2;
        } else {
            if (text[0] == '*') {
                ++text;
                y += HEADING_GAP;
                colour = HEADING_COLOUR;
            }
            // Looks at the character after a removed "*", so a line starting "*$" gets both gaps,
            // 28 + 48 = 76 units, and the green colour.
            if (text[0] == '$') {
                ++text;
                y += WIDE_GAP;
                colour = WIDE_GAP_COLOUR;
            }
        }
        // Drawn from when it comes out from under the footer's bar until it
        // has gone under the header's.
        if (y + LINE_REACH > CREDITS_BAR_BOTTOM && y < CREDITS_FOOTER_TOP)
            PrintText(FONT_30, x, y, text, LINE_LAYER, FONT_ALIGN_CENTRE, WithAlpha(colour, alpha));
        y += LINE_STEP;
        if (last) break;
    }
    return y;
}

void DrawCreditsHeader(float alpha)
{
    DrawLayoutSpriteScaled(MenuController.menuSprites, LOGO_SPRITE, LOGO_X, LOGO_Y, LOGO_LAYER, FadedWhite(alpha),
                           LOGO_SIZE);
    const VECTOR2 barEnd = Layout(LAYOUT_WIDTH, CREDITS_BAR_BOTTOM);
    const VECTOR2 lineEnd = Layout(LAYOUT_WIDTH, CREDITS_BAR_BOTTOM + BAR_LINE_HEIGHT);
    USER_INTERFACE::FillRect(0.0f, 0.0f, barEnd.x, barEnd.y, BAR_LAYER, WithAlpha(0x000000, alpha));
    USER_INTERFACE::FillRect(0.0f, barEnd.y, lineEnd.x, lineEnd.y, BAR_LAYER, WithAlpha(0xFFFFFF, alpha));
}

void DrawCreditsFooter(float alpha)
{
    // FillRect takes screen coordinates, so the layout corners are converted first. The white line
    // covers 438 to 440 and the bar runs from 440 to the bottom edge.
    const VECTOR2 lineTop = Layout(0.0f, CREDITS_FOOTER_TOP - BAR_LINE_HEIGHT);
    const VECTOR2 barTop = Layout(0.0f, CREDITS_FOOTER_TOP), barEnd = Layout(LAYOUT_WIDTH, LAYOUT_HEIGHT);
    USER_INTERFACE::FillRect(0.0f, lineTop.y, barEnd.x, barTop.y, FOOTER_LAYER, WithAlpha(0xFFFFFF, alpha));
    USER_INTERFACE::FillRect(0.0f, barTop.y, barEnd.x, barEnd.y, FOOTER_LAYER, WithAlpha(0x000000, alpha));
}

void MENU_CREDITS::Activate()
{
    x = LAYOUT_WIDTH / 2;
    y = LAYOUT_HEIGHT + START_BELOW;
}

void MENU_CREDITS::Update(bool isActive, float dt)
{
    // Read before the active test, so the credits fade with a transition while the roll stands
    // still.
    fadeAlpha = MenuController.GetFadeAlpha();
    if (!isActive) return;
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) MenuController.Back(FADE_BLACK);
    // Scaled by dt to keep the speed independent of the frame rate: a 0.05 second frame moves the
    // roll 2 units.
    y -= CREDITS_SPEED * dt;
}

void MENU_CREDITS::Draw()
{
    DrawCreditsHeader(fadeAlpha);
    // The whole roll has passed under the bar: it starts again from below.
    if (DrawCreditsRoll(x, y, fadeAlpha) < CREDITS_BAR_BOTTOM) y = LAYOUT_HEIGHT;
    DrawCreditsFooter(fadeAlpha);
    REWARD_VIEW::DrawPrompt(fadeAlpha);
}
