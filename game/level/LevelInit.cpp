// Turning the scene of a level bank into a playable level: every instance is
// sorted by the beginning of its root entity's name.
#include "core/Memory.h"
#include "game/play/Game.h"
#include "game/level/Level.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int SMOKE_EFFECT = 3;
// The career specials exist for the first eight themes' six levels.
constexpr int SPECIAL_THEMES = 8;
// The goal that replaces a level's goal marker: the ball game's own in its
// level bank, else the goal bank's.
constexpr const char* BALL_GAME_GOAL = "GOAL01";
constexpr const char* GOAL_MODEL = "GOAL";
constexpr int BALL_GAME_RING = 2;

// The ambient particle field by theme.
int AmbientMode(int theme)
{
    switch (theme) {
    case 4:
    case 6: return AMBIENT_FALLING;
    case 5: return AMBIENT_DRIFT_2;
    case 7: return AMBIENT_DRIFT_1;
    default: return AMBIENT_NONE;
    }
}

const ENTITY* RootEntity(const INSTANCE* instance)
{
    if (instance->nodes.count == 0) return nullptr;
    int index = instance->nodes[0]->entity;
    if (index < 0 || index >= EntityArray.count) return nullptr;
    return EntityArray[index];
}

VECTOR RootWorldPosition(const INSTANCE* instance)
{
    VECTOR position;
    instance->GetWorldMatrix(0).GetTranslation(position);
    return position;
}

bool Matches(const char* name, const char* prefix)
{
    return LevelNameMatches(name, prefix);
}

} // namespace

bool LevelNameMatches(const char* name, const char* prefix)
{
    size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i) {
        if (i >= size_t(ENTITY_NAME_SIZE) || name[i] == '\0') return false;
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// "START" must be the whole name.
static bool IsStartName(const char* name)
{
    return LevelNameMatches(name, "START") && name[5] == '\0';
}

void LEVEL::ClearObjectLists()
{
    ballGame.Free();
    pickups.Free();
    teleports.Free();
    fans.Free();
    gates.Free();
    props.Free();
    animations.Clear();
    bowling.Free();
    AmbientParticles.Clear();
    Bolts.Clear();
}

void LEVEL::Init()
{
    goalCount = 0;
    portalCount = 0;
    startCount = 0;
    pins = nullptr;

    scene.Clear();
    scene.AddInstance(&banks[LEVEL_BANK_LEVEL], true);
    scene.UpdateTransforms();
    ClearObjectLists();

    PhysicsInit();
    physicsSetUp = true;
    PhysicsWorld.PhysicsContactCallback = GAME::CollisionCallback;
    gates.theme = Game.LookTheme();
    gates.goalBank = banks[LEVEL_BANK_GOAL].entityCount > 0 ? &banks[LEVEL_BANK_GOAL] : nullptr;
    gates.announce = AnnounceGate;
    gates.announceContext = nullptr;

    for (int i = 0; i < scene.instances.count; ++i)
        if (scene.instances[i]) SortInstance(scene.instances[i]);

    AddCareerSpecials();
    if (pins) bowling.SetupPins(pins);

    PhysicsWorld.Update(0.0f);
    for (int j = 0; j < LEVEL_PLAYER_STARTS && j < Game.players.count; ++j)
        if (Game.players[j]->active) DropStart(j);
    if (Game.type == GAME_TYPE_BALL_GAME || Game.type == GAME_TYPE_MULTIPLAYER) {
        DropStart(4);
        DropStart(5);
    }
    animations.Clear();
    AmbientParticles.Setup(AmbientMode(Game.theme));
}

void LEVEL::SortInstance(INSTANCE* instance)
{
    const ENTITY* root = RootEntity(instance);
    if (!root) return;
    char name[ENTITY_NAME_SIZE + 1] = {};
    std::memcpy(name, root->name, ENTITY_NAME_SIZE);
    // Read before a goal takes another model.
    int collisionType = root->collisionType;
    int type = Game.type;
    bool eligible = true;

    if (IsStartName(name)) AddStart(instance);
    if (type == GAME_TYPE_MULTI_5 && (Matches(name, "POWER") || Matches(name, "SPEED") || Matches(name, "PHYSICS")))
        pickups.Add(instance);
    if (Matches(name, "WEAPON")) {
        if (type == GAME_TYPE_MULTI_5 || type == GAME_TYPE_BALL_GAME) {
            if (SaveData.weapons) pickups.Add(instance);
            else eligible = false;
        } else if (type == GAME_TYPE_MULTIPLAYER) {
            pickups.Add(instance);
        }
    }
    if (type == GAME_TYPE_BOWLING && Matches(name, "PINS")) {
        pins = instance;
        eligible = false;
    }
    if (Matches(name, "GAMEBALL")) {
        ballGame.SetupBall(instance);
        eligible = false;
    }
    static const char* const ballGameGoals[] = {"XBGOAL1", "XBGOAL2", "BallRing"};
    for (int goal = 0; goal <= BALL_GAME_RING; ++goal) {
        if (!Matches(name, ballGameGoals[goal])) continue;
        ballGame.SetupGoal(goal, instance);
        eligible = false;
    }
    if (Matches(name, "TELE")) teleports.Add(instance);
    if (Matches(name, "PORTAL")) AddPortal(instance);
    if (Matches(name, "SUCK") || Matches(name, "BLOW")) fans.Add(instance);
    if (Matches(name, "GATE")) gates.Add(instance);
    if (Matches(name, "LIMIT")) {
        instance->SetColour(0);
        instance->flags |= INSTANCE_NO_DEPTH_WRITE; // bit 0: an invisible boundary
    }
    if (type != GAME_TYPE_MULTIPLAYER && Matches(name, "GOAL")) AddGoal(instance);
    if (Matches(name, "PLASMA01")) eligible = false;
    if (Matches(name, "SPARK")) {
        Bolts.Add(RootWorldPosition(instance));
        eligible = false;
    }
    if (Matches(name, "SMOKE01")) {
        Game.particles.Spawn(SMOKE_EFFECT, RootWorldPosition(instance), instance->GetRot(0));
        eligible = false;
    }
    if ((collisionType == COLLISION_SPHERE || collisionType == COLLISION_BOX) && eligible &&
        !Matches(name, "GAMEBALL"))
        props.Add(instance);
    if (eligible) PhysicsWorld.AddInstance(instance, nullptr);
}

void LEVEL::AddStart(INSTANCE* instance)
{
    // The level holds six; further start markers are only scenery.
    if (startCount >= LEVEL_STARTS) return;
    VECTOR position = RootWorldPosition(instance);
    position.y += LEVEL_START_RAISE;
    VECTOR rotation = instance->GetRot(0);
    rotation.x = 0.0f;
    rotation.z = 0.0f;
    startPositions[startCount] = position;
    startRotations[startCount] = rotation;
    ++startCount;
}

void LEVEL::AddGoal(INSTANCE* instance)
{
    if (goalCount >= LEVEL_MAX_GOALS) FatalError("LEVEL::Init, Too many goals in level");
    VECTOR position = instance->GetPos(0);
    VECTOR rotation = instance->GetRot(0);
    int entity = Game.type == GAME_TYPE_BALL_GAME ? banks[LEVEL_BANK_LEVEL].FindEntity(BALL_GAME_GOAL)
                                                  : banks[LEVEL_BANK_GOAL].FindEntity(GOAL_MODEL);
    if (entity != -1) instance->AddLOD(entity, 0.0f);
    instance->SetPos(position, 0);
    instance->SetRot(rotation, 0);
    goals[goalCount++] = instance;
}

void LEVEL::AddPortal(INSTANCE* instance)
{
    if (portalCount >= LEVEL_MAX_PORTALS) FatalError("LEVEL::Init, Too many teleports in level");
    portals[portalCount++] = instance;
}

void LEVEL::AddCareerSpecials()
{
    int theme = Game.theme, level = Game.level;
    if (Game.type != GAME_TYPE_CAREER || theme >= SPECIAL_THEMES || level >= LEVELS_PER_THEME) return;
    if (!SpecialConfig || theme < 0 || level < 0) return;
    const SPECIAL_RECORD& record = SpecialConfig->records[theme * LEVELS_PER_THEME + level];
    for (int j = 0; j < record.positions.count; ++j) {
        if (SaveData.IsSpecialCollected(theme, level, j)) continue;
        pickups.AddAt(PICKUP_KIND_SPECIAL, record.positions[j], VECTOR(0, 0, 0, 1), j);
    }
}

void LEVEL::DropStart(int slot)
{
    VECTOR& position = startPositions[slot];
    VECTOR below = position - VECTOR(0, LEVEL_START_DROP, 0, 0);
    ARRAY<PHYSICS_HIT*> hits;
    if (PhysicsWorld.RayQuery(position, below, hits, false)) position = hits[0]->position;
    position.w = 1.0f;
}
