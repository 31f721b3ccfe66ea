/*
 * Runs a fixed pool of projectiles through their states. Take claims a free slot and fills it from
 * the weapon table, Launch sets it flying, and contacts or age move it to an end state. Update
 * then frees the slot. Contacts reach a slot through its instance pointer, which Take leaves null,
 * so the caller has to set it before any contact can count.
 */
#include "game/objects/Weapons.h"

#include "physics/PhysicsContact.h"

namespace {

constexpr int EXPLOSION_EFFECT = 15;
constexpr int SECOND_EFFECT = 20;
constexpr int SOUND_BLAST = 26;
constexpr int BOUNCES_TO_EXPLODE = 3;
// Below this length a direction cannot be normalised reliably.
constexpr float MIN_ATTRACT_DISTANCE = 0.000001f;
constexpr float ATTRACT_INNER = 0.5f;

// Indexed by type - WEAPON_TYPE_FIRST, so the row order must follow WEAPON_TYPE: the fifth row is
// type 5, the DeathDisc. A null model leaves hasModel false in Take.
const WEAPON_INFO WEAPON_TABLE[WEAPON_TYPE_LAST] = {
    {"EMP", 0.2f, 8, 27, true},
    {nullptr, 0.0f, 0, 26, false},
    {"Rocket", 0.14f, 7, 27, true},
    {"ShieldRings", 0.0f, 13, 26, false},
    {"DeathDisc", 0.18f, 11, 21, true},
    {"Mine", 0.4f, 10, 26, true},
    {"energycharge", 0.04f, 12, 26, true},
    {"DeformCharge", 0.04f, 13, 25, true},
    {"MatterGrenade", 0.04f, 14, 26, true},
    {"RepelRings", 0.0f, 13, 26, false},
    {nullptr, 0.01f, 9, 29, false},
};

struct LIFETIME {
    float seconds;
    int32_t endState;
};

// How long a launched projectile flies and how it ends: 0 seconds for the
// types whose end is not a time (rings, the blind, the burst's shots).
LIFETIME Lifetime(int type)
{
    // The end state tells a timed explosion from a quiet expiry; Update frees the slot for both.
    switch (type) {
    case WEAPON_EMP: return {20.0f, PROJECTILE_EXPLODING};
    case WEAPON_ROCKET: return {15.0f, PROJECTILE_EXPIRING};
    case WEAPON_DEATH_DISC: return {15.0f, PROJECTILE_EXPIRING};
    case WEAPON_MINE: return {9.0f, PROJECTILE_EXPLODING};
    case WEAPON_ENERGY_CHARGE: return {13.0f, PROJECTILE_EXPIRING};
    case WEAPON_DEFORM_CHARGE: return {12.0f, PROJECTILE_EXPIRING};
    case WEAPON_MATTER_GRENADE: return {13.0f, PROJECTILE_EXPIRING};
    default: return {0.0f, PROJECTILE_FLYING};
    }
}

bool BurstsOnFirstContact(int type)
{
    return type == WEAPON_EMP || type == WEAPON_ROCKET || type == WEAPON_ENERGY_CHARGE ||
           type == WEAPON_DEFORM_CHARGE;
}

bool BouncesUntilBurst(int type) { return type == WEAPON_DEATH_DISC || type == WEAPON_MATTER_GRENADE; }

} // namespace

const WEAPON_INFO* WeaponInfo(int type)
{
    if (type < WEAPON_TYPE_FIRST || type > WEAPON_TYPE_LAST) return nullptr;
    return &WEAPON_TABLE[type - WEAPON_TYPE_FIRST];
}

bool AttractTowards(VECTOR& out, bool& inner, const VECTOR& from, const VECTOR& to, float radius,
                    float strength)
{
    // The direction is written before the radius is checked, so on false `out` holds an unscaled
    // unit vector and `inner` is untouched.
    out = to - from;
    float length = out.Length();
    if (length > MIN_ATTRACT_DISTANCE)
        out /= length;
    else
        out = VECTOR(0, 1, 0);
    if (radius <= 0) return false;
    // k is 1 at the centre and 0 at the edge. With radius 10 and strength 4, distance 3 gives k
    // 0.7 and the full 4; distance 8 gives k 0.2 and 2 * 0.2 * 4 = 1.6. Both branches agree at k =
    // 0.5, so the push has no jump there.
    float k = (radius - length) / radius;
    if (k <= 0) return false;
    if (k >= ATTRACT_INNER) {
        out *= strength;
        inner = true;
    } else {
        out *= 2 * k * strength;
        inner = false;
    }
    return true;
}

void WEAPONS::Load()
{
    for (PROJECTILE& p : slots) p = PROJECTILE();
}

void WEAPONS::Clear()
{
    for (int i = 0; i < PROJECTILE_SLOTS; ++i)
        if (slots[i].state != PROJECTILE_FREE) FreeSlot(i);
}

PROJECTILE* WEAPONS::Slot(int slot)
{
    if (slot < 0 || slot >= PROJECTILE_SLOTS) return nullptr;
    return &slots[slot];
}

int WEAPONS::ActiveCount() const
{
    int n = 0;
    for (const PROJECTILE& p : slots) n += p.state != PROJECTILE_FREE;
    return n;
}

void WEAPONS::FreeSlot(int slot)
{
    PROJECTILE* p = Slot(slot);
    if (!p) return;
    // Damage and trail effect are left in the slot on purpose of Take, which hands them on to a
    // blind.
    p->instance = nullptr;
    p->state = PROJECTILE_FREE;
}

int WEAPONS::Take(int type, int owner, int target)
{
    const WEAPON_INFO* info = WeaponInfo(type);
    if (!info) return -1;
    for (int i = 0; i < PROJECTILE_SLOTS; ++i) {
        PROJECTILE& p = slots[i];
        if (p.state != PROJECTILE_FREE) continue;
        // Read before the slot is wiped on the next lines.
        float keptDamage = p.damage;
        int32_t keptTrail = p.trailEffect;
        p = PROJECTILE();
        p.type = type;
        p.state = PROJECTILE_PLACED;
        p.owner = owner;
        p.target = target;
        p.hasModel = info->model != nullptr;
        p.explosionEffect = EXPLOSION_EFFECT;
        p.secondEffect = SECOND_EFFECT;
        p.explosionSound = info->explosionSound;
        // The blind keeps what the slot last held.
        p.damage = type == WEAPON_BLIND ? keptDamage : info->damage;
        p.trailEffect = type == WEAPON_BLIND ? keptTrail : info->trailEffect;
        p.offset = VECTOR(0, 1, 0);
        p.contactPositionSum = VECTOR(0, 0, 0, 1);
        p.contactNormalSum = VECTOR(0, 0, 0, 1);
        return i;
    }
    return -1;
}

bool WEAPONS::Launch(int slot, const VECTOR& direction, float speed)
{
    PROJECTILE* p = Slot(slot);
    // Only a placed projectile can be launched, so a second call on one in flight fails and
    // changes nothing.
    if (!p || p->state != PROJECTILE_PLACED) return false;
    // Update also ages placed projectiles; without this the wait would be taken off the flight
    // time.
    p->age = 0;
    p->state = PROJECTILE_FLYING;
    p->direction = direction.GetNormalised();
    p->speed = speed;
    return true;
}

void WEAPONS::ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact)
{
    CONTACT_COUNTER::ImpactHandler(instance, part, contact);
    // A null instance must stop here, or it would match a taken slot that has no instance yet.
    if (!instance || !contact) return;
    for (PROJECTILE& p : slots) {
        if (p.state == PROJECTILE_FREE || p.instance != instance) continue;
        p.contactPositionSum += contact->point;
        p.contactNormalSum += contact->plane.normal;
        ++p.contactCount;
        if (p.state == PROJECTILE_FLYING) {
            // Tested before this contact is counted. With one contact per step, three raise
            // bounces to 3 and the fourth bursts the projectile; a second contact in the third
            // one's step bursts it at once.
            if (BouncesUntilBurst(p.type) && p.bounces >= BOUNCES_TO_EXPLODE)
                p.state = PROJECTILE_EXPLODING;
            else if (BurstsOnFirstContact(p.type) && !p.touched)
                p.state = PROJECTILE_EXPLODING;
        }
        // Several contacts between two Updates count as one bounce, though each adds to the sums
        // above.
        if (!p.touched) {
            ++p.bounces;
            p.touched = true;
        }
        return;
    }
}

void WEAPONS::Update(float dt)
{
    for (int i = 0; i < PROJECTILE_SLOTS; ++i) {
        PROJECTILE& p = slots[i];
        if (p.state == PROJECTILE_FREE) continue;
        p.age += dt;
        if (p.state == PROJECTILE_FLYING) {
            LIFETIME life = Lifetime(p.type);
            // Zero seconds means no time limit. A rocket expires on the first Update that takes
            // its age past 15.
            if (life.seconds > 0 && p.age > life.seconds) p.state = life.endState;
            p.contactCount = 0;
            p.contactPositionSum = VECTOR(0, 0, 0, 1);
            p.contactNormalSum = VECTOR(0, 0, 0, 1);
            // Opens the next step's contacts, so that a new touch counts as a new bounce.
            p.touched = false;
        }
        // Runs after the lifetime check, so a projectile that times out is freed in the same
        // Update, while one that burst on contact waits for the next.
        if (p.state == PROJECTILE_EXPLODING || p.state == PROJECTILE_EXPIRING) FreeSlot(i);
    }
}
