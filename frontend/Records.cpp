/*
 * Shows one table of record times and lets the player walk through the levels and scroll the
 * places. The constructor folds theme and level into one running index, Update moves that index
 * and scroll through Step, and Draw splits the index again and has DrawRows ask SaveData for the
 * visible entries. No entry is kept between frames, so a new index or scroll shows at the next
 * draw. shownLevel and levelIndex must stay equal, because the theme comes from one and the level
 * from the other.
 */
#include "frontend/Records.h"

#include "core/Maths.h"
#include "core/Rectangle.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int HEADING_TEXT = 168;
constexpr int PANEL_TEXT = 169;
constexpr int NEXT_TEXT = 170;
// The first of a run of texts: the theme's number is added to it. CATEGORY_TEXT and
// THEME_PICTURE_SPRITE are used the same way, so their runs must keep the order of the categories
// and themes.
constexpr int THEME_NAME_TEXT = 64;
constexpr int CATEGORY_TEXT = 19;
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int PLACE_SPRITE = 10;
constexpr int LEVEL_SPRITE = 11;
constexpr int NAME_PLATE_SPRITE = 29;
// A row's name plate, narrowed, and the name on it as far in from either end.
constexpr float NAME_PLATE_X = 56.0f, NAME_PLATE_WIDEN = 0.6f, NAME_X = 67.0f;
constexpr int TIME_PLATE_SPRITE = 30;
constexpr int FRAME_SPRITE = 3;
// Below the heading's letters, which reach down past y 86.
constexpr float TITLE_BAR_Y = 124.0f;
// The frame stands out round the title bar, behind it.
constexpr float FRAME_MARGIN = 3.0f;
// A higher layer lies further back: the frame at 16 is behind the plates at 15, and those are
// behind the text at 14.
constexpr int FRAME_LAYER = 16;
// The rows' times end short of the level panel, which reaches down beside
// the first of them.
constexpr float ROWS_X = 40.0f, ROWS_Y = 175.0f, ROW_STEP = 45.0f, ROW_SLIDE = 440.0f;
constexpr float TIME_PLATE_X = 232.0f, TIME_PLATE_WIDEN = 0.48f, TIME_RIGHT = 352.0f;
constexpr float ARROWS_X = 62.0f, UP_ARROW_Y = 164.0f, DOWN_ARROW_Y = 403.0f;
constexpr float LEFT_ARROW_X = 406.0f, RIGHT_ARROW_X = 622.0f, LEVEL_ARROWS_Y = 75.0f;
constexpr float PICTURE_X = 414.0f, PICTURE_Y = 66.0f;
constexpr float PANEL_X0 = 404.0f, PANEL_Y0 = 40.0f, PANEL_X1 = 632.0f, PANEL_Y1 = 220.0f;
constexpr float TITLE_BAR_SLIDE = 390.0f;
const COLOUR PANEL_EDGE = {0.1f, 0.16f, 0.3f, 0.85f};
const COLOUR PANEL_MIDDLE = {0.2f, 0.32f, 0.55f, 0.85f};

COLOUR_ARGB Faded(const COLOUR& c, float a)
{
    return COLOUR_ARGB(c.r, c.g, c.b, c.a * a);
}

} // namespace

// The index is theme * LEVELS_PER_THEME + level. Just the sum is checked, so a level past the end
// of its theme runs on into the next one.
MENU_VIEW_RECORDS::MENU_VIEW_RECORDS(int category, int theme, int level)
    : category(category < 0 ? 0 : category),
      shownLevel(theme * LEVELS_PER_THEME + level),
      levelIndex(theme * LEVELS_PER_THEME + level)
{
    // An index outside 0..RECORDS_LAST_LEVEL falls back to the first level, in both members at
    // once.
    if (levelIndex < 0 || levelIndex > RECORDS_LAST_LEVEL) shownLevel = levelIndex = 0;
    // The parameter hides the member here, so this-> is needed to correct the stored value.
    if (this->category >= RECORD_GAME_TYPES) this->category = 0;
    downArrow.angle = PI;
    leftArrow.angle = 3.0f * PI / 2.0f;
    rightArrow.angle = PI / 2.0f;
}

void MENU_VIEW_RECORDS::LoadAtBlack()
{
    if (MenuBackground != BACKGROUND_NONE) MenuBackground = BACKGROUND_NONE;
}

// Moves value by one within 0..last without wrapping. With scroll at 4 and last 4, a step of +1
// plays the back sound and leaves 4; a step of -1 gives 3. The arrow flashes even when the step is
// refused, and a null arrow means no flash.
void MENU_VIEW_RECORDS::Step(int32_t& value, int32_t last, int direction, MENU_ARROW* arrow)
{
    if (arrow) arrow->Flash();
    const bool refused = direction < 0 ? value <= 0 : value >= last;
    if (refused) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    MenuController.PlaySound(MENU_SOUND_TOGGLE);
    value += direction;
}

void MENU_VIEW_RECORDS::Update(bool isActive, float dt)
{
    // While another screen is active no input is read and the flashes stand still. Background 1 is
    // put back as long as the fade is above zero, since LoadAtBlack switched the background off.
    if (!isActive) {
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    // Both actions are read before they are combined, so a press of the first does not skip the
    // call for the second.
    auto pressed = [](int digital, int analog) {
        const bool a = GameInput.Pressed(digital);
        const bool b = GameInput.Pressed(analog);
        return a || b;
    };
    if (pressed(GAME_ACTION_UP, GAME_ACTION_ANALOG_UP)) Step(scroll, RECORDS_LAST_SCROLL, -1, &upArrow);
    if (pressed(GAME_ACTION_DOWN, GAME_ACTION_ANALOG_DOWN)) Step(scroll, RECORDS_LAST_SCROLL, +1, &downArrow);
    if (pressed(GAME_ACTION_LEFT, GAME_ACTION_ANALOG_LEFT)) {
        Step(levelIndex, RECORDS_LAST_LEVEL, -1, nullptr);
        // Keeps the theme in step with the level. Without this, crossing into another theme would
        // show the new level number under the old theme and fetch the wrong table.
        shownLevel = levelIndex;
    }
    if (pressed(GAME_ACTION_RIGHT, GAME_ACTION_ANALOG_RIGHT)) {
        Step(levelIndex, RECORDS_LAST_LEVEL, +1, nullptr);
        shownLevel = levelIndex;
    }
    if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_ACCEPT);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_VIEW_RECORDS::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    const int theme = shownLevel / LEVELS_PER_THEME, level = levelIndex % LEVELS_PER_THEME;
    PrintTextId(FONT_60, 7.0f, 46.0f, HEADING_TEXT, 14, 0, faded);

    // The level panel: its caption, the theme's picture and name, the level.
    RECTANGLE panel;
    const VECTOR2 from = Layout(PANEL_X0, PANEL_Y0), to = Layout(PANEL_X1, PANEL_Y1);
    panel.Set(from.x, from.y, to.x, to.y);
    USER_INTERFACE::DrawGradientRect(panel, 16, Faded(PANEL_EDGE, a), 0.5f, Faded(PANEL_MIDDLE, a),
                                     Faded(PANEL_EDGE, a));
    PrintTextId(FONT_15B, PANEL_X1 - 6.0f, PANEL_Y0 + 12.0f, PANEL_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
                faded);
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, PICTURE_X, PICTURE_Y, 15, faded);
    // The band runs from 104 to 122 below the picture's top and is 200 wide, so the theme name
    // centred at +100, +113 sits in its middle.
    const VECTOR2 bandFrom = Layout(PICTURE_X, PICTURE_Y + 104.0f), bandTo = Layout(PICTURE_X + 200.0f, PICTURE_Y + 122.0f);
    USER_INTERFACE::FillRect(bandFrom.x, bandFrom.y, bandTo.x, bandTo.y, 15, NameStrip(a));
    PrintTextId(FONT_15, PICTURE_X + 100.0f, PICTURE_Y + 113.0f, THEME_NAME_TEXT + theme, 14,
                FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    DrawLevelBox(PICTURE_X + 158.0f, PICTURE_Y + 58.0f, level, LEVEL_SPRITE, FONT_30B, 14, 13, faded);
    // An arrow is drawn just where Step would accept a move that way: no left arrow at level 0, no
    // right one at the last level. The scroll arrows below follow the same rule.
    if (levelIndex > 0) PlaceArrow(leftArrow, LEFT_ARROW_X, LEVEL_ARROWS_Y, a);
    if (levelIndex < RECORDS_LAST_LEVEL) PlaceArrow(rightArrow, RIGHT_ARROW_X, LEVEL_ARROWS_Y, a);

    if (scroll > 0) PlaceArrow(upArrow, ARROWS_X, UP_ARROW_Y, a);
    DrawRows(a);
    if (scroll < RECORDS_LAST_SCROLL) PlaceArrow(downArrow, ARROWS_X, DOWN_ARROW_Y, a);

    // The category on the title bar in its frame.
    DrawHighlightBar(TITLE_BAR_Y, a);
    // The frame slides in from the left with the fade: its bar edge is at 6 - 390 = -384 at fade
    // 0, at -189 half way and at 6 when fully shown.
    const float barX = 6.0f - (1.0f - a) * TITLE_BAR_SLIDE;
    RECTANGLE frame;
    const VECTOR2 frameFrom = Layout(barX - FRAME_MARGIN, TITLE_BAR_Y - FRAME_MARGIN);
    const VECTOR2 frameTo = Layout(barX + HIGHLIGHT_BAR_WIDTH + FRAME_MARGIN,
                                   TITLE_BAR_Y + HIGHLIGHT_BAR_HEIGHT + FRAME_MARGIN);
    frame.Set(frameFrom.x, frameFrom.y, frameTo.x, frameTo.y);
    MenuController.menuSprites.Draw(FRAME_SPRITE, frame, FRAME_LAYER, faded);
    PrintTextId(FONT_30, 378.0f, TITLE_BAR_Y + HIGHLIGHT_BAR_HEIGHT * 0.5f, CATEGORY_TEXT + category, 14,
                FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);

    PrintTextId(FONT_15, 16.0f, 458.0f, HEADING_TEXT, 14, FONT_ALIGN_MIDDLE, faded);
    PrintTextId(FONT_15, 624.0f, 458.0f, NEXT_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
}

void MENU_VIEW_RECORDS::DrawRows(float a)
{
    const COLOUR_ARGB faded = FadedWhite(a);
    const int theme = shownLevel / LEVELS_PER_THEME, level = levelIndex % LEVELS_PER_THEME;
    // At fade 0 the rows start at 40 - 440 = -400, which puts even the right edge of the times at
    // -48, off the screen; at fade 1 they rest at 40.
    const float x = ROWS_X - (1.0f - a) * ROW_SLIDE;
    for (int i = 0; i < RECORDS_SHOWN; ++i) {
        // Places count from 0 and are printed from 1. With scroll 4 the five rows are places 4..8,
        // shown as 5 to 9, so RECORDS_LAST_SCROLL has to change along with RECORDS_SHOWN.
        const int place = scroll + i;
        const RECORD_ENTRY* entry = SaveData.GetRecord(category, theme, level, place);
        const float y = ROWS_Y + ROW_STEP * float(i);
        char text[32];
        std::snprintf(text, sizeof text, "%d", place + 1);
        DrawMenuSprite(PLACE_SPRITE, x, y, 15, faded);
        PrintText(FONT_30, x + 22.0f, y + 20.0f, text, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
        DrawMenuSprite(NAME_PLATE_SPRITE, x + NAME_PLATE_X, y + 2.0f, 15, faded, NAME_PLATE_WIDEN);
        char name[RECORD_NAME_BYTES + 1] = {};
        // A place without an entry keeps the empty name. The precision ends the copy after
        // RECORD_NAME_BYTES - 1 characters, even if the stored name has no terminator.
        if (entry) std::snprintf(name, sizeof name, "%.*s", RECORD_NAME_BYTES - 1, entry->name);
        // A name of wide letters is drawn smaller to stay on its plate.
        PrintTextFitted(FONT_30B, x + NAME_X, y + 20.0f, name,
                        MenuSpriteWidth(NAME_PLATE_SPRITE) * NAME_PLATE_WIDEN - 2.0f * (NAME_X - NAME_PLATE_X), 14,
                        FONT_ALIGN_MIDDLE, faded);
        DrawMenuSprite(TIME_PLATE_SPRITE, x + TIME_PLATE_X, y + 2.0f, 15, faded, TIME_PLATE_WIDEN);
        // The buffer is reused once the place number has been printed. A missing entry passes the
        // largest float as its time, so FormatRecordTime must cope with that value.
        FormatRecordTime(text, int(sizeof text), entry ? entry->time : 3.4028235e38f);
        PrintText(FONT_30, x + TIME_RIGHT, y + 20.0f, text, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
    }
}
