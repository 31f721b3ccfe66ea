#pragma once
// Height-map terrain: an entity that draws a terrain from a regular grid of
// height samples. Every Render rebuilds the visible part into one indexed
// user polygon list: the grid is split into patches of at most 15 cells,
// patches outside the view are skipped, each one left is meshed at a level
// of detail chosen from its distance to the camera, and the borders between
// patches of different detail are stitched so that no cracks open.
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/BankBlock.h"
#include "render/Entity.h"

#include <cstdint>

class UPL_INDEXED;

// One sample, the same 16 bytes in the file and in memory.
struct HEIGHTMAP_SAMPLE {
    float height;
    float nx, ny, nz;
};
static_assert(sizeof(HEIGHTMAP_SAMPLE) == 16, "samples are copied from the file as they are");

// The surface list: position, normal and two uv sets (40-byte vertices).
constexpr int HEIGHTMAP_VERTEX_CAPACITY = 32768;
constexpr int HEIGHTMAP_INDEX_CAPACITY = 49152;
// Squared camera distances beyond which a coarser level is used (150, 100, 50).
constexpr float HEIGHTMAP_LOD_DISTANCES_SQUARED[3] = {22500, 10000, 2500};
// Patches at least this many cells across are split.
constexpr float HEIGHTMAP_LEAF_CELLS = 16;

class HEIGHTMAP : public ENTITY {
public:
    // From a model bank's entity record (the common part first); the
    // samples the record names are copied. The material index is
    // bank-relative; one outside the bank's materials gives the list's
    // default material.
    HEIGHTMAP(const BANK_BLOCK* block, uint32_t offset, int firstMaterial, int materialCount);
    ~HEIGHTMAP() override { HEIGHTMAP::Release(); }

    // Rebuilds and draws the visible terrain, while ShowHeightMaps is on.
    void Render(INSTANCE* instance, int node) override;
    // Fatal: a terrain casts no projected shadow.
    void RenderShadows(INSTANCE* instance, int node) override;
    void Release() override;

    // Culls, splits or meshes the patch x0..x1, z0..z1 (in cells).
    void RenderPatch(float x0, float x1, float z0, float z1, const MATRIX& cull);
    // The level of detail for a squared camera distance, never below the
    // minimum level.
    int GetLOD(float distanceSquared) const;

    VECTOR scale;                 // one cell's world size along x and z
    VECTOR min, max;              // the terrain's corners (x, height, z)
    int32_t width = 0;            // cells along x
    int32_t height = 0;           // cells along z
    float detailUTiling = 1, detailVTiling = 1;
    HEIGHTMAP_SAMPLE* samples = nullptr; // (width + 1) × (height + 1), row-major, owned
    int32_t minimumLOD = 2;
    VECTOR cameraPosition;        // the camera in the node's local space, per Render
    UPL_INDEXED* surface = nullptr; // owned
    bool full = false;            // this Render's list has no room for another patch

private:
    // The patch's level of each side (0 x0, 1 z1, 2 x1, 3 z0).
    void EdgeLevels(float x0, float x1, float z0, float z1, int (&levels)[4]) const;
    void WriteVertices(float x0, float z0, int column, int row, int nx, int nz, int level);
    void WriteQuads(uint16_t*& out, int base, int nx, int firstRow, int lastRow, int firstColumn, int lastColumn);
    void StitchEdges(uint16_t*& out, int base, int nx, int nz, const int (&levels)[4], int level);
};
