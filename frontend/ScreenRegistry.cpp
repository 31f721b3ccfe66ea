#include "frontend/ScreenRegistry.h"

#include "core/Memory.h"
#include "frontend/ArcadeReward.h"
#include "frontend/CareerMap.h"
#include "frontend/CareerTheme.h"
#include "frontend/SavedGameLoader.h"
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

} // namespace

SCREEN_MAKER ScreenMakers[OTHER_SCREENS] = {MakeGameLoader, MakeSavedGameLoader, MakeCareerMap};

bool OpenScreen(int screen, int fade, int a, int b, int c)
{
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
    MenuController.Replace(new MENU_START, FADE_BACKGROUND);
    MenuController.Push(new MENU_LOAD_MENUS(true), FADE_NONE);
}
