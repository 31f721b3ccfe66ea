// A frame of a view on the OpenGL device: a lit, textured, fogged quad seen
// through the view's camera, read back from the back buffer.
#include "render/Camera.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT Size = 64;
constexpr uint32_t Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

struct LIT_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
constexpr DWORD LIT_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// What an instance would queue: one quad drawn with one material, at the
// point of the frame where the view draws its lists.
class QUAD_VIEW : public VIEW {
public:
    void RenderLists() override
    {
        MATRIX identity;
        identity.Identity();
        D3DMATRIX world;
        std::memcpy(&world, identity.m, sizeof world);
        card->device->SetTransform(D3DTS_WORLD, &world);
        material->Apply(-1);
        card->device->SetVertexShader(LIT_FVF);
        // 8 × 8 units facing the camera 10 units ahead; clockwise on screen.
        const LIT_VERTEX corners[4] = {
            {-4, 4, 10, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {4, 4, 10, 0, 0, -1, 0xFFFFFFFF, 1, 0},
            {4, -4, 10, 0, 0, -1, 0xFFFFFFFF, 1, 1}, {-4, -4, 10, 0, 0, -1, 0xFFFFFFFF, 0, 1},
        };
        const LIT_VERTEX triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
        card->device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(LIT_VERTEX));
    }
    MATERIAL* material = nullptr;
};

class ViewGL : public render_test::GL_SCREEN_TEST<Size> {
protected:
    std::vector<uint8_t> textureBlock;
};

// Each channel of two colours within a few steps of each other.
testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    return render_test::ChannelsNear(actual, expected, 3);
}

TEST_F(ViewGL, LitTexturedFoggedQuadThroughTheViewsCamera)
{
    MATERIAL material;
    auto* stage = new TEXTURE_STAGE();
    stage->texture = render_test::QuadrantTexture(card, textureBlock);
    material.stages.Add(stage);

    CAMERA camera;
    camera.aspect = 1;
    QUAD_VIEW view;
    view.material = &material;
    view.SetRenderTarget(0, 0);
    view.SetCamera(&camera);
    view.flags |= VIEW_CLEAR_TARGET;
    view.clearColour = COLOUR_ARGB(0xFF000000);
    view.SetAmbient(COLOUR_ARGB(0xFF202020));
    view.fogOn = true;
    view.fogStart = 0;
    view.fogEnd = 20;
    view.fogColour = COLOUR_ARGB(Blue);
    auto* light = new VIEW_LIGHT{};
    light->light8.Type = D3DLIGHT_DIRECTIONAL;
    light->light8.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light->light8.Direction = {0, 0, 1};
    light->light8.Range = 1000;
    view.lightList.Add(light);

    view.Begin();
    view.Render();
    EXPECT_EQ(CurrentView, nullptr);

    // Lit: ambient 0x20 plus half the light, head on: 32/255 + 0.5 = 0.6255.
    // Fogged half way (10 of 0..20 units) towards blue.
    const uint32_t lit = 80, fog = 128;
    struct CASE {
        int x, y;
        uint32_t expected;
    };
    const CASE cases[] = {
        {21, 21, 0xFF000000u | lit << 16 | fog},             // red quadrant
        {43, 21, 0xFF000000u | lit << 8 | fog},              // green
        {21, 43, 0xFF000000u | (fog + lit)},                 // blue
        {43, 43, 0xFF000000u | lit << 16 | lit << 8 | (fog + lit)}, // white
        {3, 3, 0xFF000000u},                                 // cleared, not drawn
        {60, 32, 0xFF000000u},
    };
    for (const CASE& c : cases) EXPECT_TRUE(Near(Pixel(c.x, c.y), c.expected)) << c.x << "," << c.y;
}

TEST_F(ViewGL, PrimitivesDrawThroughTheViewAndItsCamera)
{
    CAMERA camera;
    camera.aspect = 1;
    camera.SetPos(VECTOR(0, 0, -10));
    VIEW view;
    view.SetRenderTarget(0, 0);
    view.SetCamera(&camera);
    view.flags |= VIEW_CLEAR_TARGET;
    view.clearColour = COLOUR_ARGB(0xFF000000);
    view.Begin();

    // A world-space square of side 2 at the origin, 10 units ahead: it
    // covers 2 / (2 · 10 · tan 30°) of the 64 pixels around the centre.
    PRIM* square = PRIM::SetVertex(PRIM_TRIANGLES_3D, 2);
    const VECTOR corners[6] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    for (int i = 0; i < 6; ++i) square->SetVertex3D(i, corners[i], COLOUR_ARGB(Green));
    PRIM::Submit(square);
    // A 2D square in the top-left corner, in front of everything.
    PRIM* corner = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2);
    corner->SetLayer(0);
    const VECTOR2 flat[6] = {{0, 0}, {8, 0}, {8, 8}, {0, 0}, {8, 8}, {0, 8}};
    for (int i = 0; i < 6; ++i) corner->SetVertex2D(i, flat[i], COLOUR_ARGB(White));
    PRIM::Submit(corner);
    view.Render();

    float half = 32.0f / (10.0f * std::tan(1.0471976f / 2)); // pixels per world unit at the square
    EXPECT_EQ(Pixel(32, 32), Green);
    EXPECT_EQ(Pixel(int(32 + half) - 1, int(32 - half) + 1), Green);
    EXPECT_EQ(Pixel(int(32 + half) + 2, 32), 0xFF000000u);
    EXPECT_EQ(Pixel(4, 4), White);
    EXPECT_EQ(Pixel(12, 4), 0xFF000000u);
}

} // namespace
