#pragma once
// User polygon lists: entities whose geometry their owner rewrites every
// frame (the water surface, shadow receivers, particle trails, terrain).
// Each list owns one vertex buffer slot on the first video card and one
// material in MaterialArray, and carries its own world matrix. Lists are
// owned by other objects and are not put into EntityArray.
//
// Every writer follows one cycle each frame: Clear, take a write pointer,
// write whole vertices (and indices) within the capacity, publish the end
// with SetWritePointer (SetIndexWritePointer), draw. Drawing unlocks the
// buffer; the next write pointer locks it again. Counts survive drawing.
#include "core/Matrix.h"
#include "render/Entity.h"

#include <cstdint>

class VERTEX_BUFFER;

// Vertex format bits of a list. Whatever the order of the bits, the
// elements lie in memory in Direct3D order: position, normal, point size,
// diffuse, texture coordinates.
constexpr uint32_t UPL_DIFFUSE = 0x01;
constexpr uint32_t UPL_NORMAL = 0x02;
constexpr uint32_t UPL_POSITION = 0x04;
constexpr uint32_t UPL_UV1 = 0x08;
constexpr uint32_t UPL_UV2 = 0x10;       // only when UPL_UV1 is not set
constexpr uint32_t UPL_POINT_SIZE = 0x20;

// The Direct3D vertex format and the bytes per vertex of the format bits.
uint32_t UplVertexFormat(uint32_t flags);
int UplStride(uint32_t flags);

class UPL : public ENTITY {
public:
    ~UPL() override;

    // Ignores the instance and node: applies the list's material and draws.
    void Render(INSTANCE* instance, int node) override { (void)instance; (void)node; }
    // Gives the material slot and the buffer slot back; a second run finds
    // both gone and changes nothing.
    void Release() override;

    virtual void Clear() = 0;
    virtual int GetVertexCount() { return vertexCount; }
    virtual int GetIndexCount() = 0;
    // The world matrix to the current view's card.
    virtual void ApplyWorldMatrix();
    // Draws what was written with whatever material the caller applied.
    virtual void Draw() {}

    // Locks the vertices when they are not locked; the address of the next
    // vertex to write.
    uint8_t* GetVertexWritePointer();
    // The same lock; the first vertex.
    uint8_t* GetVertexBase();
    // Vertex count = whole vertices between the base and end.
    void SetWritePointer(const uint8_t* end);
    bool IsInBuffer(const uint8_t* pointer) const;
    // The translucent flag of the list's buffer on every card.
    void SetVertexAlpha(bool on);

    int32_t capacity = 0;
    int32_t bufferSlot = -1;         // in VideoCards[0]->VBufferArray
    uint8_t* vertexBase = nullptr;   // the locked vertices; null until the first lock
    int32_t vertexCount = 0;
    int32_t stride = 0;
    uint32_t vertexFlags = 0;        // UPL_* bits
    uint32_t fvf = 0;
    int32_t vertexShader = 0;        // the card's default shader
    MATRIX worldMatrix;              // identity at construction
    int32_t material = -1;           // in MaterialArray

protected:
    // Takes a buffer slot on the first card (fatal without one) and a
    // material slot with a default material; the buffer itself is made by
    // CreateBuffer.
    UPL(uint32_t flags, int vertexCapacity);
    void CreateBuffer(int indexCapacity);
    // The list's buffer on the first card, null once released.
    VERTEX_BUFFER* OwnBuffer() const;
    // The buffer to draw from: the list's own, when the current view draws
    // on the first card. A list lives on the first card only; the same slot
    // on another card belongs to something else.
    VERTEX_BUFFER* DrawBuffer() const;
    // The shared start of every kind's Draw: vertex blending off, the world
    // matrix and the list's shader with its format.
    void SetDrawState();
    void ApplyMaterial();
};

// A triangle list.
class UPL_NON_INDEXED : public UPL {
public:
    UPL_NON_INDEXED(uint32_t flags, int vertexCapacity);
    ~UPL_NON_INDEXED() override { Release(); }

    void Render(INSTANCE* instance, int node) override;
    void Clear() override { vertexCount = 0; }
    int GetIndexCount() override; // fatal: the list has no indices
    void Draw() override;
    // Fatal unless n more vertices at writePointer stay strictly below the
    // capacity.
    void CheckOverflow(int n, const uint8_t* writePointer) const;
};

// Point sprites.
class UPL_SPRITES : public UPL {
public:
    UPL_SPRITES(uint32_t flags, int vertexCapacity);
    ~UPL_SPRITES() override { Release(); }

    void Render(INSTANCE* instance, int node) override;
    void Clear() override { vertexCount = 0; }
    int GetIndexCount() override; // fatal: the list has no indices
    void Draw() override;
    void CheckOverflow(int n, const uint8_t* writePointer) const;
};

// An indexed triangle list with 16-bit indices.
class UPL_INDEXED : public UPL {
public:
    UPL_INDEXED(uint32_t flags, int vertexCapacity, int indexCapacity);
    ~UPL_INDEXED() override { Release(); }

    void Render(INSTANCE* instance, int node) override;
    void Clear() override;
    int GetIndexCount() override { return indexCount; }
    void Draw() override;
    // Locks the indices when they are not locked; the next index to write.
    virtual uint16_t* GetIndexWritePointer();
    virtual void SetIndexWritePointer(const uint16_t* end);
    // Fatal when the vertices or the indices written up to each non-null
    // pointer and the n more would exceed the capacity (reaching it is
    // allowed).
    void CheckOverflow(int vertices, const uint8_t* vertexPointer, int indices, const uint16_t* indexPointer) const;

    int32_t indexCapacity = 0;
    int32_t indexCount = 0;
    uint16_t* indexBase = nullptr;   // the locked indices; null until locked
};

// An indexed triangle strip.
class UPL_INDEXED_STRIP : public UPL_INDEXED {
public:
    UPL_INDEXED_STRIP(uint32_t flags, int vertexCapacity, int indexCapacity);
    ~UPL_INDEXED_STRIP() override { Release(); }

    void Draw() override;
};
