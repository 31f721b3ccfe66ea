#pragma once
// The tuning shop: the current profile's credits spent on its XOrb's six
// attributes, each shown as a value of 0..TUNING_STEPS (the attribute × 15).
// Every step costs TUNING_STEP_COST; nothing is taken from the credits, the
// spent amount is always worked out from the values. Accept keeps the
// values, back leaves the profile unchanged.
#include "ui/Menu.h"
#include "frontend/XorbPreview.h"
#include "ui/MenuArrow.h"

#include <cstdint>

constexpr int TUNING_ROWS = 6;
constexpr int TUNING_STEPS = 15;     // a full attribute
constexpr int TUNING_STEP_COST = 8;  // credits

struct TUNING_ROW {
    int32_t textId = 0;
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = TUNING_STEPS;
};

class MENU_TUNING : public MENU {
public:
    explicit MENU_TUNING(bool saveAfterwards);

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    // The profile's credits less the cost of the values shown.
    int32_t AvailableCredits() const;

    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;
    TUNING_ROW rows[TUNING_ROWS];
    int32_t rowCount = TUNING_ROWS;
    int32_t row = 0;
    bool entering = false;
    bool leaving = false;
    XORB_PREVIEW preview;
    float previewAngle = 0.0f;
    bool saveAfterwards = false;

private:
    void StepValue(float dt);
    void ShowBall();
};
