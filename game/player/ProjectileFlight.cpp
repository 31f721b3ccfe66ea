// The life of a launched projectile: its frame by state and type (steering,
// spinning, bouncing, timing out, the rings that follow their owner, the
// burst's shots), its contacts, the blast that pushes nearby balls and the
// damage a hit does.
#include "core/Maths.h"
#include "game/defs/GameSounds.h"
#include "game/fx/Particles.h"
#include "game/objects/EntityNames.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/player/Weapons.h"
#include "game/settings/LevelConfig.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr float MIN_ATTRACT_DISTANCE = 0.000001f;
// Attract's k runs from 1 at the centre to 0 at the rim, so 0.5 means the inner half of the
// radius, where the strength no longer grows.
constexpr float ATTRACT_INNER = 0.5f;
// Blast acts on a ball in the inner half alone, so its working reach is 3, not 6.
constexpr float BLAST_RADIUS = 6.0f;
constexpr float BLAST_STRENGTH = 10.0f;
constexpr float BLAST_LIFT = 5.0f; // the push's y is multiplied by this
// The count is compared before the current touch is added to it, so the touch that bursts the
// projectile is the fourth: the first sees 0, the fourth sees 3.
constexpr int BOUNCES_TO_BURST = 3;
constexpr int BOUNCES_TO_FALL = 2; // a disc falls from its second bounce
constexpr float BOX_FRICTION = 0.9f;
constexpr float BOUNCE_CLEARANCE = 0.5f;
constexpr float BOX_BOUNCE_SOUND_SPEED = 0.2f;
constexpr float REST_SPEED = 0.2f; // a grenade slower than this may go off
// What a hit pushes into its victim, of the contact's normal velocity.
constexpr float HIT_PUSH = 0.4f;
constexpr float CHARGE_PUSH = 0.2f;
constexpr float CARRIED_BALL_PUSH = 0.5f;
constexpr float DISARM_SECONDS = 13.0f;
constexpr float WOBBLE_SECONDS = 12.0f;
constexpr float FLICKER_SECONDS = 13.0f;
constexpr float OWN_MINE_COST = 0.25f;
// Damage is counted against a health of 1.1111112.
constexpr float DAMAGE_SCALE = 1.1111112f;
// Fractions of full health, which is 1. LoseHealth sounds a warning when a hit crosses one of them
// downwards.
constexpr float CRITICAL_HEALTH = 0.25f, LOW_HEALTH = 0.5f;
// A hit faster than this on upright ground is a landing (sin 65°).
constexpr float LANDING_SPEED = 8.0f;
// About 0.906: the contact normal has to lean less than 25° from vertical, so walls and steep
// slopes do not count as landings.
const float LANDING_UPRIGHT = std::sin(1.134464f);
constexpr float IMPACT_FULL_SPEED = 8.0f;
// Volumes, not speeds. Against a full speed of 8, a hit has to be faster than 1.6 to be heard and
// faster than 4.8 to raise the collision effect.
constexpr float QUIETEST_IMPACT = 0.2f;
constexpr float LOUD_IMPACT = 0.6f;
constexpr float IMPACT_SOUND_PAUSE = 0.25f;
// A hit faster than this dents the ball and knocks a piece off.
constexpr float DENT_SPEED = 14.0f;
constexpr int SOUND_DISC_BOUNCE = 21;
constexpr int SOUND_BOUNCE = 18;
constexpr int SOUND_BURST_HIT = 29;
// The homing EMP: its life, its aim above the target's centre, the three
// sight lines' spread and the most it turns in a frame.
constexpr float EMP_LIFE = 20.0f;
const VECTOR EMP_AIM(0, 1, 0.1f);
constexpr float SIGHT_SPREAD = 2.0f;
constexpr float EMP_ALIGNED = 0.01f;
constexpr float EMP_TURN = 0.08f;
constexpr float ROCKET_LIFE = 15.0f, DISC_LIFE = 15.0f, MINE_LIFE = 9.0f;
constexpr float ENERGY_LIFE = 13.0f, DEFORM_LIFE = 12.0f, GRENADE_LIFE = 13.0f;
const VECTOR TUMBLE(1, 2, 3);
const VECTOR SHIELD_SPIN(1, 2, 1.4f);
const VECTOR REPEL_SPIN(4, 5, 3);
// Multiplied by the owner's ball radius in RepelOthers: with a radius of 1.5 the rings reach 9
// units.
constexpr float REPEL_RANGE = 6.0f; // ball radii
constexpr float REPEL_PUSH = 2.4f;
// The burst: a shot every 0.3 s, five in all, from 4 ahead along 100.
constexpr float BURST_PAUSE = 0.3f;
constexpr int BURST_SHOTS = 5;
constexpr float BURST_START = 4.0f;
constexpr float BURST_REACH = 100.0f;

// Takes v from the heading's own axes to the world's. The axes are the matrix's rows, as
// PointAlong writes them, and the translation in m[12] to m[14] is left out, so this suits
// directions and not points. (0, 0, 1) gives m[8], m[9], m[10], the forward axis.
VECTOR Turned(const MATRIX& heading, const VECTOR& v)
{
    return VECTOR(v.x * heading.m[0] + v.y * heading.m[4] + v.z * heading.m[8],
                  v.x * heading.m[1] + v.y * heading.m[5] + v.z * heading.m[9],
                  v.x * heading.m[2] + v.y * heading.m[6] + v.z * heading.m[10]);
}

// v turned by angle about the unit axis, right-handed.
VECTOR Rotated(const VECTOR& v, const VECTOR& axis, float angle)
{
    // The part of v along the axis stays as it is and the rest swings round it. The formula needs
    // a unit axis; another length would scale the result. For example, (0, 0, 1) turned 90° about
    // (0, 1, 0) becomes (1, 0, 0).
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

// Tells whether a player has a ball body to act on. Pushes go through physics and body 0, so the
// loops over players ask this before they touch either.
bool Alive(const PLAYER* p) { return p && p->active && p->physics && p->physics->bodies.count > 0; }

// Health lost to a weapon, with the warnings of crossing a quarter or a
// half while still alive.
void LoseHealth(PLAYER& victim, PLAYER_HOST& game, float amount)
{
    float health = victim.health;
    float left = health - amount;
    if (left > 0 && victim.state == PLAYER_ROLLING) {
        // The lower threshold is tested first and the other is an else, so one hit gives one
        // warning: 0.6 down to 0.2 crosses both and sounds the critical one, 0.6 down to 0.4
        // sounds the low one.
        if (health >= CRITICAL_HEALTH && left < CRITICAL_HEALTH)
            game.PlaySound(SOUND_ENERGY_CRITICAL, 1.0f, false);
        else if (health >= LOW_HEALTH && left < LOW_HEALTH)
            game.PlaySound(SOUND_ENERGY_LOW, 1.0f, false);
    }
    // The clamp matters beyond tidiness: PLAYER::CheckRolling takes a ball as lost when its health
    // is exactly 0, which a value below zero would miss.
    victim.health = Clamp(left, 0, 1);
}

// What a weapon scores for a player, shown on that player's points panel.
void Score(PLAYER& to, int amount)
{
    to.score += amount;
    to.stunts.AddMultiplayerPoints(&to, amount, STUNT_WEAPONS_HIT);
}

} // namespace

// Turns the way from one point to another into a push. On true, out is the direction times a
// strength that is full in the inner half and fades to nothing at the rim; radius 6 and strength
// 10 give 10 at distance 2 and 5 at distance 4.5. On false, out holds the unscaled direction and
// inner is not written, so the caller has to set inner beforehand.
bool PROJECTILE::Attract(VECTOR& out, bool& inner, const VECTOR& from, const VECTOR& to, float radius,
                         float strength)
{
    out = to - from;
    float length = out.Length();
    // Closer than this there is no direction to push along: the difference
    // is kept as it is, so a blast on a ball's centre moves it next to
    // nothing rather than along a made-up axis.
    if (length > MIN_ATTRACT_DISTANCE) out /= length;
    if (radius <= 0) return false;
    float k = (radius - length) / radius;
    if (k <= 0) return false;
    if (k >= ATTRACT_INNER) {
        out *= strength;
        inner = true;
    } else {
        // The factor 2 makes the outer slope meet the inner plateau: at k = 0.5 it is exactly 1,
        // so the push does not jump at the boundary.
        out *= 2 * k * strength;
        inner = false;
    }
    return true;
}

// Rebuilds node 0's whole matrix with z along the flight and places it at the position. Whatever
// roll or scale the node had is lost. With no direction it returns before placing anything, so a
// caller that still needs the move must do it itself, as FollowEffects does.
void PROJECTILE::PointAlong(INSTANCE* instance, const VECTOR& position, const VECTOR& direction)
{
    if (!instance || instance->nodes.count == 0) return;
    VECTOR z = direction.GetNormalised();
    if (z.LengthSquared() == 0) return;
    // Taken level and square to z, so the model flies without banking. A z of (0, 0, 1) gives x =
    // (1, 0, 0) and y = (0, 1, 0).
    VECTOR x = VECTOR(z.z, 0, -z.x).GetNormalised();
    if (x.LengthSquared() == 0) x = VECTOR(1, 0, 0); // straight up or down
    VECTOR y = z.Cross(x);
    MATRIX m;
    m.Identity();
    m.SetAxisX(VECTOR(x.x, x.y, x.z, 0));
    m.SetAxisY(VECTOR(y.x, y.y, y.z, 0));
    m.SetAxisZ(VECTOR(z.x, z.y, z.z, 0));
    m.m[12] = position.x, m.m[13] = position.y, m.m[14] = position.z, m.m[15] = 1;
    instance->SetMatrix(m, 0);
}

// Looks a player up by index, with null for -1, the mark for no player. The loops in this file
// count upwards and stop at the first null.
PLAYER* PROJECTILE::Player(int index) const
{
    return weapons && weapons->host && index >= 0 ? weapons->host->Player(index) : nullptr;
}

// Applies the effects of a hit on a player: health, the killer's index, landing effects, dents and
// sound. It does not push the ball or score; the callers do that. A null contact means there is no
// touching surface, as with a blast, and rules out a dent.
void PROJECTILE::Damage(bool apply, float hitSpeed, int victimIndex, const PLANE& plane, int attacker,
                        const PHYSICS_CONTACT* contact)
{
    PLAYER* victim = Player(victimIndex);
    if (!victim) return;
    PLAYER_HOST& game = *weapons->host;
    if (apply && damage > 0) LoseHealth(*victim, game, damage / DAMAGE_SCALE);
    // Kept for later: PLAYER::UpdateLost reads killer when it hands out match points, well after
    // this projectile may have gone.
    if (victim->health <= 0) victim->killer = attacker;
    bool landing = false;
    if (victim->state == PLAYER_ROLLING && hitSpeed > LANDING_SPEED && victim->health > 0 &&
        plane.normal.y > LANDING_UPRIGHT) {
        // Left as a note for the victim's own frame: PLAYER::Update raises the crash effect from
        // these fields and clears the flag.
        victim->crashPoint = plane.point;
        victim->crashNormal = plane.normal;
        victim->crashed = true;
        landing = true;
    }
    if (hitSpeed > DENT_SPEED && contact) victim->pieces.QueueImpact(victim, contact);
    float volume = Clamp(hitSpeed / IMPACT_FULL_SPEED, 0, 1);
    // The exact comparison with 0 works because CountTimers stops this cooldown at 0. It keeps a
    // ball that rattles against something from sounding at every contact; a new impact sound waits
    // a quarter of a second.
    if (volume > QUIETEST_IMPACT && victim->impactCooldown == 0 && game.FreePlainChannel()) {
        game.PlaySound(SOUND_ORB_LAND, volume, false);
        if (landing) game.PlaySound(SOUND_ORB_COLLIDE, volume, false);
        victim->impactCooldown = IMPACT_SOUND_PAUSE;
        if (volume > LOUD_IMPACT)
            if (PARTICLE_MANAGER* particles = game.Particles())
                particles->SpawnInstance(EFFECT_COLLIDE, victim->BallPosition());
    }
}

// Pushes and harms the first living ball found in the inner half of the blast, in player order,
// then stops. The result tells whether one was found, and a resting grenade uses it to decide
// whether to go off.
bool PROJECTILE::Blast()
{
    PLAYER_HOST& game = *weapons->host;
    for (int i = 0; PLAYER* p = game.Player(i); ++i) {
        if (!Alive(p)) continue;
        VECTOR push;
        bool inner = false;
        VECTOR ball = p->BallPosition();
        Attract(push, inner, position, ball, BLAST_RADIUS, BLAST_STRENGTH);
        // Attract's answer is not used: it is also true in the outer half, where inner stays false
        // and the ball is passed over.
        if (!inner) continue;
        p->physics->AddLinearVelocity(VECTOR(push.x, push.y * BLAST_LIFT, push.z), 0);
        if (p->shieldTimer == 0) {
            // A blast has no contact surface, so level ground at the ball's centre stands in for
            // one. The speed passed is the push before its lift, normally 10, which is above the
            // landing speed but below the denting one.
            PLANE plane;
            plane.Set(ball, VECTOR(0, 1, 0));
            Damage(true, push.Length(), i, plane, owner);
        }
        // The blast scores for whoever set it; one's own costs a quarter.
        ScoreOwner(i);
        return true;
    }
    return false;
}

// The common part of a direct hit: push, then damage, then points for the owner. The push follows
// the contact's normal velocity, so a faster hit shoves harder; at 20 with a push of 0.4 the ball
// gains 8.
void PROJECTILE::HitVictim(PHYSICS_CONTACT* contact, int victimIndex, float hitSpeed, float push)
{
    PLAYER* victim = Player(victimIndex);
    if (!Alive(victim)) return;
    victim->physics->AddLinearVelocity(contact->normalVelocity * push, 0);
    Damage(true, hitSpeed, victimIndex, contact->plane, owner, contact);
    if (PLAYER* from = Owner()) Score(*from, points);
}

void PROJECTILE::ScoreOwner(int victimIndex)
{
    PLAYER* from = Owner();
    if (!from) return;
    // Score wants a difference, so the new total is cut to a whole number first and the old one
    // subtracted. With a score of 100 and 50 points, 100 - 12.5 becomes 87 and the change is -13.
    if (victimIndex == owner)
        Score(*from, int(float(from->score) - OWN_MINE_COST * float(points)) - from->score);
    else
        Score(*from, points);
}

// Runs once for each contact in a physics step, so it records and marks but frees nothing: the
// state it sets is acted on by the next Update. Until Bounce clears touched, the first contact
// alone can claim a victim, which keeps one collision with several contact points from doing its
// damage several times.
void PROJECTILE::OnContact(PHYSICS_CONTACT* contact)
{
    PLAYER_HOST& game = *weapons->host;
    float hitSpeed = contact->normalVelocity.Length();
    ENTITY* root = NodeEntity(&instance, 0);
    if (root && root->collisionType == COLLISION_SPHERE)
        contact->SetFriction(FLT_MAX);
    else if (root && root->collisionType == COLLISION_BOX)
        contact->SetFriction(BOX_FRICTION);
    // Summed over the step's contacts so that Bounce can reflect once off their average instead of
    // once per contact.
    contactPositionSum += contact->point;
    contactNormalSum += contact->plane.normal;
    ++contactCount;

    int found = -1;
    for (int i = 0; PLAYER* p = game.Player(i); ++i)
        if (p->active && contact->otherInstance == &p->ball) {
            found = i;
            break;
        }
    // A deform charge's victim stays the hit player until it bursts, whatever
    // else the charge touches in the same step.
    if (!detachPieces) hitPlayer = found;
    if (found >= 0) game.KnockBallLoose(found, contact->normalVelocity * CARRIED_BALL_PUSH);
    PLAYER* hit = Player(found);
    // A shielded ball is still a hit but not a victim. Rockets and EMPs burst on it without harm,
    // a mine is used up, and a disc or grenade goes on.
    bool shielded = hit && hit->shieldTimer > 0;
    int victim = hit && !touched && !shielded ? found : -1;
    // Has no effect after the first contact of a step, since touched is then already set.
    auto explode = [&] {
        if (!touched) state = PROJECTILE_EXPLODING;
    };
    auto disarm = [&](PLAYER& p) {
        p.weapon = WEAPON_NONE;
        p.ammunition = 0;
        p.readiedProjectile = -1;
    };

    switch (type) {
    case WEAPON_EMP:
    case WEAPON_ROCKET:
        if (victim >= 0) HitVictim(contact, victim, hitSpeed, HIT_PUSH);
        explode();
        break;
    case WEAPON_DEATH_DISC:
        if (bounces >= BOUNCES_TO_BURST) state = PROJECTILE_EXPLODING;
        if (victim >= 0) {
            HitVictim(contact, victim, hitSpeed, HIT_PUSH);
            explode();
            state = PROJECTILE_EXPLODING;
        } else if (!hit || touched) {
            // Sounds for scenery and for further contacts in the same step; a first touch on a
            // shielded ball is silent.
            game.PlaySound(SOUND_DISC_BOUNCE, 1.0f, false);
        }
        break;
    case WEAPON_MINE:
        if (victim >= 0) {
            // A ball touching the mine lies well inside the blast: its push
            // is added as Attract leaves it, whatever Attract answers.
            VECTOR push;
            bool inner = false;
            Attract(push, inner, position, hit->BallPosition(), BLAST_RADIUS, BLAST_STRENGTH);
            hit->physics->AddLinearVelocity(VECTOR(push.x, push.y * BLAST_LIFT, push.z), 0);
            Damage(true, hitSpeed, victim, contact->plane, owner, contact);
            ScoreOwner(victim);
            state = PROJECTILE_EXPLODING;
        } else if (shielded) {
            state = PROJECTILE_EXPLODING;
        }
        break;
    case WEAPON_ENERGY_CHARGE:
    case WEAPON_DEFORM_CHARGE:
        if (victim >= 0) {
            disarm(*hit);
            if (type == WEAPON_ENERGY_CHARGE) {
                hit->weaponTimer[1] = DISARM_SECONDS;
            } else {
                hit->wobbleTimer = WOBBLE_SECONDS;
                // Freezes hitPlayer from here on, because Update needs it to burst the right
                // ball's pieces once the step is over.
                detachPieces = true;
            }
            HitVictim(contact, victim, hitSpeed, CHARGE_PUSH);
        }
        explode();
        break;
    case WEAPON_MATTER_GRENADE:
        if (bounces >= BOUNCES_TO_BURST) state = PROJECTILE_EXPLODING;
        if (victim >= 0) {
            disarm(*hit);
            hit->massFlickerTimer = FLICKER_SECONDS;
            // Unlike the charges, a grenade does not burst on its victim; it flies on until its
            // bounces, its rest or its age ends it.
            HitVictim(contact, victim, hitSpeed, CHARGE_PUSH);
        }
        break;
    default: break; // no body, no contacts
    }
    // Comes after the switch, which needs the values from before this contact. However many
    // contacts a step brings, they count as one bounce.
    if (!touched) {
        ++bounces;
        touched = true;
    }
}

// Settles the contacts gathered since the last frame. A projectile with a sphere is reflected here
// by hand and gets its full speed back; for one with a box the physics has already done the bounce
// and just the sound is added.
void PROJECTILE::Bounce()
{
    ENTITY* root = NodeEntity(&instance, 0);
    PLAYER_HOST& game = *weapons->host;
    if (root && root->collisionType == COLLISION_SPHERE && contactCount > 0) {
        // The average of the touched points. In a corner the summed normals give a direction
        // between the walls, and if they cancel out there is no reflection.
        VECTOR at = contactPositionSum * (1.0f / float(contactCount));
        VECTOR n = contactNormalSum.GetNormalised();
        if (n.LengthSquared() > 0) {
            // The normal faces back along the flight, away from what was hit.
            if (direction.Dot(n) > 0) n = n.Negate();
            // Reverses the part of the flight that goes into the surface and keeps the rest: (1,
            // -1, 0) on a floor with normal (0, 1, 0) becomes (1, 1, 0).
            direction = direction - n * (2 * direction.Dot(n));
            VECTOR to = at + n * (root->sphereRadius + BOUNCE_CLEARANCE);
            PARTICLE_MANAGER* particles = game.Particles();
            if (type != WEAPON_MATTER_GRENADE) {
                if (particles) {
                    particles->Spawn(EFFECT_IMPACT_SMOKE, position, VECTOR(0, 0, 0, 0));
                    particles->Spawn(EFFECT_SPARKS, position, VECTOR(0, 0, 0, 0));
                }
            } else {
                game.PlaySound(SOUND_BOUNCE, 1.0f, false);
            }
            // The projectile's own position, its body and its model are moved together. The body
            // is set clear of the surface by its radius and a margin, so that the next step does
            // not begin in contact.
            position = to;
            physics->SetPosition(to, 0);
            instance.SetPos(to, 0);
            physics->SetLinearVelocity(direction * speed, 0);
        }
    } else if (root && root->collisionType == COLLISION_BOX) {
        VECTOR v;
        if (physics->GetLinearVelocity(v, 0).Length() > BOX_BOUNCE_SOUND_SPEED)
            game.PlaySound(SOUND_BOUNCE, 1.0f, false);
    }
    // Opens the next collision: without this reset OnContact would count no more bounces and find
    // no more victims, and old contact points would spoil the next average.
    contactCount = 0;
    contactPositionSum = contactNormalSum = VECTOR(0, 0, 0, 1);
    touched = false;
}

// Bends the flight towards the target while it can be seen, a limited angle per call, then sets
// the velocity afresh so that the EMP holds its speed. With no living target or a blocked view it
// flies straight on.
void PROJECTILE::Steer(float dt)
{
    (void)dt;
    PLAYER* aim = Player(target);
    // A target that has left the level (or never was) is not followed.
    if (Alive(aim)) {
        VECTOR goal = aim->BallPosition() + EMP_AIM;
        VECTOR d = goal - position;
        VECTOR spread = VECTOR(d.z, 0, d.x);
        if (spread.LengthSquared() > 0) spread.SetLength(SIGHT_SPREAD);
        bool clear = true;
        ARRAY<PHYSICS_HIT*> hits;
        // The centre line and one to each side, all three of which have to be free. The EMP itself
        // and the target's ball do not count as obstacles.
        for (float side : {0.0f, 1.0f, -1.0f}) {
            VECTOR shift = spread * side;
            if (!PhysicsWorld.RayQuery(position + shift, goal + shift, hits, false)) continue;
            for (int i = 0; i < hits.count && clear; ++i)
                if (hits[i]->instance != &instance && hits[i]->instance != &aim->ball) clear = false;
            if (!clear) break;
        }
        VECTOR toward = d.GetNormalised();
        if (clear && toward.LengthSquared() > 0) {
            VECTOR heading = direction.GetNormalised();
            VECTOR axis = heading.Cross(toward);
            // The clamp guards asin against a length rounded just above 1. The sine cannot tell
            // ahead from behind, so the dot product is taken as well.
            float angle = std::asin(Clamp(axis.Length(), 0, 1));
            float c = heading.Dot(toward);
            if (std::fabs(angle) < EMP_ALIGNED && c > 0) {
                direction = toward;
            } else {
                if (c < 0 || axis.LengthSquared() == 0)
                    axis = VECTOR(0, axis.y >= 0 ? 1.0f : -1.0f, 0);
                else
                    axis = axis.GetNormalised();
                // 0.08 radians is about 4.6°, so a target square to the flight takes some 20 calls
                // to face.
                direction = Rotated(heading, axis, Clamp(angle, -EMP_TURN, EMP_TURN));
            }
        }
    }
    physics->SetLinearVelocity(direction * speed, 0);
    PointAlong(&instance, position, direction);
}

// Pushes the other living, unshielded balls in range, again on each frame the rings last, so the
// speed adds up the longer a ball stays near. It uses the owner unchecked: Update has returned
// before this if there is none.
void PROJECTILE::RepelOthers()
{
    PLAYER* from = Owner();
    // The radius is also divided by below, so an unset one is replaced with 1.
    float r = from->ballRadius > 0 ? from->ballRadius : 1.0f;
    VECTOR centre = from->BallPosition();
    for (int i = 0; PLAYER* p = Player(i); ++i) {
        if (p == from || !Alive(p) || p->shieldTimer > 0) continue;
        VECTOR delta = p->BallPosition() - centre;
        if (delta.Length() >= REPEL_RANGE * r) continue;
        p->physics->AddLinearVelocity(VECTOR(delta.z, 0, delta.x) * (REPEL_PUSH / r), 0);
    }
}

// Fires one shot as a ray and not as a body. The shot is counted and the pause restarted before
// the ray is cast, so a miss uses up a shot too.
void PROJECTILE::BurstShot()
{
    PLAYER* from = Owner();
    PLAYER_HOST& game = *weapons->host;
    ++shotCount;
    age = 0;
    MATRIX heading = from->GetHeading();
    VECTOR ahead = Turned(heading, VECTOR(0, 0, 1));
    // Keeps the shot level, whatever the tilt of the heading.
    ahead.y = 0;
    VECTOR start = from->BallPosition() + ahead * BURST_START;
    VECTOR end = start + ahead * BURST_REACH;
    ARRAY<PHYSICS_HIT*> hits;
    if (!PhysicsWorld.RayQuery(start, end, hits, false)) return;
    VECTOR at = hits[0]->position;
    VECTOR normal = hits[0]->normal;
    if (PARTICLE_MANAGER* particles = game.Particles()) {
        particles->Spawn(EFFECT_IMPACT_SMOKE, at + normal, VECTOR(0, 0, 0, 0));
        particles->Spawn(EFFECT_SPARKS, at + normal, VECTOR(0, 0, 0, 0));
    }
    game.PlaySound(SOUND_BURST_HIT, 1.0f, false);
    // The hit point lies on the ball's surface: within its radius, give or
    // take the rounding of the ray's distance.
    float reach = from->ballRadius * 1.001f;
    // The victim is found from where the ray ended: a ball is hit if its centre lies within a
    // ball's radius of that point. A ray that ends on scenery away from the balls leaves just
    // smoke, sparks and sound.
    for (int i = 0; PLAYER* p = Player(i); ++i) {
        if (!Alive(p) || (p->BallPosition() - at).Length() > reach) continue;
        Score(*from, points);
        LoseHealth(*p, game, damage / DAMAGE_SCALE);
    }
}

// Takes the attached effects out of the particle manager. An effect may have ended by itself, so
// each pointer is looked up with Find before it is removed, and both are cleared so that a second
// call does nothing.
void PROJECTILE::EndEffects()
{
    PARTICLE_MANAGER* particles = weapons->host->Particles();
    if (particles) {
        if (trail && particles->Find(trail)) particles->Remove(trail);
        if (second && particles->Find(second)) particles->Remove(second);
    }
    trail = second = nullptr;
}

void PROJECTILE::FollowEffects()
{
    PARTICLE_MANAGER* particles = weapons->host->Particles();
    VECTOR velocity = direction * speed;
    // The body's real velocity is preferred, since gravity and collisions change it; direction
    // times speed serves a projectile without a body.
    if (physics && physics->bodies.count > 0) physics->GetLinearVelocity(velocity, 0);
    for (INSTANCE** effect : {&trail, &second}) {
        if (!*effect) continue;
        if (!particles || !particles->Find(*effect)) {
            *effect = nullptr;
            continue;
        }
        if (velocity.LengthSquared() > 0)
            PointAlong(*effect, position, velocity);
        else
            (*effect)->SetPos(position, 0);
    }
}

// Runs one frame and returns true when the projectile is finished and its slot can be freed. The
// order matters: position first, then the work of the current state, then the two ending states,
// so that an end decided by a contact or by the switch is carried out in the same call.
bool PROJECTILE::Update(float dt)
{
    PLAYER_HOST& game = *weapons->host;
    PLAYER* from = Owner();
    bool body = physics && physics->bodies.count > 0;
    age += dt;
    // Read before anything else, because the level limit, the effects and the blast all work from
    // this copy.
    if (body) physics->GetPosition(position, 0);
    const LEVEL_RECORD* record = game.LevelRecord();
    if (body && record && position.y < record->objectLimitHeight) {
        state = PROJECTILE_EXPLODING;
        return true; // fell out of the level: no explosion
    }
    // The rings and the burst live on their owner; without one they end.
    if (!from) return true;

    // Until it is launched the projectile is carried at a fixed offset from its owner's ball,
    // model and body alike.
    if (state == PROJECTILE_PLACED && type != WEAPON_BURST) {
        position = from->BallPosition() + offset;
        if (instance.nodes.count > 0) instance.SetPos(position, 0);
        if (body) physics->SetPosition(position, 0);
    }
    if (state == PROJECTILE_FLYING) {
        if (touched && body) Bounce();
        VECTOR velocity;
        if (body) physics->GetLinearVelocity(velocity, 0);
        switch (type) {
        case WEAPON_EMP:
            if (age > EMP_LIFE) state = PROJECTILE_EXPLODING;
            if (body) Steer(dt);
            break;
        case WEAPON_ROCKET:
        case WEAPON_DEATH_DISC:
            PointAlong(&instance, position, velocity);
            // Expiring removes the projectile quietly; exploding adds the particles and the sound.
            // Rockets, discs, charges and grenades that grow too old expire, while the EMP and the
            // mine explode.
            if (age > (type == WEAPON_ROCKET ? ROCKET_LIFE : DISC_LIFE)) state = PROJECTILE_EXPIRING;
            if (type == WEAPON_DEATH_DISC && bounces >= BOUNCES_TO_FALL && body) physics->SetGravityMode(true, 0);
            break;
        case WEAPON_MINE:
            if (age > MINE_LIFE) {
                state = PROJECTILE_EXPLODING;
                // The answer is not needed here: an old mine goes off whether or not a ball is
                // near.
                Blast();
            }
            break;
        case WEAPON_ENERGY_CHARGE:
            PointAlong(&instance, position, velocity);
            if (body) physics->AddAngularVelocity(TUMBLE, 0);
            if (age > ENERGY_LIFE) state = PROJECTILE_EXPIRING;
            break;
        case WEAPON_DEFORM_CHARGE:
            if (body) physics->AddAngularVelocity(TUMBLE, 0);
            if (age > DEFORM_LIFE) state = PROJECTILE_EXPIRING;
            break;
        case WEAPON_MATTER_GRENADE:
            if (body) physics->AddAngularVelocity(TUMBLE, 0);
            // Blast is called just when the grenade is nearly still, and it does its damage in the
            // test itself. With no ball close enough the grenade lies waiting and tries again next
            // frame.
            if (velocity.Length() < REST_SPEED && Blast()) {
                state = PROJECTILE_EXPLODING;
                // Without this, a grenade going off past its 13 seconds would be switched to
                // expiring two lines down and vanish without its explosion.
                age = 0;
            }
            if (age > GRENADE_LIFE) state = PROJECTILE_EXPIRING;
            break;
        case WEAPON_SHIELD:
            position = from->BallPosition();
            if (instance.nodes.count > 0) {
                instance.SetPos(position, 0);
                instance.AddRot(SHIELD_SPIN, 0);
            }
            if (!(from->shieldTimer > 0)) {
                // CountTimers can leave the timer slightly below zero. Blast compares it with
                // exactly 0 to see whether a ball is unshielded, so it is set back here.
                from->shieldTimer = 0;
                return true; // freeing the slot stops the loop
            }
            break;
        case WEAPON_REPEL_RINGS:
            position = from->BallPosition();
            if (instance.nodes.count > 0) {
                instance.SetPos(position, 0);
                instance.AddRot(REPEL_SPIN, 0);
            }
            if (!(from->weaponTimer[0] > 0)) {
                from->weaponTimer[0] = 0;
                return true; // freeing the slot stops the loop
            }
            RepelOthers();
            break;
        case WEAPON_BURST:
            if (age > BURST_PAUSE) {
                if (shotCount >= BURST_SHOTS) {
                    state = PROJECTILE_EXPIRING;
                } else {
                    BurstShot();
                    // Ends the burst together with its fifth shot, about 1.5 seconds after the
                    // first pause began, instead of waiting out another pause.
                    if (shotCount >= BURST_SHOTS) state = PROJECTILE_EXPIRING;
                }
            }
            break;
        default: break; // the blind keeps its slot until the level starts again
        }
    }
    if (state == PROJECTILE_EXPLODING) {
        if (detachPieces) {
            // Bodies come and go here, after the step, never in the contact.
            PLAYER* hit = Player(hitPlayer);
            // Looked up again and checked, as the player may have left since the contact.
            if (hit && hit->active) hit->pieces.SetState(hit, PIECES_BURST);
            detachPieces = false;
        }
        if (PARTICLE_MANAGER* particles = game.Particles()) {
            particles->Spawn(explosionEffect, position, VECTOR(0, 0, 0, 0));
            particles->Spawn(EFFECT_IMPACT_SMOKE, position, VECTOR(0, 0, 0, 0));
            particles->Spawn(EFFECT_SPARKS, position, VECTOR(0, 0, 0, 0));
        }
        game.PlaySound(explosionSound, 1.0f, false);
        EndEffects();
        return true;
    }
    if (state == PROJECTILE_EXPIRING) {
        EndEffects();
        return true;
    }
    // Reached just by projectiles that live on; the ending branches above have already dropped
    // their effects.
    FollowEffects();
    return false;
}
