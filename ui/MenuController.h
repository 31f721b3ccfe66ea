#pragma once
// The stack of screens. The main loop updates and draws it once a frame;
// it owns every screen it holds, runs one transition at a time between the
// screen that leaves and the one that arrives, gives each of the two its own
// view (so that slides and cross-fades move whole screens), and keeps what
// all menus share: background pictures, the menu sprite bank, the fonts, the
// menu sounds and the menu music.
#include "audio/SampleBank.h"
#include "ui/GameFont.h"
#include "ui/Menu.h"
#include "render/Camera.h"
#include "render/View.h"
#include "render/model/EntityBank.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

class LISTENER;

constexpr int MENU_STACK_SIZE = 99;
constexpr int32_t BLACK_COUNTDOWN_IDLE = 0x7fffffff;
// A LoadMusic second track of this value loads nothing.
constexpr int NO_SECOND_TRACK = 0x7fff;

// MenuBackground: what the background view shows under the screens.
constexpr int32_t BACKGROUND_NONE = -1;
constexpr int32_t BACKGROUND_GRADIENT = -2; // a grey gradient over black
constexpr int BACKGROUND_BANKS = 4;          // 0..3: one of the background banks

// The menu fonts, named after their files ("Menus\\Font15.spr" ...).
enum : int {
    FONT_15 = 0,
    FONT_15B = 1,
    FONT_30 = 2,
    FONT_30B = 3,
    FONT_60 = 4,
    MENU_FONTS = 6, // the sixth is never loaded
};

// The XOrb part skins, by the part table {"Shell", "Bodywork", "Hatch",
// "Trim", "Light"} (the shell has no bank).
constexpr int PART_SKIN_BANKS = 5;
extern const char* const PartNames[PART_SKIN_BANKS];
// Banks 0..3 hold "Chars\\XorbN%02d.3df" 1..4, 4..11 "Chars\\Xorb%02d.3df"
// 5..12, bank 12 "Chars\\Xorb13.3df"; bank 13 is never loaded.
constexpr int XORB_MODEL_BANKS = 14;

// The menu sounds, in load order.
enum : int {
    MENU_SOUND_ACCEPT = 0,
    MENU_SOUND_BACK = 1,
    MENU_SOUND_MOVE = 2,
    MENU_SOUND_TOGGLE = 3,
    MENU_SOUND_BUY = 4,
};

constexpr int MUSIC_TRACKS = 15;
// The music table: a level plays entry theme + 2.
extern const char* const MusicTracks[MUSIC_TRACKS];
extern const char* const MenuSounds[5];

// Every material of the XOrb model bank of the part (its name begins with
// the part's name, at most 7 characters compared, any case) shows texture
// slot in its first stage.
void SetPartTexture(const ENTITY_BANK& bank, int part, int slot);

class MENU_CONTROLLER {
public:
    MENU_CONTROLLER() = default;
    MENU_CONTROLLER(const MENU_CONTROLLER&) = delete;
    MENU_CONTROLLER& operator=(const MENU_CONTROLLER&) = delete;

    // The views on card 0, no leaving screen, no background, no music, and
    // the listener the game draw places at its camera.
    void Init();
    // Every screen deactivated and deleted, every bank released or freed,
    // the menu sounds and the music unloaded, the listener removed.
    void Shutdown();

    // With a transition (fade not FADE_NONE) and no screen leaving yet, the
    // covered top becomes the leaving screen; it stays on the stack.
    void Push(MENU* menu, int fade);
    // Takes the top off as the leaving screen (deleted when its transition
    // ends) and n - 1 further screens at once. While a screen is still
    // leaving the top stays; only the further n - 1 go.
    void Pop(int n, int fade);
    void Back(int fade) { Pop(1, fade); }
    // The top leaves (deleted when its transition ends) and menu takes its
    // place; the transition starts when menu is first updated.
    void Replace(MENU* menu, int fade);
    // Back to the two bottom screens (title and main menu) with the menu
    // loader given pushed over them.
    void ReturnToMenus(MENU* loader, int fade);
    // A transition of the top screen alone (the play screen fading in
    // again behind a question).
    void StartFade(int fade);

    void Update(float dt);
    void Draw();

    // What the screen being updated or drawn sees of the transition.
    bool IsTopVisible() const;
    bool IsOutgoingVisible() const;
    float GetFadeAlpha() const;

    // Menu sound index once at the effects volume; the channel or -1 (no
    // sound volume, nothing loaded).
    int PlaySound(int index);
    // Stops the music and loads table entries first (and second, unless it
    // is NO_SECOND_TRACK) streamed. A track that cannot be played (missing,
    // larger than its reader addresses, damaged) is left out and said once a
    // run on stderr, naming the file and why. The music bank's sample 0 is
    // then the first track loaded.
    void LoadMusic(int first, int second);
    // Only when no music plays, the index is loaded and the music volume is
    // above 0.
    void PlayMusic(int index, bool loop);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    // level (0..1) times the music volume option.
    void SetMusicVolume(float level);

    // The number of skins of a part (the textures of its skin bank) when
    // the XOrb model bank has a material of that part (its name begins with
    // the part's name, at most 7 characters compared, any case), else 0.
    int GetSkinCount(const ENTITY_BANK& bank, int part) const;
    // Every such material's first texture stage shows the part's skin.
    void SetPartSkin(const ENTITY_BANK& bank, int part, int skin);

    // Loads a background bank. A bank that holds other than 0, 1 or 6
    // sprites cannot be drawn: fatal here, when it loads, rather than in the
    // middle of a frame.
    void LoadBackground(int bank, const char* file);

    MENU* Top() const { return count > 0 ? stack[count - 1] : nullptr; }
    // A loading screen is the top, no screen is leaving and it still has
    // items to load, or a black transition holds full black while the
    // screens free and load: the frame need not wait out the frame cap.
    bool Loading() const;
    int Count() const { return count; }
    MENU* Outgoing() const { return outgoing; }
    bool DeletesOutgoing() const { return deleteOutgoing; }
    int GetFadeType() const { return fadeType; }
    float GetProgress() const { return progress; }
    int32_t GetBlackCountdown() const { return blackCountdown; }

    SPRITE_BANK backgrounds[BACKGROUND_BANKS];
    SPRITE_BANK menuSprites;   // "Menus\\Menus.spr": arrows, buttons, frames
    SPRITE_BANK envMap;        // "Menus\\EnvMap.spr"
    SPRITE_BANK partSkins[PART_SKIN_BANKS];
    SPRITE_BANK loadPictures;  // "Menus\\Load.spr"
    SPRITE_BANK memCard;       // "Menus\\MemCard.spr"
    SAMPLE_BANK menuSounds;
    SAMPLE_BANK music;
    SPRITE_BANK chars;         // "Menus\\Chars.spr"
    GAME_FONT fonts[MENU_FONTS];
    ENTITY_BANK planets;       // "Game\\Planets.3df", for the career map
    ENTITY_BANK xorbs[XORB_MODEL_BANKS];
    ENTITY_BANK charModels;    // "Chars\\Chars.3df"
    ENTITY_BANK spareModels;   // nothing loads it

    int32_t musicChannel = -1;
    float musicLevel = 1.0f;
    int32_t updatingOutgoing = 0; // 1 while the leaving screen is updated or drawn
    float clockA = 0.0f;          // restarts on every Push, Pop and Replace
    float clockB = 0.0f;
    LISTENER* listener = nullptr;

    VIEW incomingView;
    VIEW outgoingView;
    VIEW backgroundView;
    VIEW overlayView;
    CAMERA cameras[2];

private:
    void AdvanceFade(float dt);
    void EndFade();
    void SetScreenRects(float incomingX, float outgoingX);
    void DrawBackground();
    void DrawScreen(MENU* menu, VIEW& view, int leaving);
    float DrawDistance() const;
    void LoadTrack(int track);
    // Takes the top off, deactivates and deletes it at once.
    void DeleteTop();

    bool deleteOutgoing = false;
    MENU* outgoing = nullptr;
    int32_t count = 0;
    MENU* stack[MENU_STACK_SIZE] = {};
    int32_t pendingFade = FADE_NONE;
    int32_t fadeType = FADE_NONE;
    float progress = 0.0f;
    float speed = 0.0f;
    int32_t blackCountdown = BLACK_COUNTDOWN_IDLE;
};

extern MENU_CONTROLLER MenuController;

// What MenuBackground shows: BACKGROUND_NONE, BACKGROUND_GRADIENT or a
// background bank 0..3; screens set it.
extern int32_t MenuBackground;
// The size class of the menu font in use (0, 1 or 2), which callers set
// before they measure or print; the stack sets 0 before each screen draws.
extern int32_t CurrentFontSize;
