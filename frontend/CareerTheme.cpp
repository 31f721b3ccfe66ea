/*
 * Shows the reward screen for a theme, with a ball built from part 0 of the current profile.
 * Activate builds the view and Deactivate clears it, so the ball exists only between the two.
 * Update stores the menu's fade and turns the ball; Draw reads only the stored fade, so it shows
 * the value of the last Update.
 */
#include "frontend/CareerTheme.h"

#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"

namespace {

constexpr int BANNER_SPRITE = 22;
constexpr float BANNER_WIDEN = 50.0f;
constexpr float BANNER_X = -50.0f, BANNER_Y = 8.0f;
constexpr int HEADING_TEXT = 139;
constexpr int THEME_NAME_TEXT = 64;
constexpr int NEW_THEME_TEXT = 140; // 141 for a completed one
constexpr float CAPTION_Y = 270.0f;
constexpr float CAPTION_SIZE = 8.0f;
constexpr int BANNER_LAYER = 15;
constexpr int TEXT_LAYER = 13;

} // namespace

void MENU_CAREER_COMPLETE::Activate()
{
    view.Build(SaveData.GetCurrentProfile().parts[0]);
}

void MENU_CAREER_COMPLETE::Deactivate()
{
    view.Clear();
}

void MENU_CAREER_COMPLETE::Update(bool isActive, float dt)
{
    fadeAlpha = MenuController.GetFadeAlpha();
    backdropAlpha = fadeAlpha;
    // Input counts only while the screen is active, but the fade and the spin go on through
    // transitions.
    if (isActive && GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        MenuController.Pop(1, FADE_BLACK);
    }
    view.Spin(dt, 0.0f, 0.0f, REWARD_BALL_DEPTH);
}

void MENU_CAREER_COMPLETE::Draw()
{
    const COLOUR_ARGB faded = FadedWhite(fadeAlpha);
    const int centred = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
    // Selects between the paired texts: 140 + 0 for a new theme, 140 + 1 = 141 for a completed
    // one.
    const int t = Completed() ? 1 : 0;
    view.DrawBackdrop(backdropAlpha);
    DrawMenuSprite(BANNER_SPRITE, BANNER_X, BANNER_Y, BANNER_LAYER, faded, BANNER_WIDEN);
    PrintTextId(FONT_30, LAYOUT_WIDTH / 2, 18.0f, HEADING_TEXT, TEXT_LAYER, centred, faded);
    PrintTextId(FONT_30, LAYOUT_WIDTH / 2, 390.0f, THEME_NAME_TEXT + Theme(), TEXT_LAYER, centred, faded);
    PrintTextId(FONT_30, LAYOUT_WIDTH / 2, 420.0f, NEW_THEME_TEXT + t, TEXT_LAYER, centred, faded);
    view.DrawCaption(FONT_15, CAPTION_SIZE, NEW_THEME_TEXT + t, CAPTION_Y, fadeAlpha / 4.0f);
    view.DrawBall(faded);
    REWARD_VIEW::DrawPrompt(fadeAlpha);
}
