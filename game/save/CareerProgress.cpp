#include "game/save/CareerProgress.h"

#include "game/settings/LevelConfig.h"

MENU* (*MakeCareerCompleteScreen)(int newTheme, int completedTheme) = nullptr;
MENU* (*MakeArcadeRewardScreen)(int entry, bool allRewards) = nullptr;

namespace {

constexpr int CAREER_THEMES = 8;
constexpr int NEXT_THEME[CAREER_THEMES] = {3, 2, 5, 4, NO_THEME, 6, 0, 0};
constexpr int LAST_THEME = 7;
constexpr int THEME_BEFORE_LAST = 6;

struct REWARD_LEVEL {
    int theme, level;
};
constexpr REWARD_LEVEL REWARDS[ARCADE_REWARDS] = {{6, 4}, {6, 5}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}};

} // namespace

bool IsCareerThemeComplete(const PROFILE& profile, int theme)
{
    if (theme < 0 || theme >= CAREER_THEMES) return false;
    for (int level = 0; level < LEVELS_PER_THEME; ++level)
        if (!profile.careerCompleted[theme * LEVELS_PER_THEME + level]) return false;
    return true;
}

int ThemeUnlockedBy(const PROFILE& profile, int theme)
{
    if (theme < 0 || theme >= CAREER_THEMES) return NO_THEME;
    if (theme == THEME_BEFORE_LAST) {
        for (int t = 0; t <= THEME_BEFORE_LAST; ++t)
            if (!profile.planetUnlocked[t]) return NO_THEME;
        return LAST_THEME;
    }
    return NEXT_THEME[theme];
}

int ArcadeRewardEntry(int theme, int level)
{
    for (int entry = 0; entry < ARCADE_REWARDS; ++entry)
        if (REWARDS[entry].theme == theme && REWARDS[entry].level == level) return entry;
    return -1;
}
