#pragma once
// The arcade's ladder of 36 levels: row r (0..7) holds r + 1 entries in
// columns 0..r, each naming a theme and a level; unused slots hold (0, 0).
// Beside it the difficulty of every level, which the menus show as pips.
#include <cstdint>

struct ARCADE_ENTRY {
    int32_t theme;
    int32_t level;
};

extern const ARCADE_ENTRY ArcadeLadder[8][8];

constexpr int DIFFICULTY_THEMES = 8;
constexpr int DIFFICULTY_LEVELS = 6;
constexpr int DIFFICULTY_PIPS = 6;
// Filled pips (1..6) of each theme's levels.
extern const uint8_t LevelDifficulty[DIFFICULTY_THEMES][DIFFICULTY_LEVELS];
// The level's pips; 0 outside the table.
int DifficultyOf(int theme, int level);
