// The particle effects ("Game\\<name>.pef"), in the order the game numbers
// them, each drawing from "Game\\SparkSO.spr": sparks (sprites 0..3),
// smoke (4..5), flame (6..7) and a blue glow (8). Bursts stop giving birth
// after a short active time; the lasting effects (smoke, flame, trails)
// have none, so they run until removed.
#include "Content.h"

#include "fixtures/EffectBanks.h"

namespace content {
namespace {

using fixtures::EFFECT_EMITTER;
using fixtures::XYZ;

enum class LOOK { SPARKS, SMOKE, FLAME, EXPLOSION, GLOW, TRAIL, DUST };

// One row per look, in the order above: what it sets, the rest being the
// writer's defaults.
const EFFECT_EMITTER Looks[] = {
    // Sparks: a quick spray falling under gravity, drawn as short trails.
    {.spawnBox = {0.2f, 0.2f, 0.2f}, .spawnInterval = 0.01f, .acceleration = {0, -9.8f, 0}, .velocity = {6, 6, 6},
     .mode = fixtures::pef::MODE_TRAILS, .lifetime = 0.6f, .size = 0.15f, .trailSpacing = 0.3f, .trailSegments = 3,
     .firstSprite = 0, .spriteCount = 4},
    // Smoke: slow puffs rising and swelling, thinning as they go.
    {.spawnBox = {1, 0.5f, 1}, .spawnInterval = 0.08f, .drift = {0, 1.5f, 0}, .velocity = {0.5f, 0.5f, 0.5f},
     .lifetime = 3, .size = 1.5f, .sizeFadeIn = 0.5f, .sizeFadeOut = 0.1f, .alphaFadeOut = 0.8f, .alpha = 0.6f,
     .firstSprite = 4, .spriteCount = 2, .spriteMode = fixtures::pef::SPRITE_AT_RANDOM},
    // Flame: short-lived tongues rising fast.
    {.spawnBox = {0.6f, 0.2f, 0.6f}, .spawnInterval = 0.02f, .drift = {0, 3, 0}, .velocity = {0.4f, 1, 0.4f},
     .lifetime = 0.8f, .size = 0.9f, .alphaFadeOut = 0.6f, .firstSprite = 6, .spriteCount = 2},
    // Explosion: a dense burst through every spark and flame sprite.
    {.spawnBox = {1, 1, 1}, .spawnInterval = 0.005f, .acceleration = {0, -4, 0}, .velocity = {10, 10, 10},
     .lifetime = 1.0f, .size = 1.2f, .sizeFadeIn = 0.05f, .alphaFadeOut = 0.7f, .firstSprite = 0, .spriteCount = 8,
     .spriteRate = 8},
    // Glow: a few soft blue motes.
    {.spawnBox = {0.5f, 0.5f, 0.5f}, .spawnInterval = 0.05f, .velocity = {1, 1, 1}, .lifetime = 0.7f, .size = 0.6f,
     .alpha = 0.8f, .firstSprite = 8, .spriteCount = 1},
    // Trail: smoke left where the emitter was.
    {.spawnInterval = 0.03f, .lifetime = 1.2f, .size = 0.5f, .alphaFadeOut = 1.0f, .alpha = 0.5f, .firstSprite = 4,
     .spriteCount = 2},
    // Dust: a low spray kicked off the floor.
    {.spawnBox = {1.5f, 0.1f, 1.5f}, .spawnInterval = 0.02f, .acceleration = {0, -2, 0}, .velocity = {2, 1, 2},
     .lifetime = 0.8f, .size = 0.7f, .alpha = 0.5f, .firstSprite = 4, .spriteCount = 2},
};

EFFECT_EMITTER Emitter(const char* name, LOOK look, float activeTime)
{
    EFFECT_EMITTER e = Looks[int(look)];
    e.name = name;
    e.activeTime = activeTime;
    return e;
}

struct EFFECT {
    const char* file;
    std::vector<EFFECT_EMITTER> emitters;
};

std::vector<EFFECT> Effects()
{
    return {
        {"Collide", {Emitter("Sparks", LOOK::SPARKS, 0.15f)}},
        {"Goal", {Emitter("Burst", LOOK::SPARKS, 0.5f), Emitter("Glow", LOOK::GLOW, 0.8f)}},
        {"Goal2", {Emitter("Fountain", LOOK::SPARKS, 1.5f)}},
        {"Smoke01", {Emitter("Smoke", LOOK::SMOKE, 0)}},
        {"Flame01", {Emitter("Flame", LOOK::FLAME, 0), Emitter("Smoke", LOOK::SMOKE, 0)}},
        {"Goal3", {Emitter("Glow", LOOK::GLOW, 1.0f)}},
        {"weapon_respawn", {Emitter("Glow", LOOK::GLOW, 0.6f)}},
        {"weapon_missile", {Emitter("Exhaust", LOOK::FLAME, 0), Emitter("Trail", LOOK::TRAIL, 0)}},
        {"weapon_emp", {Emitter("Pulse", LOOK::GLOW, 0.4f)}},
        {"weapon_miniguns", {Emitter("Flash", LOOK::SPARKS, 0.1f)}},
        {"weapon_mines", {Emitter("Blink", LOOK::GLOW, 0)}},
        {"weapon_disc", {Emitter("Trail", LOOK::GLOW, 0)}},
        {"weapon_energy", {Emitter("Charge", LOOK::GLOW, 0)}},
        {"weapon_deform", {Emitter("Warp", LOOK::GLOW, 0.5f), Emitter("Dust", LOOK::DUST, 0.3f)}},
        {"weapon_matter", {Emitter("Matter", LOOK::SMOKE, 0.8f)}},
        {"weapon_Explosion", {Emitter("Fireball", LOOK::EXPLOSION, 0.2f), Emitter("Smoke", LOOK::SMOKE, 0.6f)}},
        {"Sparks02", {Emitter("Sparks", LOOK::SPARKS, 0.3f)}},
        {"ImpactSmoke", {Emitter("Puff", LOOK::DUST, 0.2f)}},
        {"xorbball", {Emitter("Glow", LOOK::GLOW, 0)}},
        {"xorbball2", {Emitter("Glow", LOOK::GLOW, 0), Emitter("Sparks", LOOK::SPARKS, 0)}},
        {"smoke_trail", {Emitter("Trail", LOOK::TRAIL, 0)}},
        {"mystic", {Emitter("Motes", LOOK::GLOW, 0)}},
        {"land", {Emitter("Dust", LOOK::DUST, 0.25f)}},
    };
}

} // namespace

void WriteEffects(OUTPUT& out)
{
    for (const EFFECT& effect : Effects())
        out.Put(std::string("Game\\") + effect.file + ".pef",
                fixtures::EffectFile({"Game\\", "SparkSO.spr", effect.emitters}));
}

} // namespace content
