// The ball-and-goals game in a real physics world: two players' balls, the
// game ball and two goal rings on a floor 10 high (below 0 the ball resets), driven frame by frame by
// scripted placements, charges and throws, and the scores they leave.
#include "tests/core/FatalText.h"
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "core/Config.h"
#include "game/play/BallGameHost.h"
#include "game/rules/BallGame.h"
#include "game/settings/GameConfig.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using player_test::FAKE_HOST;

// The world runs at 30 frames a second. Run turns seconds into frames with this step, so 1.5 s is
// 45 frames.
constexpr float DT = 1.0f / 30.0f;
constexpr float BALL_RADIUS = 0.5f;
constexpr float GOAL_RADIUS = 6.0f; // catches within 0.85 x 6
const VECTOR BALL_START(0, 11, 0, 1);
// Raised by 7 from y 11, the ring centres lie at y 18. That is why the goal scripts place the ball
// at y 18 and z -27, 3 short of ring 1's centre.
const VECTOR GOAL0_MARKER(0, 11, 30, 1); // the rings sit 7 higher
const VECTOR GOAL1_MARKER(0, 11, -30, 1);

// The game's own view of its players over the test's.
struct BALL_HOST : PLAYERS_BALL_GAME_HOST {
    // Not owned. It points at the fixture's FAKE_HOST and has to be set again whenever the host is
    // replaced by a fresh BALL_HOST.
    FAKE_HOST* players = nullptr;
    int goalsToWin = 3;
    bool timeUp = false;
    // The sample numbers in the order they were played; the float argument is dropped.
    std::vector<int> sounds;
    int GameType() const override { return 6; }
    PLAYER* Player(int i) override { return players->Player(i); }
    void PlaySound(int sample, float) override { sounds.push_back(sample); }
    int GoalsToWin() const override { return goalsToWin; }
    void SetTimeUp() override { timeUp = true; }
    int ballModel = -1;
    int FindModel(const char* name) const override { return std::string(name) == "Ball" ? ballModel : -1; }

    // The effects as the game holds them: at most EFFECTS_LIVE at a time;
    // a trail lasts until it is removed, every other effect burns out.
    static constexpr size_t EFFECTS_LIVE = 32;
    int trailModel = -1;
    // The host owns the trails and the game gets raw pointers, so a pointer the game still holds
    // is stale once RemoveTrail has run.
    std::vector<std::unique_ptr<INSTANCE>> trails;
    // The high-water mark. It catches a moment with two trails inside a frame even if one is gone
    // again when the test looks.
    size_t mostTrails = 0;
    std::vector<int> spawned, refused;
    INSTANCE* StartTrail(int, INSTANCE*) override
    {
        if (trails.size() >= EFFECTS_LIVE) return nullptr;
        trails.push_back(std::make_unique<INSTANCE>());
        trails.back()->AddLOD(trailModel, 0);
        mostTrails = std::max(mostTrails, trails.size());
        return trails.back().get();
    }
    // Compares addresses without reading through the pointer, so it can be asked about a trail
    // that was already removed.
    bool TrailLive(INSTANCE* trail) const override
    {
        return std::any_of(trails.begin(), trails.end(), [&](const auto& t) { return t.get() == trail; });
    }
    // Erasing the entry destroys the instance. A pointer that is not in the list changes nothing.
    void RemoveTrail(INSTANCE* trail) override
    {
        trails.erase(std::remove_if(trails.begin(), trails.end(), [&](const auto& t) { return t.get() == trail; }),
                     trails.end());
    }
    // One-shot effects are only logged and take up no slot here, so an effect lands in refused
    // only when the trails alone fill all 32 places.
    void SpawnEffect(int effect, const VECTOR&) override
    {
        (trails.size() < EFFECTS_LIVE ? spawned : refused).push_back(effect);
    }
};

// Builds a fresh world, two players and a BALL_GAME for each test. A test places balls with Hold
// and advances time with Frame or Run, while Carry and Throw bring the game into its carried and
// flying states.
class BallGame : public ::testing::Test, public player_test::PHYSICS_SCENE {
public:
    void SetUp() override
    {
        Open("ball-game");
        PhysicsWorld.SetGravity(VECTOR(0, -9.81f, 0));
        // The box is 2 high around y 9, so its top is at 10, and a ball of radius 0.5 rests with
        // its centre at 10.5, the height the scripts hold players at.
        int floor = AddEntity("FLOOR", COLLISION_BOX, 0, VECTOR(400, 2, 400), ENTITY_STATIC);
        PhysicsWorld.AddInstance(Place(floor, VECTOR(0, 9, 0)));
        game.type = 6;
        game.multiplayer = true;
        // Replacing the host drops logged sounds, effects and trails and puts goalsToWin back to
        // 3. It also nulls the players pointer, hence the next line.
        host = BALL_HOST();
        host.players = &game;
        players = std::make_unique<PLAYER[]>(2);
        holder = std::make_unique<BALL_GAME>();
        holder->host = &host;
        int sphere = AddEntity("GAMEBALL", COLLISION_SPHERE, BALL_RADIUS, VECTOR(0, 0, 0), 0);
        int ring = AddEntity("XBGOAL", COLLISION_NONE, GOAL_RADIUS, VECTOR(0, 0, 0), 0);
        host.ballModel = sphere;
        host.trailModel = sphere;
        holder->SetupGoal(BALL_GOAL_0, Place(ring, GOAL0_MARKER));
        holder->SetupGoal(BALL_GOAL_1, Place(ring, GOAL1_MARKER));
        holder->SetupBall(Place(sphere, BALL_START));
        for (int i = 0; i < 2; ++i) {
            PLAYER& p = players[i];
            p.host = &game;
            p.number = i;
            p.active = true;
            p.state = PLAYER_ROLLING;
            p.ball.AddLOD(AddEntity("XORB", COLLISION_SPHERE, BALL_RADIUS, VECTOR(0, 0, 0), 0), 0);
            p.ball.collisionKind = 2;
            // x 40 and 50 are far from the game ball at x 0, so neither player takes it before a
            // test moves one there.
            p.ball.SetPos(VECTOR(40.0f + 10 * i, 11, 0), 0);
            // The ball enters the world first and is then looked up, because Hold moves the player
            // through the physics object found here.
            PhysicsWorld.AddInstance(&p.ball);
            p.physics = PhysicsWorld.FindObject(&p.ball);
            game.players[i] = &p;
        }
        holder->Reset();
    }
    void TearDown() override
    {
        PhysicsShutdown();
        // PhysicsShutdown has ended the world, so the pointers into it are cleared before the game
        // and the players are destroyed.
        holder->physics = nullptr;
        for (int i = 0; i < 2; ++i) {
            players[i].physics = nullptr;
            players[i].ball.Clear();
        }
        players.reset();
        holder.reset();
        host.trails.clear();
        Close();
    }
    // Player i's ball held still at a place.
    void Hold(int i, const VECTOR& at)
    {
        // The step that follows still applies gravity and contacts to the ball, so holding it
        // still means calling this before every frame, not once.
        players[i].physics->SetPosition(at, 0);
        players[i].physics->SetLinearVelocity(VECTOR(0, 0, 0, 1), 0);
        players[i].physics->SetAngularVelocity(VECTOR(0, 0, 0, 1), 0);
    }
    // One frame: the world steps (its contacts reach the rules), then the
    // rules update; each is called before the frame.
    void Frame(const std::function<void()>& each = nullptr)
    {
        if (each) each();
        // Set again each frame because SetUp makes a new BALL_GAME, and Current would otherwise
        // keep pointing at the destroyed one.
        PhysicsWorld.PhysicsContactCallback = ContactCallback;
        Current = holder.get();
        PhysicsWorld.Update(DT);
        holder->Update(DT);
    }
    void Run(float seconds, const std::function<void()>& each = nullptr)
    {
        // The added 0.5 rounds to the nearest whole frame, so a quotient that falls just under 66
        // for 2.2 s still gives 66 frames.
        for (int i = 0; i < int(seconds / DT + 0.5f); ++i) Frame(each);
    }
    static void ContactCallback(INSTANCE* instance, int part, INSTANCE*, int, PHYSICS_CONTACT* contact)
    {
        // Only contacts whose first instance has collision kind 4 reach the rules. The players'
        // balls are set up with kind 2, so their own reports are dropped.
        if (instance->collisionKind == 4) Current->ImpactHandler(instance, part, contact);
    }
    // Player i carries the ball, held at at.
    void Carry(int i, const VECTOR& at)
    {
        // The first second holds the player 3 from the ball's start, on the side of the target, to
        // pick it up. The next half second holds it at the target so that the ball can catch up. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        Run(1.0f, [&] { Hold(i, VECTOR(0, 10.5f, at.z > 0 ? 3.0f : -3.0f, 1)); });
        Run(0.5f, [&] { Hold(i, at); });
        ASSERT_EQ(holder->state, BALL_CARRIED);
        ASSERT_EQ(holder->owner, i);
    }
    // A throw after charging for frames.
    void Throw(int i, const VECTOR& at, int chargeFrames)
    {
        // Charge runs once a frame while the player is held. Setting the stage to released throws
        // nothing by itself: the ball leaves in the Update of the one frame that follows.
        for (int k = 0; k < chargeFrames; ++k) Frame([&] { Hold(i, at); holder->Charge(); });
        holder->throwStage = THROW_RELEASED;
        Frame([&] { Hold(i, at); });
    }

    // Static because the contact callback is a plain function and has no other way to reach the
    // running game.
    static BALL_GAME* Current;
    FAKE_HOST game; // players are replaced at every SetUp
    BALL_HOST host;
    std::unique_ptr<PLAYER[]> players;
    std::unique_ptr<BALL_GAME> holder;

};
BALL_GAME* BallGame::Current = nullptr;

// Scripted rounds and the scores they leave: goals count for the player
// whose ring the ball enters, whoever threw it.
TEST_F(BallGame, EventsScoreForTheRingTheBallEnters)
{
    struct ROW {
        const char* events;
        std::function<void(BallGame&)> script;
        int points0, points1;
    };
    const ROW rows[] = {
        {"player 0 carries and throws at its own ring", [](BallGame& t) {
             // Ring 0 is at z 30, 18 ahead of the player, and 60 frames are two seconds of
             // charging.
             t.Carry(0, VECTOR(0, 10.5f, 12, 1));
             t.Throw(0, VECTOR(0, 10.5f, 12, 1), 60);
             t.Run(1.5f);
         }, 1, 0},
        {"a free ball pushed into ring 1 scores for player 1", [](BallGame& t) {
             t.holder->physics->SetPosition(VECTOR(0, 18.0f, -27, 1), 0);
             // Set before each step, the upward 0.3 nearly cancels the 9.81 / 30 = 0.327 that
             // gravity takes per frame. The ball drifts 0.1 a frame along z, from -27 past the
             // ring's centre at -30 to about -31.5 in 45 frames.
             t.Run(1.5f, [&] { t.holder->physics->SetLinearVelocity(VECTOR(0, 0.3f, -3, 1), 0); });
         }, 0, 1},
        {"player 1 throws towards ring 0 unaimed and misses", [](BallGame& t) {
             t.Carry(1, VECTOR(0, 10.5f, -12, 1));
             // A single Charge call gives only the starting charge, and ring 0 is 42 away along z.
             t.Throw(1, VECTOR(0, 10.5f, -12, 1), 1);
             t.Run(1.5f);
         }, 0, 0},
        {"a carried ball never scores while carried", [](BallGame& t) {
             t.Run(1.0f, [&] { t.Hold(0, VECTOR(0, 10.5f, 2, 1)); });
             // The carrier is held 3.5 below and 2 short of ring 0's centre, about 4.03 away and
             // so inside the 5.1 catch distance, yet no point may be given.
             t.Run(2.0f, [&] { t.Hold(0, VECTOR(0, 14.5f, 28, 1)); });
         }, 0, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.events);
        // The framework has already run SetUp once, so each row first takes that scene down and
        // builds its own. The last row's scene is left to the framework's TearDown.
        TearDown();
        SetUp();
        row.script(*this);
        EXPECT_EQ(players[0].matchPoints, row.points0);
        EXPECT_EQ(players[1].matchPoints, row.points1);
    }
}

TEST_F(BallGame, FortyThrowsLeaveOneTrailAtMostAndAGoalStillBursts)
{
    const VECTOR at(0, 10.5f, -12, 1);
    int cameFree = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Carry(1, at);
        EXPECT_TRUE(host.trails.empty()) << "a picked-up ball has no trail";
        Throw(1, at, 1);
        ASSERT_EQ(holder->state, BALL_FLYING);
        ASSERT_EQ(host.trails.size(), 1u);
        // The trail points along the flight: its z axis, turned, is the
        // velocity's direction.
        Frame();
        // The ball may have left flight during this frame, and then there is no trail to compare.
        if (holder->state == BALL_FLYING && !host.trails.empty()) {
            VECTOR v = holder->BallVelocity();
            v.w = 1.0f;
            v.Normalise();
            MATRIX turn;
            turn.RotationZXY(host.trails[0]->GetRot(0));
            VECTOR z;
            turn.Transform(z, VECTOR(0, 0, 1, 1));
            // The dot product of two unit vectors is 1 when they point the same way; 1e-3 allows
            // about 2.5 degrees.
            EXPECT_NEAR(z.x * v.x + z.y * v.y + z.z * v.z, 1.0f, 1e-3f);
        }
        // Waits at most 300 frames, ten seconds, for the flight to end.
        for (int i = 0; i < 300 && holder->state == BALL_FLYING; ++i) Frame();
        if (holder->state == BALL_FREE) ++cameFree;
        EXPECT_LE(host.trails.size(), 1u);
        // Back to the middle for the next pick-up.
        holder->physics->SetPosition(BALL_START, 0);
        holder->physics->SetLinearVelocity(VECTOR(0, 0, 0, 1), 0);
    }
    EXPECT_GT(cameFree, 30) << "most throws came to rest and lay free";
    EXPECT_LE(host.mostTrails, 1u);
    EXPECT_TRUE(host.refused.empty());

    // Forgets the effects of the forty throws, so that the burst found below must come from the
    // goal.
    host.spawned.clear();
    holder->physics->SetPosition(VECTOR(0, 18.0f, -27, 1), 0);
    Run(1.5f, [&] { holder->physics->SetLinearVelocity(VECTOR(0, 0.3f, -3, 1), 0); });
    ASSERT_EQ(players[1].matchPoints, 1);
    EXPECT_NE(std::find(host.spawned.begin(), host.spawned.end(), 0), host.spawned.end()) << "the goal burst";
    Run(1.1f);
    EXPECT_TRUE(host.trails.empty()) << "a second after the goal the trail is gone";
    holder->Free();
    EXPECT_TRUE(host.trails.empty());
}

TEST_F(BallGame, TheLaterPlayerInReachTakesTheBallAndLateBallsDrop)
{
    Frame([&] {
        // Both players are placed 3 from the ball in the same frame, so only their order can
        // decide who gets it.
        Hold(0, VECTOR(3, 10.5f, 0, 1));
        Hold(1, VECTOR(-3, 10.5f, 0, 1));
    });
    EXPECT_EQ(holder->state, BALL_PICKING_UP);
    EXPECT_EQ(holder->owner, 1);

    // A carrier that runs away faster than the ball follows: after 2 s the
    // ball drops and flies.
    float z = -3;
    Run(2.2f, [&] {
        // 0.6 a frame is 18 a second; over 66 frames the carrier moves 39.6 away.
        z -= 0.6f;
        Hold(1, VECTOR(-3, 10.5f, z, 1));
    });
    EXPECT_EQ(holder->state, BALL_FLYING);
}

TEST_F(BallGame, TheChargeRunsFromTenToThirtyFiveAndAnUnaimedThrowLobs)
{
    const VECTOR at(0, 10.5f, -12, 1);
    Carry(1, at);
    holder->Charge();
    EXPECT_FLOAT_EQ(holder->charge, BALL_CHARGE_START);
    for (int i = 0; i < 200; ++i) holder->Charge();
    EXPECT_FLOAT_EQ(holder->charge, BALL_CHARGE_MAX);

    // Player 1 faces +z, towards ring 0, which only player 0 aims at.
    holder->throwStage = THROW_RELEASED;
    Hold(1, at);
    // Only the rules are updated and the world is not stepped, so gravity has not yet changed the
    // velocity read below. With the 35 of the test's name, y is 17.5.
    holder->Update(DT);
    VECTOR v = holder->BallVelocity();
    EXPECT_EQ(holder->state, BALL_FLYING);
    EXPECT_EQ(holder->lastThrower, 1);
    EXPECT_EQ(holder->owner, -1);
    EXPECT_NEAR(v.z, BALL_CHARGE_MAX, 0.01f);
    EXPECT_NEAR(v.x, 0.0f, 0.01f);
    EXPECT_NEAR(v.y, 0.5f * BALL_CHARGE_MAX, 0.01f);
}

TEST_F(BallGame, ACarrierThatStopsRollingOrIsHitLosesTheBall)
{
    Carry(0, VECTOR(0, 10.5f, 12, 1));
    players[0].state = PLAYER_LOST;
    Frame();
    EXPECT_EQ(holder->state, BALL_FLYING);
    EXPECT_EQ(holder->owner, -1);

    players[0].state = PLAYER_ROLLING;
    // The ball was dropped in flight, so it is put back at its start, where Carry expects it.
    holder->Reset();
    Carry(0, VECTOR(0, 10.5f, 12, 1));
    holder->KnockLoose(VECTOR(6, 0, 0, 0));
    EXPECT_EQ(holder->state, BALL_FLYING);
    EXPECT_GT(holder->BallVelocity().x, 5.0f);
}

TEST_F(BallGame, AFallenBallResetsWithTheSoundAfterTheFirstReset)
{
    host.sounds.clear();
    holder->physics->SetPosition(VECTOR(200, -5, 0, 1), 0);
    Frame();
    EXPECT_EQ(holder->state, BALL_FREE);
    VECTOR at = holder->BallPosition();
    EXPECT_NEAR(at.x, BALL_START.x, 0.5f);
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), 37), 1); // SetUp's reset was the first
}

TEST_F(BallGame, TheGoalLimitEndsTheMatchAfterTheCelebration)
{
    // Lowered before the goal, so that this one goal reaches the limit.
    host.goalsToWin = 1;
    holder->physics->SetPosition(VECTOR(0, 18.0f, -27, 1), 0);
    Run(1.5f, [&] { holder->physics->SetLinearVelocity(VECTOR(0, 0.3f, -3, 1), 0); });
    ASSERT_EQ(players[1].matchPoints, 1);
    EXPECT_EQ(holder->state, BALL_SCORED);
    EXPECT_FALSE(host.timeUp);
    // Six seconds outlast the celebration. Only then is the time reported as up, the ball free
    // again and both players finished.
    Run(6.0f);
    EXPECT_TRUE(host.timeUp);
    EXPECT_EQ(holder->state, BALL_FREE);
    EXPECT_EQ(players[0].state, PLAYER_FINISHED);
    EXPECT_EQ(players[1].state, PLAYER_FINISHED);
}

} // namespace
