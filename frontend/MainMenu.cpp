/*
 * Runs the wheel from which the other menus and game types are reached. Update steps the
 * selection, counts the idle time and hands the accepted text id to Choose, which sets Game.type
 * for the single-player games and puts the next screen on the stack. Draw builds the picture from
 * the same items and selection, moving and fading its parts with the controller's fade alpha.
 */
#include "frontend/MainMenu.h"

#include "core/Maths.h"
#include "frontend/ArcadeMenu.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "frontend/LevelSelect.h"
#include "ui/MenuLayout.h"
#include "ui/MenuHooks.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/sprites/Language.h"

#include <cstdio>

namespace {

// The wheel steps through the ids in this order. The constructor copies them into items, so the
// list must not outgrow MAIN_MENU_ITEM_ROOM.
constexpr int32_t ITEMS[] = {
    MAIN_ITEM_ARCADE,  MAIN_ITEM_CAREER,   MAIN_ITEM_LEVEL_SELECT, MAIN_ITEM_BOWLING,
    MAIN_ITEM_MULTIPLAYER, MAIN_ITEM_PROFILES, MAIN_ITEM_OPTIONS, MAIN_ITEM_QUIT,
};
constexpr int SIDE_PANEL_SPRITE = 4;
constexpr float PANEL_SLIDE = 390.0f;
constexpr float WHEEL_X = 427.0f;
constexpr float WHEEL_Y = 175.0f;
constexpr int FOOTER_TEXT = 52;
constexpr int PROFILE_CARD_SPRITE = 34;
constexpr float CARD_X = 16.0f, CARD_Y = 370.0f;
constexpr int PROFILE_CARD_TEXT = 180;
// The name beside the card's letter, kept this far inside its right edge.
constexpr float CARD_NAME_X = 104.0f, CARD_NAME_MARGIN = 12.0f;

// French and Spanish labels are longer: the wheel moves left and, with
// Italian, its bars widen.
bool WheelMovesLeft() { return StringTable.current == 1 || StringTable.current == 3; }
bool BarsWiden() { return WheelMovesLeft() || StringTable.current == 4; }

// The first player's profile, kept inside the four the save holds.
int ProfileIndex()
{
    // The hook may be unset, in which case the first profile stands in.
    int index = SaveData.currentProfile ? SaveData.currentProfile() : 0;
    // Draw indexes SaveData.profiles with this result, so a negative or too large index falls back
    // to 0 instead of reading outside the array.
    return index >= 0 && index < SAVE_PROFILES ? index : 0;
}

} // namespace

MENU_MAIN::MENU_MAIN()
{
    downArrow.angle = PI;
    itemCount = int32_t(sizeof ITEMS / sizeof ITEMS[0]);
    for (int i = 0; i < itemCount; ++i) items[i] = ITEMS[i];
}

void MENU_MAIN::Activate()
{
    idleTime = 0.0f;
    // The match settings screen raises this flag and Choose does not touch it, so it is cleared
    // here before another game type is picked.
    Game.multiplayer = false;
}

void MENU_MAIN::Update(bool isActive, float dt)
{
    if (!isActive) {
        // A screen that is not in front reads no input and its idle time stands still, but it
        // still sets the background flag while the fade alpha is above zero.
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    idleTime += dt;
    CountDownFlash(upArrow, dt);
    CountDownFlash(downArrow, dt);
    // A move counts as activity, so the wait for the title screen begins again from zero.
    if (StepWheel(selection, itemCount, upArrow, downArrow)) idleTime = 0.0f;
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        if (itemCount > 0) Choose(items[selection]);
        idleTime = 0.0f;
    }
    // The wait must be exceeded without a break: a move after 39 seconds buys another full 40.
    if (idleTime > MAIN_MENU_IDLE_TIME) MenuController.Back(FADE_BLACK);
}

void MENU_MAIN::Choose(int32_t item)
{
    switch (item) {
    case MAIN_ITEM_ARCADE:
        Game.type = GAME_TYPE_ARCADE;
        MenuController.Push(new MENU_ARCADE, FADE_BACKGROUND);
        break;
    case MAIN_ITEM_CAREER:
        Game.type = GAME_TYPE_CAREER;
        OpenScreen(SCREEN_CAREER_MAP, FADE_BLACK);
        break;
    case MAIN_ITEM_LEVEL_SELECT:
        Game.type = GAME_TYPE_LEVEL_SELECT;
        MenuController.Push(new MENU_LEVEL_SELECT, FADE_BACKGROUND);
        break;
    case MAIN_ITEM_BOWLING:
        Game.type = GAME_TYPE_BOWLING;
        OpenScreen(SCREEN_BOWLING, FADE_BACKGROUND);
        break;
    // Game.type stays as it was here, because the mode menu sets it once a mode is accepted.
    case MAIN_ITEM_MULTIPLAYER: OpenScreen(SCREEN_MULTIPLAYER, FADE_BACKGROUND); break;
    case MAIN_ITEM_PROFILES: OpenScreen(SCREEN_PROFILES, FADE_BACKGROUND, -1); break;
    case MAIN_ITEM_OPTIONS: OpenScreen(SCREEN_OPTIONS, FADE_BACKGROUND); break;
    // This just raises a flag; the menu stays on the stack.
    case MAIN_ITEM_QUIT: GameQuitRequested = true; break;
    default: break;
    }
}

void MENU_MAIN::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    // The panel slides in with the fade: x is -382 at alpha 0, -187 at 0.5 and 8 at 1.
    DrawMenuSprite(SIDE_PANEL_SPRITE, 8.0f - (1.0f - a) * PANEL_SLIDE, 8.0f, 15, OpaqueWhite());

    MENU_WHEEL wheel;
    wheel.x0 = WheelMovesLeft() ? WHEEL_X - 10.0f : WHEEL_X;
    wheel.y0 = WHEEL_Y;
    wheel.barWiden = BarsWiden() ? 1.1f : 1.0f;
    wheel.count = itemCount;
    wheel.selection = selection;
    wheel.textIds = items;
    wheel.upArrow = &upArrow;
    wheel.downArrow = &downArrow;
    DrawWheel(wheel, a);

    // An empty wheel passes -1 in place of a text id, so items is not read.
    DrawSelectedLabel(itemCount > 0 ? items[selection] : -1, a);

    DrawFooterStrip(a);
    PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, OpaqueWhite());

    DrawMenuSprite(PROFILE_CARD_SPRITE, CARD_X, CARD_Y, 12, faded);
    // The caption stands on the line where the big letter's top begins, so
    // that the letter never overprints it.
    PrintTextId(FONT_15, CARD_X + 9.0f, CARD_Y + 36.0f, PROFILE_CARD_TEXT, 11, FONT_ALIGN_BOTTOM, faded);
    // Profile 0 gives A and profile 3 gives D; the second char ends the string.
    const char letter[2] = {char('A' + ProfileIndex()), 0};
    PrintText(FONT_60, CARD_X + 43.0f, CARD_Y + 28.0f, letter, 11, 0, faded);
    // A name of wide letters is drawn smaller to stay on the card.
    PrintTextFitted(FONT_30, CARD_X + CARD_NAME_X, CARD_Y + 54.0f, SaveData.profiles[ProfileIndex()].name,
                    MenuSpriteWidth(PROFILE_CARD_SPRITE) - CARD_NAME_X - CARD_NAME_MARGIN, 11, FONT_SHADOW, faded);
}
