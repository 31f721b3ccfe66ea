/*
 * Turns an entity bank into heap-allocated instances and queues them for drawing. AddInstance
 * fills two arrays: AddCellInstances walks the bank's grid to fill cellInstances, and the children
 * of the root entity go into instances. Render asks CellRange which cells the camera may see,
 * draws the instances those cells name, then draws the top-level ones whatever the view. The grid
 * is read again on each Render through the kept bank pointer, so the bank must stay alive until
 * Clear forgets it.
 */
#include "render/scene/Scene.h"

#include "core/Memory.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/View.h"
#include "render/model/EntityBank.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float SHADOW_FAR = 50.0f;

// Gives null for an index outside EntityArray as well as for an empty slot, so callers need a
// single test.
ENTITY* EntityAt(int index)
{
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

// A missing entity still yields an instance: its flags count as 0 and no shadow is set. The flags
// are merged with OR so that bits the new instance already carries survive.
INSTANCE* MakeInstance(int entity, uint32_t instanceFlags)
{
    INSTANCE* instance = new INSTANCE;
    instance->AddLOD(entity, 0);
    const ENTITY* e = EntityAt(entity);
    uint32_t entityFlags = e ? e->flags : 0;
    instance->flags |= instanceFlags;
    if (entityFlags & ENTITY_CASTS_SHADOW) instance->SetShadow(0, SHADOW_FAR, -1);
    return instance;
}

} // namespace

uint32_t SceneCellInstanceFlags(uint32_t entityFlags)
{
    return (entityFlags & ENTITY_RECEIVES_SHADOWS) ? INSTANCE_RECEIVES_SHADOWS : 0;
}

uint32_t SceneTopLevelInstanceFlags(uint32_t entityFlags)
{
    uint32_t flags = INSTANCE_LIGHTS | SceneCellInstanceFlags(entityFlags);
    if (entityFlags & ENTITY_SKY)
        flags |= INSTANCE_NO_DEPTH_WRITE | INSTANCE_NO_DEPTH_TEST | INSTANCE_ALWAYS_VISIBLE | INSTANCE_UNLIT |
                 INSTANCE_UNSORTED | INSTANCE_FOLLOWS_CAMERA;
    if (entityFlags & ENTITY_UNLIT) flags |= INSTANCE_UNLIT;
    return flags;
}

SCENE::SCENE() = default;

SCENE::~SCENE()
{
    // In a destructor the virtual call resolves to SCENE::Clear, so an override in a derived class
    // does not run from here.
    Clear();
}

void SCENE::Init()
{
    FatalError("SCENE::Init - No longer supported");
}

void SCENE::DeleteAll(SPARSE_ARRAY<INSTANCE*>& array)
{
    for (int i = 0; i < array.count; ++i) {
        INSTANCE* instance = array[i];
        // The slot is nulled before its instance is torn down, so a walk over the array during the
        // teardown meets null and not a dying object.
        array[i] = nullptr;
        if (!instance) continue;
        instance->Clear();
        delete instance;
    }
    ::Free(array.items);
    array.items = nullptr;
    array.count = 0;
}

void SCENE::Clear()
{
    DeleteAll(cellInstances);
    DeleteAll(instances);
    bank = nullptr;
}

int SCENE::AddInstance(ENTITY_BANK* from, bool includeLights)
{
    // Taken before anything is added. If no child qualifies, the returned index equals the count
    // and names no instance.
    int first = instances.count;
    if (from->gridX != 0 && from->gridY != 0 && from->gridZ != 0) {
        bank = from;
        if (cellInstances.count != 0) FatalError("SCENE::AddInstance() - Can only handle one meshed entity bank");
        // One slot for each entity of the bank, so that a grid value can serve directly as the
        // index. The bank pointer is set above because AddCellInstances reads the grid through it.
        cellInstances.Add(from->entityCount);
        AddCellInstances();
    }

    const ENTITY* root = EntityAt(from->firstEntity);
    for (int i = 0; root && i < root->childCount; ++i) {
        int child = root->children[i];
        const ENTITY* entity = EntityAt(child);
        // A skipped child leaves no gap, so slots do not follow child numbers: with children
        // {light, prop} and no lights wanted, the prop is the first one added.
        if (!entity || (entity->type == ENTITY_LIGHT && !includeLights)) continue;
        int slot = instances.Add(1);
        instances[slot] = MakeInstance(child, SceneTopLevelInstanceFlags(entity->flags));
    }
    return first;
}

// The loops run in the grid's memory order. With nx = 4 and nz = 3, cell (1, 2, 0) is at 1 + (0 +
// 2 * 3) * 4 = 25.
void SCENE::AddCellInstances()
{
    const int nx = bank->gridX, ny = bank->gridY, nz = bank->gridZ;
    for (int y = 0; y < ny; ++y) {
        for (int z = 0; z < nz; ++z) {
            for (int x = 0; x < nx; ++x) {
                int v = bank->grid[SceneCellIndex(x, y, z, nx, nz)];
                if (v == 0) continue;
                // A value past the bank's entities names a slot that does
                // not exist.
                if (v >= cellInstances.count) {
                    Log("SCENE::AddInstance() - cell (%d, %d, %d) names entity %d of %d, skipped\n", x, y, z, v,
                        cellInstances.count);
                    continue;
                }
                // Cells that name the same entity share one instance; the first such cell creates
                // it.
                if (cellInstances[v]) continue;
                // Grid values count from the bank's first entity, unlike the root's child numbers,
                // which index EntityArray directly: with firstEntity 200, value 5 means entity
                // 205.
                int entity = bank->firstEntity + v;
                const ENTITY* e = EntityAt(entity);
                cellInstances[v] = MakeInstance(entity, SceneCellInstanceFlags(e ? e->flags : 0));
            }
        }
    }
}

void SCENE::UpdateTransforms()
{
    for (int i = 0; i < cellInstances.count; ++i)
        if (cellInstances[i]) cellInstances[i]->UpdateMatrices();
    for (int i = 0; i < instances.count; ++i)
        if (instances[i]) instances[i]->UpdateMatrices();
}

void SCENE::Update(float seconds)
{
    for (int i = 0; i < instances.count; ++i) {
        if (!instances[i]) continue;
        instances[i]->PostUpdate();
        instances[i]->Animate(seconds, false);
    }
    time += seconds;
}

void SCENE::SetTime(float seconds)
{
    for (int i = 0; i < instances.count; ++i)
        if (instances[i]) instances[i]->SetAnimationTime(seconds);
    time = seconds;
}

INSTANCE* SCENE::GetSky() const
{
    for (int i = 0; i < instances.count; ++i) {
        INSTANCE* instance = instances[i];
        // An instance without levels of detail is passed over, because lods[0] is read next.
        if (!instance || instance->lods.count == 0) continue;
        const ENTITY* entity = EntityAt(instance->lods[0]->entity);
        if (entity && (entity->flags & ENTITY_SKY)) return instance;
    }
    return nullptr;
}

// The view volume is treated as a pyramid from the eye to the four far-plane corners. The box
// around those five world-space points encloses it, so no cell in view is missed, though cells
// outside the pyramid may be included.
bool SCENE::CellRange(const VIEW& view, SCENE_CELL_RANGE& range) const
{
    if (!bank || !view.camera || !bank->grid) return false;
    const CAMERA& camera = *view.camera;
    // Half the vertical field of view gives the half height per unit of distance. At 90 degrees,
    // far clip 100 and aspect 1.5, y is 100 and x is 150.
    float h = std::tan(camera.fieldOfView * 0.5f);
    float d = view.farClip;
    float x = h * d * camera.aspect;
    float y = h * d;
    VECTOR corners[5] = {{-x, -y, d, 1}, {x, -y, d, 1}, {x, y, d, 1}, {-x, y, d, 1}, {0, 0, 0, 1}};
    MATRIX toWorld;
    camera.viewMatrix.GetInverse(toWorld);
    const float origin[3] = {bank->gridOrigin.x, bank->gridOrigin.y, bank->gridOrigin.z};
    const float size[3] = {bank->cellSize.x, bank->cellSize.y, bank->cellSize.z};
    const int dimension[3] = {bank->gridX, bank->gridY, bank->gridZ};
    float lowest[3], highest[3];
    for (int k = 0; k < 5; ++k) {
        VECTOR p = corners[k];
        p.Transform(toWorld);
        const float world[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            float cell = std::trunc((world[axis] - origin[axis]) / size[axis]);
            lowest[axis] = k == 0 ? cell : std::min(lowest[axis], cell);
            highest[axis] = k == 0 ? cell : std::max(highest[axis], cell);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Clamped as floats: a far plane far outside the grid must not
        // overflow the conversion. A volume wholly past one end of an axis
        // keeps low above high and visits nothing.
        // A cell size of 0 makes no number: such an axis shows nothing.
        float low = std::isnan(lowest[axis]) ? float(dimension[axis])
                                             : std::clamp(lowest[axis], 0.0f, float(dimension[axis]));
        // The extra 1 adds a margin of one cell. On an axis of 8 cells, a highest cell of 3 gives
        // 4, while a volume from cell 12 to 15 gives low 8 and high 7, an empty range.
        float high = std::isnan(highest[axis]) ? -1.0f
                                               : std::clamp(highest[axis] + 1.0f, -1.0f, float(dimension[axis] - 1));
        range.low[axis] = int32_t(low);
        range.high[axis] = int32_t(high);
    }
    return true;
}

void SCENE::Render()
{
    SCENE_CELL_RANGE range;
    if (cellInstances.count != 0 && CurrentView && CellRange(*CurrentView, range)) {
        const int nx = bank->gridX, nz = bank->gridZ;
        for (int y = range.low[1]; y <= range.high[1]; ++y) {
            for (int z = range.low[2]; z <= range.high[2]; ++z) {
                for (int x = range.low[0]; x <= range.high[0]; ++x) {
                    int v = bank->grid[SceneCellIndex(x, y, z, nx, nz)];
                    // Empty cells hold 0 and slot 0 is never filled, so they drop out here. The
                    // bound repeats the one in AddCellInstances, since values it skipped are still
                    // in the grid. An instance shared by several cells in range gets one Draw call
                    // per cell.
                    if (v < cellInstances.count && cellInstances[v]) cellInstances[v]->Draw();
                }
            }
        }
    }
    for (int i = 0; i < instances.count; ++i)
        if (instances[i]) instances[i]->Draw();
}
