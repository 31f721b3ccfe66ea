// The weapons in a real physics world: players' balls on a floor, the
// projectile pool, each weapon's launch, flight, hits and blasts, the
// target lock and the players' weapon controls.
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "core/Config.h"
#include "core/Memory.h"
#include "game/defs/CollisionKinds.h"
#include "game/objects/EntityNames.h"
#include "game/objects/Pickups.h"
#include "game/player/Weapons.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float BALL_RADIUS = 1.0f;
constexpr float GROUND = BALL_RADIUS; // a ball's centre resting on the floor
constexpr float HEALTH_SCALE = 1.1111112f;

struct WEAPONS_HOST : player_test::FAKE_HOST {
    WEAPONS* weapons = nullptr;
    PICKUP_LIST* pickups = nullptr;
    WEAPONS* Weapons() override { return weapons; }
    PICKUP* FindPickup(const INSTANCE* instance) override { return pickups ? pickups->Find(instance) : nullptr; }
    // Loops play on channel 7 until stopped.
    std::vector<int> stopped;
    int PlaySound(int sample, float volume, bool loop) override
    {
        FAKE_HOST::PlaySound(sample, volume, loop);
        return loop ? LOOP_CHANNEL : -1;
    }
    void StopChannel(int channel) override { stopped.push_back(channel); }
    static constexpr int LOOP_CHANNEL = 7;
};

class WeaponsWorld : public ::testing::Test, protected player_test::PHYSICS_SCENE {
protected:
    void SetUp() override
    {
        Current = this;
        Open("weapons");
        SaveData.weapons = 1;
        // The weapon models, one after another as a bank holds them.
        const char* names[] = {"EMP",  "Rocket",       "ShieldRings",   "DeathDisc", "Mine",
                               "energycharge", "DeformCharge", "MatterGrenade", "RepelRings"};
        for (const char* name : names) {
            int e = AddEntity(name, COLLISION_SPHERE, 0.3f, VECTOR(0.6f, 0.3f, 0.6f), 0);
            if (bank.firstEntity < 0) bank.firstEntity = e;
            ++bank.entityCount;
        }
        pickupModels.firstEntity = AddEntity("Cash02", COLLISION_SPHERE, 0.6f, VECTOR(0, 0, 0), 0);
        pickupModels.entityCount = 1;
        ballEntity = AddEntity("BALL", COLLISION_SPHERE, BALL_RADIUS, VECTOR(0, 0, 0), 0);
        // Two plates of the ball's shell that come off as pieces.
        ENTITY* ballModel = EntityArray[ballEntity];
        ballModel->childCount = 2;
        ballModel->children = static_cast<int32_t*>(Malloc(2 * int(sizeof(int32_t))));
        for (int i = 0; i < 2; ++i) {
            int plate = AddEntity(i == 0 ? "Part01" : "Part02", COLLISION_NONE, 0, VECTOR(0, 0, 0), ENTITY_STATIC);
            EntityArray[plate]->bounds.Set(VECTOR(-0.2f, -0.2f, -0.05f), VECTOR(0.2f, 0.2f, 0.05f));
            ballModel->children[i] = plate;
        }
        floorEntity = AddEntity("FLOOR", COLLISION_BOX, 0, VECTOR(400, 2, 400), ENTITY_STATIC);

        PhysicsWorld.PhysicsContactCallback = Dispatch;
        // One step a frame, whatever an earlier test left carried over.
        PhysicsWorld.frameStep = FRAME;
        PhysicsWorld.substeps = 1;
        PhysicsAccumulator = 0;
        floor.AddLOD(floorEntity, 0);
        floor.SetPos(VECTOR(0, -1, 0), 0);
        PhysicsWorld.AddInstance(&floor);
        game.multiplayer = true;
        game.type = GAME_TYPE_MULTIPLAYER;
        game.weapons = &weapons;
        game.pickups = &pickups;
        game.record.objectLimitHeight = -50.0f;
        pickups.models = &pickupModels;
        weapons.Use(&game, &bank);
    }
    void TearDown() override
    {
        weapons.Free();
        pickups.Free();
        for (PLAYER& p : players) p.pieces.Clear();
        PhysicsShutdown();
        for (PLAYER& p : players) {
            p.physics = nullptr;
            p.ball.Clear();
        }
        floor.Clear();
        bank.firstEntity = pickupModels.firstEntity = -1;
        bank.entityCount = pickupModels.entityCount = 0;
        Close();
        Current = nullptr;
    }

    // Player i's ball at rest at (x, y, z), facing +z.
    PLAYER& AddPlayer(int i, float x, float z, float y = GROUND)
    {
        PLAYER& p = players[i];
        p.host = &game;
        p.number = i;
        p.active = true;
        p.state = PLAYER_ROLLING;
        p.ballRadius = BALL_RADIUS;
        p.ball.AddLOD(ballEntity, 0);
        p.ball.collisionKind = KIND_PLAYER_BALL;
        p.ball.SetPos(VECTOR(x, y, z), 0);
        p.physics = PhysicsWorld.AddInstance(&p.ball);
        p.physics->EnableBody(0); // rolling, as in play
        p.pieces.Build(&p.ball);
        game.players[i] = &p;
        return p;
    }

    static void Dispatch(INSTANCE* self, int part, INSTANCE*, int, PHYSICS_CONTACT* contact)
    {
        WeaponsWorld& w = *Current;
        if (self->collisionKind == KIND_PROJECTILE) w.weapons.ImpactHandler(self, part, contact);
        if (self->collisionKind == KIND_PLAYER_BALL)
            for (PLAYER& p : w.players)
                if (&p.ball == self) p.ImpactHandler(&w.game, contact);
    }

    // One frame: the world's step, then the weapons' update.
    void Frame()
    {
        PhysicsWorld.Update(FRAME);
        weapons.Update(FRAME);
        for (PLAYER& p : players) p.impactCooldown = 0;
    }
    // Frames until slot is free again, at most seconds' worth: the time taken.
    float RunUntilFree(int slot, float seconds)
    {
        float t = 0;
        while (t < seconds && weapons.Slot(slot)->state != PROJECTILE_FREE) {
            Frame();
            t += FRAME;
        }
        return t;
    }
    int FireAndLaunch(int type, int player)
    {
        int slot = weapons.Fire(type, player);
        if (slot >= 0) weapons.Launch(slot);
        return slot;
    }

    static WeaponsWorld* Current;
    int ballEntity = -1, floorEntity = -1;
    ENTITY_BANK bank, pickupModels;
    INSTANCE floor;
    WEAPONS_HOST game;
    WEAPONS weapons;
    PICKUP_LIST pickups;
    PLAYER players[4];
};

WeaponsWorld* WeaponsWorld::Current = nullptr;

// The points panels of one kind (weapon hits unless told) on a player's list, in order.
std::vector<int> Panels(const PLAYER& p, int kind = STUNT_WEAPONS_HIT)
{
    std::vector<int> amounts;
    for (STUNT* s : p.stunts.stunts)
        if (auto* panel = dynamic_cast<MULTIPLAYER*>(s); panel && panel->kind == kind)
            amounts.push_back(panel->amount);
    return amounts;
}

TEST_F(WeaponsWorld, FortySlotsThenExhaustedThenTheFreedSlotIsReused)
{
    AddPlayer(0, 0, 0);
    PLAYER& other = AddPlayer(1, 30, 0);
    int objects = 0;
    for (int i = 0; i < PhysicsWorld.objects.count; ++i) objects += PhysicsWorld.objects[i] != nullptr;
    for (int i = 0; i < PROJECTILE_SLOTS; ++i) ASSERT_EQ(weapons.Fire(WEAPON_ROCKET, 0), i);
    EXPECT_EQ(players[0].readiedProjectile, PROJECTILE_SLOTS - 1);
    players[0].readiedProjectile = -1;
    EXPECT_EQ(weapons.Fire(WEAPON_ROCKET, 0), -1);
    EXPECT_EQ(players[0].readiedProjectile, -1); // a full pool readies nothing
    EXPECT_EQ(weapons.ActiveCount(), PROJECTILE_SLOTS);

    weapons.FreeSlot(17);
    other.target = 0;
    EXPECT_EQ(weapons.Fire(WEAPON_MINE, 1), 17);
    const PROJECTILE* reused = weapons.Slot(17);
    EXPECT_EQ(reused->type, WEAPON_MINE);
    EXPECT_EQ(reused->owner, 1);
    EXPECT_EQ(reused->target, 0);
    EXPECT_FLOAT_EQ(reused->damage, 0.4f);
    EXPECT_EQ(reused->bounces, 0);
    EXPECT_EQ(NodeEntity(&reused->instance, 0)->collisionType, COLLISION_BOX);
    EXPECT_EQ(reused->physics->collisionMask, 1u);

    weapons.Clear();
    EXPECT_EQ(weapons.ActiveCount(), 0);
    int after = 0;
    for (int i = 0; i < PhysicsWorld.objects.count; ++i) after += PhysicsWorld.objects[i] != nullptr;
    EXPECT_EQ(after, objects); // every body went with its slot
    EXPECT_EQ(weapons.Fire(WEAPON_EMP, 0), 0);
}

TEST_F(WeaponsWorld, NothingIsUsedWithWeaponsOffOrOutsideThePool)
{
    AddPlayer(0, 0, 0);
    EXPECT_EQ(weapons.Fire(0, 0), -1);
    EXPECT_EQ(weapons.Fire(WEAPON_TYPE_LAST + 1, 0), -1);
    EXPECT_EQ(weapons.Fire(WEAPON_ROCKET, 3), -1); // no such player
    EXPECT_EQ(weapons.Slot(-1), nullptr);
    EXPECT_EQ(weapons.Slot(PROJECTILE_SLOTS), nullptr);
    weapons.FreeSlot(PROJECTILE_SLOTS + 5);
    EXPECT_FALSE(weapons.Launch(-3));
    EXPECT_FALSE(weapons.Launch(0)); // slot 0 is free, not readied

    weapons.Load(&game, false); // the weapons option off: no models, no slots
    EXPECT_FALSE(weapons.Enabled());
    EXPECT_EQ(weapons.Fire(WEAPON_ROCKET, 0), -1);
    EXPECT_EQ(weapons.FindTarget(0), -1);
    EXPECT_EQ(weapons.ActiveCount(), 0);
}

TEST_F(WeaponsWorld, TheBlindKeepsItsSlotAndTheDamageTheSlotLastHeld)
{
    AddPlayer(0, 0, 0);
    PLAYER& other = AddPlayer(1, 10, 0);
    ASSERT_EQ(weapons.Fire(WEAPON_DEATH_DISC, 0), 0);
    weapons.FreeSlot(0);
    ASSERT_EQ(FireAndLaunch(WEAPON_BLIND, 0), 0);
    EXPECT_FLOAT_EQ(weapons.Slot(0)->damage, 0.18f);
    EXPECT_FALSE(weapons.Slot(0)->hasModel);
    EXPECT_EQ(weapons.Slot(0)->physics, nullptr);
    EXPECT_FLOAT_EQ(other.weaponTimer[2], 10.5f);
    EXPECT_FLOAT_EQ(players[0].weaponTimer[2], 0.0f);
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(weapons.Slot(0)->state, PROJECTILE_FLYING);
}

// Each type's answer to its contacts with the level: on which step of
// contact (two reports a step) it bursts; 0 for none within the four tried.
TEST_F(WeaponsWorld, EachTypeBurstsOnItsCountedContact)
{
    AddPlayer(0, 0, 0);
    struct CASE {
        int type;
        int burstsOnContact;
    };
    const CASE cases[] = {
        {WEAPON_EMP, 1},          {WEAPON_ROCKET, 1},     {WEAPON_ENERGY_CHARGE, 1}, {WEAPON_DEFORM_CHARGE, 1},
        {WEAPON_DEATH_DISC, 3},   {WEAPON_MATTER_GRENADE, 3}, {WEAPON_MINE, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        int slot = FireAndLaunch(c.type, 0);
        ASSERT_GE(slot, 0);
        PROJECTILE& p = *weapons.Slot(slot);
        int burst = 0;
        for (int contact = 1; contact <= 4 && !burst; ++contact) {
            PHYSICS_CONTACT hit;
            hit.otherInstance = &floor;
            hit.point = p.position - VECTOR(0, 0.3f, 0);
            hit.plane.Set(hit.point, VECTOR(0, 1, 0));
            // Two reports in one step count once.
            weapons.ImpactHandler(&p.instance, 0, &hit);
            weapons.ImpactHandler(&p.instance, 0, &hit);
            if (p.state == PROJECTILE_EXPLODING) burst = contact;
            weapons.Update(FRAME);
        }
        EXPECT_EQ(burst, c.burstsOnContact);
        if (burst) {
            EXPECT_EQ(p.state, PROJECTILE_FREE);
        }
        weapons.Clear();
    }
}

TEST_F(WeaponsWorld, ProjectilesEndByAgeAsTheirTypeSays)
{
    AddPlayer(0, 0, 0);
    struct CASE {
        int type;
        float lastSecond; // still flying at this age, gone a moment later
    };
    const CASE cases[] = {{WEAPON_EMP, 20}, {WEAPON_ROCKET, 15}, {WEAPON_DEATH_DISC, 15}, {WEAPON_MINE, 9},
                          {WEAPON_ENERGY_CHARGE, 13}, {WEAPON_DEFORM_CHARGE, 12}, {WEAPON_MATTER_GRENADE, 13}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        int slot = FireAndLaunch(c.type, 0);
        weapons.Update(c.lastSecond - 0.01f);
        EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FLYING);
        weapons.Update(0.02f);
        EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FREE);
    }
}

// Player 0 fires along +z at player 1 standing ahead; what the hit does:
// whether it strikes hard enough to dent the ball (the homing EMP climbs to
// its aim above the centre and strikes glancingly), and the deform charge
// sheds the shell and sets it wobbling.
TEST_F(WeaponsWorld, EachWeaponFliesHitsTheBallAheadAndScores)
{
    struct CASE {
        int type;
        int points;
        float damage;
        float PLAYER::*timer; // the effect on the victim, null none
        float seconds;
        bool dents;
    };
    const CASE cases[] = {
        {WEAPON_EMP, 25, 0.2f, nullptr, 0, false},
        {WEAPON_ROCKET, 15, 0.14f, nullptr, 0, true},
        {WEAPON_DEATH_DISC, 35, 0.18f, nullptr, 0, true},
        {WEAPON_ENERGY_CHARGE, 10, 0.04f, nullptr, 0, true},
        {WEAPON_DEFORM_CHARGE, 10, 0.04f, &PLAYER::wobbleTimer, 12, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.type);
        PLAYER& shooter = AddPlayer(0, 0, 0);
        PLAYER& victim = AddPlayer(1, 0, 25);
        victim.weapon = WEAPON_ROCKET;
        victim.ammunition = 4;
        int slot = FireAndLaunch(c.type, 0);
        ASSERT_GE(slot, 0);
        float t = RunUntilFree(slot, 3.0f);
        EXPECT_LT(t, 1.5f);
        EXPECT_NEAR(victim.health, 1.0f - c.damage / HEALTH_SCALE, 1e-4f);
        EXPECT_EQ(shooter.score, c.points);
        EXPECT_GT(victim.LinearVelocity().z, 0.5f); // pushed on along the shot
        if (c.timer) {
            EXPECT_FLOAT_EQ(victim.*c.timer, c.seconds);
        }
        bool disarms = c.type == WEAPON_ENERGY_CHARGE || c.type == WEAPON_DEFORM_CHARGE;
        EXPECT_EQ(victim.ammunition, disarms ? 0 : 4);
        EXPECT_EQ(Panels(shooter), std::vector<int>{c.points});
        EXPECT_EQ(victim.pieces.impacts.size(), c.dents ? 1u : 0u);
        EXPECT_EQ(victim.pieces.AnyAttached(), c.type != WEAPON_DEFORM_CHARGE);
        weapons.Clear();
        for (PLAYER& p : players) {
            p.pieces.Clear();
            p.stunts.Clear();
        }
        PhysicsShutdown();
        PhysicsInit();
        PhysicsWorld.PhysicsContactCallback = Dispatch;
        PhysicsWorld.AddInstance(&floor);
        for (PLAYER& p : players) {
            p.physics = nullptr;
            p.ball.Clear();
            p.health = 1.0f;
            p.score = 0;
            p.wobbleTimer = 0;
        }
    }
}

// A direct hit by its speed: a piece comes off only above 14; every hit scores.
TEST_F(WeaponsWorld, OnlyAHitFasterThanFourteenDentsTheBall)
{
    PLAYER& shooter = AddPlayer(0, -30, 0);
    PLAYER& victim = AddPlayer(1, 0, 0);
    struct CASE {
        float speed;
        bool dents;
    };
    const CASE cases[] = {{5, false}, {14, false}, {14.5f, true}, {40, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.speed);
        int slot = FireAndLaunch(WEAPON_ROCKET, 0);
        PHYSICS_CONTACT hit;
        hit.otherInstance = &victim.ball;
        hit.point = victim.BallPosition() - VECTOR(0, 0, BALL_RADIUS);
        hit.plane.Set(hit.point, VECTOR(0, 0, -1));
        hit.normalVelocity = VECTOR(0, 0, c.speed);
        weapons.ImpactHandler(&weapons.Slot(slot)->instance, 0, &hit);
        EXPECT_EQ(victim.pieces.impacts.size(), c.dents ? 1u : 0u);
        EXPECT_EQ(Panels(shooter), std::vector<int>{15});
        weapons.Clear();
        victim.pieces.impacts.clear();
        shooter.stunts.Clear();
    }
}

// The charge touches its victim and then the floor in one step: the victim's
// pieces still come off when it bursts after the step.
TEST_F(WeaponsWorld, ADeformChargeShedsItsVictimsShellWhateverElseItTouchesInTheStep)
{
    AddPlayer(0, -30, 0);
    PLAYER& victim = AddPlayer(1, 0, 0);
    int slot = FireAndLaunch(WEAPON_DEFORM_CHARGE, 0);
    PROJECTILE& charge = *weapons.Slot(slot);
    PHYSICS_CONTACT hit, ground;
    hit.otherInstance = &victim.ball;
    hit.point = victim.BallPosition() - VECTOR(0, 0, BALL_RADIUS);
    hit.plane.Set(hit.point, VECTOR(0, 0, -1));
    ground.otherInstance = &floor;
    ground.plane.Set(VECTOR(0, 0, 0), VECTOR(0, 1, 0));
    weapons.ImpactHandler(&charge.instance, 0, &hit);
    weapons.ImpactHandler(&charge.instance, 0, &ground);
    EXPECT_TRUE(victim.pieces.AnyAttached());
    weapons.Update(FRAME);
    EXPECT_EQ(charge.state, PROJECTILE_FREE);
    EXPECT_FALSE(victim.pieces.AnyAttached());
    EXPECT_FLOAT_EQ(victim.wobbleTimer, 12.0f);
}

TEST_F(WeaponsWorld, AShotMissesABallOffTheLineAndAShieldTakesTheHit)
{
    PLAYER& shooter = AddPlayer(0, 0, 0);
    PLAYER& aside = AddPlayer(1, 6, 25);
    int slot = FireAndLaunch(WEAPON_ROCKET, 0);
    RunUntilFree(slot, 2.0f);
    EXPECT_FLOAT_EQ(aside.health, 1.0f);
    EXPECT_EQ(shooter.score, 0);

    PLAYER& shielded = AddPlayer(2, 0, 25);
    shielded.shieldTimer = 5;
    slot = FireAndLaunch(WEAPON_ROCKET, 0);
    float t = RunUntilFree(slot, 3.0f);
    EXPECT_LT(t, 1.5f); // it still burst on the shield
    EXPECT_FLOAT_EQ(shielded.health, 1.0f);
    EXPECT_EQ(shooter.score, 0);
}

TEST_F(WeaponsWorld, TheEmpHomesOnItsLockedTargetAndFliesStraightWithoutOne)
{
    PLAYER& shooter = AddPlayer(0, 0, 0);
    PLAYER& ahead = AddPlayer(1, 0, 40);
    PLAYER& locked = AddPlayer(2, 12, 30);
    shooter.target = 2;
    int slot = FireAndLaunch(WEAPON_EMP, 0);
    EXPECT_EQ(weapons.Slot(slot)->target, 2);
    RunUntilFree(slot, 4.0f);
    EXPECT_LT(locked.health, 1.0f);
    EXPECT_FLOAT_EQ(ahead.health, 1.0f);
    EXPECT_EQ(shooter.score, 25);

    // A target that has left the level is not followed.
    locked.health = 1.0f;
    locked.active = false;
    slot = FireAndLaunch(WEAPON_EMP, 0);
    RunUntilFree(slot, 4.0f);
    EXPECT_LT(ahead.health, 1.0f);
}

// The blast around a projectile: only the first player in its inner half
// (3 of its 6 units) is blasted: pushed and, unshielded, damaged. A blast on
// a ball's very centre has no direction to push it in.
TEST_F(WeaponsWorld, ABlastPushesAndHurtsTheFirstPlayerInItsInnerHalf)
{
    struct CASE {
        float distance;
        bool shield;
        bool blasted, pushed, hurt;
    };
    const CASE cases[] = {{1.5f, false, true, true, true},    {2.9f, false, true, true, true},
                          {3.2f, false, false, false, false}, {2.0f, true, true, true, false},
                          {0.0f, false, true, false, true}};
    AddPlayer(0, -40, 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.distance);
        PLAYER& near = AddPlayer(1, c.distance, 0);
        near.shieldTimer = c.shield ? 1.0f : 0.0f;
        near.health = 1.0f;
        int slot = weapons.Fire(WEAPON_MINE, 0);
        PROJECTILE& mine = *weapons.Slot(slot);
        mine.points = 45;
        mine.position = near.BallPosition() - VECTOR(c.distance, 0, 0);
        EXPECT_EQ(mine.Blast(), c.blasted);
        EXPECT_EQ(near.LinearVelocity().Length() > 1.0f, c.pushed);
        EXPECT_EQ(near.health < 1.0f, c.hurt);
        EXPECT_FALSE(std::isnan(near.LinearVelocity().x));
        EXPECT_EQ(Panels(players[0]), c.blasted ? std::vector<int>{45} : std::vector<int>{});
        players[0].stunts.Clear();
        weapons.Clear();
        PhysicsWorld.RemoveObject(near.physics);
        near.physics = nullptr;
        near.ball.Clear();
    }
}

TEST_F(WeaponsWorld, AMineWaitsForAPlayerAndCostsItsOwnLayerAQuarter)
{
    PLAYER& layer = AddPlayer(0, 0, 0);
    layer.score = 100;
    int slot = FireAndLaunch(WEAPON_MINE, 0);
    PROJECTILE& mine = *weapons.Slot(slot);
    for (int i = 0; i < 120; ++i) Frame(); // it lands and lies
    EXPECT_EQ(mine.state, PROJECTILE_FLYING);
    PHYSICS_CONTACT touch;
    touch.otherInstance = &layer.ball;
    touch.plane.Set(mine.position, VECTOR(0, 1, 0));
    weapons.ImpactHandler(&mine.instance, 0, &touch);
    EXPECT_EQ(mine.state, PROJECTILE_EXPLODING);
    EXPECT_EQ(layer.score, 88); // less a quarter of 45, truncated
    EXPECT_EQ(Panels(layer), std::vector<int>{-12});
    EXPECT_LT(layer.health, 1.0f);
}

// A mine touched by a ball pushes it from the mine, the rise five times
// over: fully near it, by the bare direction beyond the blast's reach (the
// push is added whatever Attract answers), and not at all from its centre.
TEST_F(WeaponsWorld, AMineTouchedPushesTheBallFromItsCentreWhateverTheDistance)
{
    struct CASE {
        float distance; // from the mine below and behind the ball, along (0.6, 0.8, 0)
        VECTOR push;
    };
    const CASE cases[] = {
        {0.0f, VECTOR(0, 0, 0)},
        {2.0f, VECTOR(6, 40, 0)},   // the inner half: the whole strength of 10
        {4.5f, VECTOR(3, 20, 0)},   // a quarter of the way in: half of it
        {7.0f, VECTOR(0.6f, 4, 0)}, // beyond the blast: the unit direction
    };
    AddPlayer(0, -40, 0);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.distance);
        PLAYER& victim = AddPlayer(1, 0, 0);
        int slot = weapons.Fire(WEAPON_MINE, 0);
        PROJECTILE& mine = *weapons.Slot(slot);
        mine.position = victim.BallPosition() - VECTOR(0.6f, 0.8f, 0) * c.distance;
        PHYSICS_CONTACT touch;
        touch.otherInstance = &victim.ball;
        touch.plane.Set(mine.position, VECTOR(0, 1, 0));
        weapons.ImpactHandler(&mine.instance, 0, &touch);
        EXPECT_EQ(mine.state, PROJECTILE_EXPLODING);
        VECTOR v = victim.LinearVelocity();
        EXPECT_NEAR(v.x, c.push.x, 1e-3f);
        EXPECT_NEAR(v.y, c.push.y, 1e-3f);
        EXPECT_NEAR(v.z, c.push.z, 1e-3f);
        EXPECT_LT(victim.health, 1.0f);
        weapons.Clear();
        PhysicsWorld.RemoveObject(victim.physics);
        victim.physics = nullptr;
        victim.ball.Clear();
    }
}

TEST_F(WeaponsWorld, TheBurstFiresFiveShotsATenthOfASecondInAndEveryThirdAfter)
{
    PLAYER& shooter = AddPlayer(0, 0, 0);
    PLAYER& victim = AddPlayer(1, 0, 12);
    int slot = FireAndLaunch(WEAPON_BURST, 0);
    std::vector<float> shots;
    float t = 0;
    int score = shooter.score;
    while (weapons.Slot(slot)->state != PROJECTILE_FREE && t < 3) {
        weapons.Update(FRAME);
        t += FRAME;
        if (shooter.score != score) shots.push_back(t);
        score = shooter.score;
    }
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_NEAR(shots[0], 0.1f + FRAME, FRAME * 1.01f);
    for (size_t i = 1; i < shots.size(); ++i) EXPECT_NEAR(shots[i] - shots[i - 1], 0.3f, FRAME * 1.01f);
    EXPECT_EQ(shooter.score, 10);
    EXPECT_EQ(Panels(shooter), std::vector<int>(5, 2));
    EXPECT_NEAR(victim.health, 1.0f - 5 * 0.01f / HEALTH_SCALE, 1e-4f);
}

TEST_F(WeaponsWorld, TheTargetIsTheFirstPlayerAheadWithinOneAndAHalfRadiiOfTheLine)
{
    struct CASE {
        VECTOR a, b; // players 1 and 2
        int target;
    };
    const CASE cases[] = {
        {VECTOR(0, GROUND, 50), VECTOR(0, GROUND, 20), 1}, // the first in order, not the nearest
        {VECTOR(0, GROUND, -20), VECTOR(1.4f, GROUND, 30), 2}, // behind; 1.4 radii aside
        {VECTOR(1.6f, GROUND, 20), VECTOR(-5, GROUND, 20), -1}, // 1.6 radii aside; far aside
        {VECTOR(0, GROUND, 1499), VECTOR(0, GROUND, 1502), 1},
    };
    AddPlayer(0, 0, 0);
    for (const CASE& c : cases) {
        AddPlayer(1, c.a.x, c.a.z);
        AddPlayer(2, c.b.x, c.b.z);
        EXPECT_EQ(weapons.FindTarget(0), c.target) << c.a.z << " " << c.b.z;
        for (int i : {1, 2}) {
            PhysicsWorld.RemoveObject(players[i].physics);
            players[i].physics = nullptr;
            players[i].ball.Clear();
        }
    }
}

// What a weapon from a pickup comes with, and what the fire button does.
TEST_F(WeaponsWorld, AWeaponFromAPickupComesWithItsAmmunitionAndFiresIt)
{
    PLAYER& p = AddPlayer(0, 0, 0);
    struct CASE {
        int pending;
        int weapon, ammunition;
    };
    const CASE cases[] = {{WEAPON_EMP, 1, 3},          {WEAPON_ROCKET, 3, 5},        {WEAPON_DEATH_DISC, 5, 5},
                          {WEAPON_MINE, 6, 2},         {WEAPON_BLIND, 2, 1},         {WEAPON_ENERGY_CHARGE, 7, 1},
                          {WEAPON_MATTER_GRENADE, 9, 1}, {WEAPON_REPEL_RINGS, 10, 1}, {57, 0, 0}, {-3, 0, 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.pending);
        p.weapon = p.ammunition = 0;
        p.pendingWeapon = c.pending;
        p.WeaponControls(false, false);
        EXPECT_EQ(p.weapon, c.weapon);
        EXPECT_EQ(p.ammunition, c.ammunition);
        EXPECT_EQ(p.pendingWeapon, 0);
    }

    p.pendingWeapon = WEAPON_ROCKET;
    p.WeaponControls(false, true);
    EXPECT_EQ(p.ammunition, 4);
    EXPECT_EQ(weapons.Slot(p.readiedProjectile)->state, PROJECTILE_FLYING);
    EXPECT_EQ(weapons.Slot(p.readiedProjectile)->type, WEAPON_ROCKET);
    p.ammunition = 0;
    p.WeaponControls(false, true); // an empty weapon is dropped
    EXPECT_EQ(p.weapon, 0);

    p.WeaponControls(true, false); // the special fire: a burst
    EXPECT_EQ(weapons.Slot(p.readiedProjectile)->type, WEAPON_BURST);
    EXPECT_EQ(weapons.Slot(p.readiedProjectile)->state, PROJECTILE_FLYING);

    // A full pool fires nothing but the shot is spent.
    while (weapons.Fire(WEAPON_ROCKET, 0) >= 0) {
    }
    p.weapon = WEAPON_ROCKET;
    p.ammunition = 2;
    p.readiedProjectile = -1;
    p.WeaponControls(false, true);
    EXPECT_EQ(p.ammunition, 1);
    EXPECT_EQ(p.readiedProjectile, -1);
}

TEST_F(WeaponsWorld, TheShieldStartsOnceAndItsRingsEndWithIt)
{
    PLAYER& p = AddPlayer(0, 0, 0);
    p.pendingWeapon = WEAPON_SHIELD;
    p.WeaponControls(false, false);
    EXPECT_FLOAT_EQ(p.shieldTimer, 6.5f);
    EXPECT_EQ(weapons.ActiveCount(), 1);
    EXPECT_EQ(weapons.Slot(0)->type, WEAPON_SHIELD);
    p.shieldTimer = 3.0f;
    p.pendingWeapon = WEAPON_SHIELD; // running already: no second shield
    p.WeaponControls(false, false);
    EXPECT_FLOAT_EQ(p.shieldTimer, 3.0f);
    EXPECT_EQ(weapons.ActiveCount(), 1);
    Frame();
    EXPECT_EQ(weapons.ActiveCount(), 1);
    EXPECT_EQ(p.weaponChannel, WEAPONS_HOST::LOOP_CHANNEL);
    p.shieldTimer = 0;
    Frame();
    EXPECT_EQ(weapons.ActiveCount(), 0);
    EXPECT_EQ(game.stopped, std::vector<int>{WEAPONS_HOST::LOOP_CHANNEL});
    EXPECT_EQ(p.weaponChannel, -1);

    // A restart frees the rings and stops the loop with them.
    p.pendingWeapon = WEAPON_SHIELD;
    p.WeaponControls(false, false);
    weapons.Clear();
    EXPECT_EQ(game.stopped.size(), 2u);
    EXPECT_EQ(p.weaponChannel, -1);
}

TEST_F(WeaponsWorld, FiringWithNoMinesLeftSetsOffTheOwnMinesOnly)
{
    PLAYER& layer = AddPlayer(0, 0, 0);
    AddPlayer(1, 40, 0);
    int other = FireAndLaunch(WEAPON_MINE, 1);
    layer.pendingWeapon = WEAPON_MINE;
    layer.WeaponControls(false, true);
    layer.WeaponControls(false, true);
    EXPECT_EQ(layer.ammunition, 0);
    EXPECT_EQ(weapons.ActiveCount(), 3);
    layer.WeaponControls(false, true);
    EXPECT_EQ(layer.weapon, 0);
    Frame();
    EXPECT_EQ(weapons.ActiveCount(), 1);
    EXPECT_EQ(weapons.Slot(other)->state, PROJECTILE_FLYING);
}

TEST_F(WeaponsWorld, RepelRingsPushOtherBallsSidewaysUntilTheirTimeRunsOut)
{
    PLAYER& owner = AddPlayer(0, 0, 0);
    PLAYER& near = AddPlayer(1, 0, 2);
    PLAYER& far = AddPlayer(2, 0, 7); // beyond six radii
    int slot = FireAndLaunch(WEAPON_REPEL_RINGS, 0);
    EXPECT_FLOAT_EQ(owner.weaponTimer[0], 15.0f);
    weapons.Update(FRAME);
    EXPECT_NEAR(near.LinearVelocity().x, 2.4f / BALL_RADIUS * 2, 1e-3f); // (dz, 0, dx)
    EXPECT_FLOAT_EQ(far.LinearVelocity().Length(), 0.0f);
    owner.weaponTimer[0] = 0;
    weapons.Update(FRAME);
    EXPECT_EQ(weapons.Slot(slot)->state, PROJECTILE_FREE);
}

// Ball against ball: the ball that moved into the other scores twice its
// contact speed, shows it on its panel and gets the credit should the other
// fall within ten seconds; the ball at rest scores nothing.
TEST_F(WeaponsWorld, ABallRolledIntoAnotherScoresItsHitAndShowsItsPanel)
{
    PLAYER& mover = AddPlayer(0, 0, 0);
    PLAYER& still = AddPlayer(1, 3, 0);
    mover.physics->SetLinearVelocity(VECTOR(12, 0, 0), 0);
    for (int i = 0; i < 20 && mover.score == 0; ++i) Frame();
    ASSERT_GT(mover.score, 0);
    EXPECT_EQ(mover.score % 2, 0);
    EXPECT_EQ(Panels(mover, STUNT_PLAYER_HIT), std::vector<int>{mover.score});
    EXPECT_EQ(still.score, 0);
    EXPECT_TRUE(Panels(still, STUNT_PLAYER_HIT).empty());
    EXPECT_EQ(still.lastHitter, 0);
    EXPECT_FLOAT_EQ(still.creditTimer, 10.0f);
}

// A rocket bursts on a ball in the same step in which that ball collects a
// pickup: the contacts only mark, and the update after the step removes
// the rocket's body.
TEST_F(WeaponsWorld, ABurstAndAPickupInOneStepAreAppliedAfterIt)
{
    PLAYER& shooter = AddPlayer(0, 0, 0);
    // Beside the victim's ball, touching it but clear of the rocket; a
    // step places its body.
    pickups.AddAt(PICKUP_CASH, VECTOR(1.3f, 2.0f, 2.5f), VECTOR(0, 0, 0, 0), 0);
    PhysicsWorld.Update(FRAME);
    ASSERT_EQ(pickups[0].state, PICKUP_WAITING);
    PLAYER& victim = AddPlayer(1, 0, 2.5f, 2.0f); // where the rocket is readied
    int slot = FireAndLaunch(WEAPON_ROCKET, 0);
    PROJECTILE& rocket = *weapons.Slot(slot);
    PhysicsWorld.Update(FRAME);
    EXPECT_EQ(rocket.state, PROJECTILE_EXPLODING);
    EXPECT_NE(PhysicsWorld.FindObject(&rocket.instance), nullptr);
    EXPECT_EQ(pickups[0].state, PICKUP_COLLECTED);
    weapons.Update(FRAME);
    EXPECT_EQ(rocket.state, PROJECTILE_FREE);
    EXPECT_EQ(PhysicsWorld.FindObject(&rocket.instance), nullptr);
    EXPECT_LT(victim.health, 1.0f);
    EXPECT_EQ(shooter.score, 15);
    for (int i = 0; i < 10; ++i) Frame();
}

TEST_F(WeaponsWorld, PointAlongLaysTheZAxisAlongTheFlightAndTheXAxisLevel)
{
    struct CASE {
        VECTOR direction, x, y, z;
    };
    const CASE cases[] = {
        {VECTOR(3, 0, 4), VECTOR(0.8f, 0, -0.6f), VECTOR(0, 1, 0), VECTOR(0.6f, 0, 0.8f)},
        {VECTOR(0, 5, 0), VECTOR(1, 0, 0), VECTOR(0, 0, -1), VECTOR(0, 1, 0)}, // straight up
    };
    INSTANCE rocket;
    rocket.AddLOD(bank.firstEntity, 0);
    const VECTOR at(2, 3, -4);
    for (const CASE& c : cases) {
        PROJECTILE::PointAlong(&rocket, at, c.direction);
        const MATRIX& m = rocket.GetMatrix(0);
        const VECTOR rows[4] = {c.x, c.y, c.z, at};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r * 4 + k], (&rows[r].x)[k], 1e-5f) << r << k;
    }
    PROJECTILE::PointAlong(nullptr, at, VECTOR(0, 0, 1)); // nothing to point
    rocket.Clear();
}

// Attract from the origin: the whole strength in the inner half, fading to
// the edge, the unit direction outside; closer than a millionth there is no
// direction, and the push is the difference itself, next to nothing.
TEST(WeaponsBlast, AttractFadesToTheEdgeAndNeverDividesByZero)
{
    struct CASE {
        VECTOR to;
        bool pushes;
        bool inner;
        VECTOR out;
    };
    const CASE cases[] = {
        {VECTOR(0, 0, 1), true, true, VECTOR(0, 0, 10)},     // inner half: the whole strength
        {VECTOR(4.5f, 0, 0), true, false, VECTOR(5, 0, 0)},  // k = 0.25: half of it
        {VECTOR(0, 6, 0), false, false, VECTOR(0, 1, 0)},    // the edge: nothing
        {VECTOR(0, 9, 0), false, false, VECTOR(0, 1, 0)},    // outside
        {VECTOR(0, 0, 0), true, true, VECTOR(0, 0, 0)},      // the same point
        {VECTOR(0, 5e-7f, 0), true, true, VECTOR(0, 5e-6f, 0)}, // just under a millionth
        {VECTOR(0, 2e-6f, 0), true, true, VECTOR(0, 10, 0)}, // just over it: a direction
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.to.x + c.to.y + c.to.z);
        VECTOR out;
        bool inner = false;
        EXPECT_EQ(PROJECTILE::Attract(out, inner, VECTOR(0, 0, 0), c.to, 6, 10), c.pushes);
        EXPECT_EQ(inner, c.inner);
        EXPECT_NEAR(out.x, c.out.x, 1e-4f);
        EXPECT_NEAR(out.y, c.out.y, 1e-4f);
        EXPECT_NEAR(out.z, c.out.z, 1e-4f);
    }
    VECTOR out;
    bool inner = false;
    EXPECT_FALSE(PROJECTILE::Attract(out, inner, VECTOR(0, 0, 0), VECTOR(1, 0, 0), 0, 10));
}

} // namespace
