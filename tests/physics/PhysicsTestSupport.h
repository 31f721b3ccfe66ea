#pragma once
// The physics tests' toolkit: a set-up world under real ODE with the physics
// settings at their defaults, and a small scene of entities, materials,
// meshes and instances that the fixture frees again.
#include "core/Config.h"
#include "core/Matrix.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Keyframe.h"
#include "render/Material.h"

#include "core/FatalText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace physics_test {

struct SHAPE {
    int collisionType = COLLISION_SPHERE;
    float radius = 0.5f;   // spheres
    VECTOR extents;        // boxes, capsules, cylinders
    SPATIALTREE* tree = nullptr;
    uint32_t flags = 0;    // ENTITY_STATIC, ENTITY_NO_CONTACT_JOINT
    float mass = 1.0f;
    bool animated = false; // gets a keyframe track
};

// Spatial trees for the mesh bodies (built in MeshTrees.cpp, which alone
// sees the tree's record layout).
struct TREE_DELETER {
    void operator()(SPATIALTREE* tree) const;
};
using TREE = std::unique_ptr<SPATIALTREE, TREE_DELETER>;

TREE EmptyTree();
void AddVertex(SPATIALTREE& tree, float x, float y, float z);
void AddTriangle(SPATIALTREE& tree, int a, int b, int c, uint16_t material);
// A flat square of two triangles at height y, facing up, from -half to
// +half in x and z; the triangles take materials first and second.
TREE Floor(float half, float y, uint16_t first, uint16_t second);
// A closed box of twelve triangles, faces pointing out, material 0.
TREE ClosedBox(float half);
// A grid of n x n squares (2 n² triangles) over size x size at height y with
// gentle hills, for the benchmark's level.
TREE Terrain(int n, float size);

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsFolder = std::filesystem::temp_directory_path() /
                         ("physics-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(settingsFolder);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (settingsFolder / "KESTRIX.INI").c_str());
        ConfigPhysics = new CONFIG_PHYSICS("Physics");
        PhysicsAccumulator = 0;
        PhysicsInit();
    }

    void TearDown() override
    {
        PhysicsShutdown();
        for (INSTANCE* instance : instances) delete instance;
        for (int entity : entities) {
            EntityArray[entity]->tree = nullptr; // the tests own their trees
            EntityArray.DeleteRange(entity, 1);
        }
        for (int material : materials) MaterialArray.DeleteRange(material, 1);
        delete ConfigPhysics;
        ConfigPhysics = nullptr;
        IniBasePath[0] = '\0';
        std::filesystem::remove_all(settingsFolder);
    }

    int AddEntity(const SHAPE& shape)
    {
        auto* entity = new ENTITY();
        entity->collisionType = shape.collisionType;
        entity->sphereRadius = shape.radius;
        entity->extents = shape.extents;
        entity->tree = shape.tree;
        entity->flags = shape.flags;
        entity->mass = shape.mass;
        if (shape.animated) {
            entity->tracks = new (Malloc(sizeof(KEYFRAME_TRACK))) KEYFRAME_TRACK();
            entity->trackCount = 1;
        }
        int index = EntityArray.Add(1);
        EntityArray[index] = entity;
        entities.push_back(index);
        return index;
    }

    int AddMaterial(int friction, int bounce)
    {
        auto* material = new MATERIAL();
        material->friction = friction;
        material->bounce = bounce;
        int index = MaterialArray.Add(1);
        MaterialArray[index] = material;
        materials.push_back(index);
        return index;
    }

    // An instance of one node placed by position and Euler rotation.
    INSTANCE* Place(int entity, const VECTOR& position, const VECTOR& rotation = VECTOR(0, 0, 0))
    {
        auto* instance = new INSTANCE();
        instance->AddLOD(entity, 0);
        instance->SetPos(position, 0);
        instance->SetRot(rotation, 0);
        instances.push_back(instance);
        return instance;
    }

    PHYSICS_OBJECT* Add(const SHAPE& shape, const VECTOR& position, const VECTOR& rotation = VECTOR(0, 0, 0))
    {
        return PhysicsWorld.AddInstance(Place(AddEntity(shape), position, rotation));
    }

    static SHAPE Sphere(float radius, uint32_t flags = 0, float mass = 1.0f)
    {
        SHAPE shape;
        shape.collisionType = COLLISION_SPHERE;
        shape.radius = radius;
        shape.flags = flags;
        shape.mass = mass;
        return shape;
    }
    static SHAPE Sized(int type, float x, float y, float z, uint32_t flags = 0, float mass = 1.0f)
    {
        SHAPE shape;
        shape.collisionType = type;
        shape.extents = VECTOR(x, y, z);
        shape.flags = flags;
        shape.mass = mass;
        return shape;
    }
    static SHAPE Mesh(SPATIALTREE* tree)
    {
        SHAPE shape;
        shape.collisionType = COLLISION_TRIMESH;
        shape.tree = tree;
        shape.flags = ENTITY_STATIC;
        return shape;
    }

    std::filesystem::path settingsFolder;
    std::vector<INSTANCE*> instances;
    std::vector<int> entities;
    std::vector<int> materials;
};

} // namespace physics_test
