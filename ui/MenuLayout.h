#pragma once
// Drawing in the menus' 640 × 480 layout space, scaled to the screen: menu
// sprites, texts of the menu fonts, the wheel of row labels that the main
// menu and the level select share, and the footer strip. The in-game
// overlays draw in the same space.
#include "core/Colour.h"
#include "core/Vector.h"
#include "ui/MenuArrow.h"
#include "render/sprites/SpriteBank.h"

#include <cstddef>
#include <cstdint>
#include <optional>

constexpr float LAYOUT_WIDTH = 640.0f;
constexpr float LAYOUT_HEIGHT = 480.0f;

VECTOR2 Layout(float x, float y);
VECTOR2 LayoutScale();
// White with alpha a (0..1).
COLOUR_ARGB FadedWhite(float a);
inline COLOUR_ARGB OpaqueWhite() { return COLOUR_ARGB(0xFFFFFFFFu); }
// The strip a theme's name is printed on in white: black at three quarters
// of alpha a (0..1).
COLOUR_ARGB NameStrip(float a);

// A sprite of bank placed by its pivot at a layout point, at the layout's
// scale with its width times widen.
void DrawLayoutSprite(SPRITE_BANK& bank, int index, float x, float y, int layer, COLOUR_ARGB colour,
                      float widen = 1.0f);
void DrawMenuSprite(int index, float x, float y, int layer, COLOUR_ARGB colour, float widen = 1.0f);
// A menu sprite's width in layout units; 0 when the bank lacks it.
float MenuSpriteWidth(int index);
// The same at size times the layout's scale.
void DrawLayoutSpriteScaled(SPRITE_BANK& bank, int index, float x, float y, int layer, COLOUR_ARGB colour, float size);
// The size class (0, 1, 2) a menu font is measured and printed in.
int FontSizeClass(int font);
// A menu font's text at a layout point, size times the layout's scale;
// nothing while the font is not loaded.
void PrintText(int font, float x, float y, const char* text, int layer, int flags, COLOUR_ARGB colour,
               float size = 1.0f);
void PrintTextId(int font, float x, float y, int id, int layer, int flags, COLOUR_ARGB colour, float size = 1.0f);
// A menu font's text's width in layout units at size 1; 0 while the font is
// not loaded.
float TextWidth(int font, const char* text);
// The same, printed smaller where the text would be wider than width layout
// units.
void PrintTextFitted(int font, float x, float y, const char* text, float width, int layer, int flags,
                     COLOUR_ARGB colour);
void PrintTextIdFitted(int font, float x, float y, int id, float width, int layer, int flags, COLOUR_ARGB colour);
// A menu font's text wrapped at spaces inside the layout box (x0, y0) to
// (x1, y1), aligned in it by flags.
void PrintBoxText(int font, float x0, float y0, float x1, float y1, const char* text, int layer, int flags,
                  COLOUR_ARGB colour);
void PrintBoxTextId(int font, float x0, float y0, float x1, float y1, int id, int layer, int flags,
                    COLOUR_ARGB colour);
// The highlight bar behind a screen's big label, sliding in from the left.
void DrawHighlightBar(float y, float alpha);
// The highlight bar of a wheel screen with the selected item's big label
// (a text id; none for -1) on it, right-aligned against the wheel.
void DrawSelectedLabel(int textId, float alpha);
// Sprite 3 stretched across the screen from y = 418, pushed down while the
// screen fades in.
void DrawFooterStrip(float alpha);

// Rows of labels, the row above the selection first and the selected one
// second; bars slide in from the right and labels from the left.
struct MENU_WHEEL {
    float x0 = 0.0f, y0 = 0.0f;
    float barWiden = 1.0f;
    int count = 0;
    int selection = 0;
    const int* textIds = nullptr; // count entries
    MENU_ARROW* upArrow = nullptr;
    MENU_ARROW* downArrow = nullptr;
    // The up and down arrows' colour; without one they fade with the screen.
    std::optional<COLOUR_ARGB> arrowColour;
};
// The list position row shows: (selection + count - 1 + row) mod count.
// (With row 1 it is the selection itself brought into 0..count-1.)
int WheelItemAt(int selection, int count, int row);
void DrawWheel(const MENU_WHEEL& wheel, float alpha);
// Up and down on a wheel: each press plays the toggle sound, flashes its
// arrow and moves the selection, which then wraps into 0..count-1. True
// when either was pressed.
bool StepWheel(int32_t& selection, int count, MENU_ARROW& upArrow, MENU_ARROW& downArrow);
// A flash counts down to 0.
void CountDownFlash(MENU_ARROW& arrow, float dt);

// An arrow drawn at a layout point in white with alpha (0..1).
void PlaceArrow(MENU_ARROW& arrow, float x, float y, float alpha);
// The arrows either side of a value valueWidth wide centred at (x, y): at
// leftX and rightX, or further out where the value is wider, so that they
// keep clear of it. An arrow that is null is not drawn.
void PlaceValueArrows(MENU_ARROW* left, MENU_ARROW* right, float x, float y, float valueWidth, float leftX,
                      float rightX, float alpha);

// A level's box, a menu sprite with its top-left corner at a layout point
// and the level's number (level + 1, mod 10) in its middle in font.
constexpr int LEVEL_BOX_SPRITE = 10;
constexpr int CHOSEN_LEVEL_BOX_SPRITE = 11;
constexpr float LEVEL_BOX_MIDDLE_X = 22.0f, LEVEL_BOX_MIDDLE_Y = 20.0f;
void DrawLevelBox(float x, float y, int level, int sprite, int font, int boxLayer, int textLayer, COLOUR_ARGB colour);
// One of a row of level cells: box 11 and Font30 when chosen, else box 10
// and Font30b.
void DrawLevelCell(float x, float y, int level, bool chosen, int boxLayer, int textLayer, COLOUR_ARGB colour);

// A time as the read-out prints it: m'ss"hh (-m'ss"hh below zero), or
// -'--"-- for no time (FLT_MAX, or one too long for its minutes to be
// written).
void FormatTime(float seconds, char* text, size_t size);
// A time in seconds as minutes'seconds"hundredths, or -'--"-- when it is
// no record (the largest float) or cannot be shown.
void FormatRecordTime(char* out, int size, float seconds);
