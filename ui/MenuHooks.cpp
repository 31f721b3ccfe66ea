/*
 * Each query reads its hook pointer afresh on every call and falls back to a fixed answer while
 * that pointer is null, so screens can ask before or after a hook is installed.
 */
#include "ui/MenuHooks.h"

namespace {

constexpr float FULL_VOLUME = 1.0f;

} // namespace

float (*MenuEffectsVolumeHook)() = nullptr;
float (*MenuMusicVolumeHook)() = nullptr;
float (*MenuDrawDistanceHook)() = nullptr;
bool (*MenuActionPressedHook)(MENU_ACTION) = nullptr;
bool GameQuitRequested = false;

float MenuEffectsVolume()
{
    return MenuEffectsVolumeHook ? MenuEffectsVolumeHook() : FULL_VOLUME;
}

float MenuMusicVolume()
{
    return MenuMusicVolumeHook ? MenuMusicVolumeHook() : FULL_VOLUME;
}

float MenuDrawDistance()
{
    return MenuDrawDistanceHook ? MenuDrawDistanceHook() : MENU_DEFAULT_DRAW_DISTANCE;
}

bool MenuActionPressed(MENU_ACTION action)
{
    return MenuActionPressedHook && MenuActionPressedHook(action);
}
