#pragma once
// The level's lens flare.
#include "render/sprites/SpriteBank.h"

class LENS_FLARE : public SPRITE_BANK {
public:
    void LoadFlare() {}
    void Update(float dt) { (void)dt; }
    void DrawFlare() {}
};
