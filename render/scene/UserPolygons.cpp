/*
 * Keeps CPU-written geometry in a vertex buffer and draws it through Direct3D as triangles, point
 * sprites, indexed triangles or a strip. The UPL constructor derives the vertex layout and
 * reserves a buffer and a material slot, and the derived constructor then has CreateBuffer make
 * the buffer, since only it knows the index capacity. Writers lock through OwnBuffer, whatever
 * view is current, while Draw unlocks that buffer first and then asks DrawBuffer whether the
 * current view may use it. VideoCards[0] and MaterialArray hold the real objects; a list keeps
 * slot numbers, with -1 for none.
 */
#include "render/scene/UserPolygons.h"

#include "core/AppWindow.h"
#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/Material.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <cstring>

#define UPL_SOURCE ".\\UserPolygon"

// The texture coordinate flags exclude each other because Direct3D stores the number of sets as a
// count, not as separate bits: D3DFVF_TEX1 combined with D3DFVF_TEX2 would read as three sets.
uint32_t UplVertexFormat(uint32_t flags)
{
    uint32_t format = 0;
    if (flags & UPL_POSITION) format |= D3DFVF_XYZ;
    if (flags & UPL_NORMAL) format |= D3DFVF_NORMAL;
    if (flags & UPL_POINT_SIZE) format |= D3DFVF_PSIZE;
    if (flags & UPL_DIFFUSE) format |= D3DFVF_DIFFUSE;
    if (flags & UPL_UV1) format |= D3DFVF_TEX1;
    else if (flags & UPL_UV2) format |= D3DFVF_TEX2;
    return format;
}

// Has to agree with UplVertexFormat element by element, or the card would read vertices at the
// wrong offsets. Position, normal, diffuse and UV1 give 12 + 12 + 4 + 8 = 36 bytes.
int UplStride(uint32_t flags)
{
    int stride = 0;
    if (flags & UPL_POSITION) stride += 12;
    if (flags & UPL_NORMAL) stride += 12;
    if (flags & UPL_POINT_SIZE) stride += 4;
    if (flags & UPL_DIFFUSE) stride += 4;
    if (flags & UPL_UV1) stride += 8;
    else if (flags & UPL_UV2) stride += 16;
    return stride;
}

// ---- UPL ----------------------------------------------------------------------

UPL::UPL(uint32_t flags, int vertexCapacity) : capacity(vertexCapacity), vertexFlags(flags)
{
    worldMatrix.Identity();
    stride = UplStride(flags);
    fvf = UplVertexFormat(flags);
    // Checked before the first use of the card, as the next line takes a slot from it.
    if (!VideoCards[0]) FatalError("VERTEX_BUFFER::Create, Invalid video card number");
    bufferSlot = VideoCards[0]->VBufferArray.Add(1);
    material = MaterialArray.Add(1);
    MaterialArray[material] = new MATERIAL;
}

UPL::~UPL()
{
    // The derived destructors have already run Release, so both slots are -1 by now. The qualified
    // name says plainly which version runs, since overrides are out of reach in a base destructor.
    UPL::Release();
}

// The card's array holds the buffer from here on, and Release removes it through the slot. An
// index capacity of 0 is what the lists without indices pass.
void UPL::CreateBuffer(int indexCapacity)
{
    VERTEX_BUFFER* buffer = new VERTEX_BUFFER;
    VideoCards[0]->VBufferArray[bufferSlot] = buffer;
    buffer->Create(0, capacity, indexCapacity, fvf, stride, false);
    vertexCount = 0;
}

void UPL::Release()
{
    ENTITY::Release();
    if (material >= 0 && material < MaterialArray.count && MaterialArray[material])
        MaterialArray.DeleteRange(material, 1);
    // Forgetting the slot number keeps a second Release from deleting whatever may have taken that
    // slot since.
    material = -1;
    if (VideoCards[0] && bufferSlot >= 0 && bufferSlot < VideoCards[0]->VBufferArray.count)
        VideoCards[0]->VBufferArray.DeleteRange(bufferSlot, 1);
    bufferSlot = -1;
    vertexBase = nullptr;
}

VERTEX_BUFFER* UPL::OwnBuffer() const
{
    VIDEO_CARD* card = VideoCards[0];
    if (!card || bufferSlot < 0 || bufferSlot >= card->VBufferArray.count) return nullptr;
    return card->VBufferArray[bufferSlot];
}

// A non-null result also means that the current view has a card, which is why the Draw methods may
// use GetCurrentViewCard without testing it afterwards.
VERTEX_BUFFER* UPL::DrawBuffer() const
{
    return GetCurrentViewCard() == VideoCards[0] ? OwnBuffer() : nullptr;
}

uint8_t* UPL::GetVertexBase()
{
    VERTEX_BUFFER* buffer = OwnBuffer();
    // Only the vertices are locked here; indices have a lock of their own. If they are locked
    // already, the pointer from the earlier lock is returned, so repeated calls within one cycle
    // are harmless.
    if (buffer && !buffer->verticesLocked) buffer->Lock(&vertexBase, nullptr);
    return vertexBase;
}

uint8_t* UPL::GetVertexWritePointer()
{
    // With a stride of 36 and 10 vertices published, this is 360 bytes past the base; after Clear
    // it is the base itself.
    return GetVertexBase() + size_t(stride) * size_t(vertexCount);
}

// The end must come from the current lock and not lie before the base, as the division is
// unsigned. An unfinished vertex is dropped: at stride 36, both 360 and 370 bytes give 10.
void UPL::SetWritePointer(const uint8_t* end)
{
    vertexCount = int32_t(uintptr_t(end - vertexBase) / uintptr_t(stride));
}

// Measured against the capacity, not the vertex count, so room not yet written counts as inside
// while the address just past the last slot does not.
bool UPL::IsInBuffer(const uint8_t* pointer) const
{
    return vertexBase && pointer >= vertexBase && pointer < vertexBase + size_t(stride) * size_t(capacity);
}

void UPL::SetVertexAlpha(bool on)
{
    for (VIDEO_CARD* card : VideoCards) {
        if (!card || bufferSlot < 0 || bufferSlot >= card->VBufferArray.count) continue;
        if (VERTEX_BUFFER* buffer = card->VBufferArray[bufferSlot]) buffer->translucent = on;
    }
}

void UPL::ApplyWorldMatrix()
{
    D3DMATRIX out;
    // The matrix is copied byte for byte, so MATRIX must keep the same sixteen-float layout as
    // D3DMATRIX.
    std::memcpy(&out, worldMatrix.m, sizeof out);
    D3D_CHECK(UPL_SOURCE, GetCurrentViewCard()->device->SetTransform(D3DTS_WORLD, &out));
}

void UPL::SetDrawState()
{
    VIDEO_CARD* card = GetCurrentViewCard();
    card->SetRenderState(D3DRS_VERTEXBLEND, 0);
    ApplyWorldMatrix();
    if (VSHADER* shader = card->GetShader(vertexShader)) shader->Set(fvf, nullptr, 0);
}

// After Release the material is -1 and nothing is applied, which leaves the device with the
// material it had.
void UPL::ApplyMaterial()
{
    if (material >= 0 && material < MaterialArray.count && MaterialArray[material])
        MaterialArray[material]->Apply(bufferSlot);
}

// ---- UPL_NON_INDEXED ----------------------------------------------------------

UPL_NON_INDEXED::UPL_NON_INDEXED(uint32_t flags, int vertexCapacity) : UPL(flags, vertexCapacity)
{
    CreateBuffer(0);
}

void UPL_NON_INDEXED::Render(INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
    if (vertexCount == 0) return;
    ApplyMaterial();
    Draw();
}

int UPL_NON_INDEXED::GetIndexCount()
{
    FatalError("Indices not handling by UPL_NON_INDEXED");
}

void UPL_NON_INDEXED::Draw()
{
    // Unlocking comes before the early return, so the buffer is released even when nothing is
    // drawn. Direct3D cannot draw from a locked buffer.
    if (VERTEX_BUFFER* own = OwnBuffer()) own->Unlock();
    VERTEX_BUFFER* buffer = DrawBuffer();
    if (!buffer || vertexCount == 0 || !ShowUserPolygonLists) return;
    SetDrawState();
    buffer->Select(0);
    // Integer division ignores an unfinished triangle: 8 vertices draw 2.
    D3D_CHECK(UPL_SOURCE, GetCurrentViewCard()->device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vertexCount / 3)));
}

// The position comes from the write pointer because vertexCount lags until SetWritePointer. One
// slot always stays spare: with a capacity of 300, 296 written plus 3 passes, but 297 plus 3 is
// fatal.
void UPL_NON_INDEXED::CheckOverflow(int n, const uint8_t* writePointer) const
{
    if (int64_t((writePointer - vertexBase) / stride) + n >= capacity)
        FatalError("UPL_NON_INDEXED::CheckOverflow, Too many vertices\n");
}

// ---- UPL_SPRITES --------------------------------------------------------------

UPL_SPRITES::UPL_SPRITES(uint32_t flags, int vertexCapacity) : UPL(flags, vertexCapacity)
{
    CreateBuffer(0);
}

void UPL_SPRITES::Render(INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
    if (vertexCount == 0) return;
    ApplyWorldMatrix();
    ApplyMaterial();
    Draw();
}

int UPL_SPRITES::GetIndexCount()
{
    FatalError("Indices not handling by UPL_SPRITES");
}

void UPL_SPRITES::Draw()
{
    if (VERTEX_BUFFER* own = OwnBuffer()) own->Unlock();
    VERTEX_BUFFER* buffer = DrawBuffer();
    if (!buffer || vertexCount == 0) return;
    VIDEO_CARD* card = GetCurrentViewCard();
    card->SetRenderState(D3DRS_VERTEXBLEND, 0);
    // Cards without hardware transform get software vertex processing. The state is not put back
    // afterwards.
    card->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, card->caps.hardwareTnl ? 0 : 1);
    ApplyWorldMatrix();
    if (VSHADER* shader = card->GetShader(vertexShader)) shader->Set(fvf, nullptr, 0);
    // Tested after the state changes, so a hidden sprite list still alters the device state.
    if (!ShowUserPolygonLists) return;
    buffer->Select(0);
    // Unbinds a second vertex stream that an earlier draw may have left, since sprites read from
    // stream 0 alone.
    D3D_CHECK(UPL_SOURCE, card->device->SetStreamSource(1, nullptr, 0));
    D3D_CHECK(UPL_SOURCE, card->device->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(vertexCount)));
}

void UPL_SPRITES::CheckOverflow(int n, const uint8_t* writePointer) const
{
    if (int64_t((writePointer - vertexBase) / stride) + n >= capacity)
        FatalError("UPL_SPRITES::CheckOverflow, Too many vertices\n");
}

// ---- UPL_INDEXED --------------------------------------------------------------

UPL_INDEXED::UPL_INDEXED(uint32_t flags, int vertexCapacity, int indices)
    : UPL(flags, vertexCapacity), indexCapacity(indices)
{
    CreateBuffer(indexCapacity);
    indexCount = 0;
    indexBase = nullptr;
}

void UPL_INDEXED::Render(INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
    if (vertexCount == 0 || indexCount == 0) return;
    ApplyWorldMatrix();
    ApplyMaterial();
    Draw();
}

// Only the counts are reset; the next write pointers start at the bases again and overwrite the
// old contents.
void UPL_INDEXED::Clear()
{
    vertexCount = 0;
    indexCount = 0;
}

uint16_t* UPL_INDEXED::GetIndexWritePointer()
{
    VERTEX_BUFFER* buffer = OwnBuffer();
    if (buffer && !buffer->indicesLocked) buffer->Lock(nullptr, &indexBase);
    return indexBase + indexCount;
}

void UPL_INDEXED::SetIndexWritePointer(const uint16_t* end)
{
    // Pointer subtraction already counts whole 16-bit indices, so no stride is involved. The end
    // must belong to the same lock as indexBase.
    indexCount = int32_t(end - indexBase);
}

void UPL_INDEXED::Draw()
{
    if (VERTEX_BUFFER* own = OwnBuffer()) own->Unlock();
    VERTEX_BUFFER* buffer = DrawBuffer();
    if (!buffer || vertexCount == 0 || indexCount == 0) return;
    SetDrawState();
    if (!ShowUserPolygonLists) return;
    // The draw call below declares vertices 0 to vertexCount - 1 as the range in use, so each
    // index written must stay below vertexCount.
    buffer->Select(0);
    D3D_CHECK(UPL_SOURCE, GetCurrentViewCard()->device->DrawIndexedPrimitive(
                              D3DPT_TRIANGLELIST, 0, UINT(vertexCount), 0, UINT(indexCount / 3)));
}

// A null pointer skips its half of the test, so vertices and indices can be checked separately.
// Filling up exactly is allowed, unlike in the lists without indices: with a capacity of 300, 297
// plus 3 passes.
void UPL_INDEXED::CheckOverflow(int vertices, const uint8_t* vertexPointer, int indices,
                                const uint16_t* indexPointer) const
{
    if (vertexPointer && int64_t((vertexPointer - vertexBase) / stride) + vertices > capacity)
        FatalError("UPL_INDEXED::CheckOverflow, Too many vertices\n");
    if (indexPointer && int64_t(indexPointer - indexBase) + indices > indexCapacity)
        FatalError("UPL_INDEXED::CheckOverflow, Too many indices\n");
}

// ---- UPL_INDEXED_STRIP --------------------------------------------------------

UPL_INDEXED_STRIP::UPL_INDEXED_STRIP(uint32_t flags, int vertexCapacity, int indices)
    : UPL_INDEXED(flags, vertexCapacity, indices)
{
}

void UPL_INDEXED_STRIP::Draw()
{
    if (VERTEX_BUFFER* own = OwnBuffer()) own->Unlock();
    VERTEX_BUFFER* buffer = DrawBuffer();
    if (!buffer || vertexCount == 0 || !ShowUserPolygonLists) return;
    SetDrawState();
    // A strip of fewer than three indices holds no triangle.
    if (indexCount < 3) return;
    buffer->Select(0);
    // Each index after the second adds a triangle, so 5 indices draw 3. Degenerate triangles that
    // join rows are counted too.
    D3D_CHECK(UPL_SOURCE, GetCurrentViewCard()->device->DrawIndexedPrimitive(
                              D3DPT_TRIANGLESTRIP, 0, UINT(vertexCount), 0, UINT(indexCount - 2)));
}
