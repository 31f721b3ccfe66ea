/*
 * Shows a player's profile beside a carousel of rows that step to another profile, rename it,
 * customise it or, after a question, reset it. The screen keeps only a player number; the profile
 * is looked up from it each time, so a step to another profile changes the letter, name and
 * credits at the next Draw. Update sends input either to the list or to the reset question, never
 * to both. Opening the name or customise screen sets ProfileChanged, which Leave turns into a
 * single save flow.
 */
#include "frontend/ProfileSelect.h"

#include "core/Maths.h"
#include "core/Rectangle.h"
#include "frontend/Customise.h"
#include "frontend/NameEntry.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/play/SaveFlow.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/TextFormat.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <initializer_list>

// Set here when the name or customise screen is opened, whether or not anything is changed there,
// and cleared by Leave. Being global, it outlasts the screen object.
bool ProfileChanged = false;

namespace {

constexpr int TITLE_TEXT = 178;
constexpr int CARD_TEXT = 180;
constexpr int SLOT_TEXT = 182; // + profile index
constexpr int CREDITS_CAPTION_TEXT = 179;
constexpr int CREDITS_TEXT = 227;
constexpr int RESET_WARNING_TEXT = 186;
constexpr int RESET_QUESTION_TEXT = 187;
constexpr int YES_TEXT = 4, NO_TEXT = 5;
constexpr int CARD_SPRITE = 34;

// The profile card: its caption in the top corner, the letter below it and
// the name beside the letter.
constexpr float CARD_X = 40.0f, CARD_Y = 130.0f;
constexpr float CARD_CAPTION_X = 12.0f, CARD_CAPTION_Y = 14.0f;
constexpr float CARD_LETTER_X = 22.0f, CARD_LETTER_Y = 30.0f;
constexpr float CARD_NAME_X = 84.0f, CARD_NAME_Y = 60.0f;
// The name keeps this far inside the card's right edge.
constexpr float CARD_NAME_MARGIN = 12.0f;
// The item carousel: the selected row's middle; the previous row and the
// up arrow above it, the profile row's value, the down arrow and the next
// row below it.
constexpr float LIST_X = 470.0f, LIST_Y = 250.0f;
constexpr float PREVIOUS_Y = LIST_Y - 64.0f, UP_ARROW_Y = LIST_Y - 31.0f;
constexpr float VALUE_Y = LIST_Y + 34.0f, DOWN_ARROW_Y = LIST_Y + 62.0f, NEXT_Y = LIST_Y + 90.0f;
constexpr float VALUE_ARROW_SPREAD = 80.0f;
constexpr float SLIDE = 440.0f;
// The reset question's panel.
constexpr float PANEL_X0 = 110.0f, PANEL_Y0 = 150.0f, PANEL_X1 = 530.0f, PANEL_Y1 = 340.0f;
constexpr float ANSWER_Y = 305.0f, ANSWER_SPREAD = 70.0f;
constexpr float ANSWER_BAR_HALF_WIDTH = 55.0f, ANSWER_BAR_HALF_HEIGHT = 17.0f;
// Lower layers lie in front: the question uses 5 for its text up to 8 for its edge, ahead of the
// 11 to 14 of the screen's card and texts.
constexpr int CONFIRMATION_LAYER = 5;
const COLOUR PANEL_FILL = {0.04f, 0.06f, 0.12f, 1.0f};
const COLOUR PANEL_EDGE = {0.55f, 0.65f, 0.85f, 1.0f};

// Null when the game has fewer players than the index asks for; the functions below then read
// profile 0 and skip the write.
PLAYER* PlayerAt(int playerIndex)
{
    const int index = ScreenPlayer(playerIndex);
    return index < Game.players.count ? Game.players[index] : nullptr;
}

// A number out of range becomes 0 and not the nearest valid one, so the result stays within 0 to
// LAST_PROFILE.
int ProfileOnly(int profile)
{
    return profile >= 0 && profile <= LAST_PROFILE ? profile : 0;
}

// Text in a box of the layout, word-wrapped and centred.
void PrintInBox(int font, float x0, float y0, float x1, float y1, int id, int layer, COLOUR_ARGB colour)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return;
    CurrentFontSize = FontSizeClass(font);
    const VECTOR2 from = Layout(x0, y0), to = Layout(x1, y1);
    RECTANGLE box;
    box.Set(from.x, from.y, to.x, to.y);
    f.PrintBoxId(box, id, layer, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, colour, LayoutScale(), 0.0f);
}

} // namespace

// An index out of range falls back to player 0. PlayerAt applies this again, so the functions
// below accept any number.
int ScreenPlayer(int playerIndex)
{
    return playerIndex >= 0 && playerIndex <= LAST_PROFILE ? playerIndex : 0;
}

int PlayerProfileIndex(int playerIndex)
{
    PLAYER* player = PlayerAt(playerIndex);
    return ProfileOnly(player ? player->profile : 0);
}

void SetPlayerProfileIndex(int playerIndex, int profile)
{
    if (PLAYER* player = PlayerAt(playerIndex)) player->profile = ProfileOnly(profile);
}

// The reference points into the live save data, so a write through it lands there. Fetch it again
// after SetPlayerProfileIndex, since an old reference still names the previous profile.
PROFILE& PlayerProfile(int playerIndex)
{
    return SaveData.profiles[PlayerProfileIndex(playerIndex)];
}

void PushSaveFlow()
{
    MenuController.Push(new MENU_SAVE(SAVE_FLOW_PUSHED), FADE_BLACK);
}

MENU_PROFILE_SELECT::MENU_PROFILE_SELECT(int playerIndex) : player(ScreenPlayer(playerIndex))
{
    leftArrow.angle = 3.0f * PI / 2.0f;
    rightArrow.angle = PI / 2.0f;
    downArrow.angle = PI;
}

void MENU_PROFILE_SELECT::Update(bool isActive, float dt)
{
    if (!isActive) {
        // While the screen is not active but its fade is above 0, it still sets its background;
        // the active path leaves the background alone.
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    // While the question is open the list gets no input, and the arrows' flashes stand still
    // because their countdown comes after this return.
    if (confirming) {
        UpdateConfirmation();
        return;
    }
    for (MENU_ARROW* arrow : {&leftArrow, &rightArrow, &upArrow, &downArrow}) CountDownFlash(*arrow, dt);
    UpdateList();
}

void MENU_PROFILE_SELECT::UpdateList()
{
    // StepWheel may move the selection, so everything after it, accept included, acts on the new
    // row.
    StepWheel(selection, itemCount, upArrow, downArrow);
    const bool left = GameInput.Pressed(GAME_ACTION_LEFT), right = GameInput.Pressed(GAME_ACTION_RIGHT);
    if (left) leftArrow.Flash();
    if (right) rightArrow.Flash();
    if (items[selection] == PROFILE_ITEM_PROFILE) {
        if (left) StepProfile(-1);
        if (right) StepProfile(+1);
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Choose(items[selection]);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        Leave();
    }
}

void MENU_PROFILE_SELECT::StepProfile(int direction)
{
    const int index = PlayerProfileIndex(player);
    // The ends do not wrap: a step down from 0 or up from LAST_PROFILE gives the refusal sound and
    // leaves the player's profile as it is.
    const bool refused = direction < 0 ? index <= 0 : index >= LAST_PROFILE;
    if (refused) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    MenuController.PlaySound(MENU_SOUND_TOGGLE);
    SetPlayerProfileIndex(player, index + direction);
}

void MENU_PROFILE_SELECT::Choose(int32_t item)
{
    switch (item) {
    // StepProfile has already given the player the profile shown, so accept on this row has
    // nothing left to store and leaves just as back does.
    case PROFILE_ITEM_PROFILE: Leave(); break;
    case PROFILE_ITEM_NAME:
        ProfileChanged = true;
        // Passing false keeps the name entry from running the save flow itself; the flag set above
        // lets Leave run it once for name and customise changes together.
        MenuController.Push(new MENU_NAME_ENTRY(player, false), FADE_BACKGROUND);
        break;
    case PROFILE_ITEM_CUSTOMISE:
        ProfileChanged = true;
        MenuController.Push(new MENU_CUSTOMISE(player), FADE_BLACK);
        break;
    case PROFILE_ITEM_RESET:
        confirming = true;
        // No is preset, so pressing accept twice in a row does not reset the profile.
        choice = CHOICE_NO;
        break;
    default: break;
    }
}

void MENU_PROFILE_SELECT::Leave()
{
    MenuController.Back(FADE_BACKGROUND);
    if (!ProfileChanged) return;
    // Cleared as the save flow is pushed, so a later visit that opens neither of the two screens
    // leaves without saving.
    ProfileChanged = false;
    PushSaveFlow();
}

void MENU_PROFILE_SELECT::UpdateConfirmation()
{
    if (GameInput.Pressed(GAME_ACTION_LEFT) && choice > CHOICE_YES) {
        choice = CHOICE_YES;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT) && choice <= CHOICE_YES) {
        choice = CHOICE_NO;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        confirming = false;
        // This is still the profile the question was asked about, since the list cannot step to
        // another while the question is open.
        const int profile = PlayerProfileIndex(player);
        if (choice == CHOICE_YES) SaveData.profiles[profile].Reset(profile);
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        confirming = false;
        MenuController.PlaySound(MENU_SOUND_BACK);
    }
}

void MENU_PROFILE_SELECT::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    PrintTextId(FONT_60, 7.0f, 46.0f, TITLE_TEXT, 14, 0, FadedWhite(a));
    DrawProfileBlock(a);
    DrawItems(a);

    char credits[64];
    FormatWithInt(credits, int(sizeof credits), StringTable.GetString(CREDITS_TEXT), PlayerProfile(player).credits);
    PrintTextId(FONT_15, 624.0f, 424.0f, CREDITS_CAPTION_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
                FadedWhite(a));
    PrintText(FONT_15, 624.0f, 446.0f, credits, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, FadedWhite(a));
    if (confirming) DrawConfirmation(a);
}

void MENU_PROFILE_SELECT::DrawProfileBlock(float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    // At alpha 0.25 the card stands at 40 - 0.75 * 440 = -290, and at 1 it rests at 40. DrawItems
    // uses the same slide with the opposite sign, so the card and the list come in from opposite
    // sides.
    const float x = CARD_X - (1.0f - a) * SLIDE;
    DrawMenuSprite(CARD_SPRITE, x, CARD_Y, 12, faded);
    PrintTextId(FONT_15, x + CARD_CAPTION_X, CARD_Y + CARD_CAPTION_Y, CARD_TEXT, 11, FONT_ALIGN_MIDDLE, faded);
    const char letter[2] = {char('A' + PlayerProfileIndex(player)), 0};
    PrintText(FONT_60, x + CARD_LETTER_X, CARD_Y + CARD_LETTER_Y, letter, 11, 0, faded);
    // A name of wide letters is drawn smaller to stay on the card.
    PrintTextFitted(FONT_30, x + CARD_NAME_X, CARD_Y + CARD_NAME_Y, PlayerProfile(player).name,
                    MenuSpriteWidth(CARD_SPRITE) - CARD_NAME_X - CARD_NAME_MARGIN, 11, FONT_ALIGN_MIDDLE | FONT_SHADOW,
                    faded);
}

void MENU_PROFILE_SELECT::DrawItems(float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    const float x = LIST_X + (1.0f - a) * SLIDE;
    const int centred = FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE;
    // Place 0 of the wheel is the row before the selected one and place 2 the row after it.
    PrintTextId(FONT_15, x, PREVIOUS_Y, items[WheelItemAt(selection, itemCount, 0)], 13, centred, faded);
    PrintTextId(FONT_30B, x, LIST_Y, items[selection], 13, centred | FONT_SHADOW, faded);
    PrintTextId(FONT_15, x, NEXT_Y, items[WheelItemAt(selection, itemCount, 2)], 13, centred, faded);
    PlaceArrow(upArrow, x, UP_ARROW_Y, a);
    PlaceArrow(downArrow, x, DOWN_ARROW_Y, a);
    if (items[selection] != PROFILE_ITEM_PROFILE) return;
    const int index = PlayerProfileIndex(player);
    PrintTextId(FONT_15B, x, VALUE_Y, SLOT_TEXT + index, 13, centred, faded);
    // The arrows follow the limits in StepProfile: at either end, the arrow for the step that
    // would be refused is not drawn.
    if (index > 0) PlaceArrow(leftArrow, x - VALUE_ARROW_SPREAD, VALUE_Y, a);
    if (index < LAST_PROFILE) PlaceArrow(rightArrow, x + VALUE_ARROW_SPREAD, VALUE_Y, a);
}

void MENU_PROFILE_SELECT::DrawConfirmation(float a)
{
    const VECTOR2 from = Layout(PANEL_X0, PANEL_Y0), to = Layout(PANEL_X1, PANEL_Y1);
    // An edge, then the panel over everything the screen shows behind it.
    const VECTOR2 edge = LayoutScale();
    // The edge is filled two layout units larger on each side and one layer behind the panel, so
    // only a rim of it shows.
    USER_INTERFACE::FillRect(from.x - 2.0f * edge.x, from.y - 2.0f * edge.y, to.x + 2.0f * edge.x, to.y + 2.0f * edge.y,
                             CONFIRMATION_LAYER + 3, COLOUR_ARGB(PANEL_EDGE.r, PANEL_EDGE.g, PANEL_EDGE.b, a));
    USER_INTERFACE::FillRect(from.x, from.y, to.x, to.y, CONFIRMATION_LAYER + 2,
                             COLOUR_ARGB(PANEL_FILL.r, PANEL_FILL.g, PANEL_FILL.b, PANEL_FILL.a * a));
    const COLOUR_ARGB white = FadedWhite(a);
    PrintInBox(FONT_15, PANEL_X0 + 20.0f, PANEL_Y0 + 14.0f, PANEL_X1 - 20.0f, PANEL_Y0 + 80.0f, RESET_WARNING_TEXT,
               CONFIRMATION_LAYER, white);
    PrintInBox(FONT_30, PANEL_X0 + 10.0f, PANEL_Y0 + 84.0f, PANEL_X1 - 10.0f, PANEL_Y0 + 130.0f, RESET_QUESTION_TEXT,
               CONFIRMATION_LAYER, white);
    // The middle is 320, so yes stands at 250 and no at 390. The bar behind the chosen answer is
    // 110 wide, from 195 to 305 or from 335 to 445, and does not reach the other answer's place.
    const float middle = (PANEL_X0 + PANEL_X1) * 0.5f;
    for (int answer : {CHOICE_YES, CHOICE_NO}) {
        const float x = middle + (answer == CHOICE_YES ? -ANSWER_SPREAD : ANSWER_SPREAD);
        if (answer == choice) {
            const VECTOR2 barFrom = Layout(x - ANSWER_BAR_HALF_WIDTH, ANSWER_Y - ANSWER_BAR_HALF_HEIGHT);
            const VECTOR2 barTo = Layout(x + ANSWER_BAR_HALF_WIDTH, ANSWER_Y + ANSWER_BAR_HALF_HEIGHT);
            USER_INTERFACE::FillRect(barFrom.x, barFrom.y, barTo.x, barTo.y, CONFIRMATION_LAYER + 1,
                                     COLOUR_ARGB(1.0f, 0.0f, 0.0f, 0.5f * a));
        }
        PrintTextId(FONT_30, x, ANSWER_Y, answer == CHOICE_YES ? YES_TEXT : NO_TEXT, CONFIRMATION_LAYER,
                    FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, white);
    }
}
