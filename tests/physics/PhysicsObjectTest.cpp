// Physics objects: placement, the start transform, stopping a body, the
// hooks that copy poses between instances and bodies, and the world's list.
#include "PhysicsTestSupport.h"

namespace {

using namespace physics_test;

class PhysicsObjectTest : public PhysicsTest {};

void ExpectMatrix(const MATRIX& actual, const MATRIX& expected, const char* what)
{
    // Checks all sixteen elements and does not stop at the first miss, so a failure shows which
    // parts of the pose differ.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << what << " element " << i;
}

TEST_F(PhysicsObjectTest, ABodyIsPlacedByTheRootNodeAndStartsAsleep)
{
    // All three angles are set and differ, so composing them in another order would give another
    // matrix.
    const VECTOR position(1, 2, 3), rotation(0.2f, 0.5f, -0.3f);
    MATRIX expected;
    expected.ComposeZXY(rotation, VECTOR(1, 1, 1), position);

    PHYSICS_OBJECT* byParts = Add(Sphere(0.5f), position, rotation);
    MATRIX m;
    ExpectMatrix(byParts->GetMatrix(m, 0), expected, "by position and rotation");
    ExpectMatrix(byParts->startTransform, expected, "start transform");
    dBodyID body = byParts->bodies[0]->body;
    EXPECT_FALSE(dBodyIsEnabled(body));
    EXPECT_EQ(byParts->bodies[0]->part, 0);
    // It goes back to sleep after 20 steps and a quarter of a second below 0.05.
    EXPECT_EQ(dBodyGetAutoDisableFlag(body), 1);
    EXPECT_NEAR(dBodyGetAutoDisableLinearThreshold(body), 0.05, 1e-7);
    EXPECT_NEAR(dBodyGetAutoDisableAngularThreshold(body), 0.05, 1e-7);
    // ODE wants both limits met before it puts a body to sleep: the count of quiet steps and the
    // quiet time.
    EXPECT_EQ(dBodyGetAutoDisableSteps(body), 20);
    EXPECT_NEAR(dBodyGetAutoDisableTime(body), 0.25, 1e-7);
    EXPECT_EQ(byParts->collisionMask, 0u);

    INSTANCE* instance = Place(AddEntity(Sized(COLLISION_BOX, 1, 1, 1)), VECTOR());
    MATRIX given;
    given.ComposeZXY(VECTOR(1, 0, 0.5f), VECTOR(1, 1, 1), VECTOR(-4, 0, 2));
    // Given before AddInstance, so the object has to take its first pose from the node's matrix,
    // not from the origin passed to Place.
    instance->SetMatrix(given, 0);
    PHYSICS_OBJECT* byMatrix = PhysicsWorld.AddInstance(instance);
    ExpectMatrix(byMatrix->GetMatrix(m, 0), given, "by matrix");
    ExpectMatrix(byMatrix->startTransform, given, "start transform by matrix");
}

TEST_F(PhysicsObjectTest, SetTransformStopsADynamicBodyDeadAndOnlyMovesAStaticOne)
{
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 10, 0));
    ball->SetLinearVelocity(VECTOR(3, 0, 0), 0);
    ball->SetAngularVelocity(VECTOR(0, 5, 0), 0);
    // One update with the ball awake, so SetTransform meets a body that is really moving and not
    // one still asleep.
    PhysicsWorld.Update(0.1f);
    MATRIX there;
    there.Translation(VECTOR(7, 8, 9));
    ball->SetTransform(there);
    VECTOR v, w, at;
    // Compared with exact zero: the velocities are cleared, not just reduced, and the body is put
    // to sleep as well.
    EXPECT_EQ(ball->GetLinearVelocity(v, 0).Length(), 0);
    EXPECT_EQ(ball->GetAngularVelocity(w, 0).Length(), 0);
    EXPECT_FALSE(dBodyIsEnabled(ball->bodies[0]->body));
    EXPECT_EQ(ball->GetPosition(at, 0).x, 7);

    // A static part has no ODE body to stop, so only its pose may change.
    PHYSICS_OBJECT* wall = Add(Sized(COLLISION_BOX, 1, 1, 1, ENTITY_STATIC), VECTOR(0, 0, 0));
    wall->SetTransform(there);
    EXPECT_EQ(wall->GetPosition(at, 0).z, 9);
}

TEST_F(PhysicsObjectTest, SleepAndGravityAreSetThroughTheObjectAndBodilessPartsAreLeftAlone)
{
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 10, 0));
    dBodyID body = ball->bodies[0]->body;
    // True before any step, because new bodies start asleep.
    EXPECT_TRUE(ball->BodyAsleep(0));
    ball->EnableBody(0);
    EXPECT_TRUE(dBodyIsEnabled(body));
    EXPECT_FALSE(ball->BodyAsleep(0));
    ball->DisableBody(0);
    EXPECT_FALSE(dBodyIsEnabled(body));
    ball->SetGravityMode(false, 0);
    EXPECT_EQ(dBodyGetGravityMode(body), 0);
    ball->SetGravityMode(true, 0);
    EXPECT_EQ(dBodyGetGravityMode(body), 1);

    // A static part and an index past the bodies: nothing to wake or pull.
    PHYSICS_OBJECT* wall = Add(Sized(COLLISION_BOX, 1, 1, 1, ENTITY_STATIC), VECTOR(0, 0, 0));
    // Index 0 is a part without an ODE body, 1 is past the end and -1 is below it. All three must
    // be ignored, and BodyAsleep answers false for them, so false does not prove that a body is
    // awake.
    for (int index : {0, 1, -1}) {
        wall->EnableBody(index);
        wall->DisableBody(index);
        wall->SetGravityMode(false, index);
        EXPECT_FALSE(wall->BodyAsleep(index)) << index;
    }
    EXPECT_FALSE(ball->BodyAsleep(1));
}

TEST_F(PhysicsObjectTest, InstancesFollowTheirBodiesAndAnimatedBodiesFollowTheirInstances)
{
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 10, 0));
    // Longer than the wake length, so the ball wakes and falls. Asleep it would stay at y = 10 and
    // the height check below would fail.
    ball->AddLinearVelocity(VECTOR(1, 0, 0), 0);
    SHAPE platformShape = Sized(COLLISION_BOX, 4, 0.5f, 4, ENTITY_STATIC);
    // Turns the copying round: this body takes its pose from the instance, where the ball's
    // instance takes its pose from the body.
    platformShape.animated = true;
    PHYSICS_OBJECT* platform = Add(platformShape, VECTOR(0, 0, 0));

    // The animation moves the platform's instance; the game frame follows.
    platform->instance->SetPos(VECTOR(0, 1.5f, -2), 0);
    // A single Update does both copies. The ball's node must hold the pose after the steps, since
    // it is compared with the body's final matrix.
    PhysicsWorld.Update(0.1f);

    PRS* ballNode = ball->instance->nodes[0];
    EXPECT_EQ(ballNode->flags & (PRS_WORLD_GIVEN | PRS_DIRTY), PRS_WORLD_GIVEN | PRS_DIRTY);
    MATRIX m;
    ExpectMatrix(ballNode->worldMatrix, ball->GetMatrix(m, 0), "ball");
    // Element 13 is the y of the position. That it dropped below 10 shows the matrices above agree
    // on a new pose, not on the starting one.
    EXPECT_LT(ballNode->worldMatrix.m[13], 10.0f);

    VECTOR at;
    platform->GetPosition(at, 0);
    EXPECT_EQ(at.y, 1.5f);
    EXPECT_EQ(at.z, -2);
    EXPECT_EQ(platform->instance->nodes[0]->flags & PRS_WORLD_GIVEN, 0u) << "the instance keeps driving itself";

    // A matrix-driven animated root hands over its matrix.
    MATRIX lifted;
    lifted.Translation(VECTOR(3, 4, 5));
    platform->instance->SetMatrix(lifted, 0);
    PhysicsWorld.Update(0.01f);
    EXPECT_EQ(platform->GetPosition(at, 0).x, 3);
}

TEST_F(PhysicsObjectTest, TheWorldKeepsOneObjectPerInstance)
{
    int ballEntity = AddEntity(Sphere(0.5f));
    INSTANCE* instance = Place(ballEntity, VECTOR(0, 1, 0));
    PHYSICS_OBJECT* first = PhysicsWorld.AddInstance(instance);
    // Adding an instance again replaces its object. The first one is freed, so its pointer must
    // not be followed from here on.
    PHYSICS_OBJECT* second = PhysicsWorld.AddInstance(instance);
    int held = 0;
    // Slots in the list can be null, so the count of the list is not the number of objects; any
    // walk over it must test each entry.
    for (int i = 0; i < PhysicsWorld.objects.count; ++i) held += PhysicsWorld.objects[i] != nullptr;
    EXPECT_EQ(held, 1);
    EXPECT_EQ(PhysicsWorld.FindObject(instance), second);
    EXPECT_EQ(PhysicsWorld.objects[0], second) << "the freed slot is taken again";
    (void)first;

    PhysicsWorld.RemoveObject(nullptr);
    // The address of an int plays a pointer the world never handed out. RemoveObject must find it
    // in the list before reading through it, and otherwise leave the list alone.
    PhysicsWorld.RemoveObject(reinterpret_cast<PHYSICS_OBJECT*>(&held));
    EXPECT_EQ(PhysicsWorld.FindObject(instance), second);

    // No collision shape: no object, and the old one is gone.
    EntityArray[ballEntity]->collisionType = COLLISION_NONE;
    // The null result does not mean nothing changed: the object the instance had before is removed
    // on this path too.
    EXPECT_EQ(PhysicsWorld.AddInstance(instance), nullptr);
    EXPECT_EQ(PhysicsWorld.FindObject(instance), nullptr);
    EXPECT_EQ(PhysicsWorld.AddInstance(nullptr), nullptr);

    EntityArray[ballEntity]->collisionType = 9;
    EXPECT_EQ(Fatal([&] { PhysicsWorld.AddInstance(instance); }), "PHYSICS_WORLD::AddInstance, Unknown collision type 9");
}

// The shape may come from another entity; the type, the mass and the static
// flag stay the instance's own.
TEST_F(PhysicsObjectTest, AShapeSourceGivesOnlyTheSizes)
{
    // Instance and source differ in type, mass and static flag, so whichever value is taken from
    // the wrong entity fails a check below.
    INSTANCE* instance = Place(AddEntity(Sphere(0.5f, 0, 3.0f)), VECTOR(0, 1, 0));
    ENTITY* source = EntityArray[AddEntity(Sized(COLLISION_BOX, 2, 2, 2, ENTITY_STATIC, 9.0f))];
    // The source is a box, yet its sphere radius is what counts, as the instance's own type picks
    // which sizes are read. The body gets 1.25, not its own 0.5.
    source->sphereRadius = 1.25f;
    PHYSICS_OBJECT* object = PhysicsWorld.AddInstance(instance, source);
    PHYSICS_BODY* body = object->bodies[0];
    ASSERT_EQ(dGeomGetClass(body->shape), dSphereClass);
    EXPECT_EQ(dGeomSphereGetRadius(body->shape), 1.25);
    ASSERT_NE(body->body, nullptr);
    EXPECT_EQ(object->GetMass(0), 3.0f);
}

} // namespace
