/*
 * Draws the cheat panel and applies the unlock when the screen closes. Accept in Update merely
 * asks the controller to go back; the profiles change in Deactivate, through UnlockEverything, so
 * leaving the screen by another route unlocks as well. UnlockEverything opens each profile, lowers
 * the current profile's times and then resets the combos whose state Draw shows.
 */
#include "frontend/CheatMenu.h"

#include "game/input/ComboController.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/settings/LevelConfig.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "ui/UserInterface.h"
#include "render/Texture.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr float PANEL_MARGIN = 32.0f;
constexpr float PANEL_OPACITY = 192.0f / 255.0f;
constexpr float TITLE_Y = 64.0f;
constexpr float FIRST_ROW_Y = 128.0f, ROW_STEP = 48.0f;
constexpr float STATE_COLUMN = 0.64f; // of the screen's width
constexpr float COLUMN_GAP = 32.0f;
constexpr float PROMPT_UP = 72.0f;
constexpr int PROMPT_TEXT = 420;
constexpr int BRONZE = 2;
constexpr int OBJECTIVE_CLASS = 0;
constexpr float UNDER_BRONZE = 1.0f;
constexpr int UNLOCKED_CAREER_FLAGS = 2;
constexpr int LAYER = 10;

// Prints in screen pixels at full scale, unlike the layout-based screens. A font without sprites
// prints nothing. CurrentFontSize is a global that is set here for the chosen font before
// printing: 2 for FONT_60, 1 for FONT_30, 0 for the rest.
void Print(int font, float x, float y, const char* text, int flags, COLOUR_ARGB colour)
{
    GAME_FONT& f = MenuController.fonts[font];
    if (f.spriteCount == 0) return;
    CurrentFontSize = font == FONT_60 ? 2 : font == FONT_30 ? 1 : 0;
    f.PrintString(VECTOR2(x, y), text, LAYER, flags, colour, VECTOR2(1.0f, 1.0f), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
}

void OpenProfile(PROFILE& profile)
{
    // memset puts 1 in each byte, so an element wider than one byte would not hold the value 1.
    // sizeof covers the whole table only while the member is an array, not a pointer.
    std::memset(profile.planetUnlocked, 1, sizeof profile.planetUnlocked);
    std::memset(profile.arcadeCompleted, 1, sizeof profile.arcadeCompleted);
    profile.bonus = 1;
    for (int k = 0; k < UNLOCKED_CAREER_FLAGS; ++k) profile.careerCompleted[k] = 1;
}

// Just under the bronze time on every level, keeping a better time.
void GiveBronzeTimes(PROFILE& profile)
{
    // Without a level configuration there are no bronze times to work from, and the saved times
    // stay as they are.
    if (!LevelConfig) return;
    for (int theme = 0; theme < SAVED_THEMES; ++theme)
        for (int level = 0; level < LEVELS_PER_THEME; ++level) {
            const LEVEL_RECORD* record = LevelConfig->GetLevel(theme, level);
            if (!record) continue;
            const float bronze = record->objectiveTimes[OBJECTIVE_CLASS][BRONZE] - UNDER_BRONZE;
            // Best times lie in one flat table, theme by theme: level 2 of theme 3 is at 3 *
            // LEVELS_PER_THEME + 2.
            float& best = profile.bestTime[theme * LEVELS_PER_THEME + level];
            // With a bronze time of 60 the target is 59: a best of 70 becomes 59, a best of 45
            // stays. The negated test also replaces a NaN, which would fail a plain comparison.
            if (!(best <= bronze)) best = bronze;
        }
}

} // namespace

void UnlockEverything()
{
    for (int i = 0; i < ComboController.combos.count; ++i) {
        if (ComboController.combos[i]->id != COMBO_UNLOCK_ALL) continue;
        AllLevelsUnlocked = true;
        for (PROFILE& profile : SaveData.profiles) OpenProfile(profile);
        GiveBronzeTimes(SaveData.GetCurrentProfile());
    }
    // The reset comes after the loop, so the combos are still as the player left them while their
    // ids are matched.
    ComboController.ResetAll();
}

void MENU_COMBO::Activate()
{
    selection = 0;
    fade = 0.3f;
    shade[0] = 0.4f;
    shade[1] = 1.4f;
    shade[2] = 0.8f;
}

void MENU_COMBO::Deactivate()
{
    UnlockEverything();
}

void MENU_COMBO::Update(bool isActive, float dt)
{
    (void)dt;
    if (!isActive || !GameInput.Pressed(GAME_ACTION_ACCEPT)) return;
    MenuController.PlaySound(MENU_SOUND_ACCEPT);
    MenuController.Back(FADE_BACKGROUND);
}

void MENU_COMBO::Draw()
{
    const float a = MenuController.GetFadeAlpha();
    const float w = ScreenWidth, h = ScreenHeight;
    // The panel lies one layer behind the text, since lower layer numbers are in front. Its
    // opacity is scaled by the fade so that it goes with the text.
    USER_INTERFACE::FillRect(PANEL_MARGIN, PANEL_MARGIN, w - PANEL_MARGIN, h - PANEL_MARGIN, LAYER + 1,
                             COLOUR_ARGB(0.0f, 0.0f, 0.0f, PANEL_OPACITY * a));
    const COLOUR_ARGB white(1.0f, 1.0f, 1.0f, a);
    Print(FONT_60, w / 2, TITLE_Y, "Cheat Menu", FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white);
    for (int i = 0; i < ComboController.combos.count; ++i) {
        const COMBO& combo = *ComboController.combos[i];
        if (combo.id != COMBO_UNLOCK_ALL) continue;
        // The row follows the combo's index in the list, not the number of rows drawn: index 2
        // stands at 128 + 2 * 48 = 224 even when the combos before it are skipped.
        const float y = FIRST_ROW_Y + ROW_STEP * float(i);
        Print(FONT_30, STATE_COLUMN * w - COLUMN_GAP, y, "Unlock All Levels...", FONT_ALIGN_RIGHT | FONT_ALIGN_MIDDLE,
              white);
        char state[32];
        std::snprintf(state, sizeof state, "%s", combo.activated ? "Enabled" : "Disabled");
        Print(FONT_30, STATE_COLUMN * w + COLUMN_GAP, y, state, FONT_ALIGN_MIDDLE, white);
    }
    GAME_FONT& small = MenuController.fonts[FONT_15];
    if (small.spriteCount > 0) {
        CurrentFontSize = 0;
        small.PrintId(VECTOR2(w / 2, h - PROMPT_UP), PROMPT_TEXT, LAYER, FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, white,
                      VECTOR2(1.0f, 1.0f), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
    }
}
