#pragma once
// The profile screen: which of the four profiles a player plays with, and
// the way to rename it, customise its XOrb or reset it. Leaving after the
// name entry or the customising screen was opened (or on a first start
// without a save) runs the save flow.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

class PROFILE;

// Set when the saved profiles may differ from the save file: no save at
// start-up, or the name entry or the customising screen opened from the
// profile screen. Leaving the profile screen with it set runs the save
// flow and clears it.
extern bool ProfileChanged;

// The items' text ids; each also names what accept does.
enum : int32_t {
    PROFILE_ITEM_PROFILE = 171,
    PROFILE_ITEM_NAME = 172,
    PROFILE_ITEM_CUSTOMISE = 175,
    PROFILE_ITEM_RESET = 176,
};
constexpr int PROFILE_ITEMS = 4;
enum : int32_t { CHOICE_YES = 0, CHOICE_NO = 1 };
constexpr int LAST_PROFILE = 3;

// A player index of a screen: 0..3, anything else player 0.
int ScreenPlayer(int playerIndex);
// The profile index of a player (0..3), and that profile. Without players
// (before the game made them) player 0 plays with profile 0.
int PlayerProfileIndex(int playerIndex);
void SetPlayerProfileIndex(int playerIndex, int profile);
PROFILE& PlayerProfile(int playerIndex);
// Pushes the save flow (the screens' mode) through black.
void PushSaveFlow();

class MENU_PROFILE_SELECT : public MENU {
public:
    explicit MENU_PROFILE_SELECT(int playerIndex);

    void Update(bool isActive, float dt) override;
    void Draw() override;

    bool confirming = false;
    int32_t choice = CHOICE_NO;
    int32_t selection = 0;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    int32_t itemCount = PROFILE_ITEMS;
    int32_t items[PROFILE_ITEMS] = {PROFILE_ITEM_PROFILE, PROFILE_ITEM_NAME, PROFILE_ITEM_CUSTOMISE,
                                    PROFILE_ITEM_RESET};
    int32_t player = 0;

private:
    void UpdateList();
    void UpdateConfirmation();
    void StepProfile(int direction);
    void Choose(int32_t item);
    void Leave();
    void DrawProfileBlock(float a);
    void DrawItems(float a);
    void DrawConfirmation(float a);
};
