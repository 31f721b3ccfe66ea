#include "render/model/MeshFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// One part of a vertex: the descriptor bit that asks for it, its bytes and
// its flexible-format flag.
struct VERTEX_PART {
    uint32_t bit;
    int size;
    uint32_t format;
};
// The position part: the first of these that is set.
const VERTEX_PART PositionParts[] = {
    {MESH_XYZB1, 16, D3DFVF_XYZB1}, {MESH_XYZB2, 20, D3DFVF_XYZB2},
    {MESH_XYZB3, 24, D3DFVF_XYZB3}, {MESH_XYZ, 12, D3DFVF_XYZ},
};
// Parts added to it.
const VERTEX_PART ExtraParts[] = {
    {MESH_NORMAL, 12, D3DFVF_NORMAL}, {MESH_DIFFUSE, 4, D3DFVF_DIFFUSE},
    {MESH_TEX1, 8, D3DFVF_TEX1}, {MESH_TEX2, 16, D3DFVF_TEX2}, {MESH_TEX3, 24, D3DFVF_TEX3},
};

const VERTEX_PART* PositionPart(uint32_t bits)
{
    for (const VERTEX_PART& part : PositionParts)
        if (bits & part.bit) return &part;
    return nullptr;
}

} // namespace

int MeshVertexSize(uint32_t bits)
{
    const VERTEX_PART* position = PositionPart(bits);
    int size = position ? position->size : 0;
    for (const VERTEX_PART& part : ExtraParts)
        if (bits & part.bit) size += part.size;
    return size;
}

uint32_t MeshVertexFormat(uint32_t bits)
{
    const VERTEX_PART* position = PositionPart(bits);
    uint32_t format = position ? position->format : 0;
    for (const VERTEX_PART& part : ExtraParts)
        if (bits & part.bit) format |= part.format;
    return format;
}

bool MeshPrimitiveType(int32_t kind, D3DPRIMITIVETYPE* type)
{
    switch (kind) {
    case MESH_TRIANGLE_LIST:
    case MESH_TRIANGLE_LIST_TOO: *type = D3DPT_TRIANGLELIST; return true;
    case MESH_TRIANGLE_STRIP: *type = D3DPT_TRIANGLESTRIP; return true;
    case MESH_TRIANGLE_FAN: *type = D3DPT_TRIANGLEFAN; return true;
    case MESH_LINE_LIST: *type = D3DPT_LINELIST; return true;
    default: return false;
    }
}

int MeshPrimitiveCount(int32_t kind, int indexCount)
{
    switch (kind) {
    case MESH_TRIANGLE_LIST:
    case MESH_TRIANGLE_LIST_TOO: return indexCount / 3;
    case MESH_TRIANGLE_STRIP:
    case MESH_TRIANGLE_FAN: return indexCount >= 3 ? indexCount - 2 : 0;
    case MESH_LINE_LIST: return indexCount / 2;
    default: return 0;
    }
}

namespace {

// Written to vectorise: every mesh's indices are scanned twice per load
// (checked, then measured per sub-mesh).
inline void IndexRangeBody(const uint8_t* data, int count, uint16_t* lowest, uint16_t* highest)
{
    uint16_t low = 0xFFFF, high = 0;
    for (int i = 0; i < count; ++i) {
        uint16_t index;
        std::memcpy(&index, data + 2 * size_t(i), 2);
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    *lowest = low;
    *highest = high;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen indices a step with unsigned 16-bit minimum and maximum, which
// the base instruction set lacks.
__attribute__((target("avx2"))) void IndexRangeAvx2(const uint8_t* data, int count, uint16_t* lowest,
                                                    uint16_t* highest)
{
    IndexRangeBody(data, count, lowest, highest);
}
#endif

} // namespace

void IndexRange(const uint8_t* data, int count, int* lowest, int* highest)
{
    uint16_t low, high;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) IndexRangeAvx2(data, count, &low, &high);
    else IndexRangeBody(data, count, &low, &high);
#else
    IndexRangeBody(data, count, &low, &high);
#endif
    *lowest = count > 0 ? low : 0;
    *highest = count > 0 ? high : -1;
}
