#pragma once
// The screen the program starts on until the front end's title screen and
// main menu take its place: it shows language text 0 (text 1 one screen
// deeper) in the big menu font over the grey gradient. Accept goes one
// screen deeper with a cross-fade, back returns; back on the first screen
// ends the game.
#include "ui/Menu.h"

class MENU_PLACEHOLDER : public MENU {
public:
    explicit MENU_PLACEHOLDER(int depth) : depth(depth) {}

    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    // The text's place, in 640 × 480 layout units.
    static float TextY(int depth) { return 192.0f + 96.0f * float(depth); }

private:
    int depth;
};

// Starts the stack on the first placeholder screen (for StartScreens).
void StartPlaceholderScreens();
