// Text in a written font drawn by the OpenGL device: which pixels each glyph
// covers, read back from the back buffer.
#include "core/FileSystem.h"
#include "fixtures/Bytes.h"
#include "fixtures/SpriteBanks.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/sprites/Font.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT Size = 128;
constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, Black = 0xFF000000u;

// Three glyphs, solid blocks ten pixels high with the baseline eight down:
// 'A' red and 6 wide, 'B' green and 4 wide, 'C' blue and 5 wide; each
// advances its width plus two.
fixtures::FONT_DESCRIPTION ColourFont()
{
    fixtures::FONT_DESCRIPTION font;
    font.firstCharacter = 'A';
    font.lineHeight = 12;
    struct { int c, width; uint32_t colour; } glyphs[] = {{'A', 6, Red}, {'B', 4, Green}, {'C', 5, Blue}};
    for (auto g : glyphs) {
        fixtures::GLYPH glyph;
        glyph.character = g.c;
        glyph.image = fixtures::RGBA_IMAGE::Filled(g.width, 10, g.colour);
        glyph.advance = float(g.width + 2);
        glyph.pivotY = 8;
        font.glyphs.push_back(glyph);
    }
    return font;
}

class FontGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        folder = std::filesystem::temp_directory_path() / ("font-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(fixtures::WriteFile((folder / "colours.spr").string(), fixtures::FontFile(ColourFont())));
        FileSystem.ClearPaths();
        FileSystem.Path(folder.c_str());

        gl = std::make_unique<render_test::GL_CARD>(Size);
        card = gl->card;
        ASSERT_NE(card, nullptr);
        view.card = card;
        CurrentView = &view;
        gl->BeginFrame(false);
    }

    void TearDown() override
    {
        if (!card) return;
        CurrentView = nullptr;
        font.Release();
        gl.reset();
        FileSystem.ClearPaths();
        FileSystem.ReleaseAll();
        std::filesystem::remove_all(folder);
    }

    void Render() { gl->EndFrame(view); }

    uint32_t Pixel(int x, int y) { return gl->Pixel(x, y); }

    std::filesystem::path folder;
    std::unique_ptr<render_test::GL_CARD> gl;
    VIDEO_CARD* card = nullptr;
    VIEW view;
    FONT font;
    render_test::SCREEN_SIZE screen{float(Size), float(Size)};
};

TEST_F(FontGL, ALineOfTextLandsOnItsPixels)
{
    font.Load("colours.spr");
    font.Init(0);
    font.FreeFileData();
    font.SetMetrics('A', 0, 4); // the file does not say which character its first glyph is
    const VECTOR2 one(1, 1);
    // Left-aligned: pens at 20, 28 and 34; the glyphs span their width plus
    // the half-pixel widening on each side, rows 32 to 42.
    font.PrintString(VECTOR2(20, 40), "ABC", 3, 0, COLOUR_ARGB(0xFFFFFFFFu), one, 0, FONT_NO_CLIP, FONT_NO_CLIP);
    // Centred on x 64: the line's advances are 7 + 8 + 6 = 21, so the pens start
    // at 53.5, 60.5 and 68.5.
    font.PrintString(VECTOR2(64, 90), "CAB", 3, FONT_ALIGN_CENTRE, COLOUR_ARGB(0xFFFFFFFFu), one, 0, FONT_NO_CLIP,
                     FONT_NO_CLIP);
    Render();

    struct { int x, y; uint32_t colour; const char* what; } probes[] = {
        {23, 37, Red, "A"},         {21, 33, Red, "A near its top left"}, {25, 41, Red, "A near its bottom right"},
        {30, 37, Green, "B"},       {36, 37, Blue, "C"},
        {27, 37, Black, "gap A-B"}, {33, 37, Black, "gap B-C"},
        {23, 30, Black, "above"},   {23, 44, Black, "below"},          {18, 37, Black, "before"},
        {42, 37, Black, "after"},
        {56, 87, Blue, "centred C"}, {63, 87, Red, "centred A"},      {70, 87, Green, "centred B"},
        {51, 87, Black, "before the centred line"}, {75, 87, Black, "after the centred line"},
    };
    for (auto p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

} // namespace
