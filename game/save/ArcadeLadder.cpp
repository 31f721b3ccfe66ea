#include "game/save/ArcadeLadder.h"

const ARCADE_ENTRY ArcadeLadder[8][8] = {
    {{0, 0}},
    {{0, 1}, {0, 3}},
    {{0, 5}, {1, 0}, {1, 2}},
    {{1, 3}, {1, 4}, {2, 2}, {2, 3}},
    {{2, 4}, {2, 5}, {3, 0}, {3, 1}, {3, 3}},
    {{3, 4}, {3, 5}, {4, 0}, {4, 1}, {4, 2}, {4, 3}},
    {{4, 4}, {5, 1}, {5, 2}, {5, 4}, {5, 5}, {6, 0}, {6, 2}},
    {{6, 4}, {6, 5}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}},
};

const uint8_t LevelDifficulty[DIFFICULTY_THEMES][DIFFICULTY_LEVELS] = {
    {1, 2, 1, 3, 2, 3}, {3, 4, 4, 3, 4, 3}, {2, 2, 3, 4, 4, 5}, {2, 4, 4, 3, 4, 3},
    {3, 5, 4, 3, 4, 2}, {3, 5, 4, 3, 4, 5}, {5, 6, 5, 5, 6, 6}, {5, 4, 5, 5, 5, 6},
};

int DifficultyOf(int theme, int level)
{
    if (theme < 0 || theme >= DIFFICULTY_THEMES || level < 0 || level >= DIFFICULTY_LEVELS) return 0;
    return LevelDifficulty[theme][level];
}
