// A vertex buffer made, filled and drawn through a video card on the OpenGL
// device: the triangle lands on the expected pixels.
#include "core/Config.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/VideoCard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

TEST(VertexBufferGL, FilledTriangleLandsOnItsPixels)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
    std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
    auto gl = std::make_unique<render_test::GL_CARD>(32, false);
    VIDEO_CARD* card = gl->card;
    ASSERT_NE(card, nullptr);

    struct VERTEX { float x, y, z; uint32_t colour; };
    // Clip-space coordinates under identity transforms: the top-left half of the target.
    VERTEX vertices[3] = {{-1, 1, 0.5f, 0xFF00FF00u}, {1, 1, 0.5f, 0xFF00FF00u}, {-1, -1, 0.5f, 0xFF00FF00u}};
    uint16_t indices[3] = {0, 1, 2};
    VERTEX_BUFFER buffer;
    buffer.Create(0, 3, 3, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(VERTEX), true);
    buffer.Fill(vertices, indices);

    card->SetRenderState(D3DRS_LIGHTING, 0);
    card->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    card->device->BeginScene();
    card->GetShader(0)->Set(buffer.fvf, nullptr, 0);
    buffer.Select(0);
    ASSERT_EQ(card->device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    card->device->EndScene();

    const std::vector<uint32_t> pixels = gl->Pixels();
    EXPECT_EQ(pixels[2 * 32 + 2], 0x00FF00u);
    EXPECT_EQ(pixels[1 * 32 + 29], 0x00FF00u);
    EXPECT_EQ(pixels[29 * 32 + 29], 0u);

    buffer.Release();
    gl.reset();
    IniBasePath[0] = '\0';
}

} // namespace

