#pragma once
// A player's ball in a stepping physics world, its contacts reaching its own
// handler as the game routes them, over static meshes whose triangles name
// the level's surfaces. The test builds the course; the fixture frees it.
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "game/defs/CollisionKinds.h"
#include "game/objects/Fans.h"
#include "physics/PhysicsObject.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace player_test {

// The level's fans stand behind the test's host.
struct FAN_HOST : FAKE_HOST {
    FAN_LIST fans;
    VECTOR FanForce(const VECTOR& point) override { return fans.GetForce(point); }
};

inline PLAYER* Rider = nullptr;

// As the game routes them: a contact on the ball goes to its player.
inline void RouteContact(INSTANCE* self, int, INSTANCE*, int, PHYSICS_CONTACT* contact)
{
    if (Rider && self == &Rider->ball) Rider->ImpactHandler(contact);
}

class ROLLING_BALL : public ::testing::Test, protected PHYSICS_SCENE {
protected:
    static constexpr float BALL_RADIUS = 1.0f;
    // The level's gravity setting (the world pulls with twice it).
    static constexpr float LEVEL_GRAVITY = 5.0f;

    // frame: the frame's length; substeps: the world's steps in it.
    void Open(const char* name, float frame, int substeps, int solverIterations)
    {
        PHYSICS_SCENE::Open(name);
        this->frame = frame;
        PhysicsWorld.enabled = true;
        PhysicsWorld.frameStep = frame;
        PhysicsWorld.substeps = substeps;
        PhysicsWorld.solverIterations = solverIterations;
        PhysicsWorld.PhysicsContactCallback = RouteContact;
        player.host = &game;
        player.number = 0;
        player.ball.AddLOD(AddEntity("BALL", COLLISION_SPHERE, BALL_RADIUS, VECTOR(0, 0, 0), 0), 0);
        player.ball.collisionKind = KIND_PLAYER_BALL;
        player.ballRadius = BALL_RADIUS;
        game.record.gravity = LEVEL_GRAVITY;
        Rider = &player;
    }
    void TearDown() override
    {
        Rider = nullptr;
        game.fans.Free();
        PhysicsShutdown();
        player.physics = nullptr;
        player.ball.Clear();
        for (int e : entities) EntityArray[e]->tree = nullptr; // the test owns its trees
        Close();
        for (int m : materials) MaterialArray.DeleteRange(m, 1);
    }

    int Material(const char* name)
    {
        auto* material = new MATERIAL();
        std::snprintf(material->name, sizeof material->name, "%s", name);
        material->friction = 3;
        material->bounce = 1;
        int index = MaterialArray.Add(1);
        MaterialArray[index] = material;
        materials.push_back(index);
        return index;
    }
    // A static mesh over a tree the fixture keeps, placed in the world.
    INSTANCE* AddMesh(const char* name, physics_test::TREE tree, float radius, const VECTOR& at)
    {
        int e = AddEntity(name, COLLISION_TRIMESH, radius, VECTOR(0, 0, 0), ENTITY_STATIC);
        EntityArray[e]->tree = tree.get();
        trees.push_back(std::move(tree));
        INSTANCE* instance = Place(e, at);
        PhysicsWorld.AddInstance(instance);
        return instance;
    }
    // The ball placed at a point over the floor, rolling at a velocity.
    void Roll(const VECTOR& from, const VECTOR& velocity)
    {
        player.checkPointPosition = from;
        player.ResetCheckPoint();
        player.physics->EnableBody(0); // a new body rests until woken
        player.physics->SetLinearVelocity(velocity, 0);
    }
    // One frame: the world's steps, then the player's update.
    void Frame()
    {
        PhysicsWorld.Update(frame);
        player.Update(frame);
    }

    float frame = 1.0f / 60.0f;
    FAN_HOST game;
    PLAYER player;
    std::vector<physics_test::TREE> trees;
    std::vector<int> materials;
};

} // namespace player_test
