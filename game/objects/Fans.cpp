/*
 * Turns SUCK and BLOW objects into wind zones and sums their push at a point. FAN::Init does the
 * costly work once, storing the force in world space and the inverse of the fan's matrix, so a
 * query only moves the point into the fan's space and tests it against a cylinder. The list's
 * GetForce also starts, adjusts or stops the shared sound through the object host, so asking about
 * a second point changes what is heard.
 */
#include "game/objects/Fans.h"

#include "game/defs/GameSounds.h"
#include "game/objects/EntityNames.h"
#include "game/objects/ObjectHost.h"
#include "game/settings/GameConfig.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <cstdio>

namespace {

// What a fan reads from the settings when none are loaded.
constexpr float DEFAULT_MAX_POWER = 2.0f;
constexpr float DEFAULT_RADIUS = 6.0f;

float MaxPower()
{
    return GameConfig ? GameConfig->suctionMaxPower : DEFAULT_MAX_POWER;
}

float Radius()
{
    return GameConfig ? GameConfig->suctionRadius : DEFAULT_RADIUS;
}

} // namespace

FAN_LIST::FAN_LIST()
{
    std::snprintf(fans.name, sizeof fans.name, "FAN_LIST");
}

// Add has already checked that the name begins with SUCK or BLOW, so reading from name + 4 stays
// inside the string.
void FAN::Init(INSTANCE* fan)
{
    instance = fan;
    instance->HideNode(0);
    ENTITY* root = NodeEntity(fan, 0);
    char buffer[17];
    const char* name = EntityName(root, buffer);
    if (root) root->collisionType = COLLISION_NONE;

    bool blow = NameBegins(name, "BLOW");
    float strength = 0.0f;
    length = 0.0f;
    // Past the kind's four letters, whatever their case. A name without both
    // numbers, or with a length that is not positive, makes a fan with an
    // empty zone rather than one of whatever was in memory.
    if (std::sscanf(name + 4, "_%f_%f", &strength, &length) < 2) strength = length = 0.0f;
    // Both tests also catch NaN, which sscanf accepts as a number: no comparison with NaN is true,
    // not even with itself.
    if (!(length > 0.0f) || !(strength == strength)) strength = length = 0.0f;
    // Strength is a percentage of the maximum power. With the default maximum of 2, "BLOW_50_30"
    // gives 2 * 50 / 100 = 1 along +z over a length of 30, and "SUCK_50_30" gives -1.
    float f = MaxPower() * strength / 100.0f;
    if (!blow) f = -f;
    radius = Radius();

    MATRIX world = fan->GetWorldMatrix(0);
    MATRIX turn = world;
    // The force is a direction, so the translation is cleared and only the rest of the matrix
    // turns it.
    turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    turn.Transform(force, VECTOR(0, 0, f));
    force.w = 1.0f;
    world.Transform(farPoint, VECTOR(0, 0, length));
    farPoint.w = 1.0f;
    world.GetInverse(inverseWorld);
}

VECTOR FAN::Local(const VECTOR& point) const
{
    VECTOR local;
    VECTOR p = point;
    p.w = 1.0f;
    inverseWorld.Transform(local, p);
    return local;
}

VECTOR FAN::GetForce(const VECTOR& point) const
{
    VECTOR local = Local(point);
    bool inside = local.z > 0.0f && local.z < length && local.x * local.x + local.y * local.y < radius * radius;
    return inside ? force : VECTOR(0, 0, 0, 1);
}

float FAN::GetSoundDistance(const VECTOR& point) const
{
    VECTOR local = Local(point);
    float d = local.x * local.x + local.y * local.y;
    return local.z > 0.0f && local.z < FAN_SOUND_LENGTH && d < FAN_SOUND_RADIUS_SQUARED ? d : -1.0f;
}

FAN* FAN_LIST::Add(INSTANCE* instance)
{
    soundChannel = FAN_NO_CHANNEL;
    char buffer[17];
    const char* name = EntityName(NodeEntity(instance, 0), buffer);
    if (!NameBegins(name, "SUCK") && !NameBegins(name, "BLOW")) return nullptr;
    auto* fan = fans.Add(new FAN);
    fan->Init(instance);
    return fan;
}

VECTOR FAN_LIST::GetForce(const VECTOR& point)
{
    VECTOR sum(0, 0, 0, 1);
    float best = 0.0f;
    for (int i = 0; i < fans.count; ++i) {
        sum += fans[i]->GetForce(point);
        float d = fans[i]->GetSoundDistance(point);
        if (d != -1.0f && (best == 0.0f || d < best)) best = d;
    }
    sum.w = 1.0f;

    OBJECT_HOST& host = ObjectHost();
    // best is a squared distance, so the sound falls off slowly near the axis: 25 units away gives
    // 1 - 625 / 2500 = 0.75, and 50 units gives silence.
    float volume = 1.0f - best / FAN_SOUND_RADIUS_SQUARED;
    if (best != 0.0f && volume > 0.0f) {
        // The loop is started once and afterwards only changes volume. If PlaySound finds no
        // channel it returns -1, which equals FAN_NO_CHANNEL, so the next call tries again.
        if (soundChannel != FAN_NO_CHANNEL) host.SetChannelVolume(soundChannel, volume);
        else soundChannel = host.PlaySound(SOUND_SUCTION, volume, true);
        return sum;
    }
    if (soundChannel != FAN_NO_CHANNEL) host.StopChannel(soundChannel);
    soundChannel = FAN_NO_CHANNEL;
    return sum;
}

void FAN_LIST::Free()
{
    if (soundChannel != FAN_NO_CHANNEL) ObjectHost().StopChannel(soundChannel);
    soundChannel = FAN_NO_CHANNEL;
    fans.Clear();
}
