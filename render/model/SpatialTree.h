#pragma once
// The collision geometry of one entity: a triangle soup (positions and
// polygons, each polygon with a material) and the octree of nodes over it,
// as the model file stores them. The physics world builds its triangle mesh
// straight on the vertex and polygon arrays, and projected shadows read the
// same arrays; the node hierarchy is carried and freed with the tree.
#include "core/Containers.h"
#include "render/BankBlock.h"

#include <cstddef>
#include <cstdint>

// A vertex position: three floats, no w.
struct SPATIAL_VERTEX {
    float x, y, z;
};
static_assert(sizeof(SPATIAL_VERTEX) == 12, "tree vertices are 12 bytes");

// The physics triangle mesh reads the vertex indices with a 16-byte stride
// and the material at byte 14, so this layout is fixed.
struct SPATIAL_POLYGON {
    int32_t vertex[3];
    uint8_t flags;        // 0..3
    uint8_t longestEdge;  // whole units, 0..255; 0 until SPATIALTREE::MeasureEdges
    uint16_t material;    // global: the stored index moved by the bank's first material
};
static_assert(sizeof(SPATIAL_POLYGON) == 16, "tree polygons are 16 bytes");
static_assert(offsetof(SPATIAL_POLYGON, material) == 14, "the polygon material sits at byte 14");

// Child octants: bit 0 of the child index picks the larger x half, bit 1
// the larger y half, bit 2 the larger z half.
constexpr int SPATIALTREE_CHILDREN = 8;
// Neighbours across the +x, -x, +y, -y, +z and -z faces, in that order.
constexpr int SPATIALTREE_NEIGHBOURS = 6;

// A node's polygon list: indices into the tree's polygons. The tree holds
// every node's list in one block.
struct SPATIALTREE_LIST {
    const uint16_t* items = nullptr;
    int count = 0;
    uint16_t operator[](int i) const { return items[i]; }
};

class SPATIALTREE_NODE {
public:
    SPATIALTREE_LIST polygons; // empty when the node has children
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    SPATIALTREE_NODE* children[SPATIALTREE_CHILDREN] = {};     // null where the octant is empty
    SPATIALTREE_NODE* neighbours[SPATIALTREE_NEIGHBOURS] = {}; // null at the edge of the tree
};

// The tree's nodes, which it holds in one block; element 0 is the root.
struct SPATIALTREE_NODES {
    SPATIALTREE_NODE* items = nullptr;
    int count = 0;
    SPATIALTREE_NODE* operator[](int i) const { return items + i; }
};

// Where the tree's part of an entity record sits, and its record sizes.
namespace spatial_record {
constexpr int NODE_COUNT = 240;     // signed 32-bit
constexpr int VERTEX_COUNT = 244;   // unsigned 16-bit
constexpr int POLYGON_COUNT = 246;  // unsigned 16-bit
constexpr int NODES = 248;          // offsets, from the start of the file
constexpr int VERTICES = 252;
constexpr int VERTEX_VALUES = 256;  // 0: none
constexpr int POLYGONS = 260;

constexpr uint32_t NODE_SIZE = 88;
constexpr uint32_t VERTEX_SIZE = 12;
constexpr uint32_t VERTEX_VALUE_SIZE = 4;
constexpr uint32_t POLYGON_SIZE = 8;
constexpr uint32_t POLYGON_INDEX_SIZE = 2;

// Within a node record.
constexpr int NODE_POLYGON_COUNT = 0;
constexpr int NODE_POLYGON_LIST = 4;
constexpr int NODE_MIN = 8;
constexpr int NODE_MAX = 20;
constexpr int NODE_CHILDREN = 32;
constexpr int NODE_NEIGHBOURS = 64;
} // namespace spatial_record

class SPATIALTREE {
public:
    // True when the entity record at offset in block carries a tree: a node
    // count or polygon count other than zero.
    static bool InRecord(const BANK_BLOCK& block, uint32_t record);
    // True when every list of the record's tree lies inside the block and
    // every child, neighbour, vertex and polygon index names an element that
    // exists: physics and shadows index with all of them. The bank loader
    // refuses a file with a tree that fails.
    static bool Validate(const BANK_BLOCK& block, uint32_t record);

    // Builds the tree of the entity record at offset in block, the polygon
    // materials moved by firstMaterial. Lists outside the block are fatal
    // ("Invalid bank data: ..."); links to nodes that do not exist are left
    // null.
    SPATIALTREE(const BANK_BLOCK& block, uint32_t record, int firstMaterial = 0);
    ~SPATIALTREE();
    SPATIALTREE(const SPATIALTREE&) = delete;
    SPATIALTREE& operator=(const SPATIALTREE&) = delete;

    // Measures each polygon's longest edge on the first call; later calls
    // keep the measures. The model bank's build calls it for every tree it
    // makes; a tree built straight from a record is unmeasured until then.
    void MeasureEdges();

    SPATIALTREE_NODES nodes;
    STRUCT_ARRAY<SPATIAL_VERTEX> vertices;
    STRUCT_ARRAY<float> vertexValues; // one per vertex, or empty; not read by the engine
    STRUCT_ARRAY<SPATIAL_POLYGON> polygons;

private:
    bool edgesMeasured = false;
    STRUCT_ARRAY<SPATIALTREE_NODE> nodeBlock; // what nodes names
    STRUCT_ARRAY<uint16_t> nodePolygons;      // the nodes' lists, one after another
};
