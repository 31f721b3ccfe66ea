/*
 * Lets callers open a screen by number without knowing its class. OpenScreen looks the number up
 * in ScreenMakers, calls that maker with three plain integers and pushes the menu it returns; each
 * maker turns the integers it needs into constructor arguments and ignores the rest. The career
 * and arcade reward screens take other arguments, so they are reached through two function
 * pointers instead, which are connected here once StartFrontendScreens has run.
 */
#include "frontend/ScreenRegistry.h"

#include "core/Memory.h"
#include "frontend/ArcadeReward.h"
#include "frontend/BowlingMenu.h"
#include "frontend/CareerMap.h"
#include "frontend/CareerTheme.h"
#include "frontend/CheatMenu.h"
#include "frontend/MultiplayerMenu.h"
#include "frontend/Credits.h"
#include "frontend/Options.h"
#include "frontend/ProfileSelect.h"
#include "frontend/Records.h"
#include "frontend/SavedGameLoader.h"
#include "frontend/Tuning.h"
#include "frontend/TitleScreen.h"
#include "game/save/CareerProgress.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"

namespace {

MENU* MakeGameLoader(int freeModels, int, int)
{
    return new MENU_LOAD_GAME(freeModels != 0);
}

// The title screen passes false, so the loader goes on to the profile screen when it is done.
MENU* MakeSavedGameLoader(int stay, int, int)
{
    return new MENU_LOAD(stay != 0);
}

MENU* MakeCareerMap(int, int, int)
{
    return new MENU_CAREER_LEVEL_SELECT;
}

MENU* MakeCareerComplete(int newTheme, int completedTheme)
{
    return new MENU_CAREER_COMPLETE(newTheme, completedTheme);
}

MENU* MakeArcadeReward(int entry, bool allRewards)
{
    return new MENU_ARCADE_COMPLETE(entry, allRewards);
}

MENU* MakeCredits(int, int, int)
{
    return new MENU_CREDITS;
}

MENU* MakeTuning(int saveAfterwards, int, int)
{
    return new MENU_TUNING(saveAfterwards != 0);
}

MENU* MakeBowling(int, int, int)
{
    return new MENU_XORB_BOWLING;
}

MENU* MakeProfiles(int player, int, int)
{
    return new MENU_PROFILE_SELECT(player);
}

MENU* MakeOptions(int, int, int)
{
    return new MENU_OPTIONS;
}

MENU* MakeRecords(int category, int theme, int level)
{
    return new MENU_VIEW_RECORDS(category, theme, level);
}

MENU* MakeCheatMenu(int, int, int)
{
    return new MENU_COMBO;
}

MENU* MakeMultiplayer(int, int, int)
{
    return new MENU_MULTIPLAYER;
}

} // namespace

// One line per screen, in the order of OTHER_SCREEN.
SCREEN_MAKER ScreenMakers[OTHER_SCREENS] = {
    MakeGameLoader, // SCREEN_GAME_LOADER
    MakeSavedGameLoader, // SCREEN_SAVED_GAME_LOADER
    MakeCareerMap,  // SCREEN_CAREER_MAP
    MakeBowling,    // SCREEN_BOWLING
    MakeMultiplayer, // SCREEN_MULTIPLAYER
    MakeProfiles,   // SCREEN_PROFILES
    MakeOptions,    // SCREEN_OPTIONS
    MakeRecords,    // SCREEN_RECORDS
    MakeCheatMenu,  // SCREEN_CHEAT_MENU
    MakeCredits,    // SCREEN_CREDITS
    MakeTuning,     // SCREEN_TUNING
};

bool OpenScreen(int screen, int fade, int a, int b, int c)
{
    // The range test must come first, as it guards the table read. A null maker is refused the
    // same way, and nothing is pushed.
    if (screen < 0 || screen >= OTHER_SCREENS || !ScreenMakers[screen]) {
        Log("screen %d is not built yet\n", screen);
        return false;
    }
    MenuController.Push(ScreenMakers[screen](a, b, c), fade);
    return true;
}

void StartFrontendScreens()
{
    MakeCareerCompleteScreen = MakeCareerComplete;
    MakeArcadeRewardScreen = MakeArcadeReward;
    // The order builds the stack: the title replaces what was there and the menu loader goes above
    // it, so the title is uncovered when the loader leaves.
    MenuController.Replace(new MENU_START, FADE_BACKGROUND);
    MenuController.Push(new MENU_LOAD_MENUS(true), FADE_NONE);
}
