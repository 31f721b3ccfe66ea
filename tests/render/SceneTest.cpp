// The scene grid: instances from a bank's cells and top-level entities, the
// entity-flag to instance-flag mapping, the cell range around a camera's
// view volume and the cells visited when drawing, and the sky.
#include "render/model/EntityBank.h"
#include "render/scene/Scene.h"
#include "InstanceTestSupport.h"

#include <array>
#include <cmath>
#include <map>

namespace {

// An instance that counts its draws instead of queueing itself.
class COUNTING_INSTANCE : public INSTANCE {
public:
    explicit COUNTING_INSTANCE(std::map<int, int>& draws, int key) : draws(draws), key(key) {}
    void Draw() override { ++draws[key]; }
    std::map<int, int>& draws;
    int key;
};

TEST(SceneFlags, EntityFlagsGiveInstanceFlags)
{
    struct CASE {
        uint32_t entity;
        uint32_t cell;
        uint32_t topLevel;
    };
    const CASE cases[] = {
        {0, 0, 0x10000000},
        {ENTITY_RECEIVES_SHADOWS, 0x80, 0x10000080},
        {ENTITY_SKY, 0, 0x1000003F},
        {ENTITY_UNLIT, 0, 0x10000008},
        {ENTITY_CASTS_SHADOW | ENTITY_STATIC, 0, 0x10000000}, // the shadow is an object, not a flag
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(SceneCellInstanceFlags(c.entity), c.cell) << c.entity;
        EXPECT_EQ(SceneTopLevelInstanceFlags(c.entity), c.topLevel) << c.entity;
    }
}

TEST(SceneCells, IndexRunsXThenZThenY)
{
    EXPECT_EQ(SceneCellIndex(0, 0, 0, 4, 3), 0);
    EXPECT_EQ(SceneCellIndex(1, 0, 0, 4, 3), 1);
    EXPECT_EQ(SceneCellIndex(0, 0, 1, 4, 3), 4);
    EXPECT_EQ(SceneCellIndex(0, 1, 0, 4, 3), 12);
    EXPECT_EQ(SceneCellIndex(3, 1, 2, 4, 3), 3 + (2 + 3) * 4);
}

// A bank of eight entities: root 0 with children prop 1, lamp 2 (a light)
// and sky 3; meshes 4 (receives shadows), 5 (casts one), 6 and 7 for the
// cells. Grid 4 × 2 × 3, cells of 10.
class SceneTest : public instance_test::SCENE {
protected:
    SceneTest()
    {
        int first = EntityArray.count;
        Probe("Root", {first + 1, first + 2, first + 3});
        Probe("Prop", {}, ENTITY_UNLIT);
        EntityArray[Probe("Lamp")]->type = ENTITY_LIGHT;
        Probe("Sky", {}, ENTITY_SKY);
        for (int i = 0; i < 4; ++i)
            Probe("Cell", {}, i == 0 ? ENTITY_RECEIVES_SHADOWS : i == 1 ? ENTITY_CASTS_SHADOW : 0);
        bank.firstEntity = first;
        bank.entityCount = 8;
        bank.gridX = 4;
        bank.gridY = 2;
        bank.gridZ = 3;
        bank.cellSize = VECTOR(10, 10, 10);
        bank.grid = static_cast<uint16_t*>(Calloc(24, 2));
    }
    ~SceneTest() override
    {
        scene.Clear();
        bank.firstEntity = -1; // the fixture frees the entities
        bank.entityCount = 0;
    }

    void SetCell(int x, int y, int z, uint16_t v) { bank.grid[SceneCellIndex(x, y, z, 4, 3)] = v; }
    // The camera at position turned by yaw (radians), with a square view
    // of 90 degrees and the far plane at far.
    void PlaceCamera(VECTOR position, float yaw, float far)
    {
        camera.fieldOfView = 1.5707964f;
        camera.aspect = 1.0f;
        view.farClip = far;
        MATRIX world;
        world.ComposeZXY(VECTOR(0, yaw, 0), VECTOR(1, 1, 1), position);
        world.GetInverse(camera.viewMatrix);
    }

    ENTITY_BANK bank;
    ::SCENE scene;
};

TEST_F(SceneTest, CellsMakeOneInstancePerEntityAndTopLevelEntitiesTheirOwn)
{
    SetCell(0, 0, 0, 5);
    SetCell(3, 1, 2, 5);
    SetCell(2, 0, 1, 5);
    SetCell(1, 1, 0, 4);
    SetCell(2, 1, 1, 99); // past the bank's entities: skipped
    int first = scene.AddInstance(&bank, false);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(scene.bank, &bank);
    ASSERT_EQ(scene.cellInstances.count, 8);
    int made = 0;
    for (int i = 0; i < 8; ++i) made += scene.cellInstances[i] != nullptr;
    EXPECT_EQ(made, 2);
    ASSERT_NE(scene.cellInstances[5], nullptr);
    EXPECT_EQ(scene.cellInstances[5]->lods[0]->entity, bank.firstEntity + 5);
    EXPECT_EQ(scene.cellInstances[5]->flags & INSTANCE_RECEIVES_SHADOWS, 0u);
    EXPECT_NE(scene.cellInstances[5]->shadow, nullptr);
    EXPECT_EQ(scene.cellInstances[4]->shadow, nullptr);
    EXPECT_NE(scene.cellInstances[4]->flags & INSTANCE_RECEIVES_SHADOWS, 0u);

    // Without lights: the prop and the sky, in the root's order.
    ASSERT_EQ(scene.instances.count, 2);
    EXPECT_EQ(std::string(EntityArray[scene.instances[0]->lods[0]->entity]->name), "Prop");
    EXPECT_NE(scene.instances[0]->flags & INSTANCE_UNLIT, 0u);
    EXPECT_EQ(scene.GetSky(), scene.instances[1]);
    EXPECT_EQ(scene.instances[1]->flags & 0x3Fu, 0x3Fu);

    // A second meshed bank is refused until the scene is cleared.
    EXPECT_EQ(Fatal([&] { scene.AddInstance(&bank, true); }),
              "SCENE::AddInstance() - Can only handle one meshed entity bank");
    scene.Clear();
    EXPECT_EQ(scene.bank, nullptr);
    EXPECT_EQ(scene.cellInstances.count, 0);
    EXPECT_EQ(scene.instances.count, 0);
    scene.AddInstance(&bank, true);
    EXPECT_EQ(scene.instances.count, 3); // the lamp too
}

TEST_F(SceneTest, ABankWithoutAGridGivesOnlyTopLevelInstances)
{
    bank.gridZ = 0;
    EXPECT_EQ(scene.AddInstance(&bank, true), 0);
    EXPECT_EQ(scene.cellInstances.count, 0);
    EXPECT_EQ(scene.bank, nullptr);
    EXPECT_EQ(scene.instances.count, 3);
    // Another bank appends after the first one's instances.
    EXPECT_EQ(scene.AddInstance(&bank, false), 3);
    // The sky found is the first one; without a sky there is none.
    EXPECT_EQ(scene.GetSky(), scene.instances[2]);
    EntityArray[bank.firstEntity + 3]->flags = 0;
    EXPECT_EQ(scene.GetSky(), nullptr);
    EXPECT_EQ(Fatal([&] { scene.Init(); }), "SCENE::Init - No longer supported");
}

TEST_F(SceneTest, CellRangeBoundsTheViewVolume)
{
    bank.gridX = bank.gridY = bank.gridZ = 10;
    Free(bank.grid);
    bank.grid = static_cast<uint16_t*>(Calloc(1000, 2));
    scene.bank = &bank;
    view.camera = &camera;
    struct CASE {
        const char* what;
        VECTOR position;
        float yaw;
        float far;
        std::array<int, 3> low, high;
    };
    const float pi = 3.14159265f;
    const CASE cases[] = {
        // Far corners at x, y = 5 ± 20, z = 25; the eye at z = 5.
        {"inside", VECTOR(5, 5, 5), 0, 20, {0, 0, 0}, {3, 3, 3}},
        // Truncation toward zero: the eye's z of -5 / 10 is cell 0, not -1.
        {"near the origin corner", VECTOR(5, 5, -5), 0, 10, {0, 0, 0}, {2, 2, 1}},
        // Everything past the far end is lowered to the last cell.
        {"far plane past the grid", VECTOR(50, 50, 50), 0, 200, {0, 0, 5}, {9, 9, 9}},
        // Looking back toward -z from outside the far end.
        {"looking away", VECTOR(50, 50, 150), pi, 60, {0, 0, 9}, {9, 9, 9}},
        // A volume wholly before the grid visits nothing (low above high).
        {"before the grid", VECTOR(5, 5, -50), 0, 20, {0, 0, 0}, {3, 3, -1}},
    };
    for (const CASE& c : cases) {
        PlaceCamera(c.position, c.yaw, c.far);
        SCENE_CELL_RANGE range;
        ASSERT_TRUE(scene.CellRange(view, range)) << c.what;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(range.low[axis], c.low[axis]) << c.what << " axis " << axis;
            EXPECT_EQ(range.high[axis], c.high[axis]) << c.what << " axis " << axis;
        }
    }
}

TEST_F(SceneTest, RenderDrawsEachVisitedCellAndEveryTopLevelInstance)
{
    SetCell(0, 0, 0, 5);
    SetCell(1, 0, 0, 5);
    SetCell(3, 1, 2, 5); // outside the camera's cells
    SetCell(0, 1, 1, 4);
    scene.AddInstance(&bank, false);
    std::map<int, int> draws;
    for (int v : {4, 5}) {
        delete scene.cellInstances[v];
        scene.cellInstances[v] = new COUNTING_INSTANCE(draws, v);
    }
    for (int i = 0; i < scene.instances.count; ++i) {
        delete scene.instances[i];
        scene.instances[i] = new COUNTING_INSTANCE(draws, 100 + i);
    }
    // Cells 0..2 on x, 0..1 on y and z.
    PlaceCamera(VECTOR(5, 5, -5), 0, 10);
    view.camera = &camera;
    CurrentView = &view;
    scene.Render();
    EXPECT_EQ(draws[5], 2); // once per visited cell that names it
    EXPECT_EQ(draws[4], 1);
    EXPECT_EQ(draws[100], 1);
    EXPECT_EQ(draws[101], 1);

    scene.SetTime(2.0f);
    scene.Update(0.5f);
    EXPECT_FLOAT_EQ(scene.time, 2.5f);
}

} // namespace
