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

EFFECT_EMITTER Emitter(const char* name, LOOK look, float activeTime)
{
    EFFECT_EMITTER e;
    e.name = name;
    e.activeTime = activeTime;
    switch (look) {
    case LOOK::SPARKS:
        e.spawnBox = {0.2f, 0.2f, 0.2f};
        e.spawnInterval = 0.01f;
        e.velocity = {6, 6, 6};
        e.acceleration = {0, -9.8f, 0};
        e.lifetime = 0.6f;
        e.size = 0.15f;
        e.mode = fixtures::pef::MODE_TRAILS;
        e.trailSpacing = 0.3f;
        e.trailSegments = 3;
        e.firstSprite = 0;
        e.spriteCount = 4;
        break;
    case LOOK::SMOKE:
        e.spawnBox = {1, 0.5f, 1};
        e.spawnInterval = 0.08f;
        e.drift = {0, 1.5f, 0};
        e.velocity = {0.5f, 0.5f, 0.5f};
        e.lifetime = 3;
        e.size = 1.5f;
        e.sizeFadeIn = 0.5f;
        e.sizeFadeOut = 0.1f;
        e.alpha = 0.6f;
        e.alphaFadeOut = 0.8f;
        e.firstSprite = 4;
        e.spriteCount = 2;
        e.spriteMode = fixtures::pef::SPRITE_AT_RANDOM;
        break;
    case LOOK::FLAME:
        e.spawnBox = {0.6f, 0.2f, 0.6f};
        e.spawnInterval = 0.02f;
        e.drift = {0, 3, 0};
        e.velocity = {0.4f, 1, 0.4f};
        e.lifetime = 0.8f;
        e.size = 0.9f;
        e.alphaFadeOut = 0.6f;
        e.firstSprite = 6;
        e.spriteCount = 2;
        break;
    case LOOK::EXPLOSION:
        e.spawnBox = {1, 1, 1};
        e.spawnInterval = 0.005f;
        e.velocity = {10, 10, 10};
        e.acceleration = {0, -4, 0};
        e.lifetime = 1.0f;
        e.size = 1.2f;
        e.sizeFadeIn = 0.05f;
        e.alphaFadeOut = 0.7f;
        e.firstSprite = 0;
        e.spriteCount = 8;
        e.spriteRate = 8;
        break;
    case LOOK::GLOW:
        e.spawnBox = {0.5f, 0.5f, 0.5f};
        e.spawnInterval = 0.05f;
        e.velocity = {1, 1, 1};
        e.lifetime = 0.7f;
        e.size = 0.6f;
        e.alpha = 0.8f;
        e.firstSprite = 8;
        e.spriteCount = 1;
        break;
    case LOOK::TRAIL:
        e.spawnInterval = 0.03f;
        e.lifetime = 1.2f;
        e.size = 0.5f;
        e.alpha = 0.5f;
        e.alphaFadeOut = 1.0f;
        e.firstSprite = 4;
        e.spriteCount = 2;
        break;
    case LOOK::DUST:
        e.spawnBox = {1.5f, 0.1f, 1.5f};
        e.spawnInterval = 0.02f;
        e.velocity = {2, 1, 2};
        e.acceleration = {0, -2, 0};
        e.lifetime = 0.8f;
        e.size = 0.7f;
        e.alpha = 0.5f;
        e.firstSprite = 4;
        e.spriteCount = 2;
        break;
    }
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
