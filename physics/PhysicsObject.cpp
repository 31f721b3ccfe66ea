/*
 * Ties an instance to the ODE bodies that stand for it, and registers and removes such pairs in
 * the physics world. AddInstance builds the object, its body, the mass and the sleep settings,
 * then places the body at the instance's pose and records that as the start. Around each frame's
 * steps the pose flows one way per body: into the body when its entity is animated, out to the
 * instance node otherwise. The plain forwarders index the body array directly, while the sleep and
 * gravity calls go through a checked lookup.
 */
#include "physics/PhysicsObject.h"

#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"

namespace {

// Decides which side owns the pose. Both copy passes use this one test, so a body is never written
// from the instance and read back into it in the same frame.
bool Animated(const ENTITY* entity)
{
    return entity && entity->tracks && entity->trackCount > 0;
}

// A node holds an index into EntityArray, not a pointer. A null instance, one without nodes or an
// index out of range gives null, which AddInstance takes as nothing to collide with.
ENTITY* RootOf(const INSTANCE* instance)
{
    if (!instance || instance->nodes.count < 1) return nullptr;
    int entity = instance->nodes[0]->entity;
    return entity >= 0 && entity < EntityArray.count ? EntityArray[entity] : nullptr;
}

} // namespace

PHYSICS_OBJECT::PHYSICS_OBJECT(PHYSICS_WORLD& world, INSTANCE* instance_) : instance(instance_)
{
    startTransform.Identity();
    // The object's space is nested in the world's, so a broad-phase pass over the world meets it
    // as a single geom, and the near callback must descend into it.
    space = dSimpleSpaceCreate(world.space);
}

PHYSICS_OBJECT::~PHYSICS_OBJECT()
{
    // Bodies go before the space: by default ODE destroys the geoms still inside a space along
    // with it, and the bodies' transforms sit in this one.
    bodies.Clear();
    if (space && PhysicsWorld.OdeUsable()) dSpaceDestroy(space);
}

ENTITY* PHYSICS_OBJECT::RootEntity() const
{
    return RootOf(instance);
}

// Needs body 0 to exist already. Only that body is moved, whatever the count.
void PHYSICS_OBJECT::SetTransform(const MATRIX& m)
{
    PHYSICS_BODY* body = bodies[0];
    body->SetPositionFromMatrix(m);
    body->SetRotationFromMatrix(m);
    VECTOR zero(0, 0, 0);
    body->SetLinearVelocity(zero);
    body->SetAngularVelocity(zero);
    body->SetForce(zero);
    body->SetTorque(zero);
    // Disabling comes last so that no setter above can leave the body awake. A static body has no
    // ODE body to disable.
    if (body->body) dBodyDisable(body->body);
}

void PHYSICS_OBJECT::SetPositionRotation(const VECTOR& position, const VECTOR& rotation)
{
    MATRIX m;
    m.ComposeZXY(rotation, VECTOR(1, 1, 1), position);
    SetTransform(m);
}

void PHYSICS_OBJECT::StoreStartTransform()
{
    startTransform = bodies[0]->GetMatrix();
}

// Reads node 0 for each body, which fits the single body of part 0 that AddInstance makes.
void PHYSICS_OBJECT::CopyInstanceToBodies()
{
    if (!instance || instance->nodes.count < 1) return;
    for (int i = 0; i < bodies.count; ++i) {
        PHYSICS_BODY* body = bodies[i];
        if (!Animated(body->GetEntity())) continue;
        if (instance->IsMatrixDriven(0)) {
            MATRIX m = instance->GetMatrix(0);
            body->SetPositionFromMatrix(m);
            body->SetRotationFromMatrix(m);
        } else {
            body->SetPosition(instance->GetPos(0));
            body->SetRotation(instance->GetRot(0));
        }
    }
}

void PHYSICS_OBJECT::UpdateVelocities(float stepped)
{
    for (int i = 0; i < bodies.count; ++i) bodies[i]->UpdateVelocity(stepped);
}

void PHYSICS_OBJECT::CopyBodiesToInstance()
{
    if (!instance) return;
    for (int i = 0; i < bodies.count; ++i) {
        PHYSICS_BODY* body = bodies[i];
        if (Animated(body->GetEntity())) continue;
        // A part of -1, the default, means no node was assigned. The upper bound guards against a
        // part beyond the instance's nodes.
        if (body->part < 0 || body->part >= instance->nodes.count) continue;
        instance->SetMatrix(body->GetMatrix(), body->part);
    }
}

void PHYSICS_OBJECT::DebugDraw()
{
    for (int i = 0; i < bodies.count; ++i) bodies[i]->DebugDraw();
}

// Forwarders.

void PHYSICS_OBJECT::SetPosition(const VECTOR& position, int index) { bodies[index]->SetPosition(position); }
void PHYSICS_OBJECT::SetRotation(const VECTOR& euler, int index) { bodies[index]->SetRotation(euler); }
void PHYSICS_OBJECT::SetPositionFromMatrix(const MATRIX& m, int index) { bodies[index]->SetPositionFromMatrix(m); }
void PHYSICS_OBJECT::SetRotationFromMatrix(const MATRIX& m, int index) { bodies[index]->SetRotationFromMatrix(m); }

MATRIX& PHYSICS_OBJECT::GetMatrix(MATRIX& out, int index) const
{
    out = bodies[index]->GetMatrix();
    return out;
}

MATRIX& PHYSICS_OBJECT::GetRotationMatrix(MATRIX& out, int index) const
{
    out = bodies[index]->GetRotationMatrix();
    return out;
}

VECTOR& PHYSICS_OBJECT::GetPosition(VECTOR& out, int index) const
{
    out = bodies[index]->GetPosition();
    return out;
}

void PHYSICS_OBJECT::SetLinearVelocity(const VECTOR& v, int index) { bodies[index]->SetLinearVelocity(v); }
void PHYSICS_OBJECT::SetAngularVelocity(const VECTOR& v, int index) { bodies[index]->SetAngularVelocity(v); }

VECTOR& PHYSICS_OBJECT::GetLinearVelocity(VECTOR& out, int index) const
{
    out = bodies[index]->GetLinearVelocity();
    return out;
}

VECTOR& PHYSICS_OBJECT::GetAngularVelocity(VECTOR& out, int index) const
{
    out = bodies[index]->GetAngularVelocity();
    return out;
}

void PHYSICS_OBJECT::SetForce(const VECTOR& f, int index) { bodies[index]->SetForce(f); }
void PHYSICS_OBJECT::SetTorque(const VECTOR& t, int index) { bodies[index]->SetTorque(t); }
void PHYSICS_OBJECT::ApplyLinearAcceleration(const VECTOR& a, int index) { bodies[index]->ApplyLinearAcceleration(a); }
void PHYSICS_OBJECT::AddLinearVelocity(const VECTOR& d, int index) { bodies[index]->AddLinearVelocity(d); }
void PHYSICS_OBJECT::AddAngularVelocity(const VECTOR& d, int index) { bodies[index]->AddAngularVelocity(d); }
void PHYSICS_OBJECT::SetMass(float total, int index) { bodies[index]->SetMass(total); }
float PHYSICS_OBJECT::GetMass(int index) const { return bodies[index]->GetMass(); }
void PHYSICS_OBJECT::AddTorque(const VECTOR& t, int index) { bodies[index]->AddTorque(t); }

namespace {

// Gives null for a bad index, an empty slot or a static body, so the callers below need only one
// test.
dBodyID BodyAt(const ARRAY<PHYSICS_BODY*>& bodies, int index)
{
    if (index < 0 || index >= bodies.count || !bodies[index]) return nullptr;
    return bodies[index]->body;
}

} // namespace

bool PHYSICS_OBJECT::HasBody(int index) const
{
    return BodyAt(bodies, index) != nullptr;
}

void PHYSICS_OBJECT::EnableBody(int index)
{
    if (dBodyID body = BodyAt(bodies, index)) dBodyEnable(body);
}

void PHYSICS_OBJECT::DisableBody(int index)
{
    if (dBodyID body = BodyAt(bodies, index)) dBodyDisable(body);
}

// A static body answers false, as does a bad index; false therefore doesn't mean the body is
// moving.
bool PHYSICS_OBJECT::BodyAsleep(int index) const
{
    dBodyID body = BodyAt(bodies, index);
    return body && !dBodyIsEnabled(body);
}

void PHYSICS_OBJECT::SetGravityMode(bool on, int index)
{
    if (dBodyID body = BodyAt(bodies, index)) dBodySetGravityMode(body, on ? 1 : 0);
}

// The world's objects.

namespace {

constexpr float AutoDisableSpeed = 0.05f; // linear and angular
constexpr int AutoDisableSteps = 20;
constexpr float AutoDisableTime = 0.25f;

// The type is passed apart from the source because AddInstance takes it from the root entity,
// while the dimensions or mesh tree may come from another one.
PHYSICS_BODY* CreateBody(PHYSICS_WORLD& world, PHYSICS_OBJECT* object, int collisionType, const ENTITY& source)
{
    const VECTOR& size = source.extents;
    switch (collisionType) {
    case COLLISION_TRIMESH: return new PHYSICS_BODY_TRIMESH(world, object, source.tree);
    case COLLISION_SPHERE: return new PHYSICS_BODY_SPHERE(world, object, source.sphereRadius);
    case COLLISION_BOX: return new PHYSICS_BODY_BOX(world, object, size.x, size.y, size.z);
    case COLLISION_CAPSULE: return new PHYSICS_BODY_CAPSULE(world, object, size.x, size.y, size.z);
    case COLLISION_CYLINDER: return new PHYSICS_BODY_CYLINDER(world, object, size.x, size.y, size.z);
    default: FatalError("PHYSICS_WORLD::AddInstance, Unknown collision type %d", collisionType);
    }
}

void SetAutoDisable(dBodyID body)
{
    dBodySetAutoDisableFlag(body, 1);
    dBodySetAutoDisableLinearThreshold(body, AutoDisableSpeed);
    dBodySetAutoDisableAngularThreshold(body, AutoDisableSpeed);
    dBodySetAutoDisableSteps(body, AutoDisableSteps);
    dBodySetAutoDisableTime(body, AutoDisableTime);
}

} // namespace

PHYSICS_OBJECT* PHYSICS_WORLD::AddInstance(INSTANCE* instance, ENTITY* shapeSource)
{
    // Any earlier object of this instance goes first, even if the checks below then return null.
    // Pointers to it held elsewhere are dead after this call.
    RemoveObject(FindObject(instance));
    if (!instance || instance->nodes.count < 1) return nullptr;
    ENTITY* root = RootOf(instance);
    if (!root || root->collisionType == COLLISION_NONE) return nullptr;
    // Checked before anything is allocated or registered, so a bad type leaves no half-built
    // object in the world.
    if (root->collisionType < COLLISION_TRIMESH || root->collisionType > COLLISION_CYLINDER)
        FatalError("PHYSICS_WORLD::AddInstance, Unknown collision type %d", root->collisionType);
    // The substitute supplies only the shape; type, mass and flags still come from the root.
    if (!shapeSource) shapeSource = root;

    PHYSICS_OBJECT* object = new PHYSICS_OBJECT(*this, instance);
    objects[objects.Add(1)] = object;
    PHYSICS_BODY* body = object->bodies.Add(CreateBody(*this, object, root->collisionType, *shapeSource));
    body->part = 0;
    // A static root gets no ODE body: SetMass would be fatal, and there would be nothing to put to
    // sleep.
    if (!(root->flags & ENTITY_STATIC)) {
        body->SetMass(root->mass);
        SetAutoDisable(body->body);
    }

    if (instance->IsMatrixDriven(0)) object->SetTransform(instance->GetMatrix(0));
    else object->SetPositionRotation(instance->GetPos(0), instance->GetRot(0));
    // Must follow the placement, since it reads the pose back from the body.
    object->StoreStartTransform();
    return object;
}

PHYSICS_OBJECT* PHYSICS_WORLD::FindObject(const INSTANCE* instance) const
{
    for (int i = 0; i < objects.count; ++i)
        if (objects[i] && objects[i]->instance == instance) return objects[i];
    return nullptr;
}

// The slot is nulled, not closed up, so other objects keep their indices and loops over the array
// must skip nulls. A pointer that isn't in the array is ignored without being dereferenced.
void PHYSICS_WORLD::RemoveObject(PHYSICS_OBJECT* object)
{
    if (!object) return;
    for (int i = 0; i < objects.count; ++i) {
        if (objects[i] != object) continue;
        delete object;
        objects[i] = nullptr;
        return;
    }
}
