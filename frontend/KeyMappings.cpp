/*
 * Shows a two-column table of key bindings that can be read but not changed here. Draw walks
 * KeyMapRows once for each column and asks GameInput for that action's binding in the column's
 * slot, so the table follows the bindings as they are at each draw. The binding's code then picks
 * the key picture through IsWideKey, and PrintKeyName fits the name to that picture's face.
 */
#include "frontend/KeyMappings.h"

#include "core/Rectangle.h"
#include "game/input/GameInput.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/MenuLayout.h"
#include "render/Texture.h"

namespace {

constexpr int BACKDROP_SPRITE = 64;
constexpr int KEY_SPRITE = 65;
constexpr int WIDE_KEY_SPRITE = 66;
constexpr int HEADING_TEXT = 480; // + column
constexpr int PROMPT_TEXT = 325;
constexpr float HEADING_X[KEY_MAP_COLUMNS] = {90.0f, 390.0f};
// Above the first row (its keys reach up to 30).
constexpr float HEADING_Y = 14.0f, HEADING_SIZE = 0.8f;
constexpr float COLUMN_X = 58.0f, COLUMN_STEP = 300.0f;
constexpr float ROW_Y = 42.0f, ROW_STEP = 28.0f;
constexpr float LABEL_X = 62.0f;
constexpr float KEY_LEFT = 28.0f, KEY_UP = 12.0f;
// The key pictures' widths inside their edges: a name wider than that is
// printed smaller to fit.
constexpr float KEY_FACE = 40.0f, WIDE_KEY_FACE = 72.0f;
constexpr float PROMPT_X = 624.0f, PROMPT_Y = 450.0f, PROMPT_SLIDE = 80.0f;
constexpr int WIDE_KEYS[] = {28, 29, 42, 54, 157};

// A key's name in the middle of its picture, no wider than the face.
void PrintKeyName(const char* name, float left, float face, float y, COLOUR_ARGB colour)
{
    GAME_FONT& font = MenuController.fonts[FONT_15];
    if (font.spriteCount == 0) return;
    CurrentFontSize = FontSizeClass(FONT_15);
    VECTOR2 size;
    font.MeasureText(size, name);
    // Names are only ever shrunk: one 60 wide on the 40 face is printed at two thirds, one 30 wide
    // keeps its size.
    const float fit = size.x > face ? face / size.x : 1.0f;
    PrintText(FONT_15, left + KEY_LEFT * 0.25f + face * 0.5f, y, name, 13, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
              colour, fit);
}

} // namespace

// Within a column the rows with an action must come first, as Draw stops at the first
// KEY_MAP_NO_ACTION. The first column shows 16 rows and the second 13, which leaves its foot free
// for the prompt.
const KEY_MAP_ROW KeyMapRows[17] = {
    {{7, 7}, 482},   {{8, 8}, 483},   {{9, 9}, 484},   {{10, 10}, 485}, {{29, 29}, 486}, {{1, 1}, 487},
    {{33, 33}, 488}, {{34, 34}, 489}, {{28, 28}, 490}, {{20, 20}, 491}, {{21, 21}, 492}, {{22, 22}, 493},
    {{23, 23}, 494}, {{15, 38}, 495}, {{13, 38}, 496}, {{11, 38}, 497}, {{38, 38}, -1},
};

bool IsWideKey(int code)
{
    for (int wide : WIDE_KEYS)
        if (code == wide) return true;
    return false;
}

void MENU_KEYMAPPINGS::Update(bool isActive, float dt)
{
    (void)dt;
    if (isActive && GameInput.Pressed(GAME_ACTION_ACCEPT)) MenuController.Back(FADE_BLACK);
}

void MENU_KEYMAPPINGS::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const COLOUR_ARGB faded = FadedWhite(a);
    RECTANGLE screen;
    screen.Set(0.0f, 0.0f, ScreenWidth, ScreenHeight);
    MenuController.menuSprites.Draw(BACKDROP_SPRITE, screen, 15, faded);
    for (int c = 0; c < KEY_MAP_COLUMNS; ++c) {
        PrintTextId(FONT_30, HEADING_X[c], HEADING_Y, HEADING_TEXT + c, 14, FONT_ALIGN_MIDDLE, faded, HEADING_SIZE);
        const float x = COLUMN_X + COLUMN_STEP * float(c);
        // There is no check against the table's size, so its last row must end both columns.
        for (int row = 0; KeyMapRows[row].actions[c] != KEY_MAP_NO_ACTION; ++row) {
            ACTION_BINDING binding;
            GameInput.CopyBinding(&binding, KeyMapRows[row].actions[c], c);
            const char* name = BoundKeyName(binding);
            // A row without a key name keeps its place as a gap, since y comes from the row's
            // number.
            if (!name) continue;
            const float y = ROW_Y + ROW_STEP * float(row);
            PrintTextId(FONT_15, x + LABEL_X, y, KeyMapRows[row].labelText, 14, FONT_ALIGN_MIDDLE, faded);
            const bool wide = IsWideKey(binding.code);
            DrawMenuSprite(wide ? WIDE_KEY_SPRITE : KEY_SPRITE, x - KEY_LEFT, y - KEY_UP, 14, faded);
            PrintKeyName(name, x - KEY_LEFT, wide ? WIDE_KEY_FACE : KEY_FACE, y, faded);
        }
    }
    // The prompt rises into place with the fade: y is 530 at alpha 0, 490 at one half and 450 at
    // 1.
    PrintTextId(FONT_15, PROMPT_X, PROMPT_Y + (1.0f - a) * PROMPT_SLIDE, PROMPT_TEXT, 14,
                FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE, faded);
}
