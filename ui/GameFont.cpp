/*
 * Prints text that may hold key-name bytes and "#" codes. Print turns the alignment flags into a
 * pen start from the measured size, then PrintGlyphs walks the bytes and moves the pen along the
 * rotated baseline. Print calls itself for the shadow, and PrintGlyphs calls Print for each key
 * name; the names hold neither codes nor key-name bytes, so the nesting ends there.
 */
#include "ui/GameFont.h"

#include "core/Memory.h"

#include <cctype>

namespace {

constexpr uint32_t KEY_NAME_RED = 0x00FF0000;
constexpr float SHADOW_OFFSET = 2.0f;
constexpr int SHADOW_MOVED_LAYER = 15; // a shadowed text here moves one layer forward

[[noreturn]] void InvalidCode()
{
    FatalError("FONT::Print - Invalid control code in string");
}

int Byte(const char* p)
{
    return static_cast<unsigned char>(*p);
}

// The byte as the key-name table reads it.
int Lowered(int c)
{
    // Byte 133 becomes 130 and prints "+", byte 130 becomes 127 and prints "UNDEFINED", and byte
    // 134 becomes 131, which has no name and is drawn as a plain glyph.
    return c >= KEY_NAME_LOWERED_FIRST && c <= KEY_NAME_LOWERED_LAST ? c - KEY_NAME_LOWERING : c;
}

// What follows a "#": the text after the code, or null for a code the
// game's texts may not hold.
const char* SkipCode(const char* hash)
{
    if (hash[1] == '#') return hash + 2;
    // A lone "#" at the end of the text also gets null here, since the byte after it is the
    // terminator. "#p12ab" continues at "ab", and "#p" without digits is accepted.
    if (hash[1] != 'p') return nullptr;
    const char* p = hash + 2;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    return p;
}

VECTOR2 Along(float x, float y, float angle)
{
    VECTOR2 v(x, y);
    v.Rotate(angle);
    return v;
}

VECTOR2 Times(const VECTOR2& v, float f)
{
    return VECTOR2(v.x * f, v.y * f);
}

} // namespace

const char* KeyNameText(int c)
{
    switch (c) {
    case 123: return "ENTER";
    case 124: return "ESC";
    case 125: return "UD";
    case 126: return "LR";
    case 127:
    case 128:
    case 129: return "UNDEFINED";
    case 130: return "+";
    default: return nullptr;
    }
}

void GAME_FONT::MeasureText(VECTOR2& out, const char* text) const
{
    // The codes are checked first, so that the text of a bad one is the
    // printer's whoever meets it.
    for (const char* p = text; *p;)
        if (*p == '#') {
            p = SkipCode(p);
            if (!p) InvalidCode();
        } else {
            ++p;
        }
    GetSize(out, text);
    for (const char* p = text; *p;) {
        if (*p == '#') {
            p = SkipCode(p);
            continue;
        }
        if (const char* name = KeyNameText(Lowered(Byte(p)))) {
            VECTOR2 nameSize;
            GetSize(nameSize, name);
            out.x += nameSize.x * KEY_NAME_SCALE;
        }
        ++p;
    }
}

void GAME_FONT::Print(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                      const VECTOR2& scale, float angle, float clipLeft, float clipRight)
{
    if (!text || !*text) return;
    if (flags & FONT_SHADOW) {
        // The text itself moves to 14, so its shadow at layer + 1 takes the 15 it left.
        if (layer == SHADOW_MOVED_LAYER) --layer;
        COLOUR_ARGB shadow(colour.argb & 0xFF000000u);
        // Clearing FONT_SHADOW stops the recursion after one level. The alignment flags stay, so
        // the copy is aligned by the same size.
        Print(VECTOR2(position.x + SHADOW_OFFSET, position.y + SHADOW_OFFSET), text, layer + 1,
              flags & ~FONT_SHADOW, shadow, scale, angle, clipLeft, clipRight);
    }

    VECTOR2 size;
    MeasureText(size, text);
    float width = size.x * scale.x, height = size.y * scale.y;
    VECTOR2 dx = Along(1, 0, angle), dy = Along(0, 1, angle);
    VECTOR2 pen = position;
    if (flags & FONT_ALIGN_RIGHT) pen -= Times(dx, width);
    else if (flags & FONT_ALIGN_CENTRE) pen -= Times(dx, width / 2);
    if (flags & FONT_ALIGN_BOTTOM) pen -= Times(dy, height);
    else if (flags & FONT_ALIGN_MIDDLE) pen -= Times(dy, height / 2);

    PrintGlyphs(pen, text, layer, colour, scale, angle, clipLeft, clipRight);
}

void GAME_FONT::PrintGlyphs(const VECTOR2& start, const char* text, int layer, const COLOUR_ARGB& colour,
                            const VECTOR2& scale, float angle, float clipLeft, float clipRight)
{
    VECTOR2 dx = Along(1, 0, angle);
    VECTOR2 pen = start;
    INK_BOX ink;
    const bool inked = FontPrintHook && angle == 0.0f;
    auto drawGlyph = [&](int character, int next) {
        // Clipping looks at the pen's x alone: a glyph is drawn whole or not at all. The pen
        // advances either way, so the glyphs after a clipped one keep their places.
        if ((clipLeft == FONT_NO_CLIP || pen.x >= clipLeft) && (clipRight == FONT_NO_CLIP || pen.x < clipRight)) {
            DrawRotated(Glyph(character), pen, layer, colour, scale, angle);
            if (inked && character != ' ') ink.Add(GetSprite(Glyph(character)), pen, scale);
        }
        VECTOR2 step;
        GetCharSize(step, character, next);
        pen += Times(dx, step.x * scale.x);
    };
    for (const char* p = text; *p;) {
        if (*p == '#') {
            if (p[1] == '#') drawGlyph('#', Byte(p + 2));
            const char* after = SkipCode(p);
            if (!after) InvalidCode();
            p = after;
            continue;
        }
        int c = Lowered(Byte(p));
        if (const char* name = KeyNameText(c)) {
            COLOUR_ARGB red(KEY_NAME_RED | (colour.argb & 0xFF000000u));
            VECTOR2 nameScale = Times(scale, KEY_NAME_SCALE);
            // The pen is already aligned, hence flags 0. The advance below uses the same
            // KEY_NAME_SCALE as MeasureText; if the two differed, centred and right-aligned texts
            // would shift.
            Print(pen, name, layer, 0, red, nameScale, angle, clipLeft, clipRight);
            VECTOR2 nameSize;
            GetSize(nameSize, name);
            pen += Times(dx, nameSize.x * nameScale.x);
        } else {
            drawGlyph(c, Byte(p + 1));
        }
        ++p;
    }
    if (inked) ink.Report(text, layer);
}
