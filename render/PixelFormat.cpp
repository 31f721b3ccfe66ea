#include "core/Memory.h"
#include "render/VideoCard.h"

#include <cstring>

namespace {

struct FORMAT_ROW {
    D3DFORMAT format;
    int textureClass, bits, bytes, a, r, g, b;
    uint32_t alphaMask, redMask, greenMask, blueMask;
    int depthBits, stencilBits, depthBytes; // depth formats only
};

const FORMAT_ROW Rows[] = {
    {D3DFMT_R8G8B8, 1, 24, 3, 0, 8, 8, 8, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0},
    {D3DFMT_A8R8G8B8, 2, 32, 4, 8, 8, 8, 8, 0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0},
    {D3DFMT_X8R8G8B8, 7, 24, 4, 0, 8, 8, 8, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0},
    {D3DFMT_R5G6B5, 5, 16, 2, 0, 5, 6, 5, 0, 0xF800, 0x07E0, 0x001F, 0, 0, 0},
    {D3DFMT_X1R5G5B5, TEXTURE_CLASS_NONE, 15, 2, 0, 5, 5, 5, 0, 0x7C00, 0x03E0, 0x001F, 0, 0, 0},
    {D3DFMT_A1R5G5B5, 4, 16, 2, 1, 5, 5, 5, 0x8000, 0x7C00, 0x03E0, 0x001F, 0, 0, 0},
    {D3DFMT_A4R4G4B4, 6, 16, 2, 4, 4, 4, 4, 0xF000, 0x0F00, 0x00F0, 0x000F, 0, 0, 0},
    {D3DFMT_R3G3B2, TEXTURE_CLASS_NONE, 8, 1, 0, 3, 3, 2, 0, 0xE0, 0x1C, 0x03, 0, 0, 0},
    {D3DFMT_A8, TEXTURE_CLASS_NONE, 8, 1, 8, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0},
    {D3DFMT_A8R3G3B2, TEXTURE_CLASS_NONE, 16, 2, 8, 3, 3, 2, 0xFF00, 0xE0, 0x1C, 0x03, 0, 0, 0},
    {D3DFMT_X4R4G4B4, TEXTURE_CLASS_NONE, 12, 2, 0, 4, 4, 4, 0, 0x0F00, 0x00F0, 0x000F, 0, 0, 0},
    {D3DFMT_D16, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 2},
    {D3DFMT_D16_LOCKABLE, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 2},
    {D3DFMT_D32, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 4},
    {D3DFMT_D15S1, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 1, 2},
    {D3DFMT_D24S8, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 8, 4},
    {D3DFMT_D24X8, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 4},
    {D3DFMT_D24X4S4, TEXTURE_CLASS_NONE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 4, 4},
};

} // namespace

void PIXEL_FORMAT::Init(D3DFORMAT which)
{
    for (const FORMAT_ROW& row : Rows) {
        if (row.format != which) continue;
        std::memset(this, 0, sizeof *this);
        format = which;
        bool depth = row.depthBytes != 0;
        flags = depth ? 2u : 1u;
        textureClass = row.textureClass;
        bitsPerPixel = int16_t(row.bits);
        bytesPerPixel = int16_t(row.bytes);
        alphaBits = uint8_t(row.a);
        redBits = uint8_t(row.r);
        greenBits = uint8_t(row.g);
        blueBits = uint8_t(row.b);
        alphaMask = row.alphaMask;
        redMask = row.redMask;
        greenMask = row.greenMask;
        blueMask = row.blueMask;
        depthBits = int16_t(row.depthBits);
        stencilBits = int16_t(row.stencilBits);
        depthBytes = row.depthBytes;
        return;
    }
    FatalError("PIXEL_FORMAT::Init, Invalid Pixel Format %d", int(which));
}
