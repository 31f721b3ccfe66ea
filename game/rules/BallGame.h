#pragma once
// The ball-and-goals game: its ball and its goals.
#include "game/objects/ContactCounter.h"

class INSTANCE;

class BALL_GAME : public CONTACT_COUNTER {
public:
    void SetupBall(INSTANCE* instance) { ball = instance; }
    void SetupGoal(INSTANCE* instance, int goal) { goals[goal] = instance; }
    void Free()
    {
        ball = nullptr;
        goals[0] = goals[1] = goals[2] = nullptr;
    }
    void Reset() {}
    void Update(float dt) { (void)dt; }

    INSTANCE* ball = nullptr;
    INSTANCE* goals[3] = {};
};
