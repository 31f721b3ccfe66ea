/*
 * Builds particle effect definitions from two record layouts and simulates the particles of each
 * node that shows one. An EMITTER holds settings shared by its nodes, while each EMITTER_INST owns
 * a pool of particles and looks its emitter up again on every step. Update first moves and ages
 * the pool, freeing expired entries, then refills free entries with births, which in trail mode
 * claim further entries for the segments behind them. A trail is a chain of pool indices, so
 * entries must stay in place while it lives. Launch positions and directions draw on one generator
 * shared by all nodes, so the order of updates affects the result.
 */
#include "render/effects/Emitter.h"

#include "core/Maths.h"
#include "core/Memory.h"
#include "core/Random.h"
#include "render/Material.h"
#include "render/scene/UserPolygons.h"
#include "render/sprites/SpriteBank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// One sequence serves every emitter, so an added, removed or reordered Next call changes all
// births after it. The first draw is 41: 1 × 214013 + 2531011 = 2745024, whose bits 16-30 hold 41.
RUNTIME_RAND RuntimeRand;

namespace {

// Offsets of an emitter's own fields in a model bank's entity record.
namespace emitter_record {
constexpr uint32_t SPAWN_BOX = 264, MATERIAL_INDEX = 276, PARTICLE_COUNT = 280, SPAWN_INTERVAL = 284, LIFETIME = 288;
constexpr uint32_t SPEED = 292, SIZE = 296, VELOCITY_INHERITANCE = 300, DRIFT = 304, ACCELERATION = 316;
constexpr uint32_t SIZE_RANDOMNESS = 332, SIZE_FADE_IN = 336, SIZE_FADE_OUT = 340;
} // namespace emitter_record

// Vertex stores: point sprites (position, point size, colour) and trail
// ribbons (position, colour, uv).
constexpr uint32_t POINT_STORE_FLAGS = UPL_POSITION | UPL_POINT_SIZE | UPL_DIFFUSE;
constexpr uint32_t TRAIL_STORE_FLAGS = UPL_POSITION | UPL_DIFFUSE | UPL_UV1;
// How fast a particle's launch velocity dies away, per second.
constexpr float LAUNCH_DRAG = 3.0f;

VECTOR ReadVector(const BANK_BLOCK& block, uint32_t offset)
{
    return VECTOR(block.F32(offset), block.F32(offset + 4), block.F32(offset + 8));
}

// The third row of the Z-X-Y rotation of two rand angles: a direction on
// the unit sphere.
VECTOR RandomDirection()
{
    // The draws stand in separate statements because C++ leaves the order of evaluating arguments
    // within one call open.
    float a1 = float(RuntimeRand.Next()) * RAND_ANGLE;
    float a2 = float(RuntimeRand.Next()) * RAND_ANGLE;
    MATRIX r;
    r.RotationZXY(VECTOR(a1, a2, 0));
    return VECTOR(r.m[8], r.m[9], r.m[10]);
}

// v through the rotation part of m: the transform minus the translation.
VECTOR Turned(const MATRIX& m, const VECTOR& v)
{
    VECTOR out;
    m.Transform(out, v);
    return VECTOR(out.x - m.m[12], out.y - m.m[13], out.z - m.m[14]);
}

} // namespace

// ---- EMITTER -------------------------------------------------------------------

EMITTER::EMITTER()
{
    SetDefaults();
}

EMITTER::EMITTER(const BANK_BLOCK* block, uint32_t offset, int firstMaterial, int materialCount)
    : ENTITY(block, offset, firstMaterial)
{
    SetDefaults();
    // Without a record the defaults stand; SetDefaults has to run before the reads below or it
    // would overwrite them.
    if (!block) return;
    using namespace emitter_record;
    spawnBox = ReadVector(*block, offset + SPAWN_BOX);
    int32_t index = block->I32(offset + MATERIAL_INDEX);
    // Turns the bank-relative index into a MaterialArray slot: with firstMaterial 40 and 5
    // materials, index 3 gives 43 and index 5 gives -1.
    material = index >= 0 && index < materialCount ? firstMaterial + index : -1;
    particleCount = block->I32(offset + PARTICLE_COUNT);
    spawnInterval = block->F32(offset + SPAWN_INTERVAL);
    lifetime = block->F32(offset + LIFETIME);
    float speed = block->F32(offset + SPEED);
    // The bank record has one speed for all axes. Birth multiplies it axis by axis with a random
    // unit direction, so an unturned, unscaled node launches at this speed every way.
    velocity = VECTOR(speed, speed, speed);
    size = block->F32(offset + SIZE);
    velocityInheritance = block->F32(offset + VELOCITY_INHERITANCE);
    drift = ReadVector(*block, offset + DRIFT);
    acceleration = ReadVector(*block, offset + ACCELERATION);
    sizeRandomness = block->F32(offset + SIZE_RANDOMNESS);
    sizeFadeIn = block->F32(offset + SIZE_FADE_IN);
    sizeFadeOut = block->F32(offset + SIZE_FADE_OUT);
}

bool EMITTER::RecordFits(const BANK_BLOCK& block, uint32_t offset)
{
    int32_t count = block.I32(offset + emitter_record::PARTICLE_COUNT);
    // The upper bound is inclusive: 32768 particles need 65536 trail vertices, numbered 0 to
    // 65535, which just fills a 16-bit index.
    return count >= 0 && count <= EMITTER_MAX_PARTICLES;
}

EMITTER::EMITTER(const BANK_BLOCK& file, uint32_t offset)
{
    SetDefaults();
    using namespace effect_record;
    file.Check(offset, 1, SIZE, "emitter record");

    // The copy loop below stores no terminator, so this zero fill is what ends a short name.
    std::memset(name, 0, sizeof name);
    uint32_t nameAt = file.U32(offset + NAME);
    // The sum is taken in 64 bits because a large name offset plus i could wrap in 32 bits and
    // pass the size test. The copy also stops at the end of the file.
    for (int i = 0; nameAt != 0 && i < EMITTER_NAME_LENGTH && uint64_t(nameAt) + i < file.size; ++i) {
        char c = char(file.data[nameAt + i]);
        if (c == 0) break;
        name[i] = c;
    }

    // This layout has no particle count, material, size randomness or velocity inheritance, so
    // those keep the defaults of 100, none, 0 and 0.
    spawnBox = ReadVector(file, offset + SPAWN_BOX);
    spawnInterval = file.F32(offset + SPAWN_INTERVAL);
    drift = ReadVector(file, offset + DRIFT);
    acceleration = ReadVector(file, offset + ACCELERATION);
    velocity = ReadVector(file, offset + VELOCITY);
    activeTime = file.F32(offset + ACTIVE_TIME);
    // The mode is stored as read. A value other than 0 or 1 gives nodes without a vertex store,
    // and Render then draws nothing.
    mode = file.I32(offset + MODE);
    lifetime = file.F32(offset + LIFETIME);
    size = file.F32(offset + SIZE_);
    trailSpacing = file.F32(offset + TRAIL_SPACING);
    trailSegments = file.I32(offset + TRAIL_SEGMENTS);
    sizeFadeIn = file.F32(offset + SIZE_FADE_IN);
    sizeFadeOut = file.F32(offset + SIZE_FADE_OUT);
    alphaFadeIn = file.F32(offset + ALPHA_FADE_IN);
    alphaFadeOut = file.F32(offset + ALPHA_FADE_OUT);
    alpha = file.F32(offset + ALPHA);
    firstSprite = file.I32(offset + FIRST_SPRITE);
    spriteCount = file.I32(offset + SPRITE_COUNT);
    spriteMode = file.I32(offset + SPRITE_MODE);
    spriteRate = file.F32(offset + SPRITE_RATE);
}

void EMITTER::SetDefaults()
{
    type = ENTITY_EMITTER;
    mode = EMITTER_POINTS;
    spawnBox = VECTOR(0, 0, 0);
    particleCount = 100;
    activeTime = 0;
    size = 0.2f;
    trailSpacing = 1.0f;
    sizeRandomness = 0;
    alpha = 1.0f;
    sizeFadeIn = sizeFadeOut = alphaFadeIn = alphaFadeOut = 0.1f;
    spawnInterval = 100.0f;
    // With a lifetime of 0 a particle is freed by the first Move that has a positive dt.
    lifetime = 0;
    velocity = acceleration = drift = VECTOR(0, 0, 0);
    velocityInheritance = 0;
    trailSegments = 3;
    material = -1;
    spriteBank = nullptr;
    firstSprite = 0;
    spriteCount = 1;
    spriteMode = SPRITES_BY_AGE;
    spriteRate = 10.0f;
    // Only the two known blend bits are set here; other bits of blendFlags are kept.
    blendFlags = (blendFlags & ~EMITTER_BLEND_ADD_ALL) | EMITTER_BLEND_ADDITIVE;
}

PRS* EMITTER::CreatePRS()
{
    // The node sizes its pool and picks its vertex store from the settings as they are now. Later
    // changes to particleCount or mode do not resize or replace them.
    return new EMITTER_INST(this);
}

int EMITTER::SpriteTexture(int64_t index) const
{
    // The index arrives in 64 bits so that firstSprite plus a frame cannot overflow before this
    // range test.
    if (index < 0 || index > INT32_MAX) return -1;
    const SPRITE* sprite = spriteBank ? spriteBank->GetSprite(int(index)) : nullptr;
    return sprite ? sprite->texture : -1;
}

int EMITTER::AnimatedTexture(float age) const
{
    // No sprites to choose from: nothing to draw (and nothing to divide by).
    if (spriteCount <= 0) return -1;
    // At 10 sprites a second and age 0.57 this is frame 5. With 4 sprites a looping emitter shows
    // frame 1 (5 mod 4), any other stays on frame 3.
    float frames = std::trunc(spriteRate * age);
    // Converting an infinite or NaN float to an integer is undefined, so such a frame number ends
    // here.
    if (!std::isfinite(frames)) return -1;
    int64_t frame;
    if (flags & EMITTER_SPRITES_LOOP) frame = int64_t(std::fmod(frames, float(spriteCount)));
    else frame = int64_t(Clamp(frames, 0.0f, float(spriteCount - 1)));
    return SpriteTexture(int64_t(firstSprite) + frame);
}

// Birth stores the result in the particle, so a change of the material's texture shows only on
// particles born afterwards.
int EMITTER::MaterialTexture() const
{
    if (material < 0 || material >= MaterialArray.count || !MaterialArray[material]) return -1;
    const MATERIAL* m = MaterialArray[material];
    if (m->stages.count <= 0 || !m->stages[0]) return -1;
    return m->stages[0]->texture;
}

float EMITTER::FadedSize(float particleSize, float age) const
{
    // Size 0.2 with a fade-in of 0.1 gives 0.1 at age 0.05. A negative age, that of an unborn
    // trail segment, gives a negative size, which RenderTrails raises to 0.
    if (age < sizeFadeIn) return particleSize * age / sizeFadeIn;
    // A fade-out of 0 does not divide by zero for a live particle, because Move has already freed
    // those older than lifetime.
    if (age > lifetime - sizeFadeOut) return (lifetime - age) * particleSize / sizeFadeOut;
    return particleSize;
}

float EMITTER::FadedAlpha(float A, float age) const
{
    float a = A;
    // Where the two fades overlap the fade-in wins. Unborn segments have a negative age, so they
    // come out at or below 0 and stay invisible.
    if (age < alphaFadeIn) a = A * age / alphaFadeIn;
    else if (age > lifetime - alphaFadeOut) a = A * (lifetime - age) / alphaFadeOut;
    // An opacity above 1 would wrap the alpha byte; a NaN one has no byte.
    if (!(a > 0)) return 0;
    return a < 1 ? a : 1;
}

// ---- EMITTER_INST --------------------------------------------------------------

EMITTER_INST::EMITTER_INST(EMITTER* e)
{
    // Files are checked for the bound on load; an emitter set up in code is
    // held to it here, so that the sizes below cannot wrap.
    poolSize = std::clamp(e->particleCount, 0, EMITTER_MAX_PARTICLES);
    particles = static_cast<PARTICLE*>(Malloc(int(sizeof(PARTICLE)) * poolSize));
    // Malloc returns raw memory; constructing each entry sets its age to PARTICLE_FREE, without
    // which NextFree would judge garbage.
    for (int i = 0; i < poolSize; ++i) new (&particles[i]) PARTICLE{};
    if (e->mode == EMITTER_POINTS) vertexStore = new UPL_SPRITES(POINT_STORE_FLAGS, poolSize);
    else if (e->mode == EMITTER_TRAILS) vertexStore = new UPL_INDEXED(TRAIL_STORE_FLAGS, 2 * poolSize, 6 * poolSize);
    if (vertexStore) vertexStore->SetVertexAlpha(true);
    // The first Update measures its movement from here, but the pool is still empty and
    // previousStep is 0, so that difference reaches no particle.
    e->transform.GetPos(previousPosition);
    // The node keeps its own copy because keyframe channel 11 changes the interval per node.
    spawnInterval = e->spawnInterval;
}

EMITTER_INST::~EMITTER_INST()
{
    EMITTER_INST::Release();
}

void EMITTER_INST::Release()
{
    Free(particles);
    particles = nullptr;
    // A size of 0 lets every loop over the pool end at once after the release.
    poolSize = 0;
    delete vertexStore;
    vertexStore = nullptr;
}

// The slot is looked up on each call instead of keeping a pointer, so a removed entity gives null.
// The type test is what makes the static_cast valid.
EMITTER* EMITTER_INST::Emitter() const
{
    if (entity < 0 || entity >= EntityArray.count) return nullptr;
    ENTITY* e = EntityArray[entity];
    return e && e->type == ENTITY_EMITTER ? static_cast<EMITTER*>(e) : nullptr;
}

void EMITTER_INST::Update(float dt, const MATRIX& world)
{
    EMITTER* e = Emitter();
    if (!e) return;
    VECTOR position(world.m[12], world.m[13], world.m[14]);
    VECTOR moved = position - previousPosition;
    // Before the first step, and after a zero step, the emitter's speed is
    // unknown: it passes none on rather than an infinite or NaN one.
    float perSecond = previousStep > 0 ? 1.0f / previousStep : 0.0f;
    // Uses the length of the previous step, not dt: 0.5 units moved with a previous step of 0.02
    // is 25 units a second, and an inheritance of 0.2 passes on 5.
    VECTOR inherited = moved * perSecond * e->velocityInheritance;
    previousPosition = position;
    previousStep = dt;
    // Move counts the survivors and Spawn adds the new heads; trail segments grown in this step
    // are first counted by the next Move.
    liveCount = 0;
    // Moving before spawning lets entries that expire now be reused at once, and leaves newborns
    // at age 0 on their birthplace for this step.
    Move(*e, dt, moved);
    Spawn(*e, dt, world, inherited);
}

void EMITTER_INST::Move(const EMITTER& e, float dt, const VECTOR& moved)
{
    bool animated = e.spriteBank && e.spriteMode == SPRITES_BY_AGE;
    for (int i = 0; i < poolSize; ++i) {
        PARTICLE& p = particles[i];
        if (p.IsFree()) continue;
        p.age += dt;
        if (p.age > e.lifetime) {
            p.age = PARTICLE_FREE;
            continue;
        }
        ++liveCount;
        if (p.age < 0) {
            // A trail segment not yet born rides along with the emitter.
            p.position += moved;
            continue;
        }
        // A factor of 0 leaves born particles behind in the world; 1 would carry them fully along
        // with the node.
        p.position += moved * followFactor;
        // The position advances with the velocities from before this step; drag and acceleration
        // take effect from the next one. At dt 0.02 the launch velocity keeps 94% of itself, 1 - 3
        // × 0.02.
        p.position += (p.driftVelocity + p.launchVelocity) * dt;
        p.launchVelocity -= p.launchVelocity * (LAUNCH_DRAG * dt);
        p.driftVelocity += e.acceleration * dt;
        if (animated) p.texture = e.AnimatedTexture(p.age);
    }
}

// The search index moves past each entry handed out, so one pass over the pool serves a whole
// Spawn. It must be reset for each step, since Move can free earlier entries.
int EMITTER_INST::NextFree(int& search) const
{
    while (search < poolSize && !particles[search].IsFree()) ++search;
    return search < poolSize ? search++ : -1;
}

void EMITTER_INST::Spawn(const EMITTER& e, float dt, const MATRIX& world, const VECTOR& inherited)
{
    float animationTime = blendDuration != 0 ? blendTime : time;
    // A negative or NaN interval would never let the accumulator run dry.
    bool spawning = spawnInterval > 0 && (e.activeTime == 0 || animationTime < e.activeTime);
    if (!spawning) {
        // Dropping the saved time keeps an idle emitter from releasing a burst when it starts
        // again.
        spawnAccumulator = 0;
        return;
    }
    spawnAccumulator += dt;
    if (!(spawnAccumulator > spawnInterval)) return;

    VECTOR driftTurned = Turned(world, e.drift);
    // The count stays a float until it is compared with the pool size, because a tiny interval can
    // give a quotient no int holds.
    float due = std::trunc(spawnAccumulator / spawnInterval);
    // The remainder carries over: 0.35 s at an interval of 0.1 gives 3 births and leaves 0.05.
    // Births dropped for lack of room are paid for here too, so they are not made up later.
    spawnAccumulator -= due * spawnInterval;
    // Births beyond the pool are dropped anyway.
    int births = due < float(poolSize) ? int(due) : poolSize;
    int search = 0;
    for (int b = 0; b < births; ++b) {
        int i = NextFree(search);
        if (i < 0) break;
        ++liveCount;
        Birth(e, particles[i], world, driftTurned, inherited);
        if (e.mode == EMITTER_TRAILS) GrowTrail(e, i, search, driftTurned.Length());
    }
}

void EMITTER_INST::Birth(const EMITTER& e, PARTICLE& p, const MATRIX& world, const VECTOR& driftTurned,
                         const VECTOR& inherited)
{
    p.driftVelocity = VECTOR(driftTurned.x, driftTurned.y, driftTurned.z, 1);
    p.age = 0;
    // Sizes and random sprites come from RandomGenerator, so they do not disturb the RuntimeRand
    // sequence. A Unit of 0.75 adds half of sizeRandomness.
    p.size = e.size + (2 * RandomGenerator.Unit() - 1) * e.sizeRandomness;
    // Clears the link from the entry's earlier life, which would otherwise draw a ribbon to an
    // unrelated particle.
    p.link = -1;
    p.trailU = 0;

    if (e.spriteBank) {
        int64_t index = e.firstSprite;
        if (e.spriteMode == SPRITE_AT_RANDOM) index += int64_t(std::trunc(RandomGenerator.Unit() * float(e.spriteCount)));
        p.texture = e.spriteCount > 0 ? e.SpriteTexture(index) : -1;
    } else {
        p.texture = e.MaterialTexture();
    }

    const VECTOR& box = e.spawnBox;
    VECTOR local;
    // Both shapes take three RuntimeRand draws and the launch direction two more, so every birth
    // uses five whichever flag is set.
    if (e.flags & EMITTER_SPAWN_IN_BOX) {
        float x = float(RuntimeRand.Next()) * box.x / 32767.0f;
        float y = float(RuntimeRand.Next()) * box.y / 32767.0f;
        float z = float(RuntimeRand.Next()) * box.z / 32767.0f;
        local = VECTOR(x - box.x / 2, y - box.y / 2, z - box.z / 2);
    } else {
        VECTOR u = RandomDirection();
        // The distance from the centre is uniform, not the volume: about half the births fall
        // within half the radius, so they crowd towards the middle.
        float s = float(RuntimeRand.Next()) / 32767.0f;
        local = VECTOR(u.x * s * box.x / 2, u.y * s * box.y / 2, u.z * s * box.z / 2);
    }
    world.Transform(p.position, local);
    p.position.w = 1;

    VECTOR u = RandomDirection();
    VECTOR v = Turned(world, e.velocity);
    // The inherited velocity is added after the random scaling, so all births of a step share it
    // unchanged.
    p.launchVelocity = VECTOR(u.x * v.x, u.y * v.y, u.z * v.z) + inherited;
}

void EMITTER_INST::GrowTrail(const EMITTER& e, int head, int& search, float driftLength)
{
    // The delay in seconds between segments: a spacing of 1, a drift of 2 and 5 segments give 0.1,
    // so the ages behind the head are -0.1, -0.2, -0.3 and -0.4.
    float step = e.trailSpacing / driftLength / float(e.trailSegments);
    // Without drift the segments would wait forever to be born and keep the
    // effect alive: such a trail is its head alone.
    if (!std::isfinite(step)) return;
    int current = head;
    for (int m = 1; m < e.trailSegments; ++m) {
        int j = NextFree(search);
        if (j < 0) break;
        particles[current].link = j;
        // The copy also takes the link just set, so entry j points at itself until the next round
        // or the line after the loop replaces it.
        particles[j] = particles[current];
        particles[j].age -= step;
        // The loop body needs at least two segments to run, so the divisor is never 0.
        particles[j].trailU = float(m) / float(e.trailSegments - 1);
        current = j;
    }
    // Has to run after an early break as well, or the last segment would stay linked to itself.
    particles[current].link = -1;
}

// ---- keyframe channels -------------------------------------------------------------

void ApplyEmitterChannel(PRS* node, int channel, float value)
{
    EMITTER_INST* inst = dynamic_cast<EMITTER_INST*>(node);
    if (!inst) return;
    if (channel == 11) {
        // A value of 20 gives 0.05 s between births. A negative value gives a negative interval,
        // which Spawn treats as off.
        inst->spawnInterval = value == 0 ? PARTICLE_FREE : 1.0f / value;
    } else if (channel == 10) {
        // This value goes to the shared emitter, so all its nodes see it, whereas channel 11
        // affects this node alone.
        if (EMITTER* e = inst->Emitter()) e->channelValue = value;
    }
}
