/*
 * Turns a level request into filled banks in Game by working through numbered steps, so the screen
 * keeps drawing while files load. LoadAtBlack clears out the menus, settles the bowling lane and
 * picture and puts the step back to 0. While the screen is active, Update hands the step to
 * RunStep and stores what comes back, and Draw derives the bar from the same number. The order of
 * steps matters: balls come before their skins, and the level bank, which may change Game.level,
 * comes before the specular map that reads it. Most banks are filled only when empty, so what is
 * still loaded is reused.
 */
#include "game/play/LoadGame.h"

#include "core/Memory.h"
#include "game/fx/LevelEffects.h"
#include "game/play/Game.h"
#include "game/play/ResultsOverlay.h"
#include "game/input/GameInput.h"
#include "game/objects/EntityNames.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/LevelConfig.h"
#include "ui/Loading.h"
#include "ui/MenuController.h"
#include "game/play/PlayGame.h"
#include "input/Controller.h"
#include "render/Entity.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <strings.h>

// Until the bowling set-up screen chooses, every lane in order.
int32_t BowlingLanes[BOWLING_LANES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// ChooseBowlingLane clamps this to 1..BOWLING_LANES before using it, so a count of zero still
// offers the first entry.
int32_t BowlingLaneCount = BOWLING_LANES;
RANDOM_GENERATOR LoaderRandom;

namespace {

// These are samples 0 to 17 in both kinds of game. The later tables start where this one ends, so
// adding or removing an entry here renumbers the sounds after it.
const char* const CommonSamples[] = {
    "Audio\\Menu\\MAccept.wav", "Audio\\Menu\\MBack.wav",   "Audio\\Menu\\MMove.wav",   "Audio\\Menu\\MToggle.wav",
    "Audio\\Game\\HitBall.wav", "Audio\\Game\\OrbColid.wav", "Audio\\Game\\OrbFall.wav", "Audio\\Game\\OrbLand.wav",
    "Audio\\Game\\OrbRoll.wav", "Audio\\Game\\PCash.wav",    "Audio\\Game\\Sp_NrgC.wav", "Audio\\Game\\Sp_NrgL.wav",
    "Audio\\Game\\Sp_TOut.wav", "Audio\\Game\\Sp_GOver.wav", "Audio\\Game\\Sp_LevC.wav", "Audio\\Game\\NrgBoost.wav",
    "Audio\\Game\\OutNrg.wav",  "Audio\\Game\\Explode.wav",
};
constexpr int COMMON_SAMPLES = int(sizeof CommonSamples / sizeof CommonSamples[0]);

// From 18 on in a single-view game; the last two differ in bowling.
const char* const SingleViewSamples[] = {
    "Audio\\Game\\Teleport.wav", "Audio\\Game\\Gate.wav",     "Audio\\Game\\Timer.wav",    "Audio\\Game\\Hit_Cart.wav",
    "Audio\\Game\\Hit_Met2.wav", "Audio\\Game\\Hit_Met.wav",  "Audio\\Game\\Hit_Plas.wav", "Audio\\Game\\Hit_Wood.wav",
    "Audio\\Game\\Hit_BigM.wav", "Audio\\Game\\Hit_Rock.wav", "Audio\\Game\\Hit_Elec.wav", "Audio\\Game\\AirBrake.wav",
    "Audio\\Game\\BonusMan.wav", "Audio\\Game\\Bumpers.wav",  "Audio\\Game\\Suction.wav",
};
constexpr int SINGLE_VIEW_SAMPLES = int(sizeof SingleViewSamples / sizeof SingleViewSamples[0]);
// 18 + 15 - 2 = 31: bowling keeps the first 13 single-view samples and puts its own table in place
// of the last two.
constexpr int BOWLING_SWAP_FROM = COMMON_SAMPLES + SINGLE_VIEW_SAMPLES - 2;

// Bowling's own from 31 on.
const char* const BowlingSamples[] = {
    "Audio\\Game3\\win.wav",   "Audio\\Game3\\lose.wav",  "Audio\\Game3\\cool.wav",  "Audio\\Game3\\welldone.wav",
    "Audio\\Game3\\1togo.wav", "Audio\\Game3\\2togo.wav", "Audio\\Game3\\3togo.wav", "Audio\\Game3\\4togo.wav",
    "Audio\\Game3\\5togo.wav", "Audio\\Game3\\6togo.wav", "Audio\\Game3\\7togo.wav", "Audio\\Game3\\8togo.wav",
    "Audio\\Game3\\9togo.wav", "Audio\\Game3\\10togo.wav",
};
constexpr int BOWLING_SAMPLES = int(sizeof BowlingSamples / sizeof BowlingSamples[0]);

const char* const SplitScreenSamples[] = {
    "Audio\\Game2\\Bounce.wav",   "Audio\\Game2\\DeformCh.wav", "Audio\\Game2\\Disc.wav",     "Audio\\Game2\\Disc_I.wav",
    "Audio\\Game2\\EMP.wav",      "Audio\\Game2\\EnergyCh.wav", "Audio\\Game2\\Flare.wav",    "Audio\\Game2\\I_Deform.wav",
    "Audio\\Game2\\I_Expl.wav",   "Audio\\Game2\\I_Rocket.wav", "Audio\\Game2\\MattGren.wav", "Audio\\Game2\\Mini_I.wav",
    "Audio\\Game2\\MiniGuns.wav", "Audio\\Game2\\Repel.wav",    "Audio\\Game2\\Rocket.wav",   "Audio\\Game2\\Shield.wav",
    "Audio\\Game2\\T_Locked.wav", "Audio\\Game2\\W_Pickup.wav", "Audio\\Game2\\X_Goal.wav",   "Audio\\Game2\\X_Launch.wav",
    "Audio\\Game2\\X_Start.wav",
};
constexpr int SPLIT_SCREEN_SAMPLES = int(sizeof SplitScreenSamples / sizeof SplitScreenSamples[0]);

// The split-screen balls: every player the first numbered model, with
// fixed skins by player (bodywork, hatch, trim, light).
constexpr int SPLIT_SCREEN_MODEL = 1;
// The column is the part number less FIRST_SKINNED_PART. Player 1's hatch is part 2, so it reads
// column 1 of row 1, which is 2, and loads Hatch02.spr.
constexpr int SplitScreenSkins[GAME_PLAYERS][4] = {{2, 1, 3, 6}, {3, 2, 3, 6}, {4, 5, 3, 6}, {5, 6, 3, 6}};
// The skinned parts, in the profile's and the table's order.
constexpr int FIRST_SKINNED_PART = 1; // the shell has no skin bank
// Indexed by part number and used as a format string, so loops over it must start at
// FIRST_SKINNED_PART: entry 0 is null.
const char* const SkinFiles[PART_SKIN_BANKS] = {
    nullptr, "Menus\\Body\\Body%02d.spr", "Menus\\Hatch\\Hatch%02d.spr", "Menus\\Trim\\Trim%02d.spr",
    "Menus\\Light\\Light%02d.spr"};

// Levels a tournament picks from.
constexpr int MULTIPLAYER_ARENAS = 6;
constexpr int OTHER_ARENAS = 2;
// The scaled draw is cut to a whole number and then reduced by the count: 13.7 becomes 13, and 13
// % 6 gives arena 1.
constexpr float ARENA_DRAW_SCALE = 25.0f;
// The menus' loading picture serves these themes.
constexpr int GENERIC_PICTURE_THEMES[] = {8, 9};
constexpr int BOWLING_THEME = 10;
// The title's text number is this plus the picture's theme, so theme 3 shows text 67.
constexpr int TITLE_TEXT_BASE = 64;
constexpr int SPLIT_SCREEN_SPECULAR_THEME = 8;
// Bit n stands for theme n. The mask is 211: shifted right by 4 it is 13, which is odd, so theme 4
// gets a flare; shifted by 2 it is 52, which is even, so theme 2 gets none.
constexpr int FLARE_THEMES_MASK = 1 << 0 | 1 << 1 | 1 << 4 | 1 << 6 | 1 << 7;
constexpr float TITLE_Y = 48.0f;

bool Empty(const ENTITY_BANK& bank)
{
    return bank.entityCount == 0;
}

// Either textures or sprites are enough to count as loaded, so a bank holding just one of them is
// left alone by the LoadIfEmpty helpers.
bool Empty(const SPRITE_BANK& bank)
{
    return !bank.HasTextures() && bank.spriteCount == 0;
}

// The sprites each of the game's banks serves, from 0 up: the overlays'
// last is the score sheet; the effect bank's the air-brake halo (2); the
// shadows are one texture; the weather's the falling batches from sprite
// 3 on; the bolts come in two.
constexpr int OVERLAY_SPRITES_USED = OVERLAY_SCORE_SHEET + 1;
constexpr int EFFECT_SPRITES_USED = 3;
constexpr int SHADOW_SPRITES_USED = 1;
constexpr int WEATHER_SPRITES_USED = 3 + AMBIENT_BATCHES;
constexpr int LIGHTNING_SPRITES_USED = 2;

// Leaves a filled bank untouched whatever file is asked for. A bank whose file depends on the
// level has to be emptied first, as LoadLevelBank does.
void LoadIfEmpty(SPRITE_BANK& bank, const char* file, int needed)
{
    if (Empty(bank)) LoadSpriteBankWith(bank, file, needed);
}

// A bank whose users draw nothing without it: the crash rings, sparks and
// weather.
void LoadOptionalIfEmpty(SPRITE_BANK& bank, const char* file, int needed)
{
    if (Empty(bank)) LoadOptionalSpriteBank(bank, file, needed);
}

void LoadIfEmpty(ENTITY_BANK& bank, const char* file)
{
    if (Empty(bank)) LoadModelBank(bank, file);
}

// The banks whose entities the level's objects take by name are checked for
// them where they are loaded: one the game cannot do without is refused by
// name, one it can is said once on stderr.
void LoadNeeding(ENTITY_BANK& bank, const char* file, std::span<const char* const> entities)
{
    // A bank that is already filled skips the name check as well as the load.
    if (!Empty(bank)) return;
    LoadModelBank(bank, file);
    bank.NeedEntities(entities);
}

void LoadWanting(ENTITY_BANK& bank, const char* file, std::span<const char* const> entities, const char* without)
{
    if (!Empty(bank)) return;
    LoadModelBank(bank, file);
    bank.WantEntities(entities, without);
}

constexpr const char* GoalBankModels[] = {LEVEL_GOAL_MODEL, GATE_MODEL, GATE_MODEL_OFF};
constexpr const char* PinModels[] = {BOWLING_PIN_MODEL};
constexpr const char* RingModels[] = {"XorbRing"};

// How many of the level's scene objects (the children of the bank's first
// entity) are start positions.
int LevelStarts(const ENTITY_BANK& bank)
{
    // The index is checked against EntityArray before it is used; a bank with no usable first
    // entity has zero starts, which LoadLevelBank then refuses.
    if (bank.entityCount <= 0 || bank.firstEntity < 0 || bank.firstEntity >= EntityArray.count) return 0;
    const ENTITY* root = EntityArray[bank.firstEntity];
    int starts = 0;
    for (int i = 0; root && i < root->childCount; ++i) {
        int child = root->children[i];
        // A child index outside the array counts as no entity and is passed over, so the walk goes
        // on to the remaining children.
        const ENTITY* entity = child >= 0 && child < EntityArray.count ? EntityArray[child] : nullptr;
        char name[17];
        // The comparison ignores case, so the spelling of the name in the model file may differ in
        // capitals.
        if (entity && strcasecmp(EntityName(entity, name), LEVEL_START_NAME) == 0) ++starts;
    }
    return starts;
}

// True when the bank's first entity, the one a player's ball is an instance
// of, is there and collides: the physics world makes a body only for that.
bool HoldsABall(const ENTITY_BANK& bank)
{
    if (bank.entityCount <= 0 || bank.firstEntity < 0 || bank.firstEntity >= EntityArray.count) return false;
    const ENTITY* root = EntityArray[bank.firstEntity];
    return root && root->collisionType != COLLISION_NONE;
}

// Goes by the game type and not by Game.multiplayer. LoadBall uses it to choose between the fixed
// split-screen look and the player's saved parts.
bool SplitScreenType()
{
    return Game.type == GAME_TYPE_BALL_GAME || Game.type == GAME_TYPE_MULTIPLAYER;
}

// How many players' balls the level needs.
int BallCount()
{
    // One ball is the default for the modes not named below. The final cap keeps the result within
    // the player list, so with playerCount 4 and two players in the list it gives 2.
    int n = 1;
    if (Game.multiplayer) n = Game.playerCount;
    else if (Game.type == GAME_TYPE_TIME_ATTACK || Game.type == GAME_TYPE_BOWLING) n = Game.players.count;
    return n < Game.players.count ? n : Game.players.count;
}

} // namespace

// Maps a sound number to its file by subtracting the start of the table it falls in. Number 31 in
// bowling is 31 - 31 = 0, win.wav; in another single-view game it is 31 - 18 = 13, Bumpers.wav.
const char* GameSampleFile(int n, bool splitScreen, bool bowling)
{
    if (n < 0) return nullptr;
    if (n < COMMON_SAMPLES) return CommonSamples[n];
    int k = n - COMMON_SAMPLES;
    // Tested before bowling, so when both flags are set the split-screen table is used.
    if (splitScreen) return k < SPLIT_SCREEN_SAMPLES ? SplitScreenSamples[k] : nullptr;
    if (bowling && n >= BOWLING_SWAP_FROM) {
        int b = n - BOWLING_SWAP_FROM;
        return b < BOWLING_SAMPLES ? BowlingSamples[b] : nullptr;
    }
    return k < SINGLE_VIEW_SAMPLES ? SingleViewSamples[k] : nullptr;
}

int GameSampleCount(bool splitScreen, bool bowling)
{
    // Counts up to the first null, so the tables must have no gaps. For bowling that is 18 + 13 +
    // 14 = 45.
    int n = 0;
    while (GameSampleFile(n, splitScreen, bowling)) ++n;
    return n;
}

int ChooseArena(int mode, int current, int count, RANDOM_GENERATOR& random)
{
    // Without arenas there is nothing to divide by: the remainders below need a count above zero.
    if (count <= 0) return 0;
    if (mode == -1) {
        // With one arena there is no other to draw.
        if (count == 1) return 0;
        int pick;
        // Draws again while the result is the current arena. With two or more arenas another one
        // exists, and a current index outside the range lets the first draw stand.
        do pick = int(random.Unit() * ARENA_DRAW_SCALE) % count;
        while (pick == current);
        return pick;
    }
    // A saved or stale index outside the arenas plays the first one.
    if (mode == -2) return current + 1 >= 0 ? (current + 1) % count : 0;
    // A fixed choice must lie in 0..count-1; anything else, including negative modes other than -1
    // and -2, gives arena 0.
    return mode >= 0 && mode < count ? mode : 0;
}

int ChooseBowlingLane(int mode, int current, RANDOM_GENERATOR& random)
{
    // Table entries are clamped as they are read, so the lane returned stays a valid number
    // whatever the table holds.
    auto offered = [](int i) { return std::clamp(int(BowlingLanes[i]), 0, BOWLING_LANES - 1); };
    const int count = std::clamp(int(BowlingLaneCount), 1, int(BOWLING_LANES));
    // A fixed lane need not be among the offered ones. A number past the last lane falls back to
    // the first offer.
    if (mode >= 0) return mode < BOWLING_LANES ? mode : offered(0);
    // Stays -1 when current is not on offer, which makes the "next" case below start at (-1 + 1) %
    // count = 0.
    int position = -1;
    for (int i = 0; i < count && position < 0; ++i)
        if (offered(i) == current) position = i;
    if (mode == -2) return offered((position + 1) % count);
    if (count == 1) return offered(0);
    int pick;
    // The draw is a position in the offer, while the comparison is between lane numbers. With
    // lanes 3 and 7 on offer and 7 current, position 1 is drawn again and position 0 gives lane 3.
    do pick = int(random.Unit() * ARENA_DRAW_SCALE) % count;
    while (offered(pick) == current);
    return offered(pick);
}

// Levels count from 0 here, as LoadLevelBank turns level 0 into the letter a. In theme 0, level 2
// still uses the first slot and level 3 the second.
int SpecularSlot(int firstSlot, int theme, int level, bool bowling)
{
    return firstSlot + (theme == 0 && !bowling && level > 2 ? 1 : 0);
}

float MENU_LOAD_GAME::Progress() const
{
    // Step 7 gives 7 / 35 = 0.2. Step numbers run on well past 35, so the upper clamp holds the
    // bar full through the rest of the samples and the build.
    float p = float(step) / float(LOAD_GAME_BAR_STEPS);
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

// Prepares for RunStep: releases the menus' pictures, models and sounds, then fixes the
// theme-dependent picture and title. The sample bank is unloaded here because LoadNextSample takes
// the bank's count as the next sound number and so has to begin with an empty bank.
void MENU_LOAD_GAME::LoadAtBlack()
{
    if (Game.type == GAME_TYPE_TIME_ATTACK)
        for (int i = 0; i < Game.players.count; ++i) Game.players[i]->SetDefaultBindings(CurrentKeyboard, Game.type);
    Game.FreeLevel();

    for (SPRITE_BANK& bank : MenuController.backgrounds) bank.Release();
    MenuController.chars.Release();
    // The creator of this screen decides whether the menus' ball models and part skins go too;
    // when the flag is false they stay loaded.
    if (freeModels) {
        for (ENTITY_BANK& bank : MenuController.xorbs) bank.Free();
        for (SPRITE_BANK& bank : MenuController.partSkins) bank.Release();
    }
    MenuController.planets.Free();

    Game.samples.Unload();
    MenuController.menuSounds.Unload();
    // The music is stopped before its data is unloaded.
    MenuController.StopMusic();
    MenuController.music.Unload();

    char file[64];
    // These two themes share one picture, and a title of -1 tells Draw to print no heading over
    // it.
    if (Game.theme == GENERIC_PICTURE_THEMES[0] || Game.theme == GENERIC_PICTURE_THEMES[1]) {
        std::snprintf(file, sizeof file, "Menus\\LoadGen.spr");
        title = -1;
    } else {
        int pictureTheme = Game.theme;
        if (Game.theme == BOWLING_THEME) {
            // A tournament's first lane was chosen at its start; each
            // further match picks its own. The rules read the same lane.
            if (Game.bowlingTournament && Game.matchIndex > 0)
                Game.level = ChooseBowlingLane(Game.arenaMode, Game.level, LoaderRandom);
            // Brought into range before it is stored as the lane, since LoadLevelBank adds it to
            // the letter a to name the file: 0..11 gives a..l.
            if (Game.level < 0 || Game.level >= BOWLING_LANES) Game.level = 0;
            Game.currentLevel.bowling.lane = Game.level;
            pictureTheme = Game.LookTheme();
        }
        // File numbers start at 1 while themes start at 0: theme 2 loads Load3.spr and shows text
        // 66.
        std::snprintf(file, sizeof file, "Menus\\Load%d.spr", pictureTheme + 1);
        title = pictureTheme + TITLE_TEXT_BASE;
    }
    step = 0;
    // The old picture goes first, as the same bank is filled again.
    picture.Release();
    LoadSpriteBankWith(picture, file, 1);
}

void MENU_LOAD_GAME::Update(bool isActive, float dt)
{
    (void)dt;
    // During a fade nothing is loaded. Step 0 means loading has not begun, so the screen is coming
    // in and the old music fades out; a later step means it is on its way out and music 0 fades
    // in.
    if (!isActive) {
        float progress = MenuController.GetProgress();
        if (step == 0) {
            // Past the half-way point the menu background is dropped and the screen texture
            // switched off. The build step switches that texture on again.
            if (progress > 0.5f) {
                MenuBackground = BACKGROUND_NONE;
                if (VideoCards[0]) VideoCards[0]->EnableScreenTexture(false);
            } else if (progress < 0.5f) {
                // Falls from 1 to 0 over the first half: progress 0.25 gives volume 0.5. The way
                // out mirrors it, with 0.75 giving 0.5.
                MenuController.SetMusicVolume((0.5f - progress) * 2.0f);
            }
        } else if (progress > 0.5f) {
            MenuController.PlayMusic(0, true);
            MenuController.SetMusicVolume((progress - 0.5f) * 2.0f);
        }
        return;
    }
    step = RunStep(step);
}

// Does the work of one step and returns the next, normally s + 1. The exceptions are step 18,
// which also runs the first sample step, and the end of the samples, which jumps to the particles.
// Steps without a case, such as 17 and 98, pass through the default and do nothing.
int MENU_LOAD_GAME::RunStep(int s)
{
    LEVEL& level = Game.currentLevel;
    switch (s) {
    case 0:
        // Records what is being loaded. In a tournament LoadLevelBank picks the arena later and
        // writes loadedLevel again.
        Game.loadedTheme = Game.theme;
        Game.loadedLevel = Game.level;
        break;
    case 1: LoadBall(0); break;
    case 2:
        for (int i = 1; i < BallCount(); ++i) LoadBall(i);
        break;
    // Needs the models and skins of both ball steps before it, since it points one at the other.
    case 3: SkinBalls(); break;
    case 4: LoadIfEmpty(Game.ghost.model, "Chars\\XorbRep.3df"); break;
    case 5:
        if (Game.type == GAME_TYPE_BALL_GAME) LoadIfEmpty(level.banks[LEVEL_BANK_BALL_GAME], "Levels\\Theme09\\ballstuff.3df");
        break;
    // Has to come before step 16: the level may be chosen here, and the specular slot depends on
    // it.
    case 6: LoadLevelBank(); break;
    case 7:
        if (Game.type != GAME_TYPE_BALL_GAME && Game.type != GAME_TYPE_MULTIPLAYER && Game.type != GAME_TYPE_BOWLING)
            LoadNeeding(level.banks[LEVEL_BANK_GOAL], "Game\\Goal.3df", GoalBankModels);
        break;
    case 8:
        LoadWanting(level.banks[LEVEL_BANK_PICKUPS], "Game\\Pickups.3df", PICKUP_MODELS,
                    "those pickups keep the level's markers");
        break;
    case 9:
        // The range test comes before the shift, which is undefined for a negative theme.
        if (!Game.multiplayer && Game.theme >= 0 && Game.theme < 8 && (FLARE_THEMES_MASK >> Game.theme & 1))
            level.lensFlare.Load(Game.theme);
        break;
    case 10: LoadIfEmpty(Game.sprites[GAME_SPRITES_OVERLAYS], "Game\\Overlays.spr", OVERLAY_SPRITES_USED); break;
    case 11: LoadOptionalIfEmpty(Game.sprites[GAME_SPRITES_SWAVE], "Game\\SWave.spr", 1); break;
    case 12: LoadIfEmpty(Game.sprites[GAME_SPRITES_EFFECT], "Game\\Effect.spr", EFFECT_SPRITES_USED); break;
    case 13: LoadOptionalIfEmpty(Game.sprites[GAME_SPRITES_EXPLODE], "Game\\Explode.spr", 1); break;
    case 14:
        if (Game.IsBowling()) LoadNeeding(level.banks[LEVEL_BANK_PINS], "Game\\bpin.3df", PinModels);
        break;
    case 15:
        LoadOptionalIfEmpty(Game.sprites[GAME_SPRITES_WEATHER], "Game\\weather.spr", WEATHER_SPRITES_USED);
        LoadOptionalIfEmpty(Game.sprites[GAME_SPRITES_LIGHTNING], "Game\\Lightning.spr", LIGHTNING_SPRITES_USED);
        break;
    case 16: LoadSpecularMap(); break;
    case 18:
        LoadIfEmpty(Game.sprites[GAME_SPRITES_SHADOWS], "Game\\Shadows.spr", SHADOW_SPRITES_USED);
        // Loads sample 0 in the same frame and returns 20, so step 19 does not get a frame of its
        // own.
        return RunStep(LOAD_GAME_FIRST_SAMPLE_STEP);
    case LOAD_GAME_PARTICLES_STEP: Game.particles.Load(); break;
    case LOAD_GAME_BUILD_STEP:
        // Both maps must be in place before the level is built; -1 marks a texture that was not
        // found.
        if (EnvironmentMapTexture == -1) FatalError("No environment map");
        if (SpecularMapTexture == -1) FatalError("No specular map");
        if (VideoCards[0]) VideoCards[0]->EnableScreenTexture(true);
        Game.LoadLevel();
        break;
    // Returns 101 like any other step. Loading() has already turned false by then, as the build
    // step returned 100.
    case LOAD_GAME_PLAY_STEP: MenuController.Replace(new MENU_PLAY_GAME(), FADE_BLACK); break;
    default:
        // Step s loads sample s - 19. A single-view game loads sample 32 at step 51, finds the
        // table's end at step 52, creates the buffers once and goes on to 97. The end must be met
        // by step 96, so a table may hold at most 77 samples.
        if (s >= LOAD_GAME_FIRST_SAMPLE_STEP && s < LOAD_GAME_PARTICLES_STEP && !LoadNextSample()) {
            Game.samples.CreateBuffers();
            return LOAD_GAME_PARTICLES_STEP;
        }
        break;
    }
    return s + 1;
}

void MENU_LOAD_GAME::LoadBall(int index)
{
    if (index >= Game.players.count || index >= GAME_PLAYERS) return;
    const PLAYER& player = *Game.players[index];
    ENTITY_BANK& model = Game.ballBanks[index];
    // A model that is still loaded keeps its skins and ring too, so changed parts show only after
    // this bank has been freed.
    if (!Empty(model)) return;
    char file[64];
    int skins[PART_SKIN_BANKS] = {};
    if (SplitScreenType()) {
        std::snprintf(file, sizeof file, "Chars\\XorbN%02d.3df", SPLIT_SCREEN_MODEL);
        for (int part = FIRST_SKINNED_PART; part < PART_SKIN_BANKS; ++part)
            skins[part] = SplitScreenSkins[index < GAME_PLAYERS ? index : 0][part - FIRST_SKINNED_PART];
    } else {
        // A player without a valid profile number gets the parts of profile 0.
        int profile = player.profile >= 0 && player.profile < SAVE_PROFILES ? player.profile : 0;
        const PROFILE& saved = SaveData.profiles[profile];
        // Part 0 picks the model file itself; the parts after it pick skins for that model.
        std::snprintf(file, sizeof file, "Chars\\Xorb%02d.3df", saved.parts[0]);
        for (int part = FIRST_SKINNED_PART; part < PART_SKIN_BANKS; ++part) skins[part] = saved.parts[part];
    }
    LoadModelBank(model, file);
    // The ball is put into the physics world at every check point: a bank
    // whose first entity cannot be a body (an empty or zeroed file) is
    // refused here instead.
    if (!HoldsABall(model)) model.Corrupt();
    for (int part = FIRST_SKINNED_PART; part < PART_SKIN_BANKS; ++part) {
        SPRITE_BANK& skin = Game.ballSkins[index][part];
        std::snprintf(file, sizeof file, SkinFiles[part], skins[part]);
        // The skins are separate banks and may still be filled when the model is not, so they are
        // released before loading.
        skin.Release();
        LoadSpriteBank(skin, file);
    }
    LoadWanting(Game.ringBanks[index], "Chars\\XorbRing.3df", RingModels, "the balls roll without their ring");
}

// Points the skinned parts of the ball models at the first texture of their skin banks. Banks
// without textures are passed over, which covers players whose ball was not loaded.
void MENU_LOAD_GAME::SkinBalls()
{
    for (int i = 0; i < Game.players.count && i < GAME_PLAYERS; ++i) {
        for (int part = FIRST_SKINNED_PART; part < PART_SKIN_BANKS; ++part) {
            const SPRITE_BANK& skin = Game.ballSkins[i][part];
            if (skin.HasTextures()) SetPartTexture(Game.ballBanks[i], part, skin.textureBase);
        }
    }
}

void MENU_LOAD_GAME::LoadLevelBank()
{
    char file[64];
    if (Game.IsBowling()) {
        std::snprintf(file, sizeof file, "Levels\\Theme11\\Theme11%c.3df", 'a' + Game.level);
    } else {
        if (Game.tournament) {
            int count = Game.type == GAME_TYPE_MULTIPLAYER ? MULTIPLAYER_ARENAS : OTHER_ARENAS;
            // Drawn here and not at black, because the loading picture depends on the theme alone
            // outside bowling. The new level goes back into Game.level, so the next match draws
            // relative to it.
            Game.level = ChooseArena(Game.arenaMode, Game.level, count, LoaderRandom);
            // The draw picks the settings of the level that was chosen.
            Game.loadedLevel = Game.level;
        }
        // Theme 3 with level 2 gives Levels\Theme04\Theme04c.3df.
        std::snprintf(file, sizeof file, "Levels\\Theme%02d\\Theme%02d%c.3df", Game.theme + 1, Game.theme + 1,
                      'a' + Game.level);
    }
    ENTITY_BANK& bank = Game.currentLevel.banks[LEVEL_BANK_LEVEL];
    // Freed without an emptiness test, unlike the shared banks, because the file differs from
    // level to level.
    bank.Free();
    LoadModelBank(bank, file);
    // Each split-screen player starts at a start position of its own.
    int needed = Game.multiplayer ? std::max(int(Game.playerCount), 1) : 1;
    int starts = LevelStarts(bank);
    // The number of starts found is also the first player left without one, counting from 0: two
    // starts for four players reports player 2.
    if (starts < needed) FatalError("ENTITY_BANK::Load(%s) - no %s for player %d", file, LEVEL_START_NAME, starts);
}

void MENU_LOAD_GAME::LoadSpecularMap()
{
    // With the bank still filled, SpecularMapTexture keeps its earlier value too.
    if (!Empty(Game.specularMap)) return;
    int t = Game.IsBowling() ? Game.LookTheme() : (Game.multiplayer ? SPLIT_SCREEN_SPECULAR_THEME : Game.theme);
    char file[64];
    std::snprintf(file, sizeof file, "Game\\spec0%d.spr", t + 1);
    LoadSpriteBank(Game.specularMap, file);
    const SPRITE_BANK& bank = Game.specularMap;
    // Asked for with a first slot of 0 so that the result can be checked against the bank's own
    // texture count; the bank's base is added only after that check.
    int slot = SpecularSlot(0, t, Game.level, Game.IsBowling());
    if (!bank.HasTextures() || slot >= bank.textureCount)
        FatalError("No specular map in %s: %d textures, %d needed", file, bank.HasTextures() ? int(bank.textureCount) : 0,
                   slot + 1);
    SpecularMapTexture = bank.textureBase + slot;
}

// The bank's count serves as the next sound number, so the files must go in strictly in table
// order with nothing else added between them.
bool MENU_LOAD_GAME::LoadNextSample()
{
    const char* file = GameSampleFile(Game.samples.samples.count, Game.multiplayer != 0, Game.IsBowling());
    if (!file) return false;
    Game.samples.Load(file, 0);
    return true;
}

void MENU_LOAD_GAME::Draw()
{
    DrawLoadingPicture(picture);
    // The heading is left out when there is no title or the font has no sprites; the picture, text
    // and bar are drawn either way.
    if (title != -1 && MenuController.fonts[FONT_30].spriteCount > 0) {
        CurrentFontSize = 1;
        MenuController.fonts[FONT_30].PrintId(VECTOR2(ScreenWidth / 2, TITLE_Y), title, LOADING_PICTURE_LAYER - 1,
                                              FONT_ALIGN_CENTRE | FONT_ALIGN_MIDDLE, COLOUR_ARGB(0xFFFFFFFFu),
                                              VECTOR2(1, 1), 0.0f, FONT_NO_CLIP, FONT_NO_CLIP);
    }
    DrawLoadingText();
    DrawLoadingBar(Progress());
}
