// The world record, its set-up and release, gravity, ERP and CFM, the ODE

#include "core/Lifetime.h"
// hooks and ODE's own life cycle.
#include "physics/PhysicsWorld.h"

#include "core/AppWindow.h"
#include "core/Memory.h"
#include "physics/OdeConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "render/sprites/Wireframe.h"

#include <climits>
#include <cstdio>
#include <cstring>

PHYSICS_WORLD PhysicsWorld LIFETIME_ENGINE_STORE;
float PhysicsAccumulator = 0;

namespace {

int WorldCount = 0;
// dInitODE2 happened and no dCloseODE since.
bool OdeOpen = false;

constexpr float DefaultFrameStep = 1.0f / 90.0f;
constexpr int DefaultSolverIterations = 16;
constexpr float DefaultERP = 0.4f;
constexpr float DefaultCFM = 0.00001f;
constexpr dReal MaxCorrectingVelocity = 10;
constexpr dReal SurfaceLayer = 0.001;
// ODE reorders the constraints of a step with its own generator: a fixed seed
// at every set-up makes identical runs step identically.
constexpr unsigned long OdeRandomSeed = 0;

// Worlds, spaces and groups let go after a failed step. They stay reachable
// here, so that nothing reports them as leaked, and are never touched again.
constexpr int MaxAbandoned = 16;
void* Abandoned[MaxAbandoned * 3];
int AbandonedCount = 0;

int OdeSize(dsizeint size)
{
    if (size > dsizeint(INT_MAX)) FatalError("Malloc, Out of memory (%d)\n", INT_MAX);
    return int(size);
}

void* PhysicsAlloc(dsizeint size) { return Malloc(OdeSize(size)); }
void* PhysicsRealloc(void* block, dsizeint, dsizeint size) { return Realloc(block, OdeSize(size)); }
void PhysicsFree(void* block, dsizeint) { Free(block); }

void InstallOdeHooks()
{
    dSetErrorHandler(PhysicsErrorHandler);
    dSetDebugHandler(PhysicsErrorHandler);
    dSetMessageHandler(PhysicsErrorHandler);
    dSetAllocHandler(PhysicsAlloc);
    dSetReallocHandler(PhysicsRealloc);
    dSetFreeHandler(PhysicsFree);
}

} // namespace

void PhysicsErrorHandler(int errnum, const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    char text[512];
    std::snprintf(text, sizeof text, "ODE Error %d: ", errnum);
    std::strncat(text, message, sizeof text - std::strlen(text) - 1);
    FatalError("%s", text);
}

PHYSICS_WORLD::PHYSICS_WORLD()
{
    if (WorldCount > 0) FatalError("PHYSICS_WORLD::PHYSICS_WORLD, Cannot create this class, use variable PhysicsWorld");
    ++WorldCount;
}

PHYSICS_WORLD::~PHYSICS_WORLD()
{
    --WorldCount;
    Release();
}

void PHYSICS_WORLD::Init()
{
    Release();
    stepFailed = false;
    world = dWorldCreate();
    space = dSimpleSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);
    frameStep = DefaultFrameStep;
    solverIterations = DefaultSolverIterations;
    substeps = 1;
    SetGravity(VECTOR(0, -9.81f, 0));
    SetERP(DefaultERP);
    SetCFM(DefaultCFM);
    defaultBounce = 0.2f;
    enabled = true;
    bounceVelocity = 2.0f;
    defaultFriction = FLT_MAX;
    dWorldSetContactMaxCorrectingVel(world, MaxCorrectingVelocity);
    dWorldSetContactSurfaceLayer(world, SurfaceLayer);
    maxLinearSpeed = 100.0f;
    nearCallback = PhysicsNearCallback;
    maxAngularSpeed = 377.0f;
    PhysicsContactCallback = nullptr;
}

void PHYSICS_WORLD::Release()
{
    DeleteObjects();
    if (stepFailed) {
        AbandonOde();
    } else {
        if (contactGroup) dJointGroupDestroy(contactGroup);
        if (space) dSpaceDestroy(space);
        if (world) dWorldDestroy(world);
    }
    contactGroup = nullptr;
    space = nullptr;
    world = nullptr;
    solverIterations = 0;
    nearCallback = nullptr;
    frameStep = 0;
}

void PHYSICS_WORLD::DeleteObjects()
{
    for (int i = 0; i < objects.count; ++i) {
        delete objects[i];
        objects[i] = nullptr;
    }
    Free(objects.items);
    objects.items = nullptr;
    objects.count = 0;
}

void PHYSICS_WORLD::AbandonOde()
{
    if (!world && !space && !contactGroup) return;
    if (AbandonedCount < MaxAbandoned) {
        Abandoned[AbandonedCount * 3] = world;
        Abandoned[AbandonedCount * 3 + 1] = space;
        Abandoned[AbandonedCount * 3 + 2] = contactGroup;
        ++AbandonedCount;
    }
}

bool PHYSICS_WORLD::OdeUsable() const
{
    return !stepFailed;
}

void PHYSICS_WORLD::SetGravity(const VECTOR& gravity)
{
    if (!world) FatalError("PHYSICS_WORLD::SetGravity, no world setup\n");
    dWorldSetGravity(world, ode::Real(gravity.x), ode::Real(gravity.y), ode::Real(gravity.z));
}

VECTOR PHYSICS_WORLD::GetGravity() const
{
    if (!world) FatalError("PHYSICS_WORLD::SetGravity, no world setup\n");
    dVector3 gravity;
    dWorldGetGravity(world, gravity);
    return ode::ToVector(gravity);
}

void PHYSICS_WORLD::SetERP(float erp)
{
    if (!world) {
        Log("PHYSICS_WORLD::SetERP, no world setup\n");
        return;
    }
    dWorldSetERP(world, ode::Real(erp));
}

void PHYSICS_WORLD::SetCFM(float cfm)
{
    if (!world) {
        Log("PHYSICS_WORLD::SetCFM, no world setup\n");
        return;
    }
    dWorldSetCFM(world, ode::Real(cfm));
}

namespace {

constexpr int32_t DISPLAY_COLLISION_SPHERES = 2;
constexpr int32_t DISPLAY_COLLISION_BOUNDS = 3;
const COLOUR_ARGB BoundsWire(0xFF00FF00);

// The world box a body's collision shape takes up, as ODE keeps it for the
// broad phase.
void DrawCollisionBounds(const PHYSICS_BODY& body)
{
    if (!body.transform) return;
    dReal box[6];
    dGeomGetAABB(body.transform, box);
    BOUNDS bounds;
    bounds.Set(VECTOR(float(box[0]), float(box[2]), float(box[4])), VECTOR(float(box[1]), float(box[3]), float(box[5])));
    MATRIX world;
    world.Identity();
    DrawDebugBounds(bounds, world, BoundsWire);
}

} // namespace

void PHYSICS_WORLD::DebugDraw()
{
    if (DebugDisplayMode == DISPLAY_COLLISION_SPHERES) {
        for (int i = 0; i < objects.count; ++i)
            if (objects[i]) objects[i]->DebugDraw();
    } else if (DebugDisplayMode == DISPLAY_COLLISION_BOUNDS) {
        for (int i = 0; i < objects.count; ++i)
            if (objects[i])
                for (int b = 0; b < objects[i]->bodies.count; ++b) DrawCollisionBounds(*objects[i]->bodies[b]);
    }
}

void PhysicsInit()
{
    if (!OdeOpen) {
        InstallOdeHooks();
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        OdeOpen = true;
    }
    PhysicsWorld.Init();
    dRandSetSeed(OdeRandomSeed);
}

void PhysicsShutdown()
{
    bool failed = !PhysicsWorld.OdeUsable();
    PhysicsWorld.Release();
    // ODE still holds the locked space of a failed step: leave it open.
    if (OdeOpen && !failed) {
        dCloseODE();
        OdeOpen = false;
    }
}
