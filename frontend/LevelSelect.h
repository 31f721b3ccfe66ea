#pragma once
// The free choice of a level: rows for the theme (0..7), the level (0..5)
// and the level's records. Accept on the first two starts the level when
// its theme is open for the current profile.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

enum : int32_t { LEVEL_ROW_THEME = 0, LEVEL_ROW_LEVEL = 1, LEVEL_ROW_RECORDS = 2, LEVEL_ROWS = 3 };
constexpr int32_t LAST_THEME = 7;
constexpr int32_t LAST_LEVEL = 5;

class MENU_LEVEL_SELECT : public MENU {
public:
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t row = LEVEL_ROW_THEME;
    int32_t theme = 0;
    int32_t level = 0;
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;

private:
    // Left or right on the theme or level row: the value and its limit.
    void Step(int32_t& value, int32_t limit, int direction);
};
