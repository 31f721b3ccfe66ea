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

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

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

// The same scene on ODE alone, making the calls the physics world makes in
// the same order and with the same values (the world's layer adds no
// arithmetic of its own to what ODE computes): a simple space per body
// inside the world's, the shape in a geom transform, capsules and cylinders
// stood up inside it, bodies placed, stopped and put to sleep, then thrown;
// the same contact surface and fixed steps, and the speed limits after each
// frame. Both scenes therefore make exactly the same contacts, and the runs
// fail if they do not.
struct BARE_SCENE {
    static constexpr unsigned long DynamicCategory = 3, DynamicCollide = 2;
    static constexpr unsigned long StaticCategory = 2, StaticCollide = 1;
    static constexpr float Speed = 100.0f, Spin = 377.0f, WakeLength = 0.05f, AutoDisable = 0.05f;

    std::unique_ptr<SPATIALTREE> ground = Ground();
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    dTriMeshDataID mesh = nullptr;
    std::vector<dBodyID> bodies;
    float accumulator = 0;

    BARE_SCENE()
    {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
        world = dWorldCreate();
        space = dSimpleSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dWorldSetGravity(world, dReal(0.0f), dReal(-9.81f), dReal(0.0f));
        dWorldSetERP(world, dReal(0.4f));
        dWorldSetCFM(world, dReal(0.00001f));
        dWorldSetContactMaxCorrectingVel(world, 10);
        dWorldSetContactSurfaceLayer(world, 0.001);
        dRandSetSeed(0);

        mesh = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(mesh, ground->vertices.items, sizeof(SPATIAL_VERTEX), ground->vertices.count,
                                    ground->polygons.items, ground->polygons.count * 3, sizeof(SPATIAL_POLYGON));
        Add(dCreateTriMesh(nullptr, mesh, nullptr, nullptr, nullptr), false, VECTOR(0, 0, 0));
        for (const BODY_SPEC& s : Bodies()) {
            const float radius = std::max(s.size.z / 2, s.size.x / 2);
            dGeomID shape;
            if (s.type == COLLISION_SPHERE) shape = dCreateSphere(nullptr, dReal(s.size.x));
            else if (s.type == COLLISION_BOX) shape = dCreateBox(nullptr, dReal(s.size.x), dReal(s.size.y), dReal(s.size.z));
            else if (s.type == COLLISION_CAPSULE) shape = dCreateCapsule(nullptr, dReal(radius), dReal(s.size.y - 2 * radius));
            else shape = dCreateCylinder(nullptr, dReal(radius), dReal(s.size.y));
            if (s.type == COLLISION_CAPSULE || s.type == COLLISION_CYLINDER) {
                // ODE's capsules and cylinders lie along z.
                dMatrix3 R;
                dRFromEulerAngles(R, std::numbers::pi / 2, 0, 0);
                dGeomSetRotation(shape, R);
            }
            dBodyID body = Add(shape, true, s.position);
            Push(body, dBodySetLinearVel, s.velocity);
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

    static void Push(dBodyID body, void (*apply)(dBodyID, dReal, dReal, dReal), const VECTOR& v)
    {
        apply(body, dReal(v.x), dReal(v.y), dReal(v.z));
        if (v.Length() > WakeLength) dBodyEnable(body);
    }

    dBodyID Add(dGeomID shape, bool dynamic, const VECTOR& at)
    {
        dSpaceID own = dSimpleSpaceCreate(space);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        dGeomID transform = dCreateGeomTransform(own);
        dGeomTransformSetGeom(transform, shape);
        dGeomTransformSetInfo(transform, 1);
#pragma GCC diagnostic pop
        dBodyID body = nullptr;
        if (dynamic) {
            body = dBodyCreate(world);
            dGeomSetBody(transform, body);
        }
        dGeomSetCollideBits(transform, dynamic ? DynamicCollide : StaticCollide);
        dGeomSetCategoryBits(transform, dynamic ? DynamicCategory : StaticCategory);
        if (body) {
            dMass mass;
            dMassSetZero(&mass);
            const dReal total = dReal(1.0f);
            dReal radius = 0, length = 0;
            dVector3 lengths;
            switch (dGeomGetClass(shape)) {
            case dSphereClass: dMassSetSphereTotal(&mass, total, dGeomSphereGetRadius(shape)); break;
            case dBoxClass:
                dGeomBoxGetLengths(shape, lengths);
                dMassSetBoxTotal(&mass, total, lengths[0], lengths[1], lengths[2]);
                break;
            case dCapsuleClass:
                dGeomCapsuleGetParams(shape, &radius, &length);
                dMassSetCapsuleTotal(&mass, total, 2, radius, length);
                break;
            default:
                dGeomCylinderGetParams(shape, &radius, &length);
                dMassSetCylinderTotal(&mass, total, 2, radius, length);
                break;
            }
            dBodySetMass(body, &mass);
            dBodySetAutoDisableFlag(body, 1);
            dBodySetAutoDisableLinearThreshold(body, AutoDisable);
            dBodySetAutoDisableAngularThreshold(body, AutoDisable);
            dBodySetAutoDisableSteps(body, 20);
            dBodySetAutoDisableTime(body, 0.25f);
        }
        // Placed from its instance's position and (zero) rotation, stopped
        // and asleep until thrown.
        MATRIX m;
        m.ComposeZXY(VECTOR(0, 0, 0), VECTOR(1, 1, 1), at);
        dGeomSetPosition(transform, dReal(m.m[12]), dReal(m.m[13]), dReal(m.m[14]));
        dMatrix3 R;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) R[row * 4 + column] = dReal(m.m[column * 4 + row]);
            R[row * 4 + 3] = 0;
        }
        dGeomSetRotation(transform, R);
        if (body) {
            const VECTOR zero(0, 0, 0);
            Push(body, dBodySetLinearVel, zero);
            Push(body, dBodySetAngularVel, zero);
            Push(body, dBodySetForce, zero);
            Push(body, dBodySetTorque, zero);
            dBodyDisable(body);
            bodies.push_back(body);
        }
        return body;
    }

    static void Near(void* data, dGeomID o1, dGeomID o2)
    {
        if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
            dSpaceCollide2(o1, o2, data, Near);
            return;
        }
        auto* scene = static_cast<BARE_SCENE*>(data);
        dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
        if ((!b1 || !dBodyIsEnabled(b1)) && (!b2 || !dBodyIsEnabled(b2))) return;
        dContact contact[20] = {};
        int n = dCollide(o1, o2, 20, &contact[0].geom, sizeof(dContact));
        Contacts += 2 * n;
        for (int i = 0; i < n; ++i) {
            contact[i].surface.mode = dContactBounce | dContactApprox1_1 | dContactApprox1_2;
            contact[i].surface.mu = dReal(FLT_MAX);
            contact[i].surface.bounce = dReal(0.2f);
            contact[i].surface.bounce_vel = dReal(2.0f);
            dJointID joint = dJointCreateContact(scene->world, scene->contacts, &contact[i]);
            dJointAttach(joint, dGeomGetBody(contact[i].geom.g1), dGeomGetBody(contact[i].geom.g2));
        }
    }

    // A speed over its limit is cut to the limit.
    static void Limit(dBodyID body, const dReal* (*get)(dBodyID), void (*set)(dBodyID, dReal, dReal, dReal),
                      float limit)
    {
        const dReal* v = get(body);
        VECTOR speed{float(v[0]), float(v[1]), float(v[2])};
        if (speed.Length() <= limit) return;
        speed.SetLength(limit);
        Push(body, set, speed);
    }

    void Run()
    {
        for (float t = 0; t < SECONDS; t += FRAME) {
            accumulator += FRAME;
            dWorldSetQuickStepNumIterations(world, 16);
            while (accumulator - STEP > 0) {
                accumulator -= STEP;
                dSpaceCollide(space, this, Near);
                dWorldQuickStep(world, dReal(STEP));
                dJointGroupEmpty(contacts);
            }
            for (dBodyID body : bodies) {
                Limit(body, dBodyGetAngularVel, dBodySetAngularVel, Spin);
                Limit(body, dBodyGetLinearVel, dBodySetLinearVel, Speed);
            }
        }
    }
};

// Contact reports of each scene's last run; -1 before its first.
long WorldContacts = -1, BareContacts = -1;

template <typename SCENE>
void RunScene(benchmark::State& state, long& mine, long other)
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
    mine = Contacts; // of the last run
    if (other >= 0 && mine != other) state.SkipWithError("the two scenes made different contacts");
    state.counters["wall_per_sim_s"] =
        benchmark::Counter(double(state.iterations()) * SECONDS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsWorld(benchmark::State& state)
{
    // In a folder of this run's own, removed as it ends (bench/Ending.h).
    static const std::string ini = (bench_end::ScratchFolder("physics") / "physics.ini").string();
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", ini.c_str());
    ConfigPhysics = new CONFIG_PHYSICS("Physics");
    RunScene<WORLD_SCENE>(state, WorldContacts, BareContacts);
    delete ConfigPhysics;
    ConfigPhysics = nullptr;
}
BENCHMARK(BM_PhysicsWorld)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_BareOde(benchmark::State& state) { RunScene<BARE_SCENE>(state, BareContacts, WorldContacts); }
BENCHMARK(BM_BareOde)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv, {{"BM_PhysicsWorld", "BM_BareOde", false}});
}
