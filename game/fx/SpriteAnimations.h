#pragma once
// The level's sprite animations.

class ANIMATION_LIST {
public:
    void Clear() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
};
