// Emitters frame by frame: every expected value is worked out here from the
// formulas, with a copy of the runtime generator stepped alongside.
#include "core/Random.h"
#include "fixtures/EffectBanks.h"
#include "render/Entity.h"
#include "render/Keyframe.h"
#include "render/effects/Emitter.h"
#include "render/sprites/SpriteBank.h"
#include "SpriteTestSupport.h"

#include <cmath>
#include <memory>

namespace {

// The same generator, written out again: state × 214013 + 2531011.
struct LCG {
    uint32_t state;
    int Next()
    {
        // The unsigned product wraps modulo 2^32, which the sequence relies on. Bits 16 to 30
        // leave as the value, so results run from 0 to 32767: state 1 becomes 2745024, and
        // shifting that by 16 gives 41.
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};

// A direction from two generator angles: pitch a1 then yaw a2 turn the
// forward axis (0, 0, 1).
VECTOR Direction(LCG& r)
{
    // The factor is 2π / 32767, so one draw covers a full turn. Two separate statements fix the
    // order, pitch first; swapping them would give another direction from the same state.
    float a1 = float(r.Next()) * 0.00019175345f;
    float a2 = float(r.Next()) * 0.00019175345f;
    return VECTOR(std::cos(a1) * std::sin(a2), -std::sin(a1), std::cos(a1) * std::cos(a2));
}

// A pure translation: elements 12 to 14 are the offset that is added to the birth positions
// expected below.
MATRIX At(float x, float y, float z)
{
    MATRIX m;
    m.Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void ExpectNear(const VECTOR& got, const VECTOR& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Fixture around one emitter slot, one instance and one sprite bank. Make comes first, then the
// test sets the emitter's fields, then Node builds the instance from them; Live needs that
// instance to exist.
class EmitterTest : public sprite_test::SpriteTest {
protected:
    void TearDown() override
    {
        // The instance goes before the table entry its node refers to. A slot of -1 means the test
        // has no entry left to give back.
        instance.reset();
        if (slot >= 0) EntityArray.DeleteRange(slot, 1);
        sprites.Release();
        FreeEntities();
        sprite_test::SpriteTest::TearDown();
    }

    // An emitter in the entity table and an instance of it; the emitter's
    // fields are set before the instance makes its node.
    EMITTER& Make()
    {
        // A second call overwrites `slot` and `emitter`, while an existing instance still refers
        // to the earlier slot until the test resets it.
        slot = EntityArray.Add(1);
        emitter = new EMITTER;
        EntityArray[slot] = emitter;
        // Longer than the steps taken here, so particles die only in the tests that set a shorter
        // lifetime.
        emitter->lifetime = 10;
        return *emitter;
    }
    EMITTER_INST& Node()
    {
        // Built on the first call and kept, so later calls return the same node. A test that wants
        // a node from a new emitter has to reset `instance` first. The cast below is unchecked and
        // holds because `slot` names an emitter.
        if (!instance) {
            instance = std::make_unique<INSTANCE>();
            instance->AddLOD(slot, 0);
        }
        return *static_cast<EMITTER_INST*>(instance->nodes[0]);
    }
    // Sprites of one texture each, so that a texture slot names its sprite.
    void UseSprites(int count)
    {
        std::vector<fixtures::SPRITE_IMAGE> images(static_cast<size_t>(count));
        for (auto& i : images) i.image = fixtures::RGBA_IMAGE::Filled(2, 2, 0xFFFFFFFFu);
        Write("S.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images, 4)));
        sprites.Load("S.spr");
        sprites.Init();
        // Writes through `emitter`, so Make must have run before.
        emitter->spriteBank = &sprites;
    }
    // Counts by walking the pool instead of reading liveCount, so a test can hold the two against
    // each other.
    int Live() const
    {
        int n = 0;
        const EMITTER_INST& node = *static_cast<EMITTER_INST*>(instance->nodes[0]);
        for (int i = 0; i < node.poolSize; ++i) n += !node.particles[i].IsFree();
        return n;
    }

    int slot = -1;
    EMITTER* emitter = nullptr;
    std::unique_ptr<INSTANCE> instance;
    SPRITE_BANK sprites;
};

TEST(RuntimeRand, FirstValuesFromStateOne)
{
    RUNTIME_RAND r;
    // The second value shows the mask at work: state 2745024 steps to 3357800067, whose high half
    // is 51235, and dropping bit 15 leaves 18467.
    int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int v : first) EXPECT_EQ(r.Next(), v);
}

TEST_F(EmitterTest, BirthAndMotionFollowTheFormulasFrameByFrame)
{
    EMITTER& e = Make();
    e.flags |= EMITTER_SPAWN_IN_BOX;
    // Full edge lengths around the emitter, not half extents: on x a draw gives 0 to 2, and 1 is
    // taken off again below.
    e.spawnBox = VECTOR(2, 4, 6);
    e.spawnInterval = 0.1f;
    e.drift = VECTOR(1, 0, 0);
    e.acceleration = VECTOR(0, -2, 0);
    e.velocity = VECTOR(2, 3, 4);
    EMITTER_INST& node = Node();
    // The node holds its own interval, taken when it is made; tests that stop the births later set
    // the node's value.
    EXPECT_EQ(node.spawnInterval, 0.1f);

    // Copied before the update, so that both generators start from the same state and any extra or
    // missing draw shows in the final comparison.
    LCG r{RuntimeRand.state};
    // 0.15 s holds one interval of 0.1, so one particle is born and 0.05 s stays in the
    // accumulator.
    node.Update(0.15f, At(10, 0, 0));
    ASSERT_EQ(node.liveCount, 1);
    EXPECT_NEAR(node.spawnAccumulator, 0.05f, 1e-6f);
    const PARTICLE& p = node.particles[0];
    // Declarators of one declaration are evaluated in turn, so the draws go to x, y and z in that
    // order, and the box draws come before the two direction draws.
    float bx = float(r.Next()) * 2 / 32767.0f, by = float(r.Next()) * 4 / 32767.0f, bz = float(r.Next()) * 6 / 32767.0f;
    VECTOR born(10 + bx - 1, by - 2, bz - 3);
    ExpectNear(p.position, born, "birth position in the box");
    VECTOR u = Direction(r);
    // The first step knows no emitter speed: nothing inherited.
    VECTOR launch(u.x * 2, u.y * 3, u.z * 4);
    ExpectNear(p.launchVelocity, launch, "launch velocity");
    ExpectNear(p.driftVelocity, VECTOR(1, 0, 0), "drift");
    // A particle is not aged or moved by the update that bears it, which is why the birth values
    // can be read here.
    EXPECT_EQ(p.age, 0);
    EXPECT_EQ(RuntimeRand.state, r.state); // five draws: three for the box, two for the direction
    node.spawnInterval = 0;

    node.Update(0.05f, At(10, 0, 0));
    // The position moves with the velocities as they were at birth; drag and acceleration show
    // only in the values left for the following step.
    VECTOR moved = born + (VECTOR(1, 0, 0) + launch) * 0.05f;
    ExpectNear(p.position, moved, "one step of motion");
    // The launch velocity loses a share of 0.15 in a step of 0.05 s, three times the step. The
    // drift has no such loss and takes the acceleration instead: -2 × 0.05 = -0.1 on y.
    ExpectNear(p.launchVelocity, launch - launch * 0.15f, "launch drag");
    ExpectNear(p.driftVelocity, VECTOR(1, -0.1f, 0), "acceleration");
    EXPECT_NEAR(p.age, 0.05f, 1e-6f);
}

TEST_F(EmitterTest, InheritedVelocityComesFromTheLastStepAndIsZeroAfterAZeroStep)
{
    EMITTER& e = Make();
    e.spawnInterval = 0.01f;
    e.velocityInheritance = 0.5f;
    EMITTER_INST& node = Node();
    node.Update(0, At(0, 0, 0));           // nothing born, previous step 0
    node.Update(0.005f, At(1, 0, 0));      // 1 unit after a zero step: no speed known
    // A speed taken as distance over a previous step of 0 could turn into 0 / 0, and a NaN would
    // then spread into every later position.
    for (int i = 0; i < node.poolSize; ++i) EXPECT_FALSE(std::isnan(node.particles[i].launchVelocity.x));
    node.Update(0.02f, At(3, 0, 0));       // 2 units in the 0.005 s before: 400 units/s
    int born = 0;
    for (int i = 0; i < node.poolSize; ++i) {
        const PARTICLE& p = node.particles[i];
        // Keeps just the particles born in this last update, whose age is still exactly 0.
        if (p.IsFree() || p.age != 0.0f) continue;
        ++born;
        // 2 units over the earlier 0.005 s is 400, and half of it is 200. Dividing by the present
        // step of 0.02 s would give 50.
        EXPECT_NEAR(p.launchVelocity.x, 0.5f * 2 / 0.005f, 1e-2f);
    }
    // The 0.005 s left over plus 0.02 s hold two intervals of 0.01.
    EXPECT_EQ(born, 2);
}

TEST_F(EmitterTest, SpawnCountsIntervalsPoolsAndActiveTime)
{
    struct CASE { const char* what; float interval; float activeTime; int pool; float nodeTime; float dt; int live; float rest; };
    // Time must exceed the interval: 0.25 s at 0.1 bears two and leaves 0.05, while 0.25 s at 0.25
    // bears none. A full pool still uses up the time, so 1.505 s leaves 0.005. The active time is
    // compared with the time before the step, so 1.9 spawns through to 2.15, and 0 sets no limit.
    CASE cases[] = {
        {"two and a half intervals", 0.1f, 0, 100, 0, 0.25f, 2, 0.05f},
        {"exactly one interval is not yet more", 0.25f, 0, 100, 0, 0.25f, 0, 0.25f},
        {"interval 0 never spawns", 0, 0, 100, 0, 5, 0, 0},
        {"negative interval never spawns", -1, 0, 100, 0, 5, 0, 0},
        {"150 due in a pool of 100", 0.01f, 0, 100, 0, 1.505f, 100, 0.005f},
        {"before the active time", 0.1f, 2, 100, 1.9f, 0.25f, 2, 0.05f},
        {"at the active time", 0.1f, 2, 100, 2, 0.25f, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EMITTER& e = Make();
        e.spawnInterval = c.interval;
        e.activeTime = c.activeTime;
        // Set before Node, since the pool is made with the node.
        e.particleCount = c.pool;
        EMITTER_INST& node = Node();
        node.time = c.nodeTime;
        node.Update(c.dt, At(0, 0, 0));
        EXPECT_EQ(node.liveCount, c.live);
        EXPECT_EQ(Live(), c.live);
        EXPECT_NEAR(node.spawnAccumulator, c.rest, 1e-4f);
        instance.reset();
        EntityArray.DeleteRange(slot, 1);
        // Marks the entry as given back, so TearDown does not delete the range a second time.
        slot = -1;
    }
}

TEST_F(EmitterTest, AParticleLivesThroughItsLifetimeAndNotBeyond)
{
    EMITTER& e = Make();
    e.spawnInterval = 0.5f;
    e.lifetime = 1.0f;
    EMITTER_INST& node = Node();
    node.Update(0.75f, At(0, 0, 0)); // one birth, age 0
    e.spawnInterval = 0;
    // The 0.25 s left over plus the next 1.0 s would otherwise bear two more particles and spoil
    // the count.
    node.spawnInterval = 0;
    node.Update(1.0f, At(0, 0, 0));  // age exactly the lifetime
    EXPECT_EQ(node.liveCount, 1);
    node.Update(0.001f, At(0, 0, 0));
    EXPECT_EQ(node.liveCount, 0);
    EXPECT_EQ(Live(), 0);
}

TEST_F(EmitterTest, TrailsChainTheirSegmentsWithWaitingAgesAndLengthsAlongTheTrail)
{
    EMITTER& e = Make();
    e.mode = EMITTER_TRAILS;
    e.spawnInterval = 1;
    e.trailSegments = 3;
    e.trailSpacing = 3;
    e.drift = VECTOR(0, 2, 0);
    EMITTER_INST& node = Node();
    // One birth, with 0.5 s left over. The later step of 0.1 s does not reach the next interval,
    // so the pool holds this single trail throughout.
    node.Update(1.5f, At(0, 0, 0));
    EXPECT_EQ(node.liveCount, 1); // copies count from the next update on
    // 3 over the drift speed 2 and again over 3 gives 0.5 s, so the segments start at ages 0, -0.5
    // and -1.
    float step = 3.0f / 2.0f / 3.0f;
    const PARTICLE* p = node.particles;
    // Links are pool indices from the head towards the tail, and -1 ends the chain. trailU runs
    // evenly from 0 to 1 over the three segments.
    EXPECT_EQ(p[0].link, 1);
    EXPECT_EQ(p[1].link, 2);
    EXPECT_EQ(p[2].link, -1);
    EXPECT_EQ(p[0].trailU, 0.0f);
    EXPECT_EQ(p[1].trailU, 0.5f);
    EXPECT_EQ(p[2].trailU, 1.0f);
    EXPECT_FLOAT_EQ(p[1].age, -step);
    EXPECT_FLOAT_EQ(p[2].age, -2 * step);
    // A waiting segment rides with the emitter.
    node.Update(0.1f, At(0, 0, 5));
    EXPECT_EQ(node.liveCount, 3);
    // At age -0.9 the last segment is still waiting, so it takes the emitter's new place instead
    // of keeping its birth position.
    EXPECT_FLOAT_EQ(p[2].position.z, 5);
}

TEST_F(EmitterTest, ATrailWithoutDriftIsItsHeadAloneAndDiesOut)
{
    EMITTER& e = Make();
    e.mode = EMITTER_TRAILS;
    e.spawnInterval = 1;
    e.lifetime = 1;
    EMITTER_INST& node = Node();
    node.Update(1.5f, At(0, 0, 0));
    EXPECT_EQ(Live(), 1);
    // The waiting ages divide by the drift speed, which is 0 here, so no segments are chained
    // behind the head.
    EXPECT_EQ(node.particles[0].link, -1);
    node.spawnInterval = 0;
    node.Update(2, At(0, 0, 0));
    EXPECT_EQ(Live(), 0);
}

TEST_F(EmitterTest, TrailsDrawOneCameraFacingQuadPerSegment)
{
    EMITTER& e = Make();
    UseSprites(1);
    e.mode = EMITTER_TRAILS;
    e.spawnInterval = 1;
    e.drift = VECTOR(0, 1, 0);
    EMITTER_INST& node = Node();
    node.Update(1.5f, At(0, 0, 0));
    ASSERT_EQ(node.particles[0].link, 1);
    // A vertical trail 10 units ahead of the camera at the origin, head on top.
    for (int i = 0; i < 3; ++i) {
        node.particles[i].position = VECTOR(0, 2.0f - float(i), 10);
        // A positive age: a negative one would mark the segment as still waiting.
        node.particles[i].age = 1;
    }
    e.Render(instance.get(), 0);
    std::vector<sprite_test::FILED> quads = Filed(PRIM_TEXTURED_3D);
    // Three segments in a chain have two links, hence two quads.
    ASSERT_EQ(quads.size(), 2u);
    // Filing order is the view's business: the head's segment starts at u 0.
    if (quads[0].vertices.at(0).u != 0) std::swap(quads[0], quads[1]);
    // The side is across the trail and the view: x. Half the size each way.
    const auto& v = quads[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // Two triangles per quad. u runs along the trail from one segment's trailU to the next, 0 to
    // 0.5, and v runs across it.
    struct { float x, y, u, v; } want[6] = {
        {0.1f, 2, 0, 0}, {-0.1f, 2, 0, 1}, {0.1f, 1, 0.5f, 0}, {-0.1f, 2, 0, 1}, {-0.1f, 1, 0.5f, 1}, {0.1f, 1, 0.5f, 0},
    };
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[k].x, want[k].x, 1e-5f) << k;
        EXPECT_NEAR(v[k].y, want[k].y, 1e-5f) << k;
        EXPECT_EQ(v[k].u, want[k].u) << k;
        EXPECT_EQ(v[k].v, want[k].v) << k;
    }
    // The tail has no link: it keeps the side its leader gave it.
    EXPECT_NEAR(quads[1].vertices[4].x, -0.1f, 1e-5f);
    EXPECT_EQ(quads[1].vertices[4].u, 1.0f);
}

TEST_F(EmitterTest, SpritesAnimateByAgeLoopingOrStoppingOnTheLast)
{
    Make();
    UseSprites(6);
    emitter->spriteCount = 4;
    emitter->spriteRate = 10;
    // Each sprite has its own texture, so the distance from this slot is the frame shown.
    int base = sprites.GetSprite(0)->texture;
    EXPECT_EQ(emitter->AnimatedTexture(0.55f), base + 3); // frame 5, stops on the last
    emitter->flags |= EMITTER_SPRITES_LOOP;
    EXPECT_EQ(emitter->AnimatedTexture(0.55f), base + 1); // frame 5 mod 4
    emitter->firstSprite = 3;
    EXPECT_EQ(emitter->AnimatedTexture(0.35f), -1);       // sprite 3 + 3 is past the bank of 6
    emitter->firstSprite = -1;
    EXPECT_EQ(emitter->AnimatedTexture(0.0f), -1);
    emitter->firstSprite = 0;
    // A count of 0 must be caught before the looping branch, which is still switched on, takes the
    // frame modulo the count.
    emitter->spriteCount = 0;
    EXPECT_EQ(emitter->AnimatedTexture(0.55f), -1);
}

TEST_F(EmitterTest, PointSpritesFadeInAndOutAndNeverWrapTheirAlpha)
{
    EMITTER& e = Make();
    UseSprites(1);
    e.alphaFadeIn = 0.5f;
    e.sizeFadeIn = 0.5f;
    e.size = 2;
    e.spawnInterval = 1;
    EMITTER_INST& node = Node();
    node.Update(1.25f, At(0, 0, 0));
    node.spawnInterval = 0;
    node.Update(0.25f, At(0, 0, 0)); // age 0.25
    // At age 0.25 of a 0.5 s fade the factor is 0.5: 127.5 is cut to 127, 0.5 × 4 is held at 1 and
    // gives 255, and 0.5 × 0.5 gives 63.75, cut to 63. The size follows the same fade, 2 × 0.5 =
    // 1.
    struct CASE { float instanceAlpha, emitterAlpha; uint32_t alphaByte; };
    for (CASE c : {CASE{1, 1, 127}, CASE{1, 4, 255}, CASE{0.5f, 1, 63}}) {
        // Emptied for each case, or the head of the list could be a primitive of the case before.
        view.primitives.Clear();
        instance->SetColourVector(1, 1, 1, c.instanceAlpha);
        e.alpha = c.emitterAlpha;
        e.Render(instance.get(), 0);
        const PRIM* prim = view.primitives.Head(0, PRIM_POINT_SPRITES);
        ASSERT_NE(prim, nullptr);
        const auto* v = reinterpret_cast<const PRIM_VERTEX_POINT*>(prim->vertices);
        EXPECT_EQ(v->colour, (c.alphaByte << 24) | 0xFFFFFFu);
        EXPECT_FLOAT_EQ(v->size, 1.0f);
        EXPECT_TRUE(prim->IsAdditive());
        EXPECT_EQ(prim->renderFlags & PRIM_DEPTH_WRITE, 0u);
    }
}

TEST_F(EmitterTest, BlendFlagsComeFromAnEmitterRootAndOtherModesDrawNothing)
{
    EMITTER& e = Make();
    UseSprites(1);
    e.spawnInterval = 1;
    e.blendFlags = EMITTER_BLEND_ADD_ALL;
    EMITTER_INST& node = Node();
    node.Update(1.5f, At(0, 0, 0));
    // Ages the particle to 0.5 s. The accumulator reaches exactly one interval, which is not yet a
    // second birth.
    node.Update(0.5f, At(0, 0, 0));
    e.Render(instance.get(), 0);
    const PRIM* prim = view.primitives.Head(0, PRIM_POINT_SPRITES);
    ASSERT_NE(prim, nullptr);
    EXPECT_NE(prim->renderFlags & PRIM_ADD_ALL_CHANNELS, 0u);
    EXPECT_FALSE(prim->IsAdditive());

    // Below a root of another kind the emitter's own flags hold.
    ENTITY* root = new ENTITY;
    int rootSlot = EntityArray.Add(1);
    EntityArray[rootSlot] = root;
    // Only the table index in the root node changes; the node and its particles stay, so the same
    // particle is drawn below a root that is no emitter.
    instance->nodes[0]->entity = rootSlot;
    e.blendFlags = EMITTER_BLEND_ADDITIVE;
    view.primitives.Clear();
    e.Render(instance.get(), 0);
    prim = view.primitives.Head(0, PRIM_POINT_SPRITES);
    ASSERT_NE(prim, nullptr);
    EXPECT_TRUE(prim->IsAdditive());
    // Put back so that the node names its real emitter again before the instance is torn down.
    instance->nodes[0]->entity = slot;

    // A mode of neither kind has no vertex store and draws nothing.
    EMITTER& other = Make();
    other.mode = 7;
    // Dropped so that Node builds a new instance from the second emitter's slot.
    instance.reset();
    EMITTER_INST& quiet = Node();
    EXPECT_EQ(quiet.vertexStore, nullptr);
    view.primitives.Clear();
    other.Render(instance.get(), 0);
    EXPECT_EQ(view.primitives.Head(0, PRIM_POINT_SPRITES), nullptr);
    EXPECT_EQ(view.primitives.Head(0, PRIM_TEXTURED_3D), nullptr);
}

TEST_F(EmitterTest, KeyframeChannelsSetTheSpawnIntervalAndTheFreeParameter)
{
    EMITTER& e = Make();
    e.material = 7;
    EMITTER_INST& node = Node();
    ApplyEmitterChannel(&node, CHANNEL_SPAWN_RATE, 4);
    EXPECT_EQ(node.spawnInterval, 0.25f);
    // A rate of 0 has no reciprocal, so a marker value is expected in place of 1 / 0.
    ApplyEmitterChannel(&node, CHANNEL_SPAWN_RATE, 0);
    EXPECT_EQ(node.spawnInterval, PARTICLE_FREE);
    ApplyEmitterChannel(&node, CHANNEL_EMITTER_FLOAT, 2.5f);
    EXPECT_EQ(e.channelValue, 2.5f);
    // The free parameter goes to the emitter, not the node, and must leave the material set above
    // alone.
    EXPECT_EQ(e.material, 7);
}

} // namespace
