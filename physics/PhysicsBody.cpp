#include "physics/PhysicsBody.h"

#include "core/Memory.h"
#include "physics/OdeConvert.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/sprites/Wireframe.h"

#include <algorithm>
#include <numbers>

namespace {

// A push or velocity longer than this wakes a sleeping body.
constexpr float WakeLength = 0.05f;

// Under ODE's rule a pair is tested when either's category bits meet the
// other's collide bits: dynamic bodies meet everything, static bodies never
// meet each other.
constexpr unsigned long DynamicCategory = 3, DynamicCollide = 2;
constexpr unsigned long StaticCategory = 2, StaticCollide = 1;

// Geom transforms are deprecated in ODE 0.16 but still do what the bodies
// need: contacts name the transform, and through its data the body.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID CreateTransform(dSpaceID space, dGeomID shape)
{
    dGeomID transform = dCreateGeomTransform(space);
    dGeomTransformSetGeom(transform, shape);
    dGeomTransformSetInfo(transform, 1);
    return transform;
}
#pragma GCC diagnostic pop

// R · v for an ODE rotation R.
VECTOR Rotate(const dReal* R, const VECTOR& v)
{
    dVector3 in, out;
    ode::FromVector(in, v);
    dMultiply0_331(out, R, in);
    return ode::ToVector(out);
}

} // namespace

PHYSICS_BODY::PHYSICS_BODY(PHYSICS_OBJECT* owner_) : owner(owner_)
{
    dMassSetZero(&mass);
}

PHYSICS_BODY::~PHYSICS_BODY()
{
    if (!PhysicsWorld.OdeUsable()) return; // ODE keeps them; see PHYSICS_WORLD::AbandonOde
    if (transform) dGeomDestroy(transform);
    if (shape) dGeomDestroy(shape);
    if (body) dBodyDestroy(body);
}

void PHYSICS_BODY::Attach(PHYSICS_WORLD& world, dGeomID newShape)
{
    shape = newShape;
    transform = CreateTransform(owner->space, shape);
    const ENTITY* root = owner->RootEntity();
    bool dynamic = !(root && (root->flags & ENTITY_STATIC));
    if (dynamic) {
        body = dBodyCreate(world.world);
        dGeomSetBody(transform, body);
    }
    dGeomSetCollideBits(transform, dynamic ? DynamicCollide : StaticCollide);
    dGeomSetCategoryBits(transform, dynamic ? DynamicCategory : StaticCategory);
    dGeomSetData(transform, this);
}

void PHYSICS_BODY::NeedBody(const char* noBodyText) const
{
    if (!body) FatalError("%s", noBodyText);
}

// The geom first, then the body; the shapes that draw override the two.
void PHYSICS_BODY::DebugDraw()
{
    DebugDrawGeom();
    DebugDrawBody();
}
void PHYSICS_BODY::DebugDrawBody() {}
void PHYSICS_BODY::DebugDrawGeom() {}
void PHYSICS_BODY::SetMass(float) {}
float PHYSICS_BODY::GetCollisionGeomHeight() { return 0; }
int PHYSICS_BODY::TriangleMaterialIndex(int) const { return -1; }

MATERIAL* PHYSICS_BODY::TriangleMaterial(int triangle) const
{
    int material = TriangleMaterialIndex(triangle);
    if (material < 0 || material >= MaterialArray.count) return nullptr;
    return MaterialArray[material];
}

INSTANCE* PHYSICS_BODY::GetInstance() const
{
    return owner ? owner->instance : nullptr;
}

ENTITY* PHYSICS_BODY::GetEntity() const
{
    INSTANCE* instance = GetInstance();
    if (!instance || part < 0 || part >= instance->nodes.count) return nullptr;
    int entity = instance->nodes[part]->entity;
    if (entity < 0 || entity >= EntityArray.count) return nullptr;
    return EntityArray[entity];
}

bool PHYSICS_BODY::IsMesh() const
{
    return shape && dGeomGetClass(shape) == dTriMeshClass;
}

// Pose.

void PHYSICS_BODY::SetCentreOfMassOffset(const VECTOR& offset)
{
    centreOfMassOffset = offset;
    dGeomSetPosition(shape, ode::Real(-offset.x), ode::Real(-offset.y), ode::Real(-offset.z));
}

void PHYSICS_BODY::SetPosition(const VECTOR& position)
{
    VECTOR at = position + Rotate(dGeomGetRotation(transform), centreOfMassOffset);
    dGeomSetPosition(transform, ode::Real(at.x), ode::Real(at.y), ode::Real(at.z));
}

VECTOR PHYSICS_BODY::GetPosition() const
{
    return ode::ToVector(dGeomGetPosition(transform)) - Rotate(dGeomGetRotation(transform), centreOfMassOffset);
}

void PHYSICS_BODY::SetRotation(const VECTOR& euler)
{
    dMatrix3 R;
    dRFromEulerAngles(R, ode::Real(-euler.x), ode::Real(-euler.y), ode::Real(-euler.z));
    dGeomSetRotation(transform, R);
}

void PHYSICS_BODY::SetRotationFromMatrix(const MATRIX& m)
{
    dMatrix3 R;
    ode::FromMatrix(R, m);
    dGeomSetRotation(transform, R);
}

void PHYSICS_BODY::SetPositionFromMatrix(const MATRIX& m)
{
    SetPosition(VECTOR(m.m[12], m.m[13], m.m[14]));
}

MATRIX PHYSICS_BODY::GetRotationMatrix() const
{
    return ode::ToMatrix(dGeomGetRotation(transform));
}

MATRIX PHYSICS_BODY::GetMatrix() const
{
    MATRIX m = GetRotationMatrix();
    VECTOR position = GetPosition();
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return m;
}

// Motion.

namespace {

void WakeOn(dBodyID body, const VECTOR& v)
{
    if (v.Length() > WakeLength) dBodyEnable(body);
}

// v through one of ODE's body setters or adders; a push that matters wakes
// the body. A static body takes nothing.
void Push(dBodyID body, void (*apply)(dBodyID, dReal, dReal, dReal), const VECTOR& v)
{
    if (!body) return;
    apply(body, ode::Real(v.x), ode::Real(v.y), ode::Real(v.z));
    WakeOn(body, v);
}

// One of ODE's body vectors; zero on a static body.
VECTOR Read(dBodyID body, const dReal* (*get)(dBodyID))
{
    return body ? ode::ToVector(get(body)) : VECTOR(0, 0, 0);
}

} // namespace

void PHYSICS_BODY::SetLinearVelocity(const VECTOR& v) { Push(body, dBodySetLinearVel, v); }
void PHYSICS_BODY::SetAngularVelocity(const VECTOR& v) { Push(body, dBodySetAngularVel, v); }
void PHYSICS_BODY::SetForce(const VECTOR& f) { Push(body, dBodySetForce, f); }
void PHYSICS_BODY::SetTorque(const VECTOR& t) { Push(body, dBodySetTorque, t); }
void PHYSICS_BODY::AddForce(const VECTOR& f) { Push(body, dBodyAddForce, f); }
void PHYSICS_BODY::AddTorque(const VECTOR& t) { Push(body, dBodyAddTorque, t); }

VECTOR PHYSICS_BODY::GetLinearVelocity() const { return Read(body, dBodyGetLinearVel); }
VECTOR PHYSICS_BODY::GetAngularVelocity() const { return Read(body, dBodyGetAngularVel); }
VECTOR PHYSICS_BODY::GetForce() const { return Read(body, dBodyGetForce); }
VECTOR PHYSICS_BODY::GetTorque() const { return Read(body, dBodyGetTorque); }

// The sum wakes the body when it is long enough, and so does the change.
void PHYSICS_BODY::AddLinearVelocity(const VECTOR& d)
{
    if (!body) return;
    SetLinearVelocity(GetLinearVelocity() + d);
    WakeOn(body, d);
}

void PHYSICS_BODY::AddAngularVelocity(const VECTOR& d)
{
    if (!body) return;
    SetAngularVelocity(GetAngularVelocity() + d);
    WakeOn(body, d);
}

void PHYSICS_BODY::ApplyLinearAcceleration(const VECTOR& a)
{
    if (!body) return;
    AddForce(a * GetMass());
}

float PHYSICS_BODY::GetMass() const
{
    return body ? ode::Float(mass.mass) : 0.0f;
}

void PHYSICS_BODY::UpdateVelocity(float stepped)
{
    previousVelocity = currentVelocity;
    currentVelocity = GetLinearVelocity();
    // A frame without a step has no new velocity to measure against.
    if (stepped > 0) acceleration = (currentVelocity - previousVelocity) * (1.0f / stepped);
    if (!body) return;

    VECTOR angular = GetAngularVelocity();
    if (angular.Length() > PhysicsWorld.maxAngularSpeed) {
        angular.SetLength(PhysicsWorld.maxAngularSpeed);
        SetAngularVelocity(angular);
    }
    VECTOR linear = GetLinearVelocity();
    if (linear.Length() > PhysicsWorld.maxLinearSpeed) {
        linear.SetLength(PhysicsWorld.maxLinearSpeed);
        SetLinearVelocity(linear);
    }
}

// Sphere.

PHYSICS_BODY_SPHERE::PHYSICS_BODY_SPHERE(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner_, float radius)
    : PHYSICS_BODY(owner_)
{
    Attach(world, dCreateSphere(nullptr, ode::Real(radius)));
}

namespace {

const COLOUR_ARGB BodyWire(0xFFFFFFFF);
const COLOUR_ARGB GeomWire(0xFFFF0000);
constexpr float BODY_BOX_INSET = 0.02f;

void DrawBox(const VECTOR& half, const MATRIX& world, COLOUR_ARGB colour)
{
    BOUNDS box;
    box.Set(VECTOR(-half.x, -half.y, -half.z), VECTOR(half.x, half.y, half.z));
    DrawDebugBounds(box, world, colour);
}

} // namespace

MATRIX PHYSICS_BODY::TransformMatrix() const
{
    MATRIX m = GetRotationMatrix();
    VECTOR position = ode::ToVector(dGeomGetPosition(transform));
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return m;
}

void PHYSICS_BODY_SPHERE::DebugDrawBody() { DrawDebugSphere(Radius(), GetMatrix(), BodyWire); }
void PHYSICS_BODY_SPHERE::DebugDrawGeom() { DrawDebugSphere(Radius(), TransformMatrix(), GeomWire); }

void PHYSICS_BODY_BOX::DebugDrawBody()
{
    VECTOR half = Lengths() * 0.5f;
    DrawBox(VECTOR(half.x - BODY_BOX_INSET, half.y - BODY_BOX_INSET, half.z - BODY_BOX_INSET), GetMatrix(), BodyWire);
}
void PHYSICS_BODY_BOX::DebugDrawGeom() { DrawBox(Lengths() * 0.5f, TransformMatrix(), GeomWire); }

float PHYSICS_BODY_SPHERE::Radius() const { return ode::Float(dGeomSphereGetRadius(shape)); }

void PHYSICS_BODY_SPHERE::SetMass(float total)
{
    NeedBody("PHYSICS_BODY_SPHERE::SetMass, no Body present");
    dMassSetSphereTotal(&mass, ode::Real(total), dGeomSphereGetRadius(shape));
    dBodySetMass(body, &mass);
}

float PHYSICS_BODY_SPHERE::GetCollisionGeomHeight() { return 2 * Radius(); }

// Box.

PHYSICS_BODY_BOX::PHYSICS_BODY_BOX(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner_, float x, float y, float z)
    : PHYSICS_BODY(owner_)
{
    Attach(world, dCreateBox(nullptr, ode::Real(x), ode::Real(y), ode::Real(z)));
}

VECTOR PHYSICS_BODY_BOX::Lengths() const
{
    dVector3 lengths;
    dGeomBoxGetLengths(shape, lengths);
    return ode::ToVector(lengths);
}

void PHYSICS_BODY_BOX::SetMass(float total)
{
    NeedBody("PHYSICS_BODY_BOX::SetMass, no Body present");
    dVector3 lengths;
    dGeomBoxGetLengths(shape, lengths);
    dMassSetBoxTotal(&mass, ode::Real(total), lengths[0], lengths[1], lengths[2]);
    dBodySetMass(body, &mass);
}

float PHYSICS_BODY_BOX::GetCollisionGeomHeight() { return Lengths().y; }

// Capsule and cylinder.

void PHYSICS_BODY_STANDING::AttachStanding(PHYSICS_WORLD& world, dGeomID lyingShape)
{
    // ODE's capsules and cylinders lie along z.
    dMatrix3 R;
    dRFromEulerAngles(R, std::numbers::pi / 2, 0, 0);
    dGeomSetRotation(lyingShape, R);
    Attach(world, lyingShape);
}

namespace {

struct STANDING_PARAMS {
    dReal radius = 0, length = 0;
};

STANDING_PARAMS StandingParams(dGeomID shape)
{
    STANDING_PARAMS p;
    if (dGeomGetClass(shape) == dCapsuleClass) dGeomCapsuleGetParams(shape, &p.radius, &p.length);
    else dGeomCylinderGetParams(shape, &p.radius, &p.length);
    return p;
}

} // namespace

float PHYSICS_BODY_STANDING::Radius() const { return ode::Float(StandingParams(shape).radius); }
float PHYSICS_BODY_STANDING::Length() const { return ode::Float(StandingParams(shape).length); }
// A cylinder is measured like a capsule: its whole length and its diameter.
float PHYSICS_BODY_STANDING::GetCollisionGeomHeight() { return 2 * Radius() + Length(); }

PHYSICS_BODY_CAPSULE::PHYSICS_BODY_CAPSULE(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner_, float x, float y,
                                           float z)
    : PHYSICS_BODY_STANDING(owner_)
{
    float radius = std::max(z / 2, x / 2);
    float length = y - 2 * radius;
    if (length <= 0) FatalError("PHYSICS_BODY_CAPSULE::PHYSICS_BODY_CAPSULE, Invalid capsule size");
    AttachStanding(world, dCreateCapsule(nullptr, ode::Real(radius), ode::Real(length)));
}

void PHYSICS_BODY_CAPSULE::SetMass(float total)
{
    NeedBody("PHYSICS_BODY_CAPSULE::SetMass, no Body present");
    STANDING_PARAMS p = StandingParams(shape);
    dMassSetCapsuleTotal(&mass, ode::Real(total), 2, p.radius, p.length);
    dBodySetMass(body, &mass);
}

PHYSICS_BODY_CYLINDER::PHYSICS_BODY_CYLINDER(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner_, float x, float y,
                                             float z)
    : PHYSICS_BODY_STANDING(owner_)
{
    if (y <= 0) FatalError("PHYSICS_BODY_CYLINDER::PHYSICS_BODY_CYLINDER, Invalid capsule size");
    float radius = std::max(z / 2, x / 2);
    AttachStanding(world, dCreateCylinder(nullptr, ode::Real(radius), ode::Real(y)));
}

void PHYSICS_BODY_CYLINDER::SetMass(float total)
{
    NeedBody("PHYSICS_BODY_CYLINDER::SetMass, no Body present");
    STANDING_PARAMS p = StandingParams(shape);
    dMassSetCylinderTotal(&mass, ode::Real(total), 2, p.radius, p.length);
    dBodySetMass(body, &mass);
}
