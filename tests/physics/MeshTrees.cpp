// Spatial trees for the mesh tests, filled polygon by polygon.
#include "render/Entity.h"
#include "render/model/SpatialTree.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace physics_test {

// The call operator is only declared here, so code that holds a TREE does not need the full
// definition of SPATIALTREE to destroy it.
struct TREE_DELETER {
    void operator()(SPATIALTREE* tree) const;
};
using TREE = std::unique_ptr<SPATIALTREE, TREE_DELETER>;

void TREE_DELETER::operator()(SPATIALTREE* tree) const { delete tree; }

// A tree from a record without one, filled by the caller.
TREE EmptyTree()
{
    // Static, so the block stays valid after the return, however long the tree lives.
    static uint8_t zeros[ENTITY_RECORD_SIZE] = {};
    return TREE(new SPATIALTREE(BANK_BLOCK{zeros, ENTITY_RECORD_SIZE}, 0));
}

void AddVertex(SPATIALTREE& tree, float x, float y, float z) { tree.vertices.Push({x, y, z}); }

// The corners are indices in the order AddVertex pushed the vertices; nothing here checks their
// range.
void AddTriangle(SPATIALTREE& tree, int a, int b, int c, uint16_t material)
{
    SPATIAL_POLYGON polygon = {{a, b, c}, 0, 0, material};
    tree.polygons.Push(polygon);
}

// ODE takes counter-clockwise triangles, seen from outside, as facing out.
TREE Floor(float half, float y, uint16_t first, uint16_t second)
{
    // Both triangles face up and meet along x = z: the first material lies where x > z, the second
    // where z > x.
    TREE tree = EmptyTree();
    AddVertex(*tree, -half, y, -half);
    AddVertex(*tree, half, y, -half);
    AddVertex(*tree, half, y, half);
    AddVertex(*tree, -half, y, half);
    AddTriangle(*tree, 0, 2, 1, first);
    AddTriangle(*tree, 0, 3, 2, second);
    return tree;
}

TREE ClosedBox(float h)
{
    TREE tree = EmptyTree();
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: vertex 5 is (h, -h, h). So h is half the
    // edge.
    for (int i = 0; i < 8; ++i) AddVertex(*tree, i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        AddTriangle(*tree, f[0], f[1], f[2], 0);
        AddTriangle(*tree, f[0], f[2], f[3], 0);
    }
    return tree;
}

// Makes (n + 1)² vertices, row by row along z, and 2n² triangles facing up. n must be above zero,
// as it divides the size.
TREE Terrain(int n, float size)
{
    TREE tree = EmptyTree();
    float cell = size / float(n);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float px = -size / 2 + float(x) * cell, pz = -size / 2 + float(z) * cell;
            AddVertex(*tree, px, 0.5f * std::sin(px * 0.3f) * std::cos(pz * 0.3f), pz);
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // With n = 2, the cell at x = 1, z = 1 has a = 4, b = 5, c = 7 and d = 8.
            int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            AddTriangle(*tree, a, c, d, 0);
            AddTriangle(*tree, a, d, b, 0);
        }
    return tree;
}

} // namespace physics_test
