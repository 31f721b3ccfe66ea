// A card's device: the choice of display mode, the application window's
// style, creation or reset of the device, and the resources every card makes.
#include "core/AppWindow.h"
#include "core/Memory.h"
#include "platform/Window.h"
#include "render/DeviceFailure.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/VideoCard.h"

#include <cstdio>
#include <cstring>

namespace {

// The application window when this card owns it (adapter 0, top level).
platform::WINDOW* OwnedWindow(int adapter)
{
    if (adapter != 0 || !AppWindow || !platform::IsWindow(AppWindow->window)) return nullptr;
    if (platform::GetParent(AppWindow->window)) return nullptr;
    return AppWindow->window;
}

// The colour depth that shares a depth's bytes or bits, 0 for none.
int PairedDepth(int bits)
{
    switch (bits) {
    case 15: return 16;
    case 16: return 15;
    case 24: return 32;
    case 32: return 24;
    default: return 0;
    }
}

} // namespace

void VIDEO_CARD::ChooseFullScreenMode()
{
    // The nearest mode is used whatever its score.
    FindNearestMode(settings->Width, settings->Height, settings->BitsPerPixel, 0, &modeIndex, &depthFormatIndex);
    if (platform::WINDOW* window = OwnedWindow(adapter)) {
        platform::SetMenu(window, nullptr);
        uint32_t style = platform::GetWindowLongA(window, platform::GWL_STYLE);
        platform::SetWindowLongA(window, platform::GWL_STYLE, (style & 0xFF35FFFFu) | 0x80000000u);
    }
    presentParameters.MultiSampleType =
        caps.twoSampleMultisample && settings->AntiAlias ? D3DMULTISAMPLE_2_SAMPLES : D3DMULTISAMPLE_NONE;
    presentParameters.Windowed = 0;
    presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters.BackBufferCount = 1;
}

void VIDEO_CARD::ChooseWindowedMode(int width, int height)
{
    int depth = desktopBits, pair = PairedDepth(desktopBits);
    // The configured size at the desktop depth or its pair, else 640 × 480.
    const int attempts[4][3] = {{width, height, depth}, {width, height, pair}, {640, 480, depth}, {640, 480, pair}};
    int found = -1;
    for (int i = 0; i < 4 && found < 0; ++i) {
        if (attempts[i][2] == 0) continue;
        if (FindWindowedMode(attempts[i][0], attempts[i][1], attempts[i][2], 0, &modeIndex, &depthFormatIndex))
            found = i;
    }
    if (found < 0) FatalError("Unable to obtain video mode: %dx%d D%dS%d", width, height, int((int64_t(depth) + 7) / 8 * 8), 0);
    // A window of any size borrows the 640 × 480 mode's formats.
    if (found >= 2) {
        modes[modeIndex].mode.Width = UINT(width);
        modes[modeIndex].mode.Height = UINT(height);
    }

    if (platform::WINDOW* window = OwnedWindow(adapter)) {
        platform::SetMenu(window, AppWindow->GetDebugMenu());
        uint32_t style = platform::GetWindowLongA(window, platform::GWL_STYLE);
        style = (style & 0x7F35FFFFu) | 0x00CA0000u;
        platform::SetWindowLongA(window, platform::GWL_STYLE, style);
        RECT rect = {0, 0, width, height};
        if (!platform::AdjustWindowRect(&rect, style, true)) FatalError("Unable to set client area to screen size");
        int w = rect.right - rect.left, h = rect.bottom - rect.top;
        platform::SetWindowPos(window, nullptr, int((int64_t(desktopWidth) - w) / 2), int((int64_t(desktopHeight) - h) / 2), w, h,
                               platform::SWP_SHOWWINDOW);
    }
    presentParameters.Windowed = 1;
    presentParameters.SwapEffect = D3DSWAPEFFECT_COPY;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
}

void VIDEO_CARD::FallbackWindowSize(int* width, int* height)
{
    // A window as large as the desktop has no room for its frame: the
    // desktop's own size is the last choice.
    *width = desktopWidth;
    *height = desktopHeight;
    int64_t largest = 0;
    for (int i = 0; i < modeCount; ++i) {
        const int w = int(modes[i].mode.Width), h = int(modes[i].mode.Height);
        if (w >= desktopWidth || h >= desktopHeight || int64_t(w) * h <= largest) continue;
        int mode, depth;
        const int pair = PairedDepth(desktopBits);
        if (!FindWindowedMode(w, h, desktopBits, 0, &mode, &depth) &&
            !(pair && FindWindowedMode(w, h, pair, 0, &mode, &depth)))
            continue;
        largest = int64_t(w) * h;
        *width = w;
        *height = h;
    }
}

bool VIDEO_CARD::DisplayRefusedFullScreen(IDirect3DDevice8* shown) const
{
    D3DDISPLAYMODE mode;
    if (presentParameters.Windowed || !shown || FAILED(shown->GetDisplayMode(&mode))) return false;
    return mode.Width != presentParameters.BackBufferWidth || mode.Height != presentParameters.BackBufferHeight;
}

void VIDEO_CARD::SetVideoMode()
{
    ApplyVideoMode(true);
}

bool VIDEO_CARD::TrySetVideoMode()
{
    return ApplyVideoMode(false);
}

bool VIDEO_CARD::ApplyVideoMode(bool failureFatal)
{
    RefreshModes();
    std::memset(&presentParameters, 0, sizeof presentParameters);
    if (settings->FullScreen) {
        ChooseFullScreenMode();
    } else if (settings->FullScreenRefused) {
        int width, height;
        FallbackWindowSize(&width, &height);
        ChooseWindowedMode(width, height);
    } else {
        ChooseWindowedMode(settings->Width, settings->Height);
    }

    const VIDEO_MODE& mode = modes[modeIndex];
    presentParameters.FullScreen_PresentationInterval = 0;
    presentParameters.BackBufferWidth = mode.mode.Width;
    presentParameters.BackBufferHeight = mode.mode.Height;
    presentParameters.BackBufferFormat = mode.mode.Format;
    presentParameters.hDeviceWindow = AppWindow && platform::IsWindow(AppWindow->window) ? AppWindow->window : nullptr;
    presentParameters.EnableAutoDepthStencil = 1;
    presentParameters.AutoDepthStencilFormat = mode.depthFormats[depthFormatIndex].format;
    presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    presentParameters.FullScreen_RefreshRateInHz = 0;

    bool refused;
    if (device) {
        if (failureFatal) {
            Reset();
        } else if (!TryReset()) {
            Log("VIDEO_CARD::TrySetVideoMode, the device refused %ux%u\n", presentParameters.BackBufferWidth,
                presentParameters.BackBufferHeight);
            return false;
        }
        TextureArray[0]->Create(nullptr, this, false);
        refused = DisplayRefusedFullScreen(device);
    } else {
        refused = !MakeDevice();
    }

    // A display without the full-screen mode would show the desktop's size
    // instead: the game goes into a window the display takes, and the
    // player's choice of full screen stays in the settings for a display
    // that has the mode.
    if (refused) {
        const UINT refusedWidth = presentParameters.BackBufferWidth, refusedHeight = presentParameters.BackBufferHeight;
        settings->FullScreen = false;
        settings->FullScreenRefused = true;
        int width, height;
        FallbackWindowSize(&width, &height);
        Log("Display: full screen at %ux%u is not available; playing in a %dx%d window\n", refusedWidth, refusedHeight,
            width, height);
        std::fprintf(stderr, "Display: full screen at %ux%u is not available; playing in a %dx%d window\n",
                     refusedWidth, refusedHeight, width, height);
        std::fflush(stderr);
        return ApplyVideoMode(failureFatal);
    }

    // A full screen may have been made at another size than asked for (the
    // desktop's): the back buffer as made is the one drawn on.
    if (!presentParameters.Windowed && TextureArray.count > 0 && TextureArray[0] && TextureArray[0]->width > 0) {
        presentParameters.BackBufferWidth = UINT(TextureArray[0]->width);
        presentParameters.BackBufferHeight = UINT(TextureArray[0]->height);
    }

    if (platform::WINDOW* window = OwnedWindow(adapter))
        platform::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                               platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_NOZORDER |
                                   platform::SWP_FRAMECHANGED);
    ReadRenderState();
    ReleaseShaders();
    SetShader(0, new VSHADER_DEFAULT(this));
    if (AppWindow && platform::IsWindow(AppWindow->window)) platform::UpdateWindow(AppWindow->window);
    D3DDISPLAYMODE displayMode;
    D3D_CHECK(".\\VideoCard", device->GetDisplayMode(&displayMode));
    refreshRate = int32_t(displayMode.RefreshRate);
    return true;
}

// Mixed vertex processing when the hardware can transform and light, software
// otherwise; pure hardware processing is only probed for the caps.
bool VIDEO_CARD::MakeDevice()
{
    HWND window = presentParameters.hDeviceWindow;
    IDirect3DDevice8* probe = nullptr;
    bool capsRead = false;
    if (SUCCEEDED(Direct3D->CreateDevice(UINT(adapter), D3DDEVTYPE_HAL, window,
                                         D3DCREATE_MULTITHREADED | D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                         &presentParameters, &probe))) {
        ReadDeviceCaps(probe);
        capsRead = true;
        // Found on the probe, so that the display is not asked twice.
        const bool refused = DisplayRefusedFullScreen(probe);
        probe->Release();
        if (refused) return false;
        if (caps.hardwareTnl &&
            FAILED(Direct3D->CreateDevice(UINT(adapter), D3DDEVTYPE_HAL, window,
                                          D3DCREATE_MULTITHREADED | D3DCREATE_MIXED_VERTEXPROCESSING,
                                          &presentParameters, &device)))
            device = nullptr;
    }
    if (!device)
        D3D_CHECK(".\\VideoCard", Direct3D->CreateDevice(UINT(adapter), D3DDEVTYPE_HAL, window,
                                                         D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                         &presentParameters, &device));
    if (!capsRead) ReadDeviceCaps(device);

    if (DisplayRefusedFullScreen(device)) {
        device->Release();
        device = nullptr;
        return false;
    }

    TextureArray.DeleteRange(0, 1);
    TextureArray[0] = new TEXTURE_SCREEN;
    TextureArray[0]->Create(nullptr, this, false);
    return true;
}

void VIDEO_CARD::Reset()
{
    D3D_CHECK(".\\VideoCard", ResetDevice());
    RestoreTextures();
}

bool VIDEO_CARD::TryReset()
{
    if (FAILED(ResetDevice())) return false;
    RestoreTextures();
    return true;
}

HRESULT VIDEO_CARD::ResetDevice()
{
    // Default-pool objects must be gone before the device can reset.
    for (int i = 0; i < TextureArray.count; ++i)
        if (TextureArray[i]) TextureArray[i]->Invalidate();
    Log("hello");
    for (int i = 0; i < 5; ++i) {
        HRESULT state = device->TestCooperativeLevel();
        if (state == D3D_OK) Log("should never get this \n");
        if (state == D3DERR_DEVICENOTRESET) break;
    }
    return device->Reset(&presentParameters);
}

void VIDEO_CARD::RestoreTextures()
{
    Log("reset ok\n");
    for (int i = 0; i < TextureArray.count; ++i)
        if (TextureArray[i]) TextureArray[i]->Restore();
}

void VIDEO_CARD::CreateDevice()
{
    hasDepthBuffer = hasStencil = false;
    desktopWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    desktopHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    D3DDISPLAYMODE desktop;
    D3D_CHECK(".\\VideoCard", Direct3D->GetAdapterDisplayMode(UINT(adapter), &desktop));
    PIXEL_FORMAT format;
    format.Init(desktop.Format);
    desktopBits = 8 * format.bytesPerPixel;

    SetVideoMode();

    VBufferArray.DeleteRange(0, VBufferArray.count);
    int first = VBufferArray.Add(2);
    for (int k = 0; k < 2; ++k) {
        VBufferArray[first + k] = new VERTEX_BUFFER;
        VBufferArray[first + k]->Create(adapter, 1000, 0, 0, 8 * caps.simultaneousTextures, k == 0);
    }
    ReadRenderState();

    TEXTURE_RECORD target;
    target.flags = TEXTURE_FLAG_RENDER_TARGET;
    target.width = target.height = RenderTargetSize;
    renderTargetSlot = AddRenderTarget(target);
}

int VIDEO_CARD::AddRenderTarget(const TEXTURE_RECORD& target)
{
    int slot = TextureArray.Add(1);
    if (CreateTexture(slot, &target, false)) {
        TextureArray[slot]->flags |= TEXTURE_FLAG_CLAMP;
        return slot;
    }
    TextureArray.DeleteRange(slot, 1);
    return -1;
}

void VIDEO_CARD::EnableScreenTexture(bool on)
{
    if (on == screenTextureOn) return;
    if (!on) {
        if (screenTextureSlot >= 0) TextureArray.DeleteRange(screenTextureSlot, 1);
        screenTextureSlot = -1;
        screenTextureOn = false;
        return;
    }
    // The smallest power of two covering the back buffer, kept below the
    // device's limit.
    auto side = [](int backBuffer, float limit) {
        int size = 1;
        if (backBuffer > 1)
            for (int c = 1; float(c) < limit; c *= 2) {
                size = c;
                if (c >= backBuffer) break;
            }
        return size;
    };
    TEXTURE_RECORD target;
    target.format = SOURCE_8888;
    target.flags = TEXTURE_FLAG_RENDER_TARGET;
    target.width = side(int(presentParameters.BackBufferWidth), caps.maxTextureWidth);
    target.height = side(int(presentParameters.BackBufferHeight), caps.maxTextureHeight);
    screenTextureSlot = AddRenderTarget(target);
    screenTextureOn = screenTextureSlot >= 0;
}

bool VIDEO_CARD::CreateTexture(int slot, const TEXTURE_RECORD* record, bool keep)
{
    if (slot < 0 || slot >= TextureArray.count) FatalError("VIDEO_CARD::CreateTexture, Invalid texture slot %d", slot);
    TextureArray.DeleteRange(slot, 1);
    if (slot == SpecularMapTexture) SpecularMapTexture = -1;
    if (slot == EnvironmentMapTexture) EnvironmentMapTexture = -1;

    TEXTURE* texture = nullptr;
    if (record->flags & TEXTURE_FLAG_RENDER_TARGET) {
        texture = new TEXTURE_RENDER_TARGET;
    } else {
        // No texture class makes cube textures: such a record cannot be shown.
        if (record->flags & TEXTURE_FLAG_CUBE_MAP) FatalError("Unable to create cube-map texture (%d)", record->format);
        int code = TEXTURE_CLASS_NONE;
        if (record->format >= 0 && record->format < TEXTURE_FORMAT_COUNT && modeIndex >= 0 && modeIndex < modeCount)
            code = modes[modeIndex].textureMap[record->format];
        if (code == TEXTURE_CLASS_NONE) FatalError("Unable to find suitable texture format (%d)", record->format);
        switch (code) {
        case CLASS_0888: texture = new TEXTURE_0888; break;
        case CLASS_8888: texture = new TEXTURE_8888; break;
        case CLASS_1555: texture = new TEXTURE_1555; break;
        case CLASS_0565: texture = new TEXTURE_0565; break;
        case CLASS_4444: texture = new TEXTURE_4444; break;
        case CLASS_X888: texture = new TEXTURE_X888; break;
        case CLASS_DXT1: texture = new TEXTURE_DXT1; break;
        case CLASS_BUMP_088: texture = new TEXTURE_BUMP_088; break;
        case CLASS_A8: texture = new TEXTURE_A8; break;
        case CLASS_G8: texture = new TEXTURE_G8; break;
        default: FatalError("Unsupported texture format\n");
        }
    }
    TextureArray[slot] = texture;
    texture->Create(record, this, keep);
    return texture->GetBaseTexture(0, 0) != nullptr || texture->GetCubeTexture(0, 0) != nullptr;
}
