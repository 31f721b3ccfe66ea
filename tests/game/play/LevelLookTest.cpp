// The level's look on a view: the motion-blur rate of the ball's speed, the
// sky fitted to the draw distance, the glow's four values, and the water
// surface drawn (and moving) where the level has it.
#include "game/play/LevelLook.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/RenderTestSupport.h"
#include "render/scene/Water.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

TEST(LevelLook, MotionBlurRateRunsFromTheLowerToTheUpperSpeedLimit)
{
    GAME_SETTINGS s;
    s.motionBlurMinKph = 60;
    s.motionBlurMaxKph = 100;
    s.motionBlurMinAps = 15;
    s.motionBlurMaxAps = 60;
    struct CASE {
        float current, kph, rate;
    } cases[] = {
        {7, 0, 7},        // slow: the rate stays as it was
        {7, 60, 7},       // exactly at the lower limit: still unchanged
        {7, 80, 37.5f},   // half way: half way down
        {7, 100, 15},     // at the upper limit: the smallest rate
        {7, 300, 15},     // beyond it: held there
        {0, 60.5f, 59.4375f},
    };
    for (const CASE& c : cases) EXPECT_FLOAT_EQ(MotionBlurRate(c.current, c.kph, s), c.rate) << c.kph;

    // A rate of 0 would switch the blur off: never below the smallest float.
    s.motionBlurMinAps = s.motionBlurMaxAps = 0;
    EXPECT_EQ(MotionBlurRate(7, 80, s), FLT_MIN);
    // Equal limits: any speed above them is at the upper one.
    s = GAME_SETTINGS{};
    s.motionBlurMinKph = s.motionBlurMaxKph = 50;
    s.motionBlurMinAps = 15;
    s.motionBlurMaxAps = 60;
    EXPECT_FLOAT_EQ(MotionBlurRate(7, 51, s), 15);
}

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* root = new ENTITY();
        root->sphereRadius = 50;
        entity = EntityArray.Add(1);
        EntityArray[entity] = root;
        sky.AddLOD(entity, 0);
        sky.flags = SKY_UNLIT | SKY_NO_FOG;
    }
    void TearDown() override
    {
        sky.Clear();
        EntityArray.DeleteRange(entity, 1);
    }
    float Scale() const { return sky.nodes[0]->transform.vectors.scale.x; }

    int entity = -1;
    INSTANCE sky;
    VIEW view;
};

TEST_F(SkyTest, TheSkyReachesTheDrawDistanceJustUnderTheCamera)
{
    LEVEL_RECORD record;
    record.fogAffectSky = true;
    for (float far : {500.0f, 1000.0f}) {
        view.farClip = far;
        SetUpSky(sky, view, record, false);
        EXPECT_FLOAT_EQ(Scale(), far / 50) << far;
        VECTOR at = sky.GetPos(0);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, -10);
        EXPECT_EQ(at.z, 0);
    }
    // Fog reaches the sky by the level's choice; lit outside the one theme.
    EXPECT_EQ(sky.flags & (SKY_NO_DEPTH_WRITE | SKY_UNLIT | SKY_NO_FOG), SKY_NO_DEPTH_WRITE);
    record.fogAffectSky = false;
    SetUpSky(sky, view, record, true);
    EXPECT_EQ(sky.flags & (SKY_NO_DEPTH_WRITE | SKY_UNLIT | SKY_NO_FOG), SKY_NO_DEPTH_WRITE | SKY_UNLIT | SKY_NO_FOG);
}

TEST(LevelLook, GlowTakesTheLevelsFourValuesOnlyWhenOn)
{
    VIEW view;
    LEVEL_RECORD record;
    record.glowOn = true;
    record.glowIntensity = 0.6f;
    record.glowBrightness = 0.3f;
    record.glowThreshold = 0.8f;
    record.afterGlow = 0.25f;
    ApplyGlow(view, record);
    EXPECT_TRUE(view.flags & VIEW_GLOW_REQUEST);
    EXPECT_EQ(view.glowIntensity, 0.6f);
    EXPECT_EQ(view.glowBrightness, 0.3f);
    EXPECT_EQ(view.glowThreshold, 0.8f);
    EXPECT_EQ(view.afterGlow, 0.25f);

    VIEW plain;
    record.glowOn = false;
    ApplyGlow(plain, record);
    EXPECT_FALSE(plain.flags & VIEW_GLOW_REQUEST);
    EXPECT_EQ(plain.glowThreshold, VIEW().glowThreshold);
}

// A camera over open water looking out and down, water at height 40.
class WaterGL : public render_test::GL_SCREEN_TEST<96> {
protected:
    void SetUp() override
    {
        GL_SCREEN_TEST::SetUp();
        if (!Ready()) return;
        const float cells[2] = {48, 96};
        water = std::make_unique<WaterWaveEffect>(VECTOR(0, 40, 0, 1), VECTOR(0, 1, 0, 1), cells);
        view.SetRenderTarget(0, 0);
        camera.aspect = 1.0f;
        camera.SetPos(VECTOR(0, 60, 0));
        camera.LookAt(VECTOR(0, 30, 60));
        view.SetCamera(&camera);
        record.waterOn = true;
        record.waterYpos = 30;
        record.waterStrength = 2;
        record.waterColour[0] = 0.1f;
        record.waterColour[1] = 0.5f;
        record.waterColour[2] = 0.6f;
        record.highlightColour[0] = record.highlightColour[1] = record.highlightColour[2] = 0.5f;
    }
    void TearDown() override
    {
        water.reset();
        GL_SCREEN_TEST::TearDown();
    }

    std::vector<uint32_t> Frame(bool withWater)
    {
        view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
        view.clearColour = COLOUR_ARGB(0xFF000000);
        view.Begin();
        if (withWater) QueueWater(*water, record);
        view.Render(true);
        return gl->Pixels();
    }

    std::unique_ptr<WaterWaveEffect> water;
    VIEW view;
    CAMERA camera;
    LEVEL_RECORD record;
};

// The water's clock, moved on by the test alone.
int64_t WaterNow = 0;
int64_t WaterClock() { return WaterNow; }
struct WATER_CLOCK_GUARD {
    WATER_CLOCK_GUARD() { platform::SetTestClock(WaterClock); }
    ~WATER_CLOCK_GUARD() { platform::SetTestClock(nullptr); }
};

TEST_F(WaterGL, TheLevelsWaterCoversTheLowerScreenAndMoves)
{
    if (!Ready()) return;
    WATER_CLOCK_GUARD clock;
    std::vector<uint32_t> dry = Frame(false);
    std::vector<uint32_t> wet = Frame(true);
    EXPECT_EQ(water->position.y, 30);
    // The lower half of the picture looks down on the water: nearly all of
    // it (the projected grid leaves a few pixels at the edges) shows it.
    int changedBelow = 0;
    for (size_t i = 48 * 96; i < dry.size(); ++i) changedBelow += dry[i] != wet[i];
    EXPECT_GT(changedBelow, 48 * 96 * 9 / 10);
    // Without water the level's picture is untouched by it.
    EXPECT_EQ(Frame(false), dry);

    // Later, the waves have moved on.
    WaterNow += platform::QueryPerformanceFrequency() * 3 / 10;
    std::vector<uint32_t> later = Frame(true);
    int moved = 0;
    for (size_t i = 0; i < later.size(); ++i) moved += later[i] != wet[i];
    EXPECT_GT(moved, 96);
}

} // namespace
