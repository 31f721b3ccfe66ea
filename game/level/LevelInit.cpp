// Turning the scene of a level bank into a playable level: every instance is
// sorted by the beginning of its root entity's name.
#include "core/Memory.h"
#include "game/level/Level.h"
#include "game/level/LevelHost.h"
#include "game/defs/GameTypes.h"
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

// Gives null for an instance without nodes or with an entity index outside EntityArray, and
// SortInstance then leaves that instance alone.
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

// The gates' announcement goes to the level's host.
void AnnounceToHost(void* host)
{
    // LEVEL::Init stores a LEVEL_HOST pointer in announceContext, so the cast back from void has
    // to name that same type.
    static_cast<LEVEL_HOST*>(host)->AnnounceGate();
}

} // namespace

// Compares letter by letter without regard to case and succeeds once the whole prefix is used up,
// whatever follows in the name. "gate02" matches "GATE", while "GAT" fails at its terminator. An
// empty prefix matches every name.
bool LevelNameMatches(const char* name, const char* prefix)
{
    size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i) {
        // The size test comes first because an entity name that fills its field has no terminator
        // to stop at.
        if (i >= size_t(ENTITY_NAME_SIZE) || name[i] == '\0') return false;
        // toupper is undefined for negative values other than EOF, which a plain char above 127
        // can become, hence the casts.
        if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// name is prefix, not only begins with it.
static bool IsWholeName(const char* name, const char* prefix)
{
    // The match runs first: it proves that the name has at least as many characters as the prefix,
    // so the index reaches at most the character after them. The name must be terminated, as
    // SortInstance's copy is.
    return LevelNameMatches(name, prefix) && name[std::strlen(prefix)] == '\0';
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
    AmbientParticles.Free();
    Bolts.Free();
}

// The steps depend on each other. Transforms are brought up to date before the sorting reads world
// matrices, the old lists are emptied before new objects arrive, physics is set up before
// SortInstance adds to it, and the starts are dropped once the level's surfaces are there for the
// rays to hit. The three counts are write positions in fixed arrays, so they return to zero first.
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
    LEVEL_HOST* game = Host();
    PhysicsWorld.PhysicsContactCallback = game->ContactCallback();
    gates.theme = game->LookTheme();
    gates.goalBank = banks[LEVEL_BANK_GOAL].entityCount > 0 ? &banks[LEVEL_BANK_GOAL] : nullptr;
    gates.announce = AnnounceToHost;
    gates.announceContext = game;

    // Both must be set before the sorting loop: PICKUP_LIST::Add takes its models from this bank
    // and compares a name's level letter with this level.
    pickups.models = &banks[LEVEL_BANK_PICKUPS];
    pickups.level = game->Level();
    for (int i = 0; i < scene.instances.count; ++i)
        if (scene.instances[i]) SortInstance(scene.instances[i]);

    AddCareerSpecials();
    // The PINS row only notes its instance, so with several of them the last one sorted is the one
    // set up here.
    if (pins) bowling.SetupPins(pins);

    // A step of no time, between the last instance added and the first ray DropStart casts.
    PhysicsWorld.Update(0.0f);
    for (int j = 0; j < LEVEL_PLAYER_STARTS; ++j)
        if (game->PlayerActive(j)) DropStart(j);
    if (game->GameType() == GAME_TYPE_BALL_GAME || game->GameType() == GAME_TYPE_MULTIPLAYER) {
        // These two starts are dropped without asking PlayerActive.
        DropStart(4);
        DropStart(5);
    }
    animations.Clear();
    AmbientParticles.Setup(AmbientMode(game->Theme()));
}

// The spawn table: which kind takes an instance, by the beginning of its
// root entity's name. Every row whose prefix the name matches runs, in the
// table's order; a row answers false when the instance stays out of the
// physics world. A new kind of level object adds its rows here.
const LEVEL::SPAWN LEVEL::SpawnTable[] = {
    {LEVEL_START_NAME, true, [](LEVEL& level, INSTANCE* instance, int) { level.AddStart(instance); return true; }},
    {"POWER", false, [](LEVEL& level, INSTANCE* instance, int type) { return level.SpawnPowerUp(instance, type); }},
    {"SPEED", false, [](LEVEL& level, INSTANCE* instance, int type) { return level.SpawnPowerUp(instance, type); }},
    {"PHYSICS", false, [](LEVEL& level, INSTANCE* instance, int type) { return level.SpawnPowerUp(instance, type); }},
    {"WEAPON", false,
     [](LEVEL& level, INSTANCE* instance, int type) {
         // In these two types the saved weapons setting decides: when it is off, the false answer
         // also keeps the object out of the physics world. GAME_TYPE_MULTIPLAYER takes the pickup
         // without asking the setting. In the remaining types the object is no pickup but still
         // gets its physics object.
         if (type == GAME_TYPE_MULTI_5 || type == GAME_TYPE_BALL_GAME) {
             if (!SaveData.weapons) return false;
             level.pickups.Add(instance);
         } else if (type == GAME_TYPE_MULTIPLAYER) {
             level.pickups.Add(instance);
         }
         return true;
     }},
    {"PINS", false,
     [](LEVEL& level, INSTANCE* instance, int type) {
         // Outside bowling the pins pass through as an ordinary level object, physics included.
         if (type != GAME_TYPE_BOWLING) return true;
         level.pins = instance;
         return false;
     }},
    {"GAMEBALL", false,
     [](LEVEL& level, INSTANCE* instance, int) {
         // The false answer leaves the ball to ballGame, and SortInstance adds no physics object
         // for it.
         level.ballGame.SetupBall(instance);
         return false;
     }},
    {"XBGOAL1", false,
     [](LEVEL& level, INSTANCE* instance, int) {
         level.ballGame.SetupGoal(BALL_GOAL_0, instance);
         return false;
     }},
    {"XBGOAL2", false,
     [](LEVEL& level, INSTANCE* instance, int) {
         level.ballGame.SetupGoal(BALL_GOAL_1, instance);
         return false;
     }},
    {"BallRing", false,
     [](LEVEL& level, INSTANCE* instance, int) { level.ballGame.SetupGoal(BALL_GOAL_RING, instance); return false; }},
    {"TELE", false, [](LEVEL& level, INSTANCE* instance, int) { level.teleports.Add(instance); return true; }},
    {"PORTAL", false, [](LEVEL& level, INSTANCE* instance, int) { level.AddPortal(instance); return true; }},
    {"SUCK", false, [](LEVEL& level, INSTANCE* instance, int) { level.fans.Add(instance); return true; }},
    {"BLOW", false, [](LEVEL& level, INSTANCE* instance, int) { level.fans.Add(instance); return true; }},
    {"GATE", false, [](LEVEL& level, INSTANCE* instance, int) { level.gates.Add(instance); return true; }},
    {"LIMIT", false,
     [](LEVEL&, INSTANCE* instance, int) {
         // Colour 0 has a zero alpha byte, yet the row answers true, so the boundary still enters
         // the physics world.
         instance->SetColour(0);
         instance->flags |= INSTANCE_NO_DEPTH_WRITE; // bit 0: an invisible boundary
         return true;
     }},
    {"GOAL", false,
     [](LEVEL& level, INSTANCE* instance, int type) {
         // In multiplayer the marker is not entered in goals and keeps its own model, but it stays
         // in the physics world. XBGOAL1 and XBGOAL2 do not come here, since a prefix is compared
         // from the first letter.
         if (type != GAME_TYPE_MULTIPLAYER) level.AddGoal(instance);
         return true;
     }},
    {"PLASMA01", false, [](LEVEL&, INSTANCE*, int) { return false; }},
    {"SPARK", false, [](LEVEL&, INSTANCE* instance, int) { Bolts.Add(RootWorldPosition(instance)); return false; }},
    {"SMOKE01", false,
     [](LEVEL& level, INSTANCE* instance, int) {
         level.Host()->SpawnEffect(SMOKE_EFFECT, RootWorldPosition(instance), instance->GetRot(0));
         return false;
     }},
};

// Shared by the POWER, SPEED and PHYSICS rows. The answer is true in every game type, so an object
// that does not become a pickup is still added to the physics world.
bool LEVEL::SpawnPowerUp(INSTANCE* instance, int type)
{
    if (type == GAME_TYPE_MULTI_5) pickups.Add(instance);
    return true;
}

// Runs the spawn table over one instance, then decides on props and physics. A single row
// answering false is enough to keep the instance out of both, even if other rows match and answer
// true.
void LEVEL::SortInstance(INSTANCE* instance)
{
    const ENTITY* root = RootEntity(instance);
    if (!root) return;
    // One character longer than the field and zeroed, so a name that fills the field is still
    // terminated for IsWholeName.
    char name[ENTITY_NAME_SIZE + 1] = {};
    std::memcpy(name, root->name, ENTITY_NAME_SIZE);
    // Read before a goal takes another model.
    int collisionType = root->collisionType;
    int type = Host()->GameType();
    bool eligible = true;
    // Rows can change the root entity itself: a pickup's Dress makes it a sphere and FAN::Init
    // gives it no collision. The prop test below therefore uses the type read before the loop, and
    // a box that becomes a pickup is still judged as a box.
    for (const SPAWN& row : SpawnTable) {
        if (!(row.whole ? IsWholeName(name, row.prefix) : Matches(name, row.prefix))) continue;
        if (!row.spawn(*this, instance, type)) eligible = false;
    }
    // What is left of the spheres and boxes are the level's loose props.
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
    // Raises the point from which DropStart later casts its ray down, so that the ray does not
    // begin in the surface the marker stands on.
    position.y += LEVEL_START_RAISE;
    VECTOR rotation = instance->GetRot(0);
    // Only the turn about y is kept, so a tilted marker still gives an upright start.
    rotation.x = 0.0f;
    rotation.z = 0.0f;
    startPositions[startCount] = position;
    startRotations[startCount] = rotation;
    ++startCount;
}

void LEVEL::AddGoal(INSTANCE* instance)
{
    if (goalCount >= LEVEL_MAX_GOALS) FatalError("LEVEL::Init, Too many goals in level");
    // The marker's pose is read before AddLOD brings in another model and is written back
    // afterwards, so the goal stands where the marker stood.
    VECTOR position = instance->GetPos(0);
    VECTOR rotation = instance->GetRot(0);
    int entity = Host()->GameType() == GAME_TYPE_BALL_GAME ? banks[LEVEL_BANK_LEVEL].FindEntity(BALL_GAME_GOAL)
                                                  : banks[LEVEL_BANK_GOAL].FindEntity(LEVEL_GOAL_MODEL);
    // When the bank has no such entity the marker keeps its own model and still counts as a goal.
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
    int theme = Host()->Theme(), level = Host()->Level();
    if (Host()->GameType() != GAME_TYPE_CAREER || theme >= SPECIAL_THEMES || level >= LEVELS_PER_THEME) return;
    if (!SpecialConfig || theme < 0 || level < 0) return;
    // Records lie theme after theme. With six levels to a theme, theme 2 level 3 is record 2 * 6 +
    // 3 = 15. The checks above keep both numbers in range before they are used as an index.
    const SPECIAL_RECORD& record = SpecialConfig->records[theme * LEVELS_PER_THEME + level];
    for (int j = 0; j < record.positions.count; ++j) {
        // A collected special is skipped without renumbering the rest: if special 0 is taken, the
        // next one is still placed with index 1, the number the save data is asked about.
        if (SaveData.IsSpecialCollected(theme, level, j)) continue;
        pickups.AddAt(PICKUP_KIND_SPECIAL, record.positions[j], VECTOR(0, 0, 0, 1), j);
    }
}

// Changes the stored start in place. When the ray meets nothing within LEVEL_START_DROP, the start
// stays at its raised height.
void LEVEL::DropStart(int slot)
{
    VECTOR& position = startPositions[slot];
    VECTOR below = position - VECTOR(0, LEVEL_START_DROP, 0, 0);
    ARRAY<PHYSICS_HIT*> hits;
    if (PhysicsWorld.RayQuery(position, below, hits, false)) position = hits[0]->position;
    // Set again because a hit replaces the whole vector, w included; a position needs w = 1 for a
    // matrix's translation to apply.
    position.w = 1.0f;
}
