#pragma once
// Card 0 on the null graphics layer, as the render tests, the fuzz targets
// and the benchmarks make it (so no test framework here).
#include "core/Config.h"
#include "platform/GraphicsNull.h"
#include "render/VideoCard.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace render_test {

// Every texture format the loaders can ask for.
inline std::vector<D3DFORMAT> AllTextureFormats()
{
    return {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
            D3DFMT_A4R4G4B4, D3DFMT_DXT1,     D3DFMT_V8U8,     D3DFMT_A8,     D3DFMT_L8};
}

// Points the settings at a folder that is not there, so that nothing is read
// or written, and makes card 0 with its device through the card's own
// CreateDevice, on an adapter with a 16-bit depth format, textureFormats and
// the one display mode. script must outlive the card.
inline VIDEO_CARD* MakeNullDeviceCard(platform::NULL_GRAPHICS_SCRIPT& script, std::vector<D3DFORMAT> textureFormats,
                                      D3DDISPLAYMODE mode = {640, 480, 60, D3DFMT_X8R8G8B8})
{
    std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
    platform::NULL_ADAPTER& a = script.adapters[0];
    a.depthFormats = {D3DFMT_D16};
    a.textureFormats = std::move(textureFormats);
    a.modes = {mode};
    Direct3D = platform::CreateNullDirect3D(&script);
    VIDEO_CARD* card = new VIDEO_CARD(0);
    VideoCards[0] = card;
    card->CreateDevice();
    return card;
}

// Card 0 and the graphics layer under it gone again.
inline void RemoveNullCard(VIDEO_CARD*& card)
{
    delete card;
    card = nullptr;
    VideoCards[0] = nullptr;
    if (Direct3D) Direct3D->Release();
    Direct3D = nullptr;
}

} // namespace render_test
