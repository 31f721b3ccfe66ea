#pragma once
// The game's font: a FONT whose Print adds a drop shadow and draws the
// names of keys and buttons (bytes 123 to 134) boxed in red inside text.
// Its texts know two "#" codes: "##" a '#', "#p" and digits a picture that
// is skipped; there is no new line. Any other code is fatal.
#include "render/sprites/Font.h"

// Print flag: the text first goes down and to the right in black, one layer
// further back (a text on layer 15 moves to 14 first).
constexpr int32_t FONT_SHADOW = 0x40000000;

// The key-name bytes and what they print.
constexpr int KEY_NAME_FIRST = 123;
constexpr int KEY_NAME_LAST = 130;
// Bytes 131..134 print as 128..131.
constexpr int KEY_NAME_LOWERED_FIRST = 130;
constexpr int KEY_NAME_LOWERED_LAST = 134;
constexpr int KEY_NAME_LOWERING = 3;
constexpr float KEY_NAME_SCALE = 1.1f;
// The text of key-name byte c, or null for any other byte.
const char* KeyNameText(int c);

class GAME_FONT : public FONT {
public:
    // clipLeft and clipRight are passed on to every glyph's print.
    void Print(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
               const VECTOR2& scale, float angle, float clipLeft, float clipRight) override;

    // The text's width and height at scale 1 with every key name at 1.1
    // times its own width; CurrentFontSize is left as it was.
    void MeasureText(VECTOR2& out, const char* text) const;

private:
    void PrintGlyphs(const VECTOR2& position, const char* text, int layer, const COLOUR_ARGB& colour,
                     const VECTOR2& scale, float angle, float clipLeft, float clipRight);
};
