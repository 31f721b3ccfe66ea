#include "render/model/SpatialTree.h"

#include <cmath>

using namespace spatial_record;

namespace {

constexpr int32_t NO_NODE = -1;

int32_t NodeCount(const ENTITY_RECORD& record) { return record.I32(NODE_COUNT); }
int VertexCount(const ENTITY_RECORD& record) { return record.U16(VERTEX_COUNT); }
int PolygonCount(const ENTITY_RECORD& record) { return record.U16(POLYGON_COUNT); }

// A node link is -1 (none) or the index of a node that exists.
bool IsNodeLink(int32_t link, int32_t nodeCount)
{
    return link == NO_NODE || (link >= 0 && link < nodeCount);
}

bool NodeIsValid(const ENTITY_RECORD& record, const uint8_t* node, int32_t nodeCount, int polygonCount)
{
    int32_t listCount = ReadI32(node + NODE_POLYGON_COUNT);
    if (listCount > 0) {
        uint32_t list = ReadU32(node + NODE_POLYGON_LIST);
        if (!record.main.Holds(list, uint64_t(listCount), POLYGON_INDEX_SIZE)) return false;
        const uint8_t* entry = record.main.At(list);
        for (int32_t i = 0; i < listCount; ++i)
            if (ReadU16(entry + i * POLYGON_INDEX_SIZE) >= polygonCount) return false;
    }
    for (int i = 0; i < SPATIALTREE_CHILDREN; ++i)
        if (!IsNodeLink(ReadI32(node + NODE_CHILDREN + i * 4), nodeCount)) return false;
    for (int i = 0; i < SPATIALTREE_NEIGHBOURS; ++i)
        if (!IsNodeLink(ReadI32(node + NODE_NEIGHBOURS + i * 4), nodeCount)) return false;
    return true;
}

SPATIALTREE_NODE* Link(ARRAY<SPATIALTREE_NODE*>& nodes, int32_t index)
{
    return index == NO_NODE ? nullptr : nodes[index];
}

} // namespace

bool SPATIALTREE::InRecord(const ENTITY_RECORD& record)
{
    return NodeCount(record) != 0 || PolygonCount(record) != 0;
}

bool SPATIALTREE::Validate(const ENTITY_RECORD& record)
{
    int32_t nodeCount = NodeCount(record);
    int vertexCount = VertexCount(record);
    int polygonCount = PolygonCount(record);
    if (nodeCount < 0) return false;
    const BANK_BLOCK& main = record.main;
    if (!main.Holds(record.U32(NODES), uint64_t(nodeCount), NODE_SIZE)) return false;
    if (!main.Holds(record.U32(VERTICES), uint64_t(vertexCount), VERTEX_SIZE)) return false;
    uint32_t values = record.U32(VERTEX_VALUES);
    if (values && !main.Holds(values, uint64_t(vertexCount), VERTEX_VALUE_SIZE)) return false;
    if (!main.Holds(record.U32(POLYGONS), uint64_t(polygonCount), POLYGON_SIZE)) return false;

    const uint8_t* polygon = record.Target(POLYGONS);
    for (int i = 0; i < polygonCount; ++i, polygon += POLYGON_SIZE)
        for (int corner = 0; corner < 3; ++corner)
            if (ReadU16(polygon + corner * 2) >= vertexCount) return false;

    const uint8_t* node = record.Target(NODES);
    for (int32_t i = 0; i < nodeCount; ++i, node += NODE_SIZE)
        if (!NodeIsValid(record, node, nodeCount, polygonCount)) return false;
    return true;
}

SPATIALTREE::SPATIALTREE(const ENTITY_RECORD& record)
{
    int vertexCount = VertexCount(record);
    if (SPATIAL_VERTEX* vertex = vertices.Add(vertexCount)) {
        const uint8_t* from = record.Target(VERTICES);
        for (int i = 0; i < vertexCount; ++i, from += VERTEX_SIZE)
            vertex[i] = {ReadF32(from), ReadF32(from + 4), ReadF32(from + 8)};
    }

    if (const uint8_t* from = record.Target(VERTEX_VALUES)) {
        if (float* value = vertexValues.Add(vertexCount))
            for (int i = 0; i < vertexCount; ++i) value[i] = ReadF32(from + i * VERTEX_VALUE_SIZE);
    }

    int polygonCount = PolygonCount(record);
    if (SPATIAL_POLYGON* polygon = polygons.Add(polygonCount)) {
        const uint8_t* from = record.Target(POLYGONS);
        for (int i = 0; i < polygonCount; ++i, from += POLYGON_SIZE) {
            uint16_t packed = ReadU16(from + 6);
            polygon[i].vertex[0] = ReadU16(from);
            polygon[i].vertex[1] = ReadU16(from + 2);
            polygon[i].vertex[2] = ReadU16(from + 4);
            polygon[i].flags = uint8_t(packed & 3);
            polygon[i].longestEdge = 0;
            polygon[i].material = uint16_t(packed >> 2);
        }
    }

    // Every node exists before any is filled: links may point forwards.
    int32_t nodeCount = NodeCount(record);
    nodes.Allocate(nodeCount);
    for (int32_t i = 0; i < nodeCount; ++i) nodes.Add(new SPATIALTREE_NODE);
    const uint8_t* from = record.Target(NODES);
    for (int32_t i = 0; i < nodeCount; ++i, from += NODE_SIZE) {
        SPATIALTREE_NODE* node = nodes[i];
        int32_t listCount = ReadI32(from + NODE_POLYGON_COUNT);
        if (listCount > 0) {
            const uint8_t* entry = record.main.At(ReadU32(from + NODE_POLYGON_LIST));
            uint16_t* index = node->polygons.Add(listCount);
            for (int32_t k = 0; k < listCount; ++k) index[k] = ReadU16(entry + k * POLYGON_INDEX_SIZE);
        }
        for (int axis = 0; axis < 3; ++axis) {
            node->min[axis] = ReadF32(from + NODE_MIN + axis * 4);
            node->max[axis] = ReadF32(from + NODE_MAX + axis * 4);
        }
        for (int k = 0; k < SPATIALTREE_CHILDREN; ++k)
            node->children[k] = Link(nodes, ReadI32(from + NODE_CHILDREN + k * 4));
        for (int k = 0; k < SPATIALTREE_NEIGHBOURS; ++k)
            node->neighbours[k] = Link(nodes, ReadI32(from + NODE_NEIGHBOURS + k * 4));
    }
}

SPATIALTREE::~SPATIALTREE()
{
    polygons.Free();
    vertexValues.Free();
    vertices.Free();
    nodes.Clear();
}

void SPATIALTREE::OffsetMaterials(int firstMaterial)
{
    for (int i = 0; i < polygons.count; ++i)
        polygons[i].material = uint16_t(polygons[i].material + firstMaterial);
}

void SPATIALTREE::MeasureEdges()
{
    for (int i = 0; i < polygons.count; ++i) {
        SPATIAL_POLYGON& polygon = polygons[i];
        float longest = 0.0f;
        for (int corner = 0; corner < 3; ++corner) {
            const SPATIAL_VERTEX& a = vertices[polygon.vertex[corner]];
            const SPATIAL_VERTEX& b = vertices[polygon.vertex[(corner + 1) % 3]];
            float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            longest = std::fmax(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        // Truncated to whole units and held to a byte; NaN counts as 0.
        polygon.longestEdge = longest >= 255.0f ? 255 : longest >= 1.0f ? uint8_t(longest) : 0;
    }
}
