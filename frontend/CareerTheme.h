#pragma once
// The career theme screen: announces a completed theme or a newly opened
// one with the player's XOrb spinning over the clouds and the theme's name.
#include "frontend/RewardView.h"
#include "ui/Menu.h"

#include <cstdint>

class MENU_CAREER_COMPLETE : public MENU {
public:
    // (the theme opened, -1) or (-1, the theme completed).
    MENU_CAREER_COMPLETE(int newTheme, int completedTheme) : newTheme(newTheme), completedTheme(completedTheme) {}

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    // The theme the screen names.
    int Theme() const { return newTheme == -1 ? completedTheme : newTheme; }
    bool Completed() const { return newTheme == -1; }

    int32_t newTheme;
    int32_t completedTheme;
    REWARD_VIEW view;
    float fadeAlpha = 0.0f;
    float backdropAlpha = 0.0f;
};
