/*
 * Keeps two eyes: eyePosition, which a damped spring moves, and the shown one, which is that eye
 * pulled in front of whatever blocks the target. Update turns the eye by input, asks
 * TestObstruction for a place to rest, pulls eyePosition towards it and passes the result through
 * LineOfSight. The target must be set before Update, which moves the camera without aiming it;
 * Reset sets the target and aims as well. LookFrom bypasses the spring and swings an arm with its
 * own turning speeds.
 */
#include "game/player/ChaseCamera.h"

#include "core/Maths.h"
#include "core/Matrix.h"
#include "core/Random.h"
#include "game/objects/EntityNames.h"
#include "physics/PhysicsWorld.h"
#include "render/Instance.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr int SPRING_SUBSTEPS = 4;
constexpr float NO_OBSTRUCTION = 1000.0f;
// How far the shown eye keeps off a wall, in near distances.
constexpr float EYE_CLEARANCE = 1.5f;
constexpr float MAX_ORBIT = 10.0f;

float WrapTwoPi(float a)
{
    a = std::fmod(a, TWO_PI);
    if (a < 0) a += TWO_PI;
    return a;
}

bool IsGateHit(const PHYSICS_HIT* hit)
{
    char buffer[17];
    return hit->instance && IsGateName(EntityName(NodeEntity(hit->instance, 0), buffer));
}

// The first hit of a ray against the level's meshes that is not a gate; null
// when there is none.
const PHYSICS_HIT* FirstSolidHit(const VECTOR& from, const VECTOR& to, ARRAY<PHYSICS_HIT*>& hits)
{
    if (!PhysicsWorld.RayQuery(from, to, hits, true)) return nullptr;
    for (int i = 0; i < hits.count; ++i)
        if (!IsGateHit(hits[i])) return hits[i];
    return nullptr;
}

VECTOR Scaled(VECTOR v, float length)
{
    v.SetLength(length);
    return v;
}

} // namespace

CHASE_CAMERA::CHASE_CAMERA()
{
    VECTOR zero(0, 0, 0, 1);
    Setup(zero, zero, zero, 0);
    stiffness = 100.0f;
    damping = 20.0f;
}

SPHERICAL CHASE_CAMERA::ToSpherical(const VECTOR& v)
{
    SPHERICAL s;
    // The padding keeps the division below away from 0; a zero vector gives radius 0.001, yaw 0
    // and pitch 0.
    s.radius = std::max(v.Length() + 0.001f, 0.001f);
    float x = std::fabs(v.x) < 0.0001f ? 0.001f : v.x;
    s.yaw = std::atan2(v.z, x);
    s.pitch = std::acos(Clamp(v.y / s.radius, -1, 1)) - HALF_PI;
    return s;
}

VECTOR CHASE_CAMERA::FromSpherical(float radius, float yaw, float pitch)
{
    // Undoes the shift in ToSpherical: radius 10 at pitch -0.5 lies about 4.8 above the origin and
    // 8.8 out from it.
    float p = pitch + HALF_PI;
    return VECTOR(radius * std::cos(yaw) * std::sin(p), radius * std::cos(p), radius * std::sin(yaw) * std::sin(p), 0);
}

void CHASE_CAMERA::Setup(const VECTOR& rotation_, const VECTOR& eyeOffset_, const VECTOR& lookOffset_, int player_)
{
    rotation = rotation_;
    currentRotation = rotation_;
    followSpeeds = VECTOR(1, 1, 1, 1);
    SetOffset(eyeOffset_);
    lookOffset = lookOffset_;
    player = player_;
    eyeVelocity = VECTOR(0, 0, 0, 0);
    eyePosition = VECTOR(0, 0, 0, 1);
    orbitRadius = 10.0f;
    orbitYaw = 0;
    orbitPitch = -0.5f;
    yawRate = pitchRate = 0;
}

void CHASE_CAMERA::SetShownEye(const VECTOR& eye) { SetPos(eye); }

void CHASE_CAMERA::Update(float dt, float yawInput, float pitchInput)
{
    const float s = dt / SPRING_SUBSTEPS;
    const float yawIn = 5 * yawInput, pitchIn = 5 * pitchInput;
    VECTOR shown = eyePosition;
    for (int i = 0; i < SPRING_SUBSTEPS; ++i) {
        SPHERICAL now = ToSpherical(eyePosition - targetPosition);
        // The input pushes the rate and the rate brakes itself, so a held input of 1 settles at
        // 2.5 radians per second.
        yawRate += (yawIn - 2 * yawRate) * s;
        pitchRate += (pitchIn - 2 * pitchRate) * s;
        float yaw = WrapTwoPi(now.yaw + yawRate * s);
        float pitch = WrapTwoPi(now.pitch + pitchRate * s);
        VECTOR offset = FromSpherical(now.radius, yaw, pitch);
        eyePosition = targetPosition + offset;
        eyePosition.w = 1;
        // The resting yaw is read back from the turned eye, so a turn stays; the spring then
        // restores radius and pitch.
        orbitYaw = std::atan2(offset.z, offset.x);

        VECTOR d = AngleDifferenceVector(VECTOR(now.radius, yaw, pitch, 1),
                                         VECTOR(orbitRadius, orbitYaw, orbitPitch, orbitExtra));
        VECTOR wanted;
        // The yaws part when the pitch carries the offset over a pole and the yaw read back flips;
        // the step is then held to 0.3 radians.
        if (std::fabs(d.y) > 0.3f) {
            yaw += Clamp(d.y, -0.3f, 0.3f);
            wanted = TestObstruction(orbitRadius, yaw, pitch, 1);
        } else {
            wanted = TestObstruction(orbitRadius, orbitYaw, orbitPitch, orbitExtra);
        }

        // A damping of 20 is twice the root of the stiffness of 100, the least that returns
        // without overshoot, so change them together. The short substeps keep so stiff a spring
        // steady in long frames.
        VECTOR acceleration = (eyePosition - wanted) * -stiffness - VECTOR(eyeVelocity.x, eyeVelocity.y, eyeVelocity.z) * damping;
        eyeVelocity += acceleration * s;
        eyePosition += VECTOR(eyeVelocity.x, eyeVelocity.y, eyeVelocity.z) * s;
        eyePosition.w = 1;
        // Only the shown eye is pulled in; writing it back to eyePosition would feed each
        // obstruction into the spring.
        shown = LineOfSight(targetPosition, eyePosition);
    }
    SetShownEye(shown);
}

VECTOR CHASE_CAMERA::LineOfSight(const VECTOR& target, const VECTOR& eye) const
{
    ARRAY<PHYSICS_HIT*> hits;
    VECTOR p = target, q = eye;
    // The first pass stops at the surface, the second follows what is left of the way along it, so
    // the eye slides along a wall instead of sticking to it.
    for (int pass = 0; pass < 2; ++pass) {
        VECTOR d = q - p;
        float length = d.Length();
        if (length < 0.1f) return p;
        VECTOR dir = d * (1.0f / length);
        const PHYSICS_HIT* hit = FirstSolidHit(p, q, hits);
        if (!hit) return q - dir * 0.1f;
        VECTOR n = hit->normal;
        // Off the surface by the near plane's reach and a half, on the side
        // the ray came from: an eye closer than that would have its near
        // plane cut into the wall or rail and show its inside.
        VECTOR away = n.Dot(dir) > 0 ? n.Negate() : n;
        VECTOR pHit = hit->position - dir * 0.01f + away * (nearDistance * EYE_CLEARANCE);
        if (pass == 1) return pHit;
        float remaining = (q - pHit).Length();
        VECTOR r = dir - n * (2 * dir.Dot(n));
        r.Normalise();
        VECTOR lr = r * remaining;
        // Taking the normal part off leaves the slide: 4 units left at 45 degrees to the wall
        // become about 2.8 along it.
        q = pHit + lr - n * lr.Dot(n);
        p = pHit;
    }
    return p;
}

VECTOR CHASE_CAMERA::TestObstruction(float radius, float yaw, float pitch, float extra)
{
    ARRAY<PHYSICS_HIT*> hits;
    const float w = nearDistance * 1.5f;
    // Half the view's extent at distance w; 0.51 of the angle in place of a half leaves a small
    // margin.
    const float e = std::tan(fieldOfView * 0.51f) * w;

    VECTOR o = FromSpherical(radius, yaw, pitch);
    VECTOR wanted = targetPosition + o;
    wanted.w = 1;
    VECTOR p = wanted - Scaled(o, w);
    VECTOR side(-o.z, 0, o.x);
    if (side.LengthSquared() == 0) side = VECTOR(1, 0, 0);
    side = Scaled(side, e);

    float nearA = NO_OBSTRUCTION, nearB = NO_OBSTRUCTION;
    auto sort = [&](const VECTOR& h) {
        float d = (p - h).Length();
        float sideOf = (p - h).Dot(side);
        if (sideOf < 0) nearA = std::min(nearA, d);
        else if (sideOf > 0) nearB = std::min(nearB, d);
    };

    // Across the eye: every hit from the first solid one on counts.
    if (PhysicsWorld.RayQuery(p - side, p + side, hits, true)) {
        int i = 0;
        while (i < hits.count && IsGateHit(hits[i])) ++i;
        for (; i < hits.count; ++i) sort(hits[i]->position);
    }
    // Probes from the eye to points along the side axis.
    VECTOR q = p - side;
    for (int k = 0; k < 6; ++k) {
        if (FirstSolidHit(wanted, q, hits)) sort(q);
        q = q + side * (1.0f / 3.0f);
    }

    if (nearA < NO_OBSTRUCTION || nearB < NO_OBSTRUCTION) {
        VECTOR push(0, 0, 0);
        // Each side pushes away by what is missing to e: with e at 1, hits 0.4 off on one side and
        // 0.7 on the other push 0.6 and 0.3, a net 0.3 towards the freer side.
        if (nearA < NO_OBSTRUCTION) push = Scaled(side.Negate(), e - nearA);
        if (nearB < NO_OBSTRUCTION) push = push + Scaled(side, e - nearB);
        wanted = wanted + push;
        SPHERICAL s = ToSpherical(wanted - targetPosition);
        radius = s.radius;
        yaw = s.yaw;
        pitch = s.pitch;
    }
    (void)extra;

    float allowed = radius;
    for (int k = 0; k < 3; ++k) {
        // Three rays, 0.2 radians apart in yaw, so a wall beside the line shortens the orbit
        // before the eye swings into it.
        VECTOR end = targetPosition + FromSpherical(radius, yaw + (k - 1) / 5.0f, pitch);
        if (const PHYSICS_HIT* hit = FirstSolidHit(targetPosition, end, hits))
            allowed = std::min(allowed, ToSpherical(hit->position - targetPosition).radius);
    }

    VECTOR eye = targetPosition + FromSpherical(allowed, yaw, pitch);
    if (const PHYSICS_HIT* hit = FirstSolidHit(eye + VECTOR(0, 6, 0), eye - VECTOR(0, 6, 0), hits)) {
        // Six units above the surface found at the eye; its pitch is used only if nothing, gates
        // included, lies between there and the target.
        VECTOR u = hit->position + VECTOR(0, 6, 0);
        if (!PhysicsWorld.RayQuery(u, targetPosition, hits, true)) pitch = ToSpherical(u - targetPosition).pitch;
    }

    VECTOR offset = FromSpherical(allowed, yaw, pitch);
    if (offset.LengthSquared() > MAX_ORBIT * MAX_ORBIT) offset.SetLength(MAX_ORBIT);
    VECTOR result = targetPosition + offset;
    result.w = 1;
    return result;
}

void CHASE_CAMERA::Reset(const VECTOR& position, const VECTOR& placement)
{
    // A placement yaw of 0 wraps to three quarters of a turn, putting the eye on the -z side of
    // the target.
    orbitYaw = WrapTwoPi(-placement.y - PI / 2);
    targetPosition = position;
    eyePosition = targetPosition + FromSpherical(orbitRadius, orbitYaw, orbitPitch);
    eyePosition.w = 1;
    Update(0, 0, 0);
    LookAt(targetPosition);
}

void CHASE_CAMERA::TurnTowards(float wanted, float& current, float speed, float dt)
{
    float a = AngleDifference(wanted, current);
    // A quarter turn or more goes at full speed: with speed * dt at 0.1, 2 radians off moves 0.1
    // and 0.5 off moves about 0.048.
    float d = std::sin(std::min(std::fabs(a), PI / 2)) * speed * dt;
    if (d >= std::fabs(a)) current = wanted;
    else if (a < 0) current += d;
    else if (a > 0) current -= d;
}

void CHASE_CAMERA::LookFrom(const VECTOR& pivot, const VECTOR& lookPoint, float dt) { Place(pivot, lookPoint, dt); }

void CHASE_CAMERA::Place(const VECTOR& pivot, const VECTOR& lookPoint, float dt)
{
    TurnTowards(rotation.x, currentRotation.x, followSpeeds.x, dt);
    TurnTowards(rotation.y, currentRotation.y, followSpeeds.y, dt);
    TurnTowards(rotation.z, currentRotation.z, followSpeeds.z, dt);
    MATRIX r;
    r.RotationZXY(currentRotation);
    VECTOR arm;
    r.Transform(arm, eyeOffset);
    // Taking off the matrix's translation leaves the rotated arm alone.
    VECTOR at = pivot + VECTOR(arm.x - r.m[12], arm.y - r.m[13], arm.z - r.m[14]);
    SetPos(at);
    LookAt(lookPoint + lookOffset);
}
