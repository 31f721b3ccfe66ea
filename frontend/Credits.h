#pragma once
// The credits: the language table's lines from CREDITS_FIRST_TEXT on roll up
// under a black header bar with the logo, and start again from the bottom
// once the last has passed under it. A line's first characters mark it:
// "*" a red heading after a gap, "$" a green line after a larger gap, "**"
// the last line. The roll also ends at the table's last id.
#include "ui/Menu.h"

constexpr int CREDITS_FIRST_TEXT = 353;
constexpr float CREDITS_SPEED = 40.0f;    // layout units a second
constexpr float CREDITS_BAR_BOTTOM = 94.0f;
constexpr float CREDITS_FOOTER_TOP = 440.0f;

// The credits lines from (x, y) in layout units, each drawn once it reaches
// below the bar, in the fade alpha; the y after the last line.
float DrawCreditsRoll(float x, float y, float alpha);
// The logo, the header bar and its white line.
void DrawCreditsHeader(float alpha);
// The black bar the prompt stands on, with a white line along its top: the
// lines roll up from under it rather than through the prompt.
void DrawCreditsFooter(float alpha);

class MENU_CREDITS : public MENU {
public:
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    float fadeAlpha = 0.0f;
    float x = 0.0f, y = 0.0f; // the roll's first line, layout units
};
