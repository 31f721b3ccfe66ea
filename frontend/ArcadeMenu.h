#pragma once
// The arcade: a ladder of 36 levels in eight rows (row r holds r + 1
// entries). The cursor lives in the current profile; it moves only onto
// entries the profile has opened, and accept starts the entry's level.
#include "game/save/ArcadeLadder.h"
#include "ui/Menu.h"

#include <cstdint>

struct ARCADE_CURSOR {
    int32_t row = 0;
    int32_t column = 0;
};

// Put back on the ladder: row 0..7, column 0..row.
ARCADE_CURSOR OnLadder(int32_t row, int32_t column);
// One move by a direction action (up, down, left, right) on the current
// profile's ladder: true when the cursor moved, false when the move was
// refused.
bool MoveOnLadder(ARCADE_CURSOR& cursor, int action);

class MENU_ARCADE : public MENU {
public:
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;
};
