// A player's ball in a real physics world: placement on the floor under a
// check point, and contacts with the special surfaces and a gate.
#include "tests/core/FatalText.h"
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "core/AppWindow.h"
#include "core/Config.h"
#include "game/settings/SpecialConfig.h"
#include "input/Controller.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "game/settings/GameConfig.h"
#include "render/Entity.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using player_test::FAKE_HOST;

constexpr float FLOOR_TOP = 0.0f;
constexpr float BALL_RADIUS = 0.5f;

class PlayerPhysics : public ::testing::Test, protected player_test::PHYSICS_SCENE {
protected:
    void SetUp() override
    {
        Open("player-physics");
        // A static box whose top is the floor.
        int floor = AddEntity("FLOOR", COLLISION_BOX, 0, VECTOR(200, 2, 200), ENTITY_STATIC);
        floorInstance = Place(floor, VECTOR(0, FLOOR_TOP - 1, 0));
        PhysicsWorld.AddInstance(floorInstance);
        player.host = &game;
        player.number = 0;
        player.ball.AddLOD(AddEntity("BALL", COLLISION_SPHERE, BALL_RADIUS, VECTOR(0, 0, 0), 0), 0);
        player.ball.collisionKind = 2; // as the level set-up gives it
    }
    void TearDown() override
    {
        PhysicsShutdown();
        player.physics = nullptr;
        player.ball.Clear();
        Close();
    }
    // A contact of the ball with a surface of the named material, its
    // plane facing up.
    void Touch(const char* surface, INSTANCE* other = nullptr, const VECTOR& point = VECTOR(0, 0, 0))
    {
        MATERIAL material;
        std::snprintf(material.name, sizeof material.name, "%s", surface);
        dContact c{};
        c.surface.mu = 0.5;
        c.surface.bounce = 0.7;
        c.surface.bounce_vel = 3;
        PHYSICS_CONTACT contact;
        contact.contact = &c;
        contact.material = &material;
        contact.otherInstance = other ? other : floorInstance;
        contact.plane.normal = VECTOR(0, 1, 0);
        contact.point = point;
        player.ImpactHandler(&contact);
        lastContact = c;
        lastNoJoint = contact.noJoint;
    }

    INSTANCE* floorInstance = nullptr;
    FAKE_HOST game;
    PLAYER player;
    dContact lastContact{};
    bool lastNoJoint = false;
};

TEST_F(PlayerPhysics, TheCheckPointFindsTheFloorWithinThirtyUnitsBelow)
{
    player.checkPointPosition = VECTOR(3, FLOOR_TOP + 29.9f, 4);
    player.ResetCheckPoint();
    EXPECT_NEAR(player.checkPointPosition.y, FLOOR_TOP + BALL_RADIUS, 1e-3f);
    EXPECT_NEAR(player.BallPosition().y, FLOOR_TOP + BALL_RADIUS, 1e-3f);
    EXPECT_EQ(player.state, PLAYER_ROLLING);
    EXPECT_FLOAT_EQ(player.health, 1.0f);
    EXPECT_FLOAT_EQ(player.shownHealth, 0.0f); // the HUD's bar refills

    // The ball placed before is no floor for the next placement.
    player.checkPointPosition = VECTOR(3, FLOOR_TOP + 2, 4);
    player.ResetCheckPoint();
    EXPECT_NEAR(player.checkPointPosition.y, FLOOR_TOP + BALL_RADIUS, 1e-3f);

    player.checkPointPosition = VECTOR(3, FLOOR_TOP + 30.5f, 4);
    EXPECT_EQ(Fatal([&] { player.ResetCheckPoint(); }), "PLAYER::ResetCheckPoint, Unable to locate floor");
}

TEST_F(PlayerPhysics, ARespawnPutsTheTakenPickupsBack)
{
    PICKUP_LIST pickups;
    game.pickups = &pickups;
    pickups.Add(Place(AddEntity("CASH", COLLISION_SPHERE, 1, VECTOR(0, 0, 0), 0), VECTOR(5, 1, 5)));
    pickups.Add(Place(AddEntity("TIME", COLLISION_SPHERE, 1, VECTOR(0, 0, 0), 0), VECTOR(9, 1, 5)));
    ASSERT_EQ(pickups.Count(), 2);
    pickups[0].state = PICKUP_COLLECTED;
    pickups[1].state = PICKUP_GONE;
    player.checkPointPosition = VECTOR(0, FLOOR_TOP + 2, 0);
    player.ResetCheckPoint();
    EXPECT_EQ(pickups[0].state, PICKUP_WAITING);
    EXPECT_EQ(pickups[1].state, PICKUP_WAITING);
    game.pickups = nullptr;
}

// The designer's keys on the number row: each acts once per press, only
// with the debug switch, and the save lands beside the per-user settings.
TEST_F(PlayerPhysics, TheSpecialsKeysPlaceSaveAndReloadOnlyWithTheDebugSwitch)
{
    enum { K5 = 0x06, K6 = 0x07, K7 = 0x08, K8 = 0x09, K9 = 0x0A, K0 = 0x0B };
    KEYBOARD keyboard{platform::DIDEVICEINSTANCEA{}};
    KEYBOARD* savedKeyboard = CurrentKeyboard;
    CurrentKeyboard = &keyboard;
    SPECIAL_CONFIG* savedSpecials = SpecialConfig;
    const std::filesystem::path installed = std::filesystem::current_path() / "Special.ini";
    const bool installedBefore = std::filesystem::exists(installed);
    SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
    PICKUP_LIST pickups;
    game.pickups = &pickups;
    game.theme = 2;
    game.level = 1; // record 13, "Theme03b"
    const int record = 2 * 6 + 1;
    const int before = SpecialConfig->records[record].positions.count;
    player.checkPointPosition = VECTOR(3, FLOOR_TOP + 2, 4);
    player.ResetCheckPoint();
    game.paused = true; // the keys come before the pause test

    // A press held for two frames: the game's mark keeps it to one action.
    auto press = [&](int key) {
        keyboard.keys[key] = 0x80;
        player.Update(0.1f);
        player.Update(0.1f);
        keyboard.keys[key] = 0;
        player.Update(0.1f);
    };
    auto placed = [&] { return SpecialConfig->records[record].positions.count - before; };

    DebugMenuKeys = false;
    press(K5);
    press(K0);
    EXPECT_EQ(placed(), 0) << "without the debug switch the keys do nothing";
    EXPECT_TRUE(player.pickupsEnabled);

    DebugMenuKeys = true;
    keyboard.keys[0x1D] = 0x80; // Ctrl+5 is the debug menu's
    press(K5);
    keyboard.keys[0x1D] = 0;
    EXPECT_EQ(placed(), 0);
    press(K5);
    press(K5);
    press(K5);
    ASSERT_EQ(placed(), 3);
    EXPECT_EQ(pickups.Count(), 3);
    const VECTOR at = SpecialConfig->records[record].positions[before];
    EXPECT_NEAR(at.x, 3.0f, 1e-3f);
    EXPECT_NEAR(at.z, 4.0f, 1e-3f);
    EXPECT_EQ(pickups[2].kind, PICKUP_SPECIAL);
    EXPECT_EQ(pickups[2].specialIndex, before + 2);
    press(K6);
    EXPECT_EQ(placed(), 2);
    EXPECT_EQ(pickups.Count(), 2);

    press(K8);
    const std::filesystem::path saved = folder / "Special.ini";
    ASSERT_TRUE(std::filesystem::exists(saved));
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Theme03b]"), std::string::npos) << text;
    EXPECT_NE(text.find("NumberOfSpecials=" + std::to_string(before + 2)), std::string::npos) << text;
    EXPECT_EQ(std::filesystem::exists(installed), installedBefore) << "the installation's copy is never written";

    press(K7);
    EXPECT_EQ(SpecialConfig->records[record].positions.count, 0);
    EXPECT_EQ(pickups.Count(), 0);
    press(K9); // back to what was saved
    EXPECT_EQ(placed(), 2);
    EXPECT_EQ(pickups.Count(), before + 2);

    press(K0);
    EXPECT_FALSE(player.pickupsEnabled);
    press(K0);
    EXPECT_TRUE(player.pickupsEnabled);

    DebugMenuKeys = false;
    game.pickups = nullptr;
    pickups.Free();
    delete SpecialConfig;
    SpecialConfig = savedSpecials;
    CurrentKeyboard = savedKeyboard;
}

TEST_F(PlayerPhysics, SurfacesActOncePerEntryAndNoContactBounces)
{
    player.checkPointPosition = VECTOR(0, FLOOR_TOP + 1, 0);
    player.ResetCheckPoint();
    auto speed = [&] { return player.LinearVelocity().z; };
    float before = speed();
    // The strip, the road at its edge and a rail in the frame's steps: one
    // kick along the heading.
    for (const char* surface : {"SPEED01", "ROAD", "SPEED01", "", "SPEED01"}) Touch(surface);
    player.RearmSurfaces();
    Touch("SPEED01");
    EXPECT_NEAR(speed() - before, 20.0f, 1e-3f);
    EXPECT_EQ(lastContact.surface.bounce, 0);
    EXPECT_TRUE(player.grounded);
    // A frame in the air keeps it spent; a frame on the road alone arms it.
    player.RearmSurfaces();
    player.RearmSurfaces();
    Touch("SPEED01");
    EXPECT_NEAR(speed() - before, 20.0f, 1e-3f);
    player.RearmSurfaces();
    Touch("ROAD");
    player.RearmSurfaces();
    Touch("SPEED01");
    EXPECT_NEAR(speed() - before, 40.0f, 1e-3f);

    // The brake and the bump the same way: once in a frame of mixed
    // contacts, again after a frame off them.
    auto rising = [&] { return player.LinearVelocity().y; };
    float brakeBefore = speed(), bumpBefore = rising();
    for (const char* surface : {"BRAKE01", "ROAD", "BUMP3", "", "BRAKE01", "BUMP3", "ROAD", "BUMP3"}) Touch(surface);
    player.RearmSurfaces();
    EXPECT_NEAR(speed() - brakeBefore, -15.0f, 1e-3f);
    EXPECT_NEAR(rising() - bumpBefore, 3.0f, 1e-3f);
    Touch("ROAD");
    player.RearmSurfaces();
    Touch("BRAKE01");
    Touch("BUMP3");
    EXPECT_NEAR(speed() - brakeBefore, -30.0f, 1e-3f);
    EXPECT_NEAR(rising() - bumpBefore, 6.0f, 1e-3f);

    Touch("MAG_ROAD");
    EXPECT_EQ(lastContact.surface.bounce_vel, 0);
    Touch("GOAL");
    EXPECT_TRUE(player.onGoal);
    EXPECT_TRUE(lastNoJoint);
    Touch("OUT_FLOOR");
    EXPECT_EQ(player.state, PLAYER_LOST);
    EXPECT_TRUE(player.fell);
}

TEST_F(PlayerPhysics, AGateInOrderBecomesTheCheckPointFacingItsYawOnly)
{
    INSTANCE* gate = Place(AddEntity("GATE01", COLLISION_NONE, 0, VECTOR(0, 0, 0), 0), VECTOR(5, 2, 9));
    gate->SetRot(VECTOR(0.3f, 1.2f, 0.4f), 0);
    game.gates.Add(gate);
    player.checkPointPosition = VECTOR(0, FLOOR_TOP + 1, 0);
    player.ResetCheckPoint();
    player.levelClock = 12.5f;
    Touch("GATE", gate);
    EXPECT_TRUE(lastNoJoint);
    EXPECT_TRUE(player.checkPointReached);
    EXPECT_FLOAT_EQ(player.checkPointPosition.x, 5);
    EXPECT_FLOAT_EQ(player.checkPointPosition.z, 9);
    EXPECT_FLOAT_EQ(player.checkPointRotation.x, 0);
    EXPECT_FLOAT_EQ(player.checkPointRotation.y, 1.2f);
    EXPECT_FLOAT_EQ(player.checkPointRotation.z, 0);
    EXPECT_FLOAT_EQ(player.checkPointClock, 12.5f);
    EXPECT_TRUE(game.gates.AllActivated());
    game.gates.Free();
}

TEST_F(PlayerPhysics, APortalTouchedNearItsMiddleTeleportsOnceHalfWayThroughTheSecond)
{
    TELEPORT destination;
    std::snprintf(destination.name, sizeof destination.name, "TELE_A");
    destination.position = VECTOR(40, FLOOR_TOP + BALL_RADIUS, 7);
    game.teleport = &destination;
    INSTANCE* portal = Place(AddEntity("PORTAL01", COLLISION_NONE, 4, VECTOR(0, 0, 0), 0), VECTOR(10, 0, 0));
    game.portals.push_back(portal);
    player.checkPointPosition = VECTOR(0, FLOOR_TOP + 1, 0);
    player.ResetCheckPoint();

    Touch("TELE_A", portal, VECTOR(12.5f, 0, 0)); // beyond 0.6 of the portal's radius of 4
    EXPECT_EQ(player.state, PLAYER_ROLLING);
    Touch("TELE_A", portal, VECTOR(11, 0, 0));
    EXPECT_EQ(player.state, PLAYER_TELEPORTING);
    EXPECT_EQ(player.teleport, &destination);
    EXPECT_EQ(game.sounds, std::vector<int>{SOUND_TELEPORT});
    EXPECT_FALSE(player.teleportArmed);
    Touch("ROAD"); // any other surface re-arms only outside the teleport
    EXPECT_FALSE(player.teleportArmed);

    // Moved on the frame that passes 0.5 s, and rolling again after 1 s.
    for (float t = 0.1f; t < 0.45f; t += 0.1f) {
        player.Update(0.1f);
        EXPECT_LT(player.BallPosition().x, 1.0f) << t;
    }
    player.Update(0.1f);
    EXPECT_NEAR(player.BallPosition().x, 40.0f, 0.5f);
    for (int i = 0; i < 6; ++i) player.Update(0.1f);
    EXPECT_EQ(player.state, PLAYER_ROLLING);
    Touch("ROAD");
    EXPECT_TRUE(player.teleportArmed);
}

// A goal that drew the ball in goes with its level: the next placement
// (after the level is released or not) reads nothing of it, in the intro
// or after.
TEST_F(PlayerPhysics, AGoalFreedWithItsLevelIsNotReadByTheNextRun)
{
    game.state = GAME_STATE_PLAY_REQUESTED; // no handling: the goal alone moves the ball
    INSTANCE* portal = Place(AddEntity("PORTAL01", COLLISION_NONE, 4, VECTOR(0, 0, 0), 0), VECTOR(60, 0, 0));
    TELEPORT destination;
    const int ballEntity = player.ball.nodes[0]->entity;
    for (bool released : {false, true}) {
        auto* goal = new INSTANCE();
        goal->AddLOD(AddEntity("GOAL", COLLISION_NONE, 3, VECTOR(0, 0, 0), 0), 0);
        goal->SetPos(VECTOR(0, FLOOR_TOP, 0), 0);
        game.goals = {goal};
        player.PlaceAtStart();
        player.state = PLAYER_ROLLING;
        player.Update(0.1f);
        ASSERT_EQ(player.state, PLAYER_GOAL_CAPTURED) << released;
        ASSERT_EQ(player.capturedGoal, goal);
        player.Update(0.1f);
        player.capturedPortal = portal;
        player.teleport = &destination;

        // The level goes, its goal and its world with it; or a new level
        // is placed over it without a release.
        game.goals.clear();
        delete goal;
        if (released) {
            player.Release();
            EXPECT_EQ(player.capturedGoal, nullptr);
            EXPECT_EQ(player.capturedPortal, nullptr);
            EXPECT_EQ(player.physics, nullptr);
            PhysicsShutdown();
            PhysicsInit();
            PhysicsWorld.AddInstance(floorInstance);
            player.ball.AddLOD(ballEntity, 0);
            player.ball.collisionKind = 2;
        }
        player.PlaceAtStart();
        EXPECT_EQ(player.capturedGoal, nullptr);
        EXPECT_EQ(player.capturedPortal, nullptr);
        EXPECT_EQ(player.teleport, nullptr);
        EXPECT_EQ(player.state, PLAYER_START);
        for (int i = 0; i < 5; ++i) player.Update(0.1f);
        player.SetAnimState(PLAYER_ROLLING);
        for (int i = 0; i < 5; ++i) player.Update(0.1f);
        EXPECT_EQ(player.state, PLAYER_ROLLING) << released;
    }
}

} // namespace
