#pragma once
// What the drawing tests share: an off-screen device set-up and reading the
// back buffer back.
#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace graphics_test {

// A windowed side × side X8R8G8B8 back buffer that the tests may lock, with a
// 24-bit depth and 8-bit stencil buffer when depth is set.
inline D3DPRESENT_PARAMETERS OffscreenParameters(UINT side, bool depth = true)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = p.BackBufferHeight = side;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.Windowed = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.EnableAutoDepthStencil = depth ? 1 : 0;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    return p;
}

// The back buffer's pixels as 0xRRGGBB, row by row.
inline std::vector<uint32_t> ReadBackBuffer(IDirect3DDevice8* device, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return pixels;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t value;
            std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            pixels[size_t(y) * size_t(width) + size_t(x)] = value & 0xFFFFFFu;
        }
    back->UnlockRect();
    back->Release();
    return pixels;
}

// One back-buffer pixel as an opaque 0xFFRRGGBB.
inline uint32_t BackBufferPixel(IDirect3DDevice8* device, int x, int y)
{
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return 0;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t value;
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    back->UnlockRect();
    back->Release();
    return value | 0xFF000000u;
}

} // namespace graphics_test
