/*
 * Keeps the pickups of a level and moves each through waiting, collected and gone, with weapons
 * going back to waiting. Add wraps an instance of the scene, whose physics object the level adds
 * later, while AddAt makes an instance the list keeps in owned and adds to the physics world
 * itself. Both dress the instance with its kind's model and then call Reset to put it at its start
 * pose. Find, Update and Reset then work on both sorts alike, but Draw and RemoveLast deal only
 * with the owned ones.
 */
#include "game/objects/Pickups.h"

#include "core/Maths.h"
#include "game/defs/CollisionKinds.h"
#include "game/objects/EntityNames.h"
#include "game/objects/ObjectHost.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"
#include "render/model/SpatialTree.h"

#include <cstdio>
#include <cstring>

namespace {

// The kinds in the order their names are tried, and each kind's model
// (physics pickups wear the time model).
constexpr const char* KIND_NAMES[PICKUP_KINDS] = {"CASH", "SPECIAL", "TIME", "POWER", "SPEED", "PHYSICS", "WEAPON"};

constexpr float FADE_NEAR = 75.0f;
constexpr float FADE_FAR = 125.0f;
// A collected pickup spins ten times as fast and rises this fast as it fades.
constexpr float COLLECTED_SPIN = 10.0f;
constexpr float COLLECTED_RISE = 6.0f;
constexpr float COLLECTED_ALPHA = 225.0f;
constexpr int WEAPON_RETURN_EFFECT = 6;
} // namespace

int PickupKind(const char* name)
{
    // The index found is used as the PICKUP_KIND value, so KIND_NAMES must keep the enum's order.
    for (int kind = 0; kind < PICKUP_KINDS; ++kind)
        if (NameBegins(name, KIND_NAMES[kind])) return kind;
    return -1;
}

PICKUP_LIST::PICKUP_LIST()
{
    std::snprintf(pickups.name, sizeof pickups.name, "PICKUP_LIST");
    std::snprintf(owned.name, sizeof owned.name, "PICKUP_LIST instances");
}

void PICKUP::Reset()
{
    timer = 0.0f;
    state = PICKUP_WAITING;
    if (!instance || instance->nodes.count == 0) return;
    instance->collisionKind = KIND_PICKUP; // a waiting pickup takes contacts
    instance->SetPos(startPosition, 0);
    instance->SetRot(startRotation, 0);
    instance->SetColour(0xFFFFFFFFu);
    instance->SetAnimationTime(0.0f);
}

void PICKUP::Update(float dt)
{
    // The timer runs in every state, and the fade reads it as time since collection, so it has to
    // be zero when the state becomes PICKUP_COLLECTED.
    timer += dt;
    if (state != PICKUP_COLLECTED) return;
    if (timer < PICKUP_FADE_TIME) {
        if (instance && instance->nodes.count > 0) {
            instance->Animate(COLLECTED_SPIN * dt);
            instance->AddPos(VECTOR(0, COLLECTED_RISE * dt, 0, 0), 0);
            // Alpha sits in the top byte over plain white. Half a second in, 0.5 * 225 = 112.5 is
            // cut to 112.
            instance->SetColour(uint32_t(Clamp(1.0f - timer, 0, 1) * COLLECTED_ALPHA) << 24 | 0x00FFFFFFu);
        }
        return;
    }
    if (kind != PICKUP_WEAPON) {
        state = PICKUP_GONE;
        return;
    }
    // From the end of the fade until this moment a weapon stays PICKUP_COLLECTED, so Find does not
    // return it.
    if (timer >= PICKUP_WEAPON_RETURN) {
        ObjectHost().SpawnEffect(WEAPON_RETURN_EFFECT, startPosition);
        Reset();
    }
}

void PICKUP_LIST::Dress(INSTANCE* instance, int kind) const
{
    instance->SetFadeRange(FADE_NEAR, FADE_FAR);
    if (models && kind >= 0 && kind < PICKUP_KINDS) {
        int entity = models->FindEntity(PICKUP_MODELS[kind]);
        if (entity != -1) instance->AddLOD(entity, 0.0f);
    }
    // Looked up after AddLOD, so that the changes reach the root entity of the new model.
    if (ENTITY* root = NodeEntity(instance, 0)) {
        root->collisionType = COLLISION_SPHERE;
        root->flags |= ENTITY_STATIC | ENTITY_NO_CONTACT_JOINT;
        delete root->tree;
        // Instances can share an entity, so the pointer is cleared: dressing the next one then
        // deletes null, which does nothing.
        root->tree = nullptr;
    }
}

void PICKUP_LIST::Add(INSTANCE* instance)
{
    const ENTITY* root = NodeEntity(instance, 0);
    if (!root) return;
    char buffer[17];
    const char* name = EntityName(root, buffer);
    int kind = PickupKind(name);
    if (kind < 0) return;
    // "POWER_b": a pickup in level b only.
    size_t length = std::strlen(name);
    if (length >= 2 && name[length - 2] == '_') {
        // Setting bit 0x20 turns a capital into its small letter, so "POWER_B" and "POWER_b" both
        // pass in level 1, where 'a' + 1 is 'b'.
        char only = char(name[length - 1] | 0x20);
        if (only != char('a' + level)) return;
    }
    auto* pickup = pickups.Add(new PICKUP);
    pickup->kind = kind;
    pickup->instance = instance;
    // The pose is taken before Dress adds the model, and Reset writes it back afterwards.
    pickup->startPosition = instance->GetPos(0);
    pickup->startRotation = instance->GetRot(0);
    pickup->specialIndex = 0;
    Dress(instance, kind);
    pickup->Reset();
}

void PICKUP_LIST::AddAt(int kind, const VECTOR& position, const VECTOR& rotation, int specialIndex)
{
    auto* instance = owned.Add(new INSTANCE);
    Dress(instance, kind);
    auto* pickup = pickups.Add(new PICKUP);
    pickup->kind = kind;
    pickup->instance = instance;
    pickup->startPosition = position;
    pickup->startPosition.w = 1.0f;
    pickup->startRotation = rotation;
    pickup->specialIndex = specialIndex;
    pickup->Reset();
    // Without a model the instance has no nodes, and the pickup stays in the list with no physics
    // object.
    if (instance->nodes.count > 0) PhysicsWorld.AddInstance(instance, nullptr);
}

// The pickup and the physics object that point to the instance go first and the instance itself
// last, so neither is left pointing to something gone.
bool PICKUP_LIST::RemoveLast()
{
    if (owned.count == 0) return false;
    INSTANCE* instance = owned[owned.count - 1];
    for (int i = 0; i < pickups.count; ++i)
        if (pickups[i]->instance == instance) {
            pickups.DeleteRange(i, 1);
            break;
        }
    if (PHYSICS_OBJECT* object = PhysicsWorld.FindObject(instance)) PhysicsWorld.RemoveObject(object);
    owned.DeleteRange(owned.count - 1, 1);
    return true;
}

PICKUP* PICKUP_LIST::Find(const INSTANCE* instance) const
{
    for (int i = 0; i < pickups.count; ++i)
        if (pickups[i]->state == PICKUP_WAITING && pickups[i]->instance == instance) return pickups[i];
    return nullptr;
}

void PICKUP_LIST::Reset()
{
    for (int i = 0; i < pickups.count; ++i)
        if (pickups[i]->kind != PICKUP_SPECIAL) pickups[i]->Reset();
}

void PICKUP_LIST::Update(float dt)
{
    for (int i = 0; i < pickups.count; ++i) pickups[i]->Update(dt);
}

void PICKUP_LIST::Draw()
{
    for (int i = 0; i < owned.count; ++i)
        if (owned[i]->nodes.count > 0) owned[i]->Draw();
}

void PICKUP_LIST::Free()
{
    // Ends when owned is empty. The pickups still listed then use instances of the scene, which
    // are not this list's to remove from the physics world.
    while (RemoveLast()) {
    }
    pickups.Clear();
    owned.Clear();
}
