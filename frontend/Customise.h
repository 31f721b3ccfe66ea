#pragma once
// The paint shop: the look of a profile's XOrb, its ball model (the shell)
// and a skin for each of its four parts. The choices grow with progress:
// collected specials open further models, the arcade's last row and a medal
// on every level of a theme further skins. Accept keeps the choice, back
// leaves the profile as it was.
#include "ui/Menu.h"
#include "frontend/XorbPreview.h"
#include "ui/MenuArrow.h"

#include <cstdint>

class PROFILE;

constexpr int CUSTOMISE_PARTS = 5; // shell, bodywork, hatch, trim, light
constexpr int CUSTOMISE_OPTION_ROOM = 100;
constexpr int SHELL_PART = 0;
// The always-offered skins of parts 1..4, and the models of the shell.
constexpr int PART_BASE_COUNTS[CUSTOMISE_PARTS] = {3, 13, 7, 7, 7};
// Shell 3 is never offered; models past it come with collected specials.
constexpr int FIRST_BONUS_SHELL = 4;
constexpr int BONUS_SHELLS = 9;
// Skins per bonus set: two arcade sets, then one per theme.
constexpr int BONUS_SET_SKINS = 6;

struct PART_OPTIONS {
    int32_t count = 0;
    int32_t values[CUSTOMISE_OPTION_ROOM] = {};
};

// The values a profile is offered for a part (shell 0, parts 1..4), in
// order. The arcade sets follow the current profile's ladder.
void BuildPartOptions(const PROFILE& profile, int part, PART_OPTIONS& out);
// The label of a part's value ("Body 03", a bonus set's name and the
// part's), bounded by size and terminated.
void PartValueLabel(char* out, int size, int part, int value);

// How many skins the part has for a ball model: the screen stack's skin
// bank when the model's bank has a material of the part. Tests replace it.
extern int (*PartSkinCount)(int shell, int part);

class MENU_CUSTOMISE : public MENU {
public:
    explicit MENU_CUSTOMISE(int playerIndex);

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    // The value at each list's position (0 for an empty list).
    int32_t ChosenValue(int part) const;

    int32_t player = 0;
    bool entering = false;
    bool leaving = false;
    bool musicTracking = false;
    int32_t rowCount = 0;
    int32_t rowParts[CUSTOMISE_PARTS] = {};
    int32_t row = 0;
    int32_t positions[CUSTOMISE_PARTS] = {};
    int32_t kept[CUSTOMISE_PARTS] = {};
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;
    PART_OPTIONS options[CUSTOMISE_PARTS];
    XORB_PREVIEW preview;
    float previewAngle = 0.0f;

private:
    void BuildRows();
    void Step(int direction);
    void Store(const int32_t* values);
    void ApplySkins();
};

// While a screen enters or leaves through black, the menu music dips with
// the transition: down to silence at full black and back up after it.
void FollowTransitionWithMusic();
