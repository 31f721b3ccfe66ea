/*
 * Each screen is one MENU_PLACEHOLDER whose depth picks both its text and the text's height.
 * Update turns accept into a push of the next depth and back into a return or the end of the game,
 * while Draw centres the text at the controller's fade alpha.
 */
#include "ui/PlaceholderMenu.h"

#include "ui/MenuController.h"
#include "ui/MenuHooks.h"
#include "render/sprites/Language.h"

namespace {

constexpr int DEEPEST = 1;
constexpr int TEXT_LAYER = 15;

} // namespace

void StartPlaceholderScreens()
{
    MenuController.Replace(new MENU_PLACEHOLDER(0), FADE_BACKGROUND);
}

void MENU_PLACEHOLDER::Activate()
{
    MenuBackground = BACKGROUND_GRADIENT;
}

void MENU_PLACEHOLDER::Update(bool isActive, float dt)
{
    (void)dt;
    if (!isActive) return;
    // At depth 1 this test fails even when accept is pressed, so the back check still runs and no
    // third screen is pushed.
    if (MenuActionPressed(MENU_ACTION_ACCEPT) && depth < DEEPEST) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        MenuController.Push(new MENU_PLACEHOLDER(depth + 1), FADE_BACKGROUND);
    } else if (MenuActionPressed(MENU_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        if (depth == 0) GameQuitRequested = true;
        else MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_PLACEHOLDER::Draw()
{
    GAME_FONT& font = MenuController.fonts[FONT_30];
    if (font.spriteCount == 0) return; // still loading
    float alpha = MenuController.GetFadeAlpha();
    // TextY(1) is 288, which lands at 576 on a screen 960 high.
    VECTOR2 at(ScreenWidth / 2, TextY(depth) * ScreenHeight / 480.0f);
    VECTOR2 scale(ScreenWidth / 640.0f, ScreenHeight / 480.0f);
    font.PrintString(at, StringTable.GetString(depth), TEXT_LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW,
                     COLOUR_ARGB(1.0f, 1.0f, 1.0f, alpha), scale, 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}
