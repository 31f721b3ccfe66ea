// The XOrb's handling arithmetic over a few frames, each value computed
// here from the handling formulas and the settings.
#include "core/Matrix.h"
#include "game/player/Handling.h"
#include "game/settings/GameConfig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fills only index 0 of each limit, with round midpoints the tests below lean on: acceleration 20,
// brake 1, air brake 3, traction 40, top speed 100 and boost speed 200. Changing a range here
// shifts the hand-worked numbers in the other tests.
GAME_SETTINGS Settings()
{
    GAME_SETTINGS s;
    s.minAccel[0] = 10, s.maxAccel[0] = 30;
    s.minBrake[0] = 0.5f, s.maxBrake[0] = 1.5f;
    s.minAirBrake[0] = 2, s.maxAirBrake[0] = 4;
    s.minTraction[0] = 20, s.maxTraction[0] = 60;
    s.minSpeed[0] = 80, s.maxSpeed[0] = 120;
    s.minBoostSpeed[0] = 150, s.maxBoostSpeed[0] = 250;
    return s;
}

// An unturned orientation, so the drive shows up directly in angularVelocity.x and the turn in
// angularVelocity.z, with no rotation to undo in the expected values.
MATRIX Identity()
{
    MATRIX m;
    m.Identity();
    return m;
}

TEST(Handling, ValuesComeFromTheRangesByAttributeAndTheDebugProfileSpansThem)
{
    GAME_SETTINGS s = Settings();
    float a[HANDLING_ATTRIBUTES];
    // With no profile and no tuning each attribute lands halfway along its range, so acceleration
    // is 10 + 0.5 * (30 - 10) = 20.
    HandlingAttributes(s, false, nullptr, a);
    HANDLING_VALUES v = ComputeHandlingValues(s, a);
    EXPECT_FLOAT_EQ(v.acceleration, 20);
    EXPECT_FLOAT_EQ(v.topSpeed, 100);
    EXPECT_FLOAT_EQ(v.boostSpeed, 200);

    // Tuned attributes run from 0 to 1: the first picks the acceleration maximum of 30, the second
    // the brake minimum of 0.5, and the last the boost maximum of 250.
    const float tuned[HANDLING_ATTRIBUTES] = {1, 0, 0, 0, 0, 1};
    HandlingAttributes(s, true, tuned, a);
    v = ComputeHandlingValues(s, a);
    EXPECT_FLOAT_EQ(v.acceleration, 30);
    EXPECT_FLOAT_EQ(v.brake, 0.5f);
    EXPECT_FLOAT_EQ(v.boostSpeed, 250);

    // The debug profile wins even though tuned values are passed as well: tuned holds 0 for
    // traction, yet the result is the maximum of 60. Its settings run from 1, the bottom of the
    // range, to 10, the top.
    s.useDebugProfile = true;
    s.profileAccel = s.profileBrake = s.profileAirControl = s.profileTraction = s.profileMaxSpeed =
        s.profileMaxBoostSpeed = 10;
    HandlingAttributes(s, true, tuned, a);
    v = ComputeHandlingValues(s, a);
    EXPECT_FLOAT_EQ(v.traction, 60);
    EXPECT_FLOAT_EQ(v.topSpeed, 120);
    s.profileAccel = 1;
    HandlingAttributes(s, false, nullptr, a);
    EXPECT_FLOAT_EQ(ComputeHandlingValues(s, a).acceleration, 10);
}

// The gain is 1.2566371, so an input of 0.7957747 already gives 1.0. Nothing limits the result
// after the gain, which is why full input reads 1.2566371 rather than 1.
TEST(Handling, ControlsReachFullDeflectionAtFourFifthsOfTheRange)
{
    struct CASE {
        HANDLING_INPUT input;
        float throttle, steer;
    } cases[] = {
        {{0, 0, 0.7957747f, 0, 0, 0, 0, 0}, 1.0f, 0},
        {{0, 0, 1, 0, 0, 0, 1, 0}, 1.2566371f, 0},  // capped at 1 before the gain
        {{0, 1, 0, 0, 0, 0, 0, 0}, 0, -1.2566371f}, // right is negative steer
        {{0, 0, 0, 0, 1, 0, 0, 1}, -1.2566371f, 1.2566371f},
    };
    for (const CASE& c : cases) {
        float t, s;
        HandlingControls(c.input, t, s);
        EXPECT_NEAR(t, c.throttle, 1e-5f);
        EXPECT_NEAR(s, c.steer, 1e-5f);
    }
}

// Rebuilds the spin by hand beside GroundModel, so a change to the decay, the step or their order
// shows up in the frame where the two part.
TEST(Handling, DriveClimbsTowardsTheTargetByTheShrinkingStep)
{
    GAME_SETTINGS s = Settings();
    float a[HANDLING_ATTRIBUTES];
    HandlingAttributes(s, false, nullptr, a);
    HANDLING_VALUES v = ComputeHandlingValues(s, a);
    BALL_DRIVE d;
    d.throttle = 1;
    // The target is about 25.28, far above what three frames can reach, so the climb is not cut
    // short by arriving.
    d.driveTarget = DriveTarget(v.topSpeed, 1);
    EXPECT_FLOAT_EQ(d.driveTarget, 100 * 0.2777778f * 0.7f * 1.3f);
    bool driving = false;
    float expected = 0, roll = 0;
    // With roll at 0 the decay takes 4% of the old spin and the step shrinks with the speed left:
    // 0 + 1 = 1, then 1 - 0.04 + 0.99 = 1.95, then 1.95 - 0.078 + 0.9805 = 2.8525.
    for (int frame = 0; frame < 3; ++frame) {
        // The body turns no faster than asked: roll lags the spin.
        GROUND_STEP step = GroundModel(d, v, Identity(), VECTOR(roll, 0, 0), 0.5f, false, false, driving);
        // The step comes from the spin before this frame's decay.
        float step0 = (v.topSpeed - std::fabs(expected)) / v.topSpeed * v.acceleration * 0.05f;
        float spin = expected + (0.5f * roll - expected) * 0.04f + step0;
        expected = spin;
        EXPECT_NEAR(d.driveSpin, expected, 1e-5f) << frame;
        EXPECT_TRUE(driving);
        ASSERT_EQ(step.result, GROUND_RESULT::SPIN);
        EXPECT_NEAR(step.angularVelocity.x, expected, 1e-5f); // R is the x axis
        roll = 0;
    }
    // Boosting takes four times the step towards the boost limit.
    BALL_DRIVE b;
    b.throttle = 1;
    b.driveTarget = DriveTarget(v.boostSpeed, 1);
    // From a standstill neither the decay nor the shrinking plays a part, so the first boosted
    // step is the plain 20 * 0.05 * 4 = 4.
    GroundModel(b, v, Identity(), VECTOR(0, 0, 0), 0.5f, true, false, driving);
    EXPECT_NEAR(b.driveSpin, v.acceleration * 0.05f * 4, 1e-5f);
}

TEST(Handling, NoInputKeepsEightTenthsOfTheRollAndSteeringTurnsAndSkids)
{
    GAME_SETTINGS s = Settings();
    float a[HANDLING_ATTRIBUTES];
    HandlingAttributes(s, false, nullptr, a);
    HANDLING_VALUES v = ComputeHandlingValues(s, a);
    bool driving = false;
    BALL_DRIVE d;
    // Without throttle or brake the drive spin is taken from the body's own roll: 5 * 0.8 = 4.
    GroundModel(d, v, Identity(), VECTOR(5, 0, 0), 0.5f, false, false, driving);
    EXPECT_FLOAT_EQ(d.driveSpin, 4.0f);
    EXPECT_FLOAT_EQ(d.turnSpin, 0);

    d.steer = 0.8f;
    GROUND_STEP step = GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, false, driving);
    // Traction 40 gives tr = 0.8 * 0.8 = 0.64, so the turn is 0.64 * 20 * 0.8 = 10.24. Only the
    // steer beyond 0.5 skids: 0.3 * 0.64 = 0.192.
    float tr = (v.traction / 50) * (v.traction / 50);
    EXPECT_FLOAT_EQ(d.turnSpin, tr * 20 * 0.8f);
    EXPECT_FLOAT_EQ(d.skid, (0.8f - 0.5f) * tr);
    EXPECT_FLOAT_EQ(step.angularVelocity.z, d.turnSpin); // F is the z axis
}

TEST(Handling, BrakingStopsWithinSpinOverBrakeFramesAndSleepsOnTheSecondStop)
{
    GAME_SETTINGS s = Settings();
    float a[HANDLING_ATTRIBUTES];
    HandlingAttributes(s, false, nullptr, a);
    HANDLING_VALUES v = ComputeHandlingValues(s, a); // brake 1.0
    BALL_DRIVE d;
    d.driveSpin = 2.5f;
    bool driving = true;
    GROUND_STEP step = GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, true, driving);
    EXPECT_EQ(step.result, GROUND_RESULT::SPIN);
    EXPECT_FLOAT_EQ(d.driveSpin, 1.5f);
    // Each braking call takes the brake value of 1 off the spin: 2.5, 1.5, 0.5, and the next call,
    // finding less than one brake step left, reports STOPPED.
    GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, true, driving);
    step = GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, true, driving);
    EXPECT_EQ(step.result, GROUND_RESULT::STOPPED);
    EXPECT_FALSE(step.disableBody); // the driving flag absorbs the first stop
    EXPECT_FALSE(driving);
    // The same call again, now with driving already false, is what asks for the body to be
    // disabled.
    step = GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, true, driving);
    EXPECT_TRUE(step.disableBody);
}

TEST(Handling, ZeroSpeedLimitsGiveNoStepInsteadOfADivisionByZero)
{
    GAME_SETTINGS s; // every range 0
    float a[HANDLING_ATTRIBUTES];
    HandlingAttributes(s, false, nullptr, a);
    HANDLING_VALUES v = ComputeHandlingValues(s, a);
    BALL_DRIVE d;
    d.throttle = 1;
    // A target above the spin makes the model want a step; with a top speed of 0 the shrinking
    // factor would be 0 / 0, and the NaN would spread into the spin.
    d.driveTarget = 1;
    bool driving = false;
    GROUND_STEP step = GroundModel(d, v, Identity(), VECTOR(0, 0, 0), 0.5f, false, false, driving);
    EXPECT_TRUE(std::isfinite(d.driveSpin));
    EXPECT_FLOAT_EQ(step.angularVelocity.x, 0);
}

TEST(Handling, AirSteeringAirBrakeAndPushes)
{
    // Both inputs are tripled before the clamp: -0.5 becomes -1.5 and is held at -1, while 0.1
    // becomes 0.3 and stays in range, giving z = 6.
    VECTOR a = AirSteering(0.1f, -0.5f, 2.0f);
    EXPECT_FLOAT_EQ(a.x, 2.0f); // k = clamp(-1.5) = -1
    EXPECT_NEAR(a.z, 0.3f * 2.0f * 10, 1e-5f);
    EXPECT_FLOAT_EQ(AirSteering(0, 0, 2).z, 0);

    // The brake opposes each component, but sideways at a quarter of the vertical strength: y
    // gives 8 * 0.5 = 4, x gives -4 * 0.5 / 4 = -0.5.
    VECTOR b = AirBrakeAcceleration(VECTOR(4, -8, 2), 0.5f);
    EXPECT_FLOAT_EQ(b.x, -0.5f);
    EXPECT_FLOAT_EQ(b.y, 4.0f);
    EXPECT_FLOAT_EQ(b.z, -0.25f);

    // The launch is 24 times the speed, held between 24 and 45: 0.2 is raised to 24, 1.5 gives 36,
    // 1.875 just reaches 45 and 5 stays there.
    struct CASE {
        float speed, launch;
    } cases[] = {{0.2f, 24}, {1.5f, 36}, {1.875f, 45}, {5, 45}};
    for (const CASE& c : cases) {
        // The direction is normalised with its height included and the height dropped afterwards,
        // so (0, 3, 4) keeps only 0.8 of the launch along z.
        VECTOR p = PushVelocity(VECTOR(0, 3, 4), c.speed);
        EXPECT_NEAR(p.z, c.launch * 0.8f, 1e-4f) << c.speed;
        EXPECT_FLOAT_EQ(p.y, 0);
    }
    // A zero direction has no length to divide by and must give no push rather than a NaN.
    VECTOR none = PushVelocity(VECTOR(0, 0, 0), 3);
    EXPECT_FLOAT_EQ(none.x, 0);
    EXPECT_FLOAT_EQ(none.z, 0);
}

} // namespace
