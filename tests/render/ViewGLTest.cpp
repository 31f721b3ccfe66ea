// A frame of a view on the OpenGL device: a lit, textured, fogged quad seen
// through the view's camera, read back from the back buffer.
#include "render/Camera.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "TestEnvironment.h"
#include "tests/platform/GraphicsTestSupport.h"

namespace {

constexpr UINT Size = 64;
constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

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

class ViewGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(Direct3D, nullptr);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(Size);
        ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p,
                                         &card->device), D3D_OK);
        card->presentParameters = p;
        card->ReadDeviceCaps(card->device);
        card->ReadRenderState();
        card->hasDepthBuffer = card->hasStencil = true;
        savedWidth = ScreenWidth;
        savedHeight = ScreenHeight;
        ScreenWidth = ScreenHeight = float(Size);
        card->TextureArray[0] = new TEXTURE_SCREEN;
        card->TextureArray[0]->Create(nullptr, card, false);
        PrimBuffer.Init();
    }

    void TearDown() override
    {
        if (!card) return;
        CurrentView = nullptr;
        PrimBuffer.Free();
        ScreenWidth = savedWidth;
        ScreenHeight = savedHeight;
        delete card;
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
    }

    // A 4 × 4 texture whose 2 × 2 quadrants are red, green (top) and blue,
    // white (bottom), in a new slot.
    int QuadrantTexture()
    {
        card->GetAdapterModes();
        card->modeIndex = 0;
        card->modes[0].textureMap[SOURCE_8888] = CLASS_8888;
        const uint32_t colours[4] = {Red, Green, Blue, White};
        uint32_t frame[2] = {8, 4 * 4 * 4};
        textureBlock.assign(8 + 64, 0);
        std::memcpy(textureBlock.data(), frame, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(&textureBlock[8 + (y * 4 + x) * 4], &colours[(y / 2) * 2 + x / 2], 4);
        TEXTURE_RECORD record;
        record.mipLevels = 1;
        record.frames = 1;
        record.format = SOURCE_8888;
        record.width = record.height = 4;
        record.block = textureBlock.data();
        record.blockSize = uint32_t(textureBlock.size());
        int slot = card->TextureArray.Add(1);
        EXPECT_TRUE(card->CreateTexture(slot, &record, false));
        return slot;
    }

    uint32_t Pixel(int x, int y) { return graphics_test::BackBufferPixel(card->device, x, y); }

    VIDEO_CARD* card = nullptr;
    float savedWidth = 0, savedHeight = 0;
    std::vector<uint8_t> textureBlock;
};

// Each channel of two colours within a few steps of each other.
testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 3) {
            char text[64];
            std::snprintf(text, sizeof text, "%06X is not near %06X", actual & 0xFFFFFFu, expected & 0xFFFFFFu);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

TEST_F(ViewGL, LitTexturedFoggedQuadThroughTheViewsCamera)
{
    MATERIAL material;
    auto* stage = new TEXTURE_STAGE();
    stage->texture = QuadrantTexture();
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

} // namespace
