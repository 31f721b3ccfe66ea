// Fonts from written glyph banks over the null device: measuring, the
// control codes, alignment, clipping, kerning, the 3D text and word
// wrapping, as the glyph quads filed in the current view.
#include "render/sprites/Font.h"
#include "render/sprites/Language.h"
#include "SpriteTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using sprite_test::BlockAdvance;
using sprite_test::BlockWidth;
using sprite_test::FILED;

const COLOUR_ARGB White(0xFFFFFFFFu);
const VECTOR2 One(1, 1);

// A font whose Print is the game's kind of override: it notes every call
// and changes the bank's image while it draws.
class NOTING_FONT : public FONT {
public:
    struct CALL {
        VECTOR2 position;
        std::string text;
        int flags;
    };
    void Print(const VECTOR2& position, const char* text, int layer, int flags, const COLOUR_ARGB& colour,
               const VECTOR2& scale, float angle, float clipLeft, float clipRight) override
    {
        calls.push_back({position, text, flags});
        SetImage(image + 5);
        FONT::Print(position, text, layer, flags, colour, scale, angle, clipLeft, clipRight);
    }
    std::vector<CALL> calls;
};

class FontTest : public sprite_test::SpriteTest {
protected:
    void Make(FONT& font, const fixtures::FONT_DESCRIPTION& description = sprite_test::BlockFont(), int flags = 0)
    {
        font.Load(Write("font.spr", fixtures::FontFile(description)).c_str());
        font.Init(flags);
        font.FreeFileData();
    }

    // The glyph quads in filing order of one layer, by their left edge
    // (which, with the pivots at 0, is the pen's x - 0.5).
    std::vector<FILED> Glyphs() const
    {
        std::vector<FILED> quads = Filed(PRIM_TEXTURED_2D);
        // Equal textures file newest first: put them back in drawing order.
        std::reverse(quads.begin(), quads.end());
        return quads;
    }
    static float PenX(const FILED& glyph) { return glyph.vertices[0].x + 0.5f; }
    static float PenY(const FILED& glyph) { return glyph.vertices[0].y + 0.5f + 8.0f; } // baseline 8 down

    float Measure(const char* text)
    {
        VECTOR2 size;
        font.GetSize(size, text);
        return size.x;
    }

    FONT font;
};

// ---- measuring ----------------------------------------------------------------------

TEST_F(FontTest, GetSizeAndGetLineSize)
{
    Make(font);
    font.SetMetrics(32, 2, 3); // extra advance 2, line spacing 3
    const float A = BlockAdvance('A'), B = BlockAdvance('B'), C = BlockAdvance('C'), G = BlockAdvance('G'),
                o = BlockAdvance('o'), hash = BlockAdvance('#');
    struct CASE {
        const char* text;
        float w, h;         // GetSize
        float lineW, lineH; // GetLineSize
    };
    const CASE cases[] = {
        {"", -2, 0, -2, 0},
        {"A", A, 15, A, 15},
        {"AB", A + 2 + B, 15, A + 2 + B, 15},
        // The wider line less the extra advance; the tallest glyph times the lines.
        {"A#nBC", B + 2 + C, 30, A, 15},
        {"A#n#nB", std::max(A, B), 45, A, 15},
        // "##": the '#' advance alone, and its line height without the spacing.
        {"##", hash - 2, 12, hash - 2, 12},
        {"A##", A + 2 + hash - 2, 15, A + 2 + hash - 2, 15},
        {"#p12#Go", G + 2 + o, 15, G + 2 + o, 15},
        {"#p12Go", G + 2 + o, 15, G + 2 + o, 15},
        {"#p#Go", G + 2 + o, 15, G + 2 + o, 15},
        // Characters outside the font advance nothing, the extra advance included.
        {"A\x7f\x01", A, 15, A, 15},
    };
    for (const CASE& c : cases) {
        VECTOR2 size, line;
        font.GetSize(size, c.text);
        font.GetLineSize(line, c.text);
        EXPECT_FLOAT_EQ(size.x, c.w) << c.text;
        EXPECT_FLOAT_EQ(size.y, c.h) << c.text;
        EXPECT_FLOAT_EQ(line.x, c.lineW) << c.text;
        EXPECT_FLOAT_EQ(line.y, c.lineH) << c.text;
    }
    for (const char* bad : {"#x", "A#", "#"})
        EXPECT_EQ(Fatal([&] { Measure(bad); }), "FONT::GetSize - Invalid control code in string") << bad;

    VECTOR2 size;
    font.GetCharSize(size, 'A', 'B');
    EXPECT_FLOAT_EQ(size.x, A + 2);
    EXPECT_FLOAT_EQ(size.y, 15);
}

TEST_F(FontTest, KerningReplacesTheAdvanceOfThePair)
{
    fixtures::FONT_DESCRIPTION description = sprite_test::BlockFont();
    description.kerning = {{'A', 'V', -3}, {'V', 'A', -2}};
    Make(font, description);
    const float A = BlockAdvance('A'), V = BlockAdvance('V'), X = BlockAdvance('X');
    EXPECT_FLOAT_EQ(Measure("AV"), A - 3 + V);
    EXPECT_FLOAT_EQ(Measure("AVA"), A - 3 + V - 2 + A);
    EXPECT_FLOAT_EQ(Measure("AA"), 2 * A); // both kerned glyphs, no pair: the plain advance
    EXPECT_FLOAT_EQ(Measure("AX"), A + X);

    font.Print(VECTOR2(100, 50), "AVX", 0, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    std::vector<FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(PenX(glyphs[1]), 100 + A - 3);
    EXPECT_FLOAT_EQ(PenX(glyphs[2]), 100 + A - 3 + V);
}

TEST_F(FontTest, InitWithFixedAdvancesGivesTheSpaceTheHyphensWidth)
{
    fixtures::FONT_DESCRIPTION description = sprite_test::BlockFont();
    for (fixtures::GLYPH& g : description.glyphs) g.pivotX = 2;
    Make(font, description, FONT_INIT_FIXED_ADVANCE);
    EXPECT_FLOAT_EQ(font.GetSprite(0)->advance, BlockWidth('-'));
    EXPECT_FLOAT_EQ(font.GetSprite(font.Glyph('A'))->advance, BlockWidth('A'));
    EXPECT_FLOAT_EQ(font.GetSprite(font.Glyph('A'))->pivotX, 0);

    // A font of fewer than 14 glyphs has no hyphen to copy: the space keeps
    // its own width.
    fixtures::FONT_DESCRIPTION small;
    small.lineHeight = 12;
    for (int c = ' '; c < ' ' + 5; ++c) {
        fixtures::GLYPH g;
        g.character = c;
        g.image = fixtures::RGBA_IMAGE::Filled(3 + c % 3, 4, 0xFFFFFFFFu);
        g.advance = 20;
        small.glyphs.push_back(g);
    }
    FONT tiny;
    Make(tiny, small, FONT_INIT_FIXED_ADVANCE);
    EXPECT_FLOAT_EQ(tiny.GetSprite(0)->advance, float(3 + ' ' % 3));
}

// ---- printing -----------------------------------------------------------------------

TEST_F(FontTest, PrintDrawsEachGlyphByItsPivotAndTheControlCodes)
{
    Make(font);
    font.Print(VECTOR2(100, 50), "50##", 6, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    std::vector<FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    const float five = BlockAdvance('5'), zero = BlockAdvance('0');
    EXPECT_FLOAT_EQ(PenX(glyphs[0]), 100);
    EXPECT_FLOAT_EQ(PenY(glyphs[0]), 50);
    EXPECT_FLOAT_EQ(PenX(glyphs[1]), 100 + five);
    EXPECT_FLOAT_EQ(PenX(glyphs[2]), 100 + five + zero);
    EXPECT_EQ(glyphs[0].layer, 6);
    // The '#' glyph: its width on screen is its picture's.
    EXPECT_FLOAT_EQ(glyphs[2].vertices[1].x - glyphs[2].vertices[0].x, BlockWidth('#') + 1);

    view.primitives.Clear();
    font.Print(VECTOR2(100, 50), "#p12#Go", 6, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    font.Print(VECTOR2(100, 80), "#p12Go", 6, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(PenX(glyphs[0]), 100);
    EXPECT_FLOAT_EQ(PenX(glyphs[2]), 100);

    // A bad code is caught by the measuring that comes first.
    EXPECT_EQ(Fatal([&] { font.Print(VECTOR2(0, 0), "5#x", 0, 0, White, One, 0, -1, -1); }),
              "FONT::GetSize - Invalid control code in string");
}

TEST_F(FontTest, PrintAlignsEachLineAndTheBlock)
{
    Make(font);
    font.SetMetrics(32, 1, 4);
    const float lineStep = 12 + 4;
    const float first = Measure("AB"), second = Measure("CDE");
    struct CASE {
        int flags;
        float x1, x2; // left pens of the two lines
        float y;      // baseline of the first
    };
    const CASE cases[] = {
        {0, 300, 300, 200},
        {FONT_ALIGN_RIGHT, 300 - first, 300 - second, 200},
        {FONT_ALIGN_RIGHT | FONT_ALIGN_CENTRE, 300 - first, 300 - second, 200},
        {FONT_ALIGN_CENTRE, 300 - first / 2, 300 - second / 2, 200},
        {FONT_ALIGN_BOTTOM, 300, 300, 200 - 2 * lineStep},
        {FONT_ALIGN_BOTTOM | FONT_ALIGN_MIDDLE, 300, 300, 200 - 2 * lineStep},
        {FONT_ALIGN_MIDDLE, 300, 300, 200 - lineStep},
    };
    for (const CASE& c : cases) {
        view.primitives.Clear();
        font.Print(VECTOR2(300, 200), "AB#nCDE", 0, c.flags, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
        std::vector<FILED> glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 5u) << c.flags;
        EXPECT_FLOAT_EQ(PenX(glyphs[0]), c.x1) << c.flags;
        EXPECT_FLOAT_EQ(PenX(glyphs[2]), c.x2) << c.flags;
        EXPECT_FLOAT_EQ(PenY(glyphs[0]), c.y) << c.flags;
        EXPECT_FLOAT_EQ(PenY(glyphs[2]), c.y + lineStep) << c.flags;
    }
}

TEST_F(FontTest, PrintTurnsTheLineAndItsAlignmentByTheAngle)
{
    Make(font);
    const float width = Measure("AB");
    // A quarter turn: the text runs down the screen, centred on the position.
    font.Print(VECTOR2(300, 200), "AB", 0, FONT_ALIGN_CENTRE, White, VECTOR2(2, 2), PI / 2, FONT_NO_CLIP,
               FONT_NO_CLIP);
    std::vector<FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    // The glyphs' top-left corners (pivot at the pen, -0.5 widening, scale 2,
    // then turned): pen + turn(-0.5, -16.5).
    const float startY = 200 - width * 2 / 2;
    EXPECT_NEAR(glyphs[0].vertices[0].x, 300 + 16.5f, 1e-3);
    EXPECT_NEAR(glyphs[0].vertices[0].y, startY - 0.5f, 1e-3);
    EXPECT_NEAR(glyphs[1].vertices[0].y, startY + 2 * BlockAdvance('A') - 0.5f, 1e-3);
}

TEST_F(FontTest, ClippingDrawsOnlyGlyphsWhosePenIsInsideButAdvancesOverAll)
{
    Make(font);
    std::string text(30, 'A'); // advance 4 + 'A' % 5 + 1 = 5 each
    ASSERT_EQ(BlockAdvance('A'), 5.0f);
    font.Print(VECTOR2(80, 100), text.c_str(), 0, 0, White, One, 0, 100, 200);
    std::vector<FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 20u); // pens 100, 105 .. 195
    EXPECT_FLOAT_EQ(PenX(glyphs.front()), 100);
    EXPECT_FLOAT_EQ(PenX(glyphs.back()), 195);

    // "##" ignores the clip range.
    view.primitives.Clear();
    font.Print(VECTOR2(80, 100), "A##", 0, 0, White, One, 0, 100, 200);
    EXPECT_EQ(Glyphs().size(), 1u);
}

TEST_F(FontTest, PrintStringRunsTheOverrideAndPutsTheImageBack)
{
    NOTING_FONT noting;
    Make(noting);
    noting.SetImage(2);
    noting.PrintString(VECTOR2(10, 20), "Hi", 1, FONT_ALIGN_CENTRE, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    ASSERT_EQ(noting.calls.size(), 1u);
    EXPECT_EQ(noting.calls[0].text, "Hi");
    EXPECT_EQ(noting.image, 2);
    // The override changed the image before the glyphs were drawn.
    std::vector<FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].prim->ImageIndex(), 7);

    noting.PrintString(VECTOR2(10, 20), "", 1, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    EXPECT_EQ(noting.calls.size(), 1u);

    // By id through the global table: with none loaded, its fixed text.
    noting.PrintId(VECTOR2(10, 20), 5, 1, 0, White, One, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    ASSERT_EQ(noting.calls.size(), 2u);
    EXPECT_EQ(noting.calls[1].text, "*** No valid locale loaded ***");
    EXPECT_EQ(noting.image, 2);
}

TEST_F(FontTest, Print3DLaysGlyphsAlongTheAxesAndStartsNewLinesDownTheYAxis)
{
    Make(font);
    font.SetMetrics(32, 0, 4);
    const VECTOR x(0.5f, 0, 0), y(0, -0.5f, 0);
    font.Print3D(VECTOR(1, 2, 3), x, y, "A#nB", 0, White);
    std::vector<FILED> glyphs = Filed(PRIM_TEXTURED_3D);
    ASSERT_EQ(glyphs.size(), 2u);
    std::reverse(glyphs.begin(), glyphs.end());
    // Corner A = pen - x * pivot x + y * pivot y; pivots (0, 8).
    const FILED& a = glyphs[0];
    EXPECT_FLOAT_EQ(a.vertices[0].x, 1);
    EXPECT_FLOAT_EQ(a.vertices[0].y, 2 - 4);
    EXPECT_FLOAT_EQ(a.vertices[0].z, 3);
    EXPECT_FLOAT_EQ(a.vertices[2].x, 1 + 0.5f * BlockWidth('A'));
    EXPECT_FLOAT_EQ(a.vertices[2].y, 2 - 4 - 5);
    EXPECT_EQ(a.prim->ImageIndex(), 0);
    // The next line: one line step (12 + 4) along the y axis.
    EXPECT_FLOAT_EQ(glyphs[1].vertices[0].x, 1);
    EXPECT_FLOAT_EQ(glyphs[1].vertices[0].y, 2 - 8 - 4);
}

// ---- word wrapping ------------------------------------------------------------------

TEST_F(FontTest, PrintBoxBreaksAtSpacesAndNewLinesAndKeepsLongWordsWhole)
{
    NOTING_FONT noting;
    Make(noting);
    auto lines = [&](const char* text, float width, float scale = 1) {
        noting.calls.clear();
        noting.PrintBox(RECTANGLE{0, width, 0, 400}, text, 0, 0, White, VECTOR2(scale, scale), 0);
        std::vector<std::string> out;
        for (const auto& call : noting.calls) out.push_back(call.text);
        return out;
    };
    VECTOR2 size;
    noting.GetSize(size, "AB CD");
    const float twoWords = size.x;
    using LINES = std::vector<std::string>;
    EXPECT_EQ(lines("AB CD EF", twoWords + 1), (LINES{"AB CD", "EF"}));
    EXPECT_EQ(lines("AB CD EF", 2 * twoWords), (LINES{"AB CD EF"}));
    EXPECT_EQ(lines("AB CD EF", 2 * (twoWords + 1), 2), (LINES{"AB CD", "EF"})); // scaled glyphs
    EXPECT_EQ(lines("ABCDEFGH", 10), (LINES{"ABCDEFGH"}));
    EXPECT_EQ(lines("ABCDEFGH IJ", 10), (LINES{"ABCDEFGH", "IJ"}));
    EXPECT_EQ(lines("AB#nCD", 400), (LINES{"AB", "CD"}));
    EXPECT_EQ(lines("A##B C", 400), (LINES{"A##B C"}));
    EXPECT_TRUE(lines("", 400).empty());
}

TEST_F(FontTest, PrintBoxPlacesTheLinesAndPutsTheImageBack)
{
    NOTING_FONT noting;
    Make(noting);
    noting.SetImage(1);
    const float lineStep = 12 + 4;
    const RECTANGLE box{100, 300, 50, 250};
    struct CASE {
        int flags;
        VECTOR2 first;
    };
    const CASE cases[] = {
        {0, {100, 50}},
        {FONT_ALIGN_RIGHT, {300, 50}},
        {FONT_ALIGN_CENTRE, {200, 50}},
        {FONT_ALIGN_BOTTOM, {100, 250 - 2 * lineStep}},
        {FONT_ALIGN_MIDDLE, {100, 150 - lineStep}},
    };
    for (const CASE& c : cases) {
        noting.calls.clear();
        noting.PrintBox(box, "AB#nCD", 0, c.flags | 0x01 | 0x20, White, One, 0);
        ASSERT_EQ(noting.calls.size(), 2u);
        EXPECT_FLOAT_EQ(noting.calls[0].position.x, c.first.x) << c.flags;
        EXPECT_FLOAT_EQ(noting.calls[0].position.y, c.first.y) << c.flags;
        EXPECT_FLOAT_EQ(noting.calls[1].position.y, c.first.y + lineStep) << c.flags;
        // Vertical placement is the box's: each line gets the rest.
        EXPECT_EQ(noting.calls[0].flags, (c.flags & 0x06) | 0x20) << c.flags;
        EXPECT_EQ(noting.image, 1);
    }
}

TEST_F(FontTest, PrintBoxCutsTextsBeyondItsStorage)
{
    NOTING_FONT noting;
    Make(noting);
    // 300 lines: the first 200 are printed.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "A#n";
    noting.PrintBox(RECTANGLE{0, 600, 0, 480}, many.c_str(), 0, 0, White, One, 0);
    EXPECT_EQ(noting.calls.size(), size_t(FONT_BOX_LINES));

    // 2000 characters in one line: 1023 of them; a cut never splits a code.
    struct { std::string text; size_t kept; } cases[] = {
        {std::string(2000, 'A'), 1023},
        {std::string(1022, 'A') + "##B", 1022},
    };
    for (const auto& c : cases) {
        noting.calls.clear();
        noting.PrintBox(RECTANGLE{0, 60000, 0, 480}, c.text.c_str(), 0, 0, White, One, 0);
        ASSERT_EQ(noting.calls.size(), 1u);
        EXPECT_EQ(noting.calls[0].text, c.text.substr(0, c.kept));
    }
    EXPECT_EQ(Fatal([&] { noting.PrintBox(RECTANGLE{0, 600, 0, 480}, "A#q", 0, 0, White, One, 0); }),
              "FONT::GetSize - Invalid control code in string");
}

} // namespace
