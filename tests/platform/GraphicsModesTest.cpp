// Which display mode a full-screen device takes, against the null device's
// scripted modes: the back buffer's size and colour depth, at the asked
// refresh rate when the display has it and otherwise its highest; a size the
// display lacks keeps the asked mode (the OpenGL device then shows the
// desktop size instead).
#include "platform/GraphicsNull.h"

#include <gtest/gtest.h>

namespace {

struct MODE_CASE {
    const char* name;
    UINT width, height;
    D3DFORMAT format;
    UINT refresh;
    D3DDISPLAYMODE expected;
};

TEST(GraphicsModes, AFullScreenDeviceTakesTheMatchingModeAtTheBestRefreshRateAndResetMovesIt)
{
    platform::NULL_GRAPHICS_SCRIPT script;
    script.adapters[0].depthFormats = {D3DFMT_D16};
    script.adapters[0].modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8},
                                {800, 600, 75, D3DFMT_X8R8G8B8}, {800, 600, 100, D3DFMT_R5G6B5},
                                {1024, 768, 60, D3DFMT_X8R8G8B8}};
    const MODE_CASE cases[] = {
        {"default refresh: the highest", 800, 600, D3DFMT_X8R8G8B8, 0, {800, 600, 85, D3DFMT_X8R8G8B8}},
        {"an offered refresh", 800, 600, D3DFMT_X8R8G8B8, 75, {800, 600, 75, D3DFMT_X8R8G8B8}},
        {"a refresh not offered: the highest", 800, 600, D3DFMT_X8R8G8B8, 70, {800, 600, 85, D3DFMT_X8R8G8B8}},
        {"a back buffer with alpha in a 32-bit mode", 800, 600, D3DFMT_A8R8G8B8, 0, {800, 600, 85, D3DFMT_X8R8G8B8}},
        {"16 bits", 800, 600, D3DFMT_R5G6B5, 0, {800, 600, 100, D3DFMT_R5G6B5}},
        {"16 bits of another layout", 800, 600, D3DFMT_X1R5G5B5, 0, {800, 600, 100, D3DFMT_R5G6B5}},
        {"a size the display lacks", 640, 480, D3DFMT_X8R8G8B8, 0, {640, 480, 60, D3DFMT_X8R8G8B8}},
        {"a depth the display lacks at that size", 1024, 768, D3DFMT_R5G6B5, 0, {1024, 768, 60, D3DFMT_R5G6B5}},
    };
    IDirect3D8* d3d = platform::CreateNullDirect3D(&script);
    for (const MODE_CASE& c : cases) {
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = c.width;
        p.BackBufferHeight = c.height;
        p.BackBufferFormat = c.format;
        p.FullScreen_RefreshRateInHz = c.refresh;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        IDirect3DDevice8* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
                  D3D_OK) << c.name;
        D3DDISPLAYMODE mode = {};
        device->GetDisplayMode(&mode);
        EXPECT_EQ(mode.Width, c.expected.Width) << c.name;
        EXPECT_EQ(mode.Height, c.expected.Height) << c.name;
        EXPECT_EQ(mode.RefreshRate, c.expected.RefreshRate) << c.name;
        EXPECT_EQ(mode.Format, c.expected.Format) << c.name;
        device->Release();
    }

    // Reset moves the display with the device: to a full-screen mode and back
    // to the desktop.
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = 320;
    p.BackBufferHeight = 240;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.Windowed = 1;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    D3DDISPLAYMODE mode = {};
    p.Windowed = 0;
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    device->GetDisplayMode(&mode);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.RefreshRate, 85u);
    p.Windowed = 1;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    device->GetDisplayMode(&mode);
    EXPECT_EQ(mode.Width, script.adapters[0].desktop.Width);
    device->Release();
    d3d->Release();
}

} // namespace
