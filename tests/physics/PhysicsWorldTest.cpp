// The world's set-up and release over real ODE, its fatal and logged
// refusals, ODE's own life cycle across levels and the shut-down after a
// fatal error inside a step.
#include "PhysicsTestSupport.h"

#include "core/Memory.h"

#include <cfloat>
#include <string>

namespace {

using namespace physics_test;

// Checks the life of the one global physics world: its defaults, its release, its refusals when no
// world is set up, and its return after a shut-down. Fatal runs a piece of code and gives back the
// text of the fatal error it threw, or a fixed text if none was thrown, so refusals are compared
// as strings. Messages that are only logged are gathered in LogText through KeepLog. The fixture
// sets up a world before each test and shuts it down afterwards, so a test may leave it released.
std::string LogText;
// Appends, so that one comparison covers the texts, their number and their order.
void KeepLog(const char* text) { LogText += text; }

class PhysicsWorldTest : public PhysicsTest {};

TEST_F(PhysicsWorldTest, SetUpGivesEveryDefault)
{
    PHYSICS_WORLD& w = PhysicsWorld;
    ASSERT_NE(w.world, nullptr);
    EXPECT_NE(w.space, nullptr);
    EXPECT_NE(w.contactGroup, nullptr);
    EXPECT_TRUE(w.enabled);
    EXPECT_FLOAT_EQ(w.frameStep, 1.0f / 90.0f);
    EXPECT_EQ(w.solverIterations, 16);
    EXPECT_EQ(w.substeps, 1);
    VECTOR gravity = w.GetGravity();
    EXPECT_FLOAT_EQ(gravity.y, -9.81f);
    EXPECT_EQ(gravity.x, 0);
    EXPECT_EQ(gravity.z, 0);
    EXPECT_EQ(gravity.w, 1);
    EXPECT_NEAR(dWorldGetERP(w.world), 0.4, 1e-7);
    EXPECT_NEAR(dWorldGetCFM(w.world), 0.00001, 1e-12);
    EXPECT_EQ(dWorldGetContactMaxCorrectingVel(w.world), 10);
    EXPECT_NEAR(dWorldGetContactSurfaceLayer(w.world), 0.001, 1e-12);
    EXPECT_FLOAT_EQ(w.defaultBounce, 0.2f);
    EXPECT_FLOAT_EQ(w.bounceVelocity, 2.0f);
    EXPECT_EQ(w.defaultFriction, FLT_MAX);
    EXPECT_EQ(w.maxLinearSpeed, 100);
    EXPECT_EQ(w.maxAngularSpeed, 377);
    EXPECT_EQ(w.nearCallback, &PhysicsNearCallback);
    EXPECT_EQ(w.PhysicsContactCallback, nullptr);
}

TEST_F(PhysicsWorldTest, ReleaseClearsTheHandlesTwiceOverAndKeepsTheWorldEnabled)
{
    Add(Sphere(0.5f), VECTOR(0, 1, 0));
    PhysicsWorld.Release();
    PhysicsWorld.Release();
    EXPECT_EQ(PhysicsWorld.world, nullptr);
    EXPECT_EQ(PhysicsWorld.space, nullptr);
    EXPECT_EQ(PhysicsWorld.contactGroup, nullptr);
    EXPECT_EQ(PhysicsWorld.objects.count, 0);
    EXPECT_EQ(PhysicsWorld.solverIterations, 0);
    EXPECT_EQ(PhysicsWorld.frameStep, 0);
    EXPECT_EQ(PhysicsWorld.nearCallback, nullptr);
    EXPECT_TRUE(PhysicsWorld.enabled);
    // The test passes here simply by returning from the call.
    PhysicsWorld.Update(0.1f); // no world: nothing happens
}

TEST_F(PhysicsWorldTest, WithoutAWorldGravityIsFatalAndErpAndCfmAreOnlyLogged)
{
    PhysicsWorld.Release();
    EXPECT_EQ(Fatal([] { PhysicsWorld.SetGravity(VECTOR(0, -1, 0)); }), "PHYSICS_WORLD::SetGravity, no world setup\n");
    EXPECT_EQ(Fatal([] { PhysicsWorld.GetGravity(); }), "PHYSICS_WORLD::SetGravity, no world setup\n");
    LogText.clear();
    // The sink is global: it is set only around the two calls and taken out again before the
    // comparison, so later log output does not reach LogText.
    SetLogSink(KeepLog);
    EXPECT_EQ(Fatal([] { PhysicsWorld.SetERP(0.2f); }), "(nothing thrown)");
    EXPECT_EQ(Fatal([] { PhysicsWorld.SetCFM(0.1f); }), "(nothing thrown)");
    SetLogSink(nullptr);
    EXPECT_EQ(LogText, "PHYSICS_WORLD::SetERP, no world setup\nPHYSICS_WORLD::SetCFM, no world setup\n");
}

TEST_F(PhysicsWorldTest, ASecondWorldIsFatal)
{
    // The refusal comes out of the constructor, so no destructor runs for the second object.
    EXPECT_EQ(Fatal([] { PHYSICS_WORLD second; }),
              "PHYSICS_WORLD::PHYSICS_WORLD, Cannot create this class, use variable PhysicsWorld");
}

TEST_F(PhysicsWorldTest, EveryOdeReportIsFatalWithItsNumber)
{
    // By default ODE merely prints a dMessage and carries on; here it must stop the caller just as
    // dDebug does, with the arguments already formatted into the text.
    EXPECT_EQ(Fatal([] { dMessage(3, "inertia must be %s", "positive"); }), "ODE Error 3: inertia must be positive");
    EXPECT_EQ(Fatal([] { dDebug(1, "assertion"); }), "ODE Error 1: assertion");
}

// A level freed twice, or without a level, closes ODE once; the next level
// opens it again and collides as before.
TEST_F(PhysicsWorldTest, ANewLevelAfterAShutDownStepsAndCollidesAgain)
{
    // The first round closes the world the fixture set up, the second one that was itself opened
    // after a shut-down.
    for (int level = 0; level < 2; ++level) {
        PhysicsShutdown();
        PhysicsShutdown();
        PhysicsInit();
        Add(Sized(COLLISION_BOX, 10, 1, 10, ENTITY_STATIC), VECTOR(0, -0.5f, 0));
        PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 0.6f, 0));
        ball->AddLinearVelocity(VECTOR(0, -1, 0), 0);
        for (int frame = 0; frame < 90; ++frame) PhysicsWorld.Update(1.0f / 90.0f);
        VECTOR at;
        // The box is 1 high around -0.5, so its top is at 0 and a resting ball of radius 0.5 has
        // its centre at 0.5. Without collisions the second of falling would end near -5.3.
        EXPECT_NEAR(ball->GetPosition(at, 0).y, 0.5f, 0.02f) << "level " << level;
    }
}

// A fatal error from the game's callback leaves the step with ODE's space
// locked; the shut-down that follows must not be a second fatal error.
TEST_F(PhysicsWorldTest, AFatalErrorInsideTheStepLeavesACleanShutDown)
{
    Add(Sized(COLLISION_BOX, 10, 1, 10, ENTITY_STATIC), VECTOR(0, -0.5f, 0));
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 0.5f, 0));
    // The ball starts just touching the box and moves into it, so the callback is reached within
    // the single Update below.
    ball->AddLinearVelocity(VECTOR(0, -1, 0), 0);
    PhysicsWorld.PhysicsContactCallback = [](INSTANCE*, int, INSTANCE*, int, PHYSICS_CONTACT*) {
        FatalError("GAME::ContactCallback, %s", "gone wrong");
    };
    EXPECT_EQ(Fatal([] { PhysicsWorld.Update(0.1f); }), "GAME::ContactCallback, gone wrong");
    EXPECT_EQ(Fatal([] { PhysicsShutdown(); }), "(nothing thrown)");
    EXPECT_EQ(PhysicsWorld.world, nullptr);
    EXPECT_EQ(PhysicsWorld.objects.count, 0);

    // The next level starts afresh.
    PhysicsInit();
    EXPECT_TRUE(PhysicsWorld.OdeUsable());
    // The earlier ball went with the released world, so the pointer must be set anew before it is
    // used. There is no floor this time; any loss of height shows that steps run again.
    ball = Add(Sphere(0.5f), VECTOR(0, 3, 0));
    ball->AddLinearVelocity(VECTOR(0, -1, 0), 0);
    PhysicsWorld.Update(0.1f);
    VECTOR at;
    EXPECT_LT(ball->GetPosition(at, 0).y, 3.0f);
}

} // namespace
