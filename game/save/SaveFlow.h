#pragma once
// The save flow. The game object keeps its own (MENU_SAVE_FLOW) for the end
// of a level; the screens that change saved data push a MENU_SAVE
// (SAVE_FLOW_PUSHED). Until the flow's own screen is built, a pushed one
// counts as done at once: it takes itself off the stack without writing.
#include "ui/Menu.h"

#include <cstdint>

enum : int32_t {
    SAVE_FLOW_GAME = 0,   // the game object's own, run by its update
    SAVE_FLOW_PUSHED = 1, // on the screen stack, pops itself when done
};

// Set from start-up on; nothing clears it.
extern bool SavePermitted;
// Set from start-up; cleared when the player goes on without saving from
// the saved-game loader. While it is clear a save flow ends at once.
extern bool SaveWanted;

class MENU_SAVE_FLOW {
public:
    void SetState(int s) { state = s; }
    int32_t state = 0;
};

class MENU_SAVE : public MENU {
public:
    explicit MENU_SAVE(int mode) : mode(mode) {}
    void Update(bool isActive, float dt) override;

    int32_t mode;
};
