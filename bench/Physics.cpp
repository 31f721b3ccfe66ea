// A level-sized scene stepped for ten simulated seconds: a 20,000-triangle
// ground mesh and 50 dynamic bodies of mixed shapes. BM_PhysicsWorld runs it
// through the physics world (objects, per-object spaces, geom transforms,
// the near callback with its reports, the per-frame hooks); BM_BareOde, the
// outside reference, runs the same bodies on ODE alone with the same
// contact surfaces, so the difference is what our layer adds. The counter
// wall_per_sim_s is wall-clock seconds per simulated second.
#include "core/Config.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/model/SpatialTree.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int GRID = 100;          // cells a side: 2 x 100² = 20,000 triangles
constexpr float GROUND = 80.0f;    // units a side
constexpr int BODIES = 50;
constexpr float SECONDS = 10.0f;   // simulated
constexpr float FRAME = 1.0f / 60.0f;
constexpr float STEP = 1.0f / 90.0f;

// Contacts made in the last run, to show that both scenes do the same work.
long Contacts = 0;

float Height(float x, float z) { return 1.5f * std::sin(x * 0.15f) * std::cos(z * 0.15f); }

std::unique_ptr<SPATIALTREE> Ground()
{
    static uint8_t zeros[ENTITY_RECORD_SIZE] = {};
    auto tree = std::make_unique<SPATIALTREE>(BANK_BLOCK{zeros, ENTITY_RECORD_SIZE}, 0);
    float cell = GROUND / GRID;
    for (int z = 0; z <= GRID; ++z)
        for (int x = 0; x <= GRID; ++x) {
            float px = -GROUND / 2 + float(x) * cell, pz = -GROUND / 2 + float(z) * cell;
            tree->vertices.Push({px, Height(px, pz), pz});
        }
    for (int z = 0; z < GRID; ++z)
        for (int x = 0; x < GRID; ++x) {
            int a = z * (GRID + 1) + x, b = a + 1, c = a + GRID + 1, d = c + 1;
            tree->polygons.Push({{a, c, d}, 0, 0, 0});
            tree->polygons.Push({{a, d, b}, 0, 0, 0});
        }
    return tree;
}

// Body i: its shape (cycling sphere, box, capsule, cylinder), where it
// starts and how it is thrown.
struct BODY_SPEC {
    int type;
    VECTOR size; // radius in x for spheres
    VECTOR position, velocity;
};

std::vector<BODY_SPEC> Bodies()
{
    std::vector<BODY_SPEC> specs;
    const int kinds[4] = {COLLISION_SPHERE, COLLISION_BOX, COLLISION_CAPSULE, COLLISION_CYLINDER};
    for (int i = 0; i < BODIES; ++i) {
        BODY_SPEC s;
        s.type = kinds[i % 4];
        s.size = s.type == COLLISION_SPHERE ? VECTOR(0.5f, 0, 0) : VECTOR(0.8f, 1.6f, 0.8f);
        // A loose 10 x 5 grid, so that bodies meet the ground and each other.
        float x = -9 + 2.0f * float(i % 10), z = -4 + 2.0f * float(i / 10);
        s.position = VECTOR(x, 3 + 0.7f * float(i % 7), z);
        s.velocity = VECTOR(std::sin(float(i)) * 3, 0, std::cos(float(i)) * 3);
        specs.push_back(s);
    }
    return specs;
}

// The scene through the physics world.
struct WORLD_SCENE {
    std::unique_ptr<SPATIALTREE> ground = Ground();
    std::vector<int> entities;
    std::vector<std::unique_ptr<INSTANCE>> instances;

    WORLD_SCENE()
    {
        PhysicsAccumulator = 0;
        PhysicsInit();
        Place(Entity(COLLISION_TRIMESH, VECTOR(), ENTITY_STATIC), VECTOR(0, 0, 0));
        for (const BODY_SPEC& s : Bodies()) {
            PHYSICS_OBJECT* object = Place(Entity(s.type, s.size, 0), s.position);
            object->SetLinearVelocity(s.velocity, 0);
        }
    }
    ~WORLD_SCENE()
    {
        PhysicsShutdown();
        instances.clear();
        for (int e : entities) {
            EntityArray[e]->tree = nullptr;
            EntityArray.DeleteRange(e, 1);
        }
    }
    int Entity(int type, const VECTOR& size, uint32_t flags)
    {
        auto* entity = new ENTITY();
        entity->collisionType = type;
        entity->sphereRadius = size.x;
        entity->extents = size;
        entity->flags = flags;
        entity->mass = 1;
        entity->tree = ground.get();
        int index = EntityArray.Add(1);
        EntityArray[index] = entity;
        entities.push_back(index);
        return index;
    }
    PHYSICS_OBJECT* Place(int entity, const VECTOR& at)
    {
        auto instance = std::make_unique<INSTANCE>();
        instance->AddLOD(entity, 0);
        instance->SetPos(at, 0);
        instances.push_back(std::move(instance));
        return PhysicsWorld.AddInstance(instances.back().get());
    }
    // The game's callback sees each contact twice, once per body.
    static void Count(INSTANCE*, int, INSTANCE*, int, PHYSICS_CONTACT*) { ++Contacts; }
    void Run()
    {
        PhysicsWorld.PhysicsContactCallback = Count;
        PhysicsWorld.frameStep = STEP;
        for (float t = 0; t < SECONDS; t += FRAME) PhysicsWorld.Update(FRAME);
    }
};

// The same scene on ODE alone: geoms straight in one space, the same
// contact surface, the same fixed steps.
struct BARE_SCENE {
    std::unique_ptr<SPATIALTREE> ground = Ground();
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    dTriMeshDataID mesh;

    BARE_SCENE()
    {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        dRandSetSeed(0);
        world = dWorldCreate();
        space = dSimpleSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dWorldSetGravity(world, 0, -9.81, 0);
        dWorldSetERP(world, 0.4f);
        dWorldSetCFM(world, 0.00001f);
        dWorldSetContactMaxCorrectingVel(world, 10);
        dWorldSetContactSurfaceLayer(world, 0.001);
        dWorldSetQuickStepNumIterations(world, 16);
        mesh = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(mesh, ground->vertices.items, 12, ground->vertices.count, ground->polygons.items,
                                    ground->polygons.count * 3, 16);
        dGeomID groundGeom = dCreateTriMesh(space, mesh, nullptr, nullptr, nullptr);
        dGeomSetCategoryBits(groundGeom, 2);
        dGeomSetCollideBits(groundGeom, 1);
        for (const BODY_SPEC& s : Bodies()) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dGeomID geom;
            dMatrix3 R;
            dRFromEulerAngles(R, std::numbers::pi / 2, 0, 0);
            if (s.type == COLLISION_SPHERE) {
                geom = dCreateSphere(space, s.size.x);
                dMassSetSphereTotal(&mass, 1, s.size.x);
            } else if (s.type == COLLISION_BOX) {
                geom = dCreateBox(space, s.size.x, s.size.y, s.size.z);
                dMassSetBoxTotal(&mass, 1, s.size.x, s.size.y, s.size.z);
            } else if (s.type == COLLISION_CAPSULE) {
                geom = dCreateCapsule(space, s.size.x / 2, s.size.y - s.size.x);
                dMassSetCapsuleTotal(&mass, 1, 3, s.size.x / 2, s.size.y - s.size.x);
                dBodySetRotation(body, R);
            } else {
                geom = dCreateCylinder(space, s.size.x / 2, s.size.y);
                dMassSetCylinderTotal(&mass, 1, 3, s.size.x / 2, s.size.y);
                dBodySetRotation(body, R);
            }
            dBodySetMass(body, &mass);
            dGeomSetBody(geom, body);
            dGeomSetCategoryBits(geom, 3);
            dGeomSetCollideBits(geom, 2);
            dBodySetPosition(body, s.position.x, s.position.y, s.position.z);
            dBodySetLinearVel(body, s.velocity.x, s.velocity.y, s.velocity.z);
            dBodySetAutoDisableFlag(body, 1);
            dBodySetAutoDisableLinearThreshold(body, 0.05f);
            dBodySetAutoDisableAngularThreshold(body, 0.05f);
            dBodySetAutoDisableSteps(body, 20);
            dBodySetAutoDisableTime(body, 0.25f);
        }
    }
    ~BARE_SCENE()
    {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        dGeomTriMeshDataDestroy(mesh);
        dCloseODE();
    }
    static void Near(void* data, dGeomID o1, dGeomID o2)
    {
        auto* scene = static_cast<BARE_SCENE*>(data);
        dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
        if ((!b1 || !dBodyIsEnabled(b1)) && (!b2 || !dBodyIsEnabled(b2))) return;
        dContact contact[20] = {};
        int n = dCollide(o1, o2, 20, &contact[0].geom, sizeof(dContact));
        Contacts += 2 * n;
        for (int i = 0; i < n; ++i) {
            contact[i].surface.mode = dContactBounce | dContactApprox1_1 | dContactApprox1_2;
            contact[i].surface.mu = double(FLT_MAX);
            contact[i].surface.bounce = 0.2f;
            contact[i].surface.bounce_vel = 2.0f;
            dJointID joint = dJointCreateContact(scene->world, scene->contacts, &contact[i]);
            dJointAttach(joint, b1, b2);
        }
    }
    void Run()
    {
        float accumulator = 0;
        for (float t = 0; t < SECONDS; t += FRAME) {
            accumulator += FRAME;
            while (accumulator - STEP > 0) {
                accumulator -= STEP;
                dSpaceCollide(space, this, Near);
                dWorldQuickStep(world, STEP);
                dJointGroupEmpty(contacts);
            }
        }
    }
};

template <typename SCENE>
void RunScene(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Contacts = 0;
        auto scene = std::make_unique<SCENE>();
        state.ResumeTiming();
        scene->Run();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["contact_reports"] = double(Contacts);
    state.counters["wall_per_sim_s"] =
        benchmark::Counter(double(state.iterations()) * SECONDS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsWorld(benchmark::State& state)
{
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", "/tmp/kestrix-bench-physics.ini");
    ConfigPhysics = new CONFIG_PHYSICS("Physics");
    RunScene<WORLD_SCENE>(state);
    delete ConfigPhysics;
    ConfigPhysics = nullptr;
}
BENCHMARK(BM_PhysicsWorld)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BareOde(benchmark::State& state) { RunScene<BARE_SCENE>(state); }
BENCHMARK(BM_BareOde)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
