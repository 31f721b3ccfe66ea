#include "platform/GraphicsNull.h"

#include "platform/GraphicsDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

int NULL_GRAPHICS_SCRIPT::Count(const std::string& name) const
{
    return int(std::count_if(calls.begin(), calls.end(), [&](const GRAPHICS_CALL& call) { return call.name == name; }));
}

namespace {

HRESULT RecordCall(NULL_GRAPHICS_SCRIPT* script, const char* name, uint32_t a, uint32_t b, uint32_t c)
{
    script->calls.push_back({name, a, b, c});
    return script->fail ? script->fail(script->calls.back()) : D3D_OK;
}

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// The mode of the display under a device: the desktop's for a windowed one
// or a refused size, the scripted mode a full-screen one takes, or the asked
// one where the script offers none (as a display would show it at the
// desktop size).
D3DDISPLAYMODE DisplayModeFor(const NULL_ADAPTER& adapter, const D3DPRESENT_PARAMETERS& parameters)
{
    if (parameters.Windowed) return adapter.desktop;
    for (const auto& [width, height] : adapter.refusedSizes)
        if (width == parameters.BackBufferWidth && height == parameters.BackBufferHeight) return adapter.desktop;
    int chosen = graphics::ChooseDisplayMode(adapter.modes, parameters);
    if (chosen >= 0) return adapter.modes[size_t(chosen)];
    return {parameters.BackBufferWidth, parameters.BackBufferHeight, 60, parameters.BackBufferFormat};
}

class NULL_DEVICE final : public graphics::DEVICE_BASE {
public:
    NULL_DEVICE(NULL_GRAPHICS_SCRIPT* script, UINT adapter, const D3DCAPS8& caps,
                const D3DPRESENT_PARAMETERS& parameters)
        : DEVICE_BASE(caps, parameters, DisplayModeFor(script->adapters[adapter], parameters)), script(script),
          adapter(adapter)
    {
        ResetState();
    }

    HRESULT TestCooperativeLevel() override
    {
        if (HRESULT r = DEVICE_BASE::TestCooperativeLevel()) return r;
        if (!lost) return D3D_OK;
        if (pollsLeft > 0) {
            --pollsLeft;
            return D3DERR_DEVICELOST;
        }
        return D3DERR_DEVICENOTRESET;
    }

    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const void* dirty) override
    {
        if (lost) {
            RecordCall(script, "Present", 0, 0, 0);
            return D3DERR_DEVICELOST;
        }
        if (HRESULT r = DEVICE_BASE::Present(source, destination, window, dirty)) return r;
        if (script->presentsBeforeLoss >= 0 && presents++ >= script->presentsBeforeLoss) {
            lost = true;
            pollsLeft = script->lostPolls;
            script->presentsBeforeLoss = -1;
            return D3DERR_DEVICELOST;
        }
        return D3D_OK;
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override
    {
        if (lost && pollsLeft > 0) {
            RecordCall(script, "Reset", 0, 0, 0);
            return D3DERR_DEVICELOST;
        }
        HRESULT result = DEVICE_BASE::Reset(parameters);
        if (SUCCEEDED(result)) {
            lost = false;
            presents = 0;
            displayMode = DisplayModeFor(script->adapters[adapter], *parameters);
        }
        return result;
    }

protected:
    HRESULT Enter(const char* call, uint32_t a, uint32_t b, uint32_t c) override
    {
        return RecordCall(script, call, a, b, c);
    }

private:
    NULL_GRAPHICS_SCRIPT* script;
    const UINT adapter;
    bool lost = false;
    int pollsLeft = 0;
    int presents = 0;
};

class NULL_DIRECT3D final : public IDirect3D8 {
public:
    explicit NULL_DIRECT3D(NULL_GRAPHICS_SCRIPT* script) : script(script) {}

    UINT GetAdapterCount() override { return UINT(script->adapters.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (HRESULT r = RecordCall(script, "GetAdapterIdentifier", adapter, flags, 0)) return r;
        if (adapter >= GetAdapterCount() || !identifier) return D3DERR_INVALIDCALL;
        std::memset(identifier, 0, sizeof *identifier);
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "null");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                      script->adapters[adapter].description.c_str());
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        RecordCall(script, "GetAdapterModeCount", adapter, 0, 0);
        return adapter < GetAdapterCount() ? UINT(script->adapters[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override
    {
        if (HRESULT r = RecordCall(script, "EnumAdapterModes", adapter, mode, 0)) return r;
        if (adapter >= GetAdapterCount() || !displayMode || mode >= script->adapters[adapter].modes.size())
            return D3DERR_INVALIDCALL;
        *displayMode = script->adapters[adapter].modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override
    {
        if (HRESULT r = RecordCall(script, "GetAdapterDisplayMode", adapter, 0, 0)) return r;
        if (adapter >= GetAdapterCount() || !displayMode) return D3DERR_INVALIDCALL;
        *displayMode = script->adapters[adapter].desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        (void)adapterFormat;
        if (HRESULT r = RecordCall(script, "CheckDeviceFormat", adapter, usage, checkFormat)) return r;
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        const NULL_ADAPTER& a = script->adapters[adapter];
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return Contains(a.depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (resourceType == D3DRTYPE_TEXTURE)
            return Contains(a.textureFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        (void)adapterFormat; (void)renderTargetFormat;
        if (HRESULT r = RecordCall(script, "CheckDepthStencilMatch", adapter, depthStencilFormat, 0)) return r;
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        return Contains(script->adapters[adapter].depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override
    {
        (void)surfaceFormat;
        if (HRESULT r = RecordCall(script, "CheckDeviceMultiSampleType", adapter, windowed, multiSample)) return r;
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
        return multiSample == D3DMULTISAMPLE_2_SAMPLES && script->adapters[adapter].twoSampleMultisample
                   ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        (void)focusWindow;
        if (HRESULT r = RecordCall(script, "CreateDevice", adapter, behaviour, 0)) return r;
        if (adapter >= GetAdapterCount() || type != D3DDEVTYPE_HAL || !parameters || !device)
            return D3DERR_INVALIDCALL;
        *device = nullptr;
        const NULL_ADAPTER& a = script->adapters[adapter];
        DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !a.hardwareVertexProcessing)
            return D3DERR_NOTAVAILABLE;
        if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0 ||
            graphics::FormatBytes(parameters->BackBufferFormat) < 2) return D3DERR_INVALIDCALL;
        if (parameters->EnableAutoDepthStencil && !Contains(a.depthFormats, parameters->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;
        D3DCAPS8 caps = a.caps;
        if (!a.hardwareVertexProcessing) caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        try {
            *device = new NULL_DEVICE(script, adapter, caps, *parameters);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

private:
    NULL_GRAPHICS_SCRIPT* script;
};

} // namespace

NULL_GRAPHICS_SCRIPT* NullGraphicsScript = nullptr;

IDirect3D8* CreateNullDirect3D(NULL_GRAPHICS_SCRIPT* script)
{
    return new NULL_DIRECT3D(script);
}

void UseNullGraphics(NULL_GRAPHICS_SCRIPT* script)
{
    NullGraphicsScript = script;
}

} // namespace platform
