#pragma once
// Fonts: a sprite bank whose sprites are the glyphs of consecutive character
// codes from a first character (32, the space). Texts are 8-bit and may hold
// two-character control codes:
//   "##"  a literal '#'
//   "#n"  a new line
//   "#p" + digits (+ one '#' when it follows them)  a picture: skipped here,
//         the game's font draws it
// Any other '#' code is fatal ("FONT::Print - Invalid control code in
// string" when printing, "FONT::GetSize - ..." when measuring).
// A character outside the font draws nothing and advances 0.
#include "render/sprites/SpriteBank.h"

// Alignment flags.
enum : int32_t {
    FONT_ALIGN_RIGHT = 0x02,   // the text ends at the position (wins over centre)
    FONT_ALIGN_CENTRE = 0x04,  // centred on the position
    FONT_ALIGN_BOTTOM = 0x08,  // the last line ends at the position (wins over middle)
    FONT_ALIGN_MIDDLE = 0x10,  // centred vertically on the position
};

// A clip value that sets no limit.
constexpr float FONT_NO_CLIP = -1.0f;
// Init flag: advances become the glyph widths, pivots x 0, and the space
// takes the width of glyph 13 (the hyphen with first character 32).
constexpr int FONT_INIT_FIXED_ADVANCE = 0x01;
// PrintBox's working storage: longer texts and further lines are cut off.
constexpr int FONT_BOX_TEXT = 1024;
constexpr int FONT_BOX_LINES = 200;

// Where each text's letters land on the screen, for the layout tests: when
// set, every unturned 2D print reports the text, its layer and the box its
// glyphs cover, once the text is drawn.
using FONT_PRINT_HOOK = void (*)(const char* text, int layer, float x0, float y0, float x1, float y1);
extern FONT_PRINT_HOOK FontPrintHook;
// The box grown by a glyph drawn at pen (glyphs hang from their pivot).
struct INK_BOX {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void Add(const SPRITE* glyph, const VECTOR2& pen, const VECTOR2& scale);
    // To FontPrintHook, when a glyph was added.
    void Report(const char* text, int layer) const;
};

class FONT : public SPRITE_BANK {
public:
    FONT() = default;
    ~FONT() override = default;

    // Text in the 3D scene along two axes: one glyph pixel spans one x-axis
    // length across and one y-axis length down.
    virtual void Print3D(const VECTOR& position, const VECTOR& xAxis, const VECTOR& yAxis, const char* text,
                         int flags, const COLOUR_ARGB& colour);
    // 2D text at a screen position, with alignment, scale, rotation and a
    // horizontal clip range for the pen (FONT_NO_CLIP on either side).
    // The game's font overrides it; it may change the bank's image.
    virtual void Print(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                       const VECTOR2& scale, float angle, float clipLeft, float clipRight);

    // SPRITE_BANK::Init, then FONT_INIT_FIXED_ADVANCE when asked.
    void Init(int flags);
    void SetMetrics(int first, int extra, int spacing);

    // x: the character's advance before next (kerned) plus the extra
    // advance; y: its line height plus the line spacing.
    void GetCharSize(VECTOR2& out, int character, int next) const;
    // The whole text: the widest line less the extra advance, and the
    // tallest glyph of the text times the number of lines.
    void GetSize(VECTOR2& out, const char* text) const;
    // The first line only.
    void GetLineSize(VECTOR2& out, const char* text) const;

    // Print through the virtual slot (so an override runs), then the bank's
    // image as it was before. Nothing for an empty text.
    void PrintString(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                     const VECTOR2& scale, float angle, float clipLeft, float clipRight);
    // PrintString of the language table's text.
    void PrintId(const VECTOR2& position, int id, int layer, int flags, const COLOUR_ARGB& colour,
                 const VECTOR2& scale, float angle, float clipLeft, float clipRight);
    // Word-wrapped inside box, lines broken at spaces and "#n"; a word wider
    // than the box stays whole. Texts beyond FONT_BOX_TEXT - 1 characters or
    // FONT_BOX_LINES lines are cut off.
    void PrintBox(const RECTANGLE& box, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                  const VECTOR2& scale, float angle);
    void PrintBoxId(const RECTANGLE& box, int id, int layer, int flags, const COLOUR_ARGB& colour,
                    const VECTOR2& scale, float angle);

    // The glyph of a character (character - first character).
    int Glyph(int character) const { return character - firstCharacter; }

    int32_t lineSpacing = 4;
    int32_t firstCharacter = 32;
    int32_t extraAdvance = 0;
    float scaleX = 1.0f, scaleY = 1.0f; // Print3D's measure for alignment

private:
    float LineStep() const;
    void Measure(VECTOR2& out, const char* text, bool firstLineOnly) const;
};
