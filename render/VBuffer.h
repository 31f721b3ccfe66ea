#pragma once
// A vertex buffer with an optional 16-bit index buffer on one video card,
// with the positions of its vertex elements so that single elements can be
// read and written.
#include "core/Vector.h"
#include "platform/Graphics.h"

#include <atomic>
#include <cstdint>


class VERTEX_BUFFER {
public:
    VERTEX_BUFFER() = default;
    ~VERTEX_BUFFER() { Release(); }
    VERTEX_BUFFER(const VERTEX_BUFFER&) = delete;
    VERTEX_BUFFER& operator=(const VERTEX_BUFFER&) = delete;

    void Create(int card, int vertices, int indices, uint32_t fvf, int stride, bool managed);
    // Create and Fill in one: the buffers are made with their contents
    // (both arrays must be given). With a keeper they read the arrays in
    // place, holding a reference to it, until they are first locked.
    void CreateFrom(int card, int vertices, int indices, uint32_t fvf, int stride, bool managed,
                    const void* vertexData, const void* indexData, GRAPHICS_OBJECT* keeper);
    // Copies both arrays in (the buffer must have indices). Completes the
    // buffer: from here on it counts as loaded.
    void Fill(const void* vertexData, const void* indexData);
    void Lock(uint8_t** vertexData, uint16_t** indexData); // either may be null
    // Completes the buffer as Fill does when vertices were locked.
    void Unlock();
    void Select(int stream);
    void Release();

    // Element access on locked vertices.
    VECTOR GetPosition(int i) const;
    VECTOR GetNormal(int i) const;
    uint32_t GetColour(int i) const;
    void GetUV(int i, float* u, float* v) const;
    void SetPosition(int i, const VECTOR& position);
    void SetNormal(int i, const VECTOR& normal);

    // The vertex count once the data is complete, 0 before: the streaming
    // thread creates and fills buffers while the main thread draws, and a
    // buffer counts as loaded only once its vertices are all there.
    int GetVertexCount() const { return vertexCount.load(std::memory_order_acquire); }
    int GetIndexCount() const { return indexCount; }
    int GetCapacity() const { return capacity; }

    std::atomic<int32_t> vertexCount{0};
    int32_t indexCount = 0;
    uint32_t fvf = 0;
    int32_t stride = 0;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    bool verticesLocked = false, indicesLocked = false;
    uint8_t* lockedVertices = nullptr;
    uint16_t* lockedIndices = nullptr;
    bool translucent = false;
    int32_t positionOffset = -1, normalOffset = -1, pointSizeOffset = -1;
    int32_t diffuseOffset = -1, specularOffset = -1, uvOffset = -1;

private:
    // The sizes and where each element of a vertex lies.
    void Describe(int vertices, int indices, uint32_t fvf, int stride);
    // Notes whether any vertex is translucent and publishes the vertex count.
    void Complete(const void* vertexData);
    const float* Element(int i, int offset) const;
    int32_t capacity = 0; // vertices the buffer holds
};
