#pragma once
// Time attack: the set-up of a series (runners, theme, level), from which
// accept starts the series, and the table of every level's last ranking.
#include "ui/Menu.h"
#include "ui/MenuArrow.h"

#include <cstdint>

enum : int32_t {
    TA_ROW_RUNNERS = 0,
    TA_ROW_THEME = 1,
    TA_ROW_LEVEL = 2,
    TA_ROW_RESULTS = 3,
};

class MENU_TIMEATTACK1 : public MENU {
public:
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;

    int32_t row = TA_ROW_RUNNERS;
    int32_t players = 2;
    int32_t theme = 0;
    int32_t level = 0;
    bool openingResults = false;
    MENU_ARROW upArrow, downArrow, leftArrow, rightArrow;

private:
    int32_t& Value();
    void StartSeries();
};

class MENU_TIMEATTACK2 : public MENU {
public:
    void Activate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;

    int32_t theme = 0;
    int32_t level = 0;
    MENU_ARROW leftArrow, rightArrow;
};

// A ranked time as the table prints it: "-'--\"--" for an empty place,
// "Fail" for a failed run, else minutes'seconds"hundredths.
void FormatRankedTime(char* out, int size, float seconds);
