// The level's electric bolts over a floor in a physics world (where they
// land, how long they stay lit and dark, the sparks they throw) and the
// ambient particle field's falling and drifting modes.
#include "tests/game/fx/ParticleFixture.h"
#include "tests/game/player/PhysicsScene.h"
#include "game/fx/LevelEffects.h"
#include "render/Instance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float STEP = 0.01f;

class BoltsTest : public fx_test::PARTICLE_TEST, protected player_test::PHYSICS_SCENE {
protected:
    void SetUp() override
    {
        PARTICLE_TEST::SetUp();
        Open("bolts");
        // A floor whose top is at height 0, 200 units square.
        int floor = AddEntity("FLOOR", COLLISION_BOX, 0, VECTOR(200, 2, 200), ENTITY_STATIC);
        PhysicsWorld.AddInstance(Place(floor, VECTOR(0, -1, 0)));
    }
    void TearDown() override
    {
        Bolts.Free();
        Close();
        PARTICLE_TEST::TearDown();
    }
};

TEST_F(BoltsTest, ABoltLandsOnTheFloorBelowOrHangsAHundredUnitsOverAVoid)
{
    Bolts.Add(VECTOR(0, 20, 0));
    Bolts.Add(VECTOR(500, 20, 0));
    ASSERT_EQ(Bolts.Count(), 2);
    const ELECTRIC_BOLT& landed = Bolts[0];
    EXPECT_TRUE(landed.landed);
    EXPECT_NEAR(landed.floor.y, 0.0f, 1e-3f);
    EXPECT_NEAR(landed.strikeEnd.y, 0.0f, 1e-3f);
    EXPECT_LE(std::fabs(landed.strikeEnd.x), 3.0f);
    EXPECT_LE(std::fabs(landed.strikeEnd.z), 3.0f);
    EXPECT_EQ(landed.visible, 1);
    const ELECTRIC_BOLT& hanging = Bolts[1];
    EXPECT_FALSE(hanging.landed);
    EXPECT_FLOAT_EQ(hanging.floor.y, 20.0f - BOLT_HANGING_LENGTH);
    EXPECT_FLOAT_EQ(hanging.floor.x, 500.0f);
}

// Lit 0.4 s first, then dark at most half a second and lit 0.66 to 1.16 s
// each time; each strike of the landed bolt throws sparks where it ends,
// the hanging one never does; the bolt's path jitters round its anchor.
TEST_F(BoltsTest, BoltsFlickerWithinTheirTimesAndOnlyALandedOneThrowsSparks)
{
    Bolts.Add(VECTOR(0, 20, 0));
    Bolts.Add(VECTOR(500, 20, 0));
    struct RUN {
        float since = 0;
        int visible = 1;
        std::vector<float> lit, dark;
    } runs[2];
    int strikes = 0, jitters = 0;
    for (float t = 0; t < 25.0f; t += STEP) {
        Bolts.Update(STEP, &manager);
        for (int b = 0; b < 2; ++b) {
            RUN& run = runs[b];
            run.since += STEP;
            if (Bolts[b].visible == run.visible) continue;
            (run.visible ? run.lit : run.dark).push_back(run.since);
            run.visible = Bolts[b].visible;
            run.since = 0;
            if (b == 0 && run.visible) {
                ++strikes;
                ASSERT_EQ(manager.LiveCount(), strikes);
                VECTOR at = manager.LiveInstance(strikes - 1)->GetPos(0);
                EXPECT_FLOAT_EQ(at.x, Bolts[0].strikeEnd.x);
                EXPECT_FLOAT_EQ(at.z, Bolts[0].strikeEnd.z);
            }
        }
        // A new jitter every tenth of a second, round the anchor.
        if (Bolts[0].jitterTimer == 1.0f) {
            ++jitters;
            for (int k = 0; k < 4; ++k) {
                EXPECT_LE(std::fabs(Bolts[0].points[k].x - Bolts[0].anchor.x), 1.0f + 1e-4f);
                EXPECT_LE(std::fabs(Bolts[0].points[k].z - Bolts[0].anchor.z), 1.0f + 1e-4f);
            }
        }
    }
    EXPECT_GE(strikes, 15);
    EXPECT_NEAR(jitters, 250, 25); // about one a tenth
    EXPECT_EQ(manager.LiveCount(), strikes); // none from the hanging bolt
    for (const RUN& run : runs) {
        ASSERT_GE(run.lit.size(), 10u);
        EXPECT_NEAR(run.lit[0], 0.4f, STEP * 1.5f);
        for (size_t i = 1; i < run.lit.size(); ++i) {
            EXPECT_GE(run.lit[i], 0.66f - STEP / 2) << i;
            EXPECT_LE(run.lit[i], 1.16f + STEP * 1.5f) << i;
        }
        for (float dark : run.dark) EXPECT_LE(dark, 0.5f + STEP * 1.5f);
    }
}

class AmbientTest : public ::testing::Test {
protected:
    void TearDown() override { AmbientParticles.Free(); }
};

TEST_F(AmbientTest, TheFallingFieldDropsSixBatchesAndRestartsEachSpeckAtTheTop)
{
    AmbientParticles.Setup(AMBIENT_FALLING);
    ASSERT_EQ(AmbientParticles.Count(), AMBIENT_BATCHES * AMBIENT_BATCH_SIZE);
    EXPECT_FLOAT_EQ(AmbientParticles.gravity.y, -0.007f);
    int perBatch[AMBIENT_BATCHES] = {};
    for (int i = 0; i < AmbientParticles.Count(); ++i) {
        const AMBIENT_PARTICLE& p = AmbientParticles[i];
        ASSERT_GE(p.batch, 0);
        ASSERT_LT(p.batch, AMBIENT_BATCHES);
        ++perBatch[p.batch];
        EXPECT_EQ(p.sprite, 3);
        EXPECT_FLOAT_EQ(p.life, 30.0f);
        EXPECT_LE(p.velocity.y, 0.0f);
        EXPECT_GT(p.velocity.y, -1.0f);
    }
    for (int n : perBatch) EXPECT_EQ(n, AMBIENT_BATCH_SIZE);

    const float dt = 1.0f / 30;
    AMBIENT_VIEWER viewer{};
    int restarts = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        std::vector<AMBIENT_PARTICLE> before;
        for (int i = 0; i < AmbientParticles.Count(); ++i) before.push_back(AmbientParticles[i]);
        AmbientParticles.Update(dt, viewer);
        for (int i = 0; i < AmbientParticles.Count(); ++i) {
            const AMBIENT_PARTICLE& p = AmbientParticles[i];
            const AMBIENT_PARTICLE& was = before[size_t(i)];
            if (p.age == 0) { // restarted at the top of the field
                ++restarts;
                EXPECT_FLOAT_EQ(p.position.y, 5.0f);
                EXPECT_FLOAT_EQ(p.life, 30.0f);
                EXPECT_GE(p.position.x, -30.0f);
                EXPECT_LE(p.position.x, 29.0f);
                EXPECT_GE(p.position.z, -29.0f);
                EXPECT_LE(p.position.z, 30.0f);
            } else { // fell by its velocity once per frame, and faster
                EXPECT_FLOAT_EQ(p.position.y, was.position.y + was.velocity.y);
                EXPECT_NEAR(p.velocity.y, was.velocity.y - 0.007f * dt, 1e-6f);
            }
        }
    }
    EXPECT_GE(restarts, AmbientParticles.Count());
}

// Both drifting modes: every speck fades in, lives and fades out, then
// comes back 120 units ahead of the ball along the camera's heading (its
// height left out), drifting back towards the ball; all of them stream
// past as the ball moves.
TEST_F(AmbientTest, DriftingSpecksComeBackAheadOfTheBallAndStreamPastIt)
{
    for (int mode : {AMBIENT_DRIFT_1, AMBIENT_DRIFT_2}) {
        SCOPED_TRACE(mode);
        AmbientParticles.Setup(mode);
        ASSERT_EQ(AmbientParticles.Count(), AMBIENT_DRIFTERS);
        for (int i = 0; i < AmbientParticles.Count(); ++i) {
            EXPECT_EQ(AmbientParticles[i].sprite, mode == AMBIENT_DRIFT_1 ? 1 : 0);
            EXPECT_GE(AmbientParticles[i].life, 5.0f);
            EXPECT_LT(AmbientParticles[i].life, 55.0f);
        }
        AMBIENT_VIEWER viewer{};
        viewer.ballPosition = VECTOR(100, 0, 50);
        viewer.ballVelocity = VECTOR(10, 0, 0, 0);
        viewer.cameraForward = VECTOR(0, -0.5f, 2, 0);
        const VECTOR drift(0, 0, -0.7f), drag(0.3f, 0, 0);
        const float dt = 0.05f;
        std::vector<int> comeBack(AMBIENT_DRIFTERS, 0);
        for (int frame = 0; frame < 320; ++frame) {
            std::vector<AMBIENT_PARTICLE> before;
            for (int i = 0; i < AmbientParticles.Count(); ++i) before.push_back(AmbientParticles[i]);
            AmbientParticles.Update(dt, viewer);
            for (int i = 0; i < AmbientParticles.Count(); ++i) {
                const AMBIENT_PARTICLE& p = AmbientParticles[i];
                const AMBIENT_PARTICLE& was = before[size_t(i)];
                bool back = p.fadingIn && p.fade == 0.0f;
                VECTOR moved = back ? drift - drag : was.velocity - drag;
                VECTOR from = p.position - moved;
                if (!back) {
                    EXPECT_NEAR(from.x, was.position.x, 1e-3f);
                    EXPECT_NEAR(from.z, was.position.z, 1e-3f);
                    EXPECT_GE(p.fade, 0.0f);
                    EXPECT_LE(p.fade, 1.0f);
                    continue;
                }
                ++comeBack[size_t(i)];
                VECTOR ahead = from - viewer.ballPosition - VECTOR(0, 0, 120, 0);
                EXPECT_GE(ahead.x, -41.0f);
                EXPECT_LE(ahead.x, 38.0f);
                EXPECT_GE(ahead.y, -9.0f - 1e-3f);
                EXPECT_LE(ahead.y, 14.4f + 1e-3f);
                EXPECT_GE(ahead.z, -41.0f);
                EXPECT_LE(ahead.z, 38.0f);
                EXPECT_NEAR(p.velocity.z, -0.7f, 1e-5f);
                EXPECT_NEAR(p.velocity.x, 0.0f, 1e-5f);
                EXPECT_FLOAT_EQ(p.life, 24.0f);
            }
        }
        // The longest first life (54) runs out after 13.5 s, and a speck
        // fades in and out in half a second each.
        for (int n : comeBack) EXPECT_GE(n, 1);
        // Faded in fully in half a second.
        for (int frame = 0; frame < 10; ++frame) AmbientParticles.Update(dt, viewer);
        for (int i = 0; i < AmbientParticles.Count(); ++i) {
            if (!AmbientParticles[i].fadingOut && AmbientParticles[i].life < 24.0f) {
                EXPECT_FLOAT_EQ(AmbientParticles[i].fade, 1.0f) << i;
            }
        }
    }

    AmbientParticles.Setup(AMBIENT_NONE);
    EXPECT_EQ(AmbientParticles.Count(), 0);
    EXPECT_EQ(AmbientParticles.mode, AMBIENT_NONE);
}

} // namespace
