#include "render/VideoCard.h"

#include "core/AppWindow.h"
#include "core/Memory.h"
#include "platform/Window.h"
#include "render/DeviceFailure.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/VShader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

VIDEO_CARD* VideoCards[MAX_VIDEO_CARDS] = {};
IDirect3D8* Direct3D = nullptr;
VIDEO_CARD* CurrentViewCard = nullptr;
int32_t RenderTargetSize = 256;

VIDEO_CARD* GetCurrentViewCard()
{
    return CurrentViewCard ? CurrentViewCard : VideoCards[0];
}

namespace {

// Candidate texture formats by source code; none where the code has no format.
const D3DFORMAT TextureFormats[TEXTURE_FORMAT_COUNT] = {
    D3DFMT_P8, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5,
    D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DFMT_DXT1, D3DFMT_V8U8, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN,
    D3DFMT_A4L4, D3DFMT_A8, D3DFMT_L8,
};

// For each source code, the texture classes to try, first supported wins.
const int TextureMapChoices[TEXTURE_FORMAT_COUNT][4] = {
    {2, 6, 4, -1}, {1, 7, 2, 5}, {2, 6, -1, -1}, {4, 6, 2, -1}, {4, 6, 2, -1}, {5, 1, 7, -1},
    {6, 2, 4, -1}, {7, 2, 1, -1}, {8, 4, 5, -1}, {9, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {13, -1, -1, -1}, {14, -1, -1, -1},
};

const D3DFORMAT DepthFormats[] = {D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D24S8, D3DFMT_D15S1,
                                  D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D32};

int BitsOf(const D3DDISPLAYMODE& mode)
{
    PIXEL_FORMAT format;
    format.Init(mode.Format);
    return format.bitsPerPixel;
}

int BytesOf(const D3DDISPLAYMODE& mode)
{
    PIXEL_FORMAT format;
    format.Init(mode.Format);
    return format.bytesPerPixel;
}

// What the settings may ask for: a screen the window system can make, a
// depth the modes have, a gamma the ramp can follow.
constexpr int32_t MIN_SCREEN_WIDTH = 320;
constexpr int32_t MIN_SCREEN_HEIGHT = 200;
constexpr int32_t MAX_SCREEN_SIDE = 16384;
constexpr int32_t MIN_BITS_PER_PIXEL = 8;
constexpr int32_t MAX_BITS_PER_PIXEL = 32;
constexpr float MIN_GAMMA = 0.1f;
constexpr float MAX_GAMMA = 10.0f;
constexpr float MAX_FRAME_RATE_CAP = 1000.0f;

} // namespace

// ---- settings -----------------------------------------------------------------

CONFIG_VID::CONFIG_VID(const char* sectionName) : CONFIG(sectionName, nullptr)
{
    Load();
}

CONFIG_VID::~CONFIG_VID()
{
    Save();
}

void CONFIG_VID::Load()
{
    SETTINGS_BATCH batch;
    ReadBool("Active", Active, false);
    ReadBool("FullScreen", FullScreen, true);
    ReadInt("Width", Width, 800, MIN_SCREEN_WIDTH, MAX_SCREEN_SIDE);
    ReadInt("Height", Height, 600, MIN_SCREEN_HEIGHT, MAX_SCREEN_SIDE);
    ReadInt("BitsPerPixel", BitsPerPixel, 16, MIN_BITS_PER_PIXEL, MAX_BITS_PER_PIXEL);
    ReadBool("AntiAlias", AntiAlias, false);
    ReadBool("ForceSoftwareTNL", ForceSoftwareTNL, false);
    ReadFloat("Gamma", Gamma, 1.0f, MIN_GAMMA, MAX_GAMMA);
    ReadBool("ShadowsOn", ShadowsOn, true);
    ReadFloat("LockWindowFrameRate", LockWindowFrameRate, 0.0f, 0.0f, MAX_FRAME_RATE_CAP);
}

void CONFIG_VID::Save()
{
    SETTINGS_BATCH batch;
    WriteBool("Active", Active);
    WriteInt("Width", Width);
    WriteInt("Height", Height);
    WriteInt("BitsPerPixel", BitsPerPixel);
    WriteBool("FullScreen", FullScreen || FullScreenRefused);
    WriteBool("ForceSoftwareTNL", ForceSoftwareTNL);
    WriteFloat("Gamma", Gamma);
    WriteBool("ShadowsOn", ShadowsOn);
    WriteBool("AntiAlias", AntiAlias);
    WriteFloat("LockWindowFrameRate", LockWindowFrameRate);
}

// ---- the card -----------------------------------------------------------------

VIDEO_CARD::VIDEO_CARD(int adapter) : adapter(adapter)
{
    cache.Fill(RENDER_STATE_UNKNOWN);
    for (RENDER_STATE_BLOCK& block : stack) block.Fill(RENDER_STATE_UNKNOWN);
    TextureArray.Add(1); // slot 0: the back buffer
    char sectionName[64];
    std::snprintf(sectionName, sizeof sectionName, "Video Card (Adapter %d)", adapter);
    settings = new CONFIG_VID(sectionName);
    D3DADAPTER_IDENTIFIER8 identifier;
    D3D_CHECK(".\\VideoCard", Direct3D->GetAdapterIdentifier(UINT(adapter), D3DENUM_NO_WHQL_LEVEL, &identifier));
    std::snprintf(adapterDescription, sizeof adapterDescription, "%.*s", int(sizeof adapterDescription - 1),
                  identifier.Description); // truncated to fit
}

VIDEO_CARD::~VIDEO_CARD()
{
    if (CurrentViewCard == this) CurrentViewCard = nullptr;
    ReleaseDevice();
    FreeModes();
    delete settings; // saves the section
    settings = nullptr;
}

void VIDEO_CARD::ReleaseDevice()
{
    ReleaseShaders();
    // Textures and buffers give their device objects back before the device goes.
    TextureArray.DeleteRange(0, TextureArray.count);
    VBufferArray.DeleteRange(0, VBufferArray.count);
    renderTargetSlot = -1;
    screenTextureSlot = -1;
    screenTextureOn = false;
    if (device) device->Release();
    device = nullptr;
}

void VIDEO_CARD::FreeModes()
{
    for (int i = 0; i < modeCount; ++i) Free(modes[i].depthFormats);
    Free(modes);
    modes = nullptr;
    modeCount = 0;
}

void VIDEO_CARD::SetShader(int i, VSHADER* shader)
{
    if (i < 0) return;
    if (i >= shaderCount) {
        shaders = static_cast<VSHADER**>(Realloc(shaders, int(sizeof(VSHADER*)) * (i + 1)));
        for (int k = shaderCount; k <= i; ++k) shaders[k] = nullptr;
        shaderCount = i + 1;
    }
    if (shaders[i]) shaders[i]->Release();
    shaders[i] = shader;
}

void VIDEO_CARD::ReleaseShaders()
{
    for (int i = 0; i < shaderCount; ++i) {
        if (!shaders[i]) continue;
        shaders[i]->Release();
        delete shaders[i];
    }
    Free(shaders);
    shaders = nullptr;
    shaderCount = 0;
}

void VIDEO_CARD::ReadDeviceCaps(IDirect3DDevice8* from)
{
    D3DCAPS8 d3dCaps;
    D3D_CHECK(".\\VideoCard", from->GetDeviceCaps(&d3dCaps));
    caps.hardwareTnl = !settings->ForceSoftwareTNL && (d3dCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    // Counts feed stage loops and strides: keep them inside what the engine has room for.
    caps.blendMatrixIndexLimit = int32_t(std::min<DWORD>(d3dCaps.MaxVertexBlendMatrixIndex, 255));
    caps.blendMatrices = int32_t(std::min<DWORD>(d3dCaps.MaxVertexBlendMatrices, 4));
    caps.simultaneousTextures = int32_t(std::clamp<DWORD>(d3dCaps.MaxSimultaneousTextures, 1, STAGE_COUNT));
    caps.borderAddressing = (d3dCaps.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) != 0;
    caps.vertexShaderVersion = int32_t(d3dCaps.VertexShaderVersion & 0xFFFF);
    caps.pixelShaderVersion = int32_t(d3dCaps.PixelShaderVersion & 0xFFFF);
    caps.maxPointSize = d3dCaps.MaxPointSize;
    caps.bumpMapping = (d3dCaps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) && caps.simultaneousTextures >= 3;
    caps.maxTextureWidth = float(d3dCaps.MaxTextureWidth);
    caps.maxTextureHeight = float(d3dCaps.MaxTextureHeight);
}

// ---- display modes ------------------------------------------------------------

void VIDEO_CARD::CheckDepthFormat(VIDEO_MODE& entry, D3DFORMAT format)
{
    D3DFORMAT display = entry.mode.Format;
    if (Direct3D->CheckDeviceFormat(UINT(adapter), D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                    format) != D3D_OK) return;
    if (Direct3D->CheckDepthStencilMatch(UINT(adapter), D3DDEVTYPE_HAL, display, display, format) != D3D_OK) return;
    const int bytes = int(sizeof(PIXEL_FORMAT)) * (entry.depthFormatCount + 1);
    entry.depthFormats =
        static_cast<PIXEL_FORMAT*>(Realloc(entry.depthFormats, bytes, "Out of memory in SCREEN::CheckDepthFormat"));
    entry.depthFormats[entry.depthFormatCount++].Init(format);
}

void VIDEO_CARD::GetAdapterModes()
{
    UINT count = Direct3D->GetAdapterModeCount(UINT(adapter));
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode;
        if (Direct3D->EnumAdapterModes(UINT(adapter), i, &mode) != D3D_OK)
            FatalError("DirectX error encountered in SCREEN::GetAdapterModes");
        if (mode.Width < 640 || mode.Height < 480) continue;
        bool known = false;
        for (int k = 0; k < modeCount && !known; ++k)
            known = modes[k].mode.Width == mode.Width && modes[k].mode.Height == mode.Height &&
                    modes[k].mode.Format == mode.Format;
        if (known) continue;

        modes = static_cast<VIDEO_MODE*>(
            Realloc(modes, int(sizeof(VIDEO_MODE)) * (modeCount + 1), "Out of memory in SCREEN::GetAdapterModes"));
        VIDEO_MODE& entry = modes[modeCount++];
        std::memset(&entry, 0, sizeof entry);
        entry.mode = mode;
        for (D3DFORMAT depth : DepthFormats) CheckDepthFormat(entry, depth);
        for (int code = 0; code < TEXTURE_FORMAT_COUNT; ++code)
            entry.textureSupport[code] =
                TextureFormats[code] != D3DFMT_UNKNOWN &&
                Direct3D->CheckDeviceFormat(UINT(adapter), D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE,
                                            TextureFormats[code]) >= 0;
        for (int code = 0; code < TEXTURE_FORMAT_COUNT; ++code) {
            entry.textureMap[code] = TEXTURE_CLASS_NONE;
            for (int choice : TextureMapChoices[code])
                if (choice >= 0 && entry.textureSupport[choice]) {
                    entry.textureMap[code] = choice;
                    break;
                }
        }
        entry.bitsPerPixel = BitsOf(mode);
    }
}

void VIDEO_CARD::RefreshModes()
{
    caps.twoSampleMultisample = false;
    modeIndex = 0;
    GetAdapterModes();
    int mode, depth;
    if (FindWindowedMode(settings->Width, settings->Height, settings->BitsPerPixel, 0, &mode, &depth) &&
        Direct3D->CheckDeviceMultiSampleType(UINT(adapter), D3DDEVTYPE_HAL, modes[mode].mode.Format, 0,
                                             D3DMULTISAMPLE_2_SAMPLES) >= 0)
        caps.twoSampleMultisample = true;
}

bool VIDEO_CARD::DepthQualifies(const PIXEL_FORMAT& depth, int minStencil) const
{
    if (depth.stencilBits < minStencil) return false;
    return settings->FullScreen || depth.depthBytes == (desktopBits + 7) / 8;
}

namespace {

// The whole bytes a depth of bits takes, for any bits (no overflow).
int BytesForBits(int bits)
{
    return int((int64_t(bits) + 7) / 8);
}

} // namespace

bool VIDEO_CARD::FindWindowedMode(int width, int height, int bits, int minStencil, int* mode, int* depthFormat)
{
    int bytes = BytesForBits(bits);
    for (int i = 0; i < modeCount; ++i) {
        const VIDEO_MODE& entry = modes[i];
        if (int(entry.mode.Width) != width || int(entry.mode.Height) != height) continue;
        if (BytesOf(entry.mode) != bytes && BitsOf(entry.mode) != bytes * 8) continue;
        for (int d = 0; d < entry.depthFormatCount; ++d) {
            if (!DepthQualifies(entry.depthFormats[d], minStencil)) continue;
            hasDepthBuffer = true;
            if (minStencil != 0) hasStencil = true;
            *mode = i;
            *depthFormat = d;
            return true;
        }
    }
    return false;
}

bool VIDEO_CARD::FindNearestMode(int width, int height, int bits, int minStencil, int* mode, int* depthFormat)
{
    int bytes = BytesForBits(bits);
    // Scores in doubles: the squares of any two int differences fit.
    double best = 100000000.0;
    *mode = *depthFormat = 0;
    bool found = false;
    for (int i = 0; i < modeCount; ++i) {
        const VIDEO_MODE& entry = modes[i];
        double depthDifference = std::min(std::abs(double(BytesOf(entry.mode)) - bytes),
                                          std::abs(double(BitsOf(entry.mode)) - 8.0 * bytes));
        double dw = double(entry.mode.Width) - width, dh = double(entry.mode.Height) - height;
        double score = dw * dw + dh * dh + depthDifference * depthDifference;
        if (score >= best) continue;
        for (int d = 0; d < entry.depthFormatCount; ++d) {
            if (!DepthQualifies(entry.depthFormats[d], minStencil)) continue;
            best = score;
            *mode = i;
            *depthFormat = d;
            found = true;
        }
    }
    // Without any qualifying depth format, index 0 of mode 0 may not exist:
    // the device would be made from a format the mode does not have.
    if (!found) FatalError("Unable to obtain video mode: %dx%d D%dS%d", width, height, int(int64_t(bytes) * 8), minStencil);
    hasDepthBuffer = true;
    if (minStencil != 0) hasStencil = true;
    return best == 0;
}

namespace {

// The options screen's size steps; direction 1 towards larger modes, -1
// towards smaller ones. First a mode of the same height and depth with the
// nearest width; else, among modes of the same depth further in height, the
// one that changes the height least without a larger width change.
int FindSizeStep(const VIDEO_MODE* modes, int count, int i, int direction)
{
    const VIDEO_MODE& current = modes[i];
    int bestIndex = -1, bestStep = 0;
    for (int k = 0; k < count; ++k) {
        const VIDEO_MODE& m = modes[k];
        if (m.bitsPerPixel != current.bitsPerPixel || m.mode.Height != current.mode.Height) continue;
        int step = (int(m.mode.Width) - int(current.mode.Width)) * direction;
        if (step > 0 && (bestIndex < 0 || step < bestStep)) {
            bestIndex = k;
            bestStep = step;
        }
    }
    if (bestIndex >= 0) return bestIndex;
    int bestDh = 100000, bestDw = 100000, taken = i;
    for (int k = 0; k < count; ++k) {
        const VIDEO_MODE& m = modes[k];
        if (m.bitsPerPixel != current.bitsPerPixel) continue;
        int dh = (int(m.mode.Height) - int(current.mode.Height)) * direction;
        int dw = (int(m.mode.Width) - int(current.mode.Width)) * direction;
        if (dh <= 0) continue;
        if ((dh < bestDh && dw <= bestDw) || dw < bestDw) {
            bestDh = dh;
            bestDw = dw;
            taken = k;
        }
    }
    return taken;
}

int FindDepthStep(const VIDEO_MODE* modes, int count, int i, int direction)
{
    const VIDEO_MODE& current = modes[i];
    int best = i, bestStep = 0;
    for (int k = 0; k < count; ++k) {
        const VIDEO_MODE& m = modes[k];
        if (m.mode.Width != current.mode.Width || m.mode.Height != current.mode.Height) continue;
        int step = (m.bitsPerPixel - current.bitsPerPixel) * direction;
        if (step > 0 && (best == i || step < bestStep)) {
            best = k;
            bestStep = step;
        }
    }
    return best;
}

} // namespace

int VIDEO_CARD::FindLargerMode(int i) const
{
    return FindSizeStep(modes, modeCount, i, 1);
}

int VIDEO_CARD::FindSmallerMode(int i) const
{
    return FindSizeStep(modes, modeCount, i, -1);
}

int VIDEO_CARD::FindDeeperMode(int i) const
{
    return FindDepthStep(modes, modeCount, i, 1);
}

int VIDEO_CARD::FindShallowerMode(int i) const
{
    return FindDepthStep(modes, modeCount, i, -1);
}
