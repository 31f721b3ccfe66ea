/*
 * Loads what the menus need in small numbered steps, one per active Update, so that Draw can move
 * the bar between them. The banks belong to MenuController and most are skipped when already
 * filled, so a return from play loads little again. In a splash run, Draw also drives a timed
 * sequence of states through AdvanceSplash, and the screen leaves only when both the steps and the
 * splash waits are done. Otherwise LoadAtBlack first clears away the played level.
 */
#include "frontend/LoadMenus.h"

#include "audio/SampleBank.h"
#include "frontend/CareerMap.h"
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <cstdio>

namespace {

// Play returns to the menus through this loader.
const bool MenuLoaderInstalled = [] {
    // Set while the program's static objects are initialised, so no other code has to call
    // anything here. The false asks for a run without the splash.
    MenuLoaderFactory = []() -> MENU* { return new MENU_LOAD_MENUS(false); };
    return true;
}();

// The career map's planets and the stars round them: the map shows the
// themes by them, so a bank without one of them is refused by name.
void LoadPlanets()
{
    ENTITY_BANK& bank = MenuController.planets;
    LoadModelBank(bank, "Game\\Planets.3df");
    // One slot for each planet and a last one for the sky model.
    const char* models[CAREER_PLANETS + 1];
    for (int i = 0; i < CAREER_PLANETS; ++i) models[i] = CareerPlanets[i].name;
    models[CAREER_PLANETS] = CAREER_SKY_MODEL;
    bank.NeedEntities(models);
}

} // namespace

// Both clocks run from the last change of splash state; AdvanceSplash advances and clears them
// together.
float splashClock = 0.0f;
float splashAlternate = 0.0f;

namespace {

// A slow loading step between two draws counts as no more than this, so it can't use up a wait
// unseen: the full wait of 5 takes at least 50 draws.
constexpr float SPLASH_STEP_CAP = 0.1f;
constexpr float SPLASH_WAIT = 5.0f;
constexpr float SPLASH_SKIPPED_WAIT = 1.0f;
constexpr float SPLASH_LAST_WAIT_TIME = 0.5f;

// The two menu sprites whose edges bleed into their neighbours in the
// texture: narrowed by a texel of a 1024-wide texture on each side.
constexpr int NARROWED_SPRITES[] = {27, 28};
constexpr float NARROW_BY = 0.0009765625f;
// The last sprites the screens take are the key mappings' key pictures
// (64 to 66).
constexpr int MENU_SPRITES_NEEDED = 67;

constexpr int MENU_SOUND_COUNT = 5;
constexpr int TITLE_TUNE = 0;

void LoadFontIfEmpty(int font, const char* file, int extra, int spacing)
{
    if (MenuController.fonts[font].spriteCount == 0) LoadMenuFont(MenuController.fonts[font], file, extra, spacing);
}

// Bank and file numbers run on together: first bank 2, first number 3 and count 2 put files 03 and
// 04 into banks 2 and 3. A bank that already has entities is left as it is.
void LoadXorbs(int firstBank, const char* format, int firstNumber, int count)
{
    char file[64];
    for (int i = 0; i < count; ++i) {
        ENTITY_BANK& bank = MenuController.xorbs[firstBank + i];
        if (bank.entityCount != 0) continue;
        std::snprintf(file, sizeof file, format, firstNumber + i);
        LoadModelBank(bank, file);
    }
}

void LoadSpritesIfEmpty(SPRITE_BANK& bank, const char* file)
{
    if (!bank.HasTextures()) LoadSpriteBank(bank, file);
}

void LoadMenuSprites()
{
    SPRITE_BANK& menus = MenuController.menuSprites;
    // This return also protects the narrowing below, which would take another texel off each side
    // if it ran twice on the same sprites.
    if (menus.HasTextures()) return;
    LoadSpriteBankWith(menus, "Menus\\Menus.spr", MENU_SPRITES_NEEDED);
    for (int index : NARROWED_SPRITES) {
        menus.sprites[index].uL += NARROW_BY;
        menus.sprites[index].uR -= NARROW_BY;
    }
}

bool Skip()
{
    return GameInput.FindDown(GAME_ACTION_ACCEPT);
}

} // namespace

// Returns the same state or the next one, never further, however long the step was. States without
// a case here are kept.
int AdvanceSplash(int splashState, float step, bool skip)
{
    if (step > SPLASH_STEP_CAP) step = SPLASH_STEP_CAP;
    splashClock += step;
    splashAlternate += step;
    bool leave = false;
    switch (splashState) {
    case SPLASH_FIRST_WAIT:
    // A skip counts only after the shorter wait: held from the start, it ends the state just past
    // 1 instead of just past 5. The last wait below can be skipped at once.
    case SPLASH_SECOND_WAIT: leave = splashClock > SPLASH_WAIT || (skip && splashClock > SPLASH_SKIPPED_WAIT); break;
    case SPLASH_LAST_WAIT: leave = splashClock > SPLASH_LAST_WAIT_TIME || skip; break;
    case SPLASH_SHOW_BAR: leave = true; break;
    default: break;
    }
    if (!leave) return splashState;
    splashClock = 0.0f;
    splashAlternate = 0.0f;
    return splashState + 1;
}

// Kept within 0 to 1, since step goes on rising while a splash run waits for its states.
float MENU_LOAD_MENUS::Progress() const
{
    float p = float(step) / float(LOAD_MENUS_BAR_STEPS);
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

void MENU_LOAD_MENUS::Activate()
{
    picture.Release();
    if (splash) {
        LoadSpriteBankWith(picture, "Menus\\HarrowdelLogo.spr", 1);
        timer.Reset();
        splashState = SPLASH_FIRST_WAIT;
    } else {
        LoadSpriteBankWith(picture, "Menus\\LoadGen.spr", 1);
    }
    // The bar's sprites and this font are loaded ahead of the numbered steps, as drawing starts
    // before those have run. Step 5 then finds the font filled.
    if (!MenuController.loadPictures.HasTextures())
        LoadSpriteBankWith(MenuController.loadPictures, "Menus\\Load.spr", LOADING_BAR_SPRITES);
    LoadFontIfEmpty(FONT_60, "Menus\\Font60.spr", 0, -4);
}

void MENU_LOAD_MENUS::Deactivate()
{
    // The fade in Update may stop short of full volume, so it is set here.
    MenuController.SetMusicVolume(1.0f);
    picture.Release();
}

void MENU_LOAD_MENUS::LoadAtBlack()
{
    if (splash) return;
    MenuController.StopMusic();
    MenuBackground = BACKGROUND_NONE;
    Game.FreeLevel();
    picture.Release();
    LoadSpriteBankWith(picture, "Menus\\LoadGen.spr", 1);
}

// While inactive, the screen only fades music with the transition; step tells the direction, being
// 0 on arrival and above 0 once loading has begun. On arrival the old music falls to silence at
// the halfway point (progress 0.25 gives volume 0.5). On leaving, the title tune rises from there
// (0.75 gives 0.5).
void MENU_LOAD_MENUS::Update(bool isActive, float dt)
{
    (void)dt;
    if (!isActive) {
        float progress = MenuController.GetProgress();
        if (step == 0 && progress < 0.5f) {
            MenuController.SetMusicVolume((0.5f - progress) * 2.0f);
        } else if (step != 0 && progress > 0.5f) {
            MenuController.PlayMusic(TITLE_TUNE, true);
            MenuController.SetMusicVolume((progress - 0.5f) * 2.0f);
        }
        return;
    }
    RunStep(step);
    ++step;
    // When the splash outlasts the loading, step simply counts on, and RunStep does nothing for
    // numbers past its cases.
    if (step >= LOAD_MENUS_STEPS && (!splash || splashState > SPLASH_SECOND_WAIT)) {
        if (MenuController.Count() > 2) Game.playerCount = 1;
        MenuController.Back(FADE_BLACK);
    }
}

// The numbers set the order, and some steps rely on earlier ones: the sounds of 9 to 13 come
// before their buffers in 14. A new step must also fit the step counts used by Update and
// Progress.
void MENU_LOAD_MENUS::RunStep(int s)
{
    switch (s) {
    case 0:
        // Freed on each run, so step 23 loads these models again even when the other banks are
        // still filled.
        MenuController.charModels.Free();
        if (VideoCards[0]) VideoCards[0]->EnableScreenTexture(false);
        LoadSpritesIfEmpty(MenuController.memCard, "Menus\\MemCard.spr");
        break;
    case 1: LoadFontIfEmpty(FONT_15, "Menus\\Font15.spr", 1, 0); break;
    case 2: LoadFontIfEmpty(FONT_15B, "Menus\\Font15b.spr", 1, 0); break;
    case 3: LoadFontIfEmpty(FONT_30, "Menus\\Font30.spr", 0, 4); break;
    case 4: LoadFontIfEmpty(FONT_30B, "Menus\\Font30b.spr", 0, 4); break;
    case 5: LoadFontIfEmpty(FONT_60, "Menus\\Font60.spr", 0, -4); break;
    case 6: LoadMenuSprites(); break;
    case 7:
        if (!MenuController.envMap.HasTextures()) {
            LoadSpriteBank(MenuController.envMap, "Menus\\EnvMap.spr");
            // Both maps share one texture, and they are set only when the bank is loaded here.
            EnvironmentMapTexture = MenuController.envMap.textureBase;
            SpecularMapTexture = MenuController.envMap.textureBase;
        }
        break;
    case 8:
        if (!MenuController.backgrounds[0].HasTextures()) MenuController.LoadBackground(0, "Menus\\MenuBkg1.spr");
        if (!MenuController.backgrounds[1].HasTextures()) MenuController.LoadBackground(1, "Menus\\MenuBkg1.spr");
        if (!MenuController.backgrounds[2].HasTextures()) MenuController.LoadBackground(2, "Menus\\MenuBkg2.spr");
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: {
        // The bank's own count chooses the file, so each sound's number matches its place in
        // MenuSounds. From an empty bank, step 9 loads sound 0 and step 13 sound 4; a full bank
        // loads nothing.
        int next = MenuController.menuSounds.samples.count;
        if (next < MENU_SOUND_COUNT) MenuController.menuSounds.Load(MenuSounds[next], 0);
        break;
    }
    case 14: MenuController.menuSounds.CreateBuffers(); break;
    case 17: LoadXorbs(0, "Chars\\XorbN%02d.3df", 1, 2); break;
    case 18: LoadXorbs(2, "Chars\\XorbN%02d.3df", 3, 2); break;
    case 19:
    case 20:
    case 21:
    case 22: {
        // Step 21 gives first = 8, which loads files 09 and 10 into banks 8 and 9. The four steps
        // fill banks 4 to 11, and step 23 adds bank 12.
        int first = 4 + (s - 19) * 2;
        LoadXorbs(first, "Chars\\Xorb%02d.3df", first + 1, 2);
        break;
    }
    case 23:
        LoadXorbs(12, "Chars\\Xorb%02d.3df", 13, 1);
        if (MenuController.charModels.entityCount == 0) LoadModelBank(MenuController.charModels, "Chars\\Chars.3df");
        break;
    case 24: LoadSpritesIfEmpty(MenuController.chars, "Menus\\Chars.spr"); break;
    case 25: LoadSpritesIfEmpty(MenuController.partSkins[1], "Menus\\Body.spr"); break;
    case 26: LoadSpritesIfEmpty(MenuController.partSkins[2], "Menus\\Hatch.spr"); break;
    // The index is the part's number, not the loading order: the light is part 4 and the trim part
    // 3.
    case 27: LoadSpritesIfEmpty(MenuController.partSkins[4], "Menus\\Light.spr"); break;
    case 28: LoadSpritesIfEmpty(MenuController.partSkins[3], "Menus\\Trim.spr"); break;
    case 29:
        if (MenuController.planets.entityCount == 0) LoadPlanets();
        break;
    case 30:
        // Must be loaded before the screen leaves, when Update starts this tune.
        MenuController.LoadMusic(TITLE_TUNE, NO_SECOND_TRACK);
        GameInput.SelectPlayer(0);
        break;
    default: break; // 15, 16 and 31 load nothing
    }
}

void MENU_LOAD_MENUS::Draw()
{
    if (splash) {
        // Static, so it keeps its time between draws. The splash thus advances with drawing, even
        // while Update is inactive.
        static TIMER splashTimer;
        int before = splashState;
        splashState = AdvanceSplash(splashState, splashTimer.Step(true), Skip());
        if (splashState != before) timer.Reset();
    }
    DrawLoadingPicture(picture);
    bool barShown = !splash || splashState >= SPLASH_SHOW_BAR;
    if (!splash || splashState > SPLASH_LAST_WAIT) DrawLoadingText();
    // On a first run the bar stays away until step 3 has loaded this font.
    if (MenuController.loadPictures.HasTextures() && MenuController.fonts[FONT_30].spriteCount > 0 && barShown)
        DrawLoadingBar(Progress());
}
