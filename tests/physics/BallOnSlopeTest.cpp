// A ball on a slope under real ODE: the acceleration of a rolling solid
// sphere, rolling on along the flat, and identical runs giving identical
// trajectories.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace physics_test;

constexpr float Theta = 20.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float Radius = 0.25f;
constexpr float SlopeLength = 6.0f;
constexpr float FlatLength = 40.0f;
constexpr float G = 9.81f;

// A ramp falling along +x at Theta, then a flat floor at height 0; 4 units
// wide. Both of grade-5 friction (mu 1), far above the 2/7 tan(Theta) that
// rolling without slipping needs.
TREE Ramp(uint16_t material)
{
    TREE tree = EmptyTree();
    float run = SlopeLength * std::cos(Theta), rise = SlopeLength * std::sin(Theta);
    const float xs[3] = {0, run, run + FlatLength}, ys[3] = {rise, 0, 0};
    for (int i = 0; i < 3; ++i) {
        AddVertex(*tree, xs[i], ys[i], -2);
        AddVertex(*tree, xs[i], ys[i], 2);
    }
    for (int i = 0; i < 2; ++i) {
        int a = 2 * i; // (x_i, -2), (x_i, 2), (x_i+1, -2), (x_i+1, 2)
        AddTriangle(*tree, a, a + 1, a + 3, material);
        AddTriangle(*tree, a, a + 3, a + 2, material);
    }
    return tree;
}

struct SAMPLE {
    float time; // simulated seconds
    VECTOR position, velocity;
};

class BallOnSlopeTest : public PhysicsTest {
protected:
    // Balls set on the slope, released together; the samples of the first.
    std::vector<SAMPLE> Run(int balls, float seconds, std::vector<VECTOR>* others = nullptr)
    {
        TREE ramp = Ramp(uint16_t(AddMaterial(5, 1)));
        Add(Mesh(ramp.get()), VECTOR(0, 0, 0));
        std::vector<PHYSICS_OBJECT*> objects;
        const VECTOR normal(std::sin(Theta), std::cos(Theta), 0);
        for (int i = 0; i < balls; ++i) {
            float along = 0.5f + 0.3f * float(i), across = 0.35f * float(i % 3) - 0.35f;
            VECTOR onSlope(along * std::cos(Theta), (SlopeLength - along) * std::sin(Theta), across);
            PHYSICS_OBJECT* ball = Add(Sphere(Radius, 0, 1.0f), onSlope + normal * Radius);
            dBodyEnable(ball->bodies[0]->body);
            objects.push_back(ball);
        }
        std::vector<SAMPLE> samples;
        const float frame = 1.0f / 60.0f;
        float elapsed = 0;
        while (elapsed < seconds) {
            PhysicsWorld.Update(frame);
            elapsed += frame;
            SAMPLE s;
            s.time = elapsed - PhysicsAccumulator;
            objects[0]->GetPosition(s.position, 0);
            objects[0]->GetLinearVelocity(s.velocity, 0);
            samples.push_back(s);
            if (others)
                for (size_t i = 1; i < objects.size(); ++i) {
                    VECTOR at;
                    others->push_back(objects[i]->GetPosition(at, 0));
                }
        }
        return samples;
    }
};

// The ball rolls without slipping: a = g sinθ / (1 + I / (m r²)) with
// I = 2/5 m r², so 5/7 g sinθ (2.396 m/s² here); sliding would give
// g sinθ (3.355) and a locked ball nothing.
//
// Tolerance: ODE integrates velocity exactly for a constant force
// (v += a·h each step), so a straight-line fit of speed against time has no
// time-step error. What is left is the contact's softness and the iterative
// solver: CFM 1e-5 lets the friction constraint give by about CFM·F/h =
// 1e-5 · 0.96 N · 90 Hz ≈ 1e-3 m/s, a constant offset that the fit's slope
// does not see, and 16 QuickStep iterations stop short of the exact
// rolling constraint (measured 0.5% low); we bound that residual at 1% of
// the acceleration (0.024 m/s²), far inside the 29% that separates rolling
// from sliding (a frictionless ramp measures 3.355 and fails).
TEST_F(BallOnSlopeTest, ABallRollsDownWithFiveSeventhsOfGSineThetaAndRollsOnAlongTheFlat)
{
    std::vector<SAMPLE> samples = Run(1, 4.0f);
    // Fit speed = a·t + b over the slope part after a tenth of a second.
    double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
    for (const SAMPLE& s : samples) {
        if (s.time < 0.1f || s.position.x > 0.8f * SlopeLength * std::cos(Theta)) continue;
        double t = s.time, v = s.velocity.Length();
        n += 1;
        st += t;
        sv += v;
        stt += t * t;
        stv += t * v;
    }
    ASSERT_GT(n, 20);
    double a = (n * stv - st * sv) / (n * stt - st * st);
    const double rolling = 5.0 / 7.0 * G * std::sin(Theta);
    EXPECT_NEAR(a, rolling, 0.01 * rolling);

    // On the flat nothing slows it: the contact has no rolling friction and
    // the world no damping.
    float bottomSpeed = 0, lastSpeed = 0;
    for (const SAMPLE& s : samples) {
        if (s.position.x < SlopeLength * std::cos(Theta) + 1.0f) continue;
        if (bottomSpeed == 0) bottomSpeed = s.velocity.Length();
        lastSpeed = s.velocity.Length();
    }
    ASSERT_GT(bottomSpeed, 0) << "the ball reached the flat";
    EXPECT_GT(lastSpeed, 0.98f * bottomSpeed);
    EXPECT_NEAR(samples.back().position.y, Radius, 0.01f);
}

TEST_F(BallOnSlopeTest, TheSameSceneRunTwiceGivesTheSameTrajectories)
{
    std::vector<VECTOR> othersFirst, othersSecond;
    std::vector<SAMPLE> first = Run(6, 2.0f, &othersFirst);
    PhysicsShutdown();
    PhysicsAccumulator = 0;
    PhysicsInit();
    std::vector<SAMPLE> second = Run(6, 2.0f, &othersSecond);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(first[i].position.x, second[i].position.x) << "frame " << i;
        ASSERT_EQ(first[i].position.y, second[i].position.y) << "frame " << i;
        ASSERT_EQ(first[i].position.z, second[i].position.z) << "frame " << i;
    }
    ASSERT_EQ(othersFirst.size(), othersSecond.size());
    for (size_t i = 0; i < othersFirst.size(); ++i) {
        ASSERT_EQ(othersFirst[i].x, othersSecond[i].x) << i;
        ASSERT_EQ(othersFirst[i].z, othersSecond[i].z) << i;
    }
}

} // namespace
