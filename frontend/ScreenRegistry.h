#pragma once
// The screens the title, main menu, arcade and level select open but do
// not build themselves, behind one table of makers: a screen whose maker
// is null does not exist yet, and opening it opens nothing.
#include "ui/Menu.h"

enum OTHER_SCREEN : int {
    SCREEN_GAME_LOADER,       // (freeModels)
    SCREEN_SAVED_GAME_LOADER, // (first run)
    SCREEN_CAREER_MAP,
    SCREEN_BOWLING,
    SCREEN_MULTIPLAYER,
    SCREEN_PROFILES,          // (player index, -1 for player 0)
    SCREEN_OPTIONS,
    SCREEN_RECORDS,           // (game type, theme, level)
    SCREEN_CHEAT_MENU,
    SCREEN_CREDITS,
    SCREEN_TUNING,            // (save afterwards)
    OTHER_SCREENS,
};

using SCREEN_MAKER = MENU* (*)(int a, int b, int c);
extern SCREEN_MAKER ScreenMakers[OTHER_SCREENS];

// Pushes the screen with the fade when it has a maker: false when not.
bool OpenScreen(int screen, int fade, int a = 0, int b = 0, int c = 0);

// The program's first screens (for StartScreens): the title screen under
// the menu loader, which starts with its splash.
void StartFrontendScreens();
