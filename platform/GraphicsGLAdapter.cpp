// The OpenGL Direct3D object: adapters (SDL's displays), their display modes,
// format and multisample checks against what the driver offers, device
// creation, and the display-mode switch of a full-screen device.
#include "platform/GraphicsGL.h"

#include "platform/GraphicsNull.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {
// When this is non-null, Direct3DCreate8 hands out the null object instead of the OpenGL one.
extern NULL_GRAPHICS_SCRIPT* NullGraphicsScript;
}

namespace platform::graphics {

// Writes out only when it returns true. The packed _REV types name the channels from the low bits
// up, so GL_BGRA with 8_8_8_8_REV reads a 0xAARRGGBB pixel with blue in its lowest byte, just as
// Direct3D lays it out in memory.
bool TextureFormat(D3DFORMAT format, GL_FORMAT* out)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_X8R8G8B8: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_R5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    // Same upload layout as A1R5G5B5, but storage without alpha: the unused top bit is dropped and
    // sampling returns alpha 1.
    case D3DFMT_X1R5G5B5: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A1R5G5B5: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A4R4G4B4: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case D3DFMT_A8: *out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_L8: *out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    // Signed storage keeps the -1 to 1 range of bump offsets. U sits in the low byte and so lands
    // in red, V in green.
    case D3DFMT_V8U8: *out = {GL_RG8_SNORM, GL_RG, GL_BYTE}; return true;
    // Format and type are 0 because compressed uploads take only the internal format. The RGBA
    // variant keeps DXT1's transparent texels. True here does not mean the driver has S3TC;
    // CheckDeviceFormat asks that separately.
    case D3DFMT_DXT1: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}; return true;
    default: return false;
    }
}

// The 0 for other formats doubles as the "not a depth format" answer that CheckDeviceFormat,
// CheckDepthStencilMatch and CreateDevice test for.
GLenum DepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

GLenum BackBufferStorage(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R5G6B5: return GL_RGB565;
    // The X formats share storage with their alpha twins, so the renderbuffer has alpha bits even
    // for them; FormatHasAlpha is what tells the two apart.
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    case D3DFMT_X4R4G4B4: case D3DFMT_A4R4G4B4: return GL_RGBA4;
    default: return GL_RGBA8;
    }
}

bool FormatHasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8 || format == D3DFMT_A8R3G3B2 || format == D3DFMT_A4L4 || format == D3DFMT_DXT1;
}

namespace {

// Reduces any SDL format to one of two display formats by depth alone: 15 and 16 bits become
// R5G6B5, 24 and 32 bits X8R8G8B8.
D3DFORMAT DisplayFormat(Uint32 sdlFormat)
{
    return SDL_BITSPERPIXEL(sdlFormat) <= 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

// The sample counts a renderbuffer format takes, above 1.
std::vector<int> FormatSampleCounts(GLenum format)
{
    // Stays 0 if the query fails, which then reads as a format without multisampling.
    GLint count = 0;
    glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
    std::vector<GLint> samples(size_t(std::max(count, 0)));
    if (count > 0) glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, count, samples.data());
    std::vector<int> out;
    for (GLint n : samples)
        if (n > 1) out.push_back(n);
    // OpenGL lists the counts from largest to smallest, while set_intersection in
    // AskCurrentContext and the tie rule in SampleCount both need them ascending.
    std::sort(out.begin(), out.end());
    return out;
}

// A context waiting for the next device made on its window: the one made to
// answer the driver questions on the program's own window, or the one of a
// device released unused. Start-up then neither opens a probe window nor
// creates a context more than once. Only while a Direct3D object lives,
// whose end deletes it.
SDL_Window* SpareWindow = nullptr;
// Set and cleared together with SpareWindow. Whoever takes the context out must null both, or a
// second device would be given the same context.
SDL_GLContext SpareContext = nullptr;
// Number of GL_DIRECT3D objects alive. At 0 KeepSpareContext refuses, since no destructor would be
// left to delete the context.
int LiveDirect3D = 0;

// The attributes of every context, set before each is created.
void ContextAttributes()
{
    // The compatibility profile is needed for what core OpenGL dropped, such as the GL_ALPHA8 and
    // GL_LUMINANCE8 textures of TextureFormat and the GL_MAX_TEXTURE_UNITS query of DriverCaps.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The questions themselves, of the current context; they change no state.
DRIVER_FACTS AskCurrentContext()
{
    DRIVER_FACTS facts;
    facts.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc");
    facts.sampleCounts = FormatSampleCounts(GL_RGBA8);
    // Narrows the RGBA8 counts format by format, so that a colour and a depth buffer can be given
    // the same count. With {2, 4, 8} for RGBA8 and {2, 4} for RGB565, only {2, 4} goes on to the
    // next round.
    for (GLenum other : {GLenum(GL_RGB565), GLenum(GL_RGB5_A1), GLenum(GL_DEPTH24_STENCIL8)}) {
        std::vector<int> counts = FormatSampleCounts(other);
        // A separate list, because set_intersection may not write over its own inputs.
        std::vector<int> common;
        std::set_intersection(facts.sampleCounts.begin(), facts.sampleCounts.end(), counts.begin(), counts.end(),
                              std::back_inserter(common));
        facts.sampleCounts = common;
    }
    return facts;
}

// Runs once, from DriverFacts. If no window or context can be made it returns the defaults: no
// S3TC and no sample counts.
DRIVER_FACTS AskDriver()
{
    // A device's context answers when there is one.
    if (SDL_GL_GetCurrentContext()) return AskCurrentContext();
    // Else a context on the program's window, kept for its first device; a
    // hidden probe window only when the program has no window yet.
    ContextAttributes();
    SDL_Window* window = FirstOpenGLWindow();
    const bool probe = window == nullptr;
    if (probe) window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return DRIVER_FACTS();
    DRIVER_FACTS facts;
    // SDL makes a new context current as it creates it, so the questions can follow at once.
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        facts = AskCurrentContext();
        if (probe) {
            SDL_GL_DeleteContext(context);
        } else {
            SpareWindow = window;
            SpareContext = context;
        }
    }
    if (probe) SDL_DestroyWindow(window);
    return facts;
}

} // namespace

// On true, ownership of the context passes to this file: the next CreateDevice on the window takes
// it, or the Direct3D object's destructor deletes it. It also returns false when no Direct3D
// object is alive.
bool KeepSpareContext(SDL_Window* window, SDL_GLContext context)
{
    if (SpareContext || LiveDirect3D == 0) return false;
    SpareWindow = window;
    SpareContext = context;
    return true;
}

// The first answer holds for the whole run, a failed one included. The first call may create a
// window and a context, so SDL video must be running by then.
const DRIVER_FACTS& DriverFacts()
{
    static const DRIVER_FACTS facts = AskDriver();
    return facts;
}

int SampleCount(D3DMULTISAMPLE_TYPE type)
{
    if (type == D3DMULTISAMPLE_NONE) return 0;
    int best = 0;
    // The first count is taken whatever its distance; otherwise a lone 8 would lose to the
    // starting 0 for type 2 (distance 6 against 2). After that, <= on ascending counts gives ties
    // to the larger: with {2, 4, 8} and type 6, 4 replaces 2, then 8 is equally far and wins.
    for (int count : DriverFacts().sampleCounts)
        if (best == 0 || std::abs(count - int(type)) <= std::abs(best - int(type))) best = count;
    return best;
}

D3DDISPLAYMODE ShowDeviceWindow(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters)
{
    // SDL returns a negative index on error; the first display stands in then.
    int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_DisplayMode desktop = {};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr};
    const D3DDISPLAYMODE desktopMode = {UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate),
                                        DisplayFormat(desktop.format)};
    if (parameters.Windowed) {
        SDL_SetWindowFullscreen(window, 0);
        return desktopMode;
    }
    std::vector<SDL_DisplayMode> offered;
    // Runs parallel to offered: a mode that cannot be read is left out of both, so the index from
    // ChooseDisplayMode fits either list.
    std::vector<D3DDISPLAYMODE> modes;
    for (int m = 0; m < SDL_GetNumDisplayModes(display); ++m) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, m, &mode) != 0) continue;
        offered.push_back(mode);
        modes.push_back({UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), DisplayFormat(mode.format)});
    }
    int chosen = ChooseDisplayMode(modes, parameters);
    // The mode is set before the switch because SDL_WINDOW_FULLSCREEN takes the display to the
    // window's stored mode. A failure at any step falls through to the desktop-sized window.
    if (chosen >= 0 && SDL_SetWindowDisplayMode(window, &offered[size_t(chosen)]) == 0 &&
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
        return modes[size_t(chosen)];
    std::fprintf(stderr, "Graphics: the display cannot take %ux%u at %d bits full screen; it keeps the desktop's mode\n",
                 parameters.BackBufferWidth, parameters.BackBufferHeight, FormatBits(parameters.BackBufferFormat));
    // Sized to the display first: without a window manager the full-screen
    // request alone leaves the window as it was.
    SDL_SetWindowFullscreen(window, 0);
    SDL_Rect bounds;
    // The bounds are in coordinates that span all displays, so the window stays on its own one,
    // for example at x 1920 when that display lies to the right of a 1920 wide one.
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // SDL_WINDOW_FULLSCREEN_DESKTOP does not switch the display, so the mode in force is the
    // desktop's and not the one asked for.
    return desktopMode;
}

namespace {

// Sizes offered when the display reports a single mode (a virtual X server):
// common 4:3, 5:4 and 16:9 sizes, each at 16 and 32 bits. Full-screen devices
// of these sizes fall back to a desktop-sized window.
const UINT CommonSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720},
                               {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}, {1920, 1080}};

// Adapters and their modes are read once in the constructor, and the other methods answer from
// that list, so an adapter or mode index stays valid for the object's life. The destructor is
// private, which keeps the object off the stack.
class GL_DIRECT3D final : public IDirect3D8 {
public:
    GL_DIRECT3D()
    {
        ++LiveDirect3D;
        int displays = SDL_GetNumVideoDisplays();
        // Makes at least one adapter even when SDL reports no display or an error; the failed
        // queries then leave it the 1024x768 default desktop and the common sizes.
        for (int d = 0; d < std::max(displays, 1); ++d) {
            ADAPTER adapter;
            SDL_DisplayMode desktop = {};
            if (SDL_GetDesktopDisplayMode(d, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr};
            adapter.desktop = {UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate), DisplayFormat(desktop.format)};
            const char* name = SDL_GetDisplayName(d);
            std::snprintf(adapter.description, sizeof adapter.description, "OpenGL display %d (%s)", d,
                          name ? name : "unnamed");
            int count = SDL_GetNumDisplayModes(d);
            for (int m = 0; m < count; ++m) {
                SDL_DisplayMode mode;
                if (SDL_GetDisplayMode(d, m, &mode) != 0) continue;
                // Each mode is listed at both depths whatever its own, so one SDL mode yields two
                // entries.
                for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                    adapter.modes.push_back({UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), format});
            }
            // Two entries or fewer mean at most one mode from SDL. The list is then replaced by
            // the ten common sizes at two depths plus the desktop's own size, 21 entries, where
            // the desktop may repeat a common size.
            if (adapter.modes.size() <= 2) {
                adapter.modes.clear();
                for (const UINT* size : CommonSizes)
                    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                        adapter.modes.push_back({size[0], size[1], 60, format});
                adapter.modes.push_back({adapter.desktop.Width, adapter.desktop.Height, 60, adapter.desktop.Format});
            }
            adapters.push_back(adapter);
        }
    }

    UINT GetAdapterCount() override { return UINT(adapters.size()); }

    // Only Driver and Description are filled in; every other field reads as zero.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        (void)flags;
        if (adapter >= adapters.size() || !identifier) return D3DERR_INVALIDCALL;
        std::memset(identifier, 0, sizeof *identifier);
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", adapters[adapter].description);
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        return adapter < adapters.size() ? UINT(adapters[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter >= adapters.size() || !out || mode >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
        *out = adapters[adapter].modes[mode];
        return D3D_OK;
    }

    // Gives the desktop mode read at construction, even while a full-screen device has switched
    // the display.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
        *out = adapters[adapter].desktop;
        return D3D_OK;
    }

    // Usage decides first: a depth-stencil or render-target request is judged by its format alone,
    // and resourceType counts only for plain textures. Cube and volume textures are therefore
    // refused.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override
    {
        (void)adapterFormat;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        if (usage & D3DUSAGE_DEPTHSTENCIL) return DepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET)
            return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
        GL_FORMAT f;
        if (resourceType != D3DRTYPE_TEXTURE || !TextureFormat(format, &f)) return D3DERR_NOTAVAILABLE;
        // Asked last and only for DXT1, since the first DriverFacts call may have to create a
        // context.
        if (format == D3DFMT_DXT1 && !DriverFacts().s3tc) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        (void)adapterFormat; (void)renderTargetFormat;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        return DepthFormat(depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // SampleCount picks the nearest count, so once the driver has any, every type from 2 to 16 is
    // accepted: with {2, 4, 8}, type 5 passes and maps to 4. Type 1 is an invalid call.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override
    {
        (void)surfaceFormat; (void)windowed;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL || multiSample == 1 ||
            multiSample > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
        return multiSample == D3DMULTISAMPLE_NONE || SampleCount(multiSample) > 0 ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

private:
    ~GL_DIRECT3D() override
    {
        --LiveDirect3D;
        if (SpareContext) SDL_GL_DeleteContext(SpareContext);
        // Cleared so that a Direct3D object made later cannot take the deleted context.
        SpareContext = nullptr;
        SpareWindow = nullptr;
    }

    struct ADAPTER {
        char description[256];
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
    };
    std::vector<ADAPTER> adapters;
};

// Reads the current context, so CreateDevice calls it only after making the device's context
// current and checking its version.
D3DCAPS8 DriverCaps()
{
    GLint maxSize = 0, units = 0, coords = 0;
    float pointRange[2] = {1, 1};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
    D3DCAPS8 caps = {};
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureAddressCaps = 0x1F; // wrap, mirror, clamp, border, mirror once
    // Every operation, bump environment mapping with and without luminance
    // included: the generated shaders do them all.
    caps.TextureOpCaps = 0x03FFFFFFu;
    // Capped at 4096 even when the driver allows more, such as 16384.
    caps.MaxTextureWidth = caps.MaxTextureHeight = DWORD(std::min(maxSize, 4096));
    // A stage needs both a texture unit and a coordinate set, so the smaller number counts: 4
    // units and 8 sets give 4 stages. The clamp keeps at least one stage and no more than Direct3D
    // 8 has.
    caps.MaxSimultaneousTextures = DWORD(std::clamp(std::min(units, coords), 1, D3D_MAX_TEXTURE_STAGES));
    caps.MaxActiveLights = DEVICE_STATE::LIGHT_COUNT;
    caps.MaxVertexBlendMatrices = 4; // blended on the CPU
    // Index 0 as the highest tells programs that indexed vertex blending is not offered.
    caps.MaxVertexBlendMatrixIndex = 0;
    caps.MaxPointSize = pointRange[1];
    return caps;
}

// Checks the parameters before touching any window, then gets window, context, version and caps in
// that order, each needing the one before. A failure up to the version check deletes the context,
// and the window too if it was made here; the program's own window is left alone.
HRESULT GL_DIRECT3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                                  D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    (void)focusWindow;
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL || !parameters) return D3DERR_INVALIDCALL;
    // Exactly one of the three processing flags must be set. None gives 0 and two give a sum, and
    // neither equals a single flag.
    DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
    if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0 ||
        FormatBytes(parameters->BackBufferFormat) < 2)
        return D3DERR_INVALIDCALL;
    // May be the first call to DriverFacts, which can leave a spare context on the program's
    // window for the code below to pick up.
    if (parameters->MultiSampleType != D3DMULTISAMPLE_NONE && SampleCount(parameters->MultiSampleType) == 0)
        return D3DERR_INVALIDCALL;
    if (parameters->EnableAutoDepthStencil && !DepthFormat(parameters->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;

    SDL_Window* window = GetSdlWindow(static_cast<const WINDOW*>(parameters->hDeviceWindow));
    // Passed on to CreateGLDevice so the device knows whether the window was made for it or
    // belongs to the program.
    bool ownWindow = window == nullptr;
    if (ownWindow) {
        window = SDL_CreateWindow("graphics", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  int(parameters->BackBufferWidth), int(parameters->BackBufferHeight),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return D3DERR_NOTAVAILABLE;
    }
    SDL_GLContext context = nullptr;
    if (SpareContext && SpareWindow == window) {
        // Fresh but for the driver questions asked on it, or for the
        // set-up of a device that was never used, which every device redoes.
        context = SpareContext;
        SpareContext = nullptr;
        SpareWindow = nullptr;
        SDL_GL_MakeCurrent(window, context);
    } else {
        ContextAttributes();
        context = SDL_GL_CreateContext(window);
    }
    if (!context) {
        if (ownWindow) SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(window, context);
    int major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.5 becomes 45 and 3.3 becomes 33. A context too old to know these queries leaves
    // both at 0 and is refused as well.
    if (major * 10 + minor < 45) { // clip control and sampler objects are needed
        SDL_GL_DeleteContext(context);
        if (ownWindow) SDL_DestroyWindow(window);
        return D3DERR_NOTAVAILABLE;
    }
    // Buffer swaps do not wait for the vertical blank. The setting belongs to the current context,
    // so it has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(0);

    D3DDISPLAYMODE mode = adapters[adapter].desktop;
    // A full-screen device is created with the mode it asked for, at an assumed 60 Hz; a windowed
    // one gets the desktop's.
    if (!parameters->Windowed)
        mode = {parameters->BackBufferWidth, parameters->BackBufferHeight, 60, parameters->BackBufferFormat};
    try {
        *device = CreateGLDevice(window, ownWindow, context, DriverCaps(), *parameters, mode);
    } catch (const std::bad_alloc&) {
        // The context and window stay with the caller's retry or exit.
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}

} // namespace
} // namespace platform::graphics

// The null object is chosen before StartVideo, so it works without a display. For OpenGL, video
// must start first because the GL_DIRECT3D constructor asks SDL for its displays. Returns null on
// a wrong SDK version or when video cannot start.
IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (platform::NullGraphicsScript) return platform::CreateNullDirect3D(platform::NullGraphicsScript);
    if (!platform::StartVideo()) return nullptr;
    return new platform::graphics::GL_DIRECT3D();
}
