#pragma once
// The hidden cheat menu, opened from the title screen by the unlock combo.
// It lists the combos with their state; closing it unlocks every level and
// part for every profile and gives the current profile a bronze time on
// every level it has no better time for.
#include "ui/Menu.h"

#include <cstdint>

class MENU_COMBO : public MENU {
public:
    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t selection = 0;
    float fade = 0.3f;
    float shade[3] = {};
};

// What closing the menu does for each unlock combo: every profile opens
// every planet, ladder cell and bonus, and the current profile's best time
// on each level becomes just under its bronze time unless it already was
// better. Then every combo starts over.
void UnlockEverything();
