#pragma once
// The bowling rules: the pins, the frames and the score sheet.
#include "game/objects/ContactCounter.h"

#include <cstdint>

class INSTANCE;

// The bowling score sheet: per player three rows of twelve cells (first
// balls, second balls, running totals), -1 where nothing is written.
constexpr int BOWLING_PLAYERS = 4;
constexpr int BOWLING_SHEET_ROWS = 3;
constexpr int BOWLING_SHEET_CELLS = 12;
constexpr int32_t BOWLING_SHEET_EMPTY = -1;

class BOWLING_GAME : public CONTACT_COUNTER {
public:
    // The score sheet starts empty.
    BOWLING_GAME()
    {
        for (auto& player : scoreSheet)
            for (auto& row : player)
                for (int32_t& cell : row) cell = BOWLING_SHEET_EMPTY;
    }
    int32_t scoreSheet[BOWLING_PLAYERS][BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS];

    void SetupPins(INSTANCE* instance) { pins = instance; }
    void Free() { pins = nullptr; }
    void Start() {}
    void UpdatePins(float dt) { (void)dt; }
    void Draw() {}

    // A new game for players bowlers: from the first frame, not over.
    void Reset(int players)
    {
        playerCount = players;
        frame = 0;
        gameOver = 0;
    }

    INSTANCE* pins = nullptr;
    // Cleared at every level start.
    uint8_t levelFlags[2] = {};
    int32_t lane = 0; // the lane number
    int32_t playerCount = 1;
    int32_t frame = 0;
    uint8_t gameOver = 0;
};
