// The chase camera's spherical conversions, its rest pose after a
// placement, the spring pulling a displaced eye back, and the turn towards
// a wanted angle.
#include "game/player/ChaseCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ChaseCamera, SphericalConversionsRoundTripAndAboveIsNegativePitch)
{
    const VECTOR points[] = {VECTOR(3, 4, 5), VECTOR(-2, 1, 0.5f), VECTOR(1, -3, -2), VECTOR(0.5f, 0, -4)};
    for (const VECTOR& p : points) {
        SPHERICAL s = CHASE_CAMERA::ToSpherical(p);
        VECTOR back = CHASE_CAMERA::FromSpherical(s.radius - 0.001f, s.yaw, s.pitch);
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }
    EXPECT_LT(CHASE_CAMERA::ToSpherical(VECTOR(1, 5, 0)).pitch, 0);
    // A zero vector still has a radius to divide by; x near 0 counts as 0.001.
    SPHERICAL zero = CHASE_CAMERA::ToSpherical(VECTOR(0, 0, 0));
    EXPECT_FLOAT_EQ(zero.radius, 0.001f);
    EXPECT_TRUE(std::isfinite(zero.pitch));
    EXPECT_NEAR(CHASE_CAMERA::ToSpherical(VECTOR(0, 0, 1)).yaw, std::atan2(1.0f, 0.001f), 1e-6f);
}

TEST(ChaseCamera, AfterAPlacementTheEyeRestsOnTheOrbitBehindTheBall)
{
    CHASE_CAMERA camera;
    camera.Setup(VECTOR(0, 0, 0), VECTOR(0, 4, -8), VECTOR(0, 1.5f, 0), 0);
    VECTOR ball(10, 2, -5);
    camera.Reset(ball, VECTOR(0, 0, 0)); // facing +z
    VECTOR eye;
    camera.transform.GetPos(eye);
    // Each of the four substeps re-derives the radius with its 0.001 guard.
    VECTOR offset = camera.eyePosition - ball;
    EXPECT_NEAR(offset.Length(), 10, 0.005f);
    EXPECT_NEAR(offset.y, 10 * std::sin(0.5f), 0.005f);  // 28.6 degrees above
    EXPECT_NEAR(offset.z, -10 * std::cos(0.5f), 0.005f); // behind the ball
    EXPECT_NEAR(offset.x, 0, 0.005f);
    EXPECT_NEAR(camera.eyeVelocity.Length(), 0, 1e-6f);
    // With nothing in the way the shown eye sits a tenth short of the spring's.
    EXPECT_NEAR((eye - ball).Length(), 9.9f, 0.005f);
}

TEST(ChaseCamera, TheSpringPullsADisplacedEyeBackToTheOrbit)
{
    CHASE_CAMERA camera;
    camera.Reset(VECTOR(0, 0, 0), VECTOR(0, 0, 0));
    camera.SetEye(camera.eyePosition * 0.4f); // far too close
    for (int frame = 0; frame < 90; ++frame) camera.Update(1.0f / 30, 0, 0);
    SPHERICAL s = CHASE_CAMERA::ToSpherical(camera.eyePosition - camera.targetPosition);
    EXPECT_NEAR(s.radius, 10, 0.05f);
    EXPECT_NEAR(s.pitch, -0.5f, 0.01f);
    // What remains is the outward creep of the radius guard, 0.001 a substep.
    EXPECT_LT(camera.eyeVelocity.Length(), 0.2f);
}

TEST(ChaseCamera, TurningSlowsAsItClosesAndEndsOnTheWantedAngle)
{
    float current = 1.0f;
    CHASE_CAMERA::TurnTowards(0, current, 1.0f, 0.1f);
    EXPECT_NEAR(current, 1.0f - std::sin(1.0f) * 0.1f, 1e-6f);
    current = 0.01f;
    CHASE_CAMERA::TurnTowards(0, current, 1.0f, 1.0f);
    EXPECT_NEAR(current, 0, 1e-6f);
}

} // namespace
