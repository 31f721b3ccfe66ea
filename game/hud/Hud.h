#pragma once
// A player's heads-up display. Until the display itself is built it only
// keeps the rectangle of the screen it belongs to: nothing is drawn.
#include "core/Rectangle.h"

class HUD {
public:
    void Init(const RECTANGLE& screen) { rect = screen; }
    void Clear() {}
    void Unload() {}

    RECTANGLE rect;
};
