#pragma once
// The game types (which rules a level is played by) and the game states (a
// level's run from the intro to the results), as the game object numbers
// them. Types 1 and 5 exist but no screen sets them; state 2 is never
// entered; state 3 (play requested) becomes 4 at the next draw.
#include <cstdint>

enum GAME_TYPE : int32_t {
    GAME_TYPE_LEVEL_SELECT = 0, // also the attract run
    GAME_TYPE_LEVEL_SELECT_2 = 1,
    GAME_TYPE_TIME_ATTACK = 2,
    GAME_TYPE_CAREER = 3,
    GAME_TYPE_ARCADE = 4,
    GAME_TYPE_MULTI_5 = 5,
    GAME_TYPE_BALL_GAME = 6,
    GAME_TYPE_MULTIPLAYER = 7,
    GAME_TYPE_BOWLING = 8,
};

enum GAME_STATE : int32_t {
    GAME_STATE_ATTRACT = 0,
    GAME_STATE_INTRO = 1,
    GAME_STATE_PLAY_REQUESTED = 3,
    GAME_STATE_PLAY = 4,
    GAME_STATE_RESULTS = 5,
    GAME_STATE_TIME_ATTACK_RESULTS = 6,
    GAME_STATE_TIME_ATTACK_ALL = 7,
    GAME_STATE_SAVE = 8,
    GAME_STATE_BOWLING_SETTLE = 9,
    GAME_STATE_BOWLING_RESULTS = 10,
    GAME_STATE_FINAL_RESULTS = 11,
    GAME_STATE_FINAL_LEAVE = 12,
    GAME_STATE_PLAY_AGAIN = 13,
};
