#pragma once
// The options: the music and effects volumes (heard at once while they
// change), the first card's resolution and colour depth, a reset of these
// to their defaults, and the way to the key mappings and the credits.
// Accept keeps the changes, applies a new display mode and runs the save
// flow; back puts the volumes back as they were.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

class VIDEO_CARD;

// The items' text ids, by position.
enum : int32_t {
    OPTIONS_ITEM_DEFAULTS = 0,
    OPTIONS_ITEM_MUSIC = 1,
    OPTIONS_ITEM_EFFECTS = 2,
    OPTIONS_ITEM_RESOLUTION = 3,
    OPTIONS_ITEM_DEPTH = 4,
    OPTIONS_ITEM_KEYS = 5,
    OPTIONS_ITEM_CREDITS = 6,
    OPTIONS_ITEMS = 7,
};
struct OPTIONS_ITEM_LIST {
    int32_t count = OPTIONS_ITEMS;
    int32_t textIds[OPTIONS_ITEMS] = {154, 155, 156, 163, 164, 166, 165};
};
extern OPTIONS_ITEM_LIST OptionsItems;

// The defaults the reset chooses.
constexpr int DEFAULT_MODE_WIDTH = 800, DEFAULT_MODE_HEIGHT = 600, DEFAULT_MODE_BITS = 32;
// Seconds the refused-mode message stays.
constexpr float MODE_REFUSED_MESSAGE_TIME = 4.0f;

// Sets the card to display mode index of its list: the mode goes into its
// settings ("Width", "Height", "BitsPerPixel"), which are saved, and the
// device takes it. A mode the device refuses leaves the previous settings
// and mode in place: false.
bool ApplyDisplayMode(VIDEO_CARD& card, int mode);

class MENU_OPTIONS : public MENU {
public:
    MENU_OPTIONS();

    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;

    // The volumes of values[] into the save data; the playing music takes
    // its new level at once.
    void ApplyVolumes();

    bool askingReset = false;
    int32_t resetChoice = 1;
    int32_t selection = OPTIONS_ITEM_MUSIC;
    float values[OPTIONS_ITEMS] = {};
    float savedMusic = 1.0f;
    float savedEffects = 1.0f;
    MENU_ARROW upArrow;
    MENU_ARROW downArrow;
    MENU_ARROW leftArrow;
    MENU_ARROW rightArrow;
    // Time left of the message that a display mode was refused.
    float refusedMessage = 0.0f;

private:
    void UpdateQuestion();
    void UpdateVolume(float dt);
    void StepMode(int direction);
    void Accept();
    // The chosen mode onto the card when it differs from the card's: false
    // when the card refused it (the message then shows).
    bool ApplyChosenMode();
    void DrawValue(float a);
    void DrawQuestion(float a);
};
