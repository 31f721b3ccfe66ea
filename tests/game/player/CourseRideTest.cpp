// A player's ball rolled along a course in a stepping physics world at the
// level's own rate: over speed and brake strips set into the road beside a
// rail, and into a goal from different sides.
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

// A goal pad as the courses have it: 6 wide, its radius (its bounding
// box's half diagonal with the hoops) drawing the ball in from about 4.8
// units, so a ball is always caught on the road before the pad.
constexpr float GOAL_PAD_HALF = 3.0f, GOAL_RADIUS = 5.06f;
const VECTOR GOAL_AT(0, 0, 40);

TEST_F(CourseRide, ACapturedBallFinishesTheLevelFromAnySide)
{
    int road = Material("ROAD"), goal = Material("GOAL");
    AddMesh("Course", physics_test::Floor(100, 0, uint16_t(road), uint16_t(road)), 0, VECTOR(0, 0, 0));
    game.goals.push_back(AddMesh(
        "GOAL", physics_test::Floor(GOAL_PAD_HALF, 0.1f, uint16_t(goal), uint16_t(goal)), GOAL_RADIUS, GOAL_AT));

    struct CASE {
        const char* name;
        VECTOR from, velocity;
    };
    const CASE cases[] = {
        {"on the centre line", VECTOR(0, BALL_RADIUS, 20), VECTOR(0, 0, 8)},
        {"off centre", VECTOR(3.5f, BALL_RADIUS, 20), VECTOR(0, 0, 8)},
        {"across the corner", VECTOR(-20, BALL_RADIUS, 20), VECTOR(6, 0, 6)},
        {"from the far side, fast", VECTOR(-2, BALL_RADIUS, 70), VECTOR(0, 0, -20)},
        {"from the side", VECTOR(25, BALL_RADIUS, 42), VECTOR(-10, 0, 0)},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        game.records = 0;
        Roll(c.from, c.velocity);
        int frames = 0;
        for (; frames < 300 && player.state == PLAYER_ROLLING; ++frames) Frame();
        ASSERT_EQ(player.state, PLAYER_GOAL_CAPTURED) << "never caught";
        // Drawn in across at 10 units a second and up at 2: the level ends
        // once the slower of the two has arrived.
        VECTOR at = player.BallPosition();
        float across = std::hypot(at.x - GOAL_AT.x, at.z - GOAL_AT.z);
        float up = std::fabs(GOAL_AT.y + 2 - at.y);
        float allowed = std::max(across / 10, up / 2) + 2 * frame;
        float held = 0;
        for (; held < 30 && player.state != PLAYER_FINISHED; held += frame) Frame();
        EXPECT_EQ(player.state, PLAYER_FINISHED);
        EXPECT_LE(held, allowed);
        EXPECT_TRUE(player.success);
        EXPECT_EQ(game.records, 1);
    }
}

} // namespace
