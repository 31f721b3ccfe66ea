/*
 * Runs the players' weapons from a fixed pool of projectile slots. Load or Use sets the host and
 * the models; after that Fire claims a free slot and readies the projectile by the shooter's ball,
 * Launch sends it off, and Update steps the slots in use and frees those that report they are
 * done. Physics contacts come in through ImpactHandler, which finds the slot by the address of its
 * instance. A slot's state decides which calls touch it, and FreeSlot is where its physics object,
 * effects and looped sounds are given up.
 */
#include "game/player/Weapons.h"

#include "game/defs/CollisionKinds.h"
#include "game/fx/Particles.h"
#include "game/objects/EntityNames.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"

#include <cmath>

namespace {

constexpr const char* WEAPON_MODELS_FILE = "Game\\Weapons.3df";
constexpr int EXPLOSION_EFFECT = EFFECT_WEAPON_EXPLOSION;
constexpr int SECOND_EFFECT = EFFECT_SMOKE_TRAIL;
// Where a readied projectile rides: above the ball and this far ahead.
constexpr float PLACE_AHEAD = 2.5f;
constexpr float PLACE_AHEAD_CHARGES = 4.0f;
const VECTOR READIED_OFFSET(0, 1, 0);
constexpr float PROJECTILE_MASS = 0.5f;
// Projectiles share this mask bit, so they never touch one another (nor a
// lost ball, which takes the same bit).
constexpr uint32_t PROJECTILE_MASK = 1;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
// The line of fire a target is locked along.
constexpr float TARGET_REACH = 1500.0f;
constexpr float TARGET_WIDTH = 1.5f; // ball radii either side
// A triggered mine is old enough to go off at its next update.
constexpr float TRIGGERED_AGE = 11.0f;
// The blind: every other player's third effect timer.
constexpr float BLIND_SECONDS = 10.5f;
constexpr int SOUND_BLIND = 24;
// The repel rings' loop and timer.
constexpr int SOUND_REPEL = 31;
constexpr float REPEL_SECONDS = 15.0f;
constexpr int REPEL_POINTS = 10;
// The burst's first shot comes 0.1 s after launch.
constexpr float BURST_FIRST_AGE = 0.2f;
constexpr int BURST_POINTS = 2;
constexpr int SOUND_BURST = 30;

// WeaponInfo picks a row by type minus WEAPON_TYPE_FIRST, so the rows must stay in the order of
// the weapon types. A null model means nothing is drawn, and a false last column means Place gives
// the weapon no physics body.
const WEAPON_INFO WEAPON_TABLE[WEAPON_TYPE_LAST] = {
    {"EMP", 0.2f, EFFECT_WEAPON_EMP, 27, COLLISION_SPHERE, true},
    {nullptr, 0.0f, 0, 26, COLLISION_NONE, false},
    {"Rocket", 0.14f, EFFECT_WEAPON_MISSILE, 27, COLLISION_SPHERE, true},
    {"ShieldRings", 0.0f, EFFECT_WEAPON_DEFORM, 26, COLLISION_NONE, false},
    {"DeathDisc", 0.18f, EFFECT_WEAPON_DISC, 21, COLLISION_SPHERE, true},
    {"Mine", 0.4f, EFFECT_WEAPON_MINES, 26, COLLISION_BOX, true},
    {"energycharge", 0.04f, EFFECT_WEAPON_ENERGY, 26, COLLISION_SPHERE, true},
    {"DeformCharge", 0.04f, EFFECT_WEAPON_DEFORM, 25, COLLISION_SPHERE, true},
    {"MatterGrenade", 0.04f, EFFECT_WEAPON_MATTER, 26, COLLISION_SPHERE, true},
    {"RepelRings", 0.0f, EFFECT_WEAPON_DEFORM, 26, COLLISION_NONE, false},
    {nullptr, 0.01f, EFFECT_WEAPON_MINIGUNS, 29, COLLISION_NONE, false},
};

// How a launched body leaves: how far ahead it aims, how high above its
// start, the speed it adds to its owner's, whether gravity pulls it, the
// launch sample (-1 none) and what a hit scores.
struct LAUNCH {
    int type;
    // Reach and rise set only the direction, since Launch normalises the aim. They are no range
    // limit: a mine's 2.5 over 150 is a climb of about one degree.
    float reach, rise, bonus;
    bool gravity;
    int sound;
    int points;
};
// Types without a row here (the blind, the shield, the repel rings and the burst) make LaunchOf
// return null, and PROJECTILE::Launch handles them in its switch.
constexpr LAUNCH LAUNCHES[] = {
    {WEAPON_EMP, 230, 0, 30, false, 32, 25},
    {WEAPON_ROCKET, 240, 0, 40, false, 32, 15},
    {WEAPON_DEATH_DISC, 300, 0, 33, false, 20, 35},
    {WEAPON_MINE, 150, 2.5f, 20, true, -1, 45},
    {WEAPON_ENERGY_CHARGE, 290, 0, 24, false, 23, 10},
    {WEAPON_DEFORM_CHARGE, 290, 0, 24, false, 19, 10},
    {WEAPON_MATTER_GRENADE, 290, 2.5f, 24, true, 28, 10},
};

const LAUNCH* LaunchOf(int type)
{
    for (const LAUNCH& l : LAUNCHES)
        if (l.type == type) return &l;
    return nullptr;
}

// Applies only the rotation part of the matrix, so it suits directions and offsets, not positions.
// (0, 0, 1) comes out as m[8], m[9], m[10], the way the player is heading.
VECTOR Turned(const MATRIX& heading, const VECTOR& v)
{
    return VECTOR(v.x * heading.m[0] + v.y * heading.m[4] + v.z * heading.m[8],
                  v.x * heading.m[1] + v.y * heading.m[5] + v.z * heading.m[9],
                  v.x * heading.m[2] + v.y * heading.m[6] + v.z * heading.m[10]);
}

} // namespace

const WEAPON_INFO* WeaponInfo(int type)
{
    if (type < WEAPON_TYPE_FIRST || type > WEAPON_TYPE_LAST) return nullptr;
    return &WEAPON_TABLE[type - WEAPON_TYPE_FIRST];
}

// Projectiles reach the host through this pointer, which holds only while the WEAPONS object stays
// at its address.
WEAPONS::WEAPONS()
{
    for (PROJECTILE& p : slots) p.weapons = this;
}

void WEAPONS::Load(PLAYER_HOST* game, bool on)
{
    // Has to come before the host changes, because FreeSlot uses the old host to stop sounds and
    // remove effects.
    Free();
    host = game;
    enabled = on;
    if (!on) return;
    ownModels.Load(WEAPON_MODELS_FILE, false);
    ownModels.Build();
    ownModels.FreeFileData();
    models = &ownModels;
}

// Borrows the bank: Free only forgets the pointer, so the bank must outlive its use here.
void WEAPONS::Use(PLAYER_HOST* game, const ENTITY_BANK* bank)
{
    Free();
    host = game;
    enabled = true;
    models = bank;
}

void WEAPONS::Clear()
{
    for (int i = 0; i < PROJECTILE_SLOTS; ++i)
        if (slots[i].state != PROJECTILE_FREE) FreeSlot(i);
}

void WEAPONS::Free()
{
    Clear();
    ownModels.Free();
    models = nullptr;
    enabled = false;
}

// Null for a slot out of range, so the -1 of a failed Fire can be passed to Launch and is simply
// refused.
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

int WEAPONS::ModelEntity(const char* name) const
{
    return models && name ? models->FindEntity(name) : -1;
}

void WEAPONS::FreeSlot(int slot)
{
    PROJECTILE* p = Slot(slot);
    if (!p) return;
    // The world may have been rebuilt since: only its own object goes.
    if (p->physics && PhysicsWorld.FindObject(&p->instance) == p->physics) PhysicsWorld.RemoveObject(p->physics);
    p->physics = nullptr;
    if (p->hasModel) p->instance.Clear();
    p->instance.collisionKind = KIND_NONE;
    // An effect still riding on the slot would hang where it was left.
    if (PARTICLE_MANAGER* particles = host ? host->Particles() : nullptr) {
        // The effect may have ended by itself, so the manager is asked whether it still knows it
        // before it is removed.
        if (p->trail && particles->Find(p->trail)) particles->Remove(p->trail);
        if (p->second && particles->Find(p->second)) particles->Remove(p->second);
    }
    p->trail = p->second = nullptr;
    // Rings freed before their time (a restart) take their loop with them.
    PLAYER* owner = host && p->state != PROJECTILE_FREE ? host->Player(p->owner) : nullptr;
    if (owner && (p->type == WEAPON_SHIELD || p->type == WEAPON_REPEL_RINGS)) {
        int& loop = p->type == WEAPON_SHIELD ? owner->weaponChannel : owner->secondChannel;
        if (loop >= 0) host->StopChannel(loop);
        loop = -1;
    }
    // Comes last, because the owner lookup above needs the slot to be still marked as in use.
    p->state = PROJECTILE_FREE;
}

// Takes the first free slot, fills it from the weapon's row, places it and returns its index,
// which the shooter also keeps. A negative player means player 0. Returns -1 when weapons are off,
// the type or player is unknown, or the slots are all in use.
int WEAPONS::Fire(int type, int player)
{
    const WEAPON_INFO* info = WeaponInfo(type);
    PLAYER* shooter = host ? host->Player(player < 0 ? 0 : player) : nullptr;
    if (!enabled || !info || !shooter) return -1;
    for (int i = 0; i < PROJECTILE_SLOTS; ++i) {
        PROJECTILE& p = slots[i];
        if (p.state != PROJECTILE_FREE) continue;
        p.type = type;
        p.state = PROJECTILE_PLACED;
        p.hasModel = info->model != nullptr;
        p.detachPieces = false;
        p.hitPlayer = -1;
        p.bounces = 0;
        p.explosionEffect = EXPLOSION_EFFECT;
        p.explosionSound = info->explosionSound;
        p.target = shooter->target;
        p.secondEffect = SECOND_EFFECT;
        p.shotCount = 0;
        p.age = 0;
        // The blind keeps the damage and trail the slot last held.
        if (type != WEAPON_BLIND) {
            p.damage = info->damage;
            p.trailEffect = info->trailEffect;
        }
        p.instance.Clear();
        if (p.hasModel) {
            int entity = ModelEntity(info->model);
            if (entity >= 0) p.instance.AddLOD(entity, 0.0f);
        }
        Place(p, READIED_OFFSET, player);
        shooter->readiedProjectile = i;
        return i;
    }
    return -1;
}

void WEAPONS::Place(PROJECTILE& p, const VECTOR& offset, int player)
{
    PLAYER* owner = host->Player(player < 0 ? 0 : player);
    const WEAPON_INFO& info = *WeaponInfo(p.type);
    bool charge = p.type == WEAPON_EMP || p.type == WEAPON_ENERGY_CHARGE || p.type == WEAPON_DEFORM_CHARGE;
    MATRIX heading = owner->GetHeading();
    VECTOR ball = owner->BallPosition();
    // The offset is added in world axes and only the distance ahead turns with the player. Facing
    // along z with the ball at (10, 2, 5) and READIED_OFFSET, a rocket is placed at (10, 3, 7.5)
    // and a charge at (10, 3, 9).
    VECTOR at = ball + offset + Turned(heading, VECTOR(0, 0, charge ? PLACE_AHEAD_CHARGES : PLACE_AHEAD));

    p.owner = player < 0 ? 0 : player;
    p.offset = offset;
    p.position = at;
    p.contactPositionSum = p.contactNormalSum = VECTOR(0, 0, 0, 1);
    p.contactCount = 0;
    p.bounces = 0;
    p.touched = false;
    ENTITY* root = p.instance.nodes.count > 0 ? NodeEntity(&p.instance, 0) : nullptr;
    if (root && info.shape != COLLISION_NONE) root->collisionType = info.shape;
    p.state = PROJECTILE_PLACED;

    if (p.instance.nodes.count == 0) return; // no model: the blind, the burst
    // Both kinds of rings sit on the ball itself and leave here without a physics object.
    if (!info.hasBody) {
        p.instance.SetPos(ball, 0);
        p.instance.SetRot(VECTOR(0, 0, 0, 0), 0);
        return;
    }
    p.instance.SetPos(at, 0);
    p.instance.SetRot(VECTOR(0, 0, 0, 0), 0);
    p.instance.collisionKind = KIND_PROJECTILE;
    p.instance.SetColour(WHITE);
    p.physics = PhysicsWorld.AddInstance(&p.instance);
    if (!p.physics || p.physics->bodies.count == 0) return;
    p.physics->collisionMask = PROJECTILE_MASK;
    p.physics->SetMass(PROJECTILE_MASS, 0);
    MATRIX pose;
    pose.Identity();
    pose.m[12] = at.x, pose.m[13] = at.y, pose.m[14] = at.z;
    p.physics->SetTransform(pose);
    p.physics->SetAngularVelocity(VECTOR(0, 0, 0), 0);
    p.physics->SetLinearVelocity(VECTOR(0, 0, 0), 0);
    if (p.type == WEAPON_EMP) PROJECTILE::PointAlong(&p.instance, at, Turned(heading, VECTOR(0, 0, 1)));
}

bool WEAPONS::Launch(int slot)
{
    PROJECTILE* p = Slot(slot);
    if (!enabled || !p || p->state != PROJECTILE_PLACED) return false;
    p->Launch();
    return true;
}

// Types with a LAUNCHES row get a velocity on their physics body; the others act on players'
// timers and sounds or, like the burst, set up the work for later updates. Nothing changes if the
// owner is not found.
void PROJECTILE::Launch()
{
    PLAYER* from = Owner();
    if (!from) return;
    PLAYER_HOST* game = weapons->host;
    age = 0;
    state = PROJECTILE_FLYING;
    MATRIX heading = from->GetHeading();
    const LAUNCH* launch = LaunchOf(type);
    float ownSpeed = from->LinearVelocity().Length();
    VECTOR aim = position + Turned(heading, VECTOR(0, launch ? launch->rise : 0, launch ? launch->reach : 1));
    direction = (aim - position).GetNormalised();
    // The owner's speed is added so that a fast shooter does not catch up with the shot: a rocket
    // fired at 20 leaves at 60.
    speed = ownSpeed + (launch ? launch->bonus : 0);
    PARTICLE_MANAGER* particles = game->Particles();
    if (particles) trail = particles->SpawnInstance(trailEffect, position);

    if (launch) {
        points = launch->points;
        if (physics && physics->bodies.count > 0) {
            physics->SetLinearVelocity(direction * speed, 0);
            physics->SetGravityMode(launch->gravity, 0);
            if (type == WEAPON_EMP) {
                PointAlong(&instance, position, direction);
                // Copies the pose PointAlong has just given the instance, so that body and model
                // face the same way.
                physics->SetRotationFromMatrix(instance.GetMatrix(0), 0);
            }
        }
        if (launch->sound >= 0) game->PlaySound(launch->sound, 1.0f, false);
        if (type == WEAPON_ROCKET && particles) second = particles->SpawnInstance(secondEffect, position);
        return;
    }
    switch (type) {
    case WEAPON_BLIND:
        // The host returning null for an index ends the loop, so players are expected to be
        // numbered without gaps.
        for (int i = 0; PLAYER* other = game->Player(i); ++i)
            if (other->active && i != owner) other->weaponTimer[2] = BLIND_SECONDS;
        game->PlaySound(SOUND_BLIND, 1.0f, false);
        break;
    case WEAPON_REPEL_RINGS:
        // A loop that is already playing is kept, so a second set of rings does not stack another
        // one. The timer below restarts at 15 s and does not add up.
        if (from->secondChannel < 0 || !game->ChannelPlaying(from->secondChannel))
            from->secondChannel = game->PlaySound(SOUND_REPEL, 1.0f, true);
        from->weaponTimer[0] = REPEL_SECONDS;
        game->PlaySound(SOUND_REPEL, 1.0f, false);
        points = REPEL_POINTS;
        break;
    case WEAPON_BURST:
        age = BURST_FIRST_AGE;
        points = BURST_POINTS;
        game->PlaySound(SOUND_BURST, 1.0f, false);
        break;
    default: break; // the shield runs on its owner's timer
    }
}

// Returns the first active player in index order who is close to the line of fire, not the nearest
// one, or -1 if there is none.
int WEAPONS::FindTarget(int player)
{
    if (!enabled || !host) return -1;
    PLAYER* shooter = host->Player(player < 0 ? 0 : player);
    if (!shooter) return -1;
    float width = TARGET_WIDTH * shooter->ballRadius;
    VECTOR from = shooter->BallPosition();
    VECTOR end = from + Turned(shooter->GetHeading(), VECTOR(0, 0, TARGET_REACH));
    // Levels the line of fire, so its length has to be measured again below.
    end.y = from.y;
    float reach = (end - from).Length();
    VECTOR line = (end - from).GetNormalised();
    for (int i = 0; PLAYER* other = host->Player(i); ++i) {
        if (other == shooter || !other->active) continue;
        VECTOR t = other->BallPosition() - from;
        float along = t.Dot(line);
        // As the line has length 1, the dot product is the distance along it and the cross
        // product's length the distance from it. With a ball radius of 1 the limit is 1.5: a
        // player 100 ahead and 1 aside is locked, one 2 aside is not. A player behind gives a
        // negative along.
        if (along > 0 && reach + width > along && t.Cross(line).Length() <= width) return i;
    }
    return -1;
}

void WEAPONS::Trigger(int type, int player)
{
    if (!enabled) return;
    for (PROJECTILE& p : slots) {
        if (p.state == PROJECTILE_FREE || p.type != type || p.owner != (player < 0 ? 0 : player)) continue;
        p.Launch();
        // Must follow Launch, which sets the age back to 0.
        p.age = TRIGGERED_AGE;
    }
}

void WEAPONS::Update(float dt)
{
    if (!enabled) return;
    for (int i = 0; i < PROJECTILE_SLOTS; ++i)
        if (slots[i].state != PROJECTILE_FREE && slots[i].Update(dt)) FreeSlot(i);
}

void WEAPONS::Draw()
{
    if (!enabled) return;
    for (PROJECTILE& p : slots)
        if (p.state != PROJECTILE_FREE && p.hasModel && p.instance.nodes.count > 0) p.instance.Draw();
}

// Passes the contact to the projectile that owns the instance. The impact is counted before the
// checks, so contacts that match no projectile count too, and the result is false either way.
bool WEAPONS::ImpactHandler(INSTANCE* instance, int part, PHYSICS_CONTACT* contact)
{
    (void)part;
    ++impacts;
    if (!enabled || !instance || !contact) return false;
    for (PROJECTILE& p : slots)
        if (p.state != PROJECTILE_FREE && &p.instance == instance) {
            p.OnContact(contact);
            break;
        }
    return false;
}
