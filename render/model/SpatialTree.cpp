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
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// A stored polygon: three 16-bit corners and a word with the flags in its
// low two bits and the material above them.
constexpr uint16_t POLYGON_FLAG_BITS = 3;
constexpr int POLYGON_MATERIAL_SHIFT = 2;

// The highest vertex index of the stored polygons (three corners and a
// packed word each).
uint16_t HighestCorner(const uint8_t* polygons, int count)
{
    int i = 0;
    uint16_t highest = 0;
#ifdef __SSE2__
    // Eight polygons a step, two in each of four registers kept apart so
    // that the steps do not wait on one another; the unsigned maximum is
    // a + (b - a saturated at 0).
    constexpr int POLYGONS_PER_LOAD = 2, LOADS = 4;
    const __m128i cornerWords = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    __m128i high[LOADS] = {};
    for (; count - i >= POLYGONS_PER_LOAD * LOADS; i += POLYGONS_PER_LOAD * LOADS)
        for (int k = 0; k < LOADS; ++k) {
            const uint8_t* at = polygons + uint32_t(i + k * POLYGONS_PER_LOAD) * POLYGON_SIZE;
            __m128i corners = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), cornerWords);
            high[k] = _mm_add_epi16(high[k], _mm_subs_epu16(corners, high[k]));
        }
    for (int k = 1; k < LOADS; ++k) high[0] = _mm_add_epi16(high[0], _mm_subs_epu16(high[k], high[0]));
    uint16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), high[0]);
    for (uint16_t lane : lanes) highest = lane > highest ? lane : highest;
#endif
    for (; i < count; ++i) {
        uint16_t corner[3];
        std::memcpy(corner, polygons + uint32_t(i) * POLYGON_SIZE, sizeof corner);
        for (uint16_t c : corner) highest = c > highest ? c : highest;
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

// The longest edge of the triangle a, b, c in whole units. A NaN edge loses
// every comparison and so counts as 0.
uint8_t LongestEdge(const SPATIAL_VERTEX& a, const SPATIAL_VERTEX& b, const SPATIAL_VERTEX& c)
{
    const SPATIAL_VERTEX* corner[3] = {&a, &b, &c};
    float longest = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const SPATIAL_VERTEX& from = *corner[k];
        const SPATIAL_VERTEX& to = *corner[k == 2 ? 0 : k + 1];
        float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        float squared = dx * dx + dy * dy + dz * dz;
        longest = squared > longest ? squared : longest;
    }
    return EdgeUnits(longest);
}

#ifdef __SSE2__
// Ground polygons are measured four at a time, with the same operations in
// the same order as one at a time, so the bytes come out the same.
constexpr int POLYGONS_PER_STEP = 4;

// The longest edges of four polygons in whole units; corner[p][k] is
// corner k of polygon p.
inline __m128i LongestEdges(const SPATIAL_VERTEX* vertices, const uint32_t (&corner)[POLYGONS_PER_STEP][3])
{
    __m128 x[3], y[3], z[3];
    for (int k = 0; k < 3; ++k) {
        __m128 v[POLYGONS_PER_STEP];
        for (int p = 0; p < POLYGONS_PER_STEP; ++p) {
            const SPATIAL_VERTEX& c = vertices[corner[p][k]];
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
        // loses, as one at a time.
        longest = _mm_max_ps(squared, longest);
    }
    return _mm_cvttps_epi32(_mm_min_ps(_mm_sqrt_ps(longest), _mm_set1_ps(MAX_EDGE_UNITS)));
}

// Unpacks two stored polygons (16 bytes) into polygon records, the
// materials moved by offset: the last 16-bit lane of each record.
inline void UnpackTwoPolygons(const uint8_t* from, SPATIAL_POLYGON* to, __m128i offset)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // 32-bit lanes: three corners and the packed word, which becomes the
    // flags (byte 12), an unmeasured edge (byte 13) and the material.
    const __m128i cornerLanes = _mm_set_epi32(0, -1, -1, -1);
    const __m128i flagBits = _mm_set_epi32(POLYGON_FLAG_BITS, 0, 0, 0);
    for (int p = 0; p < 2; ++p) {
        __m128i lanes = p == 0 ? _mm_unpacklo_epi16(two, zero) : _mm_unpackhi_epi16(two, zero);
        __m128i material =
            _mm_andnot_si128(cornerLanes, _mm_slli_epi32(_mm_srli_epi32(lanes, POLYGON_MATERIAL_SHIFT), 16));
        __m128i record = _mm_or_si128(_mm_and_si128(lanes, _mm_or_si128(cornerLanes, flagBits)), material);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + p), _mm_add_epi16(record, offset));
    }
}
#endif

// Unpacks count stored polygons into records, edges unmeasured, materials
// moved by materialOffset.
void UnpackPolygons(const uint8_t* from, int count, SPATIAL_POLYGON* to, int materialOffset)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i offset = _mm_set_epi16(int16_t(materialOffset), 0, 0, 0, 0, 0, 0, 0);
    for (; count - i >= 2; i += 2) UnpackTwoPolygons(from + uint32_t(i) * POLYGON_SIZE, to + i, offset);
#endif
    for (; i < count; ++i) {
        uint16_t field[4];
        std::memcpy(field, from + uint32_t(i) * POLYGON_SIZE, sizeof field);
        SPATIAL_POLYGON& polygon = to[i];
        polygon.vertex[0] = field[0];
        polygon.vertex[1] = field[1];
        polygon.vertex[2] = field[2];
        polygon.flags = uint8_t(field[3] & POLYGON_FLAG_BITS);
        polygon.longestEdge = 0;
        polygon.material = uint16_t((field[3] >> POLYGON_MATERIAL_SHIFT) + materialOffset);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight polygons a step where the processor has AVX2 (the same operations
// in the same order again): polygons p and p + 4 share a register, one in
// each 128-bit half. Each vertex is read as four floats, the fourth being
// whatever follows it (the tree keeps a spare record behind its last
// vertex); the transposes leave it out.
constexpr int POLYGONS_PER_WIDE_STEP = 8;

__attribute__((target("avx2"))) SPATIAL_POLYGON* MeasureWide(const SPATIAL_VERTEX* corners, SPATIAL_POLYGON* polygon,
                                                             SPATIAL_POLYGON* const end)
{
    for (; end - polygon >= POLYGONS_PER_WIDE_STEP; polygon += POLYGONS_PER_WIDE_STEP) {
        __m256 x[3], y[3], z[3];
        for (int k = 0; k < 3; ++k) {
            __m256 v[4];
            for (int p = 0; p < 4; ++p)
                v[p] = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm_loadu_ps(&corners[polygon[p].vertex[k]].x)),
                    _mm_loadu_ps(&corners[polygon[p + 4].vertex[k]].x), 1);
            __m256 xy01 = _mm256_unpacklo_ps(v[0], v[1]), xy23 = _mm256_unpacklo_ps(v[2], v[3]);
            __m256 zw01 = _mm256_unpackhi_ps(v[0], v[1]), zw23 = _mm256_unpackhi_ps(v[2], v[3]);
            x[k] = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(1, 0, 1, 0));
            y[k] = _mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 2, 3, 2));
            z[k] = _mm256_shuffle_ps(zw01, zw23, _MM_SHUFFLE(1, 0, 1, 0));
        }
        __m256 longest = _mm256_setzero_ps();
        for (int k = 0; k < 3; ++k) {
            int next = k == 2 ? 0 : k + 1;
            __m256 dx = _mm256_sub_ps(x[next], x[k]), dy = _mm256_sub_ps(y[next], y[k]),
                   dz = _mm256_sub_ps(z[next], z[k]);
            __m256 squared =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
            longest = _mm256_max_ps(squared, longest);
        }
        alignas(32) int32_t unit[POLYGONS_PER_WIDE_STEP];
        _mm256_store_si256(reinterpret_cast<__m256i*>(unit),
                           _mm256_cvttps_epi32(_mm256_min_ps(_mm256_sqrt_ps(longest), _mm256_set1_ps(MAX_EDGE_UNITS))));
        for (int p = 0; p < POLYGONS_PER_WIDE_STEP; ++p) polygon[p].longestEdge = uint8_t(unit[p]);
    }
    return polygon;
}
#endif

// Measures each polygon's longest edge; every corner names a vertex.
void MeasurePolygons(const SPATIAL_VERTEX* corners, SPATIAL_POLYGON* polygon, SPATIAL_POLYGON* const end)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) polygon = MeasureWide(corners, polygon, end);
#endif
#ifdef __SSE2__
    for (; end - polygon >= POLYGONS_PER_STEP; polygon += POLYGONS_PER_STEP) {
        uint32_t corner[POLYGONS_PER_STEP][3];
        for (int p = 0; p < POLYGONS_PER_STEP; ++p)
            for (int k = 0; k < 3; ++k) corner[p][k] = uint32_t(polygon[p].vertex[k]);
        alignas(16) int32_t unit[POLYGONS_PER_STEP];
        _mm_store_si128(reinterpret_cast<__m128i*>(unit), LongestEdges(corners, corner));
        for (int p = 0; p < POLYGONS_PER_STEP; ++p) polygon[p].longestEdge = uint8_t(unit[p]);
    }
#endif
    for (; polygon < end; ++polygon)
        polygon->longestEdge =
            LongestEdge(corners[polygon->vertex[0]], corners[polygon->vertex[1]], corners[polygon->vertex[2]]);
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

SPATIALTREE::SPATIALTREE(const BANK_BLOCK& block, uint32_t record, int firstMaterial)
{
    int vertexCount = block.U16(record + VERTEX_COUNT);
    if (vertexCount > 0) {
        const uint8_t* from = block.At(block.U32(record + VERTICES), uint32_t(vertexCount), VERTEX_SIZE,
                                       "tree vertices");
        // A spare record behind the last vertex, for the edge measures
        // that read each vertex as four floats.
        vertices.Allocate(vertexCount + 1);
        SPATIAL_VERTEX* vertex = vertices.Add(vertexCount);
        std::memcpy(static_cast<void*>(vertex), from, size_t(vertexCount) * VERTEX_SIZE);
        vertex[vertexCount] = {0.0f, 0.0f, 0.0f};
    }

    if (uint32_t values = block.U32(record + VERTEX_VALUES)) {
        if (float* value = vertexValues.Add(vertexCount))
            std::memcpy(value, block.At(values, uint32_t(vertexCount), VERTEX_VALUE_SIZE, "tree vertex values"),
                        size_t(vertexCount) * VERTEX_VALUE_SIZE);
    }

    int polygonCount = block.U16(record + POLYGON_COUNT);
    if (SPATIAL_POLYGON* polygon = polygons.Add(polygonCount))
        UnpackPolygons(block.At(block.U32(record + POLYGONS), uint32_t(polygonCount), POLYGON_SIZE, "tree polygons"),
                       polygonCount, polygon, firstMaterial);

    int32_t nodeCount = block.I32(record + NODE_COUNT);
    if (nodeCount <= 0) return;
    const uint8_t* records = block.At(block.U32(record + NODES), uint32_t(nodeCount), NODE_SIZE, "tree nodes");
    // The nodes, and then their lists, each go into one block sized first:
    // links may point forwards.
    // Each list must lie in the block before the block for all of them is
    // sized: a count the block cannot hold would otherwise cost an
    // allocation of gigabytes before the first list is found missing.
    int64_t listTotal = 0;
    for (int32_t i = 0; i < nodeCount; ++i) {
        const uint8_t* from = records + uint32_t(i) * NODE_SIZE;
        int32_t listCount = I32At(from + NODE_POLYGON_COUNT);
        if (listCount <= 0) continue;
        block.At(uint32_t(I32At(from + NODE_POLYGON_LIST)), uint32_t(listCount), POLYGON_INDEX_SIZE, "tree node polygons");
        listTotal += listCount;
    }
    if (listTotal > INT_MAX) FatalError("Invalid bank data: %s", "tree node polygons");
    nodePolygons.Allocate(int(listTotal));
    uint16_t* const lists = nodePolygons.Add(int(listTotal)); // stays put: the block is sized for all of them
    // The file's writer puts the lists one after another in node order; then
    // they are taken in one copy, and only a file laid out otherwise is
    // copied list by list.
    uint32_t firstList = 0;
    bool backToBack = true;
    int64_t expected = -1;
    for (int32_t i = 0; i < nodeCount && backToBack; ++i) {
        const uint8_t* from = records + uint32_t(i) * NODE_SIZE;
        int32_t listCount = I32At(from + NODE_POLYGON_COUNT);
        if (listCount <= 0) continue;
        uint32_t at = uint32_t(I32At(from + NODE_POLYGON_LIST));
        if (expected < 0) firstList = at;
        backToBack = expected < 0 || at == expected;
        expected = int64_t(at) + int64_t(listCount) * POLYGON_INDEX_SIZE;
    }
    if (backToBack && listTotal > 0)
        std::memcpy(lists, block.At(firstList, uint64_t(listTotal), POLYGON_INDEX_SIZE, "tree node polygons"),
                    size_t(listTotal) * POLYGON_INDEX_SIZE);
    nodes.items = nodeBlock.Add(nodeCount);
    nodes.count = nodeCount;
    auto link = [&](int32_t index) { return index >= 0 && index < nodeCount ? nodes.items + index : nullptr; };
    int64_t listsTaken = 0;
    for (int32_t i = 0; i < nodeCount; ++i) {
        const uint8_t* from = records + uint32_t(i) * NODE_SIZE;
        SPATIALTREE_NODE& node = nodes.items[i];
        node.polygons = {};
        int32_t listCount = I32At(from + NODE_POLYGON_COUNT);
        if (listCount > 0) {
            uint16_t* into = lists + listsTaken;
            if (!backToBack)
                std::memcpy(into,
                            block.At(uint32_t(I32At(from + NODE_POLYGON_LIST)), uint32_t(listCount),
                                     POLYGON_INDEX_SIZE, "tree node polygons"),
                            size_t(listCount) * POLYGON_INDEX_SIZE);
            listsTaken += listCount;
            node.polygons = {into, listCount};
        }
        std::memcpy(node.min, from + NODE_MIN, sizeof node.min);
        std::memcpy(node.max, from + NODE_MAX, sizeof node.max);
        for (int k = 0; k < SPATIALTREE_CHILDREN; ++k) node.children[k] = link(I32At(from + NODE_CHILDREN + k * 4));
        for (int k = 0; k < SPATIALTREE_NEIGHBOURS; ++k)
            node.neighbours[k] = link(I32At(from + NODE_NEIGHBOURS + k * 4));
    }
}

SPATIALTREE::~SPATIALTREE()
{
    nodeBlock.Free();
    nodePolygons.Free();
    polygons.Free();
    vertexValues.Free();
    vertices.Free();
}

void SPATIALTREE::MeasureEdges()
{
    if (edgesMeasured) return;
    MeasurePolygons(vertices.items, polygons.items, polygons.items + polygons.count);
    edgesMeasured = true;
}
