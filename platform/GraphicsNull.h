#pragma once
// The null graphics device: validates every call like the OpenGL device,
// draws nothing and records what it was asked. A test fills a script with the
// adapters it wants (modes, formats, caps), the failures to inject and the
// lost-device sequence, and reads the recorded calls back.
#include "platform/Graphics.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct NULL_ADAPTER {
    std::string description = "Null graphics adapter";
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;        // in enumeration order
    std::vector<D3DFORMAT> depthFormats;      // usable with every display format
    std::vector<D3DFORMAT> textureFormats;    // usable with every display format
    bool twoSampleMultisample = false;
    // Full-screen sizes the display lists but does not take: a device of one
    // shows the desktop mode instead.
    std::vector<std::pair<UINT, UINT>> refusedSizes;
    bool hardwareVertexProcessing = true;     // creation with HARDWARE or MIXED succeeds
    D3DCAPS8 caps = {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DPTADDRESSCAPS_BORDER, 0, 2048, 2048, 4, 8, 4, 0,
                     64.0f, 0, 0};
};

// One recorded call: its name and leading integer arguments. The names are
// the device's own literals, so a call is recorded without an allocation.
struct GRAPHICS_CALL {
    std::string_view name;
    uint32_t a = 0, b = 0, c = 0;
};

struct NULL_GRAPHICS_SCRIPT {
    std::vector<NULL_ADAPTER> adapters = {NULL_ADAPTER()};
    // Consulted before every call; a non-zero result fails it.
    std::function<HRESULT(const GRAPHICS_CALL&)> fail;
    // Lost-device sequence: the Present after this many successful ones
    // reports D3DERR_DEVICELOST (-1 never); TestCooperativeLevel then answers
    // D3DERR_DEVICELOST this many times, then D3DERR_DEVICENOTRESET until a
    // Reset succeeds.
    int presentsBeforeLoss = -1;
    int lostPolls = 0;
    std::vector<GRAPHICS_CALL> calls; // every call, in order

    int Count(const std::string& name) const;
    void Clear() { calls.clear(); }
};

// A Direct3D object over the script (which must outlive it and its devices).
IDirect3D8* CreateNullDirect3D(NULL_GRAPHICS_SCRIPT* script);
// From now on Direct3DCreate8 returns CreateNullDirect3D(script); null
// returns it to OpenGL.
void UseNullGraphics(NULL_GRAPHICS_SCRIPT* script);

} // namespace platform
