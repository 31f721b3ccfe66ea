#pragma once
// Meshes and bones of model banks.
//
// OBJECT (entity type 0) is an indexed vertex buffer on every video card,
// cut into sub-meshes that each have one material, one primitive kind and,
// for skinned meshes, up to four bone nodes whose matrices blend the
// vertices. BONE (type 1) carries the offset matrix that turns a bone node's
// world matrix into the matrix a skinned sub-mesh uses.
#include "core/Matrix.h"
#include "render/Entity.h"

#include <cstdint>

class ENTITY_BANK;
class GRAPHICS_OBJECT;
class MATERIAL;
class VIDEO_CARD;

constexpr int SUB_MESH_BONES = 8;

struct SUB_MESH {
    int32_t kind;        // primitive kind (MeshFormat.h)
    uint16_t kept;       // carried from the file, not read by the engine
    uint16_t indexCount;
    int32_t firstIndex;  // the index counts of the sub-meshes before it
    int32_t material;    // MaterialArray slot
    int32_t lowestVertex;
    int32_t vertexSpan;  // highest vertex used - lowest + 1
    uint8_t bones[SUB_MESH_BONES]; // instance node indices
};

// Casters draw with this material while ShadowPass is set; the projected
// shadows own it. Null: casters draw nothing in the shadow pass.
extern MATERIAL* ShadowMaterial;

class OBJECT : public ENTITY {
public:
    // From entity record at offset record in main and the record's vertex
    // descriptor at offset descriptor in the bank's vertex block, as entity
    // index in the bank. Makes the vertex buffer of every video card in the
    // slot bank.firstVertexBuffer + index, in the empty buffer the bank put
    // there (or a new one in an empty slot).
    OBJECT(const BANK_BLOCK& main, uint32_t record, const BANK_BLOCK& vertices, uint32_t descriptor,
           const ENTITY_BANK& bank, int index);

    // Draws node of instance on the current view's card.
    void Render(INSTANCE* instance, int node) override;
    // The base release, then every card's buffer in the object's slot and
    // the sub-meshes.
    void Release() override;
    // Asks the streaming manager for the textures of every sub-mesh's
    // material; it runs whenever the mesh is requested.
    void Reset() override;
    // True when the first card's buffer holds vertices.
    bool IsLoaded() override;
    // Streaming thread's step: reads the vertex and index data from the
    // positions of the stream descriptor in file and fills the buffer of
    // every card. Indices that name no vertex of the mesh are fatal.
    void Stream(FILE_HANDLE* file) override;
    // Empties the first card's buffer (the buffer object stays).
    void Unload() override;
    bool IsTransparent() override;
    bool HasGlow() override;
    // Moves the mesh itself: positions as points and normals by the 3 × 3
    // part, on every card, for every instance.
    void Transform(const MATRIX& matrix) override;
    // Off clears the enable bit of every texture stage after the first of
    // the sub-mesh materials; on sets it again on the stages that are
    // optional.
    void EnableTextureStages(bool on);

    // Makes the buffer of card with the vertex and index data; nothing
    // without vertices or indices or without the card. With a keeper the
    // buffer reads the data in place (see BANK_DATA), without one it copies.
    void CreateBuffer(int card, const uint8_t* vertexData, const uint8_t* indexData, GRAPHICS_OBJECT* keeper);

    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    int32_t subMeshCount = 0;
    SUB_MESH* subMeshes = nullptr; // owned (Malloc)
    int32_t vertexSize = 0;
    uint32_t vertexFormat = 0;
    int32_t shaderIndex = 0;       // the default shader
    int32_t vertexBufferSlot = -1;
    uint8_t playOnceMode = 0;
    uint16_t playOnceFlags = 0;

private:
    // The sub-mesh vertex ranges are known (a streamed mesh learns them
    // with its first data).
    bool rangesMeasured = false;

    void DrawSubMesh(VIDEO_CARD* card, const SUB_MESH& subMesh);
    MATERIAL* MaterialOf(const SUB_MESH& subMesh) const;
};

class BONE : public ENTITY {
public:
    BONE(const BANK_BLOCK& main, uint32_t record, int firstMaterial = 0);
    void Render(INSTANCE* instance, int node) override { (void)instance; (void)node; }
    void Release() override { ENTITY::Release(); }

    MATRIX offsetMatrix;
};
