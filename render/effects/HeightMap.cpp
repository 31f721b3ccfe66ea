/*
 * Holds a grid of height samples and draws it with less detail further from the camera. Render
 * puts the eye into the map's own space, empties the shared surface list and starts a recursion
 * that drops patches outside the view and splits the rest down to leaves. Each leaf appends
 * vertices and indices to the list, which is drawn once at the end. Levels are chosen at edge
 * midpoints, so two leaves meeting at an edge judge it by the same point. The eye position and the
 * flag for a full list are state of the current Render call, so the patch methods depend on it
 * having set them.
 */
#include "render/effects/HeightMap.h"

#include "core/AppWindow.h"
#include "core/Memory.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/View.h"
#include "render/scene/UserPolygons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Offsets of a height map's own fields in a model bank's entity record.
namespace heightmap_record {
constexpr uint32_t SAMPLES = 236, WIDTH = 264, HEIGHT = 268, SCALE = 272, MIN = 284, MAX = 296;
constexpr uint32_t MATERIAL_INDEX = 308, DETAIL_U = 312, DETAIL_V = 316;
} // namespace heightmap_record

constexpr uint32_t SURFACE_FLAGS = UPL_POSITION | UPL_NORMAL | UPL_UV2;

struct TERRAIN_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    float u1, v1, u2, v2;
};
static_assert(sizeof(TERRAIN_VERTEX) == 40, "the surface list's vertex for position, normal and two uv sets");

VECTOR ReadVector(const BANK_BLOCK& block, uint32_t offset)
{
    return VECTOR(block.F32(offset), block.F32(offset + 4), block.F32(offset + 8));
}

// Clip outcode of a corner in texture-space clip coordinates (x and y in
// 0..w across the view, z in 0..w between the planes).
uint32_t Outcode(const VECTOR& c)
{
    // Each bit marks one plane the corner is beyond: (-1, 5, 3) with w 4 sets 2 for x and 4 for y,
    // giving 6. RenderPatch combines the codes of a box's corners.
    uint32_t code = 0;
    if (c.x > c.w) code |= 1;
    if (c.x < 0 || std::signbit(c.x)) code |= 2;
    if (c.y > c.w) code |= 4;
    if (c.y < 0 || std::signbit(c.y)) code |= 8;
    if (c.z > c.w) code |= 16;
    if (c.z < 0 || std::signbit(c.z)) code |= 32;
    return code;
}

// The most indices a leaf of nx × nz quads writes: every quad, plus the
// stitched borders' extra triangles.
int MaxLeafIndices(int nx, int nz)
{
    // A border step writes at most two triangles, or three when it spans two cells, so 6 indices
    // per cell cover each side. An 8 × 8 leaf reserves 384 + 192 + 12 = 588.
    return 6 * nx * nz + 12 * (nx + nz) + 12;
}

} // namespace

HEIGHTMAP::HEIGHTMAP(const BANK_BLOCK* block, uint32_t offset, int firstMaterial, int materialCount)
    : ENTITY(block, offset, firstMaterial)
{
    type = ENTITY_HEIGHTMAP;
    using namespace heightmap_record;
    int32_t bankMaterial = -1;
    if (block) {
        // A negative size counts as 0 cells, which still leaves one sample on that axis.
        width = std::max(block->I32(offset + WIDTH), 0);
        height = std::max(block->I32(offset + HEIGHT), 0);
        scale = ReadVector(*block, offset + SCALE);
        min = ReadVector(*block, offset + MIN);
        max = ReadVector(*block, offset + MAX);
        int32_t index = block->I32(offset + MATERIAL_INDEX);
        if (index >= 0 && index < materialCount) bankMaterial = firstMaterial + index;
        detailUTiling = block->F32(offset + DETAIL_U);
        detailVTiling = block->F32(offset + DETAIL_V);
        // There is one more sample than cells on each axis, so 64 × 64 cells need 65 × 65 = 4225.
        // The 64-bit arithmetic keeps large sizes from wrapping.
        uint64_t count = (uint64_t(width) + 1) * (uint64_t(height) + 1);
        const uint8_t* from = block->At(block->U32(offset + SAMPLES), count, sizeof(HEIGHTMAP_SAMPLE), "height samples");
        // The map keeps its own copy, freed in Release, so it does not rely on the block
        // afterwards.
        samples = static_cast<HEIGHTMAP_SAMPLE*>(Malloc(int(count * sizeof(HEIGHTMAP_SAMPLE))));
        std::memcpy(samples, from, count * sizeof(HEIGHTMAP_SAMPLE));
    }
    // The list is made even without a record; Render then returns early for want of samples. It
    // must exist before the bank's material can be copied into its own.
    surface = new UPL_INDEXED(SURFACE_FLAGS, HEIGHTMAP_VERTEX_CAPACITY, HEIGHTMAP_INDEX_CAPACITY);
    if (bankMaterial >= 0 && bankMaterial < MaterialArray.count && MaterialArray[bankMaterial])
        MaterialArray[surface->material]->CopyFrom(*MaterialArray[bankMaterial]);
}

void HEIGHTMAP::Release()
{
    ENTITY::Release();
    Free(samples);
    samples = nullptr;
    delete surface;
    // Render tests both pointers, so a released map draws nothing.
    surface = nullptr;
}

void HEIGHTMAP::RenderShadows(INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
    // Drawing shadows of a height map is treated as a fatal mistake by the caller.
    FatalError("HEIGHTMAP::RenderShadows, Ouch\n");
}

// Takes a squared distance, which saves a square root. The thresholds are tested from the farthest
// down, and a higher level is coarser, so minimumLOD caps the detail even close to the eye.
int HEIGHTMAP::GetLOD(float d2) const
{
    int level = 0;
    if (d2 > HEIGHTMAP_LOD_DISTANCES_SQUARED[0]) level = 3;
    else if (d2 > HEIGHTMAP_LOD_DISTANCES_SQUARED[1]) level = 2;
    else if (d2 > HEIGHTMAP_LOD_DISTANCES_SQUARED[2]) level = 1;
    return std::max(level, minimumLOD);
}

void HEIGHTMAP::Render(INSTANCE* instance, int node)
{
    if (!ShowHeightMaps || !surface || !samples || !CurrentView || !CurrentView->camera) return;
    surface->Clear();
    // Must be cleared for each call, or one overfull frame would suppress all later ones.
    full = false;
    const MATRIX& world = instance->nodes[node]->worldMatrix;

    MATRIX grid, place;
    // Vertices carry whole column and row numbers but true heights, so x and z are scaled and
    // shifted while y is left alone. Column 10 at a scale of 2 and a min.x of -50 lands at -30.
    grid.ScalingXYZ(scale.x, 1, scale.z);
    place.Translation(VECTOR(min.x, 0, min.z));
    MATRIX gridToPlace;
    grid.Multiply(gridToPlace, place);
    gridToPlace.Multiply(surface->worldMatrix, world);

    MATRIX inverse;
    world.GetInverse(inverse);
    CAMERA* camera = CurrentView->camera;
    VECTOR eye;
    camera->worldMatrix.GetTranslation(eye);
    // Distances for the level of detail are measured in the map's space, so the eye is taken there
    // instead of each patch into the world.
    inverse.Transform(cameraPosition, eye);

    MATRIX cull;
    world.Multiply(cull, camera->worldToScreenMatrix);
    RenderPatch(0, float(width), 0, float(height), cull);
    surface->Render(instance, node);
}

void HEIGHTMAP::RenderPatch(float x0, float x1, float z0, float z1, const MATRIX& cull)
{
    if (full) return;
    // Starts with all bits set and keeps those shared by all eight corners. Anything left means
    // the whole box is beyond one plane; codes 2 and 6 leave 2. A box outside the view but not
    // beyond a single plane is still drawn.
    uint32_t common = ~0u;
    for (float x : {x0, x1})
        for (float z : {z0, z1})
            for (float y : {max.y, min.y}) {
                VECTOR corner;
                cull.Transform(corner, VECTOR(x * scale.x + min.x, y, z * scale.z + min.z));
                common &= Outcode(corner);
            }
    if (common != 0) return;

    // Both axes are halved together until both are below the limit, so all leaves of a map have
    // the same size.
    if (!(x1 - x0 < HEIGHTMAP_LEAF_CELLS && z1 - z0 < HEIGHTMAP_LEAF_CELLS)) {
        float xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
        RenderPatch(x0, xm, z0, zm, cull);
        RenderPatch(x0, xm, zm, z1, cull);
        RenderPatch(xm, x1, z0, zm, cull);
        RenderPatch(xm, x1, zm, z1, cull);
        return;
    }

    int levels[4];
    EdgeLevels(x0, x1, z0, z1, levels);
    // The leaf takes the finest level of its four edges; the coarser edges are then stitched.
    int level = std::min({levels[0], levels[1], levels[2], levels[3]});
    // Each level halves the quads per side: 8 cells at level 1 become 4 quads.
    int nx = int(std::trunc(x1 - x0)) >> level;
    int nz = int(std::trunc(z1 - z0)) >> level;
    // The list has fixed room: a patch that would not fit, and every one
    // after it, is left out of this frame.
    int base = surface->GetVertexCount();
    // The test uses the worst case before anything is written, so a leaf is either complete or
    // absent.
    if (base + (nx + 1) * (nz + 1) > HEIGHTMAP_VERTEX_CAPACITY ||
        surface->GetIndexCount() + MaxLeafIndices(nx, nz) > HEIGHTMAP_INDEX_CAPACITY) {
        full = true;
        return;
    }

    WriteVertices(x0, z0, int(std::trunc(x0)), int(std::trunc(z0)), nx, nz, level);
    uint16_t* out = surface->GetIndexWritePointer();
    bool even = levels[0] == level && levels[1] == level && levels[2] == level && levels[3] == level;
    if (even) {
        WriteQuads(out, base, nx, 0, nz - 1, 0, nx - 1);
    } else {
        // Leaves out the outer ring of quads, which StitchEdges fills. With two or fewer quads on
        // an axis these ranges are empty.
        WriteQuads(out, base, nx, 1, nz - 2, 1, nx - 2);
        StitchEdges(out, base, nx, nz, levels, level);
    }
    surface->SetIndexWritePointer(out);
}

void HEIGHTMAP::EdgeLevels(float x0, float x1, float z0, float z1, int (&levels)[4]) const
{
    float xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    // The order is the x0, z1, x1 and z0 edge, and the sides table in StitchEdges has to match it.
    const float midpoints[4][2] = {{x0, zm}, {xm, z1}, {x1, zm}, {xm, z0}};
    for (int i = 0; i < 4; ++i) {
        // Uses min.y for every midpoint, so the level does not depend on the height of the ground.
        VECTOR p(midpoints[i][0] * scale.x + min.x, min.y, midpoints[i][1] * scale.z + min.z);
        levels[i] = GetLOD((p - cameraPosition).LengthSquared());
    }
}

void HEIGHTMAP::WriteVertices(float x0, float z0, int column, int row, int nx, int nz, int level)
{
    // The distance between used samples, so level 2 takes every fourth one.
    int step = 1 << level;
    // A map narrower than one step would divide by zero.
    float du = 1.0f / float(std::max((width + 1) >> level, 1));
    // Negative because v falls as the row number rises.
    float dv = -1.0f / float(std::max((height + 1) >> level, 1));
    float u0 = (x0 * scale.x + min.x) / (max.x - min.x);
    float v = 1 - (z0 * scale.z + min.z) / (max.z - min.z);
    auto* out = reinterpret_cast<TERRAIN_VERTEX*>(surface->GetVertexWritePointer());
    for (int r = 0; r <= nz; ++r, v += dv) {
        int z = row + r * step;
        float u = u0;
        for (int c = 0; c <= nx; ++c, u += du) {
            int x = column + c * step;
            // Rows are width + 1 samples long: at width 64, row 2 and column 3 is sample 133.
            // RenderPatch rounds nx and nz down, so the last row and column stay inside the patch
            // and the map.
            const HEIGHTMAP_SAMPLE& s = samples[size_t(z) * size_t(width + 1) + size_t(x)];
            *out++ = {float(x), s.height, float(z), s.nx, s.ny, s.nz, u, v, detailUTiling * u, detailVTiling * v};
        }
    }
    surface->SetWritePointer(reinterpret_cast<uint8_t*>(out));
}

void HEIGHTMAP::WriteQuads(uint16_t*& out, int base, int nx, int firstRow, int lastRow, int firstColumn,
                           int lastColumn)
{
    int R = nx + 1;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) {
            // With nx 4 and base 100, row 1 and column 2 give 107, and the triangles are 107, 112,
            // 113 and 107, 113, 108.
            int a = base + r * R + c;
            for (int i : {a, a + R, a + R + 1, a, a + R + 1, a + 1}) *out++ = uint16_t(i);
        }
}

void HEIGHTMAP::StitchEdges(uint16_t*& out, int base, int nx, int nz, const int (&levels)[4], int level)
{
    int R = nx + 1;
    int last = base + (nx + 1) * (nz + 1) - 1;
    // Steps are offsets in vertex numbers. The four sides run round the patch, each starting at
    // the corner where the one before ended, so the inside is always on the same hand and the
    // triangles wind alike.
    struct SIDE { int first, along, inward, steps; };
    const SIDE sides[4] = {
        {base, R, 1, nz},
        {base + nz * R, 1, -R, nx},
        {base + (nz + 1) * R - 1, -R, -1, nz},
        {base + nx, -1, R, nx},
    };
    auto triangle = [&](int a, int b, int c) {
        // Degenerate patches (a side of no steps across) could name a vertex
        // of the next patch: such a triangle is left out.
        for (int i : {a, b, c})
            if (i < base || i > last) return;
        *out++ = uint16_t(a);
        *out++ = uint16_t(b);
        *out++ = uint16_t(c);
    };
    for (int i = 0; i < 4; ++i) {
        // Any coarser edge counts as one level coarser, and each step along it then spans two
        // cells.
        int t = std::clamp(levels[i] - level, 0, 1);
        const SIDE& side = sides[i];
        int a = side.along, b = side.inward;
        int n = side.steps >> t;
        int v = side.first;
        for (int j = 0; j < n; ++j) {
            if (t == 0) {
                if (j == n - 1) {
                    // The last cell of a side gets only half its quad, because the first triangle
                    // of the next side covers the other half. For the same reason step 0 leaves
                    // out the triangle behind it.
                    triangle(v, v + a, v + b);
                } else {
                    if (j != 0) triangle(v, v + b + a, v + b);
                    triangle(v, v + a, v + b + a);
                }
            } else {
                if (j != 0) triangle(v, v + b + a, v + b);
                if (j != n - 1) triangle(v + b + a, v + 2 * a, v + 2 * a + b);
                // Runs straight from v to v + 2a and skips the vertex between, as the coarser
                // neighbour does, so no crack opens. With base 0 and nx 4 the first side joins 0,
                // 10 and 6 and passes over 5.
                triangle(v, v + 2 * a, v + b + a);
            }
            v += (1 << t) * a;
        }
    }
}
