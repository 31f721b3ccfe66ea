// A player's ball rolled along a course in a stepping physics world at the
// level's own rate: over speed and brake strips set into the road beside a
// rail.
#include "tests/game/player/RollingBall.h"
#include "game/level/Level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A strip set into the road across the course, from z 10 to 14.
constexpr float STRIP_FROM = 10, STRIP_TO = 14;
// The rail along the course's right-hand side, touching the ball's side.
constexpr float RAIL_FACE = 1.0f;

class CourseRide : public player_test::ROLLING_BALL {
protected:
    void SetUp() override
    {
        Open("course-ride", LEVEL_PHYSICS_FRAME_STEP, LEVEL_PHYSICS_SUBSTEPS, LEVEL_PHYSICS_SOLVER_ITERATIONS);
        // Before play begins the handling leaves the ball alone, so only
        // the surfaces change its speed.
        game.state = GAME_STATE_PLAY_REQUESTED;
    }

    // The road, flat at height 0, with the strip's band of triangles in it
    // sharing the road's edges.
    void BuildCourse(const char* strip)
    {
        int road = Material("ROAD"), band = Material(strip);
        physics_test::TREE tree = physics_test::EmptyTree();
        const float rows[] = {-100, STRIP_FROM, STRIP_TO, 100};
        for (float z : rows) {
            physics_test::AddVertex(*tree, -50, 0, z);
            physics_test::AddVertex(*tree, 50, 0, z);
        }
        for (int row = 0; row < 3; ++row) {
            uint16_t material = uint16_t(row == 1 ? band : road);
            int a = 2 * row;
            physics_test::AddTriangle(*tree, a, a + 3, a + 1, material);
            physics_test::AddTriangle(*tree, a, a + 2, a + 3, material);
        }
        AddMesh("Course", std::move(tree), 0, VECTOR(0, 0, 0));
        // A rail of no surface of its own, as a level's rails are.
        INSTANCE* rail = Place(AddEntity("RAIL", COLLISION_BOX, 0, VECTOR(1, 4, 200), ENTITY_STATIC),
                               VECTOR(RAIL_FACE + 0.5f, 0, 0));
        PhysicsWorld.AddInstance(rail);
    }

    // Rolls the ball along the rail over the strip and on past it: its
    // forward speed as it reaches the strip, and the highest and lowest
    // forward speeds from there.
    struct PASS {
        float entering = 0, fastest = -1e9f, slowest = 1e9f;
    };
    PASS RollOver(float speed)
    {
        // Leaning on the rail, so that it touches the ball all the way, and
        // rolling without slipping.
        Roll(VECTOR(0.05f, BALL_RADIUS, 0), VECTOR(0.3f, 0, speed));
        player.physics->SetAngularVelocity(VECTOR(speed / BALL_RADIUS, 0, 0), 0);
        PASS pass;
        for (int i = 0; i < 300 && player.BallPosition().z < STRIP_TO + 30; ++i) {
            if (player.BallPosition().z < STRIP_FROM - 0.2f) pass.entering = player.LinearVelocity().z;
            Frame();
            if (player.BallPosition().z < STRIP_FROM - 0.2f) continue;
            VECTOR v = player.LinearVelocity();
            pass.fastest = std::max(pass.fastest, v.z);
            pass.slowest = std::min(pass.slowest, v.z);
        }
        return pass;
    }
};

// One kick and one brake per pass, however many contacts with the
// road at the strip's edges and with the rail come in the same steps.
TEST_F(CourseRide, ASpeedStripBesideARailKicksOncePerPass)
{
    BuildCourse("SPEED01");
    PASS pass = RollOver(8);
    // The kick adds 20 along the heading; the grip then turns some of it
    // into spin.
    EXPECT_LE(pass.fastest, pass.entering + 20 + 0.5f);
    EXPECT_GE(pass.fastest, pass.entering + 20 * 0.6f);
}

TEST_F(CourseRide, ABrakeStripBesideARailBrakesOncePerPass)
{
    BuildCourse("BRAKE01");
    PASS pass = RollOver(30);
    EXPECT_GE(pass.slowest, pass.entering - 15 - 0.5f);
    EXPECT_LE(pass.slowest, pass.entering - 15 * 0.6f);
    EXPECT_GT(player.BallPosition().z, STRIP_TO + 20) << "the ball rolls on past the strip";
}

} // namespace
