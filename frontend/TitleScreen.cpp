/*
 * Draws the title and waits for one of three things while it is the active screen: an accept, a
 * completed button combo, or enough idle time to start the attract run. Each leads to other
 * screens being opened above this one, which stays on the stack. Idle time and combos advance only
 * in active updates, so they stand still while another screen is on top.
 */
#include "frontend/TitleScreen.h"

#include "frontend/ScreenRegistry.h"
#include "game/input/ComboController.h"
#include "game/play/Game.h"
#include "frontend/MainMenu.h"
#include "ui/MenuLayout.h"
#include "game/input/GameInput.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <cmath>

namespace {

constexpr int BAND_SPRITE = 2;
constexpr int BACKDROP_SPRITE = 1;
constexpr int LOGO_SPRITE = 0;
constexpr float LOGO_Y = 160.0f;
constexpr int TITLE_TEXT = 34;
constexpr float TITLE_TEXT_Y = 280.0f;
constexpr int FOOTNOTE_TEXT = 36;
constexpr float FOOTNOTE_MARGIN = 16.0f;
constexpr float FOOTNOTE_HEIGHT = 48.0f;

} // namespace

int TitleBandAlpha(float clock)
{
    // The fraction of the clock gives a triangle wave: at 2.25 it is 0.25, so the result is (0.25
    // + 0.5) * 255, cut to 191. Using floor keeps the fraction in range for a negative clock too.
    float f = clock - std::floor(clock);
    return int((std::fabs(f - 0.5f) + 0.5f) * 255.0f);
}

MENU_START::MENU_START()
{
    Game.attract = false;
}

void MENU_START::Update(bool isActive, float dt)
{
    if (!isActive) {
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = BACKGROUND_NONE;
        return;
    }
    idleTime += dt;
    // When no usable attract run exists the wait starts over, so the next test comes a full
    // ATTRACT_IDLE_TIME later. This must precede the check below, which would otherwise start the
    // run.
    if (idleTime > ATTRACT_IDLE_TIME && !Game.AttractRunUsable()) idleTime = 0.0f;
    if (idleTime > ATTRACT_IDLE_TIME) {
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.attract = true;
        Game.tournament = false;
        Game.theme = 0;
        Game.level = 0;
        Game.currentPlayer = 0;
        OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, true);
        // Cleared so that the player gets the full wait again on return. The return also skips any
        // accept made in this frame.
        idleTime = 0.0f;
        return;
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        Game.playerCount = 1;
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        if (!mainMenuShown) {
            Game.attract = false;
            // The main menu is pushed first so that the saved-game loader lies above it and
            // uncovers it when done. Later accepts skip the loader.
            MenuController.Push(new MENU_MAIN, FADE_BACKGROUND);
            OpenScreen(SCREEN_SAVED_GAME_LOADER, FADE_BLACK, false);
            mainMenuShown = true;
        } else {
            MenuController.Push(new MENU_MAIN, FADE_BLACK);
        }
    }
    ComboController.Update(dt);
    const COMBO* unlock = ComboController.First();
    if (unlock && unlock->activated) OpenScreen(SCREEN_CHEAT_MENU, FADE_BACKGROUND);
}

void MENU_START::Draw()
{
    SPRITE_BANK& sprites = MenuController.menuSprites;
    const VECTOR2 unit(1.0f, 1.0f);
    const COLOUR_ARGB white = OpaqueWhite();
    COLOUR_ARGB band;
    band.Set(255, 255, 255, uint8_t(TitleBandAlpha(MenuController.clockB)));
    // The band is stretched to 20 times its width and lies on the rearmost layer used here.
    sprites.DrawRotated(BAND_SPRITE, VECTOR2(ScreenWidth / 2, ScreenHeight / 2), 15, band, VECTOR2(20.0f, 1.0f),
                        0.0f);
    sprites.DrawRotated(BACKDROP_SPRITE, VECTOR2(0.0f, 0.0f), 14, white, unit, 0.0f);
    sprites.DrawRotated(LOGO_SPRITE, VECTOR2(ScreenWidth / 2, LOGO_Y), 13, white, unit, 0.0f);

    GAME_FONT& big = MenuController.fonts[FONT_30];
    // A font without sprites is skipped, so the title can be drawn before its fonts are there.
    if (big.spriteCount > 0) {
        CurrentFontSize = 1;
        big.PrintId(VECTOR2(ScreenWidth / 2, TITLE_TEXT_Y), TITLE_TEXT, 12,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, white, unit, 0.0f, FONT_NO_CLIP,
                    FONT_NO_CLIP);
    }
    GAME_FONT& small = MenuController.fonts[FONT_15];
    if (small.spriteCount > 0) {
        CurrentFontSize = 0;
        RECTANGLE box;
        // The box is 48 high and keeps 16 from the screen's sides and bottom, so its top is 64
        // above the bottom edge.
        box.Set(FOOTNOTE_MARGIN, ScreenHeight - FOOTNOTE_MARGIN - FOOTNOTE_HEIGHT, ScreenWidth - FOOTNOTE_MARGIN,
                ScreenHeight - FOOTNOTE_MARGIN);
        small.PrintBoxId(box, FOOTNOTE_TEXT, 12, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white, unit, 0.0f);
    }
}
