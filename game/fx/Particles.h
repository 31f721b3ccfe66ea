#pragma once
// The particle effects. Until they are built an effect spawns nothing.
#include "core/Vector.h"

class PARTICLE_MANAGER {
public:
    void Load() {}
    void StartLevel() {}
    void Clear() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
    // An effect at a place: no particles until the effects are built.
    void Spawn(int effect, const VECTOR& position, const VECTOR& rotation)
    {
        (void)effect;
        (void)position;
        (void)rotation;
    }
};
