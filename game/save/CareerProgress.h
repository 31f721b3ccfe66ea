#pragma once
// What a finished career or arcade level opens: a career theme is complete
// once its six levels are, and completing one opens the next theme of the
// unlock table; the arcade ladder's last eight levels each carry a reward.
// The screens that announce them belong to the front end, which installs
// their makers here.
#include "game/save/Profile.h"

class MENU;

constexpr int NO_THEME = -1;
constexpr int ARCADE_REWARDS = 8;

// All six career levels of the theme done in the profile; false for a
// theme outside 0..7.
bool IsCareerThemeComplete(const PROFILE& profile, int theme);
// The theme that completing theme opens, or NO_THEME: the table
// {3, 2, 5, 4, -, 6, 0, 0}, except that theme 6 opens theme 7 once themes 0
// to 6 are all open.
int ThemeUnlockedBy(const PROFILE& profile, int theme);
// The reward (0..7) of the ladder level (theme, level), or -1.
int ArcadeRewardEntry(int theme, int level);

// The announcement screens' makers; null: nothing is announced.
extern MENU* (*MakeCareerCompleteScreen)(int newTheme, int completedTheme);
extern MENU* (*MakeArcadeRewardScreen)(int entry, bool allRewards);
