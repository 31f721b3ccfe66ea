#pragma once
// The game object: the one GAME that runs a level. The front end writes what
// is to be played into it (type, theme, level, match settings) and pushes the
// game loader, which loads the files and calls LoadLevel; while the play
// screen is on top the main loop drives Update and Draw; the loaders free the
// level at black. It owns the players, the level, the ghost, the game sprite
// banks and sample bank, the effect and projectile pools and the in-game
// overlays, and it receives every physics contact through CollisionCallback.
#include "audio/SampleBank.h"
#include "core/Containers.h"
#include "game/fx/Particles.h"
#include "game/defs/CollisionKinds.h"
#include "game/replay/Ghost.h"
#include "game/defs/GameSounds.h"
#include "game/defs/GameTypes.h"
#include "game/defs/HudMessages.h"
#include "game/play/SaveFlow.h"
#include "game/play/Hud.h"
#include "game/level/Level.h"
#include "game/player/PlayerHost.h"
#include "game/player/Weapons.h"
#include "game/play/PauseMenu.h"
#include "game/play/LevelResults.h"
#include "game/play/MatchResults.h"
#include "game/play/RecordResults.h"
#include "render/model/EntityBank.h"
#include "render/View.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

class INSTANCE;
class MENU;
class PLAYER;
class SOUND3D;
struct PHYSICS_CONTACT;

constexpr int GAME_PLAYERS = 4;
// The battle's match minutes that mean no time limit.
constexpr int32_t NO_MATCH_LIMIT = 21;
// A ball's part-skin banks, by part (the shell has none).
constexpr int BALL_SKIN_BANKS = 5;
constexpr int GAME_SPRITE_BANKS = 7;
// The game sprite banks, by the file the loader reads into each.
enum : int {
    GAME_SPRITES_OVERLAYS = 0,  // "Game\\Overlays.spr"
    GAME_SPRITES_SWAVE = 1,     // "Game\\SWave.spr"
    GAME_SPRITES_EFFECT = 2,    // "Game\\Effect.spr"
    GAME_SPRITES_EXPLODE = 3,   // "Game\\Explode.spr"
    GAME_SPRITES_WEATHER = 4,   // "Game\\weather.spr"
    GAME_SPRITES_LIGHTNING = 5, // "Game\\Lightning.spr"
    GAME_SPRITES_SHADOWS = 6,   // "Game\\Shadows.spr"
};

// A player's view of a split-screen match: the window and screen rectangle
// (the whole picture the camera sees), the viewport (the part of the screen
// it is drawn into) and the player's HUD rectangle, for playerCount players.
struct SPLIT_VIEW_RECTS {
    RECTANGLE window;
    RECTANGLE viewport;
    RECTANGLE hud;
};
SPLIT_VIEW_RECTS SplitViewRects(int player, int playerCount, float width, float height);

// No two players of a single-view game share a profile: walking the players
// in order, one whose profile is taken gets the lowest free one.
void GiveDistinctProfiles(ARRAY<PLAYER*>& players);

// The attract run ends when the recorded run's playback reaches this sample;
// a recorded run with fewer cannot end it.
constexpr int ATTRACT_LAST_SAMPLE = 1224;
// A recorded run made on the attract run's level starts this near the
// level's first start position.
constexpr float ATTRACT_START_REACH = 10.0f;

// The bowling lanes' themes, by lane number.
constexpr int BOWLING_LANE_THEMES = 12;
extern const int32_t BowlingLaneThemes[BOWLING_LANE_THEMES];

class GAME {
public:
    GAME();
    ~GAME();
    GAME(const GAME&) = delete;
    GAME& operator=(const GAME&) = delete;

    // What the front end sets back to its defaults.
    void Reset();
    void CreatePlayers(int n);

    // The level's files are loaded: builds it, sets up the players and the
    // views, starts the music and the level.
    void LoadLevel();
    // At load, after a restart and between hot-seat turns.
    void StartLevel();
    // Safe when nothing is loaded.
    void FreeLevel();
    // The program's shut-down: the level, the players and everything the
    // loader keeps across levels (sounds, rings, the specular map).
    void Shutdown();
    void SetState(int s);

    // One frame of a level and its drawing, from the play screen.
    void Update(float dt);
    void Draw();

    // Whether the title may start the attract run: false once the recorded
    // run was refused, or when the file is refused now (RecordedRunFault;
    // one line on stderr naming the file).
    bool AttractRunUsable();

    // The player whose ball is instance; fatal when none.
    PLAYER* GetPlayer(const INSTANCE* instance) const;
    // -1 means slot 0.
    PLAYER* GetPlayerByIndex(int i) const;
    int PlayerCount() const { return players.count; }

    // Sample index of the game sample bank at volume times the effects
    // volume; the channel or -1 (no effects volume, empty bank).
    int PlaySound(int index, float volume, bool loop);
    // Null under the same conditions as PlaySound.
    SOUND3D* AddPositionedSound(int index, float volume, bool loop);

    void ToggleMouseControl();
    void PauseSounds(bool pause);
    bool IsPaused() const { return soundsPaused != 0; }

    // The physics world's contact callback: hands the report to the owner
    // of the instance's collision kind.
    static void CollisionCallback(INSTANCE* instance, int part, INSTANCE* other, int otherPart,
                                  PHYSICS_CONTACT* contact);

    bool IsBowling() const { return type == GAME_TYPE_BOWLING; }
    bool IsSplitScreen() const { return multiplayer != 0; }
    // The battle ends on a player's kills reaching targetScore: played to a
    // target, or to a time limit of none.
    bool BattleToKills() const
    {
        return type == GAME_TYPE_MULTIPLAYER && (scoreMode != 0 || matchMinutes == NO_MATCH_LIMIT);
    }
    // The theme whose look and files a bowling lane borrows, else the theme.
    int LookTheme() const;

    int32_t type = GAME_TYPE_LEVEL_SELECT;
    int32_t theme = 0; // 0-based
    int32_t level = 0; // 0-based
    // The front end's cursors and the values kept for the play-again
    // question (written and read by its screens).
    int32_t arcadeRow = 0;
    int32_t arcadeColumn = 0;
    int32_t savedTheme = 0;
    int32_t savedLevel = 0;
    // What the loader loaded last (the draw picks the level's settings).
    int32_t loadedTheme = 0;
    int32_t loadedLevel = 0;

    int32_t scoreMode = 0; // 0: play to the time limit
    int32_t targetScore = 1;
    int32_t matchMinutes = 3; // NO_MATCH_LIMIT: no time limit in type 7
    int32_t goalsToWin = 3;
    int32_t matchIndex = 0;
    int32_t matchCount = 0;
    int32_t arenaMode = 0; // tournament: the arena or lane, -1 random, -2 next

    uint8_t multiplayer = 0;
    int32_t playerCount = 0;
    uint8_t tournament = 0;
    uint8_t bowlingTournament = 0;
    uint8_t timeUp = 0;
    uint8_t matchDecided = 0;

    ARRAY<VIEW*> views; // the players' views, then one full-screen view
    LEVEL currentLevel;

    float endTimer = 0.0f; // seconds in states 3 and 4
    int32_t endCounter = 0;

    ARRAY<PLAYER*> players;
    // What the loader loads for each player's ball: its model, the bank of
    // "XorbRing" and the part skins. The players point at them.
    ENTITY_BANK ballBanks[GAME_PLAYERS];
    ENTITY_BANK ringBanks[GAME_PLAYERS];
    SPRITE_BANK ballSkins[GAME_PLAYERS][BALL_SKIN_BANKS];
    HUD huds[GAME_PLAYERS];
    GHOST ghost;
    SPRITE_BANK sprites[GAME_SPRITE_BANKS];
    SPRITE_BANK specularMap; // "Game\\spec0%d.spr"
    PARTICLE_MANAGER particles;
    WEAPONS weapons;

    int32_t currentPlayer = 0;
    uint8_t attract = 0;
    // The recorded run cannot drive the attract run's level: the title
    // plays none.
    uint8_t attractRefused = 0;

    PAUSE_MENU pauseMenu;
    MATCH_RESULTS matchResults;
    LEVEL_RESULTS levelResults;
    RECORD_RESULTS recordResults;

    int32_t state = GAME_STATE_INTRO;
    int32_t outcome = 0;
    float stateTimer = 0.0f;
    uint8_t soundsPaused = 0;
    SAMPLE_BANK samples;
    MENU_SAVE saveFlow{SAVE_FLOW_GAME};
    // Whether the current career theme had all six levels done when the
    // level started: its completion is announced only the first time.
    bool themeCompleteAtStart = false;
    uint8_t mouseControl = 0;

    // Reads the recorded run for the attract run, or refuses it (see
    // AttractRunUsable) and leaves the playback invalid, which ends the run.
    void StartAttractRun();
    void RefuseAttractRun(const char* fault);

    // The slow-frame watch of the frame update.
    bool slowWatch = false;
    int32_t framesSinceLoad = 0;
    int32_t slowFrames = 0;
};

extern GAME Game;

// The screen that loads the menus whenever play returns to them. The menu
// loader belongs to the front end above the game, which installs it when it
// is linked in; NewMenuLoader fails with "GAME: no menu loader" without one.
extern MENU* (*MenuLoaderFactory)();
MENU* NewMenuLoader();

// What the players see of the game object.
PLAYER_HOST& GamePlayerHost();
// What the bowling rules see of the game object.
BOWLING_HOST& GameBowlingHost();
// The bowler: the current player (player 0 while that is -1); null when
// there is none.
PLAYER* GameBowler();
// Makes the game object the host of the level's objects and ball game.
void InstallGameObjectHost();
// At start-up: no time-attack series, every level's table empty; the
// game's multiplayer flag and the players' active flags cleared and player
// 0's wins back to 0.
void ResetTimeAttack();
// What a gate switched off by the ball announces (the gates' callback).
void AnnounceGate(void* context);
