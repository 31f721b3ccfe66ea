// The pool of particle effects over effect files written for the test: the
// cap of 32 live effects, effects of several emitters, effects following an
// instance, deletion once burnt out, and what a level restart keeps.
#include "tests/game/fx/ParticleFixture.h"
#include "render/Instance.h"
#include "render/Primitive.h"
#include "render/effects/Emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace fx_test;

class ParticlesTest : public PARTICLE_TEST {
protected:
    void SetUp() override
    {
        PARTICLE_TEST::SetUp();
        ownerEntity = EntityArray.Add(1);
        EntityArray[ownerEntity] = new ENTITY();
        owner.AddLOD(ownerEntity, 0);
    }
    void TearDown() override
    {
        owner.Clear();
        PARTICLE_TEST::TearDown();
    }
    // Runs the pool for seconds in steps of a hundredth.
    void Run(float seconds)
    {
        for (float t = 0; t < seconds - 1e-4f; t += 0.01f) manager.Update(0.01f);
    }

    int ownerEntity = -1;
    INSTANCE owner;
};

TEST_F(ParticlesTest, ThirtyTwoLiveEffectsRefuseTheNextUntilOneBurnsOut)
{
    ASSERT_EQ(manager.TemplateCount(), PARTICLE_EFFECT_COUNT);
    for (int i = 0; i < PARTICLE_EFFECTS_LIVE - 1; ++i) EXPECT_EQ(manager.Spawn(LASTING, VECTOR(0, 0, 0), VECTOR()), i);
    EXPECT_EQ(manager.Spawn(SILENT, VECTOR(1, 2, 3), VECTOR()), PARTICLE_EFFECTS_LIVE - 1);
    INSTANCE* last = manager.LiveInstance(PARTICLE_EFFECTS_LIVE - 1);

    EXPECT_EQ(manager.Spawn(BURST, VECTOR(0, 0, 0), VECTOR()), -1);
    EXPECT_EQ(manager.SpawnAttached(BURST, &owner), -1);
    EXPECT_EQ(manager.SpawnInstance(BURST, VECTOR(0, 0, 0)), nullptr);
    EXPECT_EQ(manager.LiveCount(), PARTICLE_EFFECTS_LIVE);
    EXPECT_EQ(manager.LiveInstance(PARTICLE_EFFECTS_LIVE - 1), last);

    // The silent one goes once it is older than half a second.
    Run(0.45f);
    EXPECT_EQ(manager.LiveCount(), PARTICLE_EFFECTS_LIVE);
    Run(0.1f);
    EXPECT_EQ(manager.LiveCount(), PARTICLE_EFFECTS_LIVE - 1);
    EXPECT_EQ(manager.Find(last), nullptr);
    EXPECT_NE(manager.SpawnInstance(BURST, VECTOR(0, 0, 0)), nullptr);
    EXPECT_EQ(manager.LiveCount(), PARTICLE_EFFECTS_LIVE);
}

TEST_F(ParticlesTest, ABurstLivesWhileItsSparksDoAndALastingEffectForEver)
{
    INSTANCE* burst = manager.SpawnInstance(BURST, VECTOR(0, 0, 0));
    INSTANCE* lasting = manager.SpawnInstance(LASTING, VECTOR(0, 0, 0));
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(lasting, nullptr);
    Run(0.4f); // past its emitting, its last sparks still alive
    EXPECT_EQ(manager.Find(burst), burst);
    Run(0.3f);
    EXPECT_EQ(manager.Find(burst), nullptr);
    Run(5.0f);
    EXPECT_EQ(manager.Find(lasting), lasting);
    EXPECT_EQ(manager.LiveCount(), 1);
}

TEST_F(ParticlesTest, AnAttachedEffectFollowsItsOwnerPlacedOrMatrixDriven)
{
    owner.SetPos(VECTOR(5, 6, 7), 0);
    int index = manager.SpawnAttached(LASTING, &owner);
    ASSERT_GE(index, 0);
    INSTANCE* effect = manager.LiveInstance(index);
    EXPECT_EQ(effect->GetPos(0).x, 0.0f); // it jumps at the next update
    manager.Update(0.01f);
    VECTOR at = effect->GetPos(0);
    EXPECT_FLOAT_EQ(at.x, 5);
    EXPECT_FLOAT_EQ(at.y, 6);
    EXPECT_FLOAT_EQ(at.z, 7);

    // Placed by the physics world: its matrix holds where it is.
    MATRIX m;
    m.Identity();
    m.m[12] = -3;
    m.m[13] = 4;
    m.m[14] = 12;
    owner.SetMatrix(m, 0);
    ASSERT_TRUE(owner.IsMatrixDriven(0));
    manager.Update(0.01f);
    at = effect->GetPos(0);
    EXPECT_FLOAT_EQ(at.x, -3);
    EXPECT_FLOAT_EQ(at.y, 4);
    EXPECT_FLOAT_EQ(at.z, 12);
}

// Every live particle of the effect's emitters, the effect's own node first.
std::vector<const PARTICLE*> LiveParticles(const INSTANCE& effect)
{
    std::vector<const PARTICLE*> out;
    for (int n = 0; n < effect.nodes.count; ++n)
        if (const auto* emitter = dynamic_cast<const EMITTER_INST*>(effect.nodes[n]))
            for (int i = 0; i < emitter->poolSize; ++i)
                if (!emitter->particles[i].IsFree()) out.push_back(&emitter->particles[i]);
    return out;
}

float Distance(const PARTICLE& p, const VECTOR& at)
{
    VECTOR d = p.position - at;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Effects of two emitters that give birth every 5 ms inside a box of 2 and
// leave their sparks where they are born: spawned far from the origin, or
// moved between frames with an owner or by their caller, every spark is
// born where its effect stands, none at the world's origin or where the
// effect was.
TEST_F(ParticlesTest, EverySparkIsBornWhereItsEffectStands)
{
    fixtures::EFFECT_EMITTER still;
    still.spawnBox = {2, 2, 2};
    still.spawnInterval = 0.005f;
    still.lifetime = 1.0f;
    Write("Game/Goal.pef", fixtures::EffectFile({"Game\\", "SparkSO.spr", {still, still}}));
    manager.Load();
    const float near = 2.0f; // the box's half diagonal is 1.7

    enum MOVE { STAYS, OWNER_PLACED, OWNER_MATRIX, CALLER_MATRIX };
    struct CASE {
        const char* what;
        VECTOR at;
        MOVE move;
    };
    const CASE cases[] = {
        {"spawned far away", VECTOR(-128, -3.9f, 104), STAYS},
        {"attached to a placed owner", VECTOR(5, 6, 70), OWNER_PLACED},
        {"attached to a matrix-driven owner", VECTOR(-60, 3, -80), OWNER_MATRIX},
        {"turned and moved by its caller", VECTOR(-35.5f, -2, 33.4f), CALLER_MATRIX},
    };
    auto placedAt = [](const VECTOR& at) {
        MATRIX m;
        m.Identity();
        m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
        return m;
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        const bool attached = c.move == OWNER_PLACED || c.move == OWNER_MATRIX;
        if (attached) owner.SetPos(c.at, 0);
        int index = attached ? manager.SpawnAttached(EFFECT_GOAL, &owner)
                             : manager.Spawn(EFFECT_GOAL, c.at, VECTOR(0.3f, 1.2f, 0, 0));
        ASSERT_GE(index, 0);
        INSTANCE* effect = manager.LiveInstance(index);
        ASSERT_EQ(effect->nodes.count, 2);
        manager.Update(0.05f);
        std::vector<const PARTICLE*> born = LiveParticles(*effect);
        ASSERT_GE(born.size(), 10u);
        for (const PARTICLE* p : born) {
            EXPECT_LT(Distance(*p, c.at), near);
            EXPECT_GT(Distance(*p, VECTOR(0, 0, 0)), near);
        }
        manager.Draw(); // as the game's frame ends
        if (c.move == STAYS) {
            manager.Remove(effect);
            continue;
        }
        // It moves on; the next update's births start where it went.
        VECTOR to = c.at + VECTOR(40, 5, -30);
        if (c.move == OWNER_PLACED) owner.SetPos(to, 0);
        if (c.move == OWNER_MATRIX) owner.SetMatrix(placedAt(to), 0);
        if (c.move == CALLER_MATRIX) effect->SetMatrix(placedAt(to), 0);
        manager.Update(0.05f);
        int newborn = 0;
        for (const PARTICLE* p : LiveParticles(*effect)) {
            if (p->age != 0) continue;
            ++newborn;
            EXPECT_LT(Distance(*p, to), near);
        }
        EXPECT_GE(newborn, 10);
        manager.Remove(effect);
    }
}

// An effect file with two emitters, a narrow trail and a wide one, both
// rising: one spawn draws both, and the effect lives while either does.
TEST_F(ParticlesTest, AnEffectOfTwoEmittersDrawsBoth)
{
    fixtures::EFFECT_EMITTER narrow;
    narrow.mode = fixtures::pef::MODE_TRAILS;
    narrow.drift = {0, 2, 0};
    narrow.spawnInterval = 0.05f;
    narrow.activeTime = 0.2f;
    narrow.lifetime = 1.0f;
    narrow.size = 0.2f;
    fixtures::EFFECT_EMITTER wide = narrow;
    wide.size = 0.6f;
    wide.lifetime = 3.0f;
    Write("Game/Goal.pef", fixtures::EffectFile({"Game\\", "SparkSO.spr", {narrow, wide}}));
    manager.Load();

    INSTANCE* goal = manager.SpawnInstance(EFFECT_GOAL, VECTOR(0, 0, 10));
    ASSERT_NE(goal, nullptr);
    ASSERT_EQ(goal->nodes.count, 2);
    goal->flags |= INSTANCE_ALWAYS_VISIBLE; // the test's view culls nothing in
    // Frames as the game runs them: the update, then the drawing that places
    // the nodes where the next update emits.
    for (int frame = 0; frame < 80; ++frame) {
        manager.Update(0.01f);
        manager.Draw();
    }
    int counter = 0;
    EntityArray[goal->nodes[0]->entity]->RenderTree(goal, counter);
    // Each trail segment is one quad across the view, as wide as its
    // emitter's size.
    bool drawn[2] = {false, false};
    for (const sprite_test::FILED& quad : Filed(PRIM_TEXTURED_3D)) {
        ASSERT_GE(quad.vertices.size(), 2u);
        float width = std::fabs(quad.vertices[0].x - quad.vertices[1].x);
        if (std::fabs(width - narrow.size) < 1e-3f) drawn[0] = true;
        if (std::fabs(width - wide.size) < 1e-3f) drawn[1] = true;
    }
    EXPECT_TRUE(drawn[0]);
    EXPECT_TRUE(drawn[1]);

    // The narrow trail's particles are gone after 1.2 s; the wide one's
    // keep the effect alive until theirs are.
    Run(1.0f);
    EXPECT_EQ(static_cast<EMITTER_INST*>(goal->nodes[0])->liveCount, 0);
    EXPECT_EQ(manager.Find(goal), goal);
    Run(2.0f);
    EXPECT_EQ(manager.Find(goal), nullptr);
}

TEST_F(ParticlesTest, RemovalFindsEffectsByInstanceAndARestartKeepsOnlyLastingOnes)
{
    INSTANCE* smoke = manager.SpawnInstance(LASTING, VECTOR(0, 0, 0));
    INSTANCE* spark = manager.SpawnInstance(BURST, VECTOR(0, 0, 0));
    INSTANCE* other = manager.SpawnInstance(EFFECT_LAND, VECTOR(0, 0, 0));
    ASSERT_EQ(manager.LiveCount(), 3);

    manager.Remove(&owner); // not an effect's instance
    EXPECT_EQ(manager.LiveCount(), 3);
    EXPECT_EQ(manager.Find(&owner), nullptr);
    manager.Remove(other);
    EXPECT_EQ(manager.LiveCount(), 2);
    EXPECT_EQ(manager.Find(other), nullptr);

    manager.RemoveTimed();
    EXPECT_EQ(manager.LiveCount(), 1);
    EXPECT_EQ(manager.Find(smoke), smoke);
    EXPECT_EQ(manager.Find(spark), nullptr);

    manager.Clear();
    EXPECT_EQ(manager.LiveCount(), 0);
    EXPECT_EQ(manager.TemplateCount(), 0);
    EXPECT_EQ(manager.Spawn(LASTING, VECTOR(0, 0, 0), VECTOR()), -1);
}

} // namespace
