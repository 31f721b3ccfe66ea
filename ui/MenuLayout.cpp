/*
 * Draws the shared pieces of the menus (sprites, text, wheels, arrows, level boxes) from positions
 * given in a fixed layout space, which Layout and LayoutScale turn into screen pixels. Sprites and
 * fonts come from MenuController, so its banks must be loaded for anything to show. Text sets
 * CurrentFontSize from the font before it measures or prints. Pieces that slide in take an alpha
 * that is 0 when they are fully out and 1 when they are in place. The time formatters at the end
 * only write into the caller's buffer.
 */
#include "ui/MenuLayout.h"

#include "core/Rectangle.h"
#include "ui/MenuController.h"
#include "ui/MenuHooks.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int FOOTER_SPRITE = 3;
constexpr float FOOTER_Y = 418.0f;
constexpr float FOOTER_SLIDE = 80.0f;
constexpr int WHEEL_BAR = 5;
constexpr int WHEEL_SELECTED_BAR = 6;
constexpr float WHEEL_ROW_STEP = 20.0f;
constexpr float WHEEL_BAR_SLIDE = 440.0f;
constexpr float HIGHLIGHT_BAR_X = 6.0f;
constexpr float HIGHLIGHT_BAR_SLIDE = 390.0f;
constexpr int WHEEL_BAR_LAYER = 15;
constexpr int WHEEL_TEXT_LAYER = 13;
constexpr float SELECTED_BAR_Y = 180.0f;
constexpr float SELECTED_LABEL_X = 386.0f, SELECTED_LABEL_Y = 179.0f;
constexpr int SELECTED_LABEL_LAYER = 14;
// The longest time shown: 9999 minutes.
constexpr float LONGEST_SHOWN_TIME = 9999.0f * 60.0f;
// From here on (FLT_MAX means no time) a time is shown as none.
constexpr float LONGEST_TIME = 1e15f;

} // namespace

int FontSizeClass(int font)
{
    switch (font) {
    case FONT_30:
    case FONT_30B: return 1;
    case FONT_60: return 2;
    default: return 0;
    }
}

VECTOR2 Layout(float x, float y)
{
    // The axes scale separately: x = LAYOUT_WIDTH lands on ScreenWidth and y = LAYOUT_HEIGHT on
    // ScreenHeight, so a screen of other proportions stretches the layout rather than leaving
    // borders.
    return VECTOR2(x * ScreenWidth / LAYOUT_WIDTH, y * ScreenHeight / LAYOUT_HEIGHT);
}

VECTOR2 LayoutScale()
{
    return VECTOR2(ScreenWidth / LAYOUT_WIDTH, ScreenHeight / LAYOUT_HEIGHT);
}

COLOUR_ARGB FadedWhite(float a)
{
    // Clamped so that a transition value that overshoots, such as 1.2 or -0.1, gives 1 or 0.
    float alpha = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    return COLOUR_ARGB(1.0f, 1.0f, 1.0f, alpha);
}

COLOUR_ARGB NameStrip(float a)
{
    float alpha = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    // Even at full alpha the strip stays a quarter see-through; an alpha of 0.5 gives 0.375.
    return COLOUR_ARGB(0.0f, 0.0f, 0.0f, alpha * 0.75f);
}

void DrawLayoutSprite(SPRITE_BANK& bank, int index, float x, float y, int layer, COLOUR_ARGB colour,
                      float widen)
{
    VECTOR2 scale = LayoutScale();
    // Only the width is stretched; the height keeps the layout scale.
    scale.x *= widen;
    bank.DrawRotated(index, Layout(x, y), layer, colour, scale, 0.0f);
}

void DrawMenuSprite(int index, float x, float y, int layer, COLOUR_ARGB colour, float widen)
{
    DrawLayoutSprite(MenuController.menuSprites, index, x, y, layer, colour, widen);
}

float MenuSpriteWidth(int index)
{
    const SPRITE* sprite = MenuController.menuSprites.GetSprite(index);
    // This is the sprite's own width, before LayoutScale; a missing sprite counts as 0 wide.
    return sprite ? float(sprite->width) : 0.0f;
}

void DrawLayoutSpriteScaled(SPRITE_BANK& bank, int index, float x, float y, int layer, COLOUR_ARGB colour, float size)
{
    VECTOR2 scale = LayoutScale();
    bank.DrawRotated(index, Layout(x, y), layer, colour, VECTOR2(scale.x * size, scale.y * size), 0.0f);
}

void PrintBoxText(int font, float x0, float y0, float x1, float y1, const char* text, int layer, int flags,
                  COLOUR_ARGB colour)
{
    GAME_FONT& f = MenuController.fonts[font];
    // A font with no sprites prints nothing and leaves CurrentFontSize as it was.
    if (f.spriteCount == 0) return;
    CurrentFontSize = FontSizeClass(font);
    const VECTOR2 from = Layout(x0, y0), to = Layout(x1, y1);
    RECTANGLE box;
    box.Set(from.x, from.y, to.x, to.y);
    f.PrintBox(box, text, layer, flags, colour, LayoutScale(), 0.0f);
}

void PrintBoxTextId(int font, float x0, float y0, float x1, float y1, int id, int layer, int flags,
                    COLOUR_ARGB colour)
{
    PrintBoxText(font, x0, y0, x1, y1, StringTable.GetString(id), layer, flags, colour);
}

void PrintText(int font, float x, float y, const char* text, int layer, int flags, COLOUR_ARGB colour, float size)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return;
    CurrentFontSize = FontSizeClass(font);
    VECTOR2 scale = LayoutScale();
    scale.x *= size;
    scale.y *= size;
    f.PrintString(Layout(x, y), text, layer, flags, colour, scale, 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}

void PrintTextId(int font, float x, float y, int id, int layer, int flags, COLOUR_ARGB colour, float size)
{
    PrintText(font, x, y, StringTable.GetString(id), layer, flags, colour, size);
}

float TextWidth(int font, const char* text)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return 0.0f;
    CurrentFontSize = FontSizeClass(font);
    VECTOR2 size;
    // No scale is passed in, so the result can be compared with widths in layout units, as
    // PrintTextFitted does.
    f.MeasureText(size, text);
    return size.x;
}

void PrintTextFitted(int font, float x, float y, const char* text, float width, int layer, int flags,
                     COLOUR_ARGB colour)
{
    const float measured = TextWidth(font, text);
    // Text is only ever shrunk, in both directions: 300 wide in a room of 200 prints at two
    // thirds, while shorter text keeps size 1. An unloaded font measures 0 and so never reaches
    // the division for a room of 0 or more.
    PrintText(font, x, y, text, layer, flags, colour, measured > width ? width / measured : 1.0f);
}

void PrintTextIdFitted(int font, float x, float y, int id, float width, int layer, int flags, COLOUR_ARGB colour)
{
    PrintTextFitted(font, x, y, StringTable.GetString(id), width, layer, flags, colour);
}

void DrawHighlightBar(float y, float alpha)
{
    // The bar slides in from the left: x is -384 at alpha 0 and 6 at alpha 1.
    USER_INTERFACE::DrawHighlightBar(Layout(HIGHLIGHT_BAR_X - (1.0f - alpha) * HIGHLIGHT_BAR_SLIDE, y),
                                     WHEEL_BAR_LAYER);
}

void DrawSelectedLabel(int textId, float alpha)
{
    DrawHighlightBar(SELECTED_BAR_Y, alpha);
    // A negative id draws the bar without a label.
    if (textId >= 0)
        PrintTextId(FONT_30, SELECTED_LABEL_X, SELECTED_LABEL_Y, textId, SELECTED_LABEL_LAYER, FONT_ALIGN_RIGHT,
                    FadedWhite(alpha));
}

void DrawFooterStrip(float alpha)
{
    const SPRITE* strip = MenuController.menuSprites.GetSprite(FOOTER_SPRITE);
    if (!strip) return;
    // The strip rises into place from y 498 at alpha 0 to 418 at alpha 1.
    VECTOR2 top = Layout(0.0f, FOOTER_Y + (1.0f - alpha) * FOOTER_SLIDE);
    RECTANGLE rect;
    // The strip covers the whole screen width whatever the sprite's own width; only its height
    // follows the layout scale.
    rect.Set(0.0f, top.y, ScreenWidth - 1.0f, top.y + strip->height * LayoutScale().y - 1.0f);
    MenuController.menuSprites.Draw(FOOTER_SPRITE, rect, WHEEL_BAR_LAYER, OpaqueWhite());
}

int WheelItemAt(int selection, int count, int row)
{
    if (count <= 0) return 0;
    // Row 1 is the selection and row 0 the item before it: with selection 0 of 5, rows 0, 1 and 2
    // show items 4, 0 and 1. The remainder takes the sign of the dividend, so a selection of -6
    // gives -2 for row 0, which the next line turns into 3.
    int at = (selection + count - 1 + row) % count;
    return at < 0 ? at + count : at;
}

void DrawWheel(const MENU_WHEEL& wheel, float alpha)
{
    // Bars come in from the right and texts from the left; they meet at alpha 1.
    const float barShift = (1.0f - alpha) * WHEEL_BAR_SLIDE;
    const float textShift = (1.0f - alpha) * LAYOUT_WIDTH; // the screen's width
    for (int row = 0; row < wheel.count; ++row) {
        const float y = wheel.y0 + WHEEL_ROW_STEP * float(row);
        const int id = wheel.textIds[WheelItemAt(wheel.selection, wheel.count, row)];
        // A wheel of one item has no row 1, so its only row counts as the selected one.
        const bool selected = row == 1 || wheel.count == 1;
        const float barX = selected ? wheel.x0 - 20.0f : wheel.x0;
        const float textX = selected ? wheel.x0 - 10.0f : wheel.x0 + 10.0f;
        DrawMenuSprite(selected ? WHEEL_SELECTED_BAR : WHEEL_BAR, barX + barShift, y, WHEEL_BAR_LAYER, OpaqueWhite(),
                       wheel.barWiden);
        PrintTextId(selected ? FONT_15B : FONT_15, textX - textShift, y + WHEEL_ROW_STEP * 0.5f, id,
                    WHEEL_TEXT_LAYER, FONT_ALIGN_MIDDLE, OpaqueWhite());
        if (!selected) continue;
        // Without a colour of its own the wheel fades its arrows with alpha, while bars and texts
        // stay opaque and only slide.
        const COLOUR_ARGB arrowColour = wheel.arrowColour.value_or(FadedWhite(alpha));
        for (MENU_ARROW* arrow : {wheel.upArrow, wheel.downArrow}) {
            if (!arrow) continue;
            // Both arrows hang on the selected row, one 10 units above its top and the other 27
            // below; either may be null.
            VECTOR2 at = Layout(wheel.x0 - 12.0f, arrow == wheel.upArrow ? y - 10.0f : y + 27.0f);
            arrow->x = at.x;
            arrow->y = at.y;
            arrow->colour = arrowColour.argb;
            arrow->Draw();
        }
    }
}

bool StepWheel(int32_t& selection, int count, MENU_ARROW& upArrow, MENU_ARROW& downArrow)
{
    bool moved = false;
    // Both directions are tested, so two presses in one frame cancel out in the selection but
    // still play two sounds, flash both arrows and return true.
    for (int direction : {-1, +1}) {
        if (!MenuActionPressed(direction < 0 ? MENU_ACTION_UP : MENU_ACTION_DOWN)) continue;
        MenuController.PlaySound(MENU_SOUND_TOGGLE);
        (direction < 0 ? upArrow : downArrow).Flash();
        selection += direction;
        moved = true;
    }
    // Row 1 maps a selection to itself, wrapped into range: of 5 items, -1 becomes 4 and 5 becomes
    // 0.
    if (count > 0) selection = WheelItemAt(selection, count, 1);
    return moved;
}

void CountDownFlash(MENU_ARROW& arrow, float dt)
{
    arrow.flash -= dt;
    // Held at 0 so that a long frame cannot leave a negative flash.
    if (arrow.flash < 0.0f) arrow.flash = 0.0f;
}

void PlaceArrow(MENU_ARROW& arrow, float x, float y, float alpha)
{
    VECTOR2 at = Layout(x, y);
    // The arrow stores screen pixels, not layout units, so it has to be placed again when the
    // screen size changes.
    arrow.x = at.x;
    arrow.y = at.y;
    arrow.colour = FadedWhite(alpha).argb;
    arrow.Draw();
}

void PlaceValueArrows(MENU_ARROW* left, MENU_ARROW* right, float x, float y, float valueWidth, float leftX,
                      float rightX, float alpha)
{
    // Half an arrow and a gap from the value's edges.
    constexpr float ARROW_ROOM = 14.0f;
    const float half = valueWidth * 0.5f;
    // leftX and rightX are the resting places, and a wide value pushes the arrows outwards. With x
    // 300 and leftX 250, a value 40 wide leaves the arrow at 250, but one 100 wide moves it to
    // 236.
    if (left) PlaceArrow(*left, std::min(leftX, x - half - ARROW_ROOM), y, alpha);
    if (right) PlaceArrow(*right, std::max(rightX, x + half + ARROW_ROOM), y, alpha);
}

void DrawLevelBox(float x, float y, int level, int sprite, int font, int boxLayer, int textLayer, COLOUR_ARGB colour)
{
    DrawMenuSprite(sprite, x, y, boxLayer, colour);
    char text[16];
    // Levels count from 0 and show one digit: level 0 reads 1, level 9 reads 0 and level 10 reads
    // 1 again.
    std::snprintf(text, sizeof text, "%d", (level + 1) % 10);
    PrintText(font, x + LEVEL_BOX_MIDDLE_X, y + LEVEL_BOX_MIDDLE_Y, text, textLayer, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE,
              colour);
}

void DrawLevelCell(float x, float y, int level, bool chosen, int boxLayer, int textLayer, COLOUR_ARGB colour)
{
    DrawLevelBox(x, y, level, chosen ? CHOSEN_LEVEL_BOX_SPRITE : LEVEL_BOX_SPRITE, chosen ? FONT_30 : FONT_30B, boxLayer,
                 textLayer, colour);
}

void FormatTime(float seconds, char* text, size_t size)
{
    // The whole-number parts are taken in 64 bits: an int would overflow
    // long before FLT_MAX.
    if (!(std::fabs(seconds) < LONGEST_TIME)) {
        // NaN and the infinities end here too, because the test is negated and NaN fails every
        // comparison.
        std::snprintf(text, size, "-'--\"--");
        return;
    }
    // A clock that counts up goes below zero when a time pickup is taken in
    // the first seconds: that shows as the time with a minus sign in front,
    // not as negative seconds and hundredths.
    const char* sign = seconds < 0.0f ? "-" : "";
    // The sign is split off first because a remainder of a negative number is negative; -2.5
    // becomes -0'02"50.
    const float magnitude = std::fabs(seconds);
    // Each part is cut from the full time, not rounded, and then reduced by its remainder: 83.25
    // gives 1 minute, 83 % 60 = 23 seconds and 8325 % 100 = 25 hundredths, shown as 1'23"25.
    auto minutes = static_cast<long long>(magnitude / 60.0f);
    auto whole = static_cast<long long>(magnitude);
    auto hundredths = static_cast<long long>(magnitude * 100.0f);
    std::snprintf(text, size, "%s%lld'%02lld\"%02lld", sign, minutes, whole % 60, hundredths % 100);
}

void FormatRecordTime(char* out, int size, float seconds)
{
    // Stricter than FormatTime: negative times and those from 599940 seconds up also show as none,
    // which keeps the minutes to four digits. NaN fails the comparisons and is caught as well.
    if (!(seconds >= 0.0f && seconds < LONGEST_SHOWN_TIME)) {
        std::snprintf(out, size_t(size), "-'--\"--");
        return;
    }
    FormatTime(seconds, out, size_t(size));
}
