#pragma once
// The weapons and their projectiles. Until they are built they do nothing
// but count the contacts the physics world hands them.
#include "game/objects/ContactCounter.h"

class WEAPONS : public CONTACT_COUNTER {
public:
    void Load() {}
    void Clear() {}
    void FreeProjectiles() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
};
