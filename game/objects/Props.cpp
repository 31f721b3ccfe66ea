/*
 * Keeps the movable props: each one is set up from a scene instance, answers contacts during the
 * physics step and is advanced once per Update. A contact only records the player, zeroes the
 * tally, sets friction and plays a sound; the travelled distance, the crash stunt and the break-up
 * follow in Update. The two sides share lastPlayer, distance and cooldown. Init has to run before
 * the other calls, since it supplies the instance by which the physics object and the contacts are
 * found.
 */
#include "game/objects/Props.h"

#include "game/defs/CollisionKinds.h"
#include "game/objects/EntityNames.h"
#include "game/objects/ObjectHost.h"
#include "game/settings/LevelConfig.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

constexpr float PROP_FADE_NEAR = 150.0f;
constexpr float PROP_FADE_FAR = 200.0f;
constexpr float BOX_FRICTION = 0.9f;
constexpr float ROLLING_RESISTANCE = 0.75f;
// Hits soften into sound strength 0..1; the gentlest ones stay silent.
constexpr float IMPACT_SOUND_SCALE = 0.5f;
constexpr float IMPACT_SOUND_THRESHOLD = 0.2f;
// How a burst of a prop looks, and where a parked prop waits.
constexpr float BREAK_BURST_SIZE = 5.0f;
// Far outside any plausible level, so a burst prop is out of sight and out of reach without being
// removed from the list.
const VECTOR PARKED(1000000.0f, 1000000.0f, 1000000.0f);
// The world settles this many frames at level start, in fine steps.
constexpr int SETTLE_FRAMES = 50;
constexpr int SETTLE_SUBSTEPS = 16;
constexpr float SETTLE_FRAME_STEP = 1.0f / 30.0f;
constexpr int SETTLE_SOLVER_ITERATIONS = 32;

} // namespace

LEVEL_PROP_LIST::LEVEL_PROP_LIST()
{
    std::snprintf(props.name, sizeof props.name, "LEVEL_PROP_LIST");
}

bool LEVEL_PROP::IsSphere() const
{
    // The shape is read from node 0 alone; a prop without an entity there counts as no sphere.
    const ENTITY* root = NodeEntity(instance, 0);
    return root && root->collisionType == COLLISION_SPHERE;
}

void LEVEL_PROP::Init(INSTANCE* prop)
{
    instance = prop;
    startPosition = prop->GetPos(0);
    startRotation = prop->GetRot(0);
    previousPosition = startPosition;
    distance = 0.0f;
    lastPlayer = PROP_NO_PLAYER;
    prop->SetFadeRange(PROP_FADE_NEAR, PROP_FADE_FAR);
    prop->flags &= ~(INSTANCE_RECEIVES_SHADOWS | INSTANCE_HAS_SHADOW);
    // This kind is what routes the instance's contacts to LEVEL_PROP_LIST::ImpactHandler.
    prop->collisionKind = KIND_PROP;
    sound = 0; // the first prop sound when no sound settings are loaded
    if (SfxConfig) {
        char name[17];
        EntityName(NodeEntity(prop, 0), name);
        // Samples left from the props' base onward, clamped at zero: with 30 loaded, 30 - 21 gives
        // 9. The stored sound is relative to that base, which ImpactHandler adds back.
        int count = ObjectHost().SampleCount() - PROP_SOUND_BASE;
        sound = SfxConfig->ReadSound(name, count > 0 ? count : 0);
    }
    cooldown = 0.0f;
}

void LEVEL_PROP::Reset()
{
    // Without a physics object the bookkeeping below is still cleared.
    if (PHYSICS_OBJECT* object = PhysicsWorld.FindObject(instance))
        object->SetPositionRotation(startPosition, startRotation);
    previousPosition = startPosition;
    distance = 0.0f;
    lastPlayer = PROP_NO_PLAYER;
    moving = 0;
}

void LEVEL_PROP::ImpactHandler(PHYSICS_CONTACT* contact)
{
    OBJECT_HOST& host = ObjectHost();
    int player = host.PlayerOfBall(contact->otherInstance);
    const ENTITY* root = NodeEntity(instance, 0);
    if (root && root->collisionType == COLLISION_SPHERE) contact->SetFriction(FLT_MAX);
    else if (root && root->collisionType == COLLISION_BOX) contact->SetFriction(BOX_FRICTION);

    if (player != PROP_NO_PLAYER) {
        lastPlayer = player;
        // Each touch by a player starts the tally again, so the distance runs from the last touch
        // and belongs to that player.
        distance = 0.0f;
    }
    // Half the contact speed, capped at 1: a speed of 0.4 gives 0.2 and stays silent, 1 gives 0.5,
    // and 2 or more gives full strength.
    float strength = std::min(IMPACT_SOUND_SCALE * contact->normalVelocity.Length(), 1.0f);
    if (strength > IMPACT_SOUND_THRESHOLD && sound >= 0 && cooldown == 0.0f && host.FreePlainChannel()) {
        host.PlayPositionedSound(sound + PROP_SOUND_BASE, strength, contact->point);
        cooldown = PROP_SOUND_COOLDOWN;
    }
}

void LEVEL_PROP::Update(float dt)
{
    // Clamping to exactly zero is what lets ImpactHandler compare the cooldown with 0.0f.
    cooldown = std::max(cooldown - dt, 0.0f);
    PHYSICS_OBJECT* object = PhysicsWorld.FindObject(instance);
    if (!object || object->bodies.count == 0) return;
    PHYSICS_BODY& body = *object->bodies[0];

    // A torque against the spin, scaled by mass so that heavy and light spheres are braked alike
    // for the same shape and size.
    if (IsSphere()) body.AddTorque(body.GetAngularVelocity() * (-ROLLING_RESISTANCE * object->GetMass(0)));

    VECTOR position = body.GetPosition();
    bool awake = !object->BodyAsleep(0);
    if (awake && lastPlayer != PROP_NO_PLAYER) {
        // Waking from rest begins a new tally, even when no player touched the prop again.
        if (!moving) distance = 0.0f;
        // Only ground distance counts; a straight fall adds nothing.
        float dx = position.x - previousPosition.x, dz = position.z - previousPosition.z;
        float step = std::sqrt(dx * dx + dz * dz);
        // Tests the crossing, not the total, so the stunt is paid once per tally: 4.8 plus a step
        // of 0.4 passes 5 and pays, while the next frame starts at 5.2 and does not.
        if (distance < PROP_CRASH_DISTANCE && distance + step >= PROP_CRASH_DISTANCE)
            ObjectHost().CrashStunt(lastPlayer, instance);
        distance += step;
    }
    previousPosition = position;
    moving = awake ? 1 : 0;

    // Comes last because BreakUp overwrites previousPosition and moving; run earlier, its values
    // would be lost to the two lines above.
    if (body.GetLinearVelocity().Length() > PROP_BREAK_SPEED) BreakUp(*object, position);
}

void LEVEL_PROP::BreakUp(PHYSICS_OBJECT& object, const VECTOR& position)
{
    // The burst uses the position from before the move to PARKED.
    ObjectHost().SparkBurst(position, BREAK_BURST_SIZE);
    object.DisableBody(0);
    object.SetLinearVelocity(VECTOR(0, 0, 0, 0), 0);
    object.SetAngularVelocity(VECTOR(0, 0, 0, 0), 0);
    object.SetTorque(VECTOR(0, 0, 0, 0), 0);
    object.SetPosition(PARKED, 0);
    // Follows the jump, so the trip to the parking place is not taken for travelled distance.
    previousPosition = PARKED;
    moving = 0;
}

void LEVEL_PROP_LIST::Add(INSTANCE* instance)
{
    if (!instance) return;
    props.Add(new LEVEL_PROP)->Init(instance);
}

void LEVEL_PROP_LIST::Reset()
{
    // All props return before the first settling step, so none settles against another's old
    // position.
    for (int i = 0; i < props.count; ++i) props[i]->Reset();
    // Everything in the world settles before play, props or none: the
    // balls and the level's other bodies come to rest the same way on
    // every level.
    PhysicsWorld.substeps = SETTLE_SUBSTEPS;
    PhysicsWorld.frameStep = SETTLE_FRAME_STEP;
    PhysicsWorld.solverIterations = SETTLE_SOLVER_ITERATIONS;
    // 50 frames of 1/30 s simulate about 1.67 s. The settings above stay in force after the loop.
    for (int frame = 0; frame < SETTLE_FRAMES; ++frame) PhysicsWorld.Update(SETTLE_FRAME_STEP);
}

void LEVEL_PROP_LIST::Update(float dt)
{
    for (int i = 0; i < props.count; ++i) props[i]->Update(dt);
}

void LEVEL_PROP_LIST::ImpactHandler(INSTANCE* self, int part, PHYSICS_CONTACT* contact)
{
    (void)part;
    // A linear search by instance; the first match takes the contact, and an instance that is no
    // prop is ignored.
    for (int i = 0; i < props.count; ++i)
        if (props[i]->instance == self) {
            props[i]->ImpactHandler(contact);
            return;
        }
}
