#pragma once
// One record table: for a game type and one of the 48 levels, five of its
// nine places at a time with the holder's name and time. Left and right
// browse the levels, up and down scroll the places, back leaves.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

constexpr int RECORDS_SHOWN = 5;
constexpr int RECORDS_LAST_SCROLL = 4; // places 4..8 the last view
constexpr int RECORDS_LAST_LEVEL = 47;

class MENU_VIEW_RECORDS : public MENU {
public:
    MENU_VIEW_RECORDS(int category, int theme, int level);

    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;

    int32_t scroll = 0;
    int32_t category = 0;
    int32_t shownLevel = 0;
    int32_t levelIndex = 0;
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;

private:
    void Step(int32_t& value, int32_t last, int direction, MENU_ARROW* arrow);
    void DrawRows(float a);
};
