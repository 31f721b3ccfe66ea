#pragma once
// The weapons of split-screen play: a fixed pool of projectile slots, the
// weapon table, and the contacts the physics world hands the projectiles.
// Contacts arrive inside the physics step, so a contact only changes a
// projectile's counters and state; slots are freed by Update, after the step.
#include "core/Vector.h"
#include "game/objects/ContactCounter.h"

#include <cstdint>

class INSTANCE;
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

// One row of the weapon table: what a fired projectile of a type is.
struct WEAPON_INFO {
    const char* model;      // entity of the weapon bank, null for none
    float damage;           // health taken from a player it hits
    int32_t trailEffect;    // particle effect riding along in flight
    int32_t explosionSound; // game sample played when it explodes
    bool hasBody;           // flies as a body of the physics world
};

// The table row of a weapon type, null outside 1..11.
const WEAPON_INFO* WeaponInfo(int type);

struct PROJECTILE {
    int32_t type = 0;
    int32_t state = PROJECTILE_FREE;
    INSTANCE* instance = nullptr; // the model's instance, the key of its contacts
    VECTOR offset;
    VECTOR position;
    VECTOR direction;
    float speed = 0;
    float age = 0;
    float damage = 0;
    int32_t owner = -1;
    int32_t hitPlayer = -1;
    int32_t bounces = 0;
    int32_t target = -1;
    int32_t contactCount = 0;
    VECTOR contactPositionSum;
    VECTOR contactNormalSum;
    int32_t points = 0;
    int32_t explosionSound = 0;
    int32_t shotCount = 0;
    bool hasModel = false;
    bool touched = false;
    bool detachPieces = false;
    int32_t explosionEffect = 0;
    int32_t trailEffect = 0;
    int32_t secondEffect = 0;
};

// The push of a mine or a blast from `from` towards `to` within `radius`:
// false outside the radius; `inner` in its inner half, where the push is the
// whole strength, fading to none at the edge. Two equal points push along +y
// rather than dividing by a zero distance.
bool AttractTowards(VECTOR& out, bool& inner, const VECTOR& from, const VECTOR& to, float radius,
                    float strength);

class WEAPONS : public CONTACT_COUNTER {
public:
    void Load();
    void Clear();
    void FreeProjectiles() { Clear(); }
    void Update(float dt);
    void Draw() {}

    // Readies a projectile of `type` for `owner` in the first free slot: the
    // slot's index, or -1 when the type is unknown or all slots are in use.
    int Take(int type, int owner, int target);
    // Launches a readied projectile along `direction` at `speed`.
    bool Launch(int slot, const VECTOR& direction, float speed);
    // Frees one slot; an index outside the pool is ignored.
    void FreeSlot(int slot);
    // The slot at an index, null outside the pool.
    PROJECTILE* Slot(int slot);
    int ActiveCount() const;
    // Called from inside the physics step: counts the contact on the slot
    // whose instance it is. Never adds or removes bodies.
    void ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact);

private:
    PROJECTILE slots[PROJECTILE_SLOTS];
};
