#pragma once
// Inside the graphics facet: what both back ends share. DEVICE_BASE keeps the
// device's whole state as the Direct3D caller sees it, validates every call,
// owns the memory of textures and buffers, and hands each back end only what
// it must do for real (apply a state, draw, clear, present, read pixels).
#include "platform/Graphics.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace platform::graphics {

// Bytes per pixel of an uncompressed format, 0 for DXT1 and unknown formats.
int FormatBytes(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsCompressedFormat(D3DFORMAT format);
// Pitch and size in bytes of one level (DXT1 in rows of 4x4 blocks).
void LevelLayout(D3DFORMAT format, UINT width, UINT height, int* pitch, UINT* size);
// Float render and stage states travel as their bits in a DWORD.
DWORD FloatBits(float value);
float BitsFloat(DWORD bits);

// Where each element of a vertex lies, in bytes from the vertex's start;
// absent elements have no offset worth reading.
struct VERTEX_LAYOUT {
    int weights = 0;         // blend weights after the position (0-3)
    UINT normal = 0, pointSize = 0, diffuse = 0, specular = 0;
    int sets = 0;            // texture-coordinate sets
    UINT setOffsets[8] = {};
    int setSizes[8] = {};    // floats per set (1-4)
    UINT size = 0;           // bytes of the whole vertex
};
// False when the format is not one this layer draws (an unknown position
// type or more than eight coordinate sets).
bool DecodeVertexLayout(DWORD fvf, VERTEX_LAYOUT* layout);
// Bytes of one vertex of the format, 0 when DecodeVertexLayout refuses it.
UINT VertexSize(DWORD fvf);

// The display mode a full-screen device with these parameters switches to:
// the index in modes of the one with the back buffer's size and colour
// depth, at the requested refresh rate when it is offered and otherwise the
// highest; -1 when the display offers no such size and depth.
int ChooseDisplayMode(const std::vector<D3DDISPLAYMODE>& modes, const D3DPRESENT_PARAMETERS& parameters);
// Bits per pixel of a display or back-buffer format (16 or 32; 0 unknown).
int FormatBits(D3DFORMAT format);
// The Direct3D defaults of every render state and of every stage's states.
void DefaultRenderStates(DWORD states[D3D_RENDER_STATE_COUNT], bool autoDepthStencil);
void DefaultStageStates(DWORD stages[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURE_STAGE_STATE_COUNT]);
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

class DEVICE_BASE;
class TEXTURE_OBJECT;

// Where a surface's pixels live.
enum class SURFACE_KIND { TEXTURE_LEVEL, BACK_BUFFER, DEPTH_STENCIL };

class SURFACE_OBJECT final : public IDirect3DSurface8 {
public:
    SURFACE_OBJECT(DEVICE_BASE* device, SURFACE_KIND kind, const D3DSURFACE_DESC& desc,
                   TEXTURE_OBJECT* owner, UINT level);
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    // A texture level lives and dies with its texture.
    UINT AddRef() override;
    UINT Release() override;
    ~SURFACE_OBJECT() override;

    DEVICE_BASE* const device;
    const SURFACE_KIND kind;
    D3DSURFACE_DESC desc;
    TEXTURE_OBJECT* const owner; // texture levels only; holds a reference
    const UINT level;
    uint32_t name = 0;           // back-end object (depth-stencil renderbuffer)
    std::vector<uint8_t> pixels; // back buffer and depth-stencil read-backs
    bool locked = false;
    // The back buffer and the auto depth-stencil share the device's type;
    // every other surface has none.
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
};

class TEXTURE_OBJECT final : public IDirect3DTexture8 {
public:
    // With lent bytes it reads its levels in place (back to back from lent)
    // until each is first locked, and holds a reference to keeper while it
    // lives.
    TEXTURE_OBJECT(DEVICE_BASE* device, UINT width, UINT height, UINT levels, DWORD usage,
                   D3DFORMAT format, D3DPOOL pool, const uint8_t* lent = nullptr, GRAPHICS_OBJECT* keeper = nullptr);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return levels; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // The pixels of a level, in the texture's own copy or in lent memory,
    // and how many bytes they take.
    const uint8_t* LevelBytes(UINT level) const;
    UINT LevelSize(UINT level) const;

    DEVICE_BASE* const device;
    const UINT width, height, levels;
    const DWORD usage;
    const D3DFORMAT format;
    const D3DPOOL pool;
    std::vector<std::vector<uint8_t>> data; // one block per level
    std::vector<bool> lockedLevels;
    // Set by the thread that unlocks, taken by the drawing thread, which
    // uploads: the release/acquire pair publishes the pixels written.
    std::atomic<bool> dirty{true};
    uint32_t name = 0;        // back-end texture
    uint32_t framebuffer = 0; // back-end framebuffer of a render target
    std::vector<SURFACE_OBJECT*> surfaces; // made on first request, owned
private:
    ~TEXTURE_OBJECT() override;
    // Where each level lies in lent memory, null once it has its own copy
    // (the drawing thread may read it while another thread locks).
    std::unique_ptr<std::atomic<const uint8_t*>[]> lent;
    GRAPHICS_OBJECT* keeper = nullptr;
};

// The back end's copy of a vertex or index buffer, and the bytes written
// since it last took them: Lock notes the range it hands out, Unlock
// publishes it (on any thread), and the drawing thread takes what was
// written when it next draws from the buffer.
class BUFFER_COPY {
public:
    uint32_t name = 0; // back-end buffer, 0 until first drawn from
    void Locked(UINT offset, UINT size);
    void Unlocked();
    // The bytes [*low, *high) written since the last call (everything
    // before the first); false when nothing was.
    bool Take(UINT* low, UINT* high);

private:
    std::atomic<bool> dirty{true};
    std::mutex lock;
    UINT lockLow = 0, lockHigh = 0;
    UINT low = 0, high = ~0u;
};

// The bytes of a vertex or index buffer. A new buffer reads as zeros, but
// the clearing waits for its first lock or draw: a first lock with
// D3DLOCK_DISCARD promises to overwrite its whole range, which is then left
// as it is, so a buffer filled at once is written only once. The bytes lie
// behind their buffer object, in its allocation (BYTES_BEHIND).
//
// A buffer made from lent memory reads it in place (holding a reference to
// its keeper) until it is first locked, when it takes a copy of its own. The
// lent bytes stay alive with the buffer, so a drawing thread that read the
// old address while another thread locked still reads valid bytes.
class BUFFER_BYTES {
public:
    BUFFER_BYTES(uint8_t* bytes, UINT length) : bytes(bytes), length(length) {}
    BUFFER_BYTES(const uint8_t* lent, UINT length, GRAPHICS_OBJECT* keeper);
    ~BUFFER_BYTES();
    BUFFER_BYTES(const BUFFER_BYTES&) = delete;
    BUFFER_BYTES& operator=(const BUFFER_BYTES&) = delete;
    UINT size() const { return length; }
    // Read-only while the bytes are lent: a writer calls Own first.
    uint8_t* data() { return bytes.load(std::memory_order_acquire); }
    const uint8_t* data() const { return bytes.load(std::memory_order_acquire); }
    // Clears a new buffer but for [keepFrom, keepTo).
    void Settle(UINT keepFrom = 0, UINT keepTo = 0);
    // Gives a buffer that reads lent bytes its own copy of them; false when
    // there is no memory for it.
    bool Own();
    // Marks bytes written by their creator: no clearing is owed.
    void Written() { blank = false; }

private:
    std::atomic<uint8_t*> bytes;
    UINT length;
    bool blank = true;
    GRAPHICS_OBJECT* keeper = nullptr;
    std::unique_ptr<uint8_t[]> own;
};

// An object made with new (length) T(...) that has length bytes behind it
// in the same allocation: a level's buffers are made by the hundred.
template <typename T>
struct BYTES_BEHIND {
    static void* operator new(size_t size, UINT length) { return ::operator new(size + length); }
    static void operator delete(void* block) { ::operator delete(block); }
    static void operator delete(void* block, UINT) { ::operator delete(block); }
    static uint8_t* Behind(T* object) { return reinterpret_cast<uint8_t*>(object) + sizeof(T); }
};

class BUFFER_OBJECT final : public IDirect3DVertexBuffer8, public BYTES_BEHIND<BUFFER_OBJECT> {
public:
    BUFFER_OBJECT(DEVICE_BASE* device, UINT length, DWORD fvf, D3DPOOL pool);
    // Reads length lent bytes in place (made with no bytes behind it).
    BUFFER_OBJECT(DEVICE_BASE* device, UINT length, DWORD fvf, D3DPOOL pool, const uint8_t* lent,
                  GRAPHICS_OBJECT* keeper);
    HRESULT Lock(UINT offset, UINT size, uint8_t** data, DWORD flags) override;
    HRESULT Unlock() override;
    DEVICE_BASE* const device;
    const DWORD fvf;
    const D3DPOOL pool;
    BUFFER_BYTES data;
    bool locked = false;
    BUFFER_COPY copy;
private:
    ~BUFFER_OBJECT() override;
};

class INDEX_OBJECT final : public IDirect3DIndexBuffer8, public BYTES_BEHIND<INDEX_OBJECT> {
public:
    INDEX_OBJECT(DEVICE_BASE* device, UINT length, D3DPOOL pool);
    INDEX_OBJECT(DEVICE_BASE* device, UINT length, D3DPOOL pool, const uint8_t* lent, GRAPHICS_OBJECT* keeper);
    HRESULT Lock(UINT offset, UINT size, uint8_t** data, DWORD flags) override;
    HRESULT Unlock() override;
    DEVICE_BASE* const device;
    const D3DPOOL pool;
    BUFFER_BYTES data;
    bool locked = false;
    BUFFER_COPY copy;
private:
    ~INDEX_OBJECT() override;
};

// One draw call, resolved to memory: vertex i is at vertices + i × stride,
// with indices (16-bit) or without.
struct DRAW {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT vertexCount;      // vertices the call may address
    const uint8_t* vertices;
    UINT stride;
    DWORD fvf;
    const uint16_t* indices; // null: vertices 0.. in order
    UINT indexCount;
    // Where the vertices and indices lie when they come from buffers: the
    // buffer and the index of the first vertex (index) in it; null for a
    // draw from the caller's memory.
    BUFFER_OBJECT* vertexBuffer;
    UINT firstVertex;
    INDEX_OBJECT* indexBuffer;
    UINT firstIndex;
    // The lowest and highest index the draw uses (CheckDraw finds them), so
    // a back end processes only the vertices they span.
    UINT lowIndex = 0;
    UINT highIndex = 0;
};

// What changed since a back end last drew (DEVICE_BASE::changes): the
// setters raise a bit only when the value differs from the one held.
enum STATE_CHANGE : uint32_t {
    CHANGE_RENDER_STATE = 1u << 0,
    CHANGE_STAGE_STATE = 1u << 1,
    CHANGE_TEXTURE = 1u << 2,
    CHANGE_WORLD = 1u << 3,
    CHANGE_VIEW = 1u << 4,
    CHANGE_PROJECTION = 1u << 5,
    CHANGE_TEXTURE_TRANSFORM = 1u << 6,
    CHANGE_VIEWPORT = 1u << 7,
    CHANGE_MATERIAL = 1u << 8,
    CHANGE_LIGHT = 1u << 9,
    CHANGE_ALL = ~0u,
};

// The state that every back end reads when it draws.
struct DEVICE_STATE {
    DWORD renderStates[D3D_RENDER_STATE_COUNT];
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURE_STAGE_STATE_COUNT];
    TEXTURE_OBJECT* textures[D3D_MAX_TEXTURE_STAGES] = {};
    D3DMATRIX world[4], view, projection, texture[D3D_MAX_TEXTURE_STAGES];
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    static constexpr int LIGHT_COUNT = 8;
    D3DLIGHT8 lights[LIGHT_COUNT];
    bool lightEnabled[LIGHT_COUNT] = {};
    DWORD fvf = 0;
    UINT vertexSize = 0; // bytes of one vertex of fvf
    BUFFER_OBJECT* streams[2] = {};
    UINT strides[2] = {};
    INDEX_OBJECT* indices = nullptr;
    UINT baseVertex = 0;
    SURFACE_OBJECT* renderTarget = nullptr;
    SURFACE_OBJECT* depthStencil = nullptr;
};

class DEVICE_BASE : public IDirect3DDevice8 {
public:
    DEVICE_BASE(const D3DCAPS8& caps, const D3DPRESENT_PARAMETERS& parameters, const D3DDISPLAYMODE& displayMode);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND window, const void* dirty) override;
    int64_t LastShownCount() override { return shownCount; }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count, IDirect3DSurface8* destination,
                      const void* points) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override;
    HRESULT CreateVertexBufferFrom(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, const void* data,
                                   GRAPHICS_OBJECT* keeper, IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBufferFrom(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, const void* data,
                                  GRAPHICS_OBJECT* keeper, IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateTextureFrom(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              const void* data, GRAPHICS_OBJECT* keeper, IDirect3DTexture8** texture) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride) override;

    const DEVICE_STATE& State() const { return state; }
    const D3DPRESENT_PARAMETERS& Parameters() const { return parameters; }

    // Resource bookkeeping (any thread).
    void Track(GRAPHICS_OBJECT* object, D3DPOOL pool);
    void Untrack(GRAPHICS_OBJECT* object);
    // Takes a resource that is going away out of every binding.
    void Unbind(GRAPHICS_OBJECT* object);
    // The back end's objects of a resource that is going away: deleted at
    // once on the drawing thread, or queued for it.
    virtual void ForgetTexture(TEXTURE_OBJECT* texture) { (void)texture; }
    virtual void ForgetSurface(SURFACE_OBJECT* surface) { (void)surface; }
    virtual void ForgetBuffer(BUFFER_COPY* copy) { (void)copy; }
    // Reads the pixels of the back buffer or a render-target level into memory.
    virtual HRESULT ReadPixels(SURFACE_OBJECT* surface, std::vector<uint8_t>& out);

protected:
    ~DEVICE_BASE() override;
    // Every public call passes here first with its name and leading integer
    // arguments; a non-zero result fails the call (the null device scripts
    // failures and records calls through it).
    virtual HRESULT Enter(const char* call, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0);

    // What the back ends do for real. The state has been validated and stored.
    virtual void OnRenderState(D3DRENDERSTATETYPE state, DWORD value) { (void)state; (void)value; }
    virtual void OnStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) { (void)stage; (void)type; (void)value; }
    virtual void OnRenderTarget() {}
    virtual void OnViewport() {}
    virtual HRESULT OnClear(DWORD flags, D3DCOLOR colour, float z, DWORD stencil) { (void)flags; (void)colour; (void)z; (void)stencil; return D3D_OK; }
    virtual HRESULT OnDraw(const DRAW& draw) { (void)draw; return D3D_OK; }
    // One validated rectangle of CopyRects, at the same place in both.
    virtual HRESULT OnCopyRect(SURFACE_OBJECT* source, const RECT& rect, SURFACE_OBJECT* destination) { (void)source; (void)rect; (void)destination; return D3D_OK; }
    virtual void OnEndScene() {}
    virtual HRESULT OnPresent() { return D3D_OK; }
    // After the state went back to the defaults and the back buffer and auto
    // depth-stencil were remade for the new parameters.
    virtual HRESULT OnReset() { return D3D_OK; }

    // Makes the device's own back buffer and auto depth-stencil surface and
    // puts every state at its default; used by the constructors of the back
    // ends (after their own set-up) and by Reset.
    void ResetState();
    // A full screen shows the display's mode, whatever size was asked for:
    // the back buffer, its depth buffer and the viewport take that size.
    void FollowDisplayMode();

    DEVICE_STATE state;
    D3DCAPS8 caps;
    D3DPRESENT_PARAMETERS parameters;
    D3DDISPLAYMODE displayMode;
    SURFACE_OBJECT* backBuffer = nullptr;
    SURFACE_OBJECT* autoDepthStencil = nullptr;
    bool inScene = false;
    // STATE_CHANGE bits raised by the setters; the back end clears them.
    uint32_t changes = CHANGE_ALL;

private:
    int64_t shownCount = 0; // LastShownCount
    HRESULT CheckDraw(DRAW& draw);
    // A texture of this size and format is one the card can make.
    bool TextureShapeFits(UINT width, UINT height, D3DFORMAT format) const;
    void UnbindStreams();
    void SetTarget(SURFACE_OBJECT* target, SURFACE_OBJECT* depthStencil);
    std::mutex resourceLock;
    std::set<GRAPHICS_OBJECT*> defaultPoolResources;
};

} // namespace platform::graphics
