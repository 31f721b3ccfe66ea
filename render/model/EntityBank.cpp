/*
 * Turns the blocks of a checked model bank into entries of the global tables, and gives them back
 * again. Build adds textures first, then materials, then entities, because materials are handed
 * the first texture slot and entities the first material slot. Each step reserves one contiguous
 * range and notes its start and length in the bank. Free, the name lookups, the material animation
 * and the texture purge work from those ranges alone, so they need none of the file's blocks.
 */
#include "render/model/EntityBank.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/VideoCard.h"
#include "render/effects/Emitter.h"
#include "render/effects/HeightMap.h"
#include "render/effects/Stream.h"
#include "render/model/BankData.h"
#include "render/model/Object.h"
#include "render/model/SpatialTree.h"

#include <algorithm>
#include <strings.h>
#include <vector>

using namespace bank_header;
using namespace bank_record;

namespace {

constexpr int BANK_NAME_MATCH = 15; // bank lookups compare 15 characters

// Deletes the n slots from first that lie inside table: a bank freed after
// its table was cleared at shut-down has nothing left to give back.
template <typename T>
void DeleteSlots(SPARSE_ARRAY<T>& table, int first, int n)
{
    // A first of -1 or a count of 0 marks a range that was never added. Otherwise the end is cut
    // to the table: with first 10, n 5 and a table of 12 slots, only slots 10 and 11 are deleted.
    if (first < 0 || n <= 0) return;
    int end = std::min(first + n, table.count);
    if (end > first) table.DeleteRange(first, end - first);
}

bool InRange(int index, int first, int count)
{
    // An index of -1, meaning none, is in no range, since first must be 0 or more.
    return first >= 0 && index >= first && index < first + count;
}

} // namespace

ENTITY_BANK::~ENTITY_BANK()
{
    Free();
    FreeFileData();
}

uint32_t ENTITY_BANK::EntityRecord(int j) const
{
    // The caller must pass a j below the file's entity count and have the main block loaded.
    // Record 2 lies 736 bytes into the entity table.
    return MainBlock().U32(ENTITIES) + uint32_t(j) * ENTITY_SIZE;
}

const ENTITY_BANK::INDEX_SPAN* ENTITY_BANK::MeasuredSpans(int j, int count) const
{
    // Validate fills firstIndexSpan with -1 and replaces it only for meshes whose indices it
    // measured. If mesh 0 has 3 sub-meshes and mesh 1 has 2, their spans begin at 0 and 3, and
    // asking for 2 of mesh 1 just fits the 5 stored. The pointer goes into indexSpans, so it is
    // good only until FreeFileData.
    if (j < 0 || size_t(j) >= firstIndexSpan.size() || firstIndexSpan[size_t(j)] < 0 || count < 0) return nullptr;
    size_t first = size_t(firstIndexSpan[size_t(j)]);
    return first + size_t(count) <= indexSpans.size() ? indexSpans.data() + first : nullptr;
}

GRAPHICS_OBJECT* ENTITY_BANK::LentData() const
{
    return lentVertices;
}

void ENTITY_BANK::FreeFileData()
{
    // The spans describe indices in the vertex block, so they go together with it.
    indexSpans.clear();
    firstIndexSpan.clear();
    ::Free(mainBlock);
    // A lent block goes with the last buffer or texture that reads it.
    if (lentVertices) lentVertices->Release();
    else ::Free(vertexBlock);
    if (lentTextures) lentTextures->Release();
    else ::Free(textureBlock);
    // With the pointers cleared, a second call, such as the destructor's, releases nothing twice.
    lentVertices = lentTextures = nullptr;
    mainBlock = vertexBlock = textureBlock = nullptr;
    mainSize = vertexSize = textureSize = 0;
}

void ENTITY_BANK::Free()
{
    // Comes first, while the bank's ranges and its open file still exist.
    StreamManager.RemoveBank(this);
    DeleteSlots(EntityArray, firstEntity, entityCount);
    DeleteSlots(MaterialArray, firstMaterial, materialCount);
    for (VIDEO_CARD* card : VideoCards) {
        if (!card) continue;
        // The same start index is applied to every card, so the cards' tables must have handed out
        // the same range to this bank.
        DeleteSlots(card->TextureArray, firstTexture, textureCount);
        DeleteSlots(card->VBufferArray, firstVertexBuffer, vertexBufferCount);
    }
    // A special texture set by another bank lies outside this range and stays. These tests must
    // run before the counts are zeroed below.
    if (InRange(EnvironmentMapTexture, firstTexture, textureCount)) EnvironmentMapTexture = -1;
    if (InRange(SpecularMapTexture, firstTexture, textureCount)) SpecularMapTexture = -1;
    if (file) FileSystem.Release(file);
    file = nullptr;
    ::Free(grid);
    grid = nullptr;
    gridX = gridY = gridZ = 0;
    // Empty ranges make a repeated Free harmless, and the -1 starts let a later Build record its
    // new ranges.
    entityCount = textureCount = vertexBufferCount = materialCount = 0;
    firstEntity = firstTexture = firstVertexBuffer = firstMaterial = -1;
}

void ENTITY_BANK::Build()
{
    if (!mainBlock) return;
    // The buffers and textures read the blocks in place instead of copying
    // them; a streaming bank's blocks hold only records.
    if (!streaming && vertexBlock && !lentVertices) lentVertices = new BANK_DATA(vertexBlock);
    // Once wrapped, the block belongs to the BANK_DATA object; the null test keeps a second Build
    // from wrapping it again.
    if (!streaming && textureBlock && !lentTextures) lentTextures = new BANK_DATA(textureBlock);
    CopyGrid();
    BuildTextures();
    BuildMaterials();
    BuildEntities();
}

void ENTITY_BANK::CopyGrid()
{
    BANK_BLOCK main = MainBlock();
    gridX = main.I32(GRID_X);
    gridY = main.I32(GRID_Y);
    gridZ = main.I32(GRID_Z);
    // A grid with no height but some width or depth counts as one layer: 8, 0, 8 becomes 8 × 1 ×
    // 8, which is 64 cells and a table of 128 bytes.
    if (gridY == 0 && (gridX != 0 || gridZ != 0)) gridY = 1;
    gridOrigin = VECTOR(main.F32(GRID_ORIGIN), main.F32(GRID_ORIGIN + 4), main.F32(GRID_ORIGIN + 8));
    cellSize = VECTOR(main.F32(CELL_SIZE), main.F32(CELL_SIZE + 4), main.F32(CELL_SIZE + 8));
    // A grid whose table is absent or does not fit the block is no grid:
    // the scene reads the sizes only together with the table.
    uint64_t cells = gridX > 0 && gridY > 0 && gridZ > 0 ? uint64_t(gridX) * uint64_t(gridY) * uint64_t(gridZ) : 0;
    uint32_t table = main.U32(GRID);
    if (cells == 0 || table == 0 || !main.Holds(table, cells, 2)) {
        gridX = gridY = gridZ = 0;
        return;
    }
    // The grid is a copy, so it outlives the main block when FreeFileData drops that.
    grid = static_cast<uint16_t*>(Malloc(int(cells * 2)));
    std::memcpy(grid, main.data + table, size_t(cells) * 2);
}

void ENTITY_BANK::BuildTextures()
{
    BANK_BLOCK main = MainBlock();
    int32_t count = main.I32(TEXTURE_COUNT); // 0 when the file had no texture data
    for (VIDEO_CARD* card : VideoCards) {
        if (!card || count <= 0) continue;
        int first = card->TextureArray.Add(count);
        // The range is the bank's before anything is made in it, so that
        // Free finds whatever a failure part-way left.
        if (firstTexture < 0) {
            firstTexture = first;
            textureCount = count;
        }
        for (int i = 0; i < count; ++i) {
            TEXTURE_RECORD record =
                TEXTURE_RECORD::Read(textureBlock + uint32_t(i) * TEXTURE_RECORD_SIZE, textureBlock, textureSize);
            // Names the object that keeps the texture block alive while the texture reads it in
            // place; null for a streaming bank.
            record.keeper = lentTextures;
            card->CreateTexture(first + i, &record, streaming);
        }
    }
    int32_t environment = main.I32(ENVIRONMENT_MAP);
    int32_t specular = main.I32(SPECULAR_MAP);
    // The file's index is bank-relative: 3 with firstTexture 40 gives slot 43. A value of -1
    // leaves the global as it was, so another bank's choice stands.
    if (environment != -1 && textureCount > 0) EnvironmentMapTexture = firstTexture + environment;
    if (specular != -1 && textureCount > 0) SpecularMapTexture = firstTexture + specular;
}

void ENTITY_BANK::BuildMaterials()
{
    BANK_BLOCK main = MainBlock();
    int32_t count = main.I32(MATERIAL_COUNT);
    if (count <= 0) return;
    // The range is recorded before any material is made. For a bank without textures firstTexture
    // is still -1 here, and Validate has then set every stage's texture to -1.
    firstMaterial = MaterialArray.Add(count);
    materialCount = count;
    uint32_t records = main.U32(MATERIALS);
    for (int i = 0; i < count; ++i)
        MaterialArray[firstMaterial + i] =
            new MATERIAL(main, records + uint32_t(i) * MATERIAL_SIZE, firstMaterial, firstTexture);
}

void ENTITY_BANK::BuildEntities()
{
    BANK_BLOCK main = MainBlock();
    BANK_BLOCK vertices = VertexBlock();
    int32_t count = main.I32(ENTITY_COUNT);
    if (count <= 0) return;
    firstEntity = EntityArray.Add(count);
    entityCount = count;
    // Every slot of the range holds a buffer (empty ones for entities that
    // are not meshes), so no other owner can take a slot that Free deletes.
    for (VIDEO_CARD* card : VideoCards) {
        if (!card) continue;
        // Buffer slot j goes with entity j, so the range is as long as the entity list, not the
        // number of meshes.
        int first = card->VBufferArray.Add(count);
        if (firstVertexBuffer < 0) {
            firstVertexBuffer = first;
            vertexBufferCount = count;
        }
        for (int j = 0; j < count; ++j) card->VBufferArray[first + j] = new VERTEX_BUFFER;
    }

    for (int j = 0; j < count; ++j) {
        uint32_t record = EntityRecord(j);
        ENTITY* entity;
        switch (main.I32(record + ENTITY_TYPE)) {
        // The vertex block starts with one descriptor for each entity, mesh or not, so the mesh at
        // entity 3 finds its own at byte 60.
        case ENTITY_OBJECT: entity = new OBJECT(main, record, vertices, uint32_t(j) * DESCRIPTOR_SIZE, *this, j); break;
        case ENTITY_BONE: entity = new BONE(main, record, firstMaterial); break;
        case ENTITY_CAMERA: entity = new CAMERA(&main, record, firstMaterial); break;
        case ENTITY_LIGHT: entity = new LIGHT(&main, record, firstMaterial); break;
        case ENTITY_EMITTER: entity = new EMITTER(&main, record, firstMaterial, materialCount); break;
        case ENTITY_HEIGHTMAP: entity = new HEIGHTMAP(&main, record, firstMaterial, materialCount); break;
        default:
            // Height maps and emitters: the common entity part.
            entity = new ENTITY(&main, record, firstMaterial);
            entity->type = main.I32(record + ENTITY_TYPE);
            break;
        }
        // A built bank's tree polygons carry their longest edges.
        if (entity->tree && entity->tree->polygons.count > 0) entity->tree->MeasureEdges();
        EntityArray[firstEntity + j] = entity;
    }

    for (int j = 0; j < count; ++j) {
        uint32_t record = EntityRecord(j);
        int32_t childCount = main.I32(record + ENTITY_CHILD_COUNT);
        if (childCount <= 0) continue;
        const uint8_t* list = main.At(main.U32(record + ENTITY_CHILDREN), uint32_t(childCount), 4, "children");
        ENTITY* entity = EntityArray[firstEntity + j];
        entity->children = static_cast<int32_t*>(Malloc(childCount * 4));
        entity->childCount = childCount;
        for (int i = 0; i < childCount; ++i) {
            int32_t child;
            // Copied bytewise because the list's offset is not checked for alignment.
            std::memcpy(&child, list + 4 * i, 4);
            // Children are kept as EntityArray indices: child 4 of a bank starting at 100 becomes
            // 104. Validate has made sure that each is below the entity count.
            entity->children[i] = child + firstEntity;
        }
    }
}

int ENTITY_BANK::FindEntity(const char* name) const
{
    for (int j = 0; j < entityCount; ++j) {
        int slot = firstEntity + j;
        // The table may have been cleared before the bank, so the slot is tested against its
        // present size.
        ENTITY* entity = slot < EntityArray.count ? EntityArray[slot] : nullptr;
        // Names that differ only after the 15th character match, and the lowest slot wins.
        if (entity && strncasecmp(entity->name, name, BANK_NAME_MATCH) == 0) return slot;
    }
    return -1;
}

const char* ENTITY_BANK::MissingEntity(std::span<const char* const> names) const
{
    // The order of names decides which missing one is reported; an empty list gives null.
    for (const char* name : names)
        if (FindEntity(name) < 0) return name;
    return nullptr;
}

void ENTITY_BANK::NeedEntities(std::span<const char* const> names) const
{
    if (const char* missing = MissingEntity(names)) FatalError("ENTITY_BANK::Load(%s) - no entity %s", path, missing);
}

bool ENTITY_BANK::WantEntities(std::span<const char* const> names, const char* without) const
{
    const char* missing = MissingEntity(names);
    if (!missing) return true;
    WarnOnce(path, "%s: no entity %s; %s\n", path, missing, without);
    // Returned on each call that finds one missing, also when the warning was already given.
    return false;
}

void ENTITY_BANK::AnimateMaterials(float seconds)
{
    for (int i = 0; i < materialCount; ++i) {
        int slot = firstMaterial + i;
        // Empty slots, and slots beyond a table that has shrunk, are passed over.
        if (slot < MaterialArray.count && MaterialArray[slot]) MaterialArray[slot]->AddTime(seconds);
    }
}

void ENTITY_BANK::PurgeTextures()
{
    if (textureCount <= 0) return;
    std::vector<bool> used(size_t(textureCount), false);
    auto use = [&](int slot) {
        // The flags count from the bank's first texture: slot 43 with firstTexture 40 marks flag
        // 3. A -1 or another bank's texture marks nothing.
        if (InRange(slot, firstTexture, textureCount)) used[size_t(slot - firstTexture)] = true;
    };
    use(EnvironmentMapTexture);
    use(SpecularMapTexture);
    for (int j = 0; j < entityCount; ++j) {
        int slot = firstEntity + j;
        // The cast gives null for entities that are not meshes, which have no sub-meshes to look
        // through.
        auto* object = slot < EntityArray.count ? dynamic_cast<OBJECT*>(EntityArray[slot]) : nullptr;
        if (!object) continue;
        for (int s = 0; s < object->subMeshCount; ++s) {
            // This is an index into the whole MaterialArray, not a bank-relative one.
            int m = object->subMeshes[s].material;
            MATERIAL* material = m >= 0 && m < MaterialArray.count ? MaterialArray[m] : nullptr;
            if (!material) continue;
            for (int k = 0; k < material->stages.count; ++k) use(material->stages[k]->texture);
        }
    }
    // The slots themselves stay in the bank's range, so its indices keep their meaning and Free
    // still deletes them.
    for (VIDEO_CARD* card : VideoCards) {
        if (!card) continue;
        for (int i = 0; i < textureCount; ++i) {
            int slot = firstTexture + i;
            if (!used[size_t(i)] && slot < card->TextureArray.count && card->TextureArray[slot])
                card->TextureArray[slot]->Release();
        }
    }
}
