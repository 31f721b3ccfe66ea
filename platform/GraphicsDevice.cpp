#include "platform/GraphicsDevice.h"

#include "platform/System.h"

#include <algorithm>
#include <array>
#include <new>
#include <cstring>

UINT GRAPHICS_OBJECT::AddRef()
{
    return UINT(++references);
}

UINT GRAPHICS_OBJECT::Release()
{
    int left = --references;
    if (left == 0) delete this;
    return UINT(left < 0 ? 0 : left);
}

namespace platform::graphics {

DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float BitsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace {

// 0, 1, 2... as far as 16-bit indices go.
constexpr std::array<uint16_t, 65536> CountingList()
{
    std::array<uint16_t, 65536> list{};
    for (size_t i = 0; i < list.size(); ++i) list[i] = uint16_t(i);
    return list;
}
constexpr std::array<uint16_t, 65536> CountingIndices = CountingList();

// Running out of memory ends at the layer's boundary as E_OUTOFMEMORY, the
// code the caller checks, instead of an exception through engine code.
template <typename MAKE>
HRESULT Guarded(MAKE make)
{
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

} // namespace

int FormatBytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_D32: case D3DFMT_D24S8:
    case D3DFMT_D24X8: case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_V8U8: case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D15S1: case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
        return 1;
    default:
        return 0;
    }
}

bool IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: case D3DFMT_D32: case D3DFMT_D15S1:
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4:
        return true;
    default:
        return false;
    }
}

bool IsCompressedFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1;
}

void LevelLayout(D3DFORMAT format, UINT width, UINT height, int* pitch, UINT* size)
{
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (IsCompressedFormat(format)) {
        *pitch = int((width + 3) / 4 * 8);
        *size = UINT(*pitch) * ((height + 3) / 4);
        return;
    }
    *pitch = int(width) * FormatBytes(format);
    *size = UINT(*pitch) * height;
}

bool DecodeVertexLayout(DWORD fvf, VERTEX_LAYOUT* layout)
{
    VERTEX_LAYOUT out;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: out.size = 0; break;
    case D3DFVF_XYZ: out.size = 12; break;
    case D3DFVF_XYZB1: out.size = 16; out.weights = 1; break;
    case D3DFVF_XYZB2: out.size = 20; out.weights = 2; break;
    case D3DFVF_XYZB3: out.size = 24; out.weights = 3; break;
    default: return false;
    }
    // Each present element takes the next bytes, in this order whatever the
    // order of its bit.
    auto take = [&out](DWORD bit, UINT bytes, UINT* offset, DWORD fvfBits) {
        *offset = out.size;
        if (fvfBits & bit) out.size += bytes;
    };
    take(D3DFVF_NORMAL, 12, &out.normal, fvf);
    take(D3DFVF_PSIZE, 4, &out.pointSize, fvf);
    take(D3DFVF_DIFFUSE, 4, &out.diffuse, fvf);
    take(D3DFVF_SPECULAR, 4, &out.specular, fvf);
    UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (sets > 8) return false;
    out.sets = int(sets);
    for (UINT set = 0; set < sets; ++set) {
        static const int floats[4] = {2, 3, 4, 1};
        out.setOffsets[set] = out.size;
        out.setSizes[set] = floats[(fvf >> (16 + 2 * set)) & 3];
        out.size += UINT(out.setSizes[set]) * 4;
    }
    *layout = out;
    return true;
}

UINT VertexSize(DWORD fvf)
{
    VERTEX_LAYOUT layout;
    return DecodeVertexLayout(fvf, &layout) ? layout.size : 0;
}

int FormatBits(D3DFORMAT format)
{
    int bytes = FormatBytes(format);
    return bytes == 2 ? 16 : bytes >= 3 ? 32 : 0;
}

int ChooseDisplayMode(const std::vector<D3DDISPLAYMODE>& modes, const D3DPRESENT_PARAMETERS& parameters)
{
    int chosen = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        const D3DDISPLAYMODE& mode = modes[i];
        if (mode.Width != parameters.BackBufferWidth || mode.Height != parameters.BackBufferHeight ||
            FormatBits(mode.Format) != FormatBits(parameters.BackBufferFormat)) continue;
        if (parameters.FullScreen_RefreshRateInHz && mode.RefreshRate == parameters.FullScreen_RefreshRateInHz)
            return int(i);
        if (chosen < 0 || mode.RefreshRate > modes[size_t(chosen)].RefreshRate) chosen = int(i);
    }
    return chosen;
}

void DefaultRenderStates(DWORD states[D3D_RENDER_STATE_COUNT], bool autoDepthStencil)
{
    std::fill(states, states + D3D_RENDER_STATE_COUNT, 0u);
    states[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    states[D3DRS_FILLMODE] = D3DFILL_SOLID;
    states[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    states[D3DRS_ZWRITEENABLE] = 1;
    states[D3DRS_LASTPIXEL] = 1;
    states[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    states[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    states[D3DRS_CULLMODE] = D3DCULL_CCW;
    states[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    states[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    states[D3DRS_FOGSTART] = FloatBits(0.0f);
    states[D3DRS_FOGEND] = FloatBits(1.0f);
    states[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    states[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    states[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    states[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    states[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    states[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    states[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    states[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    states[D3DRS_CLIPPING] = 1;
    states[D3DRS_LIGHTING] = 1;
    states[D3DRS_COLORVERTEX] = 1;
    states[D3DRS_LOCALVIEWER] = 1;
    states[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    states[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    states[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    states[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    states[D3DRS_POINTSIZE] = FloatBits(1.0f);
    states[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    states[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    states[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    states[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    states[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    states[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    states[D3DRS_COLORWRITEENABLE] = 0xF;
    states[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

void DefaultStageStates(DWORD stages[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURE_STAGE_STATE_COUNT])
{
    for (int stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage) {
        DWORD* s = stages[stage];
        std::fill(s, s + D3D_TEXTURE_STAGE_STATE_COUNT, 0u);
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
        s[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        s[D3DTSS_MAXANISOTROPY] = 1;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
}

UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count)
{
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

// ---- surfaces ----------------------------------------------------------------

SURFACE_OBJECT::SURFACE_OBJECT(DEVICE_BASE* device, SURFACE_KIND kind, const D3DSURFACE_DESC& desc,
                               TEXTURE_OBJECT* owner, UINT level)
    : device(device), kind(kind), desc(desc), owner(owner), level(level)
{
}

SURFACE_OBJECT::~SURFACE_OBJECT()
{
    if (kind == SURFACE_KIND::DEPTH_STENCIL) device->Unbind(this);
    device->ForgetSurface(this);
    if (kind == SURFACE_KIND::DEPTH_STENCIL) device->Untrack(this);
}

UINT SURFACE_OBJECT::AddRef()
{
    return kind == SURFACE_KIND::TEXTURE_LEVEL ? owner->AddRef() : GRAPHICS_OBJECT::AddRef();
}

UINT SURFACE_OBJECT::Release()
{
    return kind == SURFACE_KIND::TEXTURE_LEVEL ? owner->Release() : GRAPHICS_OBJECT::Release();
}

HRESULT SURFACE_OBJECT::GetDesc(D3DSURFACE_DESC* out)
{
    if (!out) return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

HRESULT SURFACE_OBJECT::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags)
{
    if (kind == SURFACE_KIND::TEXTURE_LEVEL) return owner->LockRect(level, out, rect, flags);
    if (!out || locked) return D3DERR_INVALIDCALL;
    if (kind == SURFACE_KIND::DEPTH_STENCIL && desc.Format != D3DFMT_D16_LOCKABLE) return D3DERR_INVALIDCALL;
    if (kind == SURFACE_KIND::BACK_BUFFER &&
        !(device->Parameters().Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    int pitch;
    UINT size;
    LevelLayout(desc.Format, desc.Width, desc.Height, &pitch, &size);
    HRESULT result = Guarded([&] { return device->ReadPixels(this, pixels); });
    if (FAILED(result)) return result;
    if (FAILED(result = Guarded([&] { pixels.resize(size); return D3D_OK; }))) return result;
    int x = 0, y = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > int(desc.Width) || rect->bottom > int(desc.Height) ||
            rect->left >= rect->right || rect->top >= rect->bottom) return D3DERR_INVALIDCALL;
        x = rect->left;
        y = rect->top;
    }
    out->Pitch = pitch;
    out->pBits = pixels.data() + size_t(y) * pitch + size_t(x) * FormatBytes(desc.Format);
    locked = true;
    return D3D_OK;
}

HRESULT SURFACE_OBJECT::UnlockRect()
{
    if (kind == SURFACE_KIND::TEXTURE_LEVEL) return owner->UnlockRect(level);
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false; // writes into a read-back are not sent back
    return D3D_OK;
}

// ---- textures ----------------------------------------------------------------

TEXTURE_OBJECT::TEXTURE_OBJECT(DEVICE_BASE* device, UINT width, UINT height, UINT levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, const uint8_t* lentBytes, GRAPHICS_OBJECT* lentKeeper)
    : device(device), width(width), height(height), levels(levels), usage(usage), format(format), pool(pool)
{
    data.resize(levels);
    lockedLevels.assign(levels, false);
    surfaces.assign(levels, nullptr);
    if (lentBytes) lent.reset(new std::atomic<const uint8_t*>[levels]);
    for (UINT level = 0; level < levels; ++level) {
        UINT size = LevelSize(level);
        if (lentBytes) {
            lent[level].store(lentBytes, std::memory_order_relaxed);
            lentBytes += size;
        } else if (!(usage & D3DUSAGE_RENDERTARGET)) {
            data[level].assign(size, 0);
        }
    }
    // Only once the pixels exist: a failed allocation holds no reference.
    if (lent && lentKeeper) {
        keeper = lentKeeper;
        keeper->AddRef();
    }
    device->AddRef();
    device->Track(this, pool);
}

TEXTURE_OBJECT::~TEXTURE_OBJECT()
{
    device->Unbind(this);
    for (SURFACE_OBJECT* surface : surfaces) delete surface; // held no reference of their own
    device->ForgetTexture(this);
    device->Untrack(this);
    device->Release();
    if (keeper) keeper->Release();
}

UINT TEXTURE_OBJECT::LevelSize(UINT level) const
{
    int pitch;
    UINT size;
    LevelLayout(format, width >> level, height >> level, &pitch, &size);
    return size;
}

const uint8_t* TEXTURE_OBJECT::LevelBytes(UINT level) const
{
    if (lent)
        if (const uint8_t* bytes = lent[level].load(std::memory_order_acquire)) return bytes;
    return data[level].data();
}

HRESULT TEXTURE_OBJECT::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= levels || !desc) return D3DERR_INVALIDCALL;
    int pitch;
    UINT size;
    LevelLayout(format, width >> level, height >> level, &pitch, &size);
    *desc = {format, D3DRTYPE_SURFACE, usage, pool, size, std::max(width >> level, 1u), std::max(height >> level, 1u)};
    return D3D_OK;
}

HRESULT TEXTURE_OBJECT::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (level >= levels || !surface) return D3DERR_INVALIDCALL;
    if (!surfaces[level]) {
        D3DSURFACE_DESC desc;
        GetLevelDesc(level, &desc);
        HRESULT made = Guarded([&] {
            surfaces[level] = new SURFACE_OBJECT(device, SURFACE_KIND::TEXTURE_LEVEL, desc, this, level);
            return D3D_OK;
        });
        if (FAILED(made)) return made;
    }
    // A level surface keeps its texture alive: its references are the texture's.
    AddRef();
    *surface = surfaces[level];
    return D3D_OK;
}

HRESULT TEXTURE_OBJECT::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    (void)flags;
    if (level >= levels || !locked || lockedLevels[level]) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) return D3DERR_INVALIDCALL; // default-pool targets cannot be locked
    int pitch;
    UINT size;
    LevelLayout(format, width >> level, height >> level, &pitch, &size);
    size_t offset = 0;
    if (rect) {
        UINT w = std::max(width >> level, 1u), h = std::max(height >> level, 1u);
        if (rect->left < 0 || rect->top < 0 || UINT(rect->right) > w || UINT(rect->bottom) > h ||
            rect->left >= rect->right || rect->top >= rect->bottom) return D3DERR_INVALIDCALL;
        if (IsCompressedFormat(format)) {
            if ((rect->left | rect->top) & 3) return D3DERR_INVALIDCALL;
            offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * 8;
        } else {
            offset = size_t(rect->top) * pitch + size_t(rect->left) * FormatBytes(format);
        }
    }
    if (const uint8_t* bytes = lent ? lent[level].load(std::memory_order_relaxed) : nullptr) {
        // The lent pixels are never written: the level takes its own copy.
        HRESULT copied = Guarded([&] {
            data[level].assign(bytes, bytes + size);
            return D3D_OK;
        });
        if (FAILED(copied)) return copied;
        lent[level].store(nullptr, std::memory_order_release);
    }
    lockedLevels[level] = true;
    locked->Pitch = pitch;
    locked->pBits = data[level].data() + offset;
    return D3D_OK;
}

HRESULT TEXTURE_OBJECT::UnlockRect(UINT level)
{
    if (level >= levels || !lockedLevels[level]) return D3DERR_INVALIDCALL;
    lockedLevels[level] = false;
    dirty.store(true, std::memory_order_release);
    return D3D_OK;
}

// ---- buffers -----------------------------------------------------------------

namespace {

HRESULT LockRange(BUFFER_BYTES& data, bool& locked, BUFFER_COPY& copy, UINT offset, UINT size, DWORD flags,
                  uint8_t** out)
{
    if (!out || locked) return D3DERR_INVALIDCALL;
    if (size == 0) size = data.size() - std::min<UINT>(offset, data.size());
    if (offset > data.size() || size > data.size() - offset) return D3DERR_INVALIDCALL;
    if (!data.Own()) return E_OUTOFMEMORY;
    if (flags & D3DLOCK_DISCARD) data.Settle(offset, offset + size);
    else data.Settle();
    locked = true;
    copy.Locked(offset, size);
    *out = data.data() + offset;
    return D3D_OK;
}

// A vertex buffer holds at least one vertex of its format, if it names one.
bool VertexBufferFits(UINT length, DWORD fvf)
{
    return length != 0 && !(fvf && (VertexSize(fvf) == 0 || length < VertexSize(fvf)));
}

bool IndexBufferFits(UINT length, D3DFORMAT format)
{
    return length >= 2 && format == D3DFMT_INDEX16;
}

// The levels a texture gets: those asked for, or the whole chain down to
// 1x1 for 0 or more than it has.
UINT LevelsOf(UINT width, UINT height, UINT levels)
{
    UINT full = 1;
    while ((std::max(width, height) >> full) > 0) ++full;
    return levels == 0 || levels > full ? full : levels;
}

// A vertex or index buffer made with the length bytes at from: reading them
// in place with a keeper, else with a copy behind it.
template <class OBJECT, class... SHAPE>
OBJECT* MadeFrom(DEVICE_BASE* device, UINT length, const void* from, GRAPHICS_OBJECT* keeper, SHAPE... shape)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(from);
    if (keeper) return new (0u) OBJECT(device, length, shape..., bytes, keeper);
    OBJECT* made = new (length) OBJECT(device, length, shape...);
    std::memcpy(made->data.data(), bytes, length);
    made->data.Written();
    return made;
}

} // namespace

BUFFER_BYTES::BUFFER_BYTES(const uint8_t* lent, UINT length, GRAPHICS_OBJECT* keeper)
    : bytes(const_cast<uint8_t*>(lent)), length(length), blank(false), keeper(keeper)
{
    keeper->AddRef();
}

BUFFER_BYTES::~BUFFER_BYTES()
{
    if (keeper) keeper->Release();
}

bool BUFFER_BYTES::Own()
{
    if (!keeper || own) return true;
    uint8_t* copy = new (std::nothrow) uint8_t[length];
    if (!copy) return false;
    std::memcpy(copy, bytes.load(std::memory_order_relaxed), length);
    own.reset(copy);
    bytes.store(copy, std::memory_order_release);
    return true;
}

void BUFFER_BYTES::Settle(UINT keepFrom, UINT keepTo)
{
    if (!blank) return;
    blank = false;
    uint8_t* at = bytes.load(std::memory_order_relaxed);
    std::memset(at, 0, keepFrom);
    if (keepTo < length) std::memset(at + keepTo, 0, length - keepTo);
}

void BUFFER_COPY::Locked(UINT offset, UINT size)
{
    std::lock_guard<std::mutex> hold(lock);
    lockLow = offset;
    lockHigh = offset + size;
}

void BUFFER_COPY::Unlocked()
{
    std::lock_guard<std::mutex> hold(lock);
    low = std::min(low, lockLow);
    high = std::max(high, lockHigh);
    dirty.store(true, std::memory_order_release);
}

bool BUFFER_COPY::Take(UINT* takenLow, UINT* takenHigh)
{
    if (!dirty.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> hold(lock);
    *takenLow = low;
    *takenHigh = high;
    low = ~0u;
    high = 0;
    dirty.store(false, std::memory_order_relaxed);
    return true;
}

BUFFER_OBJECT::BUFFER_OBJECT(DEVICE_BASE* device, UINT length, DWORD fvf, D3DPOOL pool)
    : device(device), fvf(fvf), pool(pool), data(Behind(this), length)
{
    device->AddRef();
    device->Track(this, pool);
}

BUFFER_OBJECT::BUFFER_OBJECT(DEVICE_BASE* device, UINT length, DWORD fvf, D3DPOOL pool, const uint8_t* lent,
                             GRAPHICS_OBJECT* keeper)
    : device(device), fvf(fvf), pool(pool), data(lent, length, keeper)
{
    device->AddRef();
    device->Track(this, pool);
}

BUFFER_OBJECT::~BUFFER_OBJECT()
{
    device->Unbind(this);
    device->ForgetBuffer(&copy);
    device->Untrack(this);
    device->Release();
}

HRESULT BUFFER_OBJECT::Lock(UINT offset, UINT size, uint8_t** out, DWORD flags)
{
    return LockRange(data, locked, copy, offset, size, flags, out);
}

HRESULT BUFFER_OBJECT::Unlock()
{
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    copy.Unlocked();
    return D3D_OK;
}

INDEX_OBJECT::INDEX_OBJECT(DEVICE_BASE* device, UINT length, D3DPOOL pool)
    : device(device), pool(pool), data(Behind(this), length)
{
    device->AddRef();
    device->Track(this, pool);
}

INDEX_OBJECT::INDEX_OBJECT(DEVICE_BASE* device, UINT length, D3DPOOL pool, const uint8_t* lent,
                           GRAPHICS_OBJECT* keeper)
    : device(device), pool(pool), data(lent, length, keeper)
{
    device->AddRef();
    device->Track(this, pool);
}

INDEX_OBJECT::~INDEX_OBJECT()
{
    device->Unbind(this);
    device->ForgetBuffer(&copy);
    device->Untrack(this);
    device->Release();
}

HRESULT INDEX_OBJECT::Lock(UINT offset, UINT size, uint8_t** out, DWORD flags)
{
    return LockRange(data, locked, copy, offset, size, flags, out);
}

HRESULT INDEX_OBJECT::Unlock()
{
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    copy.Unlocked();
    return D3D_OK;
}

// ---- device ------------------------------------------------------------------

DEVICE_BASE::DEVICE_BASE(const D3DCAPS8& caps, const D3DPRESENT_PARAMETERS& parameters,
                         const D3DDISPLAYMODE& displayMode)
    : caps(caps), parameters(parameters), displayMode(displayMode)
{
}

DEVICE_BASE::~DEVICE_BASE()
{
    state.renderTarget = state.depthStencil = nullptr;
    if (backBuffer) backBuffer->Release();
    if (autoDepthStencil) autoDepthStencil->Release();
}

// Bindings hold no references (the engine releases its device before the
// textures and buffers it made, as Direct3D allows); a resource that goes
// away takes itself out of them.
void DEVICE_BASE::Unbind(GRAPHICS_OBJECT* object)
{
    changes = CHANGE_ALL;
    for (TEXTURE_OBJECT*& texture : state.textures)
        if (texture == object) texture = nullptr;
    for (int i = 0; i < 2; ++i)
        if (state.streams[i] == object) {
            state.streams[i] = nullptr;
            state.strides[i] = 0;
        }
    if (state.indices == object) state.indices = nullptr;
    bool target = state.renderTarget && (state.renderTarget == object ||
                                         (state.renderTarget->kind == SURFACE_KIND::TEXTURE_LEVEL &&
                                          state.renderTarget->owner == object));
    if (target || (state.depthStencil == object && object != autoDepthStencil)) {
        SetTarget(backBuffer, autoDepthStencil);
        state.viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
        if (backBuffer) {
            OnRenderTarget();
            OnViewport();
        }
    }
}

void DEVICE_BASE::Track(GRAPHICS_OBJECT* object, D3DPOOL pool)
{
    if (pool != D3DPOOL_DEFAULT) return;
    std::lock_guard<std::mutex> hold(resourceLock);
    defaultPoolResources.insert(object);
}

void DEVICE_BASE::Untrack(GRAPHICS_OBJECT* object)
{
    std::lock_guard<std::mutex> hold(resourceLock);
    defaultPoolResources.erase(object);
}

HRESULT DEVICE_BASE::ReadPixels(SURFACE_OBJECT* surface, std::vector<uint8_t>& out)
{
    int pitch;
    UINT size;
    LevelLayout(surface->desc.Format, surface->desc.Width, surface->desc.Height, &pitch, &size);
    out.resize(size);
    return D3D_OK;
}

HRESULT DEVICE_BASE::Enter(const char* call, uint32_t a, uint32_t b, uint32_t c)
{
    (void)call; (void)a; (void)b; (void)c;
    return D3D_OK;
}

void DEVICE_BASE::SetTarget(SURFACE_OBJECT* target, SURFACE_OBJECT* depthStencil)
{
    state.renderTarget = target;
    state.depthStencil = depthStencil;
}

void DEVICE_BASE::ResetState()
{
    SetTarget(nullptr, nullptr);
    // The device's own surfaces are held by the device alone; the caller has
    // released every reference it took with GetBackBuffer.
    if (backBuffer) backBuffer->Release();
    if (autoDepthStencil) autoDepthStencil->Release();
    backBuffer = autoDepthStencil = nullptr;

    D3DSURFACE_DESC desc = {parameters.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                            D3DPOOL_DEFAULT, 0, parameters.BackBufferWidth, parameters.BackBufferHeight};
    backBuffer = new SURFACE_OBJECT(this, SURFACE_KIND::BACK_BUFFER, desc, nullptr, 0);
    backBuffer->multiSample = parameters.MultiSampleType;
    if (parameters.EnableAutoDepthStencil) {
        desc.Format = parameters.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        autoDepthStencil = new SURFACE_OBJECT(this, SURFACE_KIND::DEPTH_STENCIL, desc, nullptr, 0);
        autoDepthStencil->multiSample = parameters.MultiSampleType;
        Untrack(autoDepthStencil);
    }
    SetTarget(backBuffer, autoDepthStencil);

    DefaultRenderStates(state.renderStates, parameters.EnableAutoDepthStencil != 0);
    DefaultStageStates(state.stageStates);
    for (TEXTURE_OBJECT*& texture : state.textures) texture = nullptr;
    for (int i = 0; i < 4; ++i) state.world[i] = Identity();
    state.view = state.projection = Identity();
    for (D3DMATRIX& m : state.texture) m = Identity();
    state.viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
    state.material = {};
    for (int i = 0; i < DEVICE_STATE::LIGHT_COUNT; ++i) {
        state.lights[i] = {};
        state.lights[i].Type = D3DLIGHT_DIRECTIONAL;
        state.lights[i].Diffuse = {1, 1, 1, 0};
        state.lights[i].Direction = {0, 0, 1};
        state.lightEnabled[i] = false;
    }
    state.fvf = 0;
    state.vertexSize = 0;
    for (int i = 0; i < 2; ++i) {
        state.streams[i] = nullptr;
        state.strides[i] = 0;
    }
    state.indices = nullptr;
    state.baseVertex = 0;
    inScene = false;
    changes = CHANGE_ALL;
}

void DEVICE_BASE::FollowDisplayMode()
{
    if (parameters.Windowed || displayMode.Width == 0 || displayMode.Height == 0) return;
    parameters.BackBufferWidth = displayMode.Width;
    parameters.BackBufferHeight = displayMode.Height;
    for (SURFACE_OBJECT* surface : {backBuffer, autoDepthStencil})
        if (surface) {
            surface->desc.Width = displayMode.Width;
            surface->desc.Height = displayMode.Height;
        }
    state.viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
}

HRESULT DEVICE_BASE::TestCooperativeLevel()
{
    return Enter("TestCooperativeLevel");
}

HRESULT DEVICE_BASE::GetDeviceCaps(D3DCAPS8* out)
{
    if (HRESULT r = Enter("GetDeviceCaps")) return r;
    if (!out) return D3DERR_INVALIDCALL;
    *out = caps;
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (HRESULT r = Enter("GetDisplayMode")) return r;
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = displayMode;
    return D3D_OK;
}

HRESULT DEVICE_BASE::Reset(D3DPRESENT_PARAMETERS* newParameters)
{
    if (!newParameters) return D3DERR_INVALIDCALL;
    if (HRESULT r = Enter("Reset", newParameters->BackBufferWidth, newParameters->BackBufferHeight)) return r;
    {
        std::lock_guard<std::mutex> hold(resourceLock);
        if (!defaultPoolResources.empty()) return D3DERR_INVALIDCALL;
    }
    if (newParameters->BackBufferWidth == 0 || newParameters->BackBufferHeight == 0 ||
        FormatBytes(newParameters->BackBufferFormat) < 2) return D3DERR_INVALIDCALL;
    parameters = *newParameters;
    ResetState();
    return OnReset();
}

HRESULT DEVICE_BASE::Present(const RECT* source, const RECT* destination, HWND window, const void* dirty)
{
    if (HRESULT r = Enter("Present")) return r;
    if (source || destination || window || dirty) return D3DERR_INVALIDCALL;
    if (inScene) return D3DERR_INVALIDCALL;
    const HRESULT result = OnPresent();
    // Taken after the back end's swap has returned: a swap's own time
    // (a flush, a wait for the window system) moves when a frame is seen.
    if (SUCCEEDED(result)) shownCount = platform::QueryPerformanceCounter();
    return result;
}

HRESULT DEVICE_BASE::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    if (HRESULT r = Enter("GetBackBuffer", index)) return r;
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface) return D3DERR_INVALIDCALL;
    backBuffer->AddRef();
    *surface = backBuffer;
    return D3D_OK;
}

HRESULT DEVICE_BASE::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                               IDirect3DSurface8* destination, const void* points)
{
    if (HRESULT r = Enter("CopyRects", count)) return r;
    auto* from = static_cast<SURFACE_OBJECT*>(source);
    auto* to = static_cast<SURFACE_OBJECT*>(destination);
    if (!from || !to || from == to || points || (count == 0) != (rects == nullptr))
        return D3DERR_INVALIDCALL;
    if (from->kind == SURFACE_KIND::DEPTH_STENCIL || from->locked || to->locked) return D3DERR_INVALIDCALL;
    if (from->kind == SURFACE_KIND::TEXTURE_LEVEL && !(from->owner->usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    if (to->kind != SURFACE_KIND::TEXTURE_LEVEL || !(to->owner->usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    const RECT whole = {0, 0, int32_t(from->desc.Width), int32_t(from->desc.Height)};
    if (!rects) {
        rects = &whole;
        count = 1;
    }
    // Every rectangle is checked before any is copied: a refused call copies
    // nothing.
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = rects[i];
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;
        if (UINT(r.right) > from->desc.Width || UINT(r.bottom) > from->desc.Height ||
            UINT(r.right) > to->desc.Width || UINT(r.bottom) > to->desc.Height)
            return D3DERR_INVALIDCALL;
    }
    for (UINT i = 0; i < count; ++i)
        if (HRESULT r = OnCopyRect(from, rects[i], to)) return r;
    return D3D_OK;
}

bool DEVICE_BASE::TextureShapeFits(UINT width, UINT height, D3DFORMAT format) const
{
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return false;
    return (FormatBytes(format) != 0 || IsCompressedFormat(format)) && !IsDepthFormat(format);
}

HRESULT DEVICE_BASE::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DTexture8** texture)
{
    if (HRESULT r = Enter("CreateTexture", width, height, format)) return r;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!TextureShapeFits(width, height, format)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || levels != 1)) return D3DERR_INVALIDCALL;
    levels = LevelsOf(width, height, levels);
    return Guarded([&] {
        *texture = new TEXTURE_OBJECT(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer8** buffer)
{
    (void)usage;
    if (HRESULT r = Enter("CreateVertexBuffer", length, fvf, pool)) return r;
    if (!buffer || !VertexBufferFits(length, fvf)) return D3DERR_INVALIDCALL;
    return Guarded([&] {
        *buffer = new (length) BUFFER_OBJECT(this, length, fvf, pool);
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer8** buffer)
{
    (void)usage;
    if (HRESULT r = Enter("CreateIndexBuffer", length, format, pool)) return r;
    if (!buffer || !IndexBufferFits(length, format)) return D3DERR_INVALIDCALL;
    return Guarded([&] {
        *buffer = new (length) INDEX_OBJECT(this, length, pool);
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateVertexBufferFrom(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, const void* from,
                                            GRAPHICS_OBJECT* keeper, IDirect3DVertexBuffer8** buffer)
{
    (void)usage;
    if (HRESULT r = Enter("CreateVertexBufferFrom", length, fvf, pool)) return r;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!from || !VertexBufferFits(length, fvf)) return D3DERR_INVALIDCALL;
    return Guarded([&] {
        *buffer = MadeFrom<BUFFER_OBJECT>(this, length, from, keeper, fvf, pool);
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateIndexBufferFrom(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           const void* from, GRAPHICS_OBJECT* keeper,
                                           IDirect3DIndexBuffer8** buffer)
{
    (void)usage;
    if (HRESULT r = Enter("CreateIndexBufferFrom", length, format, pool)) return r;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!from || !IndexBufferFits(length, format)) return D3DERR_INVALIDCALL;
    return Guarded([&] {
        *buffer = MadeFrom<INDEX_OBJECT>(this, length, from, keeper, pool);
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateTextureFrom(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, const void* from, GRAPHICS_OBJECT* keeper,
                                       IDirect3DTexture8** texture)
{
    if (HRESULT r = Enter("CreateTextureFrom", width, height, format)) return r;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // A render target's pixels are drawn, never given.
    if (!from || (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    if (!TextureShapeFits(width, height, format)) return D3DERR_INVALIDCALL;
    levels = LevelsOf(width, height, levels);
    const uint8_t* bytes = static_cast<const uint8_t*>(from);
    return Guarded([&] {
        if (keeper) {
            *texture = new TEXTURE_OBJECT(this, width, height, levels, usage, format, pool, bytes, keeper);
            return D3D_OK;
        }
        TEXTURE_OBJECT* made = new TEXTURE_OBJECT(this, width, height, levels, usage, format, pool);
        for (UINT level = 0; level < levels; ++level) {
            std::memcpy(made->data[level].data(), bytes, made->data[level].size());
            bytes += made->data[level].size();
        }
        *texture = made;
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface)
{
    if (HRESULT r = Enter("CreateDepthStencilSurface", width, height, format)) return r;
    // A multisampled one goes with the back buffer of the same type.
    if (!surface || width == 0 || height == 0 || !IsDepthFormat(format) ||
        (multiSample != D3DMULTISAMPLE_NONE && multiSample != parameters.MultiSampleType))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0, width, height};
    return Guarded([&] {
        SURFACE_OBJECT* made = new SURFACE_OBJECT(this, SURFACE_KIND::DEPTH_STENCIL, desc, nullptr, 0);
        made->multiSample = multiSample;
        Track(made, D3DPOOL_DEFAULT);
        *surface = made;
        return D3D_OK;
    });
}

HRESULT DEVICE_BASE::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil)
{
    if (HRESULT r = Enter("SetRenderTarget")) return r;
    SURFACE_OBJECT* colour = target ? static_cast<SURFACE_OBJECT*>(target) : state.renderTarget;
    SURFACE_OBJECT* depth = static_cast<SURFACE_OBJECT*>(depthStencil);
    if (colour->kind == SURFACE_KIND::DEPTH_STENCIL) return D3DERR_INVALIDCALL;
    if (colour->kind == SURFACE_KIND::TEXTURE_LEVEL && !(colour->owner->usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    if (depth && (depth->kind != SURFACE_KIND::DEPTH_STENCIL || depth->desc.Width < colour->desc.Width ||
                  depth->desc.Height < colour->desc.Height || depth->multiSample != colour->multiSample))
        return D3DERR_INVALIDCALL;
    SetTarget(colour, depth);
    // Setting a render target resets the viewport to the whole target.
    state.viewport = {0, 0, colour->desc.Width, colour->desc.Height, 0.0f, 1.0f};
    changes |= CHANGE_VIEWPORT;
    OnRenderTarget();
    OnViewport();
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetRenderTarget(IDirect3DSurface8** target)
{
    if (HRESULT r = Enter("GetRenderTarget")) return r;
    if (!target) return D3DERR_INVALIDCALL;
    state.renderTarget->AddRef();
    *target = state.renderTarget;
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetDepthStencilSurface(IDirect3DSurface8** surface)
{
    if (HRESULT r = Enter("GetDepthStencilSurface")) return r;
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = state.depthStencil;
    if (!state.depthStencil) return D3DERR_NOTAVAILABLE;
    state.depthStencil->AddRef();
    return D3D_OK;
}

HRESULT DEVICE_BASE::BeginScene()
{
    if (HRESULT r = Enter("BeginScene")) return r;
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT DEVICE_BASE::EndScene()
{
    if (HRESULT r = Enter("EndScene")) return r;
    if (!inScene) return D3DERR_INVALIDCALL;
    inScene = false;
    OnEndScene();
    return D3D_OK;
}

HRESULT DEVICE_BASE::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    if (HRESULT r = Enter("Clear", flags, colour)) return r;
    if (count != 0 || rects) return D3DERR_INVALIDCALL; // the engine clears whole viewports
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !state.depthStencil) return D3DERR_INVALIDCALL;
    if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
    return OnClear(flags, colour, z, stencil);
}

HRESULT DEVICE_BASE::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix)
{
    if (HRESULT r = Enter("SetTransform", which)) return r;
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* held;
    uint32_t change;
    if (which == D3DTS_VIEW) held = &state.view, change = CHANGE_VIEW;
    else if (which == D3DTS_PROJECTION) held = &state.projection, change = CHANGE_PROJECTION;
    else if (which >= D3DTS_TEXTURE0 && which <= D3DTS_TEXTURE7)
        held = &state.texture[which - D3DTS_TEXTURE0], change = CHANGE_TEXTURE_TRANSFORM;
    else if (which >= D3DTS_WORLD && which <= D3DTS_WORLD3) held = &state.world[which - D3DTS_WORLD], change = CHANGE_WORLD;
    else return D3DERR_INVALIDCALL;
    if (std::memcmp(held, matrix, sizeof *held) != 0) {
        *held = *matrix;
        changes |= change;
    }
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    if (which == D3DTS_VIEW) *matrix = state.view;
    else if (which == D3DTS_PROJECTION) *matrix = state.projection;
    else if (which >= D3DTS_TEXTURE0 && which <= D3DTS_TEXTURE7) *matrix = state.texture[which - D3DTS_TEXTURE0];
    else if (which >= D3DTS_WORLD && which <= D3DTS_WORLD3) *matrix = state.world[which - D3DTS_WORLD];
    else return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (HRESULT r = Enter("SetViewport")) return r;
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& target = state.renderTarget->desc;
    if (viewport->Width == 0 || viewport->Height == 0 || viewport->X + viewport->Width > target.Width ||
        viewport->Y + viewport->Height > target.Height || viewport->MinZ < 0.0f || viewport->MaxZ > 1.0f ||
        viewport->MinZ > viewport->MaxZ) return D3DERR_INVALIDCALL;
    state.viewport = *viewport;
    changes |= CHANGE_VIEWPORT;
    OnViewport();
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state.viewport;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetMaterial(const D3DMATERIAL8* material)
{
    if (HRESULT r = Enter("SetMaterial")) return r;
    if (!material) return D3DERR_INVALIDCALL;
    if (std::memcmp(&state.material, material, sizeof *material) != 0) changes |= CHANGE_MATERIAL;
    state.material = *material;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (HRESULT r = Enter("SetLight", index)) return r;
    if (!light || index >= DWORD(DEVICE_STATE::LIGHT_COUNT) || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (std::memcmp(&state.lights[index], light, sizeof *light) != 0) changes |= CHANGE_LIGHT;
    state.lights[index] = *light;
    return D3D_OK;
}

HRESULT DEVICE_BASE::LightEnable(DWORD index, BOOL enable)
{
    if (HRESULT r = Enter("LightEnable", index, enable)) return r;
    if (index >= DWORD(DEVICE_STATE::LIGHT_COUNT)) return D3DERR_INVALIDCALL;
    if (state.lightEnabled[index] != (enable != 0)) changes |= CHANGE_LIGHT;
    state.lightEnabled[index] = enable != 0;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetRenderState(D3DRENDERSTATETYPE which, DWORD value)
{
    if (HRESULT r = Enter("SetRenderState", which, value)) return r;
    if (which >= DWORD(D3D_RENDER_STATE_COUNT)) return D3DERR_INVALIDCALL;
    if (state.renderStates[which] != value) changes |= CHANGE_RENDER_STATE;
    state.renderStates[which] = value;
    OnRenderState(which, value);
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetRenderState(D3DRENDERSTATETYPE which, DWORD* value)
{
    if (HRESULT r = Enter("GetRenderState", which)) return r;
    if (which >= DWORD(D3D_RENDER_STATE_COUNT) || !value) return D3DERR_INVALIDCALL;
    *value = state.renderStates[which];
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (HRESULT r = Enter("SetTexture", stage)) return r;
    if (stage >= DWORD(D3D_MAX_TEXTURE_STAGES)) return D3DERR_INVALIDCALL;
    TEXTURE_OBJECT* object = static_cast<TEXTURE_OBJECT*>(texture);
    if (object && object->device != this) return D3DERR_INVALIDCALL;
    if (state.textures[stage] != object) changes |= CHANGE_TEXTURE;
    state.textures[stage] = object;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (HRESULT r = Enter("SetTextureStageState", stage, type, value)) return r;
    if (stage >= DWORD(D3D_MAX_TEXTURE_STAGES) || type >= DWORD(D3D_TEXTURE_STAGE_STATE_COUNT))
        return D3DERR_INVALIDCALL;
    if (state.stageStates[stage][type] != value) changes |= CHANGE_STAGE_STATE;
    state.stageStates[stage][type] = value;
    OnStageState(stage, type, value);
    return D3D_OK;
}

HRESULT DEVICE_BASE::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (HRESULT r = Enter("GetTextureStageState", stage, type)) return r;
    if (stage >= DWORD(D3D_MAX_TEXTURE_STAGES) || type >= DWORD(D3D_TEXTURE_STAGE_STATE_COUNT) || !value)
        return D3DERR_INVALIDCALL;
    *value = state.stageStates[stage][type];
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetVertexShader(DWORD fvf)
{
    if (HRESULT r = Enter("SetVertexShader", fvf)) return r;
    if (fvf == state.fvf && state.vertexSize) return D3D_OK;
    UINT size = VertexSize(fvf);
    if (size == 0) return D3DERR_INVALIDCALL; // handles of programmable shaders: none exist
    state.fvf = fvf;
    state.vertexSize = size;
    return D3D_OK;
}

HRESULT DEVICE_BASE::DeleteVertexShader(DWORD handle)
{
    if (HRESULT r = Enter("DeleteVertexShader", handle)) return r;
    return D3DERR_INVALIDCALL; // no programmable shader is ever created
}

HRESULT DEVICE_BASE::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (HRESULT r = Enter("SetStreamSource", stream, buffer ? 1 : 0, stride)) return r;
    if (stream >= 2 || (buffer && stride == 0)) return D3DERR_INVALIDCALL;
    BUFFER_OBJECT* object = static_cast<BUFFER_OBJECT*>(buffer);
    if (object && object->device != this) return D3DERR_INVALIDCALL;
    state.streams[stream] = object;
    state.strides[stream] = object ? stride : 0;
    return D3D_OK;
}

HRESULT DEVICE_BASE::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertex)
{
    if (HRESULT r = Enter("SetIndices", indices ? 1 : 0, baseVertex)) return r;
    INDEX_OBJECT* object = static_cast<INDEX_OBJECT*>(indices);
    if (object && object->device != this) return D3DERR_INVALIDCALL;
    state.indices = object;
    state.baseVertex = baseVertex;
    return D3D_OK;
}

// Indices from memory that only count up from 0 draw what the same draw
// without indices draws: such a draw goes to the back end without them.
HRESULT DEVICE_BASE::CheckDraw(DRAW& draw)
{
    if (!inScene) return D3DERR_INVALIDCALL;
    UINT needed = VerticesForPrimitives(draw.type, draw.primitiveCount);
    if (draw.primitiveCount == 0 || needed == 0) return D3DERR_INVALIDCALL;
    UINT size = draw.fvf == state.fvf ? state.vertexSize : VertexSize(draw.fvf);
    if (size == 0 || draw.stride < size || !draw.vertices) return D3DERR_INVALIDCALL;
    if (!draw.indices) return needed <= draw.vertexCount ? D3D_OK : D3DERR_INVALIDCALL;
    if (draw.indexCount < needed) return D3DERR_INVALIDCALL;
    // Counting indices are the usual case of a draw from memory: one compare
    // of the whole list, and each index is looked at only otherwise.
    bool counting = needed <= CountingIndices.size() && needed <= draw.vertexCount &&
                    std::memcmp(draw.indices, CountingIndices.data(), size_t(needed) * 2) == 0;
    if (counting) {
        draw.lowIndex = 0;
        draw.highIndex = needed - 1;
    } else {
        // One pass for the bounds; the check is then on the highest alone.
        uint16_t low = 0xFFFF, high = 0;
        for (UINT i = 0; i < needed; ++i) {
            low = std::min(low, draw.indices[i]);
            high = std::max(high, draw.indices[i]);
        }
        if (high >= draw.vertexCount) return D3DERR_INVALIDCALL;
        draw.lowIndex = low;
        draw.highIndex = high;
    }
    if (counting && !draw.indexBuffer) {
        draw.indices = nullptr;
        draw.indexCount = 0;
        draw.vertexCount = needed;
    }
    return D3D_OK;
}

// Direct3D leaves stream 0 and the indices unbound after a draw from user memory.
void DEVICE_BASE::UnbindStreams()
{
    state.streams[0] = nullptr;
    state.strides[0] = 0;
    state.indices = nullptr;
    state.baseVertex = 0;
}

HRESULT DEVICE_BASE::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (HRESULT r = Enter("DrawPrimitive", type, startVertex, primitiveCount)) return r;
    BUFFER_OBJECT* stream = state.streams[0];
    if (!stream || stream->locked) return D3DERR_INVALIDCALL;
    stream->data.Settle();
    UINT stride = state.strides[0];
    UINT available = stream->data.size() / stride;
    if (startVertex > available) return D3DERR_INVALIDCALL;
    DRAW draw = {type, primitiveCount, available - startVertex, stream->data.data() + size_t(startVertex) * stride,
                 stride, state.fvf, nullptr, 0, stream, startVertex, nullptr, 0};
    if (HRESULT r = CheckDraw(draw)) return r;
    return OnDraw(draw);
}

HRESULT DEVICE_BASE::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                          UINT startIndex, UINT primitiveCount)
{
    if (HRESULT r = Enter("DrawIndexedPrimitive", type, startIndex, primitiveCount)) return r;
    (void)minIndex; (void)vertexCount; // hints only: every index is checked against the buffer
    BUFFER_OBJECT* stream = state.streams[0];
    if (!stream || stream->locked || !state.indices || state.indices->locked) return D3DERR_INVALIDCALL;
    stream->data.Settle();
    state.indices->data.Settle();
    UINT stride = state.strides[0];
    UINT available = stream->data.size() / stride;
    UINT indexTotal = state.indices->data.size() / 2;
    if (state.baseVertex > available || startIndex > indexTotal) return D3DERR_INVALIDCALL;
    DRAW draw = {type, primitiveCount, available - state.baseVertex,
                 stream->data.data() + size_t(state.baseVertex) * stride, stride, state.fvf,
                 reinterpret_cast<const uint16_t*>(state.indices->data.data()) + startIndex, indexTotal - startIndex,
                 stream, state.baseVertex, state.indices, startIndex};
    if (HRESULT r = CheckDraw(draw)) return r;
    return OnDraw(draw);
}

HRESULT DEVICE_BASE::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride)
{
    if (HRESULT r = Enter("DrawPrimitiveUP", type, primitiveCount, stride)) return r;
    DRAW draw = {type, primitiveCount, VerticesForPrimitives(type, primitiveCount),
                 static_cast<const uint8_t*>(vertices), stride, state.fvf, nullptr, 0, nullptr, 0, nullptr, 0};
    if (HRESULT r = CheckDraw(draw)) return r;
    HRESULT result = OnDraw(draw);
    UnbindStreams();
    return result;
}

HRESULT DEVICE_BASE::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                            UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                            const void* vertices, UINT stride)
{
    if (HRESULT r = Enter("DrawIndexedPrimitiveUP", type, primitiveCount, stride)) return r;
    if (indexFormat != D3DFMT_INDEX16 || !indices) return D3DERR_INVALIDCALL;
    DRAW draw = {type, primitiveCount, minIndex + vertexCount, static_cast<const uint8_t*>(vertices), stride,
                 state.fvf, static_cast<const uint16_t*>(indices), VerticesForPrimitives(type, primitiveCount),
                 nullptr, 0, nullptr, 0};
    if (HRESULT r = CheckDraw(draw)) return r;
    HRESULT result = OnDraw(draw);
    UnbindStreams();
    return result;
}

} // namespace platform::graphics
