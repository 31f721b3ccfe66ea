#pragma once
// The level's object lists as the level loading and the level update call
// them: pickups, teleports, fans, gates, props, sprite animations, the
// ball-and-goals game, the bowling rules (the gates have their own header), the lens flare, the ambient
// particle field and the electric bolts. Until each kind's own behaviour is
// built a list only keeps what the level gave it (so the sorting of a level
// can be checked) and does nothing with it: nothing drawn, nothing scored.
#include "core/Containers.h"
#include "core/Vector.h"
#include "render/sprites/SpriteBank.h"

#include "game/level/ContactCounter.h"
#include "game/rules/BallGame.h"

#include <cstdint>

class INSTANCE;
struct PHYSICS_CONTACT;

// The instances a list was given, in order.
class LEVEL_OBJECT_LIST {
public:
    void Add(INSTANCE* instance) { items.Push(instance); }
    void Free() { items.count = 0; }
    void Reset() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
    int Count() const { return items.count; }
    INSTANCE* operator[](int i) const { return items[i]; }

    STRUCT_ARRAY<INSTANCE*> items;
};

constexpr int PICKUP_KIND_SPECIAL = 1;

class PICKUP_LIST : public LEVEL_OBJECT_LIST {
public:
    struct PLACED {
        int32_t kind;
        VECTOR position;
        VECTOR rotation;
        int32_t index;
    };
    // A pickup with no instance of the level: the career specials.
    void AddAt(int kind, const VECTOR& position, const VECTOR& rotation, int index)
    {
        placed.Push(PLACED{kind, position, rotation, index});
    }
    void Free()
    {
        LEVEL_OBJECT_LIST::Free();
        placed.count = 0;
    }
    STRUCT_ARRAY<PLACED> placed;
};

class TELEPORT_LIST : public LEVEL_OBJECT_LIST {
public:
    void Start() {}
};
class FAN_LIST : public LEVEL_OBJECT_LIST {};

class LEVEL_PROP_LIST : public LEVEL_OBJECT_LIST, public CONTACT_COUNTER {};

class ANIMATION_LIST {
public:
    void Clear() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
};

// The bowling score sheet: per player three rows of twelve cells (first
// balls, second balls, running totals), -1 where nothing is written.
constexpr int BOWLING_PLAYERS = 4;
constexpr int BOWLING_SHEET_ROWS = 3;
constexpr int BOWLING_SHEET_CELLS = 12;
constexpr int32_t BOWLING_SHEET_EMPTY = -1;

class BOWLING_GAME : public CONTACT_COUNTER {
public:
    // The score sheet starts empty.
    BOWLING_GAME()
    {
        for (auto& player : scoreSheet)
            for (auto& row : player)
                for (int32_t& cell : row) cell = BOWLING_SHEET_EMPTY;
    }
    int32_t scoreSheet[BOWLING_PLAYERS][BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS];

    void SetupPins(INSTANCE* instance) { pins = instance; }
    void Free() { pins = nullptr; }
    void Start() {}
    void UpdatePins(float dt) { (void)dt; }
    void Draw() {}

    // A new game for players bowlers: from the first frame, not over.
    void Reset(int players)
    {
        playerCount = players;
        frame = 0;
        gameOver = 0;
    }

    INSTANCE* pins = nullptr;
    // Cleared at every level start.
    uint8_t levelFlags[2] = {};
    int32_t lane = 0; // the lane number
    int32_t playerCount = 1;
    int32_t frame = 0;
    uint8_t gameOver = 0;
};

class LENS_FLARE : public SPRITE_BANK {
public:
    void LoadFlare() {}
    void Update(float dt) { (void)dt; }
    void DrawFlare() {}
};

// The ambient particle field's modes by theme.
enum : int {
    AMBIENT_NONE = 0,
    AMBIENT_FALLING = 1,
    AMBIENT_DRIFT_1 = 2,
    AMBIENT_DRIFT_2 = 3,
};

class AMBIENT_PARTICLES {
public:
    void Setup(int newMode) { mode = newMode; }
    void Clear() { mode = AMBIENT_NONE; }
    void Start() {}
    void Update(float dt) { (void)dt; }
    int32_t mode = AMBIENT_NONE;
};

class BOLT_LIST {
public:
    void Add(const VECTOR& position) { positions.Push(position); }
    void Clear() { positions.count = 0; }
    void Start() {}
    void Update(float dt) { (void)dt; }
    STRUCT_ARRAY<VECTOR> positions;
};

extern AMBIENT_PARTICLES AmbientParticles;
extern BOLT_LIST Bolts;
