#pragma once
// What the screens ask of the game above them: the player's sound volumes,
// the draw distance of the settings, whether a menu action was pressed, and
// the quit flag the loop above reads. The part of the game that owns each
// value installs its hook when it is linked in (as the engine's file-error
// and window-message hooks are installed); a hook not installed answers as
// a fresh game would: full volume, the default draw distance, nothing
// pressed.

// The actions the screens of this library ask for; the game maps them onto
// its action map.
enum MENU_ACTION : int {
    MENU_ACTION_UP = 0,
    MENU_ACTION_DOWN = 1,
    MENU_ACTION_ACCEPT = 2,
    MENU_ACTION_BACK = 3,
};

// 0..1 each; at 0 the screens play nothing.
extern float (*MenuEffectsVolumeHook)();
extern float (*MenuMusicVolumeHook)();
// The 3D menu views' far distance; the settings' own once they are loaded.
constexpr float MENU_DEFAULT_DRAW_DISTANCE = 500.0f;
extern float (*MenuDrawDistanceHook)();
// A press of action, taken as the action map takes presses.
extern bool (*MenuActionPressedHook)(MENU_ACTION action);

float MenuEffectsVolume();
float MenuMusicVolume();
float MenuDrawDistance();
bool MenuActionPressed(MENU_ACTION action);

// Set by a screen that quits the program (the main menu's quit item); the
// main loop ends after the frame in which it became set. (The window's own
// QuitRequested is another flag: it makes the message pump end the program
// at once.)
extern bool GameQuitRequested;
