#pragma once
// The game's pool of particle effects: sparks on collisions, smoke, goal
// bursts, the weapons' trails and blasts, the landing puff. The 23 effect
// files are loaded once per level as templates; a spawn places a new
// instance over a template's emitter entity, optionally following another
// instance, and an effect is deleted once it has burnt out. At most 32 live
// at a time: a further spawn is refused and the caller goes on without it.
// Callers never keep an effect's index past the next deletion; long-lived
// effects are tracked by their instance.
#include "core/Containers.h"
#include "core/Vector.h"
#include "render/effects/EffectBank.h"
#include "render/sprites/SpriteBank.h"

class INSTANCE;

// The effect numbers (the position of each file in the effect table).
enum PARTICLE_EFFECT_ID : int {
    EFFECT_COLLIDE = 0,
    EFFECT_GOAL = 1,
    EFFECT_GOAL_2 = 2,
    EFFECT_SMOKE = 3,
    EFFECT_FLAME = 4,
    EFFECT_GOAL_3 = 5,
    EFFECT_WEAPON_RESPAWN = 6,
    EFFECT_WEAPON_MISSILE = 7,
    EFFECT_WEAPON_EMP = 8,
    EFFECT_WEAPON_MINIGUNS = 9,
    EFFECT_WEAPON_MINES = 10,
    EFFECT_WEAPON_DISC = 11,
    EFFECT_WEAPON_ENERGY = 12,
    EFFECT_WEAPON_DEFORM = 13,
    EFFECT_WEAPON_MATTER = 14,
    EFFECT_WEAPON_EXPLOSION = 15,
    EFFECT_SPARKS = 16,
    EFFECT_IMPACT_SMOKE = 17,
    EFFECT_GAME_BALL = 18,
    EFFECT_GAME_BALL_2 = 19,
    EFFECT_SMOKE_TRAIL = 20,
    EFFECT_MYSTIC = 21,
    EFFECT_LAND = 22,
    PARTICLE_EFFECT_COUNT = 23,
};

constexpr int PARTICLE_EFFECTS_LIVE = 32;
// An effect that has emitted nothing is deleted once it is this old.
constexpr float PARTICLE_EFFECT_MIN_AGE = 0.5f;

// One live effect: its own instance (owned) and the instance it follows.
class PARTICLE_EFFECT {
public:
    PARTICLE_EFFECT() = default;
    virtual ~PARTICLE_EFFECT();
    PARTICLE_EFFECT(const PARTICLE_EFFECT&) = delete;
    PARTICLE_EFFECT& operator=(const PARTICLE_EFFECT&) = delete;

    INSTANCE* instance = nullptr;
    INSTANCE* owner = nullptr;
};

class PARTICLE_MANAGER {
public:
    PARTICLE_MANAGER();
    ~PARTICLE_MANAGER() { Clear(); }
    PARTICLE_MANAGER(const PARTICLE_MANAGER&) = delete;
    PARTICLE_MANAGER& operator=(const PARTICLE_MANAGER&) = delete;

    // The particle sprites and the 23 templates, in table order.
    void Load();
    // The index of the new effect in the live list, or -1 when 32 are live
    // or number names no loaded template.
    int Spawn(int number, const VECTOR& position, const VECTOR& rotation);
    // Spawned at the origin; it jumps to owner at the next update.
    int SpawnAttached(int number, INSTANCE* owner);
    // The new effect's instance, or null when refused.
    INSTANCE* SpawnInstance(int number, const VECTOR& position);
    INSTANCE* Find(INSTANCE* instance) const;
    // Deletes the effect of that instance; nothing when none has it.
    void Remove(INSTANCE* instance);
    // Followers moved to their owners, every effect's matrices set where it
    // stands (its births start there), everything animated, then the burnt
    // out ones deleted.
    void Update(float dt);
    void Draw();
    // Deletes the effects whose emitter runs for a limited time (sparks,
    // bursts), keeping the permanent ones such as the level's smoke.
    void RemoveTimed();
    // Every live effect, the templates and the sprite bank.
    void Clear();

    int LiveCount() const { return live.count; }
    int TemplateCount() const { return templates.count; }
    INSTANCE* LiveInstance(int i) const { return live[i]->instance; }

private:
    // The first emitter entity of template number, -1 when none.
    int TemplateEntity(int number) const;
    bool BurntOut(const PARTICLE_EFFECT& effect) const;

    ARRAY<SPRITE_BANK*> spriteBanks;
    ARRAY<EFFECT_BANK*> templates;
    ARRAY<PARTICLE_EFFECT*> live;
};

// The file of each effect number, under "Game\\".
extern const char* const PARTICLE_EFFECT_FILES[PARTICLE_EFFECT_COUNT];
