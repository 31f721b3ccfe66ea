#pragma once
// The arcade reward: announces the reward of one of the ladder's last eight
// levels with the player's XOrb spinning over the clouds, the reward's
// letter and text and a huge scrolling caption. Once all eight are won it
// shows the final version, whose first accept rolls the credits over it and
// whose second leaves.
#include "frontend/RewardView.h"
#include "ui/Menu.h"

#include <cstdint>

constexpr int ARCADE_REWARD_SKIN_STEPS = 6;
constexpr float ARCADE_REWARD_SKIN_TIME = 2.0f;
// Entry 5 always shows this ball.
constexpr int ARCADE_REWARD_FIXED_BALL_ENTRY = 5;
constexpr int ARCADE_REWARD_FIXED_BALL = 3;

class MENU_ARCADE_COMPLETE : public MENU {
public:
    MENU_ARCADE_COMPLETE(int entry, bool allRewards) : entry(entry), allRewards(allRewards) {}

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    // The ball the screen shows: the profile's shell, or the fixed one.
    static int BallModel(int entry, int shell);

    int32_t entry;
    bool allRewards;
    bool creditsRunning = false;
    REWARD_VIEW view;
    float fadeAlpha = 0.0f;
    float backdropAlpha = 0.0f;
    float colourTimer = ARCADE_REWARD_SKIN_TIME;
    int32_t colourStep = 0;
    int32_t ballModel = 0;
    float creditsX = 0.0f, creditsY = 0.0f;

private:
    void SetSkins(int bodySkin, int otherSkin);
};

