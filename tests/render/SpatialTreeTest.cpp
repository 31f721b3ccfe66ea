// Spatial trees built from entity records that the bank writer lays out.
#include "fixtures/ModelBank.h"
#include "render/model/SpatialTree.h"
#include "core/Memory.h"
#include "tests/core/FatalText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

using namespace fixtures;

// A written bank of one entity carrying tree, and its record as the loader
// would hand it on (main-block offsets count from the start of the file).
struct WRITTEN_RECORD {
    std::vector<uint8_t> file;
    BANK_LAYOUT layout;

    explicit WRITTEN_RECORD(const BANK_SPATIAL_TREE& tree)
    {
        MODEL_BANK bank;
        bank.entities.resize(1);
        bank.entities[0].type = BANK_BONE;
        bank.entities[0].tree = tree;
        file = WriteModelBank(bank, {}, &layout);
    }
    BANK_BLOCK Main() const { return {file.data(), uint32_t(layout.vertexBlockAt)}; }
    uint32_t Record() const { return uint32_t(layout.entityAt[0]); }
};

// Three vertices, one triangle with packed field 0x001F, and a root with two
// children that are each other's +x / -x neighbours.
BANK_SPATIAL_TREE SmallTree()
{
    BANK_SPATIAL_TREE tree;
    tree.vertices = {{0, 0, 0}, {3.5f, 0, 0}, {0, 0, 2}};
    tree.values = {0.25f, 0.5f, 0.75f};
    tree.polygons = {{{0, 1, 2}, 3, 7}};
    tree.nodes.resize(3);
    tree.nodes[0].min = {0, 0, 0};
    tree.nodes[0].max = {4, 4, 4};
    tree.nodes[0].children[0] = 1;
    tree.nodes[0].children[1] = 2;
    tree.nodes[1].polygons = {0};
    tree.nodes[1].neighbours[0] = 2;
    tree.nodes[2].polygons = {0};
    tree.nodes[2].neighbours[1] = 1;
    return tree;
}

TEST(SpatialTree, BuildsVerticesPolygonsAndLinkedNodesFromTheRecord)
{
    WRITTEN_RECORD written(SmallTree());
    ASSERT_TRUE(SPATIALTREE::InRecord(written.Main(), written.Record()));
    ASSERT_TRUE(SPATIALTREE::Validate(written.Main(), written.Record()));
    SPATIALTREE tree(written.Main(), written.Record());

    ASSERT_EQ(tree.vertices.count, 3);
    EXPECT_EQ(tree.vertices[1].x, 3.5f);
    EXPECT_EQ(tree.vertices[2].z, 2.0f);
    ASSERT_EQ(tree.vertexValues.count, 3);
    EXPECT_EQ(tree.vertexValues[2], 0.75f);
    ASSERT_EQ(tree.polygons.count, 1);
    EXPECT_EQ(tree.polygons[0].vertex[1], 1);
    EXPECT_EQ(tree.polygons[0].flags, 3);    // packed 0x001F: low two bits
    EXPECT_EQ(tree.polygons[0].material, 7); // and the rest
    EXPECT_EQ(tree.polygons[0].longestEdge, 0);

    ASSERT_EQ(tree.nodes.count, 3);
    SPATIALTREE_NODE* root = tree.nodes[0];
    EXPECT_EQ(root->max[2], 4.0f);
    EXPECT_EQ(root->polygons.count, 0);
    EXPECT_EQ(root->children[0], tree.nodes[1]);
    EXPECT_EQ(root->children[1], tree.nodes[2]);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(root->children[i], nullptr);
    EXPECT_EQ(tree.nodes[1]->neighbours[0], tree.nodes[2]);
    EXPECT_EQ(tree.nodes[2]->neighbours[1], tree.nodes[1]);
    EXPECT_EQ(tree.nodes[2]->neighbours[0], nullptr);
    ASSERT_EQ(tree.nodes[1]->polygons.count, 1);
    EXPECT_EQ(tree.nodes[1]->polygons[0], 0);
}

TEST(SpatialTree, RecordsWithoutNodesOrValues)
{
    BANK_SPATIAL_TREE none;
    WRITTEN_RECORD empty(none);
    EXPECT_FALSE(SPATIALTREE::InRecord(empty.Main(), empty.Record()));

    BANK_SPATIAL_TREE soup = SmallTree();
    soup.nodes.clear();
    soup.values.clear();
    WRITTEN_RECORD written(soup);
    ASSERT_TRUE(SPATIALTREE::InRecord(written.Main(), written.Record()));
    ASSERT_TRUE(SPATIALTREE::Validate(written.Main(), written.Record()));
    SPATIALTREE tree(written.Main(), written.Record());
    EXPECT_EQ(tree.nodes.count, 0);
    EXPECT_EQ(tree.vertexValues.count, 0);
    EXPECT_EQ(tree.vertices.count, 3);
    EXPECT_EQ(tree.polygons.count, 1);
}

// Physics and shadows index with every link and vertex index, so a record
// with one out of range is refused rather than built.
TEST(SpatialTree, ValidationRefusesIndicesAndListsOutOfRange)
{
    struct CASE {
        const char* what;
        std::function<void(BANK_SPATIAL_TREE&)> spoil;
    };
    const CASE cases[] = {
        {"child past the nodes", [](BANK_SPATIAL_TREE& t) { t.nodes[0].children[3] = 3; }},
        {"child below -1", [](BANK_SPATIAL_TREE& t) { t.nodes[0].children[3] = -2; }},
        {"neighbour past the nodes", [](BANK_SPATIAL_TREE& t) { t.nodes[1].neighbours[5] = 9; }},
        {"vertex past the vertices", [](BANK_SPATIAL_TREE& t) { t.polygons[0].vertex[2] = 3; }},
        {"node polygon past the polygons", [](BANK_SPATIAL_TREE& t) { t.nodes[2].polygons = {1}; }},
        {"negative node count", [](BANK_SPATIAL_TREE& t) { t.nodeCount = -1; }},
        {"more nodes than records", [](BANK_SPATIAL_TREE& t) { t.nodeCount = 1000; }},
    };
    for (const CASE& c : cases) {
        BANK_SPATIAL_TREE tree = SmallTree();
        c.spoil(tree);
        WRITTEN_RECORD written(tree);
        EXPECT_FALSE(SPATIALTREE::Validate(written.Main(), written.Record())) << c.what;
    }

    // Offsets that leave the block, or are 0 while a count asks for data.
    WRITTEN_RECORD written(SmallTree());
    uint32_t end = written.Main().size;
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> copy = written.file;
        for (int i = 0; i < 4; ++i) copy[at + i] = uint8_t(value >> (8 * i));
        return SPATIALTREE::Validate({copy.data(), end}, written.Record());
    };
    auto field = [&](int at) { return written.layout.entityAt[0] + at; };
    EXPECT_FALSE(patched(field(spatial_record::VERTICES), 0));
    EXPECT_FALSE(patched(field(spatial_record::VERTICES), end - 12));
    EXPECT_FALSE(patched(field(spatial_record::VERTEX_VALUES), end - 4));
    EXPECT_FALSE(patched(field(spatial_record::POLYGONS), 0xFFFFFFF0u));
    EXPECT_FALSE(patched(field(spatial_record::NODES), end - 88));
    EXPECT_FALSE(patched(written.layout.treeNodesAt[0] + 88 + spatial_record::NODE_POLYGON_LIST, 0xFFFFFFF0u));
}

// The writer lays the node lists out one after another in node order; a file
// whose lists lie otherwise (swapped, shared, with a gap) still gives each
// node its own list.
TEST(SpatialTree, NodeListsAnywhereInTheBlockReachTheirNodes)
{
    BANK_SPATIAL_TREE spec = SmallTree();
    spec.vertices.push_back({1, 1, 1});
    spec.polygons.push_back({{1, 2, 3}, 0, 2});
    spec.nodes[1].polygons = {0, 1};
    spec.nodes[2].polygons = {1};
    WRITTEN_RECORD written(spec);
    auto listOf = [&](int node) {
        return written.layout.treeNodesAt[0] + size_t(node) * 88 + spatial_record::NODE_POLYGON_LIST;
    };
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(written.file[at + i]) << (8 * i);
        return v;
    };
    const uint32_t first = u32(listOf(1)), second = u32(listOf(2)); // {0, 1} then {1}
    ASSERT_EQ(second, first + 4);

    struct CASE {
        const char* what;
        uint32_t list1, count1, list2;
        std::vector<uint16_t> expected1, expected2;
    };
    const CASE cases[] = {
        {"as written", first, 2, second, {0, 1}, {1}},
        {"second list first", second, 1, first, {1}, {0}},
        {"one list shared", first, 2, first, {0, 1}, {0}},
        {"a gap between them", first, 1, second, {0}, {1}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = written.file;
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
        };
        put(listOf(1), c.list1);
        put(listOf(1) - 4, c.count1); // the count sits before the offset
        put(listOf(2), c.list2);
        BANK_BLOCK main{file.data(), written.Main().size};
        ASSERT_TRUE(SPATIALTREE::Validate(main, written.Record()));
        SPATIALTREE tree(main, written.Record());
        for (int node : {1, 2}) {
            const std::vector<uint16_t>& expected = node == 1 ? c.expected1 : c.expected2;
            const SPATIALTREE_LIST& list = tree.nodes[node]->polygons;
            ASSERT_EQ(list.count, int(expected.size())) << "node " << node;
            for (int k = 0; k < list.count; ++k) EXPECT_EQ(list[k], expected[size_t(k)]) << "node " << node;
        }
    }
}

namespace {
size_t LargestAllocation = 0;
void* CountingAllocate(size_t size)
{
    LargestAllocation = std::max(LargestAllocation, size);
    return std::malloc(size);
}
} // namespace

// A node's list count the block cannot hold ends the reading before the
// block for all lists is sized, not after an allocation of gigabytes.
TEST(SpatialTree, AListCountTheBlockCannotHoldIsRefusedBeforeAnythingIsSized)
{
    WRITTEN_RECORD written(SmallTree());
    std::vector<uint8_t> copy = written.file;
    const size_t at = written.layout.treeNodesAt[0] + spatial_record::NODE_SIZE + spatial_record::NODE_POLYGON_COUNT;
    for (int i = 0; i < 4; ++i) copy[at + size_t(i)] = uint8_t(0x40000000u >> (8 * i));
    const HEAP counting = {CountingAllocate, std::realloc, std::free};
    LargestAllocation = 0;
    SetHeapForTesting(&counting);
    const std::string text = Fatal([&] { SPATIALTREE tree({copy.data(), written.Main().size}, written.Record(), 0); });
    SetHeapForTesting(nullptr);
    EXPECT_NE(text.find("tree node polygons"), std::string::npos) << text;
    EXPECT_LT(LargestAllocation, size_t(1) << 16);
}

// The corners of a larger soup are checked several polygons at a time: a
// corner past the vertices is found in any polygon and place, and the
// packed words beside the corners (here all ones) are not corners.
TEST(SpatialTree, ValidationFindsACornerPastTheVerticesAnywhereInALargerSoup)
{
    BANK_SPATIAL_TREE soup;
    for (int v = 0; v < 14; ++v) soup.vertices.push_back({float(v), 0, float(v % 3)});
    for (int i = 0; i < 19; ++i)
        soup.polygons.push_back({{uint16_t(i % 14), uint16_t(13 - i % 14), uint16_t((i * 5) % 14)}, 3, 0x3FFF});
    WRITTEN_RECORD written(soup);
    EXPECT_TRUE(SPATIALTREE::Validate(written.Main(), written.Record()));
    for (size_t i = 0; i < soup.polygons.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            BANK_SPATIAL_TREE spoilt = soup;
            spoilt.polygons[i].vertex[k] = 14;
            WRITTEN_RECORD bad(spoilt);
            EXPECT_FALSE(SPATIALTREE::Validate(bad.Main(), bad.Record())) << "polygon " << i << " corner " << k;
        }
}

TEST(SpatialTree, LongestEdgesAreTruncatedAndHeldToAByteAndMaterialsOffset)
{
    BANK_SPATIAL_TREE spec;
    spec.vertices = {{0, 0, 0}, {3.9f, 0, 0}, {0, 0, 1}, {300, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0}};
    spec.polygons = {{{0, 1, 2}, 0, 1}, {{0, 3, 2}, 0, 2}, {{0, 4, 5}, 0, 3}};
    WRITTEN_RECORD written(spec);
    SPATIALTREE tree(written.Main(), written.Record(), 10);
    tree.MeasureEdges();
    EXPECT_EQ(tree.polygons[0].longestEdge, 4); // hypotenuse sqrt(3.9² + 1) = 4.03
    EXPECT_EQ(tree.polygons[1].longestEdge, 255);
    EXPECT_EQ(tree.polygons[2].longestEdge, 0);
    EXPECT_EQ(tree.polygons[0].material, 11);
    EXPECT_EQ(tree.polygons[2].material, 13);
}

// Grounds are read and measured several polygons at a time: every polygon
// of a larger soup, odd ones included, comes out as the one-at-a-time
// formula gives it, with its corners and flags as stored and its material
// (up to the largest the packed field holds) moved by the bank's first.
TEST(SpatialTree, EdgesOfALargerSoupMatchTheFormulaPolygonByPolygon)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    BANK_SPATIAL_TREE spec;
    spec.vertices = {{0, 0, 0},    {3.9f, 0, 0}, {0, 0, 1},      {300, 0, 0},  {0, 0.5f, 0},   {0.5f, 0, 0},
                     {255, 0, 0},  {0, 256, 0},  {nan, 0, 0},    {inf, 0, 0},  {1e20f, 0, 0},  {-7.25f, 3, 9.5f},
                     {0, 0, 15.99f}, {2, 2, 2}};
    // A NaN corner in each place beside short edges, an infinite one, an
    // overflowing square; then a spread of the rest.
    const uint16_t odd[][3] = {{8, 0, 2}, {0, 8, 2}, {0, 2, 8}, {9, 0, 2}, {10, 0, 13}, {6, 0, 7}};
    auto material = [](int i) { return uint16_t(i == 7 ? 0x3FFF : i % 5); };
    for (const auto& corners : odd) {
        int i = int(spec.polygons.size());
        spec.polygons.push_back({{corners[0], corners[1], corners[2]}, uint16_t(i % 4), material(i)});
    }
    for (int i = int(spec.polygons.size()); i < 23; ++i) {
        int a = (i * 5) % 14, b = (i * 3 + 1) % 14, c = (i * 7 + 2) % 14;
        spec.polygons.push_back({{uint16_t(a), uint16_t(b), uint16_t(c)}, uint16_t(i % 4), material(i)});
    }
    WRITTEN_RECORD written(spec);
    SPATIALTREE measured(written.Main(), written.Record(), 3);
    measured.MeasureEdges();
    ASSERT_EQ(measured.polygons.count, 23);
    for (int i = 0; i < 23; ++i) {
        float longest = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const SPATIAL_VERTEX& a = measured.vertices[measured.polygons[i].vertex[k]];
            const SPATIAL_VERTEX& b = measured.vertices[measured.polygons[i].vertex[(k + 1) % 3]];
            float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            float squared = dx * dx + dy * dy + dz * dz;
            if (squared > longest) longest = squared;
        }
        uint8_t expected = uint8_t(std::min(std::sqrt(longest), 255.0f));
        EXPECT_EQ(measured.polygons[i].longestEdge, expected) << "polygon " << i;
        EXPECT_EQ(measured.polygons[i].material, uint16_t(material(i) + 3));
        EXPECT_EQ(measured.polygons[i].flags, i % 4);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(measured.polygons[i].vertex[k], spec.polygons[size_t(i)].vertex[k]);
    }
}

TEST(SpatialTree, WrittenOctreesLoadWithEveryPolygonInOneLeaf)
{
    BANK_SPATIAL_TREE ground = GroundTree(20, 40.0f, 0, 16);
    WRITTEN_RECORD written(ground);
    ASSERT_TRUE(SPATIALTREE::Validate(written.Main(), written.Record()));
    SPATIALTREE tree(written.Main(), written.Record());
    ASSERT_EQ(tree.polygons.count, 800);
    std::vector<int> seen(800, 0);
    for (int i = 0; i < tree.nodes.count; ++i)
        for (int k = 0; k < tree.nodes[i]->polygons.count; ++k) ++seen[tree.nodes[i]->polygons[k]];
    for (int count : seen) EXPECT_EQ(count, 1);
}

TEST(SpatialTree, AMeshMadeIntoATreeKeepsItsTrianglesAndMaterials)
{
    BANK_MESH mesh;
    mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL;
    for (float x : {0.0f, 1.0f, 2.0f}) {
        mesh.AddVertex({x, 0, 0, 0, 1, 0});
        mesh.AddVertex({x, 0, 1, 0, 1, 0});
    }
    mesh.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    mesh.subMeshes = {{0, 0, 6, {}, 4}, {1, 0, 3, {}, 5}, {3, 0, 3, {}, 6}};
    WRITTEN_RECORD written(MeshTree(mesh, 1));
    ASSERT_TRUE(SPATIALTREE::Validate(written.Main(), written.Record()));
    SPATIALTREE tree(written.Main(), written.Record());
    ASSERT_EQ(tree.vertices.count, 6);
    EXPECT_EQ(tree.vertices[5].x, 2.0f);
    EXPECT_EQ(tree.vertices[5].z, 1.0f);
    ASSERT_EQ(tree.polygons.count, 3); // the strip is not a list
    EXPECT_EQ(tree.polygons[1].vertex[2], 2);
    EXPECT_EQ(tree.polygons[1].material, 4);
    EXPECT_EQ(tree.polygons[2].vertex[0], 2);
    EXPECT_EQ(tree.polygons[2].material, 6);
    EXPECT_GT(tree.nodes.count, 1);
}

} // namespace
