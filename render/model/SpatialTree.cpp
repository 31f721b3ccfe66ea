#include "render/model/SpatialTree.h"

#include "render/model/MeshFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

using namespace spatial_record;

namespace {

constexpr int32_t NO_NODE = -1;

// A node link is -1 (none) or the index of a node that exists.
bool IsNodeLink(int32_t link, int32_t nodeCount)
{
    return link == NO_NODE || (link >= 0 && link < nodeCount);
}

int32_t I32At(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// node: a record inside the block (checked by the caller).
bool NodeIsValid(const BANK_BLOCK& block, const uint8_t* node, int32_t nodeCount, int polygonCount)
{
    int32_t listCount = I32At(node + NODE_POLYGON_COUNT);
    if (listCount > 0) {
        uint32_t list = uint32_t(I32At(node + NODE_POLYGON_LIST));
        if (!block.Holds(list, uint64_t(listCount), POLYGON_INDEX_SIZE)) return false;
        // The list is checked whole through its highest entry: a level's
        // leaves name every polygon of its ground.
        int lowest, highest;
        IndexRange(block.data + list, listCount, &lowest, &highest);
        if (highest >= polygonCount) return false;
    }
    for (int i = 0; i < SPATIALTREE_CHILDREN; ++i)
        if (!IsNodeLink(I32At(node + NODE_CHILDREN + i * 4), nodeCount)) return false;
    for (int i = 0; i < SPATIALTREE_NEIGHBOURS; ++i)
        if (!IsNodeLink(I32At(node + NODE_NEIGHBOURS + i * 4), nodeCount)) return false;
    return true;
}

SPATIALTREE_NODE* Link(ARRAY<SPATIALTREE_NODE*>& nodes, int32_t index)
{
    return IsNodeLink(index, nodes.count) && index != NO_NODE ? nodes[index] : nullptr;
}

// The highest vertex index of the polygon records (three corners and a
// packed word each), one word at a time so that the loop vectorises.
uint16_t HighestCorner(const uint8_t* polygons, int count)
{
    uint16_t highest = 0;
    for (int i = 0; i < count; ++i, polygons += POLYGON_SIZE) {
        uint16_t a, b, c;
        std::memcpy(&a, polygons, 2);
        std::memcpy(&b, polygons + 2, 2);
        std::memcpy(&c, polygons + 4, 2);
        highest = a > highest ? a : highest;
        highest = b > highest ? b : highest;
        highest = c > highest ? c : highest;
    }
    return highest;
}

// A squared length (never NaN, perhaps infinite) in whole units, held to a
// byte.
constexpr float MAX_EDGE_UNITS = 255.0f;

uint8_t EdgeUnits(float squared)
{
    return uint8_t(std::min(std::sqrt(squared), MAX_EDGE_UNITS));
}

} // namespace

bool SPATIALTREE::InRecord(const BANK_BLOCK& block, uint32_t record)
{
    return block.I32(record + NODE_COUNT) != 0 || block.U16(record + POLYGON_COUNT) != 0;
}

bool SPATIALTREE::Validate(const BANK_BLOCK& block, uint32_t record)
{
    int32_t nodeCount = block.I32(record + NODE_COUNT);
    int vertexCount = block.U16(record + VERTEX_COUNT);
    int polygonCount = block.U16(record + POLYGON_COUNT);
    uint32_t nodes = block.U32(record + NODES);
    uint32_t vertices = block.U32(record + VERTICES);
    uint32_t values = block.U32(record + VERTEX_VALUES);
    uint32_t polygons = block.U32(record + POLYGONS);
    if (nodeCount < 0) return false;
    if (!block.Holds(nodes, uint64_t(nodeCount), NODE_SIZE)) return false;
    if (!block.Holds(vertices, uint64_t(vertexCount), VERTEX_SIZE)) return false;
    if (values && !block.Holds(values, uint64_t(vertexCount), VERTEX_VALUE_SIZE)) return false;
    if (!block.Holds(polygons, uint64_t(polygonCount), POLYGON_SIZE)) return false;

    if (polygonCount > 0 && HighestCorner(block.data + polygons, polygonCount) >= vertexCount) return false;
    for (int32_t i = 0; i < nodeCount; ++i)
        if (!NodeIsValid(block, block.data + nodes + uint32_t(i) * NODE_SIZE, nodeCount, polygonCount)) return false;
    return true;
}

SPATIALTREE::SPATIALTREE(const BANK_BLOCK& block, uint32_t record)
{
    int vertexCount = block.U16(record + VERTEX_COUNT);
    if (SPATIAL_VERTEX* vertex = vertices.Add(vertexCount)) {
        const uint8_t* from = block.At(block.U32(record + VERTICES), uint32_t(vertexCount), VERTEX_SIZE,
                                       "tree vertices");
        std::memcpy(static_cast<void*>(vertex), from, size_t(vertexCount) * VERTEX_SIZE);
    }

    if (uint32_t values = block.U32(record + VERTEX_VALUES)) {
        if (float* value = vertexValues.Add(vertexCount))
            std::memcpy(value, block.At(values, uint32_t(vertexCount), VERTEX_VALUE_SIZE, "tree vertex values"),
                        size_t(vertexCount) * VERTEX_VALUE_SIZE);
    }

    int polygonCount = block.U16(record + POLYGON_COUNT);
    if (SPATIAL_POLYGON* polygon = polygons.Add(polygonCount)) {
        const uint8_t* from = block.At(block.U32(record + POLYGONS), uint32_t(polygonCount), POLYGON_SIZE,
                                       "tree polygons");
        for (int i = 0; i < polygonCount; ++i, from += POLYGON_SIZE) {
            uint16_t field[4];
            std::memcpy(field, from, sizeof field);
            polygon[i].vertex[0] = field[0];
            polygon[i].vertex[1] = field[1];
            polygon[i].vertex[2] = field[2];
            polygon[i].flags = uint8_t(field[3] & 3);
            polygon[i].longestEdge = 0;
            polygon[i].material = uint16_t(field[3] >> 2);
        }
    }

    // Every node exists before any is filled: links may point forwards.
    int32_t nodeCount = block.I32(record + NODE_COUNT);
    if (nodeCount <= 0) return;
    uint32_t first = block.U32(record + NODES);
    block.Check(first, uint32_t(nodeCount), NODE_SIZE, "tree nodes");
    // The lists go into one block, sized first.
    int64_t listTotal = 0;
    for (int32_t i = 0; i < nodeCount; ++i)
        listTotal += std::max(block.I32(first + uint32_t(i) * NODE_SIZE + NODE_POLYGON_COUNT), 0);
    if (listTotal > INT_MAX) FatalError("Invalid bank data: %s", "tree node polygons");
    nodePolygons.Allocate(int(listTotal));
    nodes.Allocate(nodeCount);
    for (int32_t i = 0; i < nodeCount; ++i) nodes.Add(new SPATIALTREE_NODE);
    for (int32_t i = 0; i < nodeCount; ++i) {
        uint32_t from = first + uint32_t(i) * NODE_SIZE;
        SPATIALTREE_NODE* node = nodes[i];
        int32_t listCount = block.I32(from + NODE_POLYGON_COUNT);
        if (listCount > 0) {
            const uint8_t* list = block.At(block.U32(from + NODE_POLYGON_LIST), uint32_t(listCount),
                                           POLYGON_INDEX_SIZE, "tree node polygons");
            uint16_t* into = nodePolygons.Add(listCount); // inside the block allocated above: it stays put
            std::memcpy(into, list, size_t(listCount) * POLYGON_INDEX_SIZE);
            node->polygons = {into, listCount};
        }
        for (int axis = 0; axis < 3; ++axis) {
            node->min[axis] = block.F32(from + NODE_MIN + axis * 4);
            node->max[axis] = block.F32(from + NODE_MAX + axis * 4);
        }
        for (int k = 0; k < SPATIALTREE_CHILDREN; ++k)
            node->children[k] = Link(nodes, block.I32(from + NODE_CHILDREN + k * 4));
        for (int k = 0; k < SPATIALTREE_NEIGHBOURS; ++k)
            node->neighbours[k] = Link(nodes, block.I32(from + NODE_NEIGHBOURS + k * 4));
    }
}

SPATIALTREE::~SPATIALTREE()
{
    nodes.Clear();
    nodePolygons.Free();
    polygons.Free();
    vertexValues.Free();
    vertices.Free();
}

namespace {

// Measures each polygon's longest edge and moves its material by
// materialOffset.
void MeasurePolygons(const SPATIAL_VERTEX* corners, SPATIAL_POLYGON* polygon, SPATIAL_POLYGON* const end,
                     int materialOffset)
{
    // This runs over every polygon of a level's ground as it loads.
#ifdef __SSE2__
    // Four polygons at a time, with the same operations in the same order
    // as one at a time, so the bytes come out the same.
    for (; end - polygon >= 4; polygon += 4) {
        __m128 x[3], y[3], z[3];
        for (int k = 0; k < 3; ++k) {
            __m128 v[4];
            for (int p = 0; p < 4; ++p) {
                const SPATIAL_VERTEX& c = corners[polygon[p].vertex[k]];
                // x and y as one 8-byte load, z alone: nothing past the vertex is read.
                __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&c.x));
                v[p] = _mm_movelh_ps(xy, _mm_load_ss(&c.z));
            }
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            x[k] = v[0];
            y[k] = v[1];
            z[k] = v[2];
        }
        __m128 longest = _mm_setzero_ps();
        for (int k = 0; k < 3; ++k) {
            int next = k == 2 ? 0 : k + 1;
            __m128 dx = _mm_sub_ps(x[next], x[k]), dy = _mm_sub_ps(y[next], y[k]), dz = _mm_sub_ps(z[next], z[k]);
            __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            // maxps keeps its second operand when either is NaN: a NaN edge
            // loses, as below.
            longest = _mm_max_ps(squared, longest);
        }
        __m128i units = _mm_cvttps_epi32(_mm_min_ps(_mm_sqrt_ps(longest), _mm_set1_ps(MAX_EDGE_UNITS)));
        alignas(16) int32_t unit[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(unit), units);
        for (int p = 0; p < 4; ++p) {
            polygon[p].longestEdge = uint8_t(unit[p]);
            polygon[p].material = uint16_t(polygon[p].material + materialOffset);
        }
    }
#endif
    for (; polygon < end; ++polygon) {
        // A NaN edge loses every comparison and so counts as 0.
        float longest = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const SPATIAL_VERTEX& a = corners[polygon->vertex[k]];
            const SPATIAL_VERTEX& b = corners[polygon->vertex[k == 2 ? 0 : k + 1]];
            float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            float squared = dx * dx + dy * dy + dz * dz;
            longest = squared > longest ? squared : longest;
        }
        polygon->longestEdge = EdgeUnits(longest);
        polygon->material = uint16_t(polygon->material + materialOffset);
    }
}

} // namespace

void SPATIALTREE::OffsetMaterials(int firstMaterial)
{
    for (int i = 0; i < polygons.count; ++i)
        polygons[i].material = uint16_t(polygons[i].material + firstMaterial);
}

void SPATIALTREE::MeasureEdges()
{
    MeasurePolygons(vertices.items, polygons.items, polygons.items + polygons.count, 0);
}

void SPATIALTREE::FinishLoading(int firstMaterial)
{
    MeasurePolygons(vertices.items, polygons.items, polygons.items + polygons.count, firstMaterial);
}
