// The water surface: the sine-table indexing, the strip indices, the
// construction grid, the wave at single points, the visible range on known
// frusta and what a frame draws on the null device.
#include "core/AppWindow.h"
#include "render/Camera.h"
#include "render/Material.h"
#include "render/VShader.h"
#include "render/scene/UserPolygons.h"
#include "render/scene/Water.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <vector>

namespace {

using namespace render_test;

constexpr float GameSize[2] = {48, 96};

TEST(WaterTable, PhaseIndexTruncatesAndKeepsTheLowEightBits)
{
    struct CASE {
        float phase;
        int index;
    };
    const CASE cases[] = {
        {0.0f, 0}, {0.25f, 64}, {0.999f, 255}, {1.0f, 0}, {2.5f, 128},
        {-0.001f, 0},   // -0.256 truncates to 0, not -1
        {-0.25f, 192},  // -64
        {-3.7f, 77},    // -947.2 -> -947
    };
    for (const CASE& c : cases) EXPECT_EQ(WaterSineIndex(c.phase), c.index) << c.phase;
}

TEST(WaterStrip, RowsZigZagWithTheLastIndexRepeated)
{
    std::vector<uint16_t> out(64);
    int n = WaterStripIndices(3, 3, out.data());
    out.resize(size_t(n));
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 3, 1, 4, 2, 5, 5, 5, 8, 4, 7, 3, 6, 6}));
    // One row pair: a forward pass and no repeat.
    out.assign(8, 0);
    EXPECT_EQ(WaterStripIndices(2, 2, out.data()), 4);
    EXPECT_EQ(out[3], 3);

    // The game's grid: 49 × 97 vertices within the capacity of 9792.
    std::vector<uint16_t> game(9792, 0xFFFF);
    EXPECT_EQ(WaterStripIndices(49, 97, game.data()), 9504);
    for (int i = 0; i < 9504; ++i) ASSERT_LT(game[size_t(i)], 49 * 97) << i;
    EXPECT_EQ(game[9504], 0xFFFF);
}

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card->SetShader(0, new VSHADER_DEFAULT(card));
        view.card = card;
        view.camera = &camera;
        CurrentView = &view;
        CurrentViewCard = card;
        WaterWaveEffect::waveTime = 0.0f;
    }
    void TearDown() override
    {
        CurrentView = nullptr;
        CurrentViewCard = nullptr;
    }

    // The camera at position looking at target through a square 90-degree
    // view from 1 to far.
    void Look(VECTOR from, VECTOR target, float far = 1000.0f)
    {
        camera.transform.vectors.position = from;
        camera.LookAt(target);
        MATRIX world;
        world.ComposeZXY(camera.transform.vectors.rotation, VECTOR(1, 1, 1), from);
        world.GetInverse(camera.viewMatrix);
        camera.projectionMatrix.Perspective(1.5707964f, 1.0f, far, 1.0f);
    }

    NULL_CARD nullCard;
    VIDEO_CARD* card = nullCard.card;
    CAMERA camera;
    VIEW view;
};

TEST_F(WaterTest, ConstructionLaysAFlatSheet)
{
    WaterWaveEffect water(VECTOR(0, 40, 0), VECTOR(0, 1, 0), GameSize);
    EXPECT_EQ(water.columns, 49.0f);
    EXPECT_EQ(water.rows, 97.0f);
    EXPECT_EQ(water.surface->GetVertexCount(), 49 * 97);
    EXPECT_EQ(water.surface->GetIndexCount(), 9504);
    EXPECT_EQ(water.surface->indexCapacity, 9792);
    EXPECT_EQ(water.surface->stride, 36);
    WATER_VERTEX* v = water.Vertices();
    const WATER_VERTEX& first = v[0];
    const WATER_VERTEX& last = v[49 * 97 - 1];
    EXPECT_FLOAT_EQ(first.x, -245.0f);
    EXPECT_FLOAT_EQ(first.z, -485.0f);
    EXPECT_FLOAT_EQ(last.x, 235.0f);
    EXPECT_FLOAT_EQ(last.z, 475.0f);
    EXPECT_EQ(first.y, 0.0f); // not yet at the water level
    EXPECT_EQ(last.ny, 1.0f);
    EXPECT_EQ(first.diffuse, 0xFF118282u);
    EXPECT_EQ(last.u, 1.0f);
    EXPECT_EQ(last.v, 1.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f / 48.0f);
    EXPECT_FLOAT_EQ(water.surfacePlane.normal.w, -40.0f);
}

TEST_F(WaterTest, WaveAtSinglePoints)
{
    const float size[2] = {2, 2};
    WaterWaveEffect water(VECTOR(0, 40, 0), VECTOR(0, 1, 0), size);
    const float* table = WaterWaveEffect::sineTable;
    WATER_VERTEX v = {};

    // Circular wave with the centre under the point: no direction, so the
    // point keeps its place and only rises by the amplitude's sine.
    WaterWaveEffect::waveTime = 0.1f;
    water.Wave(v, 0.0f, 0.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 40.0f + 2.0f * table[51]); // 256 × 2 × 0.1 = 51.2
    EXPECT_FLOAT_EQ(v.ny, 1.0f);

    // A directional wave on its crest: a quarter turn up the phase.
    water.wave.kind = 0;
    WaterWaveEffect::waveTime = 0.0f;
    water.Wave(v, 12.5f, 3.0f);
    EXPECT_FLOAT_EQ(v.y, 42.0f);
    EXPECT_NEAR(v.x, 12.5f, 1e-5f); // the cosine there is 0
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.diffuse, COLOUR_ARGB(0.07f + 0.04f, 0.51f, 0.51f, 1.0f).argb);

    // Running toward the centre moves points the other way from spreading.
    water.wave.kind = 1;
    water.wave.amplitude = 0.0f;
    WaterWaveEffect::waveTime = 0.0f;
    water.Wave(v, 10.0f, 0.0f); // phase 0.2
    float spreading = v.x - 10.0f;
    water.wave.kind = -1;
    water.Wave(v, 10.0f, 0.0f); // direction (-1, 0): phase -0.2
    EXPECT_NEAR(spreading, 2.0f * table[WaterSineIndex(0.2f + 0.25f)], 1e-5f);
    EXPECT_NEAR(v.x - 10.0f, -2.0f * table[WaterSineIndex(-0.2f + 0.25f)], 1e-5f);
    EXPECT_LT(v.x, 10.0f);
}

TEST_F(WaterTest, RangeOnKnownFrusta)
{
    const float size[2] = {4, 4};
    WaterWaveEffect water(VECTOR(0, 0, 0), VECTOR(0, 1, 0), size);

    // Straight down from 100: the slab's lower plane at depth 105 spans
    // ±105, which projects to ±1.05 of the screen at the water.
    Look(VECTOR(0, 100, 0), VECTOR(0, 0, 0));
    ASSERT_TRUE(water.ComputeRange());
    for (float u : {0.0f, 1.0f}) {
        for (float v : {0.0f, 1.0f}) {
            VECTOR c = water.GridCorner(u, v);
            EXPECT_NEAR(c.y / c.w, 0.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(c.x / c.w), 105.0f, 0.05f) << u << v;
            EXPECT_NEAR(std::fabs(c.z / c.w), 105.0f, 0.05f) << u << v;
        }
    }
    water.Update(0.0f);
    EXPECT_TRUE(water.visible);
    WATER_VERTEX* grid = water.Vertices();
    EXPECT_NEAR(std::fabs(grid[0].x), 105.0f, 2.5f); // moved by the choppiness at most
    EXPECT_NEAR(grid[12].x, 0.0f, 2.5f);             // the middle of the 5 × 5 grid

    // Looking up from above the slab: no water, the grid stays.
    Look(VECTOR(0, 100, 0), VECTOR(0, 200, 0), 50.0f);
    WATER_VERTEX before = grid[0];
    EXPECT_FALSE(water.ComputeRange());
    water.Update(0.1f);
    EXPECT_FALSE(water.visible);
    EXPECT_EQ(water.Vertices()[0].x, before.x);
    EXPECT_EQ(water.Vertices()[0].y, before.y);

    // Level with the water, looking along it: the slab is in view but every
    // grid ray runs in the plane; the frame leaves the grid alone.
    Look(VECTOR(0, 0, 0), VECTOR(0, 0, 100));
    water.Update(0.1f);
    EXPECT_TRUE(water.visible);
    EXPECT_EQ(water.Vertices()[0].x, before.x);
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(std::isfinite(water.Vertices()[i].y)) << i;
}

TEST_F(WaterTest, DisplacementOffKeepsTheLevelButNotTheShading)
{
    const float size[2] = {8, 8};
    WaterWaveEffect water(VECTOR(0, 7, 0), VECTOR(0, 1, 0), size);
    water.displacement = false;
    water.wave.kind = 0;
    Look(VECTOR(0, 100, 0), VECTOR(0, 7, 0));
    water.Update(0.3f);
    bool shaded = false;
    WATER_VERTEX* v = water.Vertices();
    for (int i = 0; i < 81; ++i) {
        ASSERT_EQ(v[i].y, 7.0f) << i;
        shaded |= v[i].diffuse != v[0].diffuse || v[i].nx != 0.0f;
    }
    EXPECT_TRUE(shaded);

    // Smoothing averages the interior heights with their four neighbours.
    water.displacement = true;
    water.smoothing = true;
    water.Update(0.0f);
    std::vector<float> smoothed;
    for (int i = 0; i < 81; ++i) smoothed.push_back(v[i].y);
    water.smoothing = false;
    water.Update(0.0f);
    float a = v[10].y, left = v[9].y, right = v[11].y, up = v[1].y, down = v[19].y;
    // Cell (1, 1): its left and upper neighbours are borders, never smoothed.
    EXPECT_NEAR(smoothed[10], 0.2f * (a + left + right + up + down), 1e-4f);
}

TEST_F(WaterTest, AFrameDrawsTheStripUnlitOnTheCurrentView)
{
    const float size[2] = {4, 4};
    WaterWaveEffect water(VECTOR(0, 0, 0), VECTOR(0, 1, 0), size);
    Look(VECTOR(0, 100, 0), VECTOR(0, 0, 0));
    card->device->BeginScene();
    DrawLighting = true;
    RenderMode = 1;
    nullCard.script.Clear();
    float before = WaterWaveEffect::waveTime;
    water.Render();
    EXPECT_GT(WaterWaveEffect::waveTime, before);
    EXPECT_FALSE(DrawLighting);
    EXPECT_FALSE(DrawFog);
    EXPECT_EQ(card->cache.renderStates[D3DRS_FILLMODE], uint32_t(D3DFILL_WIREFRAME));
    int draws = 0;
    for (const auto& call : nullCard.script.calls) {
        if (call.name != "DrawIndexedPrimitive") continue;
        ++draws;
        EXPECT_EQ(call.a, uint32_t(D3DPT_TRIANGLESTRIP));
        EXPECT_EQ(call.c, uint32_t(WaterStripIndices(5, 5, std::vector<uint16_t>(64).data()) - 2));
    }
    EXPECT_EQ(draws, 1);
    RenderMode = 3;
    DrawLighting = true;
    DrawFog = true;
}

} // namespace
