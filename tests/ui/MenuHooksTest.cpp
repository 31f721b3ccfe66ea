// What the screens ask of the game: a fresh game's answers until the game
// installs its hooks, the game's own after.
#include "ui/MenuHooks.h"

#include <gtest/gtest.h>

namespace {

// Copies the four global hook pointers on construction and writes them back on destruction, so
// hooks replaced by a test don't carry over into later ones.
struct SAVED_HOOKS {
    SAVED_HOOKS()
        : effects(MenuEffectsVolumeHook), music(MenuMusicVolumeHook), distance(MenuDrawDistanceHook),
          pressed(MenuActionPressedHook)
    {
    }
    ~SAVED_HOOKS()
    {
        MenuEffectsVolumeHook = effects;
        MenuMusicVolumeHook = music;
        MenuDrawDistanceHook = distance;
        MenuActionPressedHook = pressed;
    }
    float (*effects)();
    float (*music)();
    float (*distance)();
    bool (*pressed)(MENU_ACTION);
};

TEST(MenuHooksTest, AFreshGamesAnswersComeUntilTheGameInstallsItsOwn)
{
    // Must come before the first assignment below, or it would save the nulls instead of the hooks
    // that were there.
    SAVED_HOOKS saved;
    MenuEffectsVolumeHook = nullptr;
    MenuMusicVolumeHook = nullptr;
    MenuDrawDistanceHook = nullptr;
    MenuActionPressedHook = nullptr;
    EXPECT_EQ(MenuEffectsVolume(), 1.0f);
    EXPECT_EQ(MenuMusicVolume(), 1.0f);
    EXPECT_EQ(MenuDrawDistance(), MENU_DEFAULT_DRAW_DISTANCE);
    EXPECT_FALSE(MenuActionPressed(MENU_ACTION_ACCEPT));

    // These lambdas capture nothing, which lets them convert to the plain function pointers the
    // hooks hold.
    MenuEffectsVolumeHook = [] { return 0.25f; };
    // Zero is a real answer here: it must come back as 0, not as the 1.0 default.
    MenuMusicVolumeHook = [] { return 0.0f; };
    MenuDrawDistanceHook = [] { return 900.0f; };
    // Answers true for one action only, so the last two checks show that the caller's action
    // reaches the hook.
    MenuActionPressedHook = [](MENU_ACTION action) { return action == MENU_ACTION_BACK; };
    EXPECT_EQ(MenuEffectsVolume(), 0.25f);
    EXPECT_EQ(MenuMusicVolume(), 0.0f);
    EXPECT_EQ(MenuDrawDistance(), 900.0f);
    EXPECT_TRUE(MenuActionPressed(MENU_ACTION_BACK));
    EXPECT_FALSE(MenuActionPressed(MENU_ACTION_ACCEPT));
}

} // namespace
