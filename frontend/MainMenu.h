#pragma once
// The main menu: a wheel of eight items that opens every game type, the
// profiles and the options, and ends the program. Left alone for
// MAIN_MENU_IDLE_TIME it returns to the title screen.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

constexpr float MAIN_MENU_IDLE_TIME = 40.0f;
constexpr int MAIN_MENU_ITEM_ROOM = 20;

// The items' text ids; each id also names what accept does.
enum : int32_t {
    MAIN_ITEM_ARCADE = 48,
    MAIN_ITEM_CAREER = 43,
    MAIN_ITEM_LEVEL_SELECT = 41,
    MAIN_ITEM_BOWLING = 26,
    MAIN_ITEM_MULTIPLAYER = 51,
    MAIN_ITEM_PROFILES = 45,
    MAIN_ITEM_OPTIONS = 46,
    MAIN_ITEM_QUIT = 47,
};

class MENU_MAIN : public MENU {
public:
    MENU_MAIN();

    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    int32_t selection = 0;
    float idleTime = 0.0f;
    int32_t itemCount = 0;
    int32_t items[MAIN_MENU_ITEM_ROOM] = {};

private:
    void Choose(int32_t item);
};
