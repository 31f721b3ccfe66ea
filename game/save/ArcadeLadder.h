#pragma once
// The arcade's ladder of 36 levels: row r (0..7) holds r + 1 entries in
// columns 0..r, each naming a theme and a level; unused slots hold (0, 0).
#include <cstdint>

struct ARCADE_ENTRY {
    int32_t theme;
    int32_t level;
};

extern const ARCADE_ENTRY ArcadeLadder[8][8];
