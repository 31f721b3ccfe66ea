// The world's frame update: fixed steps carved out of the frame time, and
// the near callback that turns each geometric contact into a contact joint
// after reporting it, once for each body, to the game.
#include "physics/ConfigPhysics.h"
#include "physics/OdeConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Material.h"

#include <algorithm>
#include <exception>

namespace {

constexpr float ShortestFrame = 0.000001f; // a shorter dt counts as this
constexpr float LongestStep = 0.04f;
constexpr int MaxContactsPerPair = 20;
// Bounce, and the first friction approximation in both directions; no
// rolling friction and no slip, so nothing but the game's ball handling
// slows a rolling ball.
constexpr int ContactMode = dContactBounce | dContactApprox1_1 | dContactApprox1_2;
static_assert(ContactMode == 0x3004);

} // namespace

// Marks the world when an exception (a fatal error from the game's callback
// or from ODE's hooks) leaves a step with ODE's space still locked.
struct STEP_GUARD {
    PHYSICS_WORLD& world;
    int exceptions = std::uncaught_exceptions();
    ~STEP_GUARD()
    {
        if (std::uncaught_exceptions() > exceptions) world.stepFailed = true;
    }
};

void PHYSICS_WORLD::Update(float dt)
{
    if (!enabled || !world) return;
    float step = substeps > 0 ? std::min(frameStep / float(substeps), LongestStep) : 0.0f;
    // ODE refuses a step of 0 or less, and no such step would ever drain the
    // time carried: such a frame steps nothing and carries nothing.
    bool canStep = step > 0;
    if (canStep) PhysicsAccumulator += std::max(dt, ShortestFrame);
    dWorldSetQuickStepNumIterations(world, solverIterations);

    for (int i = 0; i < objects.count; ++i)
        if (objects[i]) objects[i]->CopyInstanceToBodies();

    float stepped = 0;
    if (!space) {
        Log("PHYSICS::PHYSICS_WORLD::Update, No collision spaces to test\n");
    } else if (canStep) {
        STEP_GUARD guard{*this};
        while (PhysicsAccumulator - step > 0) {
            PhysicsAccumulator -= step;
            stepped += step;
            dSpaceCollide(space, nullptr, nearCallback);
            dWorldQuickStep(world, ode::Real(step));
            dJointGroupEmpty(contactGroup);
        }
    }

    for (int i = 0; i < objects.count; ++i) {
        if (!objects[i]) continue;
        objects[i]->UpdateVelocities(stepped);
        objects[i]->CopyBodiesToInstance();
    }
}

namespace {

bool Asleep(const PHYSICS_BODY* body) { return body->body && !dBodyIsEnabled(body->body); }

// Sleeping pairs make no contacts: two sleeping bodies, or a sleeping body
// against a static one.
bool BothAsleep(const PHYSICS_BODY* b1, const PHYSICS_BODY* b2)
{
    if (b1->body && b2->body) return Asleep(b1) && Asleep(b2);
    return Asleep(b1) || Asleep(b2);
}

bool NoJoint(const ENTITY* entity) { return entity && (entity->flags & ENTITY_NO_CONTACT_JOINT); }

// The material of the triangle a contact names on whichever geom is a mesh.
MATERIAL* ContactMaterial(const dContactGeom& geom, const PHYSICS_BODY* b1, const PHYSICS_BODY* b2)
{
    if (b1->IsMesh()) return b1->TriangleMaterial(geom.side1);
    if (b2->IsMesh()) return b2->TriangleMaterial(geom.side2);
    return nullptr;
}

void SetSurface(dSurfaceParameters& surface, const MATERIAL* material, const PHYSICS_WORLD& world)
{
    surface.mode = ContactMode;
    const CONFIG_PHYSICS* config = PhysicsConfig;
    bool graded = material && config && material->friction >= 0 && material->friction < CONFIG_PHYSICS::GRADES &&
                  material->bounce >= 0 && material->bounce < CONFIG_PHYSICS::GRADES;
    surface.mu = graded ? dReal(config->friction[material->friction]) : dReal(world.defaultFriction);
    surface.bounce = graded ? dReal(config->restitution[material->bounce]) : dReal(world.defaultBounce);
    surface.bounce_vel = dReal(world.bounceVelocity);
}

void Report(PHYSICS_CONTACT& record, const PHYSICS_BODY* self, const PHYSICS_BODY* other, const VECTOR& normal,
            const VECTOR& point, const VECTOR& selfVelocity, const VECTOR& otherVelocity)
{
    record.otherPart = other->part;
    record.otherInstance = other->GetInstance();
    record.point = point;
    // ODE's contact normals are unit length already: no normalising here.
    record.plane.point = point;
    record.plane.normal = normal;
    record.plane.normal.w = -normal.Dot(point);
    record.normalVelocity = normal * normal.Dot(selfVelocity - otherVelocity);
    if (PHYSICS_CONTACT_CALLBACK callback = PhysicsWorld.PhysicsContactCallback)
        callback(self->GetInstance(), self->part, other->GetInstance(), other->part, &record);
}

} // namespace

void PhysicsNearCallback(void* data, dGeomID o1, dGeomID o2)
{
    if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
        dSpaceCollide2(o1, o2, data, PhysicsNearCallback);
        return;
    }
    auto* b1 = static_cast<PHYSICS_BODY*>(dGeomGetData(o1));
    auto* b2 = static_cast<PHYSICS_BODY*>(dGeomGetData(o2));
    if (b1->owner->collisionMask & b2->owner->collisionMask) return;
    if (BothAsleep(b1, b2)) return;
    const ENTITY* e1 = b1->GetEntity();
    const ENTITY* e2 = b2->GetEntity();

    // dCollide fills the geom part of the records it uses; the rest of each
    // is zeroed before use (ODE's record has grown fields we do not set).
    // Zeroing all twenty up front would cost more than the whole callback.
    dContact contacts[MaxContactsPerPair];
    int n = dCollide(o1, o2, MaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    PHYSICS_WORLD& world = PhysicsWorld;
    for (int i = 0; i < n; ++i) {
        dContact& contact = contacts[i];
        contact.surface = dSurfaceParameters{};
        contact.fdir1[0] = contact.fdir1[1] = contact.fdir1[2] = contact.fdir1[3] = 0;
        PHYSICS_CONTACT record;
        record.noJoint = NoJoint(e1) || NoJoint(e2);
        record.contact = &contact;
        record.material = ContactMaterial(contact.geom, b1, b2);
        SetSurface(contact.surface, record.material, world);

        VECTOR p = ode::ToVector(contact.geom.pos);
        VECTOR normal = ode::ToVector(contact.geom.normal);
        float depth = ode::Float(contact.geom.depth);
        VECTOR u1 = b1->GetLinearVelocity();
        VECTOR u2 = b2->GetLinearVelocity();
        Report(record, b1, b2, normal, p + normal * depth, u1, u2);
        Report(record, b2, b1, normal.Negate(), p - normal * depth, u2, u1);

        if (record.noJoint) continue;
        dJointID joint = dJointCreateContact(world.world, world.contactGroup, &contact);
        dJointAttach(joint, dGeomGetBody(contact.geom.g1), dGeomGetBody(contact.geom.g2));
    }
}
