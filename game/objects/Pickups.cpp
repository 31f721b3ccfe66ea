#include "game/objects/Pickups.h"

#include "core/Random.h"
#include "game/objects/ObjectHost.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/SpecialConfig.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/model/EntityBank.h"
#include "render/model/SpatialTree.h"
#include "ui/MenuController.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The kinds in the order their names are tried, and each kind's model
// (physics pickups wear the time model).
constexpr const char* KIND_NAMES[PICKUP_KINDS] = {"CASH", "SPECIAL", "TIME", "POWER", "SPEED", "PHYSICS", "WEAPON"};
constexpr const char* KIND_MODELS[PICKUP_KINDS] = {"Cash02",  "Special02", "Time02",  "Power02",
                                                   "Speed02", "Time02",    "Weapon02"};

constexpr float FADE_NEAR = 75.0f;
constexpr float FADE_FAR = 125.0f;
// A collected pickup spins ten times as fast and rises this fast as it fades.
constexpr float COLLECTED_SPIN = 10.0f;
constexpr float COLLECTED_RISE = 6.0f;
constexpr float COLLECTED_ALPHA = 225.0f;
constexpr int WEAPON_RETURN_EFFECT = 6;
constexpr float POWER_HEALTH = 0.25f;
// What the pickups give when no settings are loaded.
constexpr int DEFAULT_CASH = 100;
constexpr int DEFAULT_TIME = 10;
constexpr int DEFAULT_ANCHORS = 3;
constexpr float DEFAULT_AIR_BRAKE_TIME = 7.0f;
// The specials are counted in ninths of all of them.
constexpr int SPECIAL_SHARES = 9;

// Messages a pickup gives (the player's message numbers) and their slots.
enum : int {
    MESSAGE_CASH = 0,
    MESSAGE_TIME = 1,
    MESSAGE_SPECIAL = 2,
    MESSAGE_SPECIALS_LEFT = 3,
    MESSAGE_POWER = 4,
    MESSAGE_SPEED = 5,
    MESSAGE_ANCHORS = 6,
    MESSAGE_AIR_BRAKE = 7,
    MESSAGE_SPECIAL_SHARE = 37,
    MESSAGE_WEAPON_EXTRA = 30,
};
constexpr int SLOT_MAIN = 0, SLOT_EXTRA = 2, SLOT_SPECIALS = 3;

// A weapon pickup's draw: its message and the weapon it gives.
struct WEAPON_DRAW {
    int message;
    int weapon;
};
constexpr WEAPON_DRAW WEAPON_DRAWS[] = {{22, 1}, {23, 2}, {19, 3}, {21, 4}, {24, 5},
                                        {20, 6}, {25, 7}, {27, 8}, {29, 9}, {26, 10}};
constexpr int WEAPON_CHOICES = 9; // draws 0..8; the tenth is never drawn

ENTITY* RootEntity(const INSTANCE* instance)
{
    if (!instance || instance->nodes.count == 0) return nullptr;
    int entity = instance->nodes[0]->entity;
    return entity >= 0 && entity < EntityArray.count ? EntityArray[entity] : nullptr;
}

} // namespace

int PickupKind(const char* name)
{
    for (int kind = 0; kind < PICKUP_KINDS; ++kind)
        if (strncasecmp(name, KIND_NAMES[kind], std::strlen(KIND_NAMES[kind])) == 0) return kind;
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
    instance->collisionKind = PICKUP_COLLISION_KIND;
    instance->SetPos(startPosition, 0);
    instance->SetRot(startRotation, 0);
    instance->SetColour(0xFFFFFFFFu);
    instance->SetAnimationTime(0.0f);
}

void PICKUP::Update(float dt)
{
    timer += dt;
    if (state != PICKUP_COLLECTED) return;
    if (timer < PICKUP_FADE_TIME) {
        if (instance && instance->nodes.count > 0) {
            instance->Animate(COLLECTED_SPIN * dt);
            instance->AddPos(VECTOR(0, COLLECTED_RISE * dt, 0, 0), 0);
            float left = 1.0f - timer;
            left = left < 0.0f ? 0.0f : (left > 1.0f ? 1.0f : left);
            instance->SetColour(uint32_t(int(left * COLLECTED_ALPHA)) << 24 | 0x00FFFFFFu);
        }
        return;
    }
    if (kind != PICKUP_WEAPON) {
        state = PICKUP_GONE;
        return;
    }
    if (timer >= PICKUP_WEAPON_RETURN) {
        ObjectHost().SpawnEffect(WEAPON_RETURN_EFFECT, startPosition);
        Reset();
    }
}

void PICKUP::Collect(PLAYER* player)
{
    timer = 0.0f;
    state = PICKUP_COLLECTED;
    if (!player) return;
    const GAME_SETTINGS* settings = GameConfig;
    switch (kind) {
    case PICKUP_CASH:
        player->cash += settings ? settings->pickupCash : DEFAULT_CASH;
        player->SetMessage(MESSAGE_CASH, SLOT_MAIN);
        break;
    case PICKUP_SPECIAL: {
        int n = SaveData.GetSpecialCount();
        int total = SpecialConfig ? SpecialConfig->total : 0;
        // With no specials configured every collection is a share of its own.
        bool share = total <= 0 || ((n + 1) * SPECIAL_SHARES) / total != (n * SPECIAL_SHARES) / total;
        player->SetMessage(share ? MESSAGE_SPECIAL_SHARE : MESSAGE_SPECIAL, SLOT_MAIN);
        PLAYER_HOST* game = player->Host();
        SaveData.CollectSpecial(game->Theme(), game->Level(), specialIndex);
        player->SetMessage(MESSAGE_SPECIALS_LEFT, SLOT_SPECIALS);
        break;
    }
    case PICKUP_TIME:
        player->levelClock -= float(settings ? settings->pickupTime : DEFAULT_TIME);
        player->SetMessage(MESSAGE_TIME, SLOT_MAIN);
        break;
    case PICKUP_POWER:
        player->health = player->health + POWER_HEALTH > 1.0f ? 1.0f : player->health + POWER_HEALTH;
        if (player->health < 0.0f) player->health = 0.0f;
        player->SetMessage(MESSAGE_POWER, SLOT_MAIN);
        break;
    case PICKUP_SPEED:
        player->Boost(true);
        player->SetMessage(MESSAGE_SPEED, SLOT_MAIN);
        break;
    case PICKUP_PHYSICS:
        if (RandomGenerator.Unit() > 0.5f) {
            player->airBrakeTime = 0.0f;
            player->airBrakeFromPickup = true;
            player->anchorCount = settings ? settings->anchorsPerPickup : DEFAULT_ANCHORS;
            player->SetMessage(MESSAGE_ANCHORS, SLOT_MAIN);
        } else {
            player->anchorCount = 0;
            player->airBrakeTime = settings ? settings->airBrakeTimePerPickup : DEFAULT_AIR_BRAKE_TIME;
            player->SetMessage(MESSAGE_AIR_BRAKE, SLOT_MAIN);
        }
        break;
    case PICKUP_WEAPON: {
        int draw = (int(MenuController.clockB * 9.0f) & 15) % WEAPON_CHOICES;
        player->weaponTimer[0] = 0.0f;
        player->pendingWeapon = WEAPON_DRAWS[draw].weapon;
        player->SetMessage(WEAPON_DRAWS[draw].message, SLOT_MAIN);
        if (draw == 8) player->SetMessage(MESSAGE_WEAPON_EXTRA, SLOT_EXTRA);
        break;
    }
    default: break;
    }
}

void PICKUP_LIST::Dress(INSTANCE* instance, int kind) const
{
    instance->SetFadeRange(FADE_NEAR, FADE_FAR);
    if (models && kind >= 0 && kind < PICKUP_KINDS) {
        int entity = models->FindEntity(KIND_MODELS[kind]);
        if (entity != -1) instance->AddLOD(entity, 0.0f);
    }
    if (ENTITY* root = RootEntity(instance)) {
        root->collisionType = COLLISION_SPHERE;
        root->flags |= ENTITY_STATIC | ENTITY_NO_CONTACT_JOINT;
        delete root->tree;
        root->tree = nullptr;
    }
}

void PICKUP_LIST::Add(INSTANCE* instance)
{
    const ENTITY* root = RootEntity(instance);
    if (!root) return;
    char name[ENTITY_NAME_SIZE + 1] = {};
    std::memcpy(name, root->name, ENTITY_NAME_SIZE);
    int kind = PickupKind(name);
    if (kind < 0) return;
    // "POWER_b": a pickup in level b only.
    size_t length = std::strlen(name);
    if (length >= 2 && name[length - 2] == '_') {
        char only = char(name[length - 1] | 0x20);
        if (only != char('a' + level)) return;
    }
    auto* pickup = pickups.Add(new PICKUP);
    pickup->kind = kind;
    pickup->instance = instance;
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
    if (instance->nodes.count > 0) PhysicsWorld.AddInstance(instance, nullptr);
}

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
    while (RemoveLast()) {
    }
    pickups.Clear();
    owned.Clear();
}
