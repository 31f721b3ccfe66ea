// A player's ball in contact: ground, special surfaces, gates and check
// points, pickups, teleports, ball-against-ball hits, damage and the impact
// sounds. Runs inside the physics step, so nothing here may end the program
// or add or remove physics objects.
//
// The handler runs its steps in a fixed order; each special surface (by the
// material's name) and each kind of object touched has a handler of its
// own, so a new surface or object adds one function and one row.
#include "core/Memory.h"
#include "game/defs/CollisionKinds.h"
#include "game/objects/EntityNames.h"
#include "game/fx/Particles.h"
#include "game/level/Gate.h"
#include "game/objects/Pickups.h"
#include "game/objects/Teleports.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/save/Profile.h"
#include "game/settings/GameConfig.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "render/Material.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Begins(const char* name, const char* prefix) { return std::string_view(name).starts_with(prefix); }

constexpr float CRASH_SPEED = 8.0f;
constexpr float DENT_SPEED = 14.0f;
constexpr float CRASH_UPRIGHT = 0.9063078f; // sin(1.134464): within 25 degrees of straight up
constexpr int PROFILE_TRACTION = 3;         // the profile attribute that adds grip
constexpr float TRACTION_GRIP = 0.5f;
constexpr float KICK_SPEED = 20.0f;         // a speed surface's push along the heading
constexpr float HIT_CREDIT_SECONDS = 10.0f;
constexpr int HIT_POINTS_PER_SPEED = 2;
constexpr float CRITICAL_HEALTH = 0.25f;
constexpr float LOW_HEALTH = 0.5f;
constexpr float IMPACT_VOLUME_PER_SPEED = 0.125f;
constexpr float QUIETEST_IMPACT = 0.2f;
constexpr float IMPACT_SOUND_PAUSE = 0.25f;
constexpr int OTHER_BALLS = 4;
// A hit on a carrier this hard knocks the game ball loose.
constexpr float KNOCK_LOOSE_SPEED = 5.0f;
// A portal takes the ball when the contact lies this deep inside its radius.
constexpr float PORTAL_REACH = 0.6f;
// A hard enough hit throws up the landing puff, following the ball.
constexpr float LANDING_PUFF_VOLUME = 0.6f;
// The power pickup's and the weapon pickup's sounds (a weapon's is a
// split-screen sample).
constexpr int WEAPON_PICKUP_SOUND = 35;

// What the steps share about one contact.
struct IMPACT {
    PHYSICS_CONTACT* contact;
    PLAYER_HOST* game;
    const char* entityName; // the touched part's entity, "" for none
    char entityBuffer[17];
    char name[64];          // the touched triangle's material, "" for none
    PLAYER* other = nullptr; // another player's ball that was hit
    bool hitPlayer = true;
};

using IMPACT_STEP = void (*)(PLAYER& player, IMPACT& impact);

// ---- the ball itself ----------------------------------------------------------------------

// A ball held by a goal or a portal makes no contact joints.
void HeldBall(PLAYER& player, IMPACT& impact)
{
    if (player.state >= PLAYER_GOAL_CAPTURED && player.state <= PLAYER_PORTAL_HELD) impact.contact->noJoint = true;
}

// A contact whose normal is mostly upright is ground.
void Ground(PLAYER& player, IMPACT& impact)
{
    const VECTOR& n = impact.contact->plane.normal;
    if (std::fabs(n.x) < std::fabs(n.y) && std::fabs(n.z) < std::fabs(n.y)) {
        player.groundNormal = n;
        player.airTime = 0;
        player.grounded = true;
    }
}

// No bounce, and the profile's traction adds to any finite friction.
void Grip(PLAYER& player, IMPACT& impact)
{
    PHYSICS_CONTACT* contact = impact.contact;
    if (!contact->HasSurface()) return;
    contact->SetBounce(0);
    if (contact->Friction() < FLT_MAX) {
        const GAME_SETTINGS& s = *GameConfig;
        float t = s.useDebugProfile ? (s.profileTraction - 1) / 9 : player.Profile()->attributes[PROFILE_TRACTION];
        contact->AddFriction(t * TRACTION_GRIP);
    }
    player.friction = std::min(float(contact->Friction()), 1.0f);
}

// ---- special surfaces, by material name -----------------------------------------------------

// "MAG_": no bounce at any speed.
void MagnetSurface(PLAYER&, IMPACT& impact)
{
    if (Begins(impact.name, "MAG_")) impact.contact->SetBounceVelocity(0);
}

// "BUMPER": a push away along the contact's normal, gathered over the step.
void BumperSurface(PLAYER& player, IMPACT& impact)
{
    if (!Begins(impact.name, "BUMPER") || player.state != PLAYER_ROLLING || !impact.contact->HasSurface()) return;
    player.pushDirection += impact.contact->SurfaceNormal();
    ++player.pushCount;
}

// "OUT_": out of bounds, the ball is lost.
void OutSurface(PLAYER& player, IMPACT& impact)
{
    if (!Begins(impact.name, "OUT_") || player.state != PLAYER_ROLLING) return;
    if (impact.game->GameType() != GAME_TYPE_BOWLING) player.SetMessage(MESSAGE_OUT_OF_BOUNDS, MESSAGE_SLOT_TOP);
    player.Lose();
    player.fell = true;
}

// The strips touched during a frame's steps; PLAYER::RearmSurfaces reads
// them once the frame's physics is done.
constexpr uint8_t TOUCHED_ANY = 1, TOUCHED_SPEED = 2, TOUCHED_BRAKE = 4, TOUCHED_BUMP = 8;

// "SPEED": a kick along the heading, once per pass over the strip. The ball
// touches the road at the strip's edge or a rail beside it in the same
// steps as the strip itself, so only a frame spent off the strip arms it
// again (PLAYER::RearmSurfaces), never another contact.
void SpeedSurface(PLAYER& player, IMPACT& impact)
{
    if (!Begins(impact.name, "SPEED")) return;
    player.surfacesTouched |= TOUCHED_SPEED;
    if (!player.speedArmed) return;
    if (player.physics) {
        MATRIX h = player.GetHeading();
        VECTOR kick;
        h.Transform(kick, VECTOR(0, 0, KICK_SPEED));
        player.physics->AddLinearVelocity(VECTOR(kick.x - h.m[12], kick.y - h.m[13], kick.z - h.m[14]), 0);
    }
    player.speedArmed = false;
}

// "BRAKE": a brake, once per pass as the speed strip.
void BrakeSurface(PLAYER& player, IMPACT& impact)
{
    if (!Begins(impact.name, "BRAKE")) return;
    player.surfacesTouched |= TOUCHED_BRAKE;
    if (!player.brakeArmed) return;
    player.Brake();
    player.brakeArmed = false;
}

// "GOAL": the ball is on the goal and makes no joint with it.
void GoalSurface(PLAYER& player, IMPACT& impact)
{
    player.onGoal = std::strcmp(impact.name, "GOAL") == 0;
    if (player.onGoal) impact.contact->noJoint = true;
}

// "CHARGE": the ball is on a charging pad.
void ChargeSurface(PLAYER& player, IMPACT& impact)
{
    player.onCharge = std::strcmp(impact.name, "CHARGE") == 0;
}

// "BUMP<n>": a push of strength n along the contact plane's normal, once
// per pass or change of strength; the strength is forgotten once a frame
// passes off bump surfaces (PLAYER::RearmSurfaces).
void BumpSurface(PLAYER& player, IMPACT& impact)
{
    if (!Begins(impact.name, "BUMP")) return;
    player.surfacesTouched |= TOUCHED_BUMP;
    float k = float(std::atoi(impact.name + 4));
    if (k == player.lastBumpStrength) return;
    if (player.physics) player.physics->AddLinearVelocity(impact.contact->plane.normal * k, 0);
    player.lastBumpStrength = k;
}

// ---- objects touched --------------------------------------------------------------------------

// A gate the ball switches off is its new check point.
void GateObject(PLAYER& player, IMPACT& impact)
{
    PHYSICS_CONTACT* contact = impact.contact;
    GATE_LIST* gates = impact.game->Gates();
    if (!gates || !gates->ImpactHandler(contact->otherInstance, impact.name)) return;
    contact->noJoint = true;
    // A gate the list reported but cannot find again only loses its check
    // point: ending the program inside the physics step would leave ODE
    // mid-step.
    if (const GATE* gate = gates->Find(contact->otherInstance)) {
        player.checkPointReached = true;
        player.checkPointPosition = gate->startPosition;
        player.checkPointRotation = gate->startRotation;
        player.checkPointRotation.x = player.checkPointRotation.z = 0;
        player.checkPointClock = player.levelClock;
    } else {
        Log("PLAYER::ImpactHandler, Unable to locate GATE\n");
    }
}

// A pickup the ball passes through, collected while pickups are enabled.
void PickupObject(PLAYER& player, IMPACT& impact)
{
    const INSTANCE* other = impact.contact->otherInstance;
    PICKUP* pickup = impact.game->FindPickup(other);
    if (other && other->collisionKind == KIND_PICKUP) {
        impact.contact->noJoint = true;
        if (!pickup) Log("aftereffect\n");
    }
    if (!pickup || !player.pickupsEnabled) return;
    impact.game->PlaySound(SOUND_CASH, 1.0f, false);
    pickup->Collect(&player);
    if (pickup->kind == PICKUP_POWER) impact.game->PlaySound(SOUND_ENERGY_BOOST, 1.0f, false);
    else if (pickup->kind == PICKUP_WEAPON) impact.game->PlaySound(WEAPON_PICKUP_SOUND, 1.0f, false);
}

// A portal's material names the teleport destination; touching the portal
// near its middle starts the teleport once per entry.
void TeleportObject(PLAYER& player, IMPACT& impact)
{
    TELEPORT* destination = impact.game->FindTeleport(impact.name);
    if (!destination) {
        if (player.state != PLAYER_TELEPORTING) player.teleportArmed = true;
        return;
    }
    if (!player.teleportArmed) return;
    for (int i = 0; i < impact.game->PortalCount(); ++i) {
        INSTANCE* portal = impact.game->Portal(i);
        if (!portal) continue;
        if ((impact.contact->point - portal->GetPos(0)).Length() >= PORTAL_REACH * EntityRadius(portal)) continue;
        player.teleport = destination;
        if (player.state != PLAYER_TELEPORTING) {
            player.SetAnimState(PLAYER_TELEPORTING); // disarms and stops the ball
            impact.game->PlaySound(SOUND_TELEPORT, 1.0f, false);
        }
        return;
    }
}

// Another player's ball: the one hit the harder is the one hit; the hitter
// scores and gets the credit for a fall.
void OtherBall(PLAYER& player, IMPACT& impact)
{
    PHYSICS_CONTACT* contact = impact.contact;
    PLAYER* other = nullptr;
    for (int i = 0; i < OTHER_BALLS && !other; ++i) {
        PLAYER* p = impact.game->Player(i);
        if (p && p != &player && contact->otherInstance == &p->ball) other = p;
    }
    impact.other = other;
    if (!other) return;
    VECTOR d = player.BallPosition() - other->BallPosition();
    float a = player.LinearVelocity().Dot(d), b = other->LinearVelocity().Dot(d);
    if (std::fabs(b) < std::fabs(a) && player.lastHitter == -1) {
        player.lastHitter = other->number;
        player.wasHit = true;
        other->creditTimer = HIT_CREDIT_SECONDS;
        other->lastHitter = player.number;
        int points = HIT_POINTS_PER_SPEED * int(contact->normalVelocity.Length());
        contact->noJoint = true;
        if (points > 0) {
            player.score += points;
            if (impact.game->GameType() == GAME_TYPE_MULTIPLAYER)
                player.stunts.AddMultiplayerPoints(&player, points, STUNT_PLAYER_HIT);
        }
    }
    // A hard hit on the carrier of the game ball knocks it loose.
    if (contact->normalVelocity.Length() > KNOCK_LOOSE_SPEED) player.KnockBallLoose(contact->normalVelocity);
}

// ---- the contact's toll -----------------------------------------------------------------------

// Whether the contact can hurt: in the ball game, split-screen play and
// bowling only other balls do, and the game ball not even makes a sound; a
// shield stops everything.
bool CanHurt(PLAYER& player, IMPACT& impact)
{
    int type = impact.game->GameType();
    if ((type == GAME_TYPE_BALL_GAME || type == GAME_TYPE_MULTIPLAYER || type == GAME_TYPE_BOWLING) && !impact.other) {
        impact.hitPlayer = false;
        const INSTANCE* other = impact.contact->otherInstance;
        if (other && other->collisionKind == KIND_GAME_BALL) return false;
    }
    return !(player.shieldTimer > 0);
}

// Split-screen damage by the speed of the hit, with the warnings as health
// falls under a half and a quarter.
void Damage(PLAYER& player, IMPACT& impact)
{
    if (!impact.game->Multiplayer()) return;
    PHYSICS_CONTACT* contact = impact.contact;
    float speed = contact->normalVelocity.Length();
    const GAME_SETTINGS& s = *GameConfig;
    const int k = BALL_CLASS_EXPLORER;
    float excess = speed - s.minDamageKph[k] * KPH_TO_UNITS;
    float span = (s.maxDamageKph[k] - s.minDamageKph[k]) * KPH_TO_UNITS;
    if (excess < 0 || contact->noJoint) return;
    // An empty damage range counts as full damage at any excess.
    float damage = !impact.hitPlayer ? 0 : span > 0 ? excess / span : 1.0f;
    float health = player.health;
    if (!player.onGoal && health - damage > 0 && player.state == PLAYER_ROLLING) {
        if (health >= CRITICAL_HEALTH && health - damage < CRITICAL_HEALTH)
            impact.game->PlaySound(SOUND_ENERGY_CRITICAL, 1.0f, false);
        else if (health >= LOW_HEALTH && health - damage < LOW_HEALTH)
            impact.game->PlaySound(SOUND_ENERGY_LOW, 1.0f, false);
    }
    player.health = Clamp(health - damage, 0, 1);
}

// A hard landing on upright ground is a crash; a hard contact sounds.
void CrashAndSound(PLAYER& player, IMPACT& impact)
{
    PHYSICS_CONTACT* contact = impact.contact;
    const VECTOR& n = contact->plane.normal;
    float speed = contact->normalVelocity.Length();
    float strength = contact->noJoint || !impact.hitPlayer ? 0 : speed;
    bool crashedNow = false;
    if (player.state == PLAYER_ROLLING && strength > CRASH_SPEED && player.health > 0 && n.y > CRASH_UPRIGHT) {
        player.crashPoint = contact->point;
        player.crashNormal = n;
        player.crashed = true;
        crashedNow = true;
    }
    if (strength > DENT_SPEED) player.pieces.QueueImpact(&player, contact);
    float volume = Clamp(strength * IMPACT_VOLUME_PER_SPEED, 0, 1);
    if (volume > QUIETEST_IMPACT && player.impactCooldown == 0 && impact.game->FreePlainChannel()) {
        impact.game->PlaySound(std::strcmp(impact.entityName, "BALL") == 0 ? SOUND_HIT_BALL : SOUND_ORB_LAND, volume,
                               false);
        if (crashedNow) impact.game->PlaySound(SOUND_ORB_COLLIDE, volume, false);
        player.impactCooldown = IMPACT_SOUND_PAUSE;
        if (volume > LANDING_PUFF_VOLUME) impact.game->SpawnAttachedEffect(EFFECT_LAND, &player.ball);
    }
}

// The steps, in the order they run. The gates come between the two groups
// of surfaces; the pickups after the contact's age is reset.
constexpr IMPACT_STEP BallSteps[] = {HeldBall, Ground, Grip};
constexpr IMPACT_STEP SurfacesBeforeGates[] = {MagnetSurface, BumperSurface, OutSurface};
constexpr IMPACT_STEP SurfacesAfterPickups[] = {SpeedSurface, BrakeSurface, GoalSurface, ChargeSurface, BumpSurface};
constexpr IMPACT_STEP TollSteps[] = {Damage, CrashAndSound};

void Run(const IMPACT_STEP* begin, const IMPACT_STEP* end, PLAYER& player, IMPACT& impact)
{
    for (const IMPACT_STEP* step = begin; step != end; ++step) (*step)(player, impact);
}

template <size_t N>
void Run(const IMPACT_STEP (&steps)[N], PLAYER& player, IMPACT& impact)
{
    Run(steps, steps + N, player, impact);
}

} // namespace

void PLAYER::RearmSurfaces()
{
    // A frame without contacts (in the air) changes nothing: a ball that
    // hops along a strip is still on it.
    if (surfacesTouched & TOUCHED_ANY) {
        if (!(surfacesTouched & TOUCHED_SPEED)) speedArmed = true;
        if (!(surfacesTouched & TOUCHED_BRAKE)) brakeArmed = true;
        if (!(surfacesTouched & TOUCHED_BUMP)) lastBumpStrength = 0;
    }
    surfacesTouched = 0;
}

void PLAYER::ImpactHandler(PHYSICS_CONTACT* contact)
{
    surfacesTouched |= TOUCHED_ANY;
    IMPACT impact{contact, Host(), "", {}, "", nullptr, true};
    impact.entityName = EntityName(NodeEntity(contact->otherInstance, contact->otherPart), impact.entityBuffer);
    if (contact->material) std::snprintf(impact.name, sizeof impact.name, "%s", contact->material->name);

    Run(BallSteps, *this, impact);
    Run(SurfacesBeforeGates, *this, impact);
    GateObject(*this, impact);
    contactAge = 0;
    PickupObject(*this, impact);
    TeleportObject(*this, impact);
    Run(SurfacesAfterPickups, *this, impact);
    OtherBall(*this, impact);
    if (!CanHurt(*this, impact)) return;
    Run(TollSteps, *this, impact);
}
