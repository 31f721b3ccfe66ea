// The OpenGL device against the Direct3D conventions the engine relies on,
// each checked on a few pixels read back from the back buffer.
#include "platform/Graphics.h"
#include "platform/GraphicsDevice.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>
#include "TestEnvironment.h"
#include "tests/platform/GraphicsTestSupport.h"

namespace {

constexpr UINT Size = 64;
constexpr DWORD Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu;

struct COLOURED { float x, y, z; D3DCOLOR colour; };
struct TEXTURED { float x, y, z; D3DCOLOR colour; float u, v; };
struct PLAIN { float x, y, z; };

// Pixel coordinates from (left, top) to (right, bottom), y downwards.
void SetPixelSpace(IDirect3DDevice8* device, float left, float top, float right, float bottom)
{
    D3DXMATRIX ortho, identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DXMatrixOrthoOffCenterLH(&ortho, left, right, bottom, top, 0, 1);
    device->SetTransform(D3DTS_PROJECTION, &ortho);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_WORLD, &identity);
}

// A program window of a class of its own.
platform::WINDOW* OpenWindow(const char* className, int width, int height)
{
    platform::WNDCLASS windowClass;
    windowClass.proc = platform::DefWindowProcA;
    windowClass.className = className;
    platform::RegisterClassA(windowClass);
    return platform::CreateWindowA(className, className, 0, 0, 0, width, height);
}

// Unlit triangles of one colour in pixel space, drawn in a scene.
void DrawTriangles(IDirect3DDevice8* device, std::initializer_list<COLOURED> vertices)
{
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.begin(),
                                      sizeof(COLOURED)), D3D_OK);
    device->EndScene();
}

class GraphicsGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(Size);
        parameters = p;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                    &p, &device), D3D_OK);
        Set2D();
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
    }

    void TearDown() override
    {
        if (device) {
            device->EndScene();
            device->Release();
        }
        if (d3d) d3d->Release();
    }

    // Screen coordinates in pixels, y downwards.
    void Set2D() { SetPixelSpace(device, 0, 0, float(Size), float(Size)); }

    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f)
    {
        COLOURED v[6] = {{x0, y0, z, colour}, {x1, y0, z, colour}, {x1, y1, z, colour},
                         {x0, y0, z, colour}, {x1, y1, z, colour}, {x0, y1, z, colour}};
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
    }

    void TexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, D3DCOLOR colour)
    {
        TEXTURED v[6] = {{x0, y0, 0.5f, colour, u0, v0}, {x1, y0, 0.5f, colour, u1, v0}, {x1, y1, 0.5f, colour, u1, v1},
                         {x0, y0, 0.5f, colour, u0, v0}, {x1, y1, 0.5f, colour, u1, v1}, {x0, y1, 0.5f, colour, u0, v1}};
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
    }

    // ARGB of a back-buffer pixel (alpha forced to 255: X8R8G8B8).
    DWORD Pixel(int x, int y) { return graphics_test::BackBufferPixel(device, x, y); }

    struct PIXEL_CASE { int x, y; DWORD expected; };
    void ExpectPixels(std::initializer_list<PIXEL_CASE> cases)
    {
        for (const PIXEL_CASE& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }

    // Lit under white ambient light, a material that reflects only blue.
    void LightWithABlueAmbientMaterial()
    {
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_AMBIENT, White);
        D3DMATERIAL8 material = {};
        material.Ambient = {0.0f, 0.0f, 1.0f, 1.0f};
        material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        device->SetMaterial(&material);
    }

    IDirect3DTexture8* MakeTexture(UINT width, UINT height, const std::vector<DWORD>& texels, UINT levels = 1)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS parameters = {};
};

TEST_F(GraphicsGL, PixelCentresAreIntegerAndTheOriginIsTopLeft)
{
    Quad(10, 5, 20, 8, Red);
    ExpectPixels({
        {10, 5, Red}, {19, 7, Red}, {15, 6, Red},
        {9, 5, 0xFF000000u}, {20, 7, 0xFF000000u}, {10, 4, 0xFF000000u}, {10, 8, 0xFF000000u},
    });
}

TEST_F(GraphicsGL, FractionalEdgesFillThePixelsWhoseCentresLieWithin)
{
    // Centres x in [10.3, 20.6) and y in [5.7, 8.2): columns 11..20, rows 6..8.
    Quad(10.3f, 5.7f, 20.6f, 8.2f, Red);
    ExpectPixels({
        {11, 6, Red}, {20, 8, Red}, {15, 7, Red},
        {10, 6, 0xFF000000u}, {21, 6, 0xFF000000u}, {11, 5, 0xFF000000u}, {11, 9, 0xFF000000u},
    });
}

TEST_F(GraphicsGL, RowVectorMatricesLoadUnchanged)
{
    D3DMATRIX world = {};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    world._41 = 30.0f; // translation in the fourth row
    world._42 = 20.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    Quad(0, 0, 4, 4, Green);
    EXPECT_EQ(Pixel(30, 20), Green);
    EXPECT_EQ(Pixel(33, 23), Green);
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
}

TEST_F(GraphicsGL, ClipDepthRunsFromZeroToW)
{
    Quad(0, 0, 8, 8, Red, -0.2f);  // in front of the near plane: clipped
    Quad(8, 0, 16, 8, Green, 0.0f); // on it: drawn
    Quad(16, 0, 24, 8, Blue, 0.99f);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(12, 4), Green);
    EXPECT_EQ(Pixel(20, 4), Blue);
}

TEST_F(GraphicsGL, ClockwiseTrianglesAreFrontFaces)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    COLOURED clockwise[3] = {{0, 0, 0.5f, Red}, {16, 0, 0.5f, Red}, {0, 16, 0.5f, Red}};
    COLOURED anticlockwise[3] = {{32, 0, 0.5f, Green}, {32, 16, 0.5f, Green}, {48, 0, 0.5f, Green}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(COLOURED));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, anticlockwise, sizeof(COLOURED));
    EXPECT_EQ(Pixel(2, 2), Red);
    EXPECT_EQ(Pixel(34, 2), 0xFF000000u);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, anticlockwise, sizeof(COLOURED));
    EXPECT_EQ(Pixel(34, 2), Green);
}

TEST_F(GraphicsGL, ClearTouchesOnlyTheViewport)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    D3DVIEWPORT8 left = {0, 0, Size / 2, Size, 0.0f, 1.0f};
    device->SetViewport(&left);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
    EXPECT_EQ(Pixel(5, 5), Blue);
    EXPECT_EQ(Pixel(Size / 2 - 1, Size - 1), Blue);
    EXPECT_EQ(Pixel(Size / 2, 5), Red);
}

TEST_F(GraphicsGL, ViewportsCountFromTheTopLeft)
{
    D3DVIEWPORT8 bottomRight = {Size / 2, Size / 2, Size / 2, Size / 2, 0.0f, 1.0f};
    device->SetViewport(&bottomRight);
    // The full-screen quad of the 2D projection lands in the viewport.
    Quad(0, 0, float(Size), float(Size), Green);
    EXPECT_EQ(Pixel(Size / 2, Size / 2), Green);
    EXPECT_EQ(Pixel(Size - 1, Size - 1), Green);
    EXPECT_EQ(Pixel(Size / 2 - 1, Size / 2), 0xFF000000u);
    EXPECT_EQ(Pixel(Size / 2, Size / 2 - 1), 0xFF000000u);
}

TEST_F(GraphicsGL, TexturesStartAtTheTopLeftAndOneLevelIsEnough)
{
    // Mipmap filtering on a single-level texture must still sample it.
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    IDirect3DTexture8* texture = MakeTexture(2, 2, {Red, Green, Blue, White});
    device->SetTexture(0, texture);
    TexturedQuad(0, 0, 16, 16, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(3, 3), Red);
    EXPECT_EQ(Pixel(12, 3), Green);
    EXPECT_EQ(Pixel(3, 12), Blue);
    EXPECT_EQ(Pixel(12, 12), White);
    texture->Release();
}

TEST_F(GraphicsGL, StagesWithoutTextureOrAfterADisabledOneDoNothing)
{
    // Stage 0 modulates with no texture bound: the vertex colour passes.
    TexturedQuad(0, 0, 8, 8, 0, 0, 1, 1, Green);
    EXPECT_EQ(Pixel(4, 4), Green);

    // Stage 1 disabled: stage 2 would turn everything red, but is never reached.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, Red);
    TexturedQuad(8, 0, 16, 8, 0, 0, 1, 1, Blue);
    EXPECT_EQ(Pixel(12, 4), Blue);

    // A vertex format without diffuse colour draws white.
    device->SetVertexShader(D3DFVF_XYZ);
    PLAIN v[3] = {{16, 0, 0.5f}, {32, 0, 0.5f}, {16, 16, 0.5f}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    EXPECT_EQ(Pixel(18, 2), White);
}

TEST_F(GraphicsGL, LightingWithoutVertexColourUsesTheMaterial)
{
    LightWithABlueAmbientMaterial();
    device->SetVertexShader(D3DFVF_XYZ);
    PLAIN v[3] = {{0, 0, 0.5f}, {16, 0, 0.5f}, {0, 16, 0.5f}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]);
    EXPECT_EQ(Pixel(2, 2), Blue);
}

TEST_F(GraphicsGL, TheMaterialComesBackAfterDrawsThatTookItsColourFromTheVertices)
{
    LightWithABlueAmbientMaterial();
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    Quad(0, 0, 8, 8, Red); // ambient from the vertex colour
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    Quad(8, 0, 16, 8, Red); // from the material again, although it was not set anew
    EXPECT_EQ(Pixel(4, 4), Red);
    EXPECT_EQ(Pixel(12, 4), Blue);
}

TEST_F(GraphicsGL, EachStageSamplesItsOwnTextureWhateverWasUploadedOrReleasedBefore)
{
    IDirect3DTexture8* red = MakeTexture(1, 1, {Red});
    device->SetTexture(0, red);
    TexturedQuad(0, 0, 8, 8, 0, 0, 1, 1, White); // red is uploaded and bound

    // Stage 1's texture is uploaded on the next draw; stage 0 keeps red.
    IDirect3DTexture8* green = MakeTexture(1, 1, {Green});
    device->SetTexture(1, green);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    TexturedQuad(8, 0, 16, 8, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(12, 4), Red);

    // A texture released and another made in its place (perhaps under the
    // same back-end name) is the one stage 1 samples.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    TexturedQuad(16, 0, 24, 8, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(20, 4), Green);
    device->SetTexture(1, nullptr);
    green->Release();
    IDirect3DTexture8* blue = MakeTexture(1, 1, {Blue});
    device->SetTexture(1, blue);
    TexturedQuad(24, 0, 32, 8, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(28, 4), Blue);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    red->Release();
    blue->Release();
}

TEST_F(GraphicsGL, ScaledPointSpritesGrowWithTheViewportHeightAndShowTheirTextureUpright)
{
    using platform::graphics::FloatBits;
    IDirect3DTexture8* texture = MakeTexture(2, 2, {Red, Green, Blue, White});
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, 1);
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(1.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
    // Size × viewport height × sqrt(1 / A): 8 pixels, centres in [28, 36).
    struct SPRITE { float x, y, z, size; D3DCOLOR colour; } point = {32, 32, 0.5f, 8.0f / float(Size), White};
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
    struct { int x, y; DWORD expected; } cases[] = {
        {28, 28, Red}, {35, 28, Green}, {28, 35, Blue}, {35, 35, White},
        {27, 30, 0xFF000000u}, {36, 30, 0xFF000000u}, {30, 27, 0xFF000000u}, {30, 36, 0xFF000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GraphicsGL, AlphaTestComparesEightBitAlphaExactly)
{
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAREF, 254);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    Quad(0, 0, 8, 8, 0xFEFF0000u);
    Quad(8, 0, 16, 8, 0xFF00FF00u);
    EXPECT_EQ(Pixel(4, 4), 0xFF000000u);
    EXPECT_EQ(Pixel(12, 4), Green);
}

TEST_F(GraphicsGL, TextureTranslationSitsInRowTwoForPassThroughCoordinates)
{
    IDirect3DTexture8* texture = MakeTexture(2, 1, {Red, Green});
    device->SetTexture(0, texture);
    D3DMATRIX shift = {};
    shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
    shift._31 = 0.5f; // u + 0.5
    device->SetTransform(D3DTS_TEXTURE0, &shift);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    TexturedQuad(0, 0, 8, 8, 0.0f, 0.0f, 0.5f, 1.0f, White); // the left (red) half, moved right
    EXPECT_EQ(Pixel(4, 4), Green);
    texture->Release();
}

TEST_F(GraphicsGL, VertexBufferTriangleLandsOnItsPixels)
{
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(COLOURED), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    COLOURED v[3] = {{40, 40, 0.5f, Blue}, {60, 40, 0.5f, Blue}, {40, 60, 0.5f, Blue}};
    std::memcpy(data, v, sizeof v);
    buffer->Unlock();
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, buffer, sizeof(COLOURED));
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(Pixel(41, 41), Blue);
    EXPECT_EQ(Pixel(58, 58), 0xFF000000u);
    buffer->Release();
}

// Quads sharing one vertex and one index buffer, each drawn from its own
// stretch of indices and, for the last, through a base vertex: every quad
// takes its own vertices, whichever range of the buffer they lie in.
TEST_F(GraphicsGL, IndexedDrawsFromSharedBuffersTakeTheirOwnStretchOfVertices)
{
    const D3DCOLOR colours[3] = {Red, Green, Blue};
    COLOURED vertices[12];
    for (int q = 0; q < 3; ++q) {
        float x0 = float(q * 16), x1 = x0 + 16;
        vertices[q * 4 + 0] = {x0, 0, 0.5f, colours[q]};
        vertices[q * 4 + 1] = {x1, 0, 0.5f, colours[q]};
        vertices[q * 4 + 2] = {x0, 16, 0.5f, colours[q]};
        vertices[q * 4 + 3] = {x1, 16, 0.5f, colours[q]};
    }
    // Quad 0 at indices 0-5, quad 1 at 6-11 (vertices 4-7, listed out of
    // order); the last list names vertices 0-3, which the base vertex moves
    // on to quad 2.
    const uint16_t indices[18] = {0, 1, 3, 0, 3, 2, 7, 6, 4, 7, 4, 5, 0, 1, 3, 0, 3, 2};
    IDirect3DVertexBuffer8* buffer = nullptr;
    IDirect3DIndexBuffer8* list = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &list), D3D_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
    ASSERT_EQ(list->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices, sizeof indices);
    list->Unlock();
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, buffer, sizeof(COLOURED));
    device->SetIndices(list, 0);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 4, 6, 2), D3D_OK);
    device->SetIndices(list, 8);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 12, 2), D3D_OK);
    // An index past the vertices the base vertex leaves is refused.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 6, 2), D3DERR_INVALIDCALL);
    ExpectPixels({{4, 4, Red}, {12, 12, Red}, {20, 4, Green}, {28, 12, Green}, {36, 4, Blue}, {44, 12, Blue},
                  {52, 8, 0xFF000000u}});
    device->SetIndices(nullptr, 0);
    device->SetStreamSource(0, nullptr, 0);
    list->Release();
    buffer->Release();
}

// Memory lent to the resources made from it; freed with the last of them.
class LENT_TEXELS final : public GRAPHICS_OBJECT {
public:
    std::vector<DWORD> texels = {Red, Green, Blue, White};
    std::vector<TEXTURED> quad = {{8, 8, 0.5f, White, 0, 0},   {24, 8, 0.5f, White, 1, 0},
                                  {24, 24, 0.5f, White, 1, 1}, {8, 8, 0.5f, White, 0, 0},
                                  {24, 24, 0.5f, White, 1, 1}, {8, 24, 0.5f, White, 0, 1}};

private:
    ~LENT_TEXELS() override = default;
};

TEST_F(GraphicsGL, ATextureAndBufferMadeFromLentMemoryDrawItAndLaterLocksAreUploaded)
{
    LENT_TEXELS* lent = new LENT_TEXELS;
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateTextureFrom(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, lent->texels.data(), lent,
                                        &texture), D3D_OK);
    ASSERT_EQ(device->CreateVertexBufferFrom(UINT(lent->quad.size() * sizeof(TEXTURED)), 0,
                                             D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
                                             lent->quad.data(), lent, &buffer), D3D_OK);
    lent->Release(); // the resources keep it
    auto draw = [&] {
        device->SetTexture(0, texture);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->SetStreamSource(0, buffer, sizeof(TEXTURED));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    };
    draw();
    ExpectPixels({{11, 11, Red}, {20, 11, Green}, {11, 20, Blue}, {20, 20, White}});

    // Written through locks, the copies are what the next draw shows.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    DWORD white = White;
    std::memcpy(locked.pBits, &white, 4);
    texture->UnlockRect(0);
    uint8_t* vertices = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &vertices, 0), D3D_OK);
    for (int i = 0; i < 6; ++i) reinterpret_cast<TEXTURED*>(vertices)[i].x += 32;
    buffer->Unlock();
    draw();
    ExpectPixels({{43, 11, White}, {52, 11, Green}, {11, 11, Red}});
    texture->Release();
    buffer->Release();
}

TEST_F(GraphicsGL, TextureFilledOnAnotherThreadIsUploadedWhenDrawn)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    std::thread filler([texture] {
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        DWORD blue = Blue;
        std::memcpy(locked.pBits, &blue, 4);
        texture->UnlockRect(0);
    });
    filler.join();
    device->SetTexture(0, texture);
    TexturedQuad(0, 0, 8, 8, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(4, 4), Blue);
    texture->Release();
}

TEST_F(GraphicsGL, RenderStatesMatchOpenGLAfterCreationAndReset)
{
    device->EndScene();
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_ALWAYS);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    ASSERT_EQ(device->Reset(&parameters), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, DWORD(D3DCMP_LESSEQUAL));
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ZERO);
    device->BeginScene();
}

// Draws from memory in a row go to OpenGL together, strips as well as lists:
// they keep their order, a state changed between two of them holds from the
// next one on, one set and put back changes nothing, and by the end of the
// scene OpenGL holds every state set within it.
TEST_F(GraphicsGL, DrawsInARowKeepTheirOrderAndTheStatesSetBetweenThem)
{
    constexpr DWORD Clear = 0x0000FF00u; // alpha 0: invisible when blended
    Quad(0, 0, 16, 16, Red);
    Quad(0, 0, 16, 16, Green);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(16, 0, 32, 16, Red);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    Quad(16, 0, 32, 16, Clear);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    Quad(32, 0, 48, 16, Clear);
    const COLOURED strips[2][4] = {
        {{0, 16, 0.5f, White}, {16, 16, 0.5f, White}, {0, 32, 0.5f, White}, {16, 32, 0.5f, White}},
        {{16, 16, 0.5f, Blue}, {32, 16, 0.5f, Blue}, {16, 32, 0.5f, Blue}, {32, 32, 0.5f, Blue}}};
    for (const auto& strip : strips)
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof strip[0]), D3D_OK);
    ExpectPixels({{8, 8, Green}, {24, 8, Red}, {40, 8, 0xFF00FF00u}, {8, 24, White}, {24, 24, Blue}, {40, 24, 0xFF000000u}});

    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    device->EndScene();
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_GREATER);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    device->BeginScene();
}

// Counting indices draw as the vertices in order; any other list is drawn
// as given; an index past the vertices refuses the draw.
TEST_F(GraphicsGL, IndexedDrawsFromMemoryTakeCountingAndOtherListsAndRefuseIndicesPastTheVertices)
{
    const COLOURED quad[4] = {{0, 0, 0.5f, Red}, {16, 0, 0.5f, Red}, {0, 16, 0.5f, Red}, {16, 16, 0.5f, Red}};
    const COLOURED shifted[4] = {{16, 0, 0.5f, Green}, {32, 0, 0.5f, Green}, {16, 16, 0.5f, Green},
                                 {32, 16, 0.5f, Green}};
    const uint16_t counting[6] = {0, 1, 2, 3, 4, 5}, strip[4] = {0, 1, 2, 3}, listed[6] = {0, 1, 3, 0, 3, 2},
                   past[6] = {0, 1, 4, 0, 3, 2};
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, strip, D3DFMT_INDEX16, quad, sizeof quad[0]),
              D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, listed, D3DFMT_INDEX16, shifted,
                                             sizeof shifted[0]), D3D_OK);
    // Counting, but needing six vertices of four; and one index past them.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, counting, D3DFMT_INDEX16, quad,
                                             sizeof quad[0]), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, past, D3DFMT_INDEX16, quad, sizeof quad[0]),
              D3DERR_INVALIDCALL);
    ExpectPixels({{4, 4, Red}, {12, 12, Red}, {20, 4, Green}, {28, 12, Green}, {40, 8, 0xFF000000u}});
}

TEST_F(GraphicsGL, ResetRefusesWhileDefaultPoolResourcesLive)
{
    device->EndScene();
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    target->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    device->BeginScene();
}

TEST_F(GraphicsGL, RenderTargetTextureIsDrawnIntoAndSampled)
{
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    IDirect3DSurface8* back = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device->GetRenderTarget(&back);
    ASSERT_EQ(device->SetRenderTarget(surface, nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
    Quad(0, 0, float(Size), float(Size / 2), Red); // the top half of the target
    ASSERT_EQ(device->SetRenderTarget(back, nullptr), D3D_OK);
    device->SetTexture(0, target);
    TexturedQuad(0, 0, 16, 16, 0, 0, 1, 1, White);
    EXPECT_EQ(Pixel(8, 2), Red);
    EXPECT_EQ(Pixel(8, 13), Blue);
    device->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    target->Release();
}

// A copy of the back buffer lands in a render target at the same place, top
// row first, and is sampled like anything drawn into it; a call the device
// cannot honour copies nothing.
TEST_F(GraphicsGL, CopyRectsTakesThePictureIntoARenderTarget)
{
    Quad(0, 0, 32, 32, Red);
    Quad(32, 32, 64, 64, Green);
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(device->CreateTexture(Size, Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DTexture8* managed = MakeTexture(2, 2, {Red, Red, Red, Red});
    IDirect3DSurface8 *back = nullptr, *level = nullptr, *plain = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    target->GetSurfaceLevel(0, &level);
    managed->GetSurfaceLevel(0, &plain);
    ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
    ASSERT_EQ(device->SetRenderTarget(back, nullptr), D3D_OK);

    const RECT inside = {0, 0, 48, 48}, beyond = {0, 0, int32_t(Size) + 1, 8}, empty = {4, 4, 4, 8};
    struct REFUSED {
        const char* why;
        IDirect3DSurface8 *from, *to;
        const RECT* rects;
        UINT count;
        const void* points;
    };
    const REFUSED refused[] = {
        {"past the source", back, level, &beyond, 1, nullptr},
        {"empty rectangle", back, level, &empty, 1, nullptr},
        {"rectangles without a count", back, level, &inside, 0, nullptr},
        {"destination points", back, level, &inside, 1, &inside},
        {"into a texture that is not a target", back, plain, nullptr, 0, nullptr},
        {"onto itself", level, level, nullptr, 0, nullptr},
        {"no source", nullptr, level, nullptr, 0, nullptr},
    };
    for (const REFUSED& r : refused)
        EXPECT_EQ(device->CopyRects(r.from, r.rects, r.count, r.to, r.points), D3DERR_INVALIDCALL) << r.why;
    ASSERT_EQ(device->CopyRects(back, &inside, 1, level, nullptr), D3D_OK);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device->SetTexture(0, target);
    TexturedQuad(0, 0, float(Size), float(Size), 0, 0, 1, 1, White);
    ExpectPixels({{8, 8, Red}, {40, 40, Green}, {20, 40, 0xFF000000u}, {56, 8, Blue}, {8, 56, Blue}});

    // A whole render target into another, both ways round.
    IDirect3DTexture8* second = nullptr;
    ASSERT_EQ(device->CreateTexture(Size, Size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &second),
              D3D_OK);
    IDirect3DSurface8* secondLevel = nullptr;
    second->GetSurfaceLevel(0, &secondLevel);
    ASSERT_EQ(device->CopyRects(level, nullptr, 0, secondLevel, nullptr), D3D_OK);
    device->SetTexture(0, second);
    TexturedQuad(0, 0, float(Size), float(Size), 0, 0, 1, 1, White);
    ExpectPixels({{8, 8, Red}, {56, 8, Blue}});

    device->SetTexture(0, nullptr);
    for (IDirect3DSurface8* s : {back, level, plain, secondLevel}) s->Release();
    for (IDirect3DTexture8* t : {target, managed, second}) t->Release();
}

// The virtual display has one mode: a full-screen device of another size
// shows its window full screen at the desktop size, says so in the log, and
// gives the window back when it goes windowed. A multisampled back buffer
// is resolved on the way to the window.
TEST(GraphicsGLFullScreen, ADisplayWithoutTheModeFallsBackToTheDesktopSizeWithALogLine)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
    platform::WINDOW* window = OpenWindow("GraphicsFullScreen", 64, 64);
    ASSERT_NE(window, nullptr);
    SDL_Window* sdl = platform::GetSdlWindow(window);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(0);
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    p.Windowed = 0;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, p.BackBufferFormat, 0, D3DMULTISAMPLE_2_SAMPLES) == D3D_OK)
        p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    IDirect3DDevice8* device = nullptr;
    testing::internal::CaptureStderr();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device), D3D_OK);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the display cannot take 800x600 at 32 bits"), std::string::npos) << log;
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
    D3DDISPLAYMODE shown = {}, desktop = {};
    device->GetDisplayMode(&shown);
    d3d->GetAdapterDisplayMode(0, &desktop);
    EXPECT_EQ(shown.Width, desktop.Width) << "the display stays in the desktop mode";
    EXPECT_EQ(shown.Height, desktop.Height);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    p.Windowed = 1;
    p.BackBufferWidth = p.BackBufferHeight = 64;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    device->Release();
    d3d->Release();
    platform::DestroyWindow(window);
}

// A device made only to read the caps hands its context to the next device
// on its window, which then draws as a fresh one does; a device that was
// used takes its context with it, so nothing it left in OpenGL (here the
// clear colour, which no set-up touches) reaches the next device.
TEST(GraphicsGLContexts, OnlyADeviceReleasedUnusedHandsItsContextOn)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
    platform::WINDOW* window = OpenWindow("GraphicsContexts", 64, 64);
    ASSERT_NE(window, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(64);
    p.hDeviceWindow = window;
    auto create = [&](DWORD processing) {
        IDirect3DDevice8* device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MULTITHREADED | processing, &p, &device),
                  D3D_OK);
        return device;
    };

    IDirect3DDevice8* probe = create(D3DCREATE_HARDWARE_VERTEXPROCESSING);
    ASSERT_NE(probe, nullptr);
    D3DCAPS8 caps;
    EXPECT_EQ(probe->GetDeviceCaps(&caps), D3D_OK);
    const SDL_GLContext probeContext = SDL_GL_GetCurrentContext();
    probe->Release();
    IDirect3DDevice8* device = create(D3DCREATE_MIXED_VERTEXPROCESSING);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), probeContext);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    SetPixelSpace(device, 0, 0, 64, 64);
    DrawTriangles(device, {{0, 0, 0.5f, Red}, {64, 0, 0.5f, Red}, {0, 64, 0.5f, Red}});
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 5, 5), Red);
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 60, 60), 0xFF102030u);
    device->Release();

    IDirect3DDevice8* next = create(D3DCREATE_MIXED_VERTEXPROCESSING);
    ASSERT_NE(next, nullptr);
    float clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f) << "a fresh context's clear colour";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    next->Release();
    d3d->Release();
    platform::DestroyWindow(window);
}

// A shown 64 × 64 window with a device presenting to it; skipped when the
// window manager sizes the window otherwise.
class GraphicsGLPresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        window = OpenWindow(::testing::UnitTest::GetInstance()->current_test_info()->name(), 64, 64);
        ASSERT_NE(window, nullptr);
        platform::ShowWindow(window, 1);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(64);
        p.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device), D3D_OK);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(platform::GetSdlWindow(window), &width, &height);
        if (width != 64 || height != 64) GTEST_SKIP() << "the window manager gave the window another size";
    }
    void TearDown() override
    {
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) platform::DestroyWindow(window);
    }

    // What the window shows at (x, y) from its top left, as 0xRRGGBB. The
    // window's rows count from the bottom; the software driver's swap
    // copies, so the window's back buffer still holds what was shown.
    static DWORD Shown(int x, int y)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        uint8_t bgra[4] = {};
        glReadPixels(x, 63 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        return DWORD(bgra[2]) << 16 | DWORD(bgra[1]) << 8 | bgra[0];
    }

    platform::WINDOW* window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

// Present shows the picture on the window the right way up, pixel for
// pixel, whatever states the picture was drawn with, and the device's states
// (here the colour write mask and the viewport) still hold afterwards.
TEST_F(GraphicsGLPresent, TheWindowShowsThePictureUprightAndTheStatesSurvive)
{
    // Red top rows, blue bottom rows, one green pixel at the top left.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Blue, 1.0f, 0);
    D3DVIEWPORT8 top = {0, 0, 64, 16, 0.0f, 1.0f}, corner = {0, 0, 1, 1, 0.0f, 1.0f};
    device->SetViewport(&top);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    device->SetViewport(&corner);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Green, 1.0f, 0);
    D3DVIEWPORT8 viewport = {16, 0, 16, 16, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x4); // blue only
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    EXPECT_EQ(Shown(0, 0), 0x00FF00u);
    EXPECT_EQ(Shown(1, 0), 0xFF0000u);
    EXPECT_EQ(Shown(63, 15), 0xFF0000u);
    EXPECT_EQ(Shown(63, 16), 0x0000FFu);
    EXPECT_EQ(Shown(0, 63), 0x0000FFu);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A white quad over everything: only the blue channel inside the
    // viewport takes it.
    SetPixelSpace(device, 16, 0, 32, 16);
    DrawTriangles(device, {{0, 0, 0.5f, White}, {64, 0, 0.5f, White}, {64, 64, 0.5f, White},
                           {0, 0, 0.5f, White}, {0, 64, 0.5f, White}, {64, 64, 0.5f, White}});
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 20, 8), 0xFFFF00FFu) << "inside, blue only";
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 8, 8), Red) << "left of the viewport";
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 20, 20), Blue) << "below the viewport";
}

// A picture that is one whole clear shows as that colour everywhere (Present
// clears the window to it), the colour write mask survives, and a draw after
// such a clear shows as any picture does.
TEST_F(GraphicsGLPresent, AWholeClearShowsItsColourAndADrawAfterItShowsToo)
{
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x4); // blue only
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Red, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {31, 40}}) EXPECT_EQ(Shown(x, y), 0xFF0000u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Blue over the red picture where drawn: the mask held through Present.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetPixelSpace(device, 0, 0, 64, 64);
    DrawTriangles(device, {{0, 0, 0.5f, White}, {32, 0, 0.5f, White}, {32, 32, 0.5f, White}});
    EXPECT_EQ(graphics_test::BackBufferPixel(device, 24, 4), 0xFFFF00FFu) << "blue only";

    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, Green, 1.0f, 0);
    DrawTriangles(device, {{0, 0, 0.5f, White}, {32, 0, 0.5f, White}, {32, 32, 0.5f, White}});
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(Shown(24, 4), 0xFFFFFFu) << "drawn after the clear";
    EXPECT_EQ(Shown(4, 24), 0x00FF00u) << "cleared";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
