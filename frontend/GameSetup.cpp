#include "frontend/GameSetup.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "frontend/TitleScreen.h"
#include "game/ui/MenuController.h"

GAME_SETUP GameSetup;
SCREEN_MAKER ScreenMakers[OTHER_SCREENS] = {};

namespace {

constexpr int FONT_FIRST_CHARACTER = 32;

struct MENU_FONT_FILE {
    int font;
    const char* file;
    int extraAdvance;
    int lineSpacing;
};

// The fonts the menus print with beside the big one the main routine loads.
constexpr MENU_FONT_FILE MenuFontFiles[] = {
    {FONT_15, "Menus\\Font15.spr", 1, 0},
    {FONT_15B, "Menus\\Font15b.spr", 1, 0},
    {FONT_30B, "Menus\\Font30b.spr", 0, 4},
    {FONT_60, "Menus\\Font60.spr", 0, -4},
};

// Only what is there: an installation without a file shows the screens
// without it rather than stopping.
void LoadMenuResources()
{
    for (const MENU_FONT_FILE& f : MenuFontFiles) {
        GAME_FONT& font = MenuController.fonts[f.font];
        if (font.spriteCount > 0 || !FileSystem.Exists(f.file)) continue;
        font.Load(f.file);
        font.Init(FONT_INIT_FIXED_ADVANCE);
        font.FreeFileData();
        if (font.spriteCount > 0) font.sprites[0].advance *= 0.5f;
        font.SetMetrics(FONT_FIRST_CHARACTER, f.extraAdvance, f.lineSpacing);
    }
    SPRITE_BANK& sprites = MenuController.menuSprites;
    if (sprites.spriteCount == 0 && FileSystem.Exists("Menus\\Menus.spr")) {
        sprites.Load("Menus\\Menus.spr");
        sprites.Init();
        sprites.FreeFileData();
    }
    SAMPLE_BANK& sounds = MenuController.menuSounds;
    // A sound's number is its place in the bank: all of them or none.
    bool allSounds = sounds.samples.count == 0;
    for (const char* file : MenuSounds) allSounds = allSounds && FileSystem.Exists(file);
    if (allSounds) {
        for (const char* file : MenuSounds) sounds.Load(file, 0);
        sounds.CreateBuffers();
    }
}

} // namespace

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
    LoadMenuResources();
    MenuController.Replace(new MENU_START, FADE_NONE);
}
