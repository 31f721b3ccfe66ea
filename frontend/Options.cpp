/*
 * Edits the volumes and the display mode in values[], which take effect at different times: a
 * volume reaches SaveData and the music on each active frame its row is selected, while a mode
 * that is merely picked waits for Accept. Activate fills values[] and remembers the volumes so
 * that back can restore them. While the reset question is open, Update hands all input to it.
 * ApplyDisplayMode changes the card's mode and puts the old settings back on a refusal, after
 * which this screen stays open with a timed message.
 */
#include "frontend/Options.h"

#include "core/Config.h"
#include "core/Maths.h"
#include "frontend/KeyMappings.h"
#include "frontend/ScreenRegistry.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/play/SaveFlow.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/VideoCard.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <initializer_list>

OPTIONS_ITEM_LIST OptionsItems;

namespace {

constexpr int HEADING_TEXT = 153;
constexpr int FOOTER_TEXT = 167;
constexpr int QUESTION_TEXT = 187;
constexpr int YES_TEXT = 4, NO_TEXT = 5;
constexpr int MODE_REFUSED_TEXT = 228;
constexpr int OPTIONS_BACKGROUND = 1;
constexpr int SLIDER_SPRITE = 23, KNOB_SPRITE = 26;
// Left of where the German and Spanish wheel's bars begin.
constexpr float SLIDER_X = 150.0f, SLIDER_Y = 260.0f;
constexpr float SLIDER_FILL_X = SLIDER_X + 3.0f, SLIDER_FILL_Y = SLIDER_Y + 3.0f;
constexpr float SLIDER_FILL_WIDTH = 170.0f, SLIDER_FILL_HEIGHT = 10.0f;
constexpr float VALUE_X = SLIDER_X + 88.0f, VALUE_Y = 295.0f;
constexpr float VOLUME_ARROW_LEFT = SLIDER_X - 16.0f, VOLUME_ARROW_RIGHT = SLIDER_X + 192.0f;
constexpr float MODE_ARROW_SPREAD = 96.0f;
constexpr float QUESTION_Y = 340.0f, ANSWER_Y = 384.0f, YES_X = 96.0f, NO_X = 196.0f, QUESTION_X = 32.0f;
constexpr float MESSAGE_Y = 400.0f;
const COLOUR FILL_LEFT = {0.55f, 0.85f, 1.0f, 1.0f};
const COLOUR FILL_RIGHT = {0.1f, 0.45f, 0.85f, 1.0f};

// Per language table (English, French, German, Spanish, Italian): how
// much wider the wheel's bars are and how far the wheel moves left.
struct WHEEL_FIT {
    float widen, shift;
};
constexpr WHEEL_FIT WheelFits[] = {{1.0f, 0.0f}, {1.1f, 15.0f}, {1.55f, 66.0f}, {1.55f, 66.0f}, {1.24f, 20.0f}};

// A table number outside the list falls back to the first row, which leaves the wheel as it is:
// 1.0 wide and not moved.
WHEEL_FIT WheelFit()
{
    const int table = StringTable.current;
    return table >= 0 && table < int(sizeof WheelFits / sizeof WheelFits[0]) ? WheelFits[table] : WheelFits[0];
}

VIDEO_CARD* FirstCard()
{
    return VideoCards[0];
}

bool Held(int digital, int analog)
{
    return GameInput.GetAnalog(digital) != 0.0f || GameInput.GetAnalog(analog) != 0.0f;
}

// Both actions are queried on every call; a plain || between the two calls would skip the second
// once the first was pressed.
bool PressedEither(int digital, int analog)
{
    const bool a = GameInput.Pressed(digital);
    const bool b = GameInput.Pressed(analog);
    return a || b;
}

bool IsVolume(int item)
{
    return item == OPTIONS_ITEM_MUSIC || item == OPTIONS_ITEM_EFFECTS;
}

bool IsMode(int item)
{
    return item == OPTIONS_ITEM_RESOLUTION || item == OPTIONS_ITEM_DEPTH;
}

} // namespace

bool ApplyDisplayMode(VIDEO_CARD& card, int mode)
{
    if (mode < 0 || mode >= card.GetModeCount() || !card.settings) return false;
    // Copied: the card's mode list may grow (and move) while it sets the mode.
    const D3DDISPLAYMODE chosen = card.GetDisplayMode(mode);
    const int bits = card.GetMode(mode).bitsPerPixel;
    CONFIG_VID& settings = *card.settings;
    // TrySetVideoMode is given no mode: the request goes through the settings. They are therefore
    // overwritten before the try, and their old values are kept here for a refusal.
    const int32_t width = settings.Width, height = settings.Height, depth = settings.BitsPerPixel;
    settings.Width = int32_t(chosen.Width);
    settings.Height = int32_t(chosen.Height);
    settings.BitsPerPixel = bits;
    if (card.TrySetVideoMode()) {
        // On the disk at once: a run that ends badly later keeps the mode.
        settings.Save();
        SaveSettingsFiles();
        return true;
    }
    Log("MENU_OPTIONS, %ux%u at %d bits refused; %dx%d at %d bits kept\n", chosen.Width, chosen.Height, bits, width,
        height, depth);
    // The old values have to be back in the settings before the mode is set again, or the refused
    // one would be asked for once more. The saving above is not reached on this path.
    settings.Width = width;
    settings.Height = height;
    settings.BitsPerPixel = depth;
    card.SetVideoMode();
    return false;
}

MENU_OPTIONS::MENU_OPTIONS() = default;

void MENU_OPTIONS::Activate()
{
    // The volumes are held twice: values[] moves with the sliders, while savedMusic and
    // savedEffects stay as they were at activation.
    values[OPTIONS_ITEM_MUSIC] = savedMusic = SaveData.musicVolume;
    values[OPTIONS_ITEM_EFFECTS] = savedEffects = SaveData.effectsVolume;
    // The mode is held as its index in the card's list, stored as a float like the volumes. The
    // depth row has no value of its own and shares this index.
    values[OPTIONS_ITEM_RESOLUTION] = FirstCard() ? float(FirstCard()->modeIndex) : 0.0f;
    askingReset = false;
    resetChoice = 1;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    leftArrow.angle = 4.712389f;
    rightArrow.angle = PI / 2.0f;
}

void MENU_OPTIONS::LoadAtBlack()
{
    MenuBackground = OPTIONS_BACKGROUND;
}

void MENU_OPTIONS::ApplyVolumes()
{
    SaveData.musicVolume = values[OPTIONS_ITEM_MUSIC];
    SaveData.effectsVolume = values[OPTIONS_ITEM_EFFECTS];
    MenuController.SetMusicVolume(1.0f);
}

bool MENU_OPTIONS::ApplyChosenMode()
{
    VIDEO_CARD* card = FirstCard();
    const int chosen = int(values[OPTIONS_ITEM_RESOLUTION]);
    // No card, or a mode the card already has, counts as success, so Accept can go on to close the
    // screen.
    if (!card || chosen == card->modeIndex) return true;
    if (ApplyDisplayMode(*card, chosen)) return true;
    // After a refusal the row shows the card's own mode again, so a second accept with nothing
    // else picked finds no change to make and closes the screen.
    values[OPTIONS_ITEM_RESOLUTION] = float(card->modeIndex);
    refusedMessage = MODE_REFUSED_MESSAGE_TIME;
    return false;
}

void MENU_OPTIONS::Update(bool isActive, float dt)
{
    OptionsItems.count = OPTIONS_ITEMS;
    // The message runs down ahead of the active check, so it also expires while this screen is not
    // the active one.
    refusedMessage = refusedMessage > dt ? refusedMessage - dt : 0.0f;
    if (!isActive) return;
    if (askingReset) {
        UpdateQuestion();
        return;
    }
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    if (PressedEither(GAME_ACTION_UP, GAME_ACTION_ANALOG_UP)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        upArrow.Flash();
        --selection;
    }
    if (PressedEither(GAME_ACTION_DOWN, GAME_ACTION_ANALOG_DOWN)) {
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        downArrow.Flash();
        ++selection;
    }
    // Wraps both ways: up from row 0 gives -1 and then 6, down from row 6 gives 7 and then 0. This
    // must come before selection is used as an index below.
    selection = (selection % OPTIONS_ITEMS + OPTIONS_ITEMS) % OPTIONS_ITEMS;
    if (IsVolume(selection)) UpdateVolume(dt);
    if (IsMode(selection)) {
        if (PressedEither(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT)) StepMode(-1);
        if (PressedEither(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT)) StepMode(+1);
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        Accept();
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        // Slider changes are already in SaveData and in the music, so the old volumes have to be
        // written over them. A mode that was only picked has not reached the card and needs no
        // undoing.
        values[OPTIONS_ITEM_MUSIC] = savedMusic;
        values[OPTIONS_ITEM_EFFECTS] = savedEffects;
        ApplyVolumes();
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_OPTIONS::UpdateQuestion()
{
    // Yes is 0 on the left and no is 1 on the right; the choice stops at both ends without a
    // sound.
    if (PressedEither(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT) && resetChoice > 0) {
        resetChoice = 0;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
    }
    if (PressedEither(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT) && resetChoice < 1) {
        resetChoice = 1;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
    }
    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        askingReset = false;
        // A confirmed reset takes effect here, without waiting for Accept: both volumes go to 1,
        // and the mode nearest to 800 by 600 at 32 bits is put on the card. If the card refuses
        // it, ApplyChosenMode returns the value to the current mode and raises the message, while
        // the volumes are still reset.
        if (resetChoice == 0) {
            values[OPTIONS_ITEM_MUSIC] = values[OPTIONS_ITEM_EFFECTS] = 1.0f;
            VIDEO_CARD* card = FirstCard();
            int mode = 0, depthFormat = 0;
            if (card && card->GetModeCount() > 0) {
                card->FindNearestMode(DEFAULT_MODE_WIDTH, DEFAULT_MODE_HEIGHT, DEFAULT_MODE_BITS, 0, &mode,
                                      &depthFormat);
                values[OPTIONS_ITEM_RESOLUTION] = float(mode);
                ApplyChosenMode();
            }
            ApplyVolumes();
        }
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        askingReset = false;
        MenuController.PlaySound(MENU_SOUND_BACK);
    }
}

// Held left or right moves the volume a whole scale a second; the first
// press sounds (the refusal sound at the end of the scale).
void MENU_OPTIONS::UpdateVolume(float dt)
{
    float& value = values[selection];
    const bool leftPressed = PressedEither(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT);
    const bool rightPressed = PressedEither(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT);
    const bool left = Held(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT);
    const bool right = Held(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT);
    // The sound is chosen from the value before this frame's change, so only a press made at the
    // very end of the scale gives the refusal sound.
    if (leftPressed) MenuController.PlaySound(value <= 0.0f ? MENU_SOUND_BACK : MENU_SOUND_TOGGLE);
    if (rightPressed) MenuController.PlaySound(value >= 1.0f ? MENU_SOUND_BACK : MENU_SOUND_TOGGLE);
    if (left) {
        leftArrow.Flash();
        value -= dt;
    }
    if (right) {
        rightArrow.Flash();
        value += dt;
    }
    value = Clamp(value, 0.0f, 1.0f);
    ApplyVolumes();
}

void MENU_OPTIONS::StepMode(int direction)
{
    VIDEO_CARD* card = FirstCard();
    if (!card || card->GetModeCount() == 0) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    const int current = Clamp(int(values[OPTIONS_ITEM_RESOLUTION]), 0, card->GetModeCount() - 1);
    int next;
    // Both rows move one shared index through the card's single mode list; only the search
    // differs, by size on the resolution row and by bit depth on the other. A step on one row can
    // therefore change what the other shows.
    if (selection == OPTIONS_ITEM_RESOLUTION)
        next = direction < 0 ? card->FindSmallerMode(current) : card->FindLargerMode(current);
    else
        next = direction < 0 ? card->FindShallowerMode(current) : card->FindDeeperMode(current);
    // An unchanged index means there is no further mode that way; the choice stays and only the
    // refusal sound plays.
    if (next == current) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    (direction < 0 ? leftArrow : rightArrow).Flash();
    values[OPTIONS_ITEM_RESOLUTION] = float(next);
    MenuController.PlaySound(MENU_SOUND_TOGGLE);
}

void MENU_OPTIONS::Accept()
{
    switch (selection) {
    // The question opens with no chosen, so pressing accept twice in a row resets nothing.
    case OPTIONS_ITEM_DEFAULTS:
        askingReset = true;
        resetChoice = 1;
        return;
    case OPTIONS_ITEM_KEYS:
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        MenuController.Push(new MENU_KEYMAPPINGS, FADE_BLACK);
        return;
    case OPTIONS_ITEM_CREDITS:
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        OpenScreen(SCREEN_CREDITS, FADE_BLACK);
        return;
    // The volume and mode rows all come here: accept on any of them keeps every setting, not just
    // the selected row's.
    default: break;
    }
    SaveData.musicVolume = values[OPTIONS_ITEM_MUSIC];
    SaveData.effectsVolume = values[OPTIONS_ITEM_EFFECTS];
    // A refused mode keeps the screen up with its message; the volumes
    // are kept either way.
    if (!ApplyChosenMode()) return;
    // When a save is wanted, the save flow takes this screen's place and is not pushed on top of
    // it.
    if (SaveWanted)
        MenuController.Replace(new MENU_SAVE(SAVE_FLOW_PUSHED), FADE_BLACK);
    else
        MenuController.Back(FADE_BACKGROUND);
}

void MENU_OPTIONS::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, 14, 0, faded);

    const WHEEL_FIT fit = WheelFit();
    MENU_WHEEL wheel;
    wheel.x0 = 427.0f - fit.shift;
    wheel.y0 = 195.0f;
    wheel.barWiden = fit.widen;
    wheel.count = OptionsItems.count;
    wheel.selection = selection;
    wheel.textIds = OptionsItems.textIds;
    wheel.upArrow = &upArrow;
    wheel.downArrow = &downArrow;
    DrawWheel(wheel, a);

    DrawValue(a);
    DrawHighlightBar(158.0f, a);
    PrintTextId(FONT_30, 378.0f, 156.0f, OptionsItems.textIds[selection], 14, FONT_ALIGN_RIGHT, faded);

    DrawFooterStrip(a);
    PrintTextId(FONT_15, 50.0f, 439.0f, HEADING_TEXT, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, OpaqueWhite());
    if (askingReset) DrawQuestion(a);
    if (refusedMessage > 0.0f)
        PrintTextId(FONT_15, QUESTION_X, MESSAGE_Y, MODE_REFUSED_TEXT, 13, FONT_ALIGN_MIDDLE | FONT_SHADOW,
                    COLOUR_ARGB(1.0f, 0.6f, 0.5f, a));
}

void MENU_OPTIONS::DrawValue(float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    if (IsVolume(selection)) {
        const float value = Clamp(values[selection], 0.0f, 1.0f);
        DrawMenuSprite(SLIDER_SPRITE, SLIDER_X, SLIDER_Y, 15, faded);
        // The filled part as two quads: light to the middle of the fill,
        // deeper from there to its end.
        const float end = SLIDER_FILL_X + SLIDER_FILL_WIDTH * value, middle = (SLIDER_FILL_X + end) * 0.5f;
        // At half volume the fill ends at 153 + 85 = 238 and the two colours meet at 195.5. mid
        // carries the lower edge for the first quad; the second takes its top from the first
        // corner.
        const VECTOR2 from = Layout(SLIDER_FILL_X, SLIDER_FILL_Y), mid = Layout(middle, SLIDER_FILL_Y + SLIDER_FILL_HEIGHT);
        const VECTOR2 to = Layout(end, SLIDER_FILL_Y + SLIDER_FILL_HEIGHT);
        if (value > 0.0f) {
            USER_INTERFACE::FillRect(from.x, from.y, mid.x, mid.y, 14,
                                     COLOUR_ARGB(FILL_LEFT.r, FILL_LEFT.g, FILL_LEFT.b, a));
            USER_INTERFACE::FillRect(mid.x, from.y, to.x, to.y, 14,
                                     COLOUR_ARGB(FILL_RIGHT.r, FILL_RIGHT.g, FILL_RIGHT.b, a));
        }
        DrawMenuSprite(KNOB_SPRITE, end - 4.0f, SLIDER_Y - 2.0f, 13, faded);
        PlaceArrow(leftArrow, VOLUME_ARROW_LEFT, SLIDER_Y + 8.0f, a);
        PlaceArrow(rightArrow, VOLUME_ARROW_RIGHT, SLIDER_Y + 8.0f, a);
        return;
    }
    VIDEO_CARD* card = FirstCard();
    if (!IsMode(selection) || !card || card->GetModeCount() == 0) return;
    // The same index and clamp as in StepMode, so the text shows the mode that the next step
    // starts from.
    const int mode = Clamp(int(values[OPTIONS_ITEM_RESOLUTION]), 0, card->GetModeCount() - 1);
    char text[32];
    if (selection == OPTIONS_ITEM_RESOLUTION)
        std::snprintf(text, sizeof text, "%ux%u", card->GetDisplayMode(mode).Width, card->GetDisplayMode(mode).Height);
    else
        std::snprintf(text, sizeof text, "%d", card->GetMode(mode).bitsPerPixel);
    PrintText(FONT_30, VALUE_X, VALUE_Y, text, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW, faded);
    // The arrows stand at 142 and 334 even at the ends of the list, where only the sound tells
    // that a step was refused.
    PlaceArrow(leftArrow, VALUE_X - MODE_ARROW_SPREAD, VALUE_Y, a);
    PlaceArrow(rightArrow, VALUE_X + MODE_ARROW_SPREAD, VALUE_Y, a);
}

void MENU_OPTIONS::DrawQuestion(float a)
{
    PrintTextId(FONT_30, QUESTION_X, QUESTION_Y, QUESTION_TEXT, 14, FONT_ALIGN_MIDDLE | FONT_SHADOW, FadedWhite(a));
    const COLOUR_ARGB chosen = FadedWhite(a), other = COLOUR_ARGB(0.8f, 0.8f, 0.8f, a);
    PrintTextId(FONT_30, YES_X, ANSWER_Y, YES_TEXT, 6, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW,
                resetChoice == 0 ? chosen : other);
    PrintTextId(FONT_30, NO_X, ANSWER_Y, NO_TEXT, 6, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE | FONT_SHADOW,
                resetChoice == 1 ? chosen : other);
}
