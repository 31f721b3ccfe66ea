#pragma once
// The scene: a loaded level bank turned into drawable instances. A level
// bank may carry a 3D grid of cells, each naming one entity of the bank;
// the scene makes one instance per named entity and, when drawing, visits
// only the cells inside the box around the camera's view volume. It also
// makes one instance for each top-level entity of the bank (props, lights,
// the sky), which it always draws, animates and updates. The scene owns
// every instance it made.
#include "core/Containers.h"

#include <cstdint>

class ENTITY_BANK;
class INSTANCE;
class VIEW;

// The lowest and highest cells (inclusive) on each axis that a view can see.
struct SCENE_CELL_RANGE {
    int32_t low[3];
    int32_t high[3];
};

class SCENE {
public:
    SCENE();
    virtual ~SCENE();
    SCENE(const SCENE&) = delete;
    SCENE& operator=(const SCENE&) = delete;

    // Fatal: "SCENE::Init - No longer supported".
    virtual void Init();
    // Every instance released and deleted, both arrays emptied, the bank
    // forgotten.
    virtual void Clear();
    // Post-update and animation of the top-level instances; the clock runs on.
    virtual void Update(float seconds);
    // Restarts the top-level animations at seconds.
    virtual void SetTime(float seconds);
    // Queues the visible cells and every top-level instance into the
    // current view.
    virtual void Render();

    // Instances for the bank's grid cells (a meshed bank: all three grid
    // dimensions non-zero; only one per scene, fatal "SCENE::AddInstance() -
    // Can only handle one meshed entity bank") and for the children of its
    // root entity (lights only with includeLights). Returns the index in
    // the top-level array of the first instance added.
    int AddInstance(ENTITY_BANK* bank, bool includeLights);
    // World matrices of every cell instance, then every top-level one.
    void UpdateTransforms();
    // The first top-level instance whose first level of detail is a sky
    // entity, or null.
    INSTANCE* GetSky() const;
    // The cells inside the box around the view's camera volume, clamped to
    // the grid (low above high on an axis the volume misses); false
    // without a grid or camera.
    bool CellRange(const VIEW& view, SCENE_CELL_RANGE& range) const;

    SPARSE_ARRAY<INSTANCE*> cellInstances; // by bank-relative entity index; slot 0 never filled
    SPARSE_ARRAY<INSTANCE*> instances;     // the bank's top-level entities, in order
    float time = 0.0f;
    ENTITY_BANK* bank = nullptr;

private:
    void AddCellInstances();
    void DeleteAll(SPARSE_ARRAY<INSTANCE*>& array);
};

// Instance flags from entity flags: a cell instance receives shadows when
// its entity does; a top-level one also registers its lights, is drawn as
// the sky (no depth, always visible, unlit, unsorted, following the camera)
// for a sky entity and unlit for an unlit one.
uint32_t SceneCellInstanceFlags(uint32_t entityFlags);
uint32_t SceneTopLevelInstanceFlags(uint32_t entityFlags);

// Index of cell (x, y, z) in a grid of nx × nz cells per layer: x fastest,
// then z, then y.
inline int SceneCellIndex(int x, int y, int z, int nx, int nz)
{
    return x + (z + y * nz) * nx;
}
