// The chase camera against a wall of the level's meshes: the eye it shows
// keeps clear of the wall by more than the near distance, so the view never
// cuts into a wall or rail.
#include "game/player/ChaseCamera.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using physics_test::PhysicsTest;

constexpr float NEAR_DISTANCE = 0.5f;
constexpr float WALL_HALF = 1.0f;

// The distance from a point to an axis-aligned cube.
float DistanceToCube(const VECTOR& p, const VECTOR& centre, float half)
{
    float dx = std::max(std::fabs(p.x - centre.x) - half, 0.0f);
    float dy = std::max(std::fabs(p.y - centre.y) - half, 0.0f);
    float dz = std::max(std::fabs(p.z - centre.z) - half, 0.0f);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class ChaseCameraWall : public PhysicsTest {};

TEST_F(ChaseCameraWall, TheShownEyeKeepsMoreThanTheNearDistanceOffAWallInTheWay)
{
    physics_test::TREE block = physics_test::ClosedBox(WALL_HALF);
    const VECTOR ball(0, 0, 0, 1);
    // Where the eye rests with nothing in the way.
    CHASE_CAMERA free;
    free.nearDistance = NEAR_DISTANCE;
    free.Reset(ball, VECTOR(0, 0, 0, 1));
    const VECTOR rest = free.eyePosition;

    // A block straddling the sight line, straight on and at a slant.
    for (float along : {0.6f, 0.8f}) {
        SCOPED_TRACE(along);
        VECTOR centre = ball + (rest - ball) * along + VECTOR(along == 0.8f ? 0.7f : 0.0f, 0, 0);
        centre.w = 1;
        Add(Mesh(block.get()), centre);
        CHASE_CAMERA camera;
        camera.nearDistance = NEAR_DISTANCE;
        camera.Reset(ball, VECTOR(0, 0, 0, 1));
        VECTOR eye;
        camera.transform.GetPos(eye);
        EXPECT_LT((eye - ball).Length(), (rest - ball).Length() - 0.5f) << "the wall did not bring the eye in";
        EXPECT_GT(DistanceToCube(eye, centre, WALL_HALF), NEAR_DISTANCE);
        PhysicsShutdown();
        PhysicsInit();
    }
}

} // namespace
