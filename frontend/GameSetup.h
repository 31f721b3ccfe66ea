#pragma once
// What the front end hands the game: the choice of what to play, written
// before a loader starts it, and the screens the menus open. Until the game
// object and the later screens exist, the choice is kept here and a screen
// that has no maker yet opens nothing.
#include "game/ui/Menu.h"

#include <cstdint>

// Game types the front end sets.
enum : int32_t {
    GAME_TYPE_LEVEL_SELECT = 0, // also the attract run
    GAME_TYPE_CAREER = 3,
    GAME_TYPE_ARCADE = 4,
    GAME_TYPE_BOWLING = 8,
};

// The fields of the game object that the front end writes, under the
// game object's own names.
struct GAME_SETUP {
    int32_t type = 0;
    int32_t theme = 0;
    int32_t level = 0;
    int32_t arcadeRow = 0;
    int32_t arcadeColumn = 0;
    int32_t playerCount = 1;
    int32_t currentPlayer = 0;
    bool multiplayer = false;
    bool tournament = false;
    bool attract = false;
};

extern GAME_SETUP GameSetup;

// The screens the four built ones open but do not build themselves.
enum OTHER_SCREEN : int {
    SCREEN_GAME_LOADER,      // (freeModels)
    SCREEN_SAVED_GAME_LOADER, // (first)
    SCREEN_CAREER_MAP,
    SCREEN_BOWLING,
    SCREEN_MULTIPLAYER,
    SCREEN_PROFILES,         // (player index, -1 for player 0)
    SCREEN_OPTIONS,
    SCREEN_RECORDS,          // (game type, theme, level)
    SCREEN_CHEAT_MENU,
    OTHER_SCREENS,
};

using SCREEN_MAKER = MENU* (*)(int a, int b, int c);
// Null: the screen does not exist yet.
extern SCREEN_MAKER ScreenMakers[OTHER_SCREENS];

// Pushes the screen with the fade when it has a maker: false when not.
bool OpenScreen(int screen, int fade, int a = 0, int b = 0, int c = 0);

// The program's first screens (for StartScreens): the title screen, with
// the menu resources loaded first.
void StartFrontendScreens();
