#include "game/fx/LevelEffects.h"

#include "core/Maths.h"
#include "core/Random.h"
#include "game/fx/Particles.h"
#include "physics/PhysicsWorld.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/View.h"
#include "render/sprites/SpriteBank.h"

#include <cstdio>

AMBIENT_PARTICLES AmbientParticles;
BOLT_LIST Bolts;

namespace {

// A bolt segment's width in camera space, and its timers in tenths of a
// second: a new jitter every tenth, up to half a second dark, 0.66 to
// 1.16 seconds lit.
constexpr float BOLT_HALF_WIDTH = 1.0f;
constexpr float BOLT_JITTER_PERIOD = 1.0f;
constexpr float BOLT_FIRST_STRIKE = 4.0f;
constexpr float BOLT_LIT_BASE = 5.0f + 1.6f;
constexpr int BOLT_TIME_SPREAD = 6;
constexpr int BOLT_SPRITES = 2;
constexpr int BOLT_SEGMENTS = 5;

// The falling field: its particles restart this far up, their life counts
// the height they may still fall.
constexpr float FALLING_LIFE = 30.0f;
constexpr float FALLING_TOP = 5.0f;
constexpr int FALLING_SPRITE = 3;
constexpr float FALLING_POINT_SIZE = 2.0f;
const VECTOR FALLING_GRAVITY(0, -0.007f, 0, 0);

// The drifting specks: fade rates, how fast their life runs out, how far
// ahead of the ball they appear and how they stream past it.
constexpr float DRIFT_FADE_RATE = 2.0f;
constexpr float DRIFT_LIFE_RATE = 4.0f;
constexpr float DRIFT_LIFE = 24.0f;
constexpr float DRIFT_AHEAD = 120.0f;
constexpr float DRIFT_SPEED = 0.7f;
constexpr float DRIFT_BALL_DRAG = 0.03f;
constexpr float DRIFT_POINT_SIZE = 4.0f;

// Jitter in steps of 0.2 across span steps centred on 0.
float Jitter(int span, int centre)
{
    return float(EffectRandom() % span - centre) * 0.2f;
}

} // namespace

int EffectRandom()
{
    return int(RandomGenerator.Unit() * 32768.0f);
}

// ---- electric bolts ----------------------------------------------------------

BOLT_LIST::BOLT_LIST()
{
    std::snprintf(bolts.name, sizeof bolts.name, "BOLT_LIST");
}

void BOLT_LIST::Strike(ELECTRIC_BOLT& bolt)
{
    bolt.strikeEnd = bolt.floor + VECTOR(Jitter(30, 15), 0, Jitter(30, 15), 0);
    bolt.strikeEnd.w = 1.0f;
    for (int k = 0; k < 4; ++k) bolt.points[k] = bolt.start + (bolt.strikeEnd - bolt.start) * (float(k) / 4.0f);
    bolt.points[4] = bolt.strikeEnd;
    for (int k = 0; k < 4; ++k) {
        bolt.points[k].x += Jitter(10, 5);
        bolt.points[k].z += Jitter(10, 5);
    }
}

void BOLT_LIST::Add(const VECTOR& position)
{
    auto* bolt = new ELECTRIC_BOLT{};
    bolt->start = bolt->anchor = position;
    bolt->start.w = bolt->anchor.w = 1.0f;
    ARRAY<PHYSICS_HIT*> hits;
    VECTOR below = bolt->start - VECTOR(0, BOLT_REACH, 0, 0);
    if (PhysicsWorld.RayQuery(bolt->start, below, hits, false) && hits.count > 0) {
        bolt->floor = hits[0]->position;
        bolt->landed = 1;
    } else {
        bolt->floor = bolt->start - VECTOR(0, BOLT_HANGING_LENGTH, 0, 0);
        bolt->landed = 0;
    }
    for (VECTOR& p : bolt->points) p = bolt->start;
    Strike(*bolt);
    bolt->jitterTimer = BOLT_JITTER_PERIOD;
    bolt->strikeTimer = BOLT_FIRST_STRIKE;
    bolt->visible = 1;
    bolts.Add(bolt);
}

void BOLT_LIST::Update(float dt, PARTICLE_MANAGER* sparks)
{
    for (int i = 0; i < bolts.count; ++i) {
        ELECTRIC_BOLT& bolt = *bolts[i];
        bolt.jitterTimer -= 10.0f * dt;
        bolt.strikeTimer -= 10.0f * dt;
        if (bolt.strikeTimer < 0.0f) {
            bolt.visible = !bolt.visible;
            if (!bolt.visible) {
                bolt.strikeTimer = float(EffectRandom() % BOLT_TIME_SPREAD);
            } else {
                Strike(bolt);
                bolt.strikeTimer = BOLT_LIT_BASE + float(EffectRandom() % BOLT_TIME_SPREAD);
                if (bolt.landed && sparks) sparks->Spawn(EFFECT_COLLIDE, bolt.strikeEnd, VECTOR(0, 1, 0, 0));
            }
        }
        if (bolt.jitterTimer < 0.0f) {
            bolt.jitterTimer = BOLT_JITTER_PERIOD;
            for (int k = 0; k < 4; ++k) {
                bolt.points[k].x = bolt.anchor.x + Jitter(10, 5);
                bolt.points[k].z = bolt.anchor.z + Jitter(10, 5);
            }
        }
    }
}

void BOLT_LIST::Draw(const SPRITE_BANK* sprites) const
{
    if (!sprites || sprites->spriteCount <= 0 || !CurrentView || !CurrentView->camera) return;
    const MATRIX& toCamera = CurrentView->camera->viewMatrix;
    for (int i = 0; i < bolts.count; ++i) {
        const ELECTRIC_BOLT& bolt = *bolts[i];
        if (!bolt.visible) continue;
        const VECTOR path[BOLT_SEGMENTS + 1] = {bolt.anchor,    bolt.points[0], bolt.points[1],
                                                bolt.points[2], bolt.points[3], bolt.strikeEnd};
        for (int s = 0; s < BOLT_SEGMENTS; ++s) {
            const SPRITE* sprite = sprites->GetSprite(EffectRandom() % BOLT_SPRITES);
            if (!sprite) sprite = sprites->GetSprite(0);
            bool mirrored = EffectRandom() % 2 != 0;
            float uL = mirrored ? sprite->uR : sprite->uL, uR = mirrored ? sprite->uL : sprite->uR;
            VECTOR a = path[s], b = path[s + 1];
            a.w = b.w = 1.0f;
            toCamera.Transform(a, a);
            toCamera.Transform(b, b);
            const VECTOR corners[4] = {{a.x - BOLT_HALF_WIDTH, a.y, a.z}, {a.x + BOLT_HALF_WIDTH, a.y, a.z},
                                       {b.x + BOLT_HALF_WIDTH, b.y, b.z}, {b.x - BOLT_HALF_WIDTH, b.y, b.z}};
            const VECTOR2 uv[4] = {{uL, sprite->vT}, {uR, sprite->vT}, {uR, sprite->vB}, {uL, sprite->vB}};
            static const int order[6] = {0, 1, 2, 0, 2, 3};
            PRIM* prim = PRIM::SetVertex(PRIM_CAMERA_TEXTURED, 2);
            prim->SetTexture(sprite->texture, 0, sprites->image, sprites->additive ? 1 : 0);
            for (int v = 0; v < 6; ++v)
                prim->SetVertex3DTex(v, corners[order[v]], COLOUR_ARGB(0xFFFFFFFFu), uv[order[v]]);
            PRIM::Submit(prim);
        }
    }
}

// ---- ambient particles ---------------------------------------------------------

AMBIENT_PARTICLES::AMBIENT_PARTICLES() = default;

void AMBIENT_PARTICLES::Free()
{
    particles.count = 0;
    mode = AMBIENT_NONE;
}

void AMBIENT_PARTICLES::Setup(int newMode)
{
    Free();
    if (newMode == AMBIENT_FALLING) SetupFalling();
    else if (newMode == AMBIENT_DRIFT_1 || newMode == AMBIENT_DRIFT_2) SetupDrift(newMode);
}

void AMBIENT_PARTICLES::SetupFalling()
{
    Free();
    mode = AMBIENT_FALLING;
    gravity = FALLING_GRAVITY;
    for (int batch = 0; batch < AMBIENT_BATCHES; ++batch)
        for (int i = 0; i < AMBIENT_BATCH_SIZE; ++i) {
            AMBIENT_PARTICLE p{};
            // Integer divisions, as the field was always spread.
            p.position = VECTOR(float((EffectRandom() % 60 - 30) / -10), float((EffectRandom() % 10 - 5) / 5),
                                -float(EffectRandom() % 6));
            p.velocity = VECTOR(0, -0.001f * float(EffectRandom() % 1000), 0, 0);
            p.life = FALLING_LIFE;
            p.batch = batch;
            p.sprite = FALLING_SPRITE;
            particles.Push(p);
        }
}

void AMBIENT_PARTICLES::SetupDrift(int driftMode)
{
    Free();
    mode = driftMode;
    gravity = VECTOR(0, 0, 0, 0);
    for (int i = 0; i < AMBIENT_DRIFTERS; ++i) {
        AMBIENT_PARTICLE p{};
        p.life = 5.0f + float(EffectRandom() % 50);
        p.sprite = driftMode == AMBIENT_DRIFT_1 ? 1 : 0;
        particles.Push(p);
    }
}

void AMBIENT_PARTICLES::Respawn(AMBIENT_PARTICLE& p, const AMBIENT_VIEWER& viewer) const
{
    VECTOR ahead = viewer.cameraForward;
    ahead.y = 0.0f;
    ahead.w = 0.0f;
    VECTOR direction = ahead.GetNormalised();
    p.position = viewer.ballPosition +
                 VECTOR(float(EffectRandom() % 80 - 41), float(EffectRandom() % 40 - 15) * 0.6f,
                        float(EffectRandom() % 80 - 41), 0) +
                 direction * DRIFT_AHEAD;
    p.position.w = 1.0f;
    p.velocity = direction * -DRIFT_SPEED;
    p.fade = 0.0f;
    p.life = DRIFT_LIFE;
    p.fadingIn = 1;
    p.fadingOut = 0;
}

void AMBIENT_PARTICLES::Update(float dt, const AMBIENT_VIEWER& viewer)
{
    if (mode == AMBIENT_FALLING) {
        for (int i = 0; i < particles.count; ++i) {
            AMBIENT_PARTICLE& p = particles[i];
            p.age += 1.0f;
            p.position += p.velocity;
            p.velocity += gravity * dt;
            p.life += p.velocity.y;
            if (p.life < 0.0f) {
                p.age = 0.0f;
                p.position = VECTOR(float(EffectRandom() % 60 - 30), FALLING_TOP, -float(EffectRandom() % 60 - 30));
                p.velocity = VECTOR(0, -0.001f * float(EffectRandom() % 1000), 0, 0);
                p.life = FALLING_LIFE;
            }
        }
        return;
    }
    if ((mode != AMBIENT_DRIFT_1 && mode != AMBIENT_DRIFT_2) || particles.count != AMBIENT_DRIFTERS) return;
    VECTOR drag = viewer.ballVelocity * DRIFT_BALL_DRAG;
    for (int i = 0; i < particles.count; ++i) {
        AMBIENT_PARTICLE& p = particles[i];
        if (p.fadingIn) {
            p.fade += DRIFT_FADE_RATE * dt;
            if (p.fade >= 1.0f) {
                p.fade = 1.0f;
                p.fadingIn = 0;
            }
        } else if (!p.fadingOut) {
            p.life -= DRIFT_LIFE_RATE * dt;
            if (p.life < 0.0f) p.fadingOut = 1;
        } else {
            p.fade -= DRIFT_FADE_RATE * dt;
            if (p.fade <= 0.0f) Respawn(p, viewer);
        }
        p.position += p.velocity - drag;
        p.position.w = 1.0f;
    }
}

void AMBIENT_PARTICLES::Draw(const SPRITE_BANK* sprites, const AMBIENT_VIEWER& viewer) const
{
    if (!sprites || particles.count == 0 || mode == AMBIENT_NONE || !CurrentView) return;
    if (mode == AMBIENT_FALLING) {
        for (int batch = 0; batch < AMBIENT_BATCHES; ++batch) {
            const SPRITE* sprite = sprites->GetSprite(FALLING_SPRITE + batch);
            if (!sprite) continue;
            PRIM* prim = PRIM::SetVertex(PRIM_POINT_SPRITES, AMBIENT_BATCH_SIZE);
            prim->SetTexture(sprite->texture, 0, sprites->image, sprites->additive ? 1 : 0);
            int n = 0;
            for (int i = 0; i < particles.count && n < AMBIENT_BATCH_SIZE; ++i) {
                const AMBIENT_PARTICLE& p = particles[i];
                if (p.batch != batch) continue;
                VECTOR at = viewer.cameraPosition + p.position;
                at.w = 1.0f;
                prim->SetPointSprite(n++, at, COLOUR_ARGB(0xFFFFFFFFu), FALLING_POINT_SIZE);
            }
            PRIM::Submit(prim);
        }
        return;
    }
    const SPRITE* sprite = sprites->GetSprite(particles[0].sprite);
    if (!sprite) return;
    PRIM* prim = PRIM::SetVertex(PRIM_POINT_SPRITES, particles.count);
    prim->SetTexture(sprite->texture, 0, sprites->image, sprites->additive ? 1 : 0);
    for (int i = 0; i < particles.count; ++i) {
        const AMBIENT_PARTICLE& p = particles[i];
        COLOUR_ARGB colour(uint32_t(Clamp(p.fade, 0, 1) * 255.0f) << 24 | 0x00FFFFFFu);
        prim->SetPointSprite(i, p.position, colour, DRIFT_POINT_SIZE);
    }
    PRIM::Submit(prim);
}
