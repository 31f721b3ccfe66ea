// A ball arriving at the goal's centre: the goal's two particle bursts where
// it is and a flash riding on it, once; the ball's body stopped; the level
// finished.
#include "tests/game/fx/ParticleFixture.h"
#include "tests/game/player/PhysicsScene.h"
#include "tests/game/player/PlayerTestHost.h"
#include "game/defs/CollisionKinds.h"
#include "game/fx/SpriteAnimations.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace {

const VECTOR GOAL_AT(4, 1, -6);
constexpr float FRAME = 1.0f / 60.0f;

// The level's effects behind the test's host.
struct EFFECTS_HOST : player_test::FAKE_HOST {
    PARTICLE_MANAGER* particles = nullptr;
    ANIMATION_LIST animations;
    SPRITE_BANK effectSprites;
    PARTICLE_MANAGER* Particles() override { return particles; }
    ANIMATION_LIST* Animations() override { return &animations; }
    SPRITE_BANK* EffectSprites() override { return &effectSprites; }
};

class GoalArrival : public fx_test::PARTICLE_TEST, protected player_test::PHYSICS_SCENE {
protected:
    void SetUp() override
    {
        PARTICLE_TEST::SetUp();
        Open("goal-arrival");
        // One step a frame, whatever an earlier test left carried over.
        PhysicsWorld.frameStep = FRAME;
        PhysicsAccumulator = 0;
        game.particles = &manager;
        game.state = GAME_STATE_PLAY_REQUESTED; // no handling: the goal alone moves the ball
        game.goals = {Place(AddEntity("GOAL", COLLISION_NONE, 5, VECTOR(0, 0, 0), 0), GOAL_AT)};
        player.host = &game;
        player.number = 0;
        player.ball.AddLOD(AddEntity("BALL", COLLISION_SPHERE, 1, VECTOR(0, 0, 0), 0), 0);
        player.ball.collisionKind = KIND_PLAYER_BALL;
        player.ball.SetPos(GOAL_AT + VECTOR(0.5f, 3, 0.5f), 0);
        player.physics = PhysicsWorld.AddInstance(&player.ball);
        player.physics->EnableBody(0);
        player.state = PLAYER_ROLLING;
    }
    void TearDown() override
    {
        game.animations.Clear();
        PhysicsShutdown();
        player.physics = nullptr;
        player.ball.Clear();
        Close();
        PARTICLE_TEST::TearDown();
    }
    // The template entity of an effect number, from a spawn of it.
    int EffectEntity(int number)
    {
        INSTANCE* probe = manager.SpawnInstance(number, VECTOR(0, 0, 0));
        int entity = probe ? probe->nodes[0]->entity : -1;
        manager.Remove(probe);
        return entity;
    }

    EFFECTS_HOST game;
    PLAYER player;
};

TEST_F(GoalArrival, TheArrivalBurstsOnceWhereTheBallIsAndFinishesTheLevel)
{
    const float dt = FRAME;
    int frames = 0;
    for (; frames < 300 && player.state != PLAYER_GOAL_HELD; ++frames) {
        player.Update(dt);
        PhysicsWorld.Update(dt);
        EXPECT_EQ(manager.LiveCount(), 0) << "nothing before the arrival, frame " << frames;
        EXPECT_EQ(game.animations.Count(), 0) << frames;
    }
    ASSERT_EQ(player.state, PLAYER_GOAL_HELD);
    player.Update(dt);
    EXPECT_EQ(player.state, PLAYER_FINISHED);
    EXPECT_TRUE(player.success);
    EXPECT_EQ(game.records, 1);
    EXPECT_TRUE(player.physics->BodyAsleep(0)) << "the body is disabled";

    // The two goal bursts at the ball's centre, unturned.
    ASSERT_EQ(manager.LiveCount(), 2);
    VECTOR centre = player.BallPosition();
    EXPECT_LT((centre - (GOAL_AT + VECTOR(0, 2, 0))).Length(), 0.1f);
    for (int i = 0; i < 2; ++i) {
        VECTOR at = manager.LiveInstance(i)->GetPos(0);
        EXPECT_LT((at - centre).Length(), 1e-4f) << i;
    }
    int first = manager.LiveInstance(0)->nodes[0]->entity, second = manager.LiveInstance(1)->nodes[0]->entity;

    // The flash: the second effect sprite alone, riding on the ball for a
    // second and a half, growing as it fades in by 0.2 and out from 0.6.
    ASSERT_EQ(game.animations.Count(), 1);
    auto* flash = dynamic_cast<POLYGON_ANIMATION*>(game.animations[0]);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->parent, &player.ball);
    EXPECT_EQ(flash->position.x, 0.0f);
    EXPECT_EQ(flash->position.y, 0.0f);
    EXPECT_EQ(flash->position.z, 0.0f);
    EXPECT_EQ(flash->sprites, &game.effectSprites);
    EXPECT_EQ(flash->firstFrame, 1);
    EXPECT_EQ(flash->frameCount, 1);
    EXPECT_FLOAT_EQ(flash->duration, 1.5f);
    EXPECT_FLOAT_EQ(flash->peakAlpha, 1.0f);
    EXPECT_FLOAT_EQ(flash->fadeInEnd, 0.2f);
    EXPECT_FLOAT_EQ(flash->fadeOutStart, 0.6f);
    EXPECT_FLOAT_EQ(flash->size, 1.0f);
    EXPECT_FLOAT_EQ(flash->scaleStart, 1.0f);
    EXPECT_FLOAT_EQ(flash->scaleEnd, 1.0f);
    EXPECT_FLOAT_EQ(flash->sizeSpeed, 5.0f);
    EXPECT_FLOAT_EQ(flash->sizeAcceleration, 0.0f);

    // Finished, the ball stays put and nothing more is added.
    for (int i = 0; i < 30; ++i) {
        player.Update(dt);
        PhysicsWorld.Update(dt);
    }
    EXPECT_EQ(player.state, PLAYER_FINISHED);
    EXPECT_EQ(manager.LiveCount(), 2);
    EXPECT_EQ(game.animations.Count(), 1);
    EXPECT_EQ(game.records, 1);
    EXPECT_LT((player.BallPosition() - centre).Length(), 1e-4f);

    EXPECT_EQ(first, EffectEntity(EFFECT_GOAL));
    EXPECT_EQ(second, EffectEntity(EFFECT_GOAL_2));
}

} // namespace
