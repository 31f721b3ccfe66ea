// The fixed-step update and the contacts it reports, over real ODE.
#include "PhysicsTestSupport.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using namespace physics_test;

// Drives the physics world through Update and checks in numbers how frame time is cut into fixed
// steps and what the contact callback is told. The step cases read the number of steps back from
// the speed gravity gave a falling ball. The contact cases install Keep, which stores the reports
// in the global Reports in the order they arrive, so that two neighbours are the two sides of one
// contact. New bodies start asleep, so a scene must give its ball a velocity before gravity or
// contacts show.
class PhysicsStepTest : public PhysicsTest {};

// Steps are counted by what gravity did to a falling body: each step adds
// exactly g·step to its downward speed.
TEST_F(PhysicsStepTest, TheAccumulatorCarvesFixedStepsOutOfTheFrames)
{
    // The step size is frameStep / substeps, cut to 0.04 s: 0.125 / 4 = 0.03125. A step runs only
    // while more than one step's time is held, so 0.09375 runs two and keeps 0.03125; a further
    // frame of 0.03125 makes 0.0625, which runs one and again keeps 0.03125.
    struct CASE {
        const char* name;
        float frameStep;
        int substeps;
        // The list only refers to its numbers, which live as long as the cases array; a copied
        // CASE would still point at them.
        std::initializer_list<float> frames;
        int steps;        // taken by the last frame
        float left;       // in the accumulator after it
        float step;       // the step size
    } cases[] = {
        // Exactly three steps' worth runs two and keeps one for the next frame.
        {"exact multiple", 0.125f, 4, {0.09375f}, 2, 0.03125f, 0.03125f},
        {"carried over", 0.125f, 4, {0.09375f, 0.03125f}, 1, 0.03125f, 0.03125f},
        {"cut to 0.04 s", 0.5f, 1, {0.1f}, 2, 0.02f, 0.04f},
        {"dt 0 adds a microsecond", 0.125f, 4, {0.0f}, 0, 0.000001f, 0.03125f},
        {"no substeps", 0.125f, 0, {0.1f}, 0, 0, 0},
        {"no frame step", 0.0f, 1, {0.1f}, 0, 0, 0},
        {"negative frame step", -0.1f, 1, {0.1f}, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        // The accumulator is a global that carries its rest from one Update to the next, so
        // without this a case would start with the time the previous one left.
        PhysicsAccumulator = 0;
        PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 1000, 0));
        PhysicsWorld.frameStep = c.frameStep;
        PhysicsWorld.substeps = c.substeps;
        int frame = 0;
        VECTOR before;
        for (float dt : c.frames) {
            if (++frame == int(c.frames.size())) {
                // The push wakes the ball, and the speed is read after it, so the difference taken
                // below holds only what gravity did in the last frame.
                ball->AddLinearVelocity(VECTOR(0, -1, 0), 0);
                ball->GetLinearVelocity(before, 0);
            }
            PhysicsWorld.Update(dt);
        }
        VECTOR after;
        ball->GetLinearVelocity(after, 0);
        float gained = before.y - after.y;
        // Two steps of 0.03125 s add 0.613 to the speed, and 0.613 / 0.3066 rounds to 2. Where no
        // step size is expected there is nothing to divide by: an unchanged speed counts as 0
        // steps and a changed one as -1, which matches no case.
        int steps = c.step > 0 ? int(std::lround(gained / (9.81f * c.step))) : (gained == 0 ? 0 : -1);
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_NEAR(PhysicsAccumulator, c.left, 1e-6) << c.name;
        PhysicsWorld.RemoveObject(ball);
    }
}

// One call of the contact callback. The record is reused for the second report with its point and
// normal changed, so the values are copied at once; the pointer is kept to show that both reports
// had the same record.
struct REPORT {
    INSTANCE* self;
    int selfPart;
    INSTANCE* other;
    int otherPart;
    PHYSICS_CONTACT* record;
    PHYSICS_CONTACT copy;
    dContactGeom geom;
};
std::vector<REPORT> Reports;
// Makes Keep refuse the joint in the first report of each pair. It is global, like Reports,
// because the callback is handed no context of its own.
bool SuppressInFirstReport = false;

void Keep(INSTANCE* self, int selfPart, INSTANCE* other, int otherPart, PHYSICS_CONTACT* record)
{
    // The copy is taken before the next line may set noJoint, so it shows the record as the
    // callback received it.
    Reports.push_back({self, selfPart, other, otherPart, record, *record, record->contact->geom});
    // The report is already stored, so an odd count means the first of a pair.
    if (SuppressInFirstReport && Reports.size() % 2 == 1) record->noJoint = true;
}

class PhysicsContactTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        // The base set-up creates the world, whose callback starts out null, so it has to come
        // before Keep is installed.
        PhysicsTest::SetUp();
        Reports.clear();
        SuppressInFirstReport = false;
        PhysicsWorld.PhysicsContactCallback = Keep;
    }
    // A ball dropped from just above onto whatever lies at height 0.
    PHYSICS_OBJECT* Drop(float x, float z, uint32_t flags = 0)
    {
        // The gap to the floor is 0.02. At 2 units per second plus gravity the first step of 1/90
        // s moves the ball about 0.023, so it already overlaps the floor when the second step
        // looks for contacts.
        PHYSICS_OBJECT* ball = Add(Sphere(0.5f, flags), VECTOR(x, 0.52f, z));
        ball->SetLinearVelocity(VECTOR(0.3f, -2, 0), 0);
        return ball;
    }
    static float Y(PHYSICS_OBJECT* object)
    {
        VECTOR at;
        return object->GetPosition(at, 0).y;
    }
};

// Both reports of a contact share one record: the second sees what the
// first set, and the record carries the triangle's material.
TEST_F(PhysicsContactTest, EachContactIsReportedToBothBodiesOnOneRecord)
{
    // Friction and bounce are indices into the config tables. The two materials swap 1 and 5, so
    // mixing up the indices or the triangles gives a wrong value below.
    int slippery = AddMaterial(1, 5);
    int sticky = AddMaterial(5, 1);
    TREE floor = Floor(4, 0, uint16_t(slippery), uint16_t(sticky));
    PHYSICS_OBJECT* ground = Add(Mesh(floor.get()), VECTOR(0, 0, 0));
    for (int side = 0; side < 2; ++side) {
        Reports.clear();
        PHYSICS_OBJECT* ball = side == 0 ? Drop(1, -1) : Drop(-1, 1);
        PhysicsWorld.Update(0.05f);
        ASSERT_GE(Reports.size(), 2u);
        // The loop below reads Reports[i + 1], which needs complete pairs.
        ASSERT_EQ(Reports.size() % 2, 0u);
        MATERIAL* expected = MaterialArray[side == 0 ? slippery : sticky];
        for (size_t i = 0; i < Reports.size(); i += 2) {
            const REPORT& first = Reports[i];
            const REPORT& second = Reports[i + 1];
            EXPECT_EQ(first.record, second.record);
            EXPECT_EQ(first.self, second.other);
            EXPECT_EQ(first.other, second.self);
            EXPECT_EQ(first.otherPart, 0);
            EXPECT_EQ(first.copy.material, expected);
            const dContactGeom& g = first.geom;
            const dSurfaceParameters& surface = first.record->contact->surface;
            EXPECT_EQ(surface.mode, 0x3004);
            EXPECT_DOUBLE_EQ(surface.mu, double(PhysicsConfig->friction[expected->friction]));
            EXPECT_DOUBLE_EQ(surface.bounce, double(PhysicsConfig->restitution[expected->bounce]));
            EXPECT_DOUBLE_EQ(surface.bounce_vel, 2.0);
            for (int axis = 0; axis < 3; ++axis) {
                float n = float(g.normal[axis]), p = float(g.pos[axis]), d = float(g.depth);
                // The reports mirror each other: the position is moved by the depth along the
                // normal for the first body and against it for the second. With p = 0, d = 0.01
                // and n = 1 the points are 0.01 and -0.01.
                EXPECT_FLOAT_EQ((&first.copy.point.x)[axis], p + d * n);
                EXPECT_FLOAT_EQ((&second.copy.point.x)[axis], p - d * n);
                EXPECT_FLOAT_EQ((&first.copy.plane.normal.x)[axis], n);
                EXPECT_FLOAT_EQ((&second.copy.plane.normal.x)[axis], -n);
            }
            // The ball comes down at 2 units per second onto a still floor.
            const REPORT& ballReport = first.self == ball->instance ? first : second;
            // Gravity adds about 0.11 per step, so the ball meets the floor at roughly 2.11,
            // inside the tolerance.
            EXPECT_NEAR(ballReport.copy.normalVelocity.y, -2.0f, 0.2f);
            // The ball also slides at 0.3 in x; only the part of its velocity along the normal may
            // be reported.
            EXPECT_NEAR(ballReport.copy.normalVelocity.x, 0.0f, 1e-5f);
            EXPECT_NEAR(ballReport.copy.plane.normal.y, 1.0f, 1e-5f) << "the floor pushes the ball up";
        }
        // Without a joint the four steps of this frame would take the ball down to about 0.42.
        EXPECT_GT(Y(ball), 0.45f) << "the joint holds the ball up";
        PhysicsWorld.RemoveObject(ball);
    }
    EXPECT_NE(ground, nullptr);
}

TEST_F(PhysicsContactTest, ContactsBetweenPrimitivesTakeTheWorldDefaults)
{
    Add(Sized(COLLISION_BOX, 8, 1, 8, ENTITY_STATIC), VECTOR(0, -0.5f, 0));
    Drop(0, 0);
    PhysicsWorld.Update(0.05f);
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports[0].copy.material, nullptr);
    EXPECT_EQ(Reports[0].record->contact->surface.mu, double(FLT_MAX));
    // The default is a float widened to double, so it must be compared with 0.2f and not with 0.2.
    EXPECT_DOUBLE_EQ(Reports[0].record->contact->surface.bounce, double(0.2f));
}

TEST_F(PhysicsContactTest, NoJointSetInTheFirstReportOrByTheEntityLetsTheBallThrough)
{
    for (int way = 0; way < 2; ++way) {
        // Each way gets a new world, so the first ball and box are gone, and Keep is installed
        // again after Init.
        PhysicsWorld.Release();
        PhysicsWorld.Init();
        PhysicsWorld.PhysicsContactCallback = Keep;
        Reports.clear();
        SuppressInFirstReport = way == 0;
        Add(Sized(COLLISION_BOX, 8, 1, 8, ENTITY_STATIC), VECTOR(0, -0.5f, 0));
        PHYSICS_OBJECT* ball = Drop(0, 0, way == 1 ? ENTITY_NO_CONTACT_JOINT : 0);
        // Half a second of free fall from 0.52 at 2 units per second ends near -1.7, whereas a
        // joint would have kept the centre near 0.5.
        for (int frame = 0; frame < 30; ++frame) PhysicsWorld.Update(1.0f / 60.0f);
        EXPECT_FALSE(Reports.empty()) << way;
        EXPECT_LT(Y(ball), 0.0f) << way;
        if (way == 1) {
            ASSERT_FALSE(Reports.empty());
            // Here Keep changes nothing, so the flag was already on the record when the first
            // report came.
            EXPECT_TRUE(Reports[0].copy.noJoint);
        }
    }
}

TEST_F(PhysicsContactTest, SleepingBodiesAndSharedMaskBitsMakeNoContacts)
{
    Add(Sized(COLLISION_BOX, 8, 1, 8, ENTITY_STATIC), VECTOR(0, -0.5f, 0));
    // A new body starts asleep: resting on the floor and on each other.
    Add(Sphere(0.5f), VECTOR(0, 0.49f, 0));
    // The centres are 0.98 apart for a sum of radii of 1, and the lower ball sinks 0.01 into the
    // floor, so sleep alone keeps these reports away.
    Add(Sphere(0.5f), VECTOR(0, 1.47f, 0));
    PhysicsWorld.Update(0.05f);
    EXPECT_TRUE(Reports.empty());

    PHYSICS_OBJECT* a = Add(Sphere(0.5f), VECTOR(5, 3, 0));
    PHYSICS_OBJECT* b = Add(Sphere(0.5f), VECTOR(5, 3.9f, 0));
    // These two overlap by 0.1 and are awake through the velocities set next, which leaves the
    // shared mask bit as the only reason for silence. At x = 5 they are also beyond the edge of
    // the floor.
    a->collisionMask = b->collisionMask = 1;
    a->SetLinearVelocity(VECTOR(0, 0.1f, 0), 0);
    b->SetLinearVelocity(VECTOR(0, -0.1f, 0), 0);
    PhysicsWorld.Update(0.05f);
    EXPECT_TRUE(Reports.empty());
}

} // namespace
