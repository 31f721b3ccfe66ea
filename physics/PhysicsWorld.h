#pragma once
// The one physics world over ODE. The object exists for the whole run
// (PhysicsWorld), but its ODE world, space and contact group exist only
// while a level is loaded: the level calls PhysicsInit when it starts and
// PhysicsShutdown when it is freed.
//
// Global state of the physics subsystem, and who sets it:
// - PhysicsWorld: static; the level sets it up and releases it, the game
//   writes frameStep, substeps and solverIterations before every Update and
//   installs PhysicsContactCallback after PhysicsInit.
// - PhysicsAccumulator: the step time carried from frame to frame, written
//   only by Update (tests zero it).
// - PhysicsConfig (ConfigPhysics.h): created and deleted by the engine.
#include "core/Containers.h"
#include "core/Vector.h"
#include "physics/PhysicsContact.h"

#include <ode/ode.h>

#include <cfloat>

class ENTITY;
class INSTANCE;
class PHYSICS_OBJECT;

class PHYSICS_WORLD {
public:
    // Only PhysicsWorld: a second instance is fatal.
    PHYSICS_WORLD();
    virtual ~PHYSICS_WORLD();
    PHYSICS_WORLD(const PHYSICS_WORLD&) = delete;
    PHYSICS_WORLD& operator=(const PHYSICS_WORLD&) = delete;

    // Creates the ODE world, space and contact group and sets every default.
    void Init();
    // Deletes every object and the ODE world, space and contact group.
    void Release();

    // Steps the world by the fixed steps that fit into the time carried so far.
    void Update(float dt);

    void SetGravity(const VECTOR& gravity); // fatal without a world
    VECTOR GetGravity() const;              // fatal without a world
    void SetERP(float erp);                 // only logged without a world
    void SetCFM(float cfm);                 // only logged without a world

    // The bodies' wire frames while the window's display mode is 2
    // (collision spheres); their world boxes while it is 3 (collision
    // bounds).
    void DebugDraw();

    // Objects (one per instance, owned by the world).
    PHYSICS_OBJECT* AddInstance(INSTANCE* instance, ENTITY* shapeSource = nullptr);
    PHYSICS_OBJECT* FindObject(const INSTANCE* instance) const;
    void RemoveObject(PHYSICS_OBJECT* object);

    // Queries between steps. Both empty hits first and return whether any
    // hit was found, nearest first.
    bool SphereQuery(const VECTOR& centre, float radius, ARRAY<PHYSICS_HIT*>& hits, bool trimeshOnly);
    bool RayQuery(const VECTOR& start, const VECTOR& end, ARRAY<PHYSICS_HIT*>& hits, bool trimeshOnly);
    // Up to maxIndices indices of the triangles of instance's mesh that the
    // sphere overlaps, and their number.
    void SphereToTrimesh(const VECTOR& centre, float radius, int* count, int* indices, INSTANCE* instance,
                         int maxIndices);

    bool enabled = false;        // steps only while set
    float defaultBounce = 0.2f;  // of a contact without a material
    float bounceVelocity = 2.0f; // the slowest incoming speed that bounces
    float defaultFriction = FLT_MAX;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
    dNearCallback* nearCallback = nullptr;
    int solverIterations = 0;
    float frameStep = 0; // seconds; the fixed step is frameStep / substeps
    int substeps = 0;
    float maxLinearSpeed = 100.0f;  // units per second
    float maxAngularSpeed = 377.0f; // radians per second
    SPARSE_ARRAY<PHYSICS_OBJECT*> objects;
    PHYSICS_CONTACT_CALLBACK PhysicsContactCallback = nullptr;

    // False from a step that an exception left until the next Init: ODE's
    // space is then still locked, and bodies and objects let their ODE
    // handles go instead of destroying them.
    bool OdeUsable() const;

private:
    void DeleteObjects();
    // After an exception left a step, ODE's space is still locked and any
    // teardown call into it is fatal: the handles are let go instead.
    void AbandonOde();
    friend struct STEP_GUARD;
    bool stepFailed = false;
};

extern PHYSICS_WORLD PhysicsWorld;
extern float PhysicsAccumulator;

// The level's set-up of the world: ODE opened (hooks first), the world
// initialised and ODE's own random generator seeded, so identical runs step
// identically.
void PhysicsInit();
// The level's release: the world released and ODE closed when it is open.
void PhysicsShutdown();

// The near callback that Update hands to dSpaceCollide.
void PhysicsNearCallback(void* data, dGeomID o1, dGeomID o2);

// ODE's error, debug and message handler: fatal with "ODE Error %d: " and
// ODE's text.
void PhysicsErrorHandler(int errnum, const char* format, va_list arguments);
