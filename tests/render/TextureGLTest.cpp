// Textures drawn by the OpenGL device: a textured quad per destination format
// lands with the expected colours (within one step of the format), and DXT1
// drawn as blocks looks like DXT1 decoded by us.
#include "core/Config.h"
#include "fixtures/Bytes.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr int SIDE = 32;

class TextureGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        gl = std::make_unique<render_test::GL_CARD>(SIDE, false);
        card = gl->card;
        ASSERT_NE(card, nullptr);
        slot = card->TextureArray.Add(1);
    }

    void TearDown() override
    {
        gl.reset();
        IniBasePath[0] = '\0';
    }

    TEXTURE* Make(uint32_t format, int width, int height, const std::vector<uint8_t>& pixels, int code)
    {
        card->modes[card->modeIndex].textureMap[format] = code;
        fixtures::BYTES out;
        out.U8(1), out.U8(0), out.U8(1), out.U8(0);
        out.U32(format);
        out.U32(32);
        out.U32(uint32_t(width));
        out.U32(uint32_t(height));
        out.F32(1.0f);
        out.U32(0);
        out.U32(uint32_t(pixels.size()));
        out.U32(40);
        out.U32(uint32_t(pixels.size()));
        out.Raw(pixels.data(), pixels.size());
        block = out.data;
        TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), block.data(), uint32_t(block.size()));
        EXPECT_TRUE(card->CreateTexture(slot, &record, false));
        return card->TextureArray[slot];
    }

    // Draws the texture over the whole target, point-sampled; with blend the
    // texture's alpha mixes its colour (or white, with whiteColour) over black.
    void Draw(TEXTURE* texture, bool blend, bool whiteColour = false)
    {
        struct VERTEX { float x, y, z, u, v; };
        const VERTEX quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        card->SetRenderState(D3DRS_LIGHTING, 0);
        card->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        card->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
        card->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        card->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        card->SetTextureStageState(0, D3DTSS_COLOROP, whiteColour ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1);
        card->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        card->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        card->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        card->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        card->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        card->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        card->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        card->device->BeginScene();
        card->device->SetTexture(0, texture->GetBaseTexture(0, 0));
        card->device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
        ASSERT_EQ(card->device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(VERTEX)), D3D_OK);
        card->device->EndScene();
        card->device->SetTexture(0, nullptr);
    }

    // The back buffer as 0xRRGGBB per pixel.
    std::vector<uint32_t> ReadBack() { return gl->Pixels(); }

    static void ExpectNear(uint32_t actual, uint32_t expected, int step, const char* where)
    {
        for (int shift : {16, 8, 0}) {
            int a = int(actual >> shift & 255), e = int(expected >> shift & 255);
            EXPECT_LE(std::abs(a - e), step) << where << ": 0x" << std::hex << actual << " against 0x" << expected;
        }
    }

    std::unique_ptr<render_test::GL_CARD> gl;
    VIDEO_CARD* card = nullptr;
    int slot = 0;
    std::vector<uint8_t> block;
};

TEST_F(TextureGLTest, AQuadPerFormatShowsItsColours)
{
    // Four texels, b g r a: the quad's quadrants, top left first.
    const uint32_t colours[4] = {0xF02040, 0x10C030, 0x0040E0, 0xFFFFFF};
    std::vector<uint8_t> source;
    for (uint32_t c : colours) source.insert(source.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
    struct CASE {
        const char* name;
        int code;
        int step; // one step of the format's precision
    } cases[] = {
        {"A8R8G8B8", CLASS_8888, 1}, {"X8R8G8B8", CLASS_X888, 1}, {"R8G8B8", CLASS_0888, 1},
        {"R5G6B5", CLASS_0565, 8},   {"A1R5G5B5", CLASS_1555, 8}, {"A4R4G4B4", CLASS_4444, 17},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        Draw(Make(SOURCE_8888, 2, 2, source, c.code), false);
        std::vector<uint32_t> shown = ReadBack();
        ExpectNear(shown[8 * SIDE + 8], colours[0], c.step, "top left");
        ExpectNear(shown[8 * SIDE + 24], colours[1], c.step, "top right");
        ExpectNear(shown[24 * SIDE + 8], colours[2], c.step, "bottom left");
        ExpectNear(shown[24 * SIDE + 24], colours[3], c.step, "bottom right");
    }

    // Grey: the colour is the grey level.
    Draw(Make(SOURCE_L8, 2, 2, {0x00, 0x55, 0xAA, 0xFF}, CLASS_G8), false);
    std::vector<uint32_t> shown = ReadBack();
    ExpectNear(shown[8 * SIDE + 24], 0x555555, 1, "grey");
    ExpectNear(shown[24 * SIDE + 8], 0xAAAAAA, 1, "grey");
    // Alpha: white over black by the texture's alpha.
    Draw(Make(SOURCE_A8, 2, 2, {0x00, 0x55, 0xAA, 0xFF}, CLASS_A8), true, true);
    shown = ReadBack();
    ExpectNear(shown[8 * SIDE + 8], 0x000000, 1, "alpha");
    ExpectNear(shown[8 * SIDE + 24], 0x555555, 1, "alpha");
    ExpectNear(shown[24 * SIDE + 24], 0xFFFFFF, 1, "alpha");
}

TEST_F(TextureGLTest, Dxt1DrawnAsBlocksLooksLikeDxt1Decoded)
{
    if (!card->modes[0].textureSupport[8]) GTEST_SKIP() << "the driver takes no DXT1 blocks";
    // 8 × 8: a four-colour gradient block, a three-colour block with
    // transparent texels, and two plain ones.
    const uint8_t blocks[32] = {
        0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x1B, 0x1B, // red to blue, indices 0 1 2 3 / 3 2 1 0
        0xE0, 0x07, 0xFF, 0xFF, 0xFC, 0x3F, 0xC3, 0x00, // green < white: three colours and transparent
        0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, // two thirds of white
        0x1F, 0xF8, 0x1F, 0xF8, 0x00, 0x55, 0xAA, 0xFF, // equal colours
    };
    std::vector<uint8_t> data(blocks, blocks + 32);
    Draw(Make(SOURCE_DXT1, 8, 8, data, CLASS_DXT1), true);
    std::vector<uint32_t> direct = ReadBack();
    Draw(Make(SOURCE_DXT1, 8, 8, data, CLASS_8888), true);
    std::vector<uint32_t> decoded = ReadBack();
    // The driver replicates the colours' high bits where we leave them 0:
    // at most 7 apart, and transparent texels show the background in both.
    for (int y = 2; y < SIDE; y += 4)
        for (int x = 2; x < SIDE; x += 4) ExpectNear(direct[size_t(y) * SIDE + x], decoded[size_t(y) * SIDE + x], 8, "texel");
    EXPECT_EQ(decoded[(4 + 2) * SIDE + 16 + 2], 0u); // block 1, row 1, pixel 0: index 3, transparent
    ExpectNear(decoded[2 * SIDE + 2], 0xF80000, 0, "block 0, pixel 0: red");
    ExpectNear(direct[2 * SIDE + 2], 0xFF0000, 0, "block 0, pixel 0: red, replicated");
}

} // namespace
