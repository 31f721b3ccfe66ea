#pragma once
// The screen on top of the stack while a level is played. It has no content
// of its own: it hands each frame to the game object, which draws into its
// own views.
#include "ui/Menu.h"

class MENU_PLAY_GAME : public MENU {
public:
    MENU_PLAY_GAME() { drawsItself = true; }

    // The level runs while this is the top screen, and while it is the
    // arriving screen of a transition once it is shown.
    void Update(bool isActive, float dt) override;
    void Draw() override;
};
