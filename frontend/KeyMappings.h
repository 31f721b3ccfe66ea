#pragma once
// The controls, read only: which key each game action is bound to, in two
// columns for the first two input slots of the action map. Only bindings to
// keys show; accept leaves.
#include "ui/Menu.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

constexpr int KEY_MAP_NO_ACTION = 38;
constexpr int KEY_MAP_COLUMNS = 2;

struct KEY_MAP_ROW {
    int32_t actions[KEY_MAP_COLUMNS]; // per column; KEY_MAP_NO_ACTION ends it
    int32_t labelText;
};
// Rows until one whose actions are both KEY_MAP_NO_ACTION.
extern const KEY_MAP_ROW KeyMapRows[17];

// Keys shown on the wide key picture (Return, the Controls and Shifts).
bool IsWideKey(int code);

class MENU_KEYMAPPINGS : public MENU {
public:
    ~MENU_KEYMAPPINGS() override { unused.Release(); }
    void Update(bool isActive, float dt) override;
    void Draw() override;

    SPRITE_BANK unused; // never loaded
};
