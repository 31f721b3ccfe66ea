// A player's ball in contact: ground, special surfaces, gates and check
// points, pickups, teleports, ball-against-ball hits, damage and the impact
// sounds. Runs inside the physics step, so nothing here may end the program
// or add or remove physics objects.
#include "core/Memory.h"
#include "game/level/Gate.h"
#include "game/level/EntityNames.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/save/Profile.h"
#include "game/settings/GameConfig.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "render/Material.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Begins(const char* name, const char* prefix) { return std::string_view(name).starts_with(prefix); }

constexpr float CRASH_SPEED = 8.0f;
// A hit on a carrier this hard knocks the game ball loose.
constexpr float KNOCK_LOOSE_SPEED = 5.0f;
constexpr float DENT_SPEED = 14.0f;
constexpr float CRASH_UPRIGHT = 0.9063078f; // sin(1.134464): within 25 degrees of straight up

} // namespace

void PLAYER::ImpactHandler(PHYSICS_CONTACT* contact)
{
    PLAYER_HOST* game = Host();
    char entityBuffer[17];
    const char* entityName = EntityName(NodeEntity(contact->otherInstance, contact->otherPart), entityBuffer);
    if (state >= PLAYER_GOAL_CAPTURED && state <= PLAYER_PORTAL_HELD) contact->noJoint = true;

    const VECTOR& n = contact->plane.normal;
    if (std::fabs(n.x) < std::fabs(n.y) && std::fabs(n.z) < std::fabs(n.y)) {
        groundNormal = n;
        airTime = 0;
        grounded = true;
    }
    dContact* c = contact->contact;
    if (c) {
        c->surface.bounce = 0;
        if (c->surface.mu < FLT_MAX) {
            const GAME_SETTINGS& s = *GameConfig;
            float t = s.useDebugProfile ? (s.profileTraction - 1) / 9 : Profile()->attributes[3];
            c->surface.mu += t * 0.5f;
        }
        friction = std::min(float(c->surface.mu), 1.0f);
    }

    char name[64] = "";
    if (contact->material) std::snprintf(name, sizeof name, "%s", contact->material->name);
    if (Begins(name, "MAG_") && c) c->surface.bounce_vel = 0;
    if (Begins(name, "BUMPER") && state == PLAYER_ROLLING && c) {
        pushDirection += VECTOR(float(c->geom.normal[0]), float(c->geom.normal[1]), float(c->geom.normal[2]));
        ++pushCount;
    }
    if (Begins(name, "OUT_") && state == PLAYER_ROLLING) {
        if (game->GameType() != GAME_TYPE_BOWLING) SetMessage(12, 0);
        Lose();
        fell = true;
    }

    GATE_LIST* gates = game->Gates();
    if (gates && gates->ImpactHandler(contact->otherInstance, name)) {
        contact->noJoint = true;
        // A gate the list reported but cannot find again only loses its
        // check point: ending the program inside the physics step would
        // leave ODE mid-step.
        if (const GATE* gate = gates->Find(contact->otherInstance)) {
            checkPointReached = true;
            checkPointPosition = gate->startPosition;
            checkPointRotation = gate->startRotation;
            checkPointRotation.x = checkPointRotation.z = 0;
            checkPointClock = levelClock;
        } else {
            Log("PLAYER::ImpactHandler, Unable to locate GATE\n");
        }
    }
    contactAge = 0;

    if (contact->otherInstance && contact->otherInstance->collisionKind == 5) contact->noJoint = true;
    // Pickups, teleports, weapons and the ball game answer through their own
    // lists; the surfaces below are the ball's own.

    bool isSpeed = Begins(name, "SPEED");
    if (isSpeed && speedArmed) {
        if (physics) {
            MATRIX h = GetHeading();
            VECTOR kick;
            h.Transform(kick, VECTOR(0, 0, 20));
            physics->AddLinearVelocity(VECTOR(kick.x - h.m[12], kick.y - h.m[13], kick.z - h.m[14]), 0);
        }
        speedArmed = false;
    } else if (!isSpeed) {
        speedArmed = true;
    }
    bool isBrake = Begins(name, "BRAKE");
    if (isBrake && brakeArmed) {
        Brake();
        brakeArmed = false;
    } else if (!isBrake) {
        brakeArmed = true;
    }
    onGoal = std::strcmp(name, "GOAL") == 0;
    if (onGoal) contact->noJoint = true;
    onCharge = std::strcmp(name, "CHARGE") == 0;
    if (Begins(name, "BUMP")) {
        float k = float(std::atoi(name + 4));
        if (k != lastBumpStrength) {
            if (physics) physics->AddLinearVelocity(n * k, 0);
            lastBumpStrength = k;
        }
    } else {
        lastBumpStrength = 0;
    }

    // Other balls.
    PLAYER* other = nullptr;
    for (int i = 0; i < 4 && !other; ++i) {
        PLAYER* p = game->Player(i);
        if (p && p != this && contact->otherInstance == &p->ball) other = p;
    }
    if (other) {
        VECTOR d = BallPosition() - other->BallPosition();
        float a = LinearVelocity().Dot(d), b = other->LinearVelocity().Dot(d);
        if (std::fabs(b) < std::fabs(a) && lastHitter == -1) {
            lastHitter = other->number;
            wasHit = true;
            other->creditTimer = 10.0f;
            other->lastHitter = number;
            int points = 2 * int(contact->normalVelocity.Length());
            contact->noJoint = true;
            if (points > 0) score += points;
        }
        if (contact->normalVelocity.Length() > KNOCK_LOOSE_SPEED) KnockBallLoose(contact->normalVelocity);
    }

    bool hitPlayer = true;
    int type = game->GameType();
    if ((type == GAME_TYPE_BALL_GAME || type == GAME_TYPE_MULTIPLAYER || type == GAME_TYPE_BOWLING) && !other) {
        hitPlayer = false;
        if (contact->otherInstance && contact->otherInstance->collisionKind == 4) return;
    }
    if (shieldTimer > 0) return;
    float speed = contact->normalVelocity.Length();

    if (game->Multiplayer()) {
        const GAME_SETTINGS& s = *GameConfig;
        const int k = BALL_CLASS_EXPLORER;
        float excess = speed - s.minDamageKph[k] * KPH_TO_UNITS;
        float span = (s.maxDamageKph[k] - s.minDamageKph[k]) * KPH_TO_UNITS;
        if (excess >= 0 && !contact->noJoint) {
            // An empty damage range counts as full damage at any excess.
            float damage = !hitPlayer ? 0 : span > 0 ? excess / span : 1.0f;
            if (!onGoal && health - damage > 0 && state == PLAYER_ROLLING) {
                if (health >= 0.25f && health - damage < 0.25f) game->PlaySound(10, 1.0f, false);
                else if (health >= 0.5f && health - damage < 0.5f) game->PlaySound(11, 1.0f, false);
            }
            health = Clamp(health - damage, 0, 1);
        }
    }

    float impact = contact->noJoint || !hitPlayer ? 0 : speed;
    bool crashedNow = false;
    if (state == PLAYER_ROLLING && impact > CRASH_SPEED && health > 0 && n.y > CRASH_UPRIGHT) {
        crashPoint = contact->point;
        crashNormal = n;
        crashed = true;
        crashedNow = true;
    }
    float volume = Clamp(impact * 0.125f, 0, 1);
    if (volume > 0.2f && impactCooldown == 0) {
        game->PlaySound(std::strcmp(entityName, "BALL") == 0 ? 4 : 7, volume, false);
        if (crashedNow) game->PlaySound(5, volume, false);
        impactCooldown = 0.25f;
    }
    (void)DENT_SPEED; // the dents belong to the ball pieces
}
