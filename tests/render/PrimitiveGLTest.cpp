// Primitives drawn by the OpenGL device: what lands on which pixel, in which
// order, read back from the back buffer.
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT Size = 64;
constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu,
                   Yellow = 0xFFFFFF00u, Black = 0xFF000000u;

class PrimGL : public render_test::GL_SCREEN_TEST<Size> {
protected:
    void SetUp() override
    {
        GL_SCREEN_TEST::SetUp();
        if (!Ready()) return;
        view.card = card;
        CurrentView = &view;
        gl->BeginFrame(true);
    }

    void Quad2D(float x0, float y0, float x1, float y1, uint32_t colour, int layer, int blend = 0)
    {
        PRIM* p = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2);
        p->SetLayer(layer);
        p->SetTexture(0, 0, 0, blend);
        COLOUR_ARGB c(colour);
        VECTOR2 corners[6] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < 6; ++i) p->SetVertex2D(i, corners[i], c);
        PRIM::Submit(p);
    }

    void Render() { gl->EndFrame(view); }

    // The quadrant colours of a 16 x 16 textured square at (x, y), modulated.
    void ExpectQuadrants(int x, int y, uint32_t modulate, const char* what)
    {
        auto times = [](uint32_t a, uint32_t b) {
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                out |= (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255) << shift;
            return out;
        };
        struct { int dx, dy; uint32_t colour; } cases[] = {
            {4, 4, Red}, {12, 4, Green}, {4, 12, Blue}, {12, 12, White},
        };
        for (auto c : cases)
            EXPECT_EQ(Pixel(x + c.dx, y + c.dy), times(c.colour, modulate)) << what << " " << c.dx << "," << c.dy;
        EXPECT_EQ(Pixel(x - 1, y + 4), Black) << what;
        EXPECT_EQ(Pixel(x + 16, y + 4), Black) << what;
    }

    VIEW view;
    CAMERA camera;
    std::vector<uint8_t> textureBlock;
};

TEST_F(PrimGL, LowerLayersCoverHigherOnesWhateverTheSubmissionOrder)
{
    Quad2D(4, 4, 40, 40, Green, 2);
    Quad2D(20, 20, 60, 60, Red, 9);
    // A line of kind 0 on top of both, in layer 0.
    PRIM* line = PRIM::SetVertex(PRIM_LINES_2D, 1);
    line->SetLayer(0);
    line->SetVertex2D(0, VECTOR2(0, 30.5f), COLOUR_ARGB(White));
    line->SetVertex2D(1, VECTOR2(64, 30.5f), COLOUR_ARGB(White));
    PRIM::Submit(line);
    Render();

    struct { int x, y; uint32_t expected; } cases[] = {
        {10, 10, Green}, {50, 50, Red}, {30, 25, Green}, {30, 35, Green}, {45, 25, Red},
        {2, 30, White}, {30, 30, White}, {50, 30, White}, {62, 2, Black},
    };
    for (auto c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(PrimGL, ThreeDPrimitivesLieInFrontOfTheBackLayersAndBehindTheFrontOnes)
{
    view.camera = &camera;
    PRIM* tri = PRIM::SetVertex(PRIM_TRIANGLES_3D, 2);
    COLOUR_ARGB blue(Blue);
    VECTOR corners[6] = {{16, 16, 0.5f}, {48, 16, 0.5f}, {48, 48, 0.5f}, {16, 16, 0.5f}, {48, 48, 0.5f}, {16, 48, 0.5f}};
    for (int i = 0; i < 6; ++i) tri->SetVertex3D(i, corners[i], blue);
    PRIM::Submit(tri);
    PRIM* lines = PRIM::SetVertex(PRIM_LINES_3D, 1);
    lines->SetVertex3D(0, VECTOR(0, 8.5f, 0.5f), COLOUR_ARGB(White));
    lines->SetVertex3D(1, VECTOR(64, 8.5f, 0.5f), COLOUR_ARGB(White));
    PRIM::Submit(lines);

    Quad2D(0, 0, 64, 64, Yellow, 20);   // behind everything the depth buffer holds
    Quad2D(40, 40, 64, 64, Green, 3);   // in front
    Render();

    struct { int x, y; uint32_t expected; } cases[] = {
        {20, 20, Blue}, {4, 40, Yellow}, {30, 8, White}, {44, 44, Green}, {60, 60, Green}, {30, 44, Blue},
    };
    for (auto c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(PrimGL, AdditiveTwoDTrianglesAddToWhatIsBelow)
{
    Quad2D(0, 0, 32, 64, 0xFF800000u, 4);
    Quad2D(16, 0, 48, 64, 0xFF008000u, 3, 1); // additive, alpha 1, on top
    Render();
    EXPECT_EQ(Pixel(8, 8), 0xFF800000u);
    EXPECT_EQ(Pixel(24, 8) & 0xFFF0F000u, 0xFF808000u & 0xFFF0F000u);
    EXPECT_EQ(Pixel(40, 8) & 0xFFF0F000u, 0xFF008000u & 0xFFF0F000u);
}

TEST_F(PrimGL, TexturedTrianglesOfEachKindSampleTheirTextureModulatedByTheVertexColour)
{
    view.camera = &camera;
    int slot = render_test::QuadrantTexture(card, textureBlock);
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    auto corner = [](float x, float y, int i) { return VECTOR2(x + (i == 1 || i == 2 ? 16.0f : 0.0f), y + (i >= 2 ? 16.0f : 0.0f)); };
    const int triangles[6] = {0, 1, 2, 0, 2, 3};

    PRIM* flat = PRIM::SetVertex(PRIM_TEXTURED_2D, 2);
    flat->SetLayer(5);
    flat->SetTexture(slot, 0, 0, 0);
    for (int i = 0; i < 6; ++i)
        flat->SetVertex2DTex(i, corner(4, 4, triangles[i]), COLOUR_ARGB(White), VECTOR2(u[triangles[i]], v[triangles[i]]));
    PRIM::Submit(flat);

    PRIM* solid = PRIM::SetVertex(PRIM_TEXTURED_3D, 2);
    solid->SetTexture(slot, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        VECTOR2 p = corner(24, 4, triangles[i]);
        solid->SetVertex3DTex(i, VECTOR(p.x, p.y, 0.5f), COLOUR_ARGB(Yellow), VECTOR2(u[triangles[i]], v[triangles[i]]));
    }
    PRIM::Submit(solid);

    // A strip: top left, bottom left, top right, bottom right.
    PRIM* strip = PRIM::SetVertex(PRIM_TEXTURED_STRIP, 2);
    strip->SetTexture(slot, 0, 0, 0);
    const int order[4] = {0, 3, 1, 2};
    for (int i = 0; i < 4; ++i) {
        VECTOR2 p = corner(4, 40, order[i]);
        strip->SetVertex3DTex(i, VECTOR(p.x, p.y, 0.5f), COLOUR_ARGB(White), VECTOR2(u[order[i]], v[order[i]]));
    }
    PRIM::Submit(strip);
    Render();

    ExpectQuadrants(4, 4, White, "2D");
    ExpectQuadrants(24, 4, Yellow, "3D");
    ExpectQuadrants(4, 40, White, "strip");
}

TEST_F(PrimGL, PointSpritesAreSquaresOfTheirTextureScaledByDistance)
{
    view.camera = &camera;
    int slot = render_test::QuadrantTexture(card, textureBlock);
    // Camera space is shifted so that the sprite lies on the view axis, 0.5
    // in front, and lands on pixel (40, 40).
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, -40, 24, 24, -40, 0, 1);
    card->device->SetTransform(D3DTS_PROJECTION, &ortho);
    // The pass scales by sqrt(1 / (A + d²)) with A = (2 tan fov)², times the
    // viewport height: an opening angle that makes A + d² the height squared
    // draws a sprite at its own size in pixels.
    const float distance = 0.5f;
    camera.fieldOfView = std::atan(std::sqrt(float(Size * Size) - distance * distance) / 2.0f);
    PRIM* sprites = PRIM::SetVertex(PRIM_POINT_SPRITES, 1);
    sprites->SetTexture(slot, 0, 0, 0);
    sprites->SetPointSprite(0, VECTOR(0, 0, distance), COLOUR_ARGB(White), 16.0f);
    PRIM::Submit(sprites);
    Render();
    ExpectQuadrants(32, 32, White, "sprite");
    EXPECT_EQ(Pixel(40, 31), Black);
    EXPECT_EQ(Pixel(40, 48), Black);
}

} // namespace
