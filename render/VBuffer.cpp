/*
 * Creates vertex and index buffers on a chosen card, fills or locks them, and binds them for
 * drawing. Create leaves the vertex count at 0, and Fill, or an Unlock after a vertex lock, then
 * publishes it; CreateFrom does both in one call. The published count is what tells other threads
 * that the vertices are complete. Describe turns the vertex format into offsets, which the element
 * accessors use on locked memory.
 */
#include "render/VBuffer.h"

#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/VideoCard.h"

#include <cstdint>
#include <cstring>

namespace {

// The bytes of count elements of size bytes each. A negative count, or a
// size no buffer can have, is reported as the device would report it.
UINT BufferBytes(int count, int size, int line)
{
    // The product is taken in 64 bits so that an oversized one is caught instead of wrapping:
    // 70,000 × 65,536 = 4,587,520,000 exceeds 4,294,967,295 and fails as out of memory.
    int64_t bytes = int64_t(count) * int64_t(size);
    if (count < 0 || size < 0 || bytes > int64_t(UINT32_MAX)) D3DFail(".\\VBuffer", line, E_OUTOFMEMORY);
    return UINT(bytes);
}

} // namespace

void VERTEX_BUFFER::Create(int card, int vertices, int indices, uint32_t format, int vertexStride, bool managed)
{
    if (card < 0 || card >= MAX_VIDEO_CARDS || !VideoCards[card])
        FatalError("VERTEX_BUFFER::Create, Invalid video card number");
    IDirect3DDevice8* device = VideoCards[card]->device;
    D3DPOOL pool = managed ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
    UINT vertexBytes = BufferBytes(vertices, vertexStride, __LINE__);
    UINT indexBytes = BufferBytes(indices, 2, __LINE__);
    // A count of zero makes no buffer and leaves its pointer null, which Release accepts.
    if (vertices > 0)
        D3D_CHECK(".\\VBuffer", device->CreateVertexBuffer(vertexBytes, 0, format, pool, &vertexBuffer));
    if (indices > 0)
        D3D_CHECK(".\\VBuffer", device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, pool, &indexBuffer));

    Describe(vertices, indices, format, vertexStride);
    // The vertex count is published once the data is complete (Fill or Unlock).
    vertexCount.store(0, std::memory_order_relaxed);
}

void VERTEX_BUFFER::CreateFrom(int card, int vertices, int indices, uint32_t format, int vertexStride, bool managed,
                               const void* vertexData, const void* indexData, GRAPHICS_OBJECT* keeper)
{
    if (card < 0 || card >= MAX_VIDEO_CARDS || !VideoCards[card])
        FatalError("VERTEX_BUFFER::CreateFrom, Invalid video card number");
    IDirect3DDevice8* device = VideoCards[card]->device;
    D3DPOOL pool = managed ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
    UINT vertexBytes = BufferBytes(vertices, vertexStride, __LINE__);
    UINT indexBytes = BufferBytes(indices, 2, __LINE__);
    D3D_CHECK(".\\VBuffer",
              device->CreateVertexBufferFrom(vertexBytes, 0, format, pool, vertexData, keeper, &vertexBuffer));
    D3D_CHECK(".\\VBuffer",
              device->CreateIndexBufferFrom(indexBytes, 0, D3DFMT_INDEX16, pool, indexData, keeper, &indexBuffer));
    Describe(vertices, indices, format, vertexStride);
    // The alpha scan reads the caller's array, so the new buffer need not be locked for it.
    Complete(vertexData);
}

void VERTEX_BUFFER::Describe(int vertices, int indices, uint32_t format, int vertexStride)
{
    stride = vertexStride;
    capacity = vertices;
    indexCount = indices;
    fvf = format;

    // Offsets count 32-bit words, not bytes, and follow the fixed element order of a vertex
    // format. Position, normal, diffuse and one texture set give position 0, normal 3, diffuse 6
    // and uv 7. An element the format lacks keeps -1, so callers must check before using its
    // accessor.
    int words;
    switch (format & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: words = 3; break;
    case D3DFVF_XYZB1: words = 4; break;
    case D3DFVF_XYZB2: words = 5; break;
    case D3DFVF_XYZB3: words = 6; break;
    default: words = 0; break;
    }
    positionOffset = words ? 0 : -1;
    normalOffset = pointSizeOffset = diffuseOffset = specularOffset = uvOffset = -1;
    if (format & D3DFVF_NORMAL) {
        normalOffset = words;
        words += 3;
    }
    if (format & D3DFVF_PSIZE) pointSizeOffset = words++;
    if (format & D3DFVF_DIFFUSE) diffuseOffset = words++;
    if (format & D3DFVF_SPECULAR) specularOffset = words++;
    uint32_t sets = (format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // Only the start of the first texture set is kept, and GetUV reads that one.
    if (sets >= 1 && sets <= 3) uvOffset = words;
}

void VERTEX_BUFFER::Fill(const void* vertexData, const void* indexData)
{
    // Both locks are overwritten whole.
    uint8_t* target = nullptr;
    D3D_CHECK(".\\VBuffer", vertexBuffer->Lock(0, UINT(capacity * stride), &target, D3DLOCK_DISCARD));
    std::memcpy(target, vertexData, size_t(capacity) * size_t(stride));
    D3D_CHECK(".\\VBuffer", vertexBuffer->Unlock());
    D3D_CHECK(".\\VBuffer", indexBuffer->Lock(0, UINT(indexCount * 2), &target, D3DLOCK_DISCARD));
    std::memcpy(target, indexData, size_t(indexCount) * 2);
    D3D_CHECK(".\\VBuffer", indexBuffer->Unlock());
    // This comes after both unlocks, because a reader that sees the count may draw at once.
    Complete(vertexData);
}

void VERTEX_BUFFER::Complete(const void* vertexData)
{
    translucent = false;
    if (diffuseOffset >= 0) {
        const uint8_t* bytes = static_cast<const uint8_t*>(vertexData);
        // The scan stops at the first vertex whose alpha, the top byte, is not 0xFF: 0xFF102030 is
        // opaque, 0x80102030 is translucent. Without a diffuse element the buffer counts as
        // opaque.
        for (int i = 0; i < capacity && !translucent; ++i) {
            uint32_t colour;
            std::memcpy(&colour, bytes + size_t(i) * stride + size_t(diffuseOffset) * 4, 4);
            translucent = (colour >> 24) != 0xFF;
        }
    }
    // The release store pairs with the acquire load in GetVertexCount: a thread that sees the new
    // count also sees the writes made before it, including translucent.
    vertexCount.store(capacity, std::memory_order_release);
}

void VERTEX_BUFFER::Lock(uint8_t** vertexData, uint16_t** indexData)
{
    if (vertexData) {
        D3D_CHECK(".\\VBuffer", vertexBuffer->Lock(0, UINT(capacity * stride), &lockedVertices, 0));
        verticesLocked = true;
        *vertexData = lockedVertices;
    }
    if (indexData) {
        uint8_t* bytes = nullptr;
        D3D_CHECK(".\\VBuffer", indexBuffer->Lock(0, UINT(indexCount * 2), &bytes, 0));
        lockedIndices = reinterpret_cast<uint16_t*>(bytes);
        indicesLocked = true;
        *indexData = lockedIndices;
    }
}

void VERTEX_BUFFER::Unlock()
{
    if (verticesLocked) {
        D3D_CHECK(".\\VBuffer", vertexBuffer->Unlock());
        vertexCount.store(capacity, std::memory_order_release);
    }
    // An index lock alone leaves the vertex count as it was, so a buffer not yet filled still
    // reads as 0.
    if (indicesLocked) D3D_CHECK(".\\VBuffer", indexBuffer->Unlock());
    verticesLocked = indicesLocked = false;
    lockedVertices = nullptr;
    lockedIndices = nullptr;
}

void VERTEX_BUFFER::Select(int stream)
{
    IDirect3DDevice8* device = GetCurrentViewCard()->device;
    D3D_CHECK(".\\VBuffer", device->SetStreamSource(UINT(stream), vertexBuffer, UINT(stride)));
    // The indices are shared by all streams, so they are set once, with stream 0. The base vertex
    // of 0 uses them unshifted.
    if (stream == 0 && indexCount > 0) D3D_CHECK(".\\VBuffer", device->SetIndices(indexBuffer, 0));
}

void VERTEX_BUFFER::Release()
{
    // Unlocking needs the live buffers and may publish the full count again, so it comes before
    // the releases and the store of 0. With the pointers cleared, a second call, such as the
    // destructor's, does nothing harmful.
    if (verticesLocked || indicesLocked) Unlock();
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
    vertexCount.store(0, std::memory_order_release);
    indexCount = 0;
    capacity = 0;
}

// Valid only while the vertices are locked, and i is not checked. With a stride of 36 bytes, the
// normal (offset 3) of vertex 2 is at float 2 × 9 + 3 = 21, byte 84.
const float* VERTEX_BUFFER::Element(int i, int offset) const
{
    return reinterpret_cast<const float*>(lockedVertices) + size_t(i) * size_t(stride / 4) + offset;
}

VECTOR VERTEX_BUFFER::GetPosition(int i) const
{
    const float* p = Element(i, positionOffset);
    // The buffer stores three floats; w is filled in as 1 here and dropped by SetPosition.
    return {p[0], p[1], p[2], 1.0f};
}

VECTOR VERTEX_BUFFER::GetNormal(int i) const
{
    const float* n = Element(i, normalOffset);
    return {n[0], n[1], n[2], 1.0f};
}

uint32_t VERTEX_BUFFER::GetColour(int i) const
{
    uint32_t colour;
    // The colour's bits are copied as they are; reading them as a float would convert the value.
    std::memcpy(&colour, Element(i, diffuseOffset), 4);
    return colour;
}

void VERTEX_BUFFER::GetUV(int i, float* u, float* v) const
{
    const float* uv = Element(i, uvOffset);
    *u = uv[0];
    *v = uv[1];
}

void VERTEX_BUFFER::SetPosition(int i, const VECTOR& position)
{
    // Element is const to serve the getters too; the locked memory itself is writable.
    float* p = const_cast<float*>(Element(i, positionOffset));
    p[0] = position.x;
    p[1] = position.y;
    p[2] = position.z;
}

void VERTEX_BUFFER::SetNormal(int i, const VECTOR& normal)
{
    float* n = const_cast<float*>(Element(i, normalOffset));
    n[0] = normal.x;
    n[1] = normal.y;
    n[2] = normal.z;
}
