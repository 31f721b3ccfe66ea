#include "frontend/ScreenRegistry.h"

#include "core/Memory.h"
#include "frontend/MultiplayerMenu.h"
#include "frontend/TitleScreen.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"

namespace {

MENU* MakeGameLoader(int freeModels, int, int)
{
    return new MENU_LOAD_GAME(freeModels != 0);
}

MENU* MakeMultiplayer(int, int, int)
{
    return new MENU_MULTIPLAYER;
}

} // namespace

SCREEN_MAKER ScreenMakers[OTHER_SCREENS] = {MakeGameLoader, nullptr, nullptr, nullptr, MakeMultiplayer};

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
    MenuController.Replace(new MENU_START, FADE_BACKGROUND);
    MenuController.Push(new MENU_LOAD_MENUS(true), FADE_NONE);
}
