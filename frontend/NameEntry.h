#pragma once
// The name entry: a profile's name typed with the menu controls by picking
// characters from a strip. It edits a copy, written into the player's
// profile only when the player confirms.
#include "ui/Menu.h"

#include <cstdint>

constexpr int NAME_EDIT_BYTES = 256;
constexpr const char NAME_CHARACTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
constexpr int NAME_CHARACTER_COUNT = int(sizeof NAME_CHARACTERS) - 1; // 37
constexpr float NAME_REPEAT_DELAY = 0.5f;
constexpr float NAME_REPEAT_SHORTEST = 0.05f;
constexpr float NAME_REPEAT_SPEED_UP = 0.7f;

enum : int32_t { NAME_ROW_STRIP = 0, NAME_ROW_CONFIRM = 1, NAME_ROW_CLEAR = 2, NAME_ROW_CANCEL = 3 };

class MENU_NAME_ENTRY : public MENU {
public:
    // saveAfterwards: confirming also runs the save flow.
    MENU_NAME_ENTRY(int playerIndex, bool saveAfterwards);

    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t row = NAME_ROW_STRIP;
    int32_t cursor = 0;
    int32_t player = 0;
    char name[NAME_EDIT_BYTES] = {};
    float highlight[NAME_CHARACTER_COUNT] = {};
    float repeatTimer = 0.0f;
    float repeatDelay = NAME_REPEAT_DELAY;
    int32_t saveAfterwards = 0;

private:
    void MoveCursor(float dt);
    void Accept();
    void DrawStrip(float a);
};
