// Checking a loaded model bank before anything is built from it.
//
// Where the file format would have turned offsets into addresses, every
// offset is checked here, with the count and size of what is read there,
// against the block it counts from: main-block offsets from the start of the
// file, vertex and texture offsets from their own block. Indices are checked
// against what they index. Two kinds of fault are mended instead of refused,
// since files with them load as something sensible: texture references of a
// bank whose texture data is missing or that name no texture of the bank
// become -1, and a next material that names no material becomes none.
//
// A streaming bank holds only the records at the start of its vertex and
// texture blocks: the data they name stays in the file and is read later,
// so their offsets are checked against the block sizes the header states,
// and each texture's frame table is read from the file to check its sizes.
// A streamed read can then never leave its block.
#include "core/FileHandle.h"
#include "core/Memory.h"
#include "render/effects/Emitter.h"
#include "render/model/EntityBank.h"
#include "render/model/MeshFormat.h"
#include "render/model/SpatialTree.h"

#include <algorithm>
#include <vector>

using namespace bank_header;
using namespace bank_record;

namespace {

constexpr int32_t NO_TEXTURE = -1;
constexpr int32_t TRANSFORM_PRS = 0, TRANSFORM_MATRIX = 1;
constexpr uint32_t CORNER_COUNT = 8, CORNER_SIZE = 12;
constexpr uint32_t SUBMESH_SIZE = 16;
constexpr uint32_t SUBMESH_INDEX_COUNT = 2, SUBMESH_MATERIAL = 12;
constexpr uint32_t OBJECT_VERTEX_COUNT = 264, OBJECT_INDEX_COUNT = 268, OBJECT_SUBMESH_COUNT = 272;

bool IsEntityType(int32_t type)
{
    switch (type) {
    case 0: case 1: case 2: case 3: case 5: case 6: return true;
    default: return false;
    }
}

void PutI32(uint8_t* at, int32_t value)
{
    uint32_t v = uint32_t(value);
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

// The records a bank is checked with: the three blocks and the counts.
struct BANK_CHECK {
    uint8_t* mainData; // writable: mended fields are written back
    BANK_BLOCK main, vertex, texture;
    int32_t materialCount, textureCount, entityCount;
    // Streaming: the file, where the texture block starts in it, and the
    // whole blocks as the header states them (sizes only, no data).
    FILE_HANDLE* file = nullptr;
    int32_t textureDataPosition = 0;
    BANK_BLOCK storedVertex, storedTexture;
    // Where the sub-mesh spans measured on the way are kept.
    std::vector<ENTITY_BANK::INDEX_SPAN>* spans = nullptr;
    std::vector<int32_t>* firstSpan = nullptr;

    bool Tracks(int32_t count, uint32_t offset) const
    {
        if (count < 0 || !main.Holds(offset, uint32_t(count), TRACK_SIZE)) return false;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t track = offset + uint32_t(i) * TRACK_SIZE;
            int32_t keys = main.I32(track + TRACK_KEY_COUNT);
            uint32_t keySize = main.I32(track + TRACK_CHANNEL) == MATRIX_CHANNEL ? MATRIX_KEY_SIZE : SCALAR_KEY_SIZE;
            if (keys < 0 || !main.Holds(main.U32(track + TRACK_KEYS), uint32_t(keys), keySize)) return false;
        }
        return true;
    }

    // A texture reference that names no texture of the bank becomes none.
    void MendTexture(uint32_t at) const
    {
        int32_t texture = main.I32(at);
        if (texture != NO_TEXTURE && (texture < 0 || texture >= textureCount)) PutI32(mainData + at, NO_TEXTURE);
    }

    bool Material(uint32_t record) const
    {
        int32_t stageCount = main.I32(record + MATERIAL_STAGE_COUNT);
        uint32_t stages = main.U32(record + MATERIAL_STAGES);
        if (stageCount < 0 || !main.Holds(stages, uint32_t(stageCount), STAGE_SIZE)) return false;
        for (int32_t i = 0; i < stageCount; ++i) {
            uint32_t stage = stages + uint32_t(i) * STAGE_SIZE;
            if (!Tracks(main.I32(stage + STAGE_TRACK_COUNT), main.U32(stage + STAGE_TRACKS))) return false;
            MendTexture(stage + STAGE_TEXTURE);
        }
        uint32_t next = main.U32(record + MATERIAL_NEXT);
        if (next >= uint32_t(materialCount)) PutI32(mainData + record + MATERIAL_NEXT, 0);
        return Tracks(main.I32(record + MATERIAL_TRACK_COUNT), main.U32(record + MATERIAL_TRACKS));
    }

    bool Texture(int32_t index) const
    {
        uint32_t record = uint32_t(index) * TEXTURE_RECORD_SIZE;
        uint32_t frames = texture.U8(record + TEXTURE_FRAMES);
        if (frames == 0) frames = 1;
        uint32_t table = texture.U32(record + TEXTURE_FRAME_TABLE);
        if (file) return StreamedTexture(record, frames, table);
        if (!texture.Holds(table, frames, FRAME_ENTRY_SIZE)) return false;
        for (uint32_t f = 0; f < frames; ++f) {
            uint32_t entry = table + f * FRAME_ENTRY_SIZE;
            if (!texture.Holds(texture.U32(entry), texture.U32(entry + 4), 1)) return false;
        }
        return true;
    }

    // A streamed texture reads its frame table and then the data size of
    // its frames in one piece, and finds each frame by the sizes in the
    // table: both must lie in the texture block.
    bool StreamedTexture(uint32_t record, uint32_t frames, uint32_t table) const
    {
        uint32_t dataSize = texture.U32(record + TEXTURE_DATA_SIZE);
        uint64_t tableBytes = uint64_t(frames) * FRAME_ENTRY_SIZE;
        if (!storedTexture.Holds(table, 1, tableBytes + dataSize)) return false;
        uint8_t entries[255 * FRAME_ENTRY_SIZE];
        file->Seek(textureDataPosition + int32_t(table), 0);
        if (file->Read(entries, int(tableBytes)) != int(tableBytes)) return false;
        uint64_t sum = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            const uint8_t* size = entries + f * FRAME_ENTRY_SIZE + 4;
            sum += uint32_t(size[0]) | uint32_t(size[1]) << 8 | uint32_t(size[2]) << 16 | uint32_t(size[3]) << 24;
        }
        return sum <= dataSize;
    }

    bool Mesh(uint32_t record, int32_t j) const
    {
        int32_t vertexCount = main.I32(record + OBJECT_VERTEX_COUNT);
        int32_t indexCount = main.I32(record + OBJECT_INDEX_COUNT);
        int32_t subMeshCount = main.I32(record + OBJECT_SUBMESH_COUNT);
        uint32_t subMeshes = main.U32(record + ENTITY_SUBMESHES);
        if (vertexCount < 0 || indexCount < 0 || subMeshCount < 0) return false;
        if (!main.Holds(subMeshes, uint32_t(subMeshCount), SUBMESH_SIZE)) return false;
        int64_t indicesUsed = 0;
        for (int32_t i = 0; i < subMeshCount; ++i) {
            uint32_t subMesh = subMeshes + uint32_t(i) * SUBMESH_SIZE;
            indicesUsed += main.U16(subMesh + SUBMESH_INDEX_COUNT);
            if (main.U32(subMesh + SUBMESH_MATERIAL) >= uint32_t(materialCount)) return false;
        }
        if (indicesUsed > indexCount) return false;

        uint32_t descriptor = uint32_t(j) * DESCRIPTOR_SIZE;
        int vertexSize = MeshVertexSize(vertex.U32(descriptor + DESCRIPTOR_FORMAT));
        // The indices of a streamed mesh are checked when they are read.
        const BANK_BLOCK& data = file ? storedVertex : vertex;
        // The object's sizes are 32-bit: counts whose data could not lie in
        // the vertex block are refused here, before anything multiplies
        // them, also for a mesh that makes no buffer.
        if (uint64_t(vertexCount) * uint64_t(vertexSize) + uint64_t(indexCount) * 2 > data.size) return false;
        if (vertexCount == 0 || indexCount == 0) return true; // no buffer is made

        uint32_t vertices = vertex.U32(descriptor + DESCRIPTOR_VERTICES);
        uint32_t indices = vertex.U32(descriptor + DESCRIPTOR_INDICES);
        if (vertexSize == 0 || !data.Holds(vertices, uint32_t(vertexCount), uint32_t(vertexSize))) return false;
        if (!data.Holds(indices, uint32_t(indexCount), 2)) return false;
        if (file) return true;
        return IndicesFit(vertex.data + indices, indexCount, vertexCount, subMeshes, subMeshCount, j);
    }

    // True when every index names a vertex of the mesh. The sub-meshes'
    // spans are kept as they are measured: together with the indices past
    // the last sub-mesh they cover the whole list, which is read only here.
    bool IndicesFit(const uint8_t* list, int32_t indexCount, int32_t vertexCount, uint32_t subMeshes,
                    int32_t subMeshCount, int32_t j) const
    {
        (*firstSpan)[size_t(j)] = int32_t(spans->size());
        int32_t used = 0, highest = -1;
        for (int32_t i = 0; i < subMeshCount; ++i) {
            int32_t count = main.U16(subMeshes + uint32_t(i) * SUBMESH_SIZE + SUBMESH_INDEX_COUNT);
            ENTITY_BANK::INDEX_SPAN span;
            IndexRange(list + 2 * size_t(used), count, &span.lowest, &span.highest);
            spans->push_back(span);
            highest = std::max(highest, span.highest);
            used += count;
        }
        int lowest, rest;
        IndexRange(list + 2 * size_t(used), indexCount - used, &lowest, &rest);
        return std::max(highest, rest) < vertexCount;
    }

    bool HeightMap(uint32_t record) const
    {
        int32_t width = main.I32(record + HEIGHTMAP_WIDTH);
        int32_t height = main.I32(record + HEIGHTMAP_HEIGHT);
        if (width < 0 || height < 0) return false;
        uint64_t samples = (uint64_t(width) + 1) * (uint64_t(height) + 1);
        return main.Holds(main.U32(record + ENTITY_HEIGHT_SAMPLES), samples, HEIGHT_SAMPLE_SIZE);
    }

    bool Entity(uint32_t record, int32_t j) const
    {
        int32_t type = main.I32(record + ENTITY_TYPE);
        if (!IsEntityType(type)) return false;
        int32_t kind = main.I32(record + ENTITY_TRANSFORM_KIND);
        if (kind != TRANSFORM_PRS && kind != TRANSFORM_MATRIX) FatalError("Unknown transform type");

        int32_t childCount = main.I32(record + ENTITY_CHILD_COUNT);
        uint32_t children = main.U32(record + ENTITY_CHILDREN);
        if (childCount < 0 || !main.Holds(children, uint32_t(childCount), 4)) return false;
        for (int32_t i = 0; i < childCount; ++i) {
            int32_t child = main.I32(children + uint32_t(i) * 4);
            if (child < 0 || child >= entityCount) return false;
        }
        uint32_t corners = main.U32(record + ENTITY_CORNERS);
        if (corners && !main.Holds(corners, CORNER_COUNT, CORNER_SIZE)) return false;
        if (!Tracks(main.I32(record + ENTITY_TRACK_COUNT), main.U32(record + ENTITY_TRACKS))) return false;

        if (type == 0 && !Mesh(record, j)) return false;
        if (type == 5 && !HeightMap(record)) return false;
        if (type == ENTITY_EMITTER && !EMITTER::RecordFits(main, record)) return false;
        return !SPATIALTREE::InRecord(main, record) || SPATIALTREE::Validate(main, record);
    }

    // Every entity is the child of at most one other, and following parents
    // from any entity ends at a root: the child lists form a forest, so
    // walking a hierarchy ends.
    bool Forest(uint32_t entities) const
    {
        std::vector<int32_t> parent(size_t(entityCount), -1);
        for (int32_t j = 0; j < entityCount; ++j) {
            uint32_t record = entities + uint32_t(j) * ENTITY_SIZE;
            int32_t childCount = main.I32(record + ENTITY_CHILD_COUNT);
            uint32_t children = main.U32(record + ENTITY_CHILDREN);
            for (int32_t i = 0; i < childCount; ++i) {
                int32_t child = main.I32(children + uint32_t(i) * 4);
                if (parent[size_t(child)] != -1) return false;
                parent[size_t(child)] = j;
            }
        }
        // 0 unvisited, 1 on the path being walked, 2 known to end at a root.
        std::vector<uint8_t> state(size_t(entityCount), 0);
        std::vector<int32_t> path;
        for (int32_t j = 0; j < entityCount; ++j) {
            path.clear();
            int32_t at = j;
            while (at != -1 && state[size_t(at)] == 0) {
                state[size_t(at)] = 1;
                path.push_back(at);
                at = parent[size_t(at)];
            }
            if (at != -1 && state[size_t(at)] == 1) return false;
            for (int32_t visited : path) state[size_t(visited)] = 2;
        }
        return true;
    }
};

} // namespace

bool ENTITY_BANK::Validate(FILE_HANDLE* from)
{
    BANK_CHECK check{mainBlock, MainBlock(), VertexBlock(), TextureBlock(), 0, 0, 0, nullptr, 0, {}, {}, nullptr, nullptr};
    if (streaming) {
        check.file = from;
        check.textureDataPosition = textureDataPosition;
        check.storedVertex = {nullptr, storedVertexSize};
        check.storedTexture = {nullptr, storedTextureSize};
    }
    const BANK_BLOCK& main = check.main;
    check.materialCount = main.I32(MATERIAL_COUNT);
    check.textureCount = textureBlock ? main.I32(TEXTURE_COUNT) : 0;
    check.entityCount = main.I32(ENTITY_COUNT);
    if (check.materialCount < 0 || check.textureCount < 0 || check.entityCount < 0) return false;
    // A bank whose texture data is missing loads as a bank without textures.
    PutI32(mainBlock + TEXTURE_COUNT, check.textureCount);
    check.MendTexture(ENVIRONMENT_MAP);
    check.MendTexture(SPECULAR_MAP);

    uint32_t materials = main.U32(MATERIALS);
    uint32_t entities = main.U32(ENTITIES);
    if (!main.Holds(materials, uint32_t(check.materialCount), MATERIAL_SIZE)) return false;
    if (!main.Holds(entities, uint32_t(check.entityCount), ENTITY_SIZE)) return false;
    for (int32_t i = 0; i < check.materialCount; ++i)
        if (!check.Material(materials + uint32_t(i) * MATERIAL_SIZE)) return false;

    if (uint64_t(check.textureCount) * TEXTURE_RECORD_SIZE > textureSize) return false;
    for (int32_t i = 0; i < check.textureCount; ++i)
        if (!check.Texture(i)) return false;

    if (uint64_t(check.entityCount) * DESCRIPTOR_SIZE > vertexSize) return false;
    firstIndexSpan.assign(size_t(check.entityCount), -1);
    check.spans = &indexSpans;
    check.firstSpan = &firstIndexSpan;
    for (int32_t j = 0; j < check.entityCount; ++j)
        if (!check.Entity(entities + uint32_t(j) * ENTITY_SIZE, j)) return false;
    return check.Forest(entities);
}
