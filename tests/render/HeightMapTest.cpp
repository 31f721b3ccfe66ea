// Height maps: splitting, culling, levels of detail, stitching and the
// list's capacity on small maps, and the bank records of height maps and
// emitters.
#include "core/AppWindow.h"
#include "fixtures/ModelBank.h"
#include "render/Material.h"
#include "render/effects/Emitter.h"
#include "render/effects/HeightMap.h"
#include "render/model/EntityBank.h"
#include "render/scene/UserPolygons.h"
#include "SpriteTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

// x, y and z map into the middle of the view whatever they are: nothing is
// culled.
MATRIX SeeEverything()
{
    MATRIX m;
    m.ScalingXYZ(1e-6f, 1e-6f, 1e-6f);
    m.m[12] = m.m[13] = m.m[14] = 0.5f;
    return m;
}

class HeightMapTest : public sprite_test::SpriteTest {
protected:
    void TearDown() override
    {
        map.reset();
        FreeEntities();
        sprite_test::SpriteTest::TearDown();
    }

    // A flat map of width × height cells of size cell, from the origin.
    HEIGHTMAP& Flat(int width, int height, float cell = 1)
    {
        map = std::make_unique<HEIGHTMAP>(nullptr, 0, -1, 0);
        map->width = width;
        map->height = height;
        map->scale = VECTOR(cell, 1, cell);
        map->min = VECTOR(0, 0, 0);
        map->max = VECTOR(float(width) * cell, 1, float(height) * cell);
        size_t n = size_t(width + 1) * size_t(height + 1);
        map->samples = static_cast<HEIGHTMAP_SAMPLE*>(Malloc(int(n * sizeof(HEIGHTMAP_SAMPLE))));
        for (size_t i = 0; i < n; ++i) map->samples[i] = {0, 0, 1, 0};
        map->surface->Clear();
        return *map;
    }
    std::vector<uint16_t> Indices() const
    {
        const uint16_t* base = map->surface->indexBase;
        return std::vector<uint16_t>(base, base + map->surface->GetIndexCount());
    }

    std::unique_ptr<HEIGHTMAP> map;
};

TEST_F(HeightMapTest, LevelsOfDetailFromTheSquaredDistanceNeverBelowTwo)
{
    HEIGHTMAP& m = Flat(1, 1);
    struct { float d2; int level; } cases[] = {
        {0, 2}, {2501, 2}, {10000, 2}, {14400, 2}, {22500, 2}, {22501, 3}, {1e9f, 3},
    };
    for (auto c : cases) EXPECT_EQ(m.GetLOD(c.d2), c.level) << c.d2;
}

TEST_F(HeightMapTest, A32By32MapSplitsIntoSixteenLeavesOfThreeByThreeVertices)
{
    HEIGHTMAP& m = Flat(32, 32);
    m.cameraPosition = VECTOR(16, 0, 16);
    m.RenderPatch(0, 32, 0, 32, SeeEverything());
    EXPECT_EQ(m.surface->GetVertexCount(), 16 * 9);
    EXPECT_EQ(m.surface->GetIndexCount(), 16 * 4 * 6); // every leaf even: all its quads
    // Each leaf steps 4 samples: its vertices lie on multiples of 4.
    const auto* v = reinterpret_cast<const float*>(m.surface->vertexBase);
    for (int i = 0; i < m.surface->GetVertexCount(); ++i) {
        EXPECT_EQ(int(v[i * 10]) % 4, 0);
        EXPECT_EQ(int(v[i * 10 + 2]) % 4, 0);
    }
}

TEST_F(HeightMapTest, PatchesOutsideTheViewAreSkipped)
{
    HEIGHTMAP& m = Flat(32, 32);
    m.cameraPosition = VECTOR(16, 0, 16);
    // Only x in 0..16 lies inside: X = x / 16, with Y and Z in the middle.
    MATRIX cull;
    cull.Identity();
    cull.m[0] = 1.0f / 16;
    cull.m[5] = cull.m[10] = 0;
    cull.m[13] = cull.m[14] = 0.5f;
    m.RenderPatch(0, 32, 0, 32, cull);
    // Leaves from x 0, 8 and 16 (its corner at 16 is on the edge), four rows each.
    EXPECT_EQ(m.surface->GetVertexCount(), 12 * 9);
}

TEST_F(HeightMapTest, ACoarserNeighbourIsStitchedInSegmentsOfTwoSteps)
{
    // One 8 × 8 leaf of 10-unit cells; the camera 100 units off side 0 and
    // 180 off side 2: side 2 is at level 3, the others at 2.
    HEIGHTMAP& m = Flat(8, 8, 10);
    m.cameraPosition = VECTOR(-100, 0, 40);
    m.RenderPatch(0, 8, 0, 8, SeeEverything());
    ASSERT_EQ(m.surface->GetVertexCount(), 9); // 3 × 3 at level 2
    std::vector<uint16_t> got = Indices();
    // Side 0 and the rows write two triangles each in steps of one; side 2
    // one triangle over its two steps, from corner 8 to corner 2.
    ASSERT_EQ(got.size(), 7u * 3);
    std::vector<uint16_t> coarse = {8, 2, 4};
    bool found = false;
    for (size_t i = 0; i + 2 < got.size(); i += 3)
        found |= std::vector<uint16_t>(got.begin() + long(i), got.begin() + long(i) + 3) == coarse;
    EXPECT_TRUE(found);
    for (uint16_t i : got) EXPECT_LT(i, 9);
}

TEST_F(HeightMapTest, ALargeMapStopsAddingPatchesWhenTheListIsFull)
{
    // Small cells keep every leaf near the camera: level 2, 9 vertices and
    // 24 indices each, 4096 leaves.
    HEIGHTMAP& m = Flat(512, 512, 0.01f);
    m.cameraPosition = VECTOR(2.5f, 0, 2.5f);
    m.RenderPatch(0, 512, 0, 512, SeeEverything());
    EXPECT_TRUE(m.full);
    EXPECT_LE(m.surface->GetVertexCount(), HEIGHTMAP_VERTEX_CAPACITY);
    EXPECT_LE(m.surface->GetIndexCount(), HEIGHTMAP_INDEX_CAPACITY);
    EXPECT_GT(m.surface->GetIndexCount(), HEIGHTMAP_INDEX_CAPACITY - 100);
    std::vector<uint16_t> got = Indices();
    EXPECT_LT(*std::max_element(got.begin(), got.end()), m.surface->GetVertexCount());
}

TEST_F(HeightMapTest, HiddenMapsAreNotTouchedAndShadowsAreRefused)
{
    HEIGHTMAP& m = Flat(8, 8);
    m.cameraPosition = VECTOR(4, 0, 4);
    m.RenderPatch(0, 8, 0, 8, SeeEverything());
    int before = m.surface->GetVertexCount();
    ShowHeightMaps = false;
    INSTANCE instance;
    m.Render(&instance, 0);
    EXPECT_EQ(m.surface->GetVertexCount(), before);
    ShowHeightMaps = true;
    EXPECT_EQ(Fatal([&] { m.RenderShadows(&instance, 0); }), "HEIGHTMAP::RenderShadows, Ouch\n");
}

TEST_F(HeightMapTest, BankRecordsBecomeHeightMapsAndEmitters)
{
    fixtures::MODEL_BANK source = fixtures::EveryTypeBank();
    fixtures::BANK_ENTITY& ground = source.entities[5];
    ground.SetTypeF32(272, 2);     // scale x
    ground.SetTypeF32(280, 3);     // scale z
    ground.SetTypeF32(296, 4);     // max x
    ground.SetTypeU32(308, 1);     // material "Blue"
    ground.SetTypeF32(312, 5);     // detail u tiling
    float sample[4] = {7, 0, 1, 0};
    std::memcpy(ground.heightSamples.data() + 16, sample, 16);
    fixtures::BANK_ENTITY& smoke = source.entities[6];
    smoke.SetTypeF32(264, 1.5f);   // spawn box x
    smoke.SetTypeU32(276, 9);      // a material the bank does not have
    smoke.SetTypeU32(280, 40);     // particles
    smoke.SetTypeF32(292, 6);      // speed
    smoke.SetTypeF32(340, 0.7f);   // size fade-out
    Write("bank.3df", fixtures::WriteModelBank(source));

    ENTITY_BANK bank;
    bank.Load("bank.3df", false);
    bank.Build();
    auto* h = dynamic_cast<HEIGHTMAP*>(EntityArray[bank.firstEntity + 5]);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->width, 2);
    EXPECT_EQ(h->height, 1);
    EXPECT_EQ(h->scale.x, 2);
    EXPECT_EQ(h->scale.z, 3);
    EXPECT_EQ(h->max.x, 4);
    EXPECT_EQ(h->detailUTiling, 5);
    EXPECT_EQ(h->samples[1].height, 7);
    EXPECT_STREQ(MaterialArray[h->surface->material]->name, MaterialArray[bank.firstMaterial + 1]->name);
    auto* e = dynamic_cast<EMITTER*>(EntityArray[bank.firstEntity + 6]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->spawnBox.x, 1.5f);
    EXPECT_EQ(e->material, -1);
    EXPECT_EQ(e->particleCount, 40);
    EXPECT_EQ(e->velocity.x, 6);
    EXPECT_EQ(e->velocity.z, 6);
    EXPECT_EQ(e->sizeFadeOut, 0.7f);
    EXPECT_EQ(e->alphaFadeOut, 0.1f);
    bank.Free();
}

} // namespace
