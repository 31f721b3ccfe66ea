// The game's 2D drawing read back from the current view's primitive lists:
// the game font's codes, key names, shadow and alignment, the interface
// rectangles, the menu arrow's glow, and background banks checked at load.
#include "ui/GameFont.h"
#include "ui/MenuArrow.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"

#include "tests/ui/BlockFontTest.h"
#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using sprite_test::BlockAdvance;
using sprite_test::BlockWidth;

namespace {

class GameFontTest : public game_test::BLOCK_FONT_TEST {
protected:
    void Print(const std::string& text, int flags = 0, int layer = 5, uint32_t colour = 0xFFFFFFFF,
               float angle = 0.0f, VECTOR2 at = VECTOR2(100, 100))
    {
        font.Print(at, text.c_str(), layer, flags, COLOUR_ARGB(colour), VECTOR2(1, 1), angle, FONT_NO_CLIP,
                   FONT_NO_CLIP);
    }
    // The drawn glyphs from left to right (the lists keep their own order).
    std::vector<sprite_test::FILED> Glyphs()
    {
        std::vector<sprite_test::FILED> glyphs = Filed(PRIM_TEXTURED_2D);
        std::stable_sort(glyphs.begin(), glyphs.end(), [](const sprite_test::FILED& a, const sprite_test::FILED& b) {
            return a.vertices[0].x < b.vertices[0].x;
        });
        return glyphs;
    }
    // The drawn glyphs' widths from left to right (each quad is half a
    // pixel wider on both sides).
    std::vector<float> Widths()
    {
        std::vector<float> widths;
        for (const sprite_test::FILED& f : Glyphs())
            widths.push_back(std::round((f.vertices[1].x - f.vertices[0].x - 1.0f) * 100.0f) / 100.0f);
        return widths;
    }
    static float Width(char c, float scale = 1.0f) { return std::round(BlockWidth(c) * scale * 100.0f) / 100.0f; }
};

} // namespace

TEST_F(GameFontTest, HashCodesPrintAHashOrSkipAPicture)
{
    struct CASE {
        const char* text;
        std::vector<char> drawn;
    };
    const CASE cases[] = {
        {"a##b", {'a', '#', 'b'}},
        {"#p123x", {'x'}},
        {"", {}},
    };
    for (const CASE& c : cases) {
        view.primitives.Clear();
        Print(c.text);
        std::vector<float> expected;
        for (char d : c.drawn) expected.push_back(Width(d));
        EXPECT_EQ(Widths(), expected) << c.text;
    }
    for (const char* bad : {"a#nb", "#q", "#"})
        EXPECT_EQ(Fatal([&] { Print(bad); }), "FONT::Print - Invalid control code in string") << bad;
}

TEST_F(GameFontTest, KeyNamesPrintInRedAtALargerSizeAndWidenTheText)
{
    // "A", the ENTER key, then byte 133, which prints as the "+" key.
    const std::string text = std::string("A") + char(123) + char(133);
    const float keyWidth = (BlockAdvance('E') * 2 + BlockAdvance('N') + BlockAdvance('T') + BlockAdvance('R') +
                            BlockAdvance('+')) * KEY_NAME_SCALE;
    const float measured = BlockAdvance('A') + keyWidth;
    CurrentFontSize = 2;
    Print(text, FONT_ALIGN_CENTRE, 5, 0x80FFFFFF);
    EXPECT_EQ(CurrentFontSize, 2);
    CurrentFontSize = 0;

    std::vector<sprite_test::FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_NEAR(glyphs[0].vertices[0].x, 100 - measured / 2 - 0.5f, 1e-3f) << "centred on the widened width";
    EXPECT_EQ(glyphs[0].vertices[0].colour, 0x80FFFFFFu);
    const char* names = "ENTER+";
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(glyphs[size_t(1 + i)].vertices[0].colour, 0x80FF0000u) << i; // red with the text's alpha
        EXPECT_NEAR(glyphs[size_t(1 + i)].vertices[1].x - glyphs[size_t(1 + i)].vertices[0].x - 1.0f,
                    BlockWidth(names[i]) * KEY_NAME_SCALE, 1e-4f)
            << i;
    }
    // The "+" starts where the scaled name ENTER ends.
    EXPECT_NEAR(glyphs[6].vertices[0].x - glyphs[1].vertices[0].x,
                (BlockAdvance('E') * 2 + BlockAdvance('N') + BlockAdvance('T') + BlockAdvance('R')) * KEY_NAME_SCALE,
                1e-3f);
}

TEST_F(GameFontTest, AShadowGoesBehindAndTheTextOnLayerFifteenMovesForward)
{
    Print("a", FONT_SHADOW, 15, 0x80FF00FF);
    std::vector<sprite_test::FILED> glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].layer, 14);
    EXPECT_EQ(glyphs[0].vertices[0].colour, 0x80FF00FFu);
    EXPECT_EQ(glyphs[1].layer, 15);
    EXPECT_EQ(glyphs[1].vertices[0].colour, 0x80000000u); // black with the text's alpha
    EXPECT_FLOAT_EQ(glyphs[1].vertices[0].x - glyphs[0].vertices[0].x, 2.0f);
    EXPECT_FLOAT_EQ(glyphs[1].vertices[0].y - glyphs[0].vertices[0].y, 2.0f);

    view.primitives.Clear();
    Print("a", FONT_SHADOW, 7);
    glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].layer, 7);
    EXPECT_EQ(glyphs[1].layer, 8);
}

TEST_F(GameFontTest, AlignmentFollowsTheTurnedAxes)
{
    const float width = BlockAdvance('a') + BlockAdvance('b');
    VECTOR2 size;
    font.GetSize(size, "ab");
    struct CASE {
        int flags;
        float along, across; // the pen moved along the turned x and y axes
    };
    const CASE cases[] = {
        {0, 0, 0},
        {FONT_ALIGN_RIGHT, -width, 0},
        {FONT_ALIGN_CENTRE, -width / 2, 0},
        {FONT_ALIGN_BOTTOM, 0, -size.y},
        {FONT_ALIGN_MIDDLE | FONT_ALIGN_RIGHT, -width, -size.y / 2},
    };
    const float angle = PI / 2; // the text runs down the screen
    for (const CASE& c : cases) {
        view.primitives.Clear();
        Print("ab", c.flags, 5, 0xFFFFFFFF, angle);
        std::vector<sprite_test::FILED> glyphs = Filed(PRIM_TEXTURED_2D);
        ASSERT_EQ(glyphs.size(), 2u);
        // Down the screen: the first glyph is the top one.
        if (glyphs[1].vertices[0].y < glyphs[0].vertices[0].y) std::swap(glyphs[0], glyphs[1]);
        // Turned a quarter, the glyph's top-left corner (-0.5, -8.5) from
        // the pen lands at (8.5, -0.5); the x axis points down, y to the left.
        EXPECT_NEAR(glyphs[0].vertices[0].x, 100 + 8.5f - c.across, 1e-3f) << c.flags;
        EXPECT_NEAR(glyphs[0].vertices[0].y, 100 - 0.5f + c.along, 1e-3f) << c.flags;
    }
}

TEST_F(GameFontTest, InterfaceRectanglesGradientsAndTheHighlightBar)
{
    auto vertices = [&]() {
        std::vector<PRIM_VERTEX> out;
        for (int layer = 0; layer < PRIM_LAYERS; ++layer)
            for (const PRIM* p = view.primitives.Head(layer, PRIM_TRIANGLES_2D); p; p = p->next) {
                const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(p->vertices);
                out.insert(out.end(), v, v + p->vertexCount);
                EXPECT_EQ(layer, 9);
            }
        return out;
    };
    RECTANGLE r;
    r.Set(10, 20, 110, 40);
    USER_INTERFACE::DrawGradientRect(r, 9, COLOUR_ARGB(0xFF000001), 0.25f, COLOUR_ARGB(0xFF000002),
                                     COLOUR_ARGB(0xFF000003));
    std::vector<PRIM_VERTEX> v = vertices();
    ASSERT_EQ(v.size(), 12u);
    // Every vertex's colour is its vertical edge's: 10, 35 and 110.
    for (const PRIM_VERTEX& p : v) {
        uint32_t want = p.x == 10 ? 0xFF000001 : p.x == 35 ? 0xFF000002 : 0xFF000003;
        EXPECT_EQ(p.colour, want) << p.x;
        EXPECT_TRUE(p.y == 20 || p.y == 40);
    }

    view.primitives.Clear();
    USER_INTERFACE::DrawHighlightBar(VECTOR2(50, 60), 9);
    v = vertices();
    ASSERT_EQ(v.size(), 12u);
    for (const PRIM_VERTEX& p : v) {
        if (p.x == 50) {
            EXPECT_EQ(p.colour >> 24, 0u);
        } else if (p.x == 50 + HIGHLIGHT_BAR_WIDTH) {
            EXPECT_EQ(p.colour, HIGHLIGHT_BAR_COLOUR);
        }
        EXPECT_TRUE(p.y == 60 || p.y == 60 + HIGHLIGHT_BAR_HEIGHT);
    }
}

TEST_F(GameFontTest, TheArrowsGlowPulsesAndASecondFlashHoldsThePeak)
{
    MENU_ARROW arrow;
    arrow.colour = 0x80FFFFFF;
    EXPECT_FLOAT_EQ(arrow.GlowAlpha(), 0.0f);
    arrow.Flash();
    EXPECT_FLOAT_EQ(arrow.flash, 0.2f);
    EXPECT_NEAR(arrow.GlowAlpha(), 0.0f, 1e-5f);
    arrow.flash -= 0.05f;
    EXPECT_NEAR(arrow.GlowAlpha(), 0.5f * 128 / 255, 1e-5f);
    arrow.Flash(); // within the pulse: back to its peak, not its start
    EXPECT_FLOAT_EQ(arrow.flash, 0.1f);
    EXPECT_NEAR(arrow.GlowAlpha(), 128.0f / 255, 1e-5f);

    // Sprite 7 on the arrow's layer, its glow 8 one layer behind.
    std::vector<fixtures::SPRITE_IMAGE> images;
    for (int i = 0; i < 9; ++i) images.push_back({fixtures::RGBA_IMAGE::Filled(2 + i, 4, 0xFFFFFFFF), 0, 0, 0, 0});
    SPRITE_BANK& menus = MenuController.menuSprites;
    menus.Load(Write("menus.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images))).c_str());
    menus.Init();
    arrow.x = 30;
    arrow.y = 40;
    arrow.Draw();
    std::vector<sprite_test::FILED> drawn = Filed(PRIM_TEXTURED_2D);
    ASSERT_EQ(drawn.size(), 2u);
    if (drawn[0].layer > drawn[1].layer) std::swap(drawn[0], drawn[1]);
    EXPECT_EQ(drawn[0].layer, 14);
    EXPECT_FLOAT_EQ(drawn[0].vertices[1].x - drawn[0].vertices[0].x, 11.0f); // sprite 8
    EXPECT_EQ(drawn[0].vertices[0].colour, 0x80FFFFFFu);                     // at the peak, the arrow's alpha
    EXPECT_EQ(drawn[1].layer, 15);
    EXPECT_FLOAT_EQ(drawn[1].vertices[1].x - drawn[1].vertices[0].x, 10.0f); // sprite 7
    menus.Release();
}

TEST_F(GameFontTest, ABackgroundBankThatCannotBeDrawnFailsWhenItLoads)
{
    for (int sprites : {0, 1, 5, 6}) {
        std::vector<fixtures::SPRITE_IMAGE> images;
        for (int i = 0; i < sprites; ++i)
            images.push_back({fixtures::RGBA_IMAGE::Filled(4, 4, 0xFF808080), 0, 0, 0, 0});
        std::string file = Write("bkg" + std::to_string(sprites) + ".spr",
                                 fixtures::SpriteBankFile(fixtures::PackSprites(images)));
        std::string fatal = Fatal([&] { MenuController.LoadBackground(1, file.c_str()); });
        if (sprites == 5) {
            EXPECT_EQ(fatal,
                      "MENU_CONTROLLER::Draw, Don't know how to draw background image: 5 Sprites in bank");
            EXPECT_EQ(MenuController.backgrounds[1].spriteCount, 0);
        } else if (sprites == 0) {
            // An empty (or zeroed) file would draw a black screen: it is named.
            EXPECT_EQ(fatal, "LoadSpriteBank, Bank " + file + " holds 0 sprites, 1 needed");
            EXPECT_FALSE(MenuController.backgrounds[1].HasTextures());
        } else {
            EXPECT_EQ(fatal, "(nothing thrown)") << sprites;
            EXPECT_EQ(MenuController.backgrounds[1].spriteCount, sprites);
        }
    }
    MenuController.backgrounds[1].Release();
}
