#pragma once
// The weapons of split-screen play: the weapon models and a fixed pool of
// forty projectile slots. The players' controls ready and launch
// projectiles (Weapons.cpp); each flies, steers, bounces, hits and blasts by
// its type (ProjectileFlight.cpp). Contacts arrive inside the physics step,
// so a contact only changes counters, states, timers, health, scores and
// velocities; bodies are added when a projectile is readied and removed
// when its slot is freed, both outside the step.
#include "core/Plane.h"
#include "core/Vector.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"

#include <cstdint>

class PHYSICS_OBJECT;
class PLAYER;
class PLAYER_HOST;
struct PHYSICS_CONTACT;

constexpr int PROJECTILE_SLOTS = 40;
constexpr int WEAPON_TYPE_FIRST = 1;
constexpr int WEAPON_TYPE_LAST = 11;

enum PROJECTILE_STATE : int32_t {
    PROJECTILE_FREE = 0,
    PROJECTILE_PLACED = 1,
    PROJECTILE_FLYING = 2,
    PROJECTILE_EXPLODING = 3,
    PROJECTILE_EXPIRING = 4,
};

enum WEAPON_TYPE : int32_t {
    WEAPON_NONE = 0,
    WEAPON_EMP = 1,
    WEAPON_BLIND = 2,
    WEAPON_ROCKET = 3,
    WEAPON_SHIELD = 4,
    WEAPON_DEATH_DISC = 5,
    WEAPON_MINE = 6,
    WEAPON_ENERGY_CHARGE = 7,
    WEAPON_DEFORM_CHARGE = 8,
    WEAPON_MATTER_GRENADE = 9,
    WEAPON_REPEL_RINGS = 10,
    WEAPON_BURST = 11,
};

// One row of the weapon table: what a readied projectile of a type is.
struct WEAPON_INFO {
    const char* model;      // entity of the weapon bank, null for none
    float damage;           // health taken from a player it hits
    int32_t trailEffect;    // particle effect riding along in flight
    int32_t explosionSound; // game sample played when it explodes
    int32_t shape;          // collision type forced on the model, 0 none
    bool hasBody;           // flies as a body of the physics world
};

// The table row of a weapon type, null outside 1..11.
const WEAPON_INFO* WeaponInfo(int type);

class WEAPONS;

class PROJECTILE {
public:
    PROJECTILE() = default;
    PROJECTILE(const PROJECTILE&) = delete;
    PROJECTILE& operator=(const PROJECTILE&) = delete;

    // Gives a readied projectile its flight from its owner's ball.
    void Launch();
    // One frame of a projectile in use: true asks for its slot to be freed.
    bool Update(float dt);
    // A contact of its body, inside the physics step.
    void OnContact(PHYSICS_CONTACT* contact);
    // The push and hit on the first player in the blast's inner half;
    // false when there is none.
    bool Blast();
    // A hit on victim: health, warnings, the landing record, the impact
    // sound; a hard hit's contact dents the victim's ball. plane is the
    // contact's (or a level one at the victim's ball).
    void Damage(bool apply, float speed, int victim, const PLANE& plane, int attacker,
                const PHYSICS_CONTACT* contact = nullptr);
    // The push of a mine or a blast from `from` towards `to` within
    // `radius`: false outside the radius (out then the unit direction);
    // `inner` in its inner half, where the push is the whole strength,
    // fading to none at the edge. Points closer than a millionth are not
    // divided by their distance: their push is their tiny difference.
    static bool Attract(VECTOR& out, bool& inner, const VECTOR& from, const VECTOR& to, float radius,
                        float strength);
    // Sets instance's matrix: its z axis along direction, its x axis level.
    static void PointAlong(INSTANCE* instance, const VECTOR& position, const VECTOR& direction);

    int32_t type = WEAPON_NONE;
    int32_t state = PROJECTILE_FREE;
    INSTANCE instance; // the model; collision kind 3 while it has a body
    PHYSICS_OBJECT* physics = nullptr; // owned by PhysicsWorld
    VECTOR offset{0, 1, 0, 1};
    VECTOR position{0, 0, 0, 1};
    VECTOR direction{0, 0, 1, 1};
    float speed = 0;
    float age = 0;
    float damage = 0;
    int32_t owner = -1;
    int32_t hitPlayer = -1;
    int32_t bounces = 0;
    int32_t target = -1;
    int32_t contactCount = 0;
    VECTOR contactPositionSum{0, 0, 0, 1};
    VECTOR contactNormalSum{0, 0, 0, 1};
    int32_t points = 0;
    int32_t explosionSound = 0;
    int32_t shotCount = 0;
    bool hasModel = false;
    bool touched = false;
    bool detachPieces = false;
    int32_t explosionEffect = 0;
    int32_t trailEffect = 0;
    int32_t secondEffect = 0;
    INSTANCE* trail = nullptr;  // live effects of the particle manager
    INSTANCE* second = nullptr;
    WEAPONS* weapons = nullptr; // the pool it belongs to

private:
    void Steer(float dt);
    void Bounce();
    void RepelOthers();
    void BurstShot();
    void FollowEffects();
    void EndEffects();
    // The hit of a contact on a victim: push, damage and the owner's points.
    void HitVictim(PHYSICS_CONTACT* contact, int victim, float speed, float push);
    // The owner's points for a hit on victim: its own mine costs it a
    // quarter of them.
    void ScoreOwner(int victim);
    PLAYER* Player(int index) const;
    PLAYER* Owner() const { return Player(owner); }
};

class WEAPONS {
public:
    WEAPONS();
    ~WEAPONS() { Free(); }
    WEAPONS(const WEAPONS&) = delete;
    WEAPONS& operator=(const WEAPONS&) = delete;

    // A level's start of the pool: every slot free. With on (the weapons
    // option in split-screen play) the models are loaded from
    // "Game\\Weapons.3df"; otherwise every operation does nothing.
    void Load(PLAYER_HOST* game, bool on);
    // The same over models built elsewhere, which the caller keeps.
    void Use(PLAYER_HOST* game, const ENTITY_BANK* models);
    // Frees every slot in use.
    void Clear();
    // Clear, then the models.
    void Free();
    bool Enabled() const { return enabled; }

    // Readies a projectile of type for player in the first free slot, in
    // front of the player's ball: the slot, -1 when the pool is full, the
    // type unknown or weapons are off. The player's readied projectile is
    // then that slot.
    int Fire(int type, int player);
    // Launches slot's readied projectile; false for a slot not readied.
    bool Launch(int slot);
    // The player in player's line of fire, -1 none.
    int FindTarget(int player);
    // Launches every projectile of type that player has readied or placed,
    // as if at the end of its time (mines go off).
    void Trigger(int type, int player);
    void Update(float dt);
    void Draw();
    // From the contact callback, inside the physics step: the contact of
    // the projectile whose instance it is. Never adds or removes bodies.
    bool ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact);

    // The slot at an index, null outside the pool.
    PROJECTILE* Slot(int slot);
    int ActiveCount() const;
    // Frees one slot: its body, model and effects; an index outside the
    // pool is ignored.
    void FreeSlot(int slot);

    PLAYER_HOST* host = nullptr;
    int32_t impacts = 0; // contacts handed to the pool, for the routing's checks

private:
    friend class PROJECTILE;
    void Place(PROJECTILE& p, const VECTOR& offset, int player);
    // The bank entity of a model name, -1 none.
    int ModelEntity(const char* name) const;

    bool enabled = false;
    ENTITY_BANK ownModels;
    const ENTITY_BANK* models = nullptr;
    PROJECTILE slots[PROJECTILE_SLOTS];
};
