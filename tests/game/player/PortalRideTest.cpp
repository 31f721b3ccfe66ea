// A player's ball in a stepping physics world, its contacts reaching its own
// handler as the game routes them: rolled onto a portal's pad it is drawn
// in, carried to the destination the pad's surface names and rolls on from
// there; rolled into a sucking fan's zone it is pulled towards the fan.
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "game/defs/CollisionKinds.h"
#include "game/objects/Fans.h"
#include "physics/PhysicsObject.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using player_test::FAKE_HOST;

constexpr float BALL_RADIUS = 1.0f;
constexpr float FRAME = 1.0f / 60.0f;
// The level's gravity setting (the world pulls with twice it).
constexpr float LEVEL_GRAVITY = 5.0f;
// The portal as the courses have it: a pad 8 wide and 0.3 high whose
// radius (half its bounding box's diagonal) draws the ball in from about
// 4.4 units.
constexpr float PAD_HALF = 4.0f, PAD_HEIGHT = 0.3f, PAD_RADIUS = 5.66f;

// The level's fans stand behind the test's host.
struct FAN_HOST : FAKE_HOST {
    FAN_LIST fans;
    VECTOR FanForce(const VECTOR& point) override { return fans.GetForce(point); }
};

PLAYER* Rider = nullptr;

// As the game routes them: a contact on the ball goes to its player.
void RouteContact(INSTANCE* self, int, INSTANCE*, int, PHYSICS_CONTACT* contact)
{
    if (Rider && self == &Rider->ball) Rider->ImpactHandler(contact);
}

class PortalRide : public ::testing::Test, protected player_test::PHYSICS_SCENE {
protected:
    void SetUp() override
    {
        Open("portal-ride");
        PhysicsWorld.enabled = true;
        PhysicsWorld.frameStep = FRAME;
        PhysicsWorld.substeps = 4;
        PhysicsWorld.solverIterations = 16;
        PhysicsWorld.PhysicsContactCallback = RouteContact;
        road = Material("ROAD");
        ground = physics_test::Floor(100, 0, uint16_t(road), uint16_t(road));
        PhysicsWorld.AddInstance(Place(Mesh("Course", ground.get(), 0), VECTOR(0, 0, 0)));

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
    // A static mesh entity over a tree the test owns.
    int Mesh(const char* name, SPATIALTREE* tree, float radius)
    {
        int e = AddEntity(name, COLLISION_TRIMESH, radius, VECTOR(0, 0, 0), ENTITY_STATIC);
        EntityArray[e]->tree = tree;
        return e;
    }
    // The ball placed at a point over the floor, rolling at a velocity.
    void Roll(const VECTOR& from, const VECTOR& velocity)
    {
        player.checkPointPosition = from;
        player.ResetCheckPoint();
        player.physics->EnableBody(0); // a new body rests until woken
        player.physics->SetLinearVelocity(velocity, 0);
    }
    void Frame()
    {
        PhysicsWorld.Update(FRAME);
        player.Update(FRAME);
    }

    FAN_HOST game;
    PLAYER player;
    int road = -1;
    physics_test::TREE ground, pad;
    std::vector<int> materials;
};

TEST_F(PortalRide, APortalsPadCarriesTheBallToTheDestinationItNamesAndItRollsOnFromThere)
{
    int tele = Material("TELE_A");
    pad = physics_test::Floor(PAD_HALF, PAD_HEIGHT, uint16_t(tele), uint16_t(tele));
    INSTANCE* portal = Place(Mesh("PORTAL", pad.get(), PAD_RADIUS), VECTOR(0, 0, 20));
    PhysicsWorld.AddInstance(portal);
    game.portals.push_back(portal);
    TELEPORT destination;
    std::snprintf(destination.name, sizeof destination.name, "TELE_A");
    destination.position = VECTOR(30, 1.5f, -40);
    game.teleport = &destination;

    // Before play begins the handling leaves the ball alone, so it rolls
    // on as it was pushed; the portal's sequences run all the same.
    game.state = GAME_STATE_PLAY_REQUESTED;
    Roll(VECTOR(0, 1, 8), VECTOR(0, 0, 8));
    std::vector<int> seen;
    int frames = 0;
    for (; frames < 600 && !(player.state == PLAYER_ROLLING && player.BallPosition().x > 20); ++frames) {
        Frame();
        if (seen.empty() || seen.back() != player.state) seen.push_back(player.state);
    }
    // Drawn in, carried, and rolling again within a couple of seconds.
    EXPECT_EQ(seen, (std::vector<int>{PLAYER_ROLLING, PLAYER_PORTAL_CAPTURED, PLAYER_TELEPORTING, PLAYER_ROLLING}));
    EXPECT_EQ(player.teleport, &destination);
    EXPECT_LT(frames, 240);
    VECTOR at = player.BallPosition();
    EXPECT_NEAR(at.x, 30, 0.1f);
    EXPECT_NEAR(at.z, -40, 0.1f);
    EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), SOUND_TELEPORT), 1);

    // On the floor at the destination, falling again under gravity.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(player.state, PLAYER_ROLLING);
    EXPECT_NEAR(player.BallPosition().y, BALL_RADIUS, 0.1f);
    EXPECT_NEAR(player.BallPosition().z, -40, 1.0f);
}

TEST_F(PortalRide, ASuckingFanPullsTheBallAlongItsAxisTowardsItAndLetsGoOutsideItsZone)
{
    // A fan at z = 30 facing back down -z: its zone reaches 20 units back
    // along the course towards the ball.
    INSTANCE* fan = Place(AddEntity("SUCK_50_20", COLLISION_NONE, 0, VECTOR(0, 0, 0), 0), VECTOR(0, 1, 30));
    fan->SetRot(VECTOR(0, float(M_PI), 0), 0);
    fan->UpdateMatrices();
    ASSERT_NE(game.fans.Add(fan), nullptr);

    // Resting inside the zone: pulled towards the fan once the placement's
    // first second of holding still is over.
    Roll(VECTOR(0, 1, 15), VECTOR(0, 0, 0));
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_GT(player.LinearVelocity().z, 1.0f);
    EXPECT_GT(player.BallPosition().z, 15.2f);

    // Resting beside the zone: left alone.
    Roll(VECTOR(20, 1, 15), VECTOR(0, 0, 0));
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_NEAR(player.LinearVelocity().z, 0.0f, 0.05f);
    EXPECT_NEAR(player.BallPosition().z, 15.0f, 0.05f);
}

} // namespace
