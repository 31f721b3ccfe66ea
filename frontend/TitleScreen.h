#pragma once
// The title screen: the bottom of the stack for the whole run. Accept opens
// the main menu (the first time with the saved-game loader above it); left
// alone for ATTRACT_IDLE_TIME it starts the attract run.
#include "ui/Menu.h"

#include <cstdint>

constexpr float ATTRACT_IDLE_TIME = 25.0f;

class MENU_START : public MENU {
public:
    MENU_START();

    void Update(bool isActive, float dt) override;
    void Draw() override;

    bool mainMenuShown = false;
    // Seconds as the active top screen since construction or the last
    // attract run; an accept does not restart it.
    float idleTime = 0.0f;
};

// The band's alpha (0..255) at the stack's clock: 255 on the second,
// falling to 127 on the half second.
int TitleBandAlpha(float clock);
