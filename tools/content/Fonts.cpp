// The menu fonts, rendered with FreeType from the DejaVu faces: glyphs for
// the character bytes 32 to 255 (read as Windows-1252, the code page the
// language tables are written in), with the faces' own advances and kerning.
#include "Content.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace content {
namespace {

constexpr const char* FONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";

struct FONT_SPEC {
    const char* file; // the bank's name under "Menus\\"
    const char* face;
    int pixels;
    // The line's top TIGHT_LINE_GAP above the tallest unaccented letter
    // rather than at the face's ascender (which leaves room for accents over
    // capitals): the letters sit higher in the line and the line is shorter.
    bool tight = false;
};
constexpr int TIGHT_LINE_GAP = 2;
// The order is the index DrawText takes. Font30 fits the 30 pixels the
// screens lay it out in: its labels are printed a pixel or two above a
// 29-pixel highlight bar, which holds its capitals and descenders whole.
const FONT_SPEC Fonts[] = {
    {"Font15", "DejaVuSans.ttf", 15},       {"Font15b", "DejaVuSans-Bold.ttf", 15},
    {"Font30", "DejaVuSans.ttf", 26, true}, {"Font30b", "DejaVuSans-Bold.ttf", 30},
    {"Font60", "DejaVuSans-Bold.ttf", 60},  {"Font22", "DejaVuSans.ttf", 22},
};

// The highest row of ink above the baseline among the printable ASCII
// characters.
int TallestLetter(FT_Face face)
{
    int tallest = 0;
    for (uint32_t c = 33; c < 127; ++c)
        if (!FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
            tallest = std::max(tallest, face->glyph->bitmap_top);
    return tallest;
}

// Windows-1252 bytes 128..159 as Unicode; 0 where the code page has none.
const uint16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePoint(int byte)
{
    if (byte >= 128 && byte < 160) return Cp1252High[byte - 128];
    return uint32_t(byte);
}

// Kerning is kept for the printable ASCII letters and punctuation, the pairs
// that show in the menus' texts; the bank's class table holds at most 255
// kerned glyphs.
bool Kerned(int c) { return c >= 33 && c < 127; }

std::vector<fixtures::FONT_DESCRIPTION> Rendered;

fixtures::FONT_DESCRIPTION Render(FT_Library library, const FONT_SPEC& spec)
{
    FT_Face face;
    if (FT_New_Face(library, (std::string(FONT_FOLDER) + spec.face).c_str(), 0, &face))
        throw std::runtime_error(std::string("cannot open the font face ") + spec.face);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.pixels));
    int ascender = spec.tight ? TallestLetter(face) + TIGHT_LINE_GAP : int(std::lround(face->size->metrics.ascender / 64.0));
    int descender = int(std::lround(-face->size->metrics.descender / 64.0));
    int lineHeight = ascender + descender;

    fixtures::FONT_DESCRIPTION font;
    font.firstCharacter = 32;
    font.lineHeight = float(lineHeight);
    std::map<int, FT_UInt> glyphIndex;
    for (int c = 32; c < 256; ++c) {
        uint32_t code = CodePoint(c);
        if (code == 0) continue;
        // A character the face lacks stays a gap (no advance) rather than
        // the face's empty box, so a text that uses it is caught.
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
        glyphIndex[c] = index;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The picture spans the glyph's cell, from the pen to its advance
        // (wider where the ink reaches beyond it), and the cell is the
        // glyph's advance: the screens' fonts take each picture's width as
        // the advance, which then agrees with the kerned advances. Its rows hold the ink only; the pivot
        // puts the pen at the top of the line (above the picture, so pivotY
        // is negative) and at the left of the cell (ink left of the pen
        // widens it).
        const int advance = int(std::lround(slot->advance.x / 64.0));
        int left = std::max(0, slot->bitmap_left);
        int pivotX = std::max(0, -slot->bitmap_left);
        int width = std::max({1, left + int(bitmap.width), advance});
        int height = std::max(1, int(bitmap.rows));
        int top = ascender - slot->bitmap_top;
        fixtures::GLYPH glyph;
        glyph.character = c;
        glyph.image = fixtures::RGBA_IMAGE::Filled(width, height, 0x00FFFFFF);
        for (unsigned y = 0; y < bitmap.rows; ++y)
            for (unsigned x = 0; x < bitmap.width; ++x) {
                uint8_t coverage = bitmap.buffer[y * unsigned(std::abs(bitmap.pitch)) + x];
                glyph.image.At(left + int(x), int(y)) = uint32_t(coverage) << 24 | 0xFFFFFF;
            }
        glyph.pivotX = float(pivotX);
        glyph.pivotY = float(-top);
        glyph.advance = float(width);
        font.glyphs.push_back(std::move(glyph));
    }
    if (FT_HAS_KERNING(face)) {
        for (auto& [first, a] : glyphIndex) {
            if (!Kerned(first)) continue;
            for (auto& [second, b] : glyphIndex) {
                if (!Kerned(second)) continue;
                FT_Vector delta;
                if (FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &delta)) continue;
                int adjust = int(std::lround(delta.x / 64.0));
                if (adjust != 0) font.kerning.push_back({first, second, adjust});
            }
        }
    }
    FT_Done_Face(face);
    return font;
}

} // namespace

void WriteFonts(OUTPUT& out)
{
    FT_Library library;
    if (FT_Init_FreeType(&library)) throw std::runtime_error("FreeType does not start");
    Rendered.clear();
    for (const FONT_SPEC& spec : Fonts) {
        Rendered.push_back(Render(library, spec));
        out.Put(std::string("Menus\\") + spec.file + ".spr", fixtures::FontFile(Rendered.back()));
    }
    FT_Done_FreeType(library);
}

void DrawText(fixtures::RGBA_IMAGE& image, const std::string& text, int fontIndex, int x, int y, uint32_t argb,
              bool centred)
{
    if (fontIndex < 0 || size_t(fontIndex) >= Rendered.size()) return;
    const fixtures::FONT_DESCRIPTION& font = Rendered[size_t(fontIndex)];
    auto glyphOf = [&](int c) -> const fixtures::GLYPH* {
        for (const fixtures::GLYPH& g : font.glyphs)
            if (g.character == c) return &g;
        return nullptr;
    };
    int width = 0;
    for (unsigned char c : text)
        if (const fixtures::GLYPH* g = glyphOf(c)) width += int(g->advance);
    int pen = centred ? x - width / 2 : x;
    for (unsigned char c : text) {
        const fixtures::GLYPH* g = glyphOf(c);
        if (!g) continue;
        for (int gy = 0; gy < g->image.height; ++gy)
            for (int gx = 0; gx < g->image.width; ++gx) {
                int px = pen - int(g->pivotX) + gx, py = y - int(g->pivotY) + gy;
                if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
                double a = double(g->image.At(gx, gy) >> 24) / 255.0 * double(argb >> 24) / 255.0;
                if (a <= 0) continue;
                uint32_t under = image.At(px, py);
                uint32_t mixed = Mix(under, argb | 0xFF000000u, a);
                int alpha = std::max(int(under >> 24), int(std::lround(a * 255)));
                image.At(px, py) = (mixed & 0xFFFFFF) | uint32_t(alpha) << 24;
            }
        pen += int(g->advance);
    }
}

} // namespace content
