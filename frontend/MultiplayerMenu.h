#pragma once
// The multiplayer screens: the choice of mode (time attack, the
// ball-and-goals game, the battle of game type 7) with the players' names;
// the set-up of an arena mode (arena, weapons, time, goals or score), from
// which a single match starts; and the set-up of a tournament (its arenas
// and number of matches).
#include "frontend/Tournament.h"
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

constexpr int MULTIPLAYER_ITEM_ROOM = 20;

// The items' text ids; each id also names what the item does.
enum : int32_t {
    MP_ITEM_TIME_ATTACK = 42,
    MP_ITEM_BALL_GAME = 25,
    MP_ITEM_BATTLE = 27,
    MP_ITEM_NAME_1 = 76, // 76 to 79: the players' names
    MP_ITEM_BALL_ARENA = 88,
    MP_ITEM_BATTLE_ARENA = 89,
    MP_ITEM_TOURNAMENT = 90,
    MP_ITEM_WEAPONS = 91,
    MP_ITEM_MINUTES = 93,
    MP_ITEM_GOALS = 94,
    MP_ITEM_SCORE = 105,
    MP_ITEM_LENGTH = 96,
    MP_ITEM_TOURNAMENT_ARENA = 92,
    MP_ITEM_START = 102,
};

// Arenas of each mode, and the limits of the match settings.
constexpr int BALL_GAME_ARENAS = 2;
constexpr int BATTLE_ARENAS = 6;
constexpr int32_t MATCH_MINUTES_MAX = 21; // 21: no time limit
constexpr int32_t GOALS_MAX = 10;
constexpr int32_t TARGET_SCORE_MAX = 10;

class MENU_MULTIPLAYER : public MENU {
public:
    MENU_MULTIPLAYER();
    void Update(bool isActive, float dt) override;
    void Draw() override;

    MENU_ARROW leftArrow, rightArrow, upArrow, downArrow;
    int32_t selection = 0;
    int32_t itemCount = 0;
    int32_t items[MULTIPLAYER_ITEM_ROOM] = {};
};

class MENU_MULTIPLAYER1 : public MENU {
public:
    MENU_MULTIPLAYER1();
    void Update(bool isActive, float dt) override;
    void Draw() override;

    MENU_ARROW leftArrow, rightArrow, upArrow, downArrow;
    bool startAllowed = false;
    int32_t selection = 0;
    int32_t arena = 0;
    int32_t itemCount = 0;
    int32_t items[MULTIPLAYER_ITEM_ROOM] = {};

private:
    // The rows of the mode; the battle to a time limit gains the target
    // row while the limit is none (the kills then end the match).
    void BuildItems();
    void Start();
};

class MENU_MULTIPLAYER_TOURNAMENT : public MENU {
public:
    MENU_MULTIPLAYER_TOURNAMENT();
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t itemCount = 0;
    int32_t selection = 0;
    int32_t lengthChoice = 0;
    int32_t arenaChoice = 0;
    int32_t items[3] = {};
    MENU_ARROW upArrow, downArrow, leftArrow, rightArrow;
};

// The arenas of the game type being set up (2 for the ball game, else 6).
int ArenaCount(int gameType);
