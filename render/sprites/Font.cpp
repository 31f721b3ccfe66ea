/*
 * Draws and measures 8-bit texts with the glyph sprites of a bank. Each walk over a text steps
 * with NextToken, so measuring, printing and wrapping split the '#' codes the same way. Print and
 * Print3D first measure the text to place the pen for its alignment, then draw glyph by glyph and
 * move the pen on. PrintString and PrintBox go through the virtual Print and put the bank's image
 * back afterwards; PrintBox first cuts a private copy of the text into lines. The two Id methods
 * fetch their text from StringTable and hand it on.
 */
#include "render/sprites/Font.h"

#include "core/Memory.h"
#include "render/Primitive.h"
#include "render/sprites/Language.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// One step through a text: an ordinary character, one of the '#' codes, or
// the end.
enum TOKEN_KIND { TOKEN_END, TOKEN_CHARACTER, TOKEN_HASH, TOKEN_NEW_LINE, TOKEN_PICTURE, TOKEN_INVALID };

// For TOKEN_END and TOKEN_INVALID, after points at the token itself, so a loop that did not stop
// on those kinds would stay on the same byte.
struct TOKEN {
    TOKEN_KIND kind;
    int character;     // the character drawn (TOKEN_CHARACTER, TOKEN_HASH)
    int next;          // the byte after it, for kerning
    const char* after; // where the next token starts
};

// Looking at p[1] stays inside the text because p[0] is known not to be the end; at worst p[1] is
// the closing zero, which makes a lone '#' invalid.
TOKEN NextToken(const char* p)
{
    // Bytes are read as unsigned so that codes 128 to 255 stay positive and give the right glyph
    // index where char is signed.
    auto byte = [](const char* at) { return int(static_cast<unsigned char>(*at)); };
    if (!*p) return {TOKEN_END, 0, 0, p};
    // next is the raw following byte: zero at the end of the text, and '#' when a control code
    // follows, not the character after that code.
    if (*p != '#') return {TOKEN_CHARACTER, byte(p), byte(p + 1), p + 1};
    switch (p[1]) {
    case '#': return {TOKEN_HASH, '#', byte(p + 2), p + 2};
    case 'n': return {TOKEN_NEW_LINE, 0, 0, p + 2};
    case 'p': {
        const char* q = p + 2;
        while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
        // One '#' closes the number, so digits can follow a picture as text. After "#p12#n" the
        // 'n' is therefore an ordinary letter; a picture followed by a new line is written
        // "#p12##n".
        if (*q == '#') ++q;
        return {TOKEN_PICTURE, 0, 0, q};
    }
    default: return {TOKEN_INVALID, 0, 0, p};
    }
}

// Given (1, 0) and (0, 1), this yields the direction along the text and the direction from line to
// line.
VECTOR2 Turned(float x, float y, float angle)
{
    VECTOR2 v(x, y);
    v.Rotate(angle);
    return v;
}

VECTOR2 Times(const VECTOR2& v, float f)
{
    return VECTOR2(v.x * f, v.y * f);
}

// Remembers the bank's image and puts it back: the game's Print may change
// it while it draws.
class KEEP_IMAGE {
public:
    explicit KEEP_IMAGE(SPRITE_BANK& bank) : bank(bank), image(bank.image) {}
    ~KEEP_IMAGE() { bank.SetImage(image); }
    KEEP_IMAGE(const KEEP_IMAGE&) = delete;
    KEEP_IMAGE& operator=(const KEEP_IMAGE&) = delete;

private:
    SPRITE_BANK& bank;
    int32_t image;
};

// A character outside the font advances nothing, the extra advance
// included.
float CharacterAdvance(const FONT& font, int character, int next)
{
    if (!font.GetSprite(font.Glyph(character))) return 0.0f;
    // At the end of a text next is 0, which with first character 32 is glyph index -32, so
    // GetAdvance is also called with indexes outside the bank.
    return font.GetAdvance(font.Glyph(character), font.Glyph(next)) + float(font.extraAdvance);
}

float LineHeightOf(const FONT& font, int character)
{
    const SPRITE* glyph = font.GetSprite(font.Glyph(character));
    return glyph ? glyph->lineHeight : 0.0f;
}

// Neither kerning nor the extra advance is included. Measure and Print both use this for "##", so
// the measured width matches the pen's movement there.
float PlainAdvance(const FONT& font, int character)
{
    const SPRITE* glyph = font.GetSprite(font.Glyph(character));
    return glyph ? glyph->advance : 0.0f;
}

} // namespace

// ---- set-up and measuring ---------------------------------------------------------

void FONT::Init(int flags)
{
    SPRITE_BANK::Init();
    if (!(flags & FONT_INIT_FIXED_ADVANCE)) return;
    // With the advance equal to the width and the pivot at 0, a glyph's left edge sits on the pen
    // and the next glyph starts at its right edge.
    for (int i = 0; i < spriteCount; ++i) {
        sprites[i].advance = sprites[i].width;
        sprites[i].pivotX = 0.0f;
    }
    // The space takes the width of glyph 13, the hyphen from the space on.
    constexpr int HYPHEN_GLYPH = 13;
    if (spriteCount > HYPHEN_GLYPH) sprites[0].advance = sprites[HYPHEN_GLYPH].width;
}

void FONT::SetMetrics(int first, int extra, int spacing)
{
    // Sprite 0 is the glyph of this character: with first character 32, 'A' (65) is sprite 33.
    firstCharacter = first;
    extraAdvance = extra;
    lineSpacing = spacing;
}

// For a character outside the font x is 0, but y is still the line spacing.
void FONT::GetCharSize(VECTOR2& out, int character, int next) const
{
    out.x = CharacterAdvance(*this, character, next);
    out.y = LineHeightOf(*this, character) + float(lineSpacing);
}

// The step from line to line depends on 'Z' alone, not on the text: a line height of 20 with
// spacing 4 gives 24. The 'y' affects only the kerned width, which is dropped here.
float FONT::LineStep() const
{
    VECTOR2 size;
    GetCharSize(size, 'Z', 'y');
    return size.y;
}

// sum is the pen's place in the current line, while width and height keep the largest values met
// so far. The extra advance is taken off once at the end because nothing follows the last
// character: two characters of advance 10 with an extra advance of 2 add up to 24 and measure 22.
void FONT::Measure(VECTOR2& out, const char* text, bool firstLineOnly) const
{
    float sum = 0.0f, width = 0.0f, height = 0.0f;
    int lines = 1;
    for (TOKEN t = NextToken(text); t.kind != TOKEN_END; t = NextToken(t.after)) {
        switch (t.kind) {
        case TOKEN_CHARACTER:
            sum += CharacterAdvance(*this, t.character, t.next);
            width = Max(width, sum);
            height = Max(height, LineHeightOf(*this, t.character) + float(lineSpacing));
            break;
        case TOKEN_HASH:
            sum += PlainAdvance(*this, '#');
            width = Max(width, sum);
            height = Max(height, LineHeightOf(*this, '#'));
            break;
        case TOKEN_NEW_LINE:
            if (firstLineOnly) {
                out = VECTOR2(width - float(extraAdvance), height);
                return;
            }
            sum = 0.0f;
            // A "#n" at the very end still counts, so "A#n" is two lines high.
            ++lines;
            break;
        case TOKEN_PICTURE: break;
        default: FatalError("FONT::GetSize - Invalid control code in string");
        }
    }
    // Each line counts as tall as the tallest one: with a largest height of 24, three lines give
    // 72.
    out = VECTOR2(width - float(extraAdvance), height * float(lines));
}

void FONT::GetSize(VECTOR2& out, const char* text) const
{
    Measure(out, text, false);
}

void FONT::GetLineSize(VECTOR2& out, const char* text) const
{
    Measure(out, text, true);
}

// ---- printing ---------------------------------------------------------------------

FONT_PRINT_HOOK FontPrintHook = nullptr;

// The pivot scales with the glyph: pen x 100, pivot 2, width 10 and scale 2 cover 96 to 116. A
// null glyph, from a character outside the font, leaves the box as it was.
void INK_BOX::Add(const SPRITE* glyph, const VECTOR2& pen, const VECTOR2& scale)
{
    if (!glyph) return;
    float left = pen.x - glyph->pivotX * scale.x, top = pen.y - glyph->pivotY * scale.y;
    x0 = std::min(x0, left);
    y0 = std::min(y0, top);
    x1 = std::max(x1, left + glyph->width * scale.x);
    y1 = std::max(y1, top + glyph->height * scale.y);
}

void INK_BOX::Report(const char* text, int layer) const
{
    // An empty box still has x0 at 1e30 and x1 at -1e30, so a text of spaces alone reports
    // nothing.
    if (FontPrintHook && x1 >= x0) FontPrintHook(text, layer, x0, y0, x1, y1);
}

void FONT::Print(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                 const VECTOR2& scale, float angle, float clipLeft, float clipRight)
{
    float lineStep = LineStep();
    if (!text || !*text) return;
    VECTOR2 lineSize, size;
    GetLineSize(lineSize, text);
    // This walks the whole text, so an invalid code is fatal here, with the measuring message,
    // before a glyph is drawn.
    GetSize(size, text);
    float width = lineSize.x * scale.x, height = size.y * scale.y;
    VECTOR2 dx = Turned(1, 0, angle), dy = Turned(0, 1, angle);

    VECTOR2 pen = position;
    float startX = position.x;
    if (flags & FONT_ALIGN_RIGHT) pen -= Times(dx, width);
    else if (flags & FONT_ALIGN_CENTRE) pen -= Times(dx, width / 2);
    if (flags & FONT_ALIGN_BOTTOM) pen -= Times(dy, height);
    else if (flags & FONT_ALIGN_MIDDLE) pen -= Times(dy, height / 2);
    INK_BOX ink;
    // The reported box has sides parallel to the screen, so the ink of turned text is not
    // collected.
    const bool inked = FontPrintHook && angle == 0.0f;

    for (TOKEN t = NextToken(text); t.kind != TOKEN_END; t = NextToken(t.after)) {
        switch (t.kind) {
        case TOKEN_CHARACTER: {
            float advance = CharacterAdvance(*this, t.character, t.next);
            // The pen is tested, not the glyph's edges: a glyph starting just left of clipRight is
            // drawn whole. The left limit is inclusive, the right one exclusive.
            if ((clipLeft == FONT_NO_CLIP || pen.x >= clipLeft) && (clipRight == FONT_NO_CLIP || pen.x < clipRight)) {
                DrawRotated(Glyph(t.character), pen, layer, colour, scale, angle);
                if (inked && t.character != ' ') ink.Add(GetSprite(Glyph(t.character)), pen, scale);
            }
            // The pen also moves past clipped characters, so the visible ones keep their places
            // while the clip range changes.
            pen += Times(dx, scale.x * advance);
            break;
        }
        case TOKEN_HASH:
            DrawRotated(Glyph('#'), pen, layer, colour, scale, angle);
            if (inked) ink.Add(GetSprite(Glyph('#')), pen, scale);
            pen += Times(dx, scale.x * PlainAdvance(*this, '#'));
            break;
        case TOKEN_NEW_LINE: {
            VECTOR2 next;
            // t.after is the start of the next line, and GetLineSize stops at that line's own
            // "#n".
            GetLineSize(next, t.after);
            pen.x = startX + dy.x * lineStep;
            pen.y += dy.y * lineStep;
            if (flags & FONT_ALIGN_RIGHT) pen -= Times(dx, next.x);
            else if (flags & FONT_ALIGN_CENTRE) pen -= Times(dx, next.x / 2);
            break;
        }
        case TOKEN_PICTURE: break;
        default: FatalError("FONT::Print - Invalid control code in string");
        }
    }
    if (inked) ink.Report(text, layer);
}

void FONT::Print3D(const VECTOR& position, const VECTOR& xAxis, const VECTOR& yAxis, const char* text, int flags,
                   const COLOUR_ARGB& colour)
{
    float lineStep = LineStep();
    if (!text || !*text) return;
    VECTOR2 lineSize, size;
    GetLineSize(lineSize, text);
    GetSize(size, text);
    float width = lineSize.x * scaleX, height = size.y * scaleY;

    VECTOR pen = position;
    float startX = position.x;
    if (flags & FONT_ALIGN_RIGHT) pen -= xAxis * width;
    else if (flags & FONT_ALIGN_CENTRE) pen -= xAxis * (width / 2);
    if (flags & FONT_ALIGN_BOTTOM) pen -= yAxis * height;
    else if (flags & FONT_ALIGN_MIDDLE) pen -= yAxis * (height / 2);

    for (TOKEN t = NextToken(text); t.kind != TOKEN_END; t = NextToken(t.after)) {
        switch (t.kind) {
        case TOKEN_CHARACTER:
        case TOKEN_HASH: { // the second '#' is an ordinary character here
            const SPRITE* glyph = GetSprite(Glyph(t.character));
            float advance = CharacterAdvance(*this, t.character, t.next);
            // A character without a glyph also has an advance of 0, so the pen stays where it is.
            if (glyph) {
                VECTOR a = pen - xAxis * glyph->pivotX + yAxis * glyph->pivotY;
                VECTOR across = xAxis * glyph->width, down = yAxis * glyph->height;
                // Two triangles share the diagonal from the glyph's first corner to the opposite
                // one; uv lists its corners in the same order and must change together with this
                // array.
                const VECTOR corners[6] = {a, a + across, a + across + down, a, a + across + down, a + down};
                const VECTOR2 uv[6] = {{glyph->uL, glyph->vT}, {glyph->uR, glyph->vT}, {glyph->uR, glyph->vB},
                                       {glyph->uL, glyph->vT}, {glyph->uR, glyph->vB}, {glyph->uL, glyph->vB}};
                PRIM* prim = PRIM::SetVertex(PRIM_TEXTURED_3D, 2);
                prim->SetTexture(glyph->texture, 0, 0, 0);
                for (int i = 0; i < 6; ++i) prim->SetVertex3DTex(i, corners[i], colour, uv[i]);
                PRIM::Submit(prim);
            }
            pen += xAxis * advance;
            break;
        }
        case TOKEN_NEW_LINE: {
            VECTOR2 next;
            GetLineSize(next, t.after);
            pen.x = startX + yAxis.x * lineStep;
            pen.y += yAxis.y * lineStep;
            pen.z += yAxis.z * lineStep;
            if (flags & FONT_ALIGN_RIGHT) pen -= xAxis * next.x;
            else if (flags & FONT_ALIGN_CENTRE) pen -= xAxis * (next.x / 2);
            break;
        }
        case TOKEN_PICTURE: break;
        default: FatalError("FONT::Print - Invalid control code in string");
        }
    }
}

void FONT::PrintString(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                       const VECTOR2& scale, float angle, float clipLeft, float clipRight)
{
    if (!text || !*text) return;
    // This must be a named object: it lives until the function returns, whereas a temporary would
    // put the image back before Print runs.
    KEEP_IMAGE keep(*this);
    Print(position, text, layer, flags, colour, scale, angle, clipLeft, clipRight);
}

void FONT::PrintId(const VECTOR2& position, int id, int layer, int flags, const COLOUR_ARGB& colour,
                   const VECTOR2& scale, float angle, float clipLeft, float clipRight)
{
    // An unknown id is not an error here: GetString then returns a readable message, which is
    // printed in place of the text.
    PrintString(position, StringTable.GetString(id), layer, flags, colour, scale, angle, clipLeft, clipRight);
}

// ---- word wrapping ----------------------------------------------------------------

namespace {

// Copies text into out (FONT_BOX_TEXT bytes) whole codes at a time, so a
// text cut at the end of the storage never ends in half a code. An invalid
// code is copied as it is, for the measuring to reject.
void CopyForBox(char* out, const char* text)
{
    size_t length = 0;
    for (TOKEN t = NextToken(text); t.kind != TOKEN_END; t = NextToken(t.after)) {
        if (t.kind == TOKEN_INVALID) {
            length = strnlen(text, FONT_BOX_TEXT - 1);
            break;
        }
        // stop counts the bytes up to the end of this code, and one byte is kept for the closing
        // zero. With 1024 bytes of storage, a "#n" at offsets 1022 and 1023 gives 1024, so it is
        // left out whole and the copy ends after 1022 bytes.
        size_t stop = size_t(t.after - text);
        if (stop > FONT_BOX_TEXT - 1) break;
        length = stop;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace

// Works in three steps: copy the text, cut the copy into lines, then place the block of lines and
// print each one. The lines are pointers into the copy, so it must live until the last Print.
void FONT::PrintBox(const RECTANGLE& box, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
                    const VECTOR2& scale, float angle)
{
    KEEP_IMAGE keep(*this);
    float lineStep = LineStep();
    if (!text || !*text) return;
    char copy[FONT_BOX_TEXT];
    CopyForBox(copy, text);
    VECTOR2 size;
    GetSize(size, copy); // rejects invalid codes with its own text
    VECTOR2 dy = Turned(0, 1, angle);

    const char* lines[FONT_BOX_LINES];
    int lineCount = 0;
    float boxWidth = box.x1 - box.x0;
    char* start = copy;
    while (*start && lineCount < FONT_BOX_LINES) {
        float d = 0.0f;
        char* breakAt = nullptr;
        bool newLine = false;
        char* p = start;
        // Reads on until the line is full and has a place to break; without a space, an overlong
        // word runs on. In a box 100 wide with advances of 10, "HELLO WORLD" reaches 100 after
        // "WORL" and breaks at the space, so "WORLD" starts the next line.
        while (*p && !newLine && !(d >= boxWidth && breakAt)) {
            TOKEN t = NextToken(p);
            switch (t.kind) {
            case TOKEN_CHARACTER:
                if (t.character == ' ') breakAt = p;
                d += CharacterAdvance(*this, t.character, t.next) * scale.x;
                break;
            case TOKEN_HASH:
                d += (GetAdvance(Glyph('#'), Glyph(t.next)) + float(extraAdvance)) * scale.x;
                break;
            case TOKEN_NEW_LINE:
                newLine = true;
                // Replaces any earlier space as the break, so the line keeps everything up to the
                // "#n".
                breakAt = p;
                break;
            case TOKEN_PICTURE: break;
            default: FatalError("FONT::Print - Invalid control code in string");
            }
            p = const_cast<char*>(t.after);
        }
        lines[lineCount++] = start;
        // Stops when the rest of the text fits; a line of exactly the box's width fits. Past this
        // test breakAt is set: text remains only after a "#n" or a full line with a space, and the
        // other case asks for it.
        if (!(*p || (d > boxWidth && breakAt))) break;
        // A space ends its line and the next starts after it; for "#n" the
        // '#' ends the line and the next starts after the 'n'.
        bool atSpace = *breakAt == ' ';
        *breakAt = '\0';
        start = breakAt + (atSpace ? 1 : 2);
    }

    VECTOR2 pen(box.x0, box.y0);
    if (flags & FONT_ALIGN_RIGHT) pen.x = box.x1;
    else if (flags & FONT_ALIGN_CENTRE) pen.x = (box.x0 + box.x1) / 2;
    // Three lines with a step of 24 make a block of 72: in an unturned box from y 100 to 400 the
    // pen starts at 328 for bottom and at 214 for middle.
    float block = float(lineCount) * lineStep;
    if (flags & FONT_ALIGN_BOTTOM) {
        pen.y = box.y1;
        pen -= Times(dy, block);
    } else if (flags & FONT_ALIGN_MIDDLE) {
        pen.y = (box.y0 + box.y1) / 2;
        pen -= Times(dy, block / 2);
    }
    // The box has placed the block; bit 0x01, which only the game's font
    // reads, is the box's too and does not reach the lines.
    constexpr int BOX_ONLY_FLAG = 0x01;
    // With the vertical flags left in, Print would move each line up again by its own height. The
    // horizontal ones stay, because Print aligns each line by its own width from pen.x.
    int lineFlags = flags & ~(BOX_ONLY_FLAG | FONT_ALIGN_BOTTOM | FONT_ALIGN_MIDDLE);
    for (int i = 0; i < lineCount; ++i) {
        // The image is put back only when PrintBox returns, so a change made by an override in one
        // line is still in force for the next.
        Print(pen, lines[i], layer, lineFlags, colour, scale, angle, FONT_NO_CLIP, FONT_NO_CLIP);
        pen += Times(dy, lineStep);
    }
}

void FONT::PrintBoxId(const RECTANGLE& box, int id, int layer, int flags, const COLOUR_ARGB& colour,
                      const VECTOR2& scale, float angle)
{
    PrintBox(box, StringTable.GetString(id), layer, flags, colour, scale, angle);
}
