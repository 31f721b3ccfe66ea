#pragma once
// The level being played: its model banks and scene, the lens flare, the
// start positions and one list for each kind of level object. LEVEL::Init
// turns the scene built from the level bank into a playable level: the
// per-level physics, then every scene instance sorted by the beginning of
// its root entity's name. Each frame the update drives the physics world
// at the game's fixed-step settings.
#include "core/Vector.h"
#include "game/level/Gate.h"
#include "game/fx/LensFlare.h"
#include "game/fx/LevelEffects.h"
#include "game/fx/SpriteAnimations.h"
#include "game/objects/Fans.h"
#include "game/objects/Pickups.h"
#include "game/objects/Props.h"
#include "game/objects/Teleports.h"
#include "game/rules/BallGame.h"
#include "game/rules/Bowling.h"
#include "render/model/EntityBank.h"
#include "render/scene/Scene.h"

#include <cstdint>

class INSTANCE;
class LEVEL_HOST;

// The level's model banks; the loader fills them.
enum : int {
    LEVEL_BANK_SPARE = 0,     // unused
    LEVEL_BANK_LEVEL = 1,     // "Levels\\Theme%02d\\Theme%02d%c.3df"
    LEVEL_BANK_GOAL = 2,      // "Game\\Goal.3df": goals and gates
    LEVEL_BANK_PICKUPS = 3,   // "Game\\Pickups.3df"
    LEVEL_BANK_PINS = 4,      // "Game\\bpin.3df"
    LEVEL_BANK_BALL_GAME = 5, // "Levels\\Theme09\\ballstuff.3df"
    LEVEL_BANKS = 6,
};

constexpr int LEVEL_STARTS = 6;
// The goal bank's model of a level's goal; the level's start positions are
// the scene's objects of this whole name.
constexpr const char* LEVEL_GOAL_MODEL = "GOAL";
constexpr const char* LEVEL_START_NAME = "START";
constexpr int LEVEL_PLAYER_STARTS = 4;
constexpr int LEVEL_MAX_GOALS = 3;
constexpr int LEVEL_MAX_PORTALS = 15;

// The fixed-step physics settings the level writes before every step.
constexpr float LEVEL_PHYSICS_FRAME_STEP = 1.0f / 30.0f;
constexpr int LEVEL_PHYSICS_SUBSTEPS = 16;
constexpr int LEVEL_PHYSICS_SOLVER_ITERATIONS = 32;

// Start markers sit this far under the start; the drop looks this far down.
constexpr float LEVEL_START_RAISE = 4.0f;
constexpr float LEVEL_START_DROP = 30.0f;

class LEVEL {
public:
    LEVEL();
    ~LEVEL();
    LEVEL(const LEVEL&) = delete;
    LEVEL& operator=(const LEVEL&) = delete;

    // After the loader has loaded the level's banks.
    void Init();
    // When the level (re)starts.
    void Start();
    void Update(float dt);
    void Draw();
    void ResetPickups();
    // Safe when nothing is loaded. The destructor frees only a level still
    // set up: at exit the engine's tables may already be gone.
    void Free();

    ENTITY_BANK banks[LEVEL_BANKS];
    SCENE scene;
    LENS_FLARE lensFlare;
    VECTOR startPositions[LEVEL_STARTS];
    VECTOR startRotations[LEVEL_STARTS];
    int32_t startCount = 0;
    BALL_GAME ballGame;
    PICKUP_LIST pickups;
    TELEPORT_LIST teleports;
    FAN_LIST fans;
    GATE_LIST gates;
    LEVEL_PROP_LIST props;
    ANIMATION_LIST animations;
    BOWLING_GAME bowling;
    INSTANCE* goals[LEVEL_MAX_GOALS] = {};
    int32_t goalCount = 0;
    INSTANCE* portals[LEVEL_MAX_PORTALS] = {};
    int32_t portalCount = 0;
    INSTANCE* pins = nullptr;
    // From Init to Free: the physics world is the level's.
    bool physicsSetUp = false;
    // The game the level is played in; null uses GameLevelHost().
    LEVEL_HOST* host = nullptr;
    LEVEL_HOST* Host() const;

private:
    // A row of the spawn table (LevelInit.cpp): the instances whose root
    // entity's name begins with prefix (is prefix, when whole) go to spawn,
    // which answers whether the instance still goes into the physics world.
    struct SPAWN {
        const char* prefix;
        bool whole;
        bool (*spawn)(LEVEL& level, INSTANCE* instance, int gameType);
    };
    static const SPAWN SpawnTable[];

    void ClearObjectLists();
    void SortInstance(INSTANCE* instance);
    bool SpawnPowerUp(INSTANCE* instance, int gameType);
    void AddStart(INSTANCE* instance);
    void AddGoal(INSTANCE* instance);
    void AddPortal(INSTANCE* instance);
    void AddCareerSpecials();
    void DropStart(int slot);
};

// The name prefixes (compared without case over the prefix's length; "START"
// must be the whole name).
bool LevelNameMatches(const char* name, const char* prefix);

