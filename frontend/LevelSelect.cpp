/*
 * Lets the player choose a theme and level, then starts the game loader or opens the records.
 * Activate copies the choice from Game into the screen's own theme and level, and Update steps
 * only these copies. They go back to Game when an open theme is accepted, so leaving with back
 * keeps the earlier theme and level. Draw reads the same copies, so the pictures, lock and
 * difficulty follow each step.
 */
#include "frontend/LevelSelect.h"

#include "core/Maths.h"
#include "frontend/ArcadeMenu.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "ui/MenuLayout.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"
#include "render/sprites/Language.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Indexed by row, for the wheel and for the selected label alike, so the order must match the
// LEVEL_ROW values.
constexpr int ROW_TEXTS[LEVEL_ROWS] = {74, 75, 80}; // theme, level, records
constexpr int HEADING_TEXT = 58;
constexpr int LOCKED_TEXT = 120;
constexpr int DIFFICULTY_TEXT = 62;
// The theme is added to this: themes 0 to 7 use texts 64 to 71, right up to the footer's 72. The
// pictures from sprite 13 work likewise, up to 20.
constexpr int THEME_NAME_TEXT = 64;
constexpr int GAME_TYPE_TEXT = 19;
constexpr int FOOTER_BACK_TEXT = 72;
constexpr int FOOTER_PLAY_TEXT = 73;
constexpr int THEME_PICTURE_SPRITE = 13;
constexpr int PIP_FILLED_SPRITE = 31;
constexpr int PIP_EMPTY_SPRITE = 32;
// The theme box's picture (200 × 100 from its corner): the difficulty's
// caption and pips stand on a plate across its upper half, its name on a
// strip under it.
constexpr float THEME_BOX_X = 153.0f, THEME_BOX_Y = 228.0f;
constexpr float PICTURE_WIDTH = 200.0f, PICTURE_HEIGHT = 100.0f;
constexpr float PLATE_INSET = 2.0f, PLATE_HEIGHT = 50.0f;
constexpr float PIPS_X = 221.0f, PIPS_Y = 236.0f, PIP_STEP = 20.0f;
// Lower layers lie in front: the picture is behind the plate, and the plate behind its caption and
// pips.
constexpr int PICTURE_LAYER = 15, PLATE_LAYER = 14, PLATE_TEXT_LAYER = 13;
// The heading stops short of the preview picture at the top right; a longer
// one is printed smaller.
constexpr float HEADING_X = 7.0f, PREVIEW_X = 414.0f, HEADING_GAP = 8.0f;
// Draw uses this to move the wheel 10 to the left and make its bars a tenth wider.
bool GermanTable() { return StringTable.current == 2; }

} // namespace

void MENU_LEVEL_SELECT::Activate()
{
    row = LEVEL_ROW_THEME;
    Game.tournament = false;
    // A bowling lane or another special theme (or anything a stale choice
    // left outside the table) starts from the first level.
    const bool inTable = Game.theme >= 0 && Game.theme <= LAST_THEME && Game.level >= 0 &&
                         Game.level <= LAST_LEVEL;
    // The two stand or fall together: theme 3 with level 9 gives theme 0 and level 0, not theme 3
    // with a corrected level. Draw adds both to text and sprite numbers, so neither may leave its
    // range.
    theme = inTable ? Game.theme : 0;
    level = inTable ? Game.level : 0;
    upArrow.angle = 0.0f;
    downArrow.angle = PI;
    // Three quarters of a turn in radians; the four arrows are a quarter turn apart.
    leftArrow.angle = 4.712389f;
    rightArrow.angle = PI / 2.0f;
}

// Moves value by one and doesn't wrap. The limit itself is allowed: level 4 steps right to 5, and
// a further step is refused with the back sound and no flash. As value is a reference, the
// caller's theme or level changes directly.
void MENU_LEVEL_SELECT::Step(int32_t& value, int32_t limit, int direction)
{
    const bool refused = direction < 0 ? value <= 0 : value >= limit;
    if (refused) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        return;
    }
    MenuController.PlaySound(MENU_SOUND_TOGGLE);
    (direction < 0 ? leftArrow : rightArrow).Flash();
    value += direction;
}

void MENU_LEVEL_SELECT::Update(bool isActive, float dt)
{
    // An inactive screen takes no input. It asks for its background only while some of it is
    // visible, so at alpha 0 it leaves MenuBackground alone.
    if (!isActive) {
        if (MenuController.GetFadeAlpha() > 0.0f) MenuBackground = 1;
        return;
    }
    // Flashes run down before the input is read, so one started by this update's press keeps its
    // full length.
    for (MENU_ARROW* arrow : {&upArrow, &downArrow, &leftArrow, &rightArrow}) CountDownFlash(*arrow, dt);
    StepWheel(row, LEVEL_ROWS, upArrow, downArrow);
    // The wheel has already stepped, so left and right act on the newly selected row.
    if (row != LEVEL_ROW_RECORDS) {
        int32_t& value = row == LEVEL_ROW_THEME ? theme : level;
        const int32_t limit = row == LEVEL_ROW_THEME ? LAST_THEME : LAST_LEVEL;
        if (GameInput.Pressed(GAME_ACTION_LEFT)) Step(value, limit, -1);
        if (GameInput.Pressed(GAME_ACTION_RIGHT)) Step(value, limit, +1);
    }

    if (GameInput.Pressed(GAME_ACTION_ACCEPT)) {
        // The records open for a locked theme too; the lock is tested only for starting a level.
        if (row == LEVEL_ROW_RECORDS) {
            OpenScreen(SCREEN_RECORDS, FADE_BACKGROUND, Game.type, theme, level);
            MenuController.PlaySound(MENU_SOUND_ACCEPT);
        } else if (!SaveData.IsFirstRowUnlocked(theme)) {
            MenuController.PlaySound(MENU_SOUND_BACK);
        } else {
            // The choice must be in Game before the loader is opened, because the loader's
            // arguments don't carry the theme or level.
            Game.theme = theme;
            Game.level = level;
            Game.currentPlayer = 0;
            OpenScreen(SCREEN_GAME_LOADER, FADE_BLACK, true);
            MenuController.PlaySound(MENU_SOUND_ACCEPT);
        }
    } else if (GameInput.Pressed(GAME_ACTION_BACK)) {
        MenuController.PlaySound(MENU_SOUND_BACK);
        MenuController.Back(FADE_BACKGROUND);
    }
}

void MENU_LEVEL_SELECT::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    const bool open = SaveData.IsFirstRowUnlocked(theme);

    // The width left for the heading is 414 - 8 - 7 = 399.
    PrintTextIdFitted(FONT_60, HEADING_X, 46.0f, HEADING_TEXT, PREVIEW_X - HEADING_GAP - HEADING_X, 14, 0, faded);

    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, PREVIEW_X, 66.0f, 15, faded);
    if (!open) PrintTextId(FONT_15, 514.0f, 176.0f, LOCKED_TEXT, 14, FONT_ALIGN_CENTRE, faded);
    DrawLevelBox(587.0f, 136.0f, level, CHOSEN_LEVEL_BOX_SPRITE, FONT_30B, PLATE_LAYER, PLATE_TEXT_LAYER, faded);

    MENU_WHEEL wheel;
    wheel.x0 = GermanTable() ? 417.0f : 427.0f;
    wheel.y0 = 195.0f;
    wheel.barWiden = GermanTable() ? 1.1f : 1.0f;
    wheel.count = LEVEL_ROWS;
    wheel.selection = row;
    wheel.textIds = ROW_TEXTS;
    wheel.upArrow = &upArrow;
    wheel.downArrow = &downArrow;
    DrawWheel(wheel, a);

    // The theme box and the level boxes.
    DrawMenuSprite(THEME_PICTURE_SPRITE + theme, THEME_BOX_X, THEME_BOX_Y, PICTURE_LAYER, faded);
    // FillRect gets corners converted by Layout, while the sprite and text calls take menu
    // coordinates directly. The strip runs from y 332 to 346, so the name at 339 is in its middle.
    const VECTOR2 nameFrom = Layout(THEME_BOX_X, THEME_BOX_Y + PICTURE_HEIGHT + 4.0f);
    const VECTOR2 nameTo = Layout(THEME_BOX_X + PICTURE_WIDTH, THEME_BOX_Y + PICTURE_HEIGHT + 18.0f);
    USER_INTERFACE::FillRect(nameFrom.x, nameFrom.y, nameTo.x, nameTo.y, 15, NameStrip(a));
    PrintTextId(FONT_15B, 253.0f, 339.0f, THEME_NAME_TEXT + theme, 14, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, faded);
    // One pair of arrows serves both rows: it is placed here, 20 outside the picture's sides, and
    // again beside the level boxes. A flash therefore belongs to both places.
    PlaceArrow(leftArrow, 133.0f, 278.0f, a);
    PlaceArrow(rightArrow, 373.0f, 278.0f, a);
    for (int l = 0; l <= LAST_LEVEL; ++l) {
        const float x = 48.0f + 50.0f * float(l), y = 116.0f;
        DrawLevelCell(x, y, l, l == level, 15, 14, faded);
    }
    PlaceArrow(leftArrow, 32.0f, 136.0f, a);
    PlaceArrow(rightArrow, 360.0f, 136.0f, a);

    const VECTOR2 plateFrom = Layout(THEME_BOX_X + PLATE_INSET, THEME_BOX_Y + PLATE_INSET);
    // PLATE_HEIGHT counts from the picture's corner, not from the plate's inset top: the plate
    // runs from y 230 to 278 and is 48 high.
    const VECTOR2 plateTo = Layout(THEME_BOX_X + PICTURE_WIDTH - PLATE_INSET, THEME_BOX_Y + PLATE_HEIGHT);
    USER_INTERFACE::FillRect(plateFrom.x, plateFrom.y, plateTo.x, plateTo.y, PLATE_LAYER, NameStrip(a));
    PrintTextId(FONT_15, 277.0f, 258.0f, DIFFICULTY_TEXT, PLATE_TEXT_LAYER, FONT_ALIGN_CENTRE, faded);
    const int filled = DifficultyOf(theme, level);
    // The row of pips has a fixed length. A difficulty of 3 fills those at x 221, 241 and 261 and
    // leaves the rest empty.
    for (int i = 0; i < DIFFICULTY_PIPS; ++i)
        DrawMenuSprite(i < filled ? PIP_FILLED_SPRITE : PIP_EMPTY_SPRITE, PIPS_X + PIP_STEP * float(i), PIPS_Y,
                       PLATE_TEXT_LAYER, faded);

    DrawSelectedLabel(ROW_TEXTS[row], a);

    DrawFooterStrip(a);
    PrintTextId(FONT_15, 50.0f, 439.0f, GAME_TYPE_TEXT + Game.type, 14, FONT_ALIGN_MIDDLE, OpaqueWhite());
    // With a locked theme the play prompt is dropped and the back prompt takes its place at the
    // right edge.
    if (open) {
        PrintTextId(FONT_15, 480.0f, 439.0f, FOOTER_BACK_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
                    OpaqueWhite());
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_PLAY_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
                    OpaqueWhite());
    } else {
        PrintTextId(FONT_15, 600.0f, 439.0f, FOOTER_BACK_TEXT, 14, FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
                    OpaqueWhite());
    }
}
