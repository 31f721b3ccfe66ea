// The bodies over real ODE: shapes and their refusals, masses, collision
// bits, waking, the speed clamps and the pose conversions.
#include "PhysicsTestSupport.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace physics_test;

class PhysicsBodyTest : public PhysicsTest {
protected:
    // Each call leaves another object in the same world, often at the same place. That does no
    // harm here, because these tests never step the world and overlapping bodies are not pushed
    // apart.
    PHYSICS_BODY* Body(const SHAPE& shape, const VECTOR& at = VECTOR(0, 5, 0)) { return Add(shape, at)->bodies[0]; }
};

struct SHAPE_CASE {
    const char* name;
    int type;
    float x, y, z; // the radius in x for spheres
    int odeClass;
    float radius, length; // ODE's: sphere and capsule/cylinder radius, capsule/cylinder length
    float height;
};

TEST_F(PhysicsBodyTest, EachShapeTakesItsOdeParametersAndHeight)
{
    // A capsule's radius is half the larger of x and z, and its length is y less both round ends:
    // 2, 5, 1 gives radius 1 and length 5 - 2 = 3, while 1, 5, 3 gives 1.5 and 2. A cylinder takes
    // its radius the same way but keeps the whole of y as its length.
    const SHAPE_CASE cases[] = {
        {"sphere", COLLISION_SPHERE, 0.5f, 0, 0, dSphereClass, 0.5f, 0, 1.0f},
        {"box", COLLISION_BOX, 1, 2, 3, dBoxClass, 0, 0, 2.0f},
        {"capsule", COLLISION_CAPSULE, 2, 5, 1, dCapsuleClass, 1, 3, 5.0f},
        {"wide capsule", COLLISION_CAPSULE, 1, 5, 3, dCapsuleClass, 1.5f, 2, 5.0f},
        {"flat cylinder", COLLISION_CYLINDER, 4, 0.5f, 1, dCylinderClass, 2, 0.5f, 4.5f},
    };
    for (const SHAPE_CASE& c : cases) {
        SHAPE shape = c.type == COLLISION_SPHERE ? Sphere(c.x) : Sized(c.type, c.x, c.y, c.z);
        PHYSICS_BODY* body = Body(shape);
        ASSERT_EQ(dGeomGetClass(body->shape), c.odeClass) << c.name;
        EXPECT_FLOAT_EQ(body->GetCollisionGeomHeight(), c.height) << c.name;
        // What a shape does not have stays 0, so the two comparisons further down serve every
        // case: a sphere leaves the length alone, a box both values.
        dReal radius = 0, length = 0;
        if (c.odeClass == dSphereClass) radius = dGeomSphereGetRadius(body->shape);
        if (c.odeClass == dCapsuleClass) dGeomCapsuleGetParams(body->shape, &radius, &length);
        if (c.odeClass == dCylinderClass) dGeomCylinderGetParams(body->shape, &radius, &length);
        if (c.odeClass == dBoxClass) {
            dVector3 lengths;
            dGeomBoxGetLengths(body->shape, lengths);
            EXPECT_EQ(lengths[0], 1);
            EXPECT_EQ(lengths[1], 2);
            EXPECT_EQ(lengths[2], 3);
        }
        EXPECT_FLOAT_EQ(float(radius), c.radius) << c.name;
        EXPECT_FLOAT_EQ(float(length), c.length) << c.name;
        if (c.odeClass == dCapsuleClass || c.odeClass == dCylinderClass) {
            // ODE's long axis is z: turned inside the transform to stand along y.
            const dReal* R = dGeomGetRotation(body->shape);
            // ODE stores the rotation in rows of four, so this element is the y part of the
            // shape's own z axis. Either sign means upright, since these shapes look the same from
            // both ends.
            EXPECT_NEAR(std::fabs(R[1 * 4 + 2]), 1.0, 1e-6) << c.name;
        }
        // The transform holds the shape and names the body.
        EXPECT_EQ(dGeomGetClass(body->transform), dGeomTransformClass);
        EXPECT_EQ(dGeomGetData(body->transform), body);
    }
}

TEST_F(PhysicsBodyTest, ShapesThatCannotBeBuiltAreFatal)
{
    // This tree has no polygons either, so the message expected for it also shows that the
    // vertices are checked before the polygons.
    TREE twoVertices = EmptyTree();
    AddVertex(*twoVertices, 0, 0, 0);
    AddVertex(*twoVertices, 1, 0, 0);
    TREE noPolygons = EmptyTree();
    // The points (0, 0, 0), (1, 0, 1) and (2, 0, 4) are enough to pass the vertex check, which
    // leaves the missing polygons as the reason for refusal.
    for (int i = 0; i < 3; ++i) AddVertex(*noPolygons, float(i), 0, float(i * i));
    struct REFUSAL {
        SHAPE shape;
        std::string text;
    } refusals[] = {
        // Exactly twice the radius leaves no straight part.
        {Sized(COLLISION_CAPSULE, 2, 2, 2), "PHYSICS_BODY_CAPSULE::PHYSICS_BODY_CAPSULE, Invalid capsule size"},
        {Sized(COLLISION_CAPSULE, 2, 1, 1), "PHYSICS_BODY_CAPSULE::PHYSICS_BODY_CAPSULE, Invalid capsule size"},
        {Sized(COLLISION_CYLINDER, 1, 0, 1), "PHYSICS_BODY_CYLINDER::PHYSICS_BODY_CYLINDER, Invalid capsule size"},
        {Mesh(nullptr), "PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No tree"},
        {Mesh(twoVertices.get()), "PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No vertices in Trimesh"},
        {Mesh(noPolygons.get()), "PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No polygons in Trimesh"},
    };
    // Fatal hands back the message of the fatal error the call raises, so one loop can go through
    // all the refusals.
    for (const REFUSAL& r : refusals) EXPECT_EQ(Fatal([&] { Body(r.shape); }), r.text);

    TREE floor = Floor(1, 0, 0, 0);
    PHYSICS_BODY* mesh = Body(Mesh(floor.get()));
    // Building a mesh body succeeds; asking for its height is what is fatal, so callers must know
    // the shape before they ask.
    EXPECT_EQ(Fatal([&] { mesh->GetCollisionGeomHeight(); }),
              "PHYSICS_BODY_TRIMESH::GetCollisionGeomHeight, Not implemented");
}

TEST_F(PhysicsBodyTest, MassComesFromTheShapeAndAStaticBodyHasNone)
{
    const float m = 2.0f;
    dMass mass;
    PHYSICS_BODY* sphere = Body(Sphere(0.5f, 0, m));
    dBodyGetMass(sphere->body, &mass);
    EXPECT_DOUBLE_EQ(mass.mass, m);
    // ODE keeps the inertia in rows of four, so I[0], I[5] and I[10] are the moments about x, y
    // and z. Here the value is 0.4 * 2 * 0.25 = 0.2.
    EXPECT_NEAR(mass.I[0], 0.4 * m * 0.25, 1e-9); // 2/5 m r²
    EXPECT_FLOAT_EQ(sphere->GetMass(), m);

    PHYSICS_BODY* box = Body(Sized(COLLISION_BOX, 1, 2, 3, 0, m));
    dBodyGetMass(box->body, &mass);
    // With sides 1, 2, 3 and mass 2 this is 2 / 12 * 13, about 2.17, and the moment about y is 2 /
    // 12 * 10, about 1.67. Three different sides make a swapped axis show up.
    EXPECT_NEAR(mass.I[0], m / 12.0 * (4 + 9), 1e-9);   // about x: y² + z²
    EXPECT_NEAR(mass.I[5], m / 12.0 * (1 + 9), 1e-9);   // about y: x² + z²

    for (int type : {COLLISION_CAPSULE, COLLISION_CYLINDER}) {
        // Four times as tall as wide, so the moments tell whether the mass was turned upright
        // along with the shape.
        PHYSICS_BODY* body = Body(Sized(type, 1, 4, 1, 0, m));
        dBodyGetMass(body->body, &mass);
        EXPECT_DOUBLE_EQ(mass.mass, m) << type;
        // Standing along y: the inertia about y is the smallest.
        EXPECT_LT(mass.I[5], mass.I[0]) << type;
    }

    // A mesh has no mass of its own: its zeroed record never reaches ODE,
    // which keeps its default mass.
    TREE floor = Floor(1, 0, 0, 0);
    SHAPE dynamicMesh = Mesh(floor.get());
    // Without the static flag the mesh gets an ODE body, which is needed to look at its mass.
    dynamicMesh.flags = 0;
    PHYSICS_BODY* mesh = Body(dynamicMesh);
    ASSERT_NE(mesh->body, nullptr);
    dBodyGetMass(mesh->body, &mass);
    // The two masses differ on purpose: ODE holds the 1 it gives any new body, while GetMass
    // reports the engine's own 0.
    EXPECT_DOUBLE_EQ(mass.mass, 1.0);
    EXPECT_EQ(mesh->GetMass(), 0);

    struct STATIC_CASE {
        SHAPE shape;
        const char* text;
    } statics[] = {
        {Sphere(0.5f, ENTITY_STATIC), "PHYSICS_BODY_SPHERE::SetMass, no Body present"},
        {Sized(COLLISION_BOX, 1, 1, 1, ENTITY_STATIC), "PHYSICS_BODY_BOX::SetMass, no Body present"},
        {Sized(COLLISION_CAPSULE, 1, 4, 1, ENTITY_STATIC), "PHYSICS_BODY_CAPSULE::SetMass, no Body present"},
        {Sized(COLLISION_CYLINDER, 1, 4, 1, ENTITY_STATIC), "PHYSICS_BODY_CYLINDER::SetMass, no Body present"},
    };
    for (const STATIC_CASE& c : statics) {
        PHYSICS_BODY* body = Body(c.shape);
        EXPECT_EQ(body->body, nullptr);
        EXPECT_EQ(body->GetMass(), 0);
        // Reading the mass of a static body quietly gives 0, but setting it is fatal, and each
        // shape's message names its own class.
        EXPECT_EQ(Fatal([&] { body->SetMass(1); }), c.text);
    }
}

TEST_F(PhysicsBodyTest, DynamicBodiesMeetEverythingAndStaticBodiesNeverMeetEachOther)
{
    PHYSICS_BODY* dynamic = Body(Sphere(0.5f));
    PHYSICS_BODY* fixed = Body(Sized(COLLISION_BOX, 1, 1, 1, ENTITY_STATIC));
    // ODE tests a pair when the category bits of one share a bit with the collide bits of the
    // other. Two dynamic bodies give 3 & 2 = 2 and do meet, a dynamic and a static one give 3 & 1
    // = 1 and meet too, but two static ones give 2 & 1 = 0 and are skipped.
    EXPECT_EQ(dGeomGetCategoryBits(dynamic->transform), 3u);
    EXPECT_EQ(dGeomGetCollideBits(dynamic->transform), 2u);
    EXPECT_EQ(dGeomGetCategoryBits(fixed->transform), 2u);
    EXPECT_EQ(dGeomGetCollideBits(fixed->transform), 1u);
    // The transform, not the shape inside it, is attached to the body, so it is the geom that
    // moves with it.
    EXPECT_EQ(dGeomGetBody(dynamic->transform), dynamic->body);
}

TEST_F(PhysicsBodyTest, APushLongerThanTheWakeLengthWakesASleepingBody)
{
    using PUSH = void (*)(PHYSICS_BODY*, const VECTOR&);
    // The lambdas capture nothing and so convert to the plain function pointer, which lets one
    // loop drive setters, adders and the acceleration alike.
    const struct {
        const char* name;
        PUSH push;
    } pushes[] = {
        {"SetLinearVelocity", [](PHYSICS_BODY* b, const VECTOR& v) { b->SetLinearVelocity(v); }},
        {"SetAngularVelocity", [](PHYSICS_BODY* b, const VECTOR& v) { b->SetAngularVelocity(v); }},
        {"SetForce", [](PHYSICS_BODY* b, const VECTOR& v) { b->SetForce(v); }},
        {"SetTorque", [](PHYSICS_BODY* b, const VECTOR& v) { b->SetTorque(v); }},
        {"AddLinearVelocity", [](PHYSICS_BODY* b, const VECTOR& v) { b->AddLinearVelocity(v); }},
        {"AddAngularVelocity", [](PHYSICS_BODY* b, const VECTOR& v) { b->AddAngularVelocity(v); }},
        {"AddForce", [](PHYSICS_BODY* b, const VECTOR& v) { b->AddForce(v); }},
        {"AddTorque", [](PHYSICS_BODY* b, const VECTOR& v) { b->AddTorque(v); }},
        {"ApplyLinearAcceleration", [](PHYSICS_BODY* b, const VECTOR& v) { b->ApplyLinearAcceleration(v); }},
    };
    for (const auto& p : pushes) {
        // A fresh body for every kind of push, as the one before ends awake.
        PHYSICS_BODY* body = Body(Sphere(0.5f)); // mass 1: a force equals the acceleration
        ASSERT_FALSE(dBodyIsEnabled(body->body)) << "a new body starts asleep";
        p.push(body, VECTOR(0.03f, 0.04f, 0)); // exactly 0.05 long
        // A push right at the limit leaves the body asleep; it has to be longer, like the 0.0501
        // that follows.
        EXPECT_FALSE(dBodyIsEnabled(body->body)) << p.name;
        p.push(body, VECTOR(0, 0, 0.0501f));
        EXPECT_TRUE(dBodyIsEnabled(body->body)) << p.name;
    }
}

TEST_F(PhysicsBodyTest, AStaticBodyIgnoresMotionAndReportsNone)
{
    PHYSICS_BODY* body = Body(Sized(COLLISION_BOX, 1, 1, 1, ENTITY_STATIC));
    // Unlike SetMass, the motion calls on a body without an ODE body do nothing and raise no
    // error.
    body->SetLinearVelocity(VECTOR(5, 0, 0));
    body->AddForce(VECTOR(5, 0, 0));
    VECTOR v = body->GetLinearVelocity();
    EXPECT_EQ(v.x, 0);
    // The velocity reported for a missing body is zero in x, y and z, with w at 1.
    EXPECT_EQ(v.w, 1);
    EXPECT_EQ(body->GetForce().x, 0);
    EXPECT_EQ(body->GetMass(), 0);
}

TEST_F(PhysicsBodyTest, SpeedsAreClampedAfterTheStepsWhileTheStoredVelocityStaysUnclamped)
{
    PHYSICS_BODY* ball = Body(Sphere(0.5f));
    ball->SetLinearVelocity(VECTOR(0, 0, 150));
    ball->SetAngularVelocity(VECTOR(400, 0, 300)); // 500 rad/s
    ball->UpdateVelocity(0.5f);
    EXPECT_FLOAT_EQ(ball->GetLinearVelocity().z, 100);
    // The whole vector is scaled, not each axis: 377 / 500 = 0.754 turns (400, 0, 300) into
    // (301.6, 0, 226.2), so the spin axis is kept, as the ratio below checks.
    EXPECT_FLOAT_EQ(ball->GetAngularVelocity().Length(), 377);
    EXPECT_FLOAT_EQ(ball->GetAngularVelocity().x / ball->GetAngularVelocity().z, 400.0f / 300.0f);
    // The velocity is stored before ODE's copy is clamped to 100, so the acceleration comes from
    // the full change: (150 - 0) / 0.5 = 300.
    EXPECT_FLOAT_EQ(ball->currentVelocity.z, 150);
    EXPECT_FLOAT_EQ(ball->acceleration.z, 300); // 150 over half a second

    // A frame without a step keeps the acceleration it had.
    ball->UpdateVelocity(0);
    // The second call moves the stored 150 to previousVelocity and reads the clamped 100 back from
    // ODE.
    EXPECT_FLOAT_EQ(ball->previousVelocity.z, 150);
    EXPECT_FLOAT_EQ(ball->currentVelocity.z, 100);
    EXPECT_FLOAT_EQ(ball->acceleration.z, 300);
    // Dividing by the zero frame time would give 0 / 0 on this axis, which is not a number.
    EXPECT_TRUE(std::isfinite(ball->acceleration.x));
}

// The engine's row-vector MATRIX and ODE's column-vector rotation agree on
// where a body's points go.
TEST_F(PhysicsBodyTest, PoseCrossesToOdeAsTheTransposedRotation)
{
    PHYSICS_BODY* body = Body(Sphere(0.5f));
    MATRIX m;
    // Three unequal angles and a point off every axis make a missing transpose show. The scale
    // stays 1 because an ODE pose holds only rotation and position.
    m.ComposeZXY(VECTOR(0.3f, -1.1f, 0.7f), VECTOR(1, 1, 1), VECTOR(1, 2, 3));
    body->SetRotationFromMatrix(m);
    body->SetPositionFromMatrix(m);

    const VECTOR local(0.25f, -0.5f, 2.0f);
    VECTOR expected;
    m.Transform(expected, local);
    // ODE maps the same local point by its own rotation, so the check does not rest on the
    // engine's conversion back.
    dVector3 world;
    dBodyGetRelPointPos(body->body, local.x, local.y, local.z, world);
    EXPECT_NEAR(world[0], expected.x, 1e-5);
    EXPECT_NEAR(world[1], expected.y, 1e-5);
    EXPECT_NEAR(world[2], expected.z, 1e-5);

    // The way back is checked over all sixteen elements, so the transpose must be undone and the
    // last column restored.
    MATRIX back = body->GetMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.m[i], m.m[i], 1e-6) << i;

    // The centre-of-mass offset moves the shape, not the reported position.
    body->SetCentreOfMassOffset(VECTOR(0, 1, 0));
    body->SetPosition(VECTOR(4, 5, 6));
    VECTOR at = body->GetPosition();
    EXPECT_NEAR(at.x, 4, 1e-5);
    EXPECT_NEAR(at.y, 5, 1e-5);
    EXPECT_NEAR(at.z, 6, 1e-5);
    // The position of a geom inside a transform is relative to that transform, so this is the
    // offset of 1 with its sign turned, not a place in the world.
    const dReal* inside = dGeomGetPosition(body->shape);
    EXPECT_EQ(inside[1], -1);
}

} // namespace
