// Sprite banks over the null device: loading and checking written files,
// textures and sprite records on the card, kerning, and what each draw
// operation files in the current view.
#include "render/Texture.h"
#include "render/sprites/SpriteBank.h"
#include "SpriteTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using fixtures::SPRITE_BANK_LAYOUT;
using fixtures::SPRITE_RECORD;
using sprite_test::FILED;

// A texture of w × h texels, all one colour.
fixtures::TEXTURE_SPEC Texture(uint32_t w, uint32_t h)
{
    fixtures::TEXTURE_SPEC t;
    t.format = 2;
    t.width = w;
    t.height = h;
    // One frame of four bytes per texel. The cast to size_t makes the product 64 bits wide on a
    // 64-bit build before it can overflow uint32_t.
    t.frameData = {std::vector<uint8_t>(size_t(w) * h * 4, 0xFF)};
    return t;
}

// The advance is set to the width plus 2, so that a test can tell the two apart: a 64 wide sprite
// advances by 66. The default texture coordinates cover the top-left quarter of the texture.
SPRITE_RECORD Sprite(int texture, float width, float height, float pivotX, float pivotY, float uL = 0, float vT = 0,
                     float uR = 0.5f, float vB = 0.5f)
{
    SPRITE_RECORD s;
    s.texture = texture;
    s.advance = width + 2;
    s.lineHeight = height;
    s.width = width;
    s.height = height;
    s.uL = uL;
    s.vT = vT;
    s.uR = uR;
    s.vB = vB;
    s.pivotX = pivotX;
    s.pivotY = pivotY;
    return s;
}

// Two textures, 128 × 64 and 32 × 32; sprite 0 a 64 × 32 picture with its
// pivot at (8, 4) on texture 0, sprite 1 on texture 1, sprite 2 empty.
SPRITE_BANK_LAYOUT TwoTextureLayout()
{
    SPRITE_BANK_LAYOUT layout;
    layout.textures = {Texture(128, 64), Texture(32, 32)};
    // Sprite 0 shows one texel per pixel, as 64 / 128 and 32 / 64 both give its 0.5. Sprite 2 has
    // a size of 10 × 10, but its uL and uR are both 0.5, so it spans no texture columns; that is
    // what makes it empty.
    layout.sprites = {Sprite(0, 64, 32, 8, 4, 0.0f, 0.0f, 0.5f, 0.5f), Sprite(1, 16, 16, 0, 0, 0.25f, 0.25f, 0.75f, 0.75f),
                      Sprite(0, 10, 10, 0, 0, 0.5f, 0.5f, 0.5f, 0.75f)};
    return layout;
}

// Copies the four bytes instead of casting the pointer, since a float in the file image need not
// be aligned. The caller must make sure that at + 4 lies within the file.
float Read(const std::vector<uint8_t>& file, size_t at)
{
    float f;
    std::memcpy(&f, &file[at], 4);
    return f;
}

class SpriteBankTest : public sprite_test::SpriteTest {
protected:
    // Loads and initialises a bank from a layout.
    void Make(SPRITE_BANK& bank, const SPRITE_BANK_LAYOUT& layout)
    {
        // The order matters: Init builds the textures from the loaded file, so the file data can
        // go only afterwards. The bank then lives without its file, and a further Init needs a new
        // Load. The file itself stays under the name bank.spr, which a test can load again.
        bank.Load(Write("bank.spr", fixtures::SpriteBankFile(layout)).c_str());
        bank.Init();
        bank.FreeFileData();
    }

    // Returns only the textured 2D primitives. Billboards are filed as PRIM_CAMERA_TEXTURED and do
    // not show up here.
    std::vector<FILED> Quads() const { return Filed(PRIM_TEXTURED_2D); }
};

// ---- loading ------------------------------------------------------------------

TEST_F(SpriteBankTest, InitMakesEveryTextureOnTheCardAndTurnsTextureNumbersIntoSlots)
{
    // Asks for the first slot of a free run of two. The bank is expected to get the same run
    // below, so this call must leave the slots free.
    const int expectedBase = card->TextureArray.Add(2);
    SPRITE_BANK bank;
    bank.Load(Write("bank.spr", fixtures::SpriteBankFile(TwoTextureLayout())).c_str());
    EXPECT_STREQ(bank.name, "bank.spr");
    // Load only reads and checks the file; the textures come with Init.
    EXPECT_FALSE(bank.HasTextures());
    bank.Init();
    bank.FreeFileData();
    // The sprite records are read further down, after the file data has gone, so they must not
    // depend on the file image.
    EXPECT_EQ(bank.fileImage, nullptr);
    EXPECT_EQ(bank.textureData, nullptr);

    ASSERT_EQ(bank.textureCount, 2);
    int base = bank.textureBase;
    EXPECT_EQ(base, expectedBase);
    ASSERT_EQ(bank.spriteCount, 3);
    // The file holds texture numbers 0 and 1 counted within the bank. Init adds the base, so with
    // a base of 5 the sprites would hold slots 5 and 6.
    EXPECT_EQ(bank.sprites[0].texture, base);
    EXPECT_EQ(bank.sprites[1].texture, base + 1);
    EXPECT_FLOAT_EQ(bank.sprites[0].pivotX, 8);
    EXPECT_FLOAT_EQ(bank.sprites[1].uR, 0.75f);
    ASSERT_NE(card->TextureArray[base], nullptr);
    EXPECT_EQ(card->TextureArray[base]->width, 128);
    EXPECT_EQ(card->TextureArray[base + 1]->height, 32);

    bank.Release();
    // Release must empty both slots and also reset the bank's own counts, so that a later lookup
    // of sprite 0 gives null and not a stale record.
    EXPECT_EQ(card->TextureArray[base], nullptr);
    EXPECT_EQ(card->TextureArray[base + 1], nullptr);
    EXPECT_EQ(bank.textureBase, -1);
    EXPECT_EQ(bank.spriteCount, 0);
    EXPECT_EQ(bank.GetSprite(0), nullptr);
}

TEST_F(SpriteBankTest, InitAgainOnlyAfterRelease)
{
    SPRITE_BANK bank;
    bank.Load(Write("bank.spr", fixtures::SpriteBankFile(TwoTextureLayout())).c_str());
    bank.Init();
    // Fatal runs the call and hands back the text of the fatal error. The refused Init must leave
    // the bank intact, because the same bank is released and initialised again right after.
    EXPECT_EQ(Fatal([&] { bank.Init(); }), "SPRITE_BANK::Init called twice\n");
    // The file data has not been freed yet, so Release keeps it and Init can build the bank a
    // second time without a Load.
    bank.Release();
    bank.Init();
    EXPECT_EQ(bank.textureCount, 2);
    bank.FreeFileData();
    bank.Release();
    // The file is gone: nothing to make the bank from.
    EXPECT_EQ(Fatal([&] { bank.Init(); }), "SPRITE_BANK::Init - No file loaded\n");
}

TEST_F(SpriteBankTest, LoadingAnInitialisedBankReleasesItFirst)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    int base = bank.textureBase;
    // Make has written this file, so it can be loaded by name. There is no Release here: Load has
    // to do it, and the slot is checked before Init fills it again.
    bank.Load("bank.spr");
    EXPECT_FALSE(bank.HasTextures());
    EXPECT_EQ(card->TextureArray[base], nullptr);
    bank.Init();
    EXPECT_EQ(bank.textureBase, base); // the freed run is reused
}

TEST_F(SpriteBankTest, ABankWithoutTexturesNeedsNoTextureData)
{
    SPRITE_BANK_LAYOUT layout;
    SPRITE_BANK bank;
    // The default layout has no textures and no sprites, and must load without an error. Missing
    // texture data is an error only when the file claims to have textures, as the bad file cases
    // show.
    Make(bank, layout);
    EXPECT_EQ(bank.textureCount, 0);
    EXPECT_EQ(bank.spriteCount, 0);
    // Even index 0 is outside an empty bank.
    bank.Draw(0, RECTANGLE{0, 10, 0, 10}, 0, COLOUR_ARGB(0xFFFFFFFFu));
    EXPECT_TRUE(Quads().empty());
}

TEST_F(SpriteBankTest, ReleaseForgetsTheStageTexturesOfItsOwnSlotsOnly)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    // The bank owns two slots, base and base + 1. The first global points at the last slot it
    // owns, the second at the first slot beyond, which tests the end of the range from both sides.
    EnvironmentMapTexture = bank.textureBase + 1;
    SpecularMapTexture = bank.textureBase + 2;
    bank.Release();
    EXPECT_EQ(EnvironmentMapTexture, -1);
    EXPECT_NE(SpecularMapTexture, -1);
    // Release has rightly left this global alone, so the test resets it to keep the value from
    // reaching later tests.
    SpecularMapTexture = -1;
}

// Each broken file, made from a good one, ends in the bank's own text.
TEST_F(SpriteBankTest, BadFilesAreRejectedWithTheirName)
{
    // Kerning is added so that the class table and matrix have something to break. Two classes
    // need 2 × 2 = 4 matrix entries, and sprite 2 is left without a class.
    SPRITE_BANK_LAYOUT kerned = TwoTextureLayout();
    kerned.kerningClasses = {0, 1, fixtures::spr::NO_CLASS};
    kerned.classCount = 2;
    kerned.kerningMatrix = {1, 2, 3, 4};
    const std::vector<uint8_t> good = fixtures::SpriteBankFile(kerned);
    // Reads a little-endian 32-bit value. Each byte is widened to uint32_t before the shift, as a
    // high byte shifted by 24 would otherwise run into the sign bit of an int.
    auto u32 = [&](size_t at) { return uint32_t(good[at]) | uint32_t(good[at + 1]) << 8 | uint32_t(good[at + 2]) << 16 |
                                       uint32_t(good[at + 3]) << 24; };
    namespace spr = fixtures::spr;
    // The places to break are read from the good file, so they follow the layout the fixture
    // writes. The texture data starts right after the header and the main data, while the sprite
    // and class offsets count from the start of the file.
    const size_t main = u32(spr::MAIN_SIZE), textures = u32(spr::TEXTURE_SIZE);
    const size_t textureStart = spr::HEADER_SIZE + main;
    const size_t sprites = u32(spr::SPRITE_OFFSET), classes = u32(spr::CLASS_OFFSET);

    // One way to break the file: a label for failures, the change made to a copy of the good file,
    // and a piece of the error text it must lead to.
    struct CASE {
        const char* what;
        std::function<void(fixtures::BYTES&)> breakIt;
        const char* text;
    };
    // Sprite records take 44 bytes, so an offset of textureStart - 44 leaves room for one of the
    // three. The wrapping case needs 132 bytes from 0xFFFFFFF0: a 32-bit sum would come out as 116
    // and look valid. Class numbers take one byte per sprite, so textureStart - 2 holds two of
    // three.
    const CASE cases[] = {
        {"short header", [](fixtures::BYTES& f) { f.data.resize(419); }, "File too short for its header"},
        {"main data beyond the file", [&](fixtures::BYTES& f) { f.PatchU32(spr::MAIN_SIZE, uint32_t(f.Size())); },
         "Main data of"},
        {"texture data beyond the file", [&](fixtures::BYTES& f) { f.data.resize(f.Size() - 1); },
         "Texture data of"},
        {"no texture data", [&](fixtures::BYTES& f) { f.PatchU32(spr::TEXTURE_SIZE, 0); }, "No texture data in file"},
        {"negative texture count", [](fixtures::BYTES& f) { f.PatchU32(spr::TEXTURE_COUNT, 0xFFFFFFFFu); },
         "Invalid texture count -1"},
        {"records beyond the texture data", [&](fixtures::BYTES& f) { f.PatchU32(spr::TEXTURE_COUNT, 2000); },
         "2000 texture records beyond the texture data"},
        {"frame table outside", [&](fixtures::BYTES& f) { f.PatchU32(textureStart + 8, uint32_t(textures) - 4); },
         "Frame table of texture 0 outside the texture data"},
        {"frame count 0 still has one frame entry",
         [&](fixtures::BYTES& f) {
             // Texture records take 32 bytes, so this clears the frame count of texture 1.
             f.data[textureStart + 32 + 2] = 0;
             // The table offset counts from the start of the texture data and now leaves four
             // bytes, too few for an entry. The error is still expected with a count of 0, so a
             // check that multiplies by the count alone would let this file through.
             f.PatchU32(textureStart + 32 + 8, uint32_t(textures) - 4);
         },
         "Frame table of texture 1 outside the texture data"},
        {"frame data outside",
         [&](fixtures::BYTES& f) {
             // Finds the frame table of texture 0 through the offset in its record, which counts
             // from the start of the texture data and not of the file.
             size_t table = textureStart + u32(textureStart + 8);
             f.PatchU32(table + 4, uint32_t(textures));
         },
         "Frame 0 of texture 0 outside the texture data"},
        {"negative sprite count", [](fixtures::BYTES& f) { f.PatchU32(spr::SPRITE_COUNT, 0x80000000u); },
         "Invalid sprite count"},
        {"sprites beyond the main data", [&](fixtures::BYTES& f) { f.PatchU32(spr::SPRITE_OFFSET, uint32_t(textureStart - 44)); },
         "3 sprite records beyond the main data"},
        {"sprite offset wrapping", [&](fixtures::BYTES& f) { f.PatchU32(spr::SPRITE_OFFSET, 0xFFFFFFF0u); },
         "3 sprite records beyond the main data"},
        {"texture number too high", [&](fixtures::BYTES& f) { f.PatchU32(sprites + 44, 2); },
         "Sprite 1 uses texture 2 of 2"},
        {"texture number negative", [&](fixtures::BYTES& f) { f.PatchU32(sprites, 0xFFFFFFFFu); },
         "Sprite 0 uses texture -1 of 2"},
        {"class table beyond", [&](fixtures::BYTES& f) { f.PatchU32(spr::CLASS_OFFSET, uint32_t(textureStart - 2)); },
         "Kerning classes beyond the main data"},
        {"matrix beyond", [&](fixtures::BYTES& f) { f.PatchU32(spr::CLASS_COUNT, 100); },
         "Kerning matrix beyond the main data"},
        {"negative class count", [&](fixtures::BYTES& f) { f.PatchU32(spr::CLASS_COUNT, 0xFFFFFFFEu); },
         "Invalid kerning class count -2"},
        {"class outside the matrix", [&](fixtures::BYTES& f) { f.data[classes + 1] = 2; },
         "Sprite 1 in kerning class 2 of 2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the changes do not add up and each error comes
        // from its own case.
        fixtures::BYTES file{good};
        c.breakIt(file);
        Write("bad.spr", file.data);
        SPRITE_BANK bank;
        std::string text = Fatal([&] { bank.Load("bad.spr"); });
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the text begins with the function and file name.
        EXPECT_EQ(text.rfind("SPRITE_BANK::Load(bad.spr) - ", 0), 0u) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\n');
        // Each pass writes and loads the same file name, so whatever the file system still holds
        // is released before the next one.
        FileSystem.ReleaseAll();
    }
    // The good file itself loads.
    Write("good.spr", good);
    SPRITE_BANK bank;
    bank.Load("good.spr");
    bank.Init();
    EXPECT_EQ(bank.classCount, 2);
    // The advance is the float right after the texture number in the record. Comparing it with the
    // raw bytes checks the loaded value without going through the layout.
    EXPECT_FLOAT_EQ(Read(good, sprites + 4), bank.sprites[0].advance);
}

// ---- kerning ------------------------------------------------------------------

TEST_F(SpriteBankTest, KerningMatrixReplacesTheAdvanceWhenBothSpritesHaveAClass)
{
    SPRITE_BANK_LAYOUT layout = TwoTextureLayout(); // advances 66, 18, 12
    // The classes of sprites 0 and 1 are swapped against their indexes, so using a sprite index in
    // place of its class gives a wrong entry.
    layout.kerningClasses = {1, 0, fixtures::spr::NO_CLASS};
    layout.classCount = 2;
    // The entry is found at first class × 2 + second class. Sprite 0 before sprite 1 gives 1 × 2 +
    // 0 = 2, which holds 0; the reverse gives 0 × 2 + 1 = 1, which holds -3.
    layout.kerningMatrix = {7, -3, 0, 5}; // row = first sprite's class
    SPRITE_BANK bank;
    Make(bank, layout);
    // A matrix entry of 0 is a real advance and must not fall back to the sprite's own 66. The
    // fallback is only for pairs where the second sprite is missing or either one has no class.
    struct { int a, b; float advance; } cases[] = {
        {0, 1, 0.0f},   // row 1, column 0
        {0, 0, 5.0f},
        {1, 0, -3.0f},  // negative entries are kept
        {1, 1, 7.0f},
        {0, 2, 66.0f},  // second without a class
        {2, 0, 12.0f},  // first without a class
        {0, 3, 66.0f},  // second outside the bank
        {0, -1, 66.0f},
        {3, 0, 0.0f},   // first outside the bank: no advance at all
        {-1, 0, 0.0f},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(bank.GetAdvance(c.a, c.b), c.advance) << c.a << "," << c.b;
}

// ---- drawing ------------------------------------------------------------------

struct CORNER {
    float x, y, u, v;
};

void ExpectVertices(const FILED& filed, const std::vector<CORNER>& expected, const char* what)
{
    // Stops before the loop could read past the shorter list. The assertion leaves only this
    // function, so the calling test goes on.
    ASSERT_EQ(filed.vertices.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(filed.vertices[i].x, expected[i].x, 1e-4) << what << " vertex " << i;
        EXPECT_NEAR(filed.vertices[i].y, expected[i].y, 1e-4) << what << " vertex " << i;
        EXPECT_NEAR(filed.vertices[i].u, expected[i].u, 1e-6) << what << " vertex " << i;
        EXPECT_NEAR(filed.vertices[i].v, expected[i].v, 1e-6) << what << " vertex " << i;
    }
}

// Six vertices of a 2D quad from its four corners (top-left, top-right,
// bottom-right, bottom-left): TL, TR, BL, TR, BR, BL.
std::vector<CORNER> QuadOrder(const CORNER (&c)[4])
{
    // The two triangles share the diagonal from top-right to bottom-left.
    return {c[0], c[1], c[3], c[1], c[2], c[3]};
}

TEST_F(SpriteBankTest, DrawTakesTheRectangleAsInclusivePixels)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    // Image and blending belong to the bank and not to the call, so they are set before drawing
    // and must turn up in the primitive.
    bank.SetImage(3);
    bank.additive = 1;
    // The rectangle is given as x0, x1, y0, y1. Columns 0 to 639 are 640 pixels, so the quad has
    // to run from -0.5 to 639.5; rows 10 to 19 likewise become 9.5 to 19.5, ten pixels high.
    bank.Draw(0, RECTANGLE{0, 639, 10, 19}, 7, COLOUR_ARGB(0x80FF0000u));
    std::vector<FILED> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    const FILED& q = quads[0];
    EXPECT_EQ(q.layer, 7);
    EXPECT_EQ(q.prim->TextureSlot(), bank.textureBase);
    EXPECT_EQ(q.prim->ImageIndex(), 3);
    EXPECT_EQ(q.prim->ImageRow(), 0);
    EXPECT_TRUE(q.prim->IsAdditive());
    EXPECT_EQ(q.vertices[0].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(q.vertices[0].z, PrimBuffer.LayerDepth(7));
    ExpectVertices(q, QuadOrder({{-0.5f, 9.5f, 0, 0}, {639.5f, 9.5f, 0.5f, 0}, {639.5f, 19.5f, 0.5f, 0.5f},
                                 {-0.5f, 19.5f, 0, 0.5f}}),
                   "full width");
}

TEST_F(SpriteBankTest, DrawColumnsShowsTheFractionOfTheSpritesWidthOverTheRectangle)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout()); // sprite 0: u 0..0.5, v 0..0.5
    // The fractions apply to the sprite's u range of 0 to 0.5: a quarter gives 0.125 and three
    // quarters 0.375. The rectangle keeps its full width and v is untouched, so the part shown is
    // stretched.
    bank.DrawColumns(0, RECTANGLE{100, 199, 10, 19}, 0.25f, 0.75f, 4, COLOUR_ARGB(0xFFFFFFFFu));
    bank.DrawColumns(0, RECTANGLE{100, 199, 10, 19}, 0.5f, 0.5f, 4, COLOUR_ARGB(0xFFFFFFFFu)); // nothing shown
    std::vector<FILED> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    ExpectVertices(quads[0], QuadOrder({{99.5f, 9.5f, 0.125f, 0}, {199.5f, 9.5f, 0.375f, 0},
                                        {199.5f, 19.5f, 0.375f, 0.5f}, {99.5f, 19.5f, 0.125f, 0.5f}}),
                   "the middle half");
}

TEST_F(SpriteBankTest, DrawLeavesOutRectanglesOffScreenButKeepsThoseOnItsEdge)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    // The limits apply to the rectangle as given, before the half-pixel widening. An x1 of -0.01
    // is left out although the widened edge would lie at 0.49, and an x0 of 640 although it would
    // lie at 639.5.
    struct { RECTANGLE rect; bool drawn; } cases[] = {
        {{640, 700, 0, 10}, false}, // x0 at the screen width
        {{639, 700, 0, 10}, true},
        {{-20, 0, 0, 10}, true},    // x1 = 0 still covers pixel 0
        {{-20, -0.01f, 0, 10}, false},
        {{0, 10, 480, 500}, false},
        {{0, 10, -10, 0}, true},
        {{0, 10, -10, -1}, false},
    };
    for (auto c : cases) {
        // Without this the quads of earlier cases would be counted again.
        view.primitives.Clear();
        bank.Draw(0, c.rect, 0, COLOUR_ARGB(0xFFFFFFFFu));
        EXPECT_EQ(Quads().size(), c.drawn ? 1u : 0u) << c.rect.x0 << " " << c.rect.x1 << " " << c.rect.y0 << " "
                                                     << c.rect.y1;
    }
}

TEST_F(SpriteBankTest, EmptySpritesAndIndexesOutsideTheBankDrawNothing)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    COLOUR_ARGB white(0xFFFFFFFFu);
    // The empty sprite, the first index past the end, a negative one and one far outside.
    for (int index : {2, 3, -1, 1000}) {
        bank.Draw(index, RECTANGLE{0, 10, 0, 10}, 0, white);
        bank.DrawRotated(index, VECTOR2(50, 50), 0, white, VECTOR2(1, 1), 0);
        bank.DrawStretched(index, VECTOR2(50, 50), RECTANGLE{0, 640, 0, 480}, 0, white, false, false);
    }
    for (int index : {3, -1})
        bank.DrawBillboard(index, VECTOR(0, 0, 5), VECTOR2(1, 1), white, 0);
    // Looks at the whole view and not just at Quads(), which would miss a billboard.
    EXPECT_EQ(view.primitives.Count(), 0);
}

TEST_F(SpriteBankTest, DrawRotatedPlacesThePivotScalesWidensAndTurns)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout()); // sprite 0: 64 × 32, pivot (8, 4)
    COLOUR_ARGB white(0xFFFFFFFFu);

    // The pivot lands on (100, 200). The left edge is 100 - 8 - 0.5 = 91.5 and the right edge 100
    // + 56 + 0.5 = 156.5. The three calls use rising layers, and the quads are checked in that
    // order.
    bank.DrawRotated(0, VECTOR2(100, 200), 2, white, VECTOR2(1, 1), 0);
    // Across, the offsets -8 and 56 double to -16 and 112, then widen to 83.5 and 212.5. Had the
    // half pixel been scaled too, the left edge would be at 83.
    bank.DrawRotated(0, VECTOR2(100, 200), 3, white, VECTOR2(2, 0.5f), 0);
    // The widened top-left corner (-8.5, -4.5) turns to (4.5, -8.5) and lands at (104.5, 191.5).
    // The texture coordinates stay with their corners.
    bank.DrawRotated(0, VECTOR2(100, 200), 4, white, VECTOR2(1, 1), PI / 2);
    std::vector<FILED> quads = Quads();
    ASSERT_EQ(quads.size(), 3u);
    ExpectVertices(quads[0], QuadOrder({{91.5f, 195.5f, 0, 0}, {156.5f, 195.5f, 0.5f, 0}, {156.5f, 228.5f, 0.5f, 0.5f},
                                        {91.5f, 228.5f, 0, 0.5f}}),
                   "natural size");
    // Scaled before the half-pixel widening.
    ExpectVertices(quads[1], QuadOrder({{83.5f, 197.5f, 0, 0}, {212.5f, 197.5f, 0.5f, 0}, {212.5f, 214.5f, 0.5f, 0.5f},
                                        {83.5f, 214.5f, 0, 0.5f}}),
                   "scaled");
    // A quarter turn: (x, y) becomes (-y, x) about the pivot.
    ExpectVertices(quads[2], QuadOrder({{104.5f, 191.5f, 0, 0}, {104.5f, 256.5f, 0.5f, 0}, {71.5f, 256.5f, 0.5f, 0.5f},
                                        {71.5f, 191.5f, 0, 0.5f}}),
                   "turned");
}

TEST_F(SpriteBankTest, DrawRotatedLeavesOutQuadsWhollyOffScreen)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout()); // corners from -8.5 to 56.5 across, -4.5 to 28.5 down
    // Here the limits apply to the widened corners, unlike in Draw. At 648.5 the left edge is
    // 648.5 - 8.5 = 640 and the quad is left out; at -56.5 the right edge is exactly 0 and it
    // stays. Downwards, 484.5 - 4.5 = 480 is out as well.
    struct { VECTOR2 at; bool drawn; } cases[] = {
        {{648.5f, 100}, false}, // left edge exactly at the screen width
        {{648.4f, 100}, true},
        {{-56.5f, 100}, true},  // right edge exactly at 0
        {{-56.6f, 100}, false},
        {{100, 484.5f}, false},
        {{100, -28.6f}, false},
        {{100, -28.4f}, true},
    };
    for (auto c : cases) {
        view.primitives.Clear();
        bank.DrawRotated(0, c.at, 0, COLOUR_ARGB(0xFFFFFFFFu), VECTOR2(1, 1), 0);
        EXPECT_EQ(Quads().size(), c.drawn ? 1u : 0u) << c.at.x << "," << c.at.y;
    }
}

TEST_F(SpriteBankTest, DrawStretchedCutsTheQuadAndItsTextureToTheClipRectangle)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout()); // sprite 0: 64 × 32 on a 128 × 64 texture, pivot (8, 4)
    // Image 2 and additive blending are set only to show that DrawStretched ignores them.
    bank.SetImage(2);
    bank.additive = 1;
    COLOUR_ARGB white(0xFFFFFFFFu);
    // Quad: left 92, top 196, right 156, bottom 228.
    bank.DrawStretched(0, VECTOR2(100, 200), RECTANGLE{108, 640, 0, 220}, 5, white, true, false);
    bank.DrawStretched(0, VECTOR2(100, 200), RECTANGLE{0, 640, 0, 480}, 6, white, false, true);
    std::vector<FILED> quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    // This operation does not widen the quad by half a pixel; it shifts the texture coordinates by
    // half a texel instead, 0.5 / 128 across and 0.5 / 64 down. The clip at 220 cuts 8 of the 32
    // rows, so vB drops by 8 / 64 to 0.375 before the shift.
    const float halfU = 0.5f / 128, halfV = 0.5f / 64;
    // The left 16 pixels are cut: uL grows by 16 / 128 before the half-texel shift.
    ExpectVertices(quads[0], QuadOrder({{108, 196, 0.125f + halfU, halfV}, {156, 196, 0.5f + halfU, halfV},
                                        {156, 220, 0.5f + halfU, 0.5f - 8.0f / 64 + halfV},
                                        {108, 220, 0.125f + halfU, 0.5f - 8.0f / 64 + halfV}}),
                   "cut");
    // The clip rectangle holds the whole quad, so the corners are the plain pivot offsets, 100 - 8
    // = 92 to 100 + 56 = 156.
    ExpectVertices(quads[1], QuadOrder({{92, 196, halfU, halfV}, {156, 196, 0.5f + halfU, halfV},
                                        {156, 228, 0.5f + halfU, 0.5f + halfV}, {92, 228, halfU, 0.5f + halfV}}),
                   "whole");
    // Image 0 and normal blending whatever the bank says; depth from the arguments.
    EXPECT_EQ(quads[0].prim->ImageIndex(), 0);
    EXPECT_FALSE(quads[0].prim->IsAdditive());
    // The last two arguments are the depth test and the depth write, in that order. Masking with
    // both flags also shows that the one not asked for is off.
    EXPECT_EQ(quads[0].prim->renderFlags & (PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE), PRIM_DEPTH_TEST);
    EXPECT_EQ(quads[1].prim->renderFlags & (PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE), PRIM_DEPTH_WRITE);

    // Clip rectangles that miss the quad.
    view.primitives.Clear();
    // The quad covers 92 to 156 across and 196 to 228 down. The first two clips end exactly on its
    // left and top edges, which leaves no area to draw; the other two start just beyond its right
    // and bottom edges.
    for (RECTANGLE clip : {RECTANGLE{0, 92, 0, 480}, RECTANGLE{0, 640, 0, 196}, RECTANGLE{156.01f, 640, 0, 480},
                           RECTANGLE{0, 640, 228.01f, 480}})
        bank.DrawStretched(0, VECTOR2(100, 200), clip, 5, white, true, true);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(SpriteBankTest, DrawBillboardFacesTheCameraInCameraSpace)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout()); // sprite 0: 64 × 32, pivot (8, 4)
    bank.billboardDepth = 0.5f;
    bank.SetImage(1);
    // With a pure translation, camera space is the world position plus (1, 2, 3). The bank's
    // billboardDepth is then added to z: 30 + 3 + 0.5 = 33.5.
    camera.viewMatrix.Translation(VECTOR(1, 2, 3));
    COLOUR_ARGB colour(0xFF00FF00u);
    bank.DrawBillboard(0, VECTOR(10, 20, 30), VECTOR2(0.5f, 0.25f), colour, 0);
    // Placed at the world origin, so its pivot lies at (1, 2) in camera space and the turn is easy
    // to read off the corners.
    bank.DrawBillboard(0, VECTOR(0, 0, 0), VECTOR2(1, 1), colour, PI / 2);
    std::vector<FILED> filed = Filed(PRIM_CAMERA_TEXTURED);
    ASSERT_EQ(filed.size(), 2u);
    // Filing puts the newest first among equal textures.
    const FILED& scaled = filed[1];
    EXPECT_EQ(scaled.prim->TextureSlot(), bank.textureBase);
    EXPECT_EQ(scaled.prim->ImageIndex(), 1);
    // Centre (11, 22, 33.5); corners y-up: left -4, right 28, top 1, bottom -7.
    const float left = 11 - 4, right = 11 + 28, top = 22 + 1, bottom = 22 - 7;
    // TL, TR, BR, TL, BR, BL.
    const CORNER expected[6] = {{left, top, 0, 0},     {right, top, 0.5f, 0},  {right, bottom, 0.5f, 0.5f},
                                {left, top, 0, 0},     {right, bottom, 0.5f, 0.5f}, {left, bottom, 0, 0.5f}};
    // QuadOrder does not fit here, since billboards are split along the other diagonal, from
    // top-left to bottom-right.
    ExpectVertices(scaled, std::vector<CORNER>(expected, expected + 6), "scaled");
    // All six vertices share one depth, which is what makes the quad face the camera.
    for (const PRIM_VERTEX_TEX& v : scaled.vertices) {
        EXPECT_FLOAT_EQ(v.z, 33.5f);
        EXPECT_EQ(v.colour, 0xFF00FF00u);
    }
    // A quarter turn about the view axis: the top-left corner (-8, 4) turns to
    // (-4, -8) in the left-handed frame.
    const FILED& turned = filed[0];
    // The pivot (1, 2) plus the turned corner (-4, -8) gives (-3, -6). The scale is 1, so the
    // offsets are the sprite's own, with no half-pixel widening.
    EXPECT_NEAR(turned.vertices[0].x, 1 - 4, 1e-4);
    EXPECT_NEAR(turned.vertices[0].y, 2 - 8, 1e-4);
}

TEST_F(SpriteBankTest, DrawBillboardWithoutAViewFailsAsEveryPrimitiveDoes)
{
    SPRITE_BANK bank;
    Make(bank, TwoTextureLayout());
    // Filing needs a current view, so the billboard must get as far as setting a vertex and fail
    // there with the primitive's own message.
    CurrentView = nullptr;
    EXPECT_EQ(Fatal([&] { bank.DrawBillboard(0, VECTOR(), VECTOR2(1, 1), COLOUR_ARGB(), 0); }),
              "PRIM::SetVertex, View not set up");
    // Off-screen 2D quads never ask for a primitive.
    bank.Draw(0, RECTANGLE{700, 710, 0, 10}, 0, COLOUR_ARGB());
    // The right edge lies at -200 + 56.5 = -143.5. CurrentView is still null, so setting a vertex
    // in either of these calls would end in the same fatal error.
    bank.DrawRotated(0, VECTOR2(-200, 0), 0, COLOUR_ARGB(), VECTOR2(1, 1), 0);
}

} // namespace
