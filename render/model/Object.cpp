/*
 * Turns bank records into drawable meshes and bones, and draws, streams, moves and releases the
 * meshes. The constructor decodes a record into sub-meshes, then either fills a buffer on the
 * video cards at once or, for a streamed bank, keeps the descriptor from which Stream later reads
 * the data. Both ways end in CreateBuffer, and vertexBufferSlot finds the mesh's buffer in every
 * card's VBufferArray. Render sets the blend states, sends the matrices, selects the buffer and
 * passes each sub-mesh to DrawSubMesh. A buffer without vertices draws nothing, so a streamed mesh
 * can be rendered before its data arrives.
 */
#include "render/model/Object.h"

#include "core/AppWindow.h"
#include "core/FileHandle.h"
#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/effects/Stream.h"
#include "render/model/EntityBank.h"
#include "render/model/MeshFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

MATERIAL* ShadowMaterial = nullptr;

namespace {

// Mesh fields of the entity record.
constexpr uint32_t RECORD_VERTEX_COUNT = 264, RECORD_INDEX_COUNT = 268, RECORD_SUBMESH_COUNT = 272;
constexpr uint32_t RECORD_PLAY_ONCE_MODE = 276, RECORD_PLAY_ONCE_FLAGS = 278;
// Bone field: four rows of three floats.
constexpr uint32_t RECORD_BONE_OFFSET = 268;
// Sub-mesh record.
constexpr uint32_t SUBMESH_SIZE = 16;
// The kind and kept fields take one byte each, the index count two, the bones bytes 4 to 11 and
// the material the last four, which fills the 16 bytes of SUBMESH_SIZE.
constexpr uint32_t SUBMESH_KIND = 0, SUBMESH_KEPT = 1, SUBMESH_INDEX_COUNT = 2, SUBMESH_BONES = 4,
                   SUBMESH_MATERIAL = 12;
// Texture-stage word bits that switch optional stages.
constexpr uint32_t STAGE_OPTIONAL = 0x1, STAGE_ENABLED = 0x100;

// The blend kinds of the position part: matrices blended per vertex.
int BlendMatrices(uint32_t format)
{
    // A format with n blend weights blends n + 1 matrices, because the last weight is what the
    // others leave of 1: XYZB2 stores two weights and blends three matrices. A result of 1 selects
    // the unskinned path in Render.
    switch (format & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZB1: return 2;
    case D3DFVF_XYZB2: return 3;
    case D3DFVF_XYZB3: return 4;
    default: return 1;
    }
}

void SendWorld(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
{
    D3DMATRIX out;
    // The floats are copied as they lie, so MATRIX must keep the sixteen-float layout of
    // D3DMATRIX.
    std::memcpy(&out, matrix.m, sizeof out);
    D3D_CHECK(".\\Object", device->SetTransform(which, &out));
}

VERTEX_BUFFER* BufferOf(int card, int slot)
{
    // A card number out of range, an absent card and a slot outside the array all give null, and
    // the slot itself may be empty, so callers have one pointer to test.
    VIDEO_CARD* on = card >= 0 && card < MAX_VIDEO_CARDS ? VideoCards[card] : nullptr;
    if (!on || slot < 0 || slot >= on->VBufferArray.count) return nullptr;
    return on->VBufferArray[slot];
}

// Sub-mesh vertex ranges come from the indices they draw.
void MeasureRanges(SUB_MESH* subMeshes, int count, const uint8_t* indexData)
{
    for (int i = 0; i < count; ++i) {
        SUB_MESH& s = subMeshes[i];
        int lowest, highest;
        // Indices take two bytes each: a sub-mesh whose firstIndex is 30 starts 60 bytes into the
        // data.
        IndexRange(indexData + 2 * size_t(s.firstIndex), s.indexCount, &lowest, &highest);
        s.lowestVertex = lowest;
        // Indices running from 10 to 25 give a span of 16. An empty sub-mesh gets 0 and -1 from
        // IndexRange, so its span is 0.
        s.vertexSpan = highest - lowest + 1;
    }
}

// The ranges the bank measured when it checked the indices.
void TakeRanges(SUB_MESH* subMeshes, int count, const ENTITY_BANK::INDEX_SPAN* spans)
{
    // The spans must be in sub-mesh order, one for each of the count sub-meshes.
    for (int i = 0; i < count; ++i) {
        subMeshes[i].lowestVertex = spans[i].lowest;
        subMeshes[i].vertexSpan = spans[i].highest - spans[i].lowest + 1;
    }
}

} // namespace

// ---- OBJECT -------------------------------------------------------------------

OBJECT::OBJECT(const BANK_BLOCK& main, uint32_t record, const BANK_BLOCK& vertices, uint32_t descriptor,
               const ENTITY_BANK& bank, int index)
    : ENTITY(&main, record, bank.firstMaterial)
{
    type = ENTITY_OBJECT;
    streamed = bank.streaming;
    // The descriptor lies in the vertex block, not in main. Vertex size and format come from the
    // same bits, so they describe the same layout.
    uint32_t bits = vertices.U32(descriptor + bank_record::DESCRIPTOR_FORMAT);
    vertexSize = MeshVertexSize(bits);
    vertexFormat = MeshVertexFormat(bits);
    vertexCount = main.I32(record + RECORD_VERTEX_COUNT);
    indexCount = main.I32(record + RECORD_INDEX_COUNT);
    subMeshCount = main.I32(record + RECORD_SUBMESH_COUNT);
    // Negative counts must stop here, before the casts below turn them into huge unsigned values.
    if (vertexCount < 0 || indexCount < 0 || subMeshCount < 0) FatalError("Invalid bank data: %s", "mesh counts");

    if (subMeshCount > 0) {
        uint32_t from = main.U32(record + bank_record::ENTITY_SUBMESHES);
        // The whole table is checked against the block before the array is allocated and the
        // records are read.
        main.Check(from, uint32_t(subMeshCount), SUBMESH_SIZE, "sub-meshes");
        subMeshes = static_cast<SUB_MESH*>(Calloc(size_t(subMeshCount), sizeof(SUB_MESH)));
        int32_t first = 0;
        for (int i = 0; i < subMeshCount; ++i, from += SUBMESH_SIZE) {
            SUB_MESH& s = subMeshes[i];
            s.kind = main.U8(from + SUBMESH_KIND);
            s.kept = main.U8(from + SUBMESH_KEPT);
            s.indexCount = main.U16(from + SUBMESH_INDEX_COUNT);
            // The file stores no start index, so it is the running sum: counts of 30, 12 and 6
            // start at 0, 30 and 42.
            s.firstIndex = first;
            // The stored number counts from the bank's own first material: 2 in a bank whose
            // firstMaterial is 40 means slot 42.
            s.material = int32_t(main.U32(from + SUBMESH_MATERIAL)) + bank.firstMaterial;
            for (int b = 0; b < SUB_MESH_BONES; ++b) s.bones[b] = main.U8(from + SUBMESH_BONES + uint32_t(b));
            first += s.indexCount;
        }
        // Sub-meshes may leave indices unused but must not claim more than the mesh has, or
        // measuring and drawing would run past the index data.
        if (first > indexCount) FatalError("Invalid bank data: %s", "sub-mesh indices");
    }
    // The bank refuses counts whose data would not fit its vertex block;
    // an object built from other records must not wrap the size either.
    int64_t bytes = int64_t(vertexCount) * vertexSize + int64_t(indexCount) * 2;
    // The same limit keeps the int byte counts in Stream from overflowing, since their sum is this
    // total.
    if (bytes > INT32_MAX) FatalError("Invalid bank data: %s", "mesh size");
    memorySize = int32_t(bytes);
    vertexBufferSlot = bank.firstVertexBuffer + index;

    const uint8_t* vertexData = nullptr;
    const uint8_t* indexData = nullptr;
    if (streamed) {
        // The data stays in the file until the streaming manager reads it
        // from the positions in the descriptor.
        streamDescriptor = static_cast<uint8_t*>(Malloc(int(STREAM_DESCRIPTOR_SIZE)));
        // The object keeps its own copy, so Stream does not need the bank's vertex block.
        std::memcpy(streamDescriptor, vertices.At(descriptor, 1, STREAM_DESCRIPTOR_SIZE, "descriptor"),
                    STREAM_DESCRIPTOR_SIZE);
    } else if (vertexCount > 0 && indexCount > 0) {
        // Here the descriptor's positions are offsets into the vertex block; for a streamed mesh
        // they are positions in the file.
        vertexData = vertices.At(vertices.U32(descriptor + bank_record::DESCRIPTOR_VERTICES), uint32_t(vertexCount),
                                 uint32_t(vertexSize), "vertices");
        indexData = vertices.At(vertices.U32(descriptor + bank_record::DESCRIPTOR_INDICES), uint32_t(indexCount), 2,
                                "indices");
        // Ranges the bank has already measured save a second scan of the indices.
        if (const ENTITY_BANK::INDEX_SPAN* spans = bank.MeasuredSpans(index, subMeshCount))
            TakeRanges(subMeshes, subMeshCount, spans);
        else
            MeasureRanges(subMeshes, subMeshCount, indexData);
        rangesMeasured = true;
    }
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        VIDEO_CARD* on = VideoCards[card];
        if (!on || vertexBufferSlot < 0 || vertexBufferSlot >= on->VBufferArray.count) continue;
        // The bank put an empty buffer in the slot just before.
        if (!on->VBufferArray[vertexBufferSlot]) on->VBufferArray[vertexBufferSlot] = new VERTEX_BUFFER;
        // For a streamed mesh both data pointers are still null, so this call leaves the buffer
        // empty until Stream fills it.
        CreateBuffer(card, vertexData, indexData, bank.LentData());
    }
    playOnceMode = main.U8(record + RECORD_PLAY_ONCE_MODE);
    playOnceFlags = main.U16(record + RECORD_PLAY_ONCE_FLAGS);
}

void OBJECT::CreateBuffer(int card, const uint8_t* vertexData, const uint8_t* indexData, GRAPHICS_OBJECT* keeper)
{
    VERTEX_BUFFER* buffer = BufferOf(card, vertexBufferSlot);
    if (!buffer || vertexCount == 0 || indexCount == 0 || !vertexData || !indexData) return;
    const DEVICE_CAPS& caps = VideoCards[card]->caps;
    int matrices = BlendMatrices(vertexFormat);
    // An unskinned mesh needs only hardware transform; a skinned one also needs enough blend
    // matrices. XYZB3 needs four, so a card that blends two gets a software buffer.
    bool hardware = caps.hardwareTnl && (matrices == 1 || caps.blendMatrices >= matrices);
    buffer->CreateFrom(card, vertexCount, indexCount, vertexFormat, vertexSize, hardware, vertexData, indexData,
                       keeper);
}

MATERIAL* OBJECT::MaterialOf(const SUB_MESH& subMesh) const
{
    int slot = subMesh.material;
    // Callers treat null as a sub-mesh without a material and skip it.
    return slot >= 0 && slot < MaterialArray.count ? MaterialArray[slot] : nullptr;
}

void OBJECT::Reset()
{
    for (int i = 0; i < subMeshCount; ++i)
        if (const MATERIAL* m = MaterialOf(subMeshes[i])) m->RequestTextures();
}

void OBJECT::Render(INSTANCE* instance, int node)
{
    VIDEO_CARD* card = GetCurrentViewCard();
    if (!card || !card->device || subMeshCount == 0 || !instance || node < 0 || node >= instance->nodes.count)
        return;
    VERTEX_BUFFER* buffer =
        vertexBufferSlot >= 0 && vertexBufferSlot < card->VBufferArray.count ? card->VBufferArray[vertexBufferSlot]
                                                                             : nullptr;
    // This is the normal state of a streamed mesh that has not been read yet or has been unloaded.
    if (!buffer || buffer->GetVertexCount() == 0) return;

    IDirect3DDevice8* device = card->device;
    int matrices = BlendMatrices(vertexFormat);
    VSHADER* shader = card->GetShader(shaderIndex);
    if (matrices == 1) {
        // Render states persist on the device, so both paths set both states; otherwise a mesh
        // would inherit the mode of the one drawn before it.
        card->SetRenderState(D3DRS_VERTEXBLEND, 0);
        card->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, card->caps.hardwareTnl ? 0 : 1);
        // An unskinned mesh is placed by its node's world matrix; the skinned path below uses the
        // skin matrices of the bone nodes instead.
        SendWorld(device, D3DTS_WORLD, instance->nodes[node]->worldMatrix);
        if (shader) shader->Set(vertexFormat, instance, node);
        buffer->Select(0);
        for (int i = 0; i < subMeshCount; ++i) DrawSubMesh(card, subMeshes[i]);
        return;
    }

    // The state holds the number of stored weights, one less than the matrices: 2 for XYZB2, which
    // blends three.
    card->SetRenderState(D3DRS_VERTEXBLEND, uint32_t(matrices - 1));
    card->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, card->caps.blendMatrices < matrices ? 1 : 0);
    if (shader) shader->Set(vertexFormat, instance, node);
    buffer->Select(0);
    MATRIX identity;
    identity.Identity();
    for (int i = 0; i < subMeshCount; ++i) {
        const SUB_MESH& s = subMeshes[i];
        // Each sub-mesh has its own bones, so the matrices are sent again before each draw. Only
        // the first two to four of the eight bone bytes are used.
        for (int j = 0; j < matrices; ++j) {
            // A bone byte that names no node of this instance blends with
            // the identity instead of reading past the nodes.
            int bone = s.bones[j];
            const MATRIX& skin = bone < instance->nodes.count ? instance->nodes[bone]->skinMatrix : identity;
            SendWorld(device, D3DTS_WORLDMATRIX(j), skin);
        }
        DrawSubMesh(card, s);
    }
}

void OBJECT::DrawSubMesh(VIDEO_CARD* card, const SUB_MESH& subMesh)
{
    MATERIAL* material = MaterialOf(subMesh);
    // The sub-mesh's own material decides even in the shadow pass: where it is missing or hidden,
    // no shadow is drawn either.
    if (!material || (material->flags & MATERIAL_HIDDEN)) return;
    if (ShadowPass) {
        if (!ShadowMaterial) return;
        ShadowMaterial->Apply(-1);
    } else {
        material->Apply(vertexBufferSlot);
    }
    if (VSHADER* shader = card->GetShader(shaderIndex)) shader->Reserved();
    D3DPRIMITIVETYPE primitive;
    int count = MeshPrimitiveCount(subMesh.kind, subMesh.indexCount);
    // The material has already been applied by now, so turning ShowObjects off suppresses only the
    // draw call. Ten indices make three triangles as a list and eight as a strip; a count of 0 is
    // not sent to the device.
    if (!ShowObjects || !MeshPrimitiveType(subMesh.kind, &primitive) || count == 0) return;
    D3D_CHECK(".\\Object", card->device->DrawIndexedPrimitive(primitive, UINT(subMesh.lowestVertex),
                                                               UINT(subMesh.vertexSpan), UINT(subMesh.firstIndex),
                                                               UINT(count)));
}

void OBJECT::Release()
{
    ENTITY::Release();
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        VIDEO_CARD* on = VideoCards[card];
        if (on && vertexBufferSlot >= 0 && vertexBufferSlot < on->VBufferArray.count)
            on->VBufferArray.DeleteRange(vertexBufferSlot, 1);
    }
    Free(subMeshes);
    subMeshes = nullptr;
    // With the count at 0, the loops over sub-meshes in the other methods no longer touch the
    // freed array.
    subMeshCount = 0;
}

bool OBJECT::IsLoaded()
{
    VERTEX_BUFFER* buffer = BufferOf(0, vertexBufferSlot);
    return buffer && buffer->GetVertexCount() > 0;
}

void OBJECT::Stream(FILE_HANDLE* file)
{
    if (!file || !streamDescriptor || vertexCount == 0 || indexCount == 0) return;
    BANK_BLOCK descriptor{streamDescriptor, STREAM_DESCRIPTOR_SIZE};
    uint32_t vertexPosition = descriptor.U32(bank_record::DESCRIPTOR_VERTICES);
    uint32_t indexPosition = descriptor.U32(bank_record::DESCRIPTOR_INDICES);
    // The bank checked both ranges against its file, so the sizes fit.
    int vertexBytes = vertexCount * vertexSize;
    int indexBytes = indexCount * 2;

    // The destructor gives the read buffer back however Stream is left, so each take is paired
    // with one return.
    struct READ_BUFFER {
        uint8_t* data;
        ~READ_BUFFER() { StreamManager.GiveReadBuffer(); }
    } buffer{StreamManager.TakeReadBuffer(vertexBytes + indexBytes)};
    // A short or failed read is filled up with zeros, so nothing left in the buffer from an
    // earlier read reaches the mesh. Zeroed indices name vertex 0 and pass the check below.
    auto read = [&](uint32_t position, uint8_t* into, int bytes) {
        file->Seek(int(position), 0);
        int got = file->Read(into, bytes);
        if (got < 0) got = 0;
        if (got < bytes) std::memset(into + got, 0, size_t(bytes - got));
    };
    uint8_t* vertexData = buffer.data;
    // One buffer holds both parts, vertices first: 100 vertices of 32 bytes put the indices at
    // byte 3200.
    uint8_t* indexData = buffer.data + vertexBytes;
    read(vertexPosition, vertexData, vertexBytes);
    read(indexPosition, indexData, indexBytes);

    // The indices were not in memory when the bank was checked: one that
    // names no vertex of the mesh would make every draw read past it.
    int lowest, highest;
    IndexRange(indexData, indexCount, &lowest, &highest);
    // Indices are unsigned, so testing the highest is enough: with 100 vertices, 99 passes and 100
    // is fatal.
    if (highest >= vertexCount) FatalError("Invalid bank data: %s", "indices");
    // Streaming the mesh in again reads the same file positions, so the ranges are measured only
    // the first time.
    if (!rangesMeasured) {
        MeasureRanges(subMeshes, subMeshCount, indexData);
        rangesMeasured = true;
    }
    // The read buffer is the streaming manager's: the data is copied.
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) CreateBuffer(card, vertexData, indexData, nullptr);
}

void OBJECT::Unload()
{
    if (vertexCount == 0 || indexCount == 0) return;
    if (VERTEX_BUFFER* buffer = BufferOf(0, vertexBufferSlot)) buffer->Release();
}

bool OBJECT::IsTransparent()
{
    VERTEX_BUFFER* buffer = BufferOf(0, vertexBufferSlot);
    // A translucent buffer makes the whole mesh transparent whatever its materials say; otherwise
    // one transparent material is enough.
    if (buffer && buffer->translucent) return true;
    for (int i = 0; i < subMeshCount; ++i)
        if (MATERIAL* material = MaterialOf(subMeshes[i]); material && material->IsTransparent()) return true;
    return false;
}

bool OBJECT::HasGlow()
{
    for (int i = 0; i < subMeshCount; ++i)
        if (MATERIAL* material = MaterialOf(subMeshes[i]); material && (material->flags & MATERIAL_GLOW)) return true;
    return false;
}

void OBJECT::Transform(const MATRIX& matrix)
{
    ENTITY::Transform(matrix);
    MATRIX rotation = matrix;
    // Normals are directions and must not be moved. They are transformed with w = 1, so a
    // translation of 5 along x would otherwise turn (0, 1, 0) into (5, 1, 0).
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        VERTEX_BUFFER* buffer = BufferOf(card, vertexBufferSlot);
        if (!buffer || buffer->GetCapacity() == 0) continue;
        uint8_t* vertices = nullptr;
        // The positions and normals are read and written between Lock and Unlock; the indices stay
        // as they are, so none are asked for.
        buffer->Lock(&vertices, nullptr);
        for (int i = 0; i < buffer->GetCapacity(); ++i) {
            // A negative offset means that the vertex format lacks this part.
            if (buffer->positionOffset >= 0) {
                VECTOR position = buffer->GetPosition(i);
                position.w = 1.0f;
                position.Transform(matrix);
                buffer->SetPosition(i, position);
            }
            if (buffer->normalOffset >= 0) {
                VECTOR normal = buffer->GetNormal(i);
                normal.w = 1.0f;
                normal.Transform(rotation);
                buffer->SetNormal(i, normal);
            }
        }
        buffer->Unlock();
    }
}

void OBJECT::EnableTextureStages(bool on)
{
    for (int i = 0; i < subMeshCount; ++i) {
        MATERIAL* material = MaterialOf(subMeshes[i]);
        if (!material) continue;
        // Counting starts at 1, so the first stage keeps its state whatever is asked.
        for (int k = 1; k < material->stages.count; ++k) {
            // The word belongs to the material, so the change shows on every mesh that shares it.
            uint32_t& word = material->stages[k]->word;
            // Off turns 0x101 into 0x001, and on restores it. A word of 0x100 becomes 0 and stays
            // off, because it lacks the optional bit.
            if (!on) word &= ~STAGE_ENABLED;
            else if (word & STAGE_OPTIONAL) word |= STAGE_ENABLED;
        }
    }
}

// ---- BONE ---------------------------------------------------------------------

BONE::BONE(const BANK_BLOCK& main, uint32_t record, int firstMaterial) : ENTITY(&main, record, firstMaterial)
{
    type = ENTITY_BONE;
    // The record stores three floats a row, so the identity supplies the fourth column: 0, 0, 0,
    // 1.
    offsetMatrix.Identity();
    // Stored rows are 12 bytes apart but matrix rows are four floats apart: row 3, column 2 is
    // read from byte 268 + 36 + 8 = 312 of the record into m[14].
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            offsetMatrix.m[row * 4 + column] = main.F32(record + RECORD_BONE_OFFSET + uint32_t(row * 12 + column * 4));
}
