#pragma once
// The vertex format bits of a mesh's vertex descriptor and the primitive
// kinds of its sub-meshes, as the model file stores them, and what they
// become on the device.
#include "platform/Graphics.h"

#include <cstdint>

enum : uint32_t {
    MESH_XYZ = 0x1, MESH_XYZB1 = 0x2, MESH_XYZB2 = 0x4, MESH_XYZB3 = 0x8,
    MESH_NORMAL = 0x10, MESH_DIFFUSE = 0x20,
    MESH_TEX1 = 0x100, MESH_TEX2 = 0x200, MESH_TEX3 = 0x400,
};

// Bytes per vertex. The position part is the first of XYZB1, XYZB2, XYZB3,
// XYZ that is set (none: no position bytes); the other bits add to it.
int MeshVertexSize(uint32_t bits);
// The flexible vertex format of the same bits.
uint32_t MeshVertexFormat(uint32_t bits);

// Sub-mesh primitive kinds.
enum : int32_t {
    MESH_TRIANGLE_LIST = 0, MESH_TRIANGLE_STRIP = 1, MESH_TRIANGLE_FAN = 2, MESH_TRIANGLE_LIST_TOO = 3,
    MESH_LINE_LIST = 4,
};
// The device primitive of a kind; false for kinds that draw nothing.
bool MeshPrimitiveType(int32_t kind, D3DPRIMITIVETYPE* type);
// Primitives that index count indices make in a kind; 0 for kinds that
// draw nothing and for strips and fans of fewer than three indices.
int MeshPrimitiveCount(int32_t kind, int indexCount);

// The lowest and highest of count 16-bit little-endian indices at data
// (0 and -1 for none).
void IndexRange(const uint8_t* data, int count, int* lowest, int* highest);
