/*
 * Drives a level from loading to shut-down for one to several players. LoadLevel prepares players,
 * HUDs and views and then calls StartLevel, which puts the level into its intro or attract state;
 * SetState makes the later changes, and FreeLevel gives the resources back. Contacts from the
 * physics world enter through CollisionCallback and go to the owner of the instance's collision
 * kind. The global Game object is the state shared by the handlers, the sounds and the
 * split-screen views, so players must be created before a level is loaded.
 */
#include "game/play/Game.h"

#include "audio/ChannelController.h"
#include "audio/Listener.h"
#include "core/AppWindow.h"
#include "core/Memory.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/CareerProgress.h"
#include "game/save/SaveData.h"
#include "game/settings/LevelConfig.h"
#include "ui/MenuController.h"
#include "input/Controller.h"
#include "physics/PhysicsContact.h"
#include "render/Texture.h"

#include <cstdio>

GAME Game;
// Has to be set before NewMenuLoader is called, which otherwise ends in a fatal error.
MENU* (*MenuLoaderFactory)() = nullptr;

namespace {

// The owner of each collision kind takes the contacts of its instances. A
// new kind of object adds its row here; pickups have none, the player's
// handler finds them.
using CONTACT_HANDLER = void (*)(INSTANCE* instance, int part, PHYSICS_CONTACT* contact);
// Pairs a kind with its handler, so the rows may stand in any order.
struct CONTACT_ROW {
    COLLISION_KIND kind;
    CONTACT_HANDLER handler;
};
constexpr CONTACT_ROW ContactRows[] = {
    {KIND_PROP, [](INSTANCE* i, int part, PHYSICS_CONTACT* c) { Game.currentLevel.props.ImpactHandler(i, part, c); }},
    {KIND_PLAYER_BALL,
     [](INSTANCE* i, int, PHYSICS_CONTACT* c) { Game.GetPlayer(i)->ImpactHandler(&GamePlayerHost(), c); }},
    {KIND_PROJECTILE, [](INSTANCE* i, int part, PHYSICS_CONTACT* c) { Game.weapons.ImpactHandler(i, part, c); }},
    {KIND_GAME_BALL,
     [](INSTANCE* i, int part, PHYSICS_CONTACT* c) { Game.currentLevel.ballGame.ImpactHandler(i, part, c); }},
    {KIND_BOWLING_PIN,
     [](INSTANCE* i, int part, PHYSICS_CONTACT* c) { Game.currentLevel.bowling.ImpactHandler(i, part, c); }},
};

// The handlers by kind (null: the contact is nobody's).
struct CONTACT_HANDLERS {
    // Spreads the rows into an array indexed by kind; kinds without a row keep the null from the
    // member's initialiser. Being constexpr, the table is ready before any contact can arrive.
    constexpr CONTACT_HANDLERS()
    {
        for (const CONTACT_ROW& row : ContactRows) byKind[row.kind] = row.handler;
    }
    // Does no range check of its own; CollisionCallback tests the kind first.
    constexpr CONTACT_HANDLER operator[](int kind) const { return byKind[kind]; }
    CONTACT_HANDLER byKind[COLLISION_KINDS] = {};
};
constexpr CONTACT_HANDLERS ContactHandlers;

} // namespace

MENU* NewMenuLoader()
{
    if (!MenuLoaderFactory) FatalError("GAME: no menu loader");
    return MenuLoaderFactory();
}

// The theme whose look each bowling lane borrows, by lane index: lanes 0 and 1 use theme 1, lane 2
// uses theme 0. LookTheme reads it.
const int32_t BowlingLaneThemes[BOWLING_LANE_THEMES] = {1, 1, 0, 3, 2, 4, 4, 5, 6, 6, 7, 7};

namespace {

constexpr int GAME_SOUND_PRIORITY = 50;
// A positioned sound is silent beyond this distance.
constexpr float POSITIONED_SOUND_RANGE = 25.0f;
// The players' views see less close up than a view's default.
constexpr float PLAYER_VIEW_NEAR = 1.5f;
constexpr int SAVE_PROFILE_COUNT = 4;
// A level's tune is this entry of the music table past its theme.
constexpr int LEVEL_MUSIC_OFFSET = 2;
constexpr int LEVEL_TUNE = 0;

// Takes both x values and then both y values, while RECTANGLE::Set wants corner by corner;
// swapping the two orders would mix up the axes.
RECTANGLE Rect(float x0, float x1, float y0, float y1)
{
    RECTANGLE r;
    r.Set(x0, y0, x1, y1);
    return r;
}

COLOUR_ARGB OpaqueBlack()
{
    return COLOUR_ARGB(0xFF000000u);
}

} // namespace

SPLIT_VIEW_RECTS SplitViewRects(int player, int playerCount, float w, float h)
{
    SPLIT_VIEW_RECTS r;
    if (playerCount == 2) {
        // Each half shows the middle band of a full-size picture, so the
        // picture is not squeezed.
        if (player == 0) {
            // The window is as tall as the screen but shifted so that its middle falls on the
            // middle of the viewport. At h = 600 it spans -150 to 450 behind a viewport of 0 to
            // 300, both centred on 150.
            r.window = Rect(0, w, -h / 4, 3 * h / 4);
            r.viewport = Rect(0, w, 0, h / 2);
        } else {
            // The same for the lower half: at h = 600 the window spans 150 to 750 and the viewport
            // 300 to 600, both centred on 450.
            r.window = Rect(0, w, h / 4, 5 * h / 4);
            r.viewport = Rect(0, w, h / 2, h);
        }
        // The band of the full-size picture that remains visible, 150 to 450 at h = 600, the same
        // for both players.
        r.hud = Rect(0, w, h / 4, 3 * h / 4);
        return r;
    }
    // Any count other than two uses quarters: bit 0 of the player picks the column and bit 1 the
    // row. Player 2 (binary 10) gets the bottom left, and three players leave the bottom right
    // unused.
    float x0 = (player & 1) ? w / 2 : 0;
    float y0 = (player & 2) ? h / 2 : 0;
    r.window = Rect(x0, x0 + w / 2, y0, y0 + h / 2);
    r.viewport = r.window;
    r.hud = Rect(0, w, 0, h);
    return r;
}

GAME::GAME()
{
    // Set before Reset, which already works on currentLevel.
    currentLevel.bowling.host = &GameBowlingHost();
    mouseControl = 0;
    Reset();
}

// The game's shut-down frees the level before the engine goes; by the time
// the static game object is destroyed, the tables a level would give back
// to are gone.
GAME::~GAME()
{
    // The players point at the HUDs and banks declared after them, which
    // end first: the players go while those are still whole, whatever ends
    // the program.
    players.Clear();
}

// Puts the match choices back to their defaults. Players, mouse control and any loaded level's
// resources are left alone.
void GAME::Reset()
{
    currentLevel.ResetPickups();
    type = GAME_TYPE_LEVEL_SELECT;
    theme = 0;
    level = 0;
    scoreMode = 0;
    views.Clear();
    multiplayer = 0;
    tournament = 0;
    bowlingTournament = 0;
    matchMinutes = 3;
    goalsToWin = 3;
    targetScore = 1;
}

void GAME::CreatePlayers(int n)
{
    for (int i = 0; i < n; ++i) {
        PLAYER* player = players.Add(new PLAYER());
        // Taken from the list, not from i, so a further call carries on the numbering.
        int slot = players.count - 1;
        // Each player answers to its own input slot and starts on the
        // profile of the same number.
        player->number = slot;
        player->profile = slot;
        player->active = false;
        // Banks and HUDs exist for GAME_PLAYERS slots; players past that get none of them here.
        if (slot < GAME_PLAYERS) {
            player->ballBank = &ballBanks[slot];
            player->ringBank = &ringBanks[slot];
            player->hud = &huds[slot];
        }
    }
}

int GAME::LookTheme() const
{
    // A level outside the lane table falls through to the plain theme.
    if (IsBowling() && level >= 0 && level < BOWLING_LANE_THEMES) return BowlingLaneThemes[level];
    return theme;
}

// The view a level is seen through, cleared to black before the level's
// colour is known.
static VIEW* AddGameView(ARRAY<VIEW*>& views, bool clears)
{
    VIEW* view = views.Add(new VIEW());
    view->Init();
    view->SetRenderTarget(0, 0);
    // A view that does not clear also has to keep depth and colour, or it would wipe out the views
    // drawn before it.
    if (clears) view->flags |= VIEW_CLEAR_TARGET;
    else view->flags &= ~(VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH);
    view->clearColour = OpaqueBlack();
    return view;
}

// The level's clear colour: its ambient light, opaque.
static COLOUR_ARGB LevelClearColour(const GAME& game)
{
    if (!LevelConfig) return OpaqueBlack();
    // Uses the loaded theme and level, not the selected ones, which may differ while a menu is
    // choosing.
    const LEVEL_RECORD* record = game.IsBowling() ? LevelConfig->GetBowlingLane(game.loadedLevel)
                                                  : LevelConfig->GetLevel(game.loadedTheme, game.loadedLevel);
    if (!record) return OpaqueBlack();
    // Packs alpha, red, green and blue from the top byte down: 32, 64, 128 gives 0xFF204080. The
    // masks keep an oversized value out of the neighbouring channel.
    return COLOUR_ARGB(0xFF000000u | uint32_t(record->ambientRed & 0xFF) << 16 |
                       uint32_t(record->ambientGreen & 0xFF) << 8 | uint32_t(record->ambientBlue & 0xFF));
}

// Earlier players have first claim on a profile; a repeated or out-of-range one is replaced by the
// lowest unused. Profiles 2, 2, 0 become 2, 0, 1: the second player takes 0, so the third has to
// move on to 1. Once all four are used, further players keep the number they had.
void GiveDistinctProfiles(ARRAY<PLAYER*>& players)
{
    bool used[SAVE_PROFILE_COUNT] = {};
    for (int i = 0; i < players.count; ++i) {
        PLAYER* player = players[i];
        int p = player->profile;
        if (p >= 0 && p < SAVE_PROFILE_COUNT && !used[p]) {
            used[p] = true;
            continue;
        }
        for (int free = 0; free < SAVE_PROFILE_COUNT; ++free) {
            if (used[free]) continue;
            player->profile = free;
            used[free] = true;
            break;
        }
    }
}

// Passes on Game.theme and Game.level, so both must be chosen before the call.
void ResetTimeAttack()
{
    Game.multiplayer = 0;
    for (int i = 0; i < TIME_ATTACK_RUNNERS && i < Game.players.count; ++i) Game.players[i]->active = false;
    if (Game.players.count > 0) Game.players[0]->wins = 0;
    TimeAttack.Reset(Game.theme, Game.level);
}

void GAME::LoadLevel()
{
    framesSinceLoad = 0;
    slowFrames = 0;
    slowWatch = true;
    InstallGameObjectHost();
    currentLevel.Init();
    weapons.Load(&GamePlayerHost(), multiplayer && SaveData.weapons);
    views.Clear();
    // Everyone starts inactive; the branches below switch on those who take part.
    for (int i = 0; i < players.count; ++i) players[i]->active = false;

    RECTANGLE screen = Rect(0, ScreenWidth, 0, ScreenHeight);
    if (!multiplayer) {
        if (players.count > 0) players[0]->active = true;
        // In these two games the players take turns, so all of them are prepared although only the
        // first starts active.
        bool hotSeat = type == GAME_TYPE_TIME_ATTACK || type == GAME_TYPE_BOWLING;
        for (int i = 0; i < players.count; ++i) {
            if (i > 0 && !hotSeat) continue;
            PLAYER* player = players[i];
            player->number = i;
            if (i < GAME_PLAYERS) huds[i].Init(screen, player);
            player->InitLevel(&GamePlayerHost());
            player->SetDefaultBindings(CurrentKeyboard, type);
        }
        // Runs after all players are set up. The multiplayer branch needs no such pass, since it
        // gives each player the profile of its own index.
        GiveDistinctProfiles(players);
        AddGameView(views, true);
    } else {
        // Limited by the chosen count, the existing players and the HUDs, so that every index
        // below stays inside its array.
        int n = playerCount < players.count ? playerCount : players.count;
        if (n > GAME_PLAYERS) n = GAME_PLAYERS;
        for (int i = 0; i < n; ++i) {
            PLAYER* player = players[i];
            player->number = i;
            player->profile = i;
            player->InitLevel(&GamePlayerHost());
            player->active = true;
            // The default bindings go to the first player alone, so the others do not answer to
            // the same keys.
            if (i == 0) player->SetDefaultBindings(CurrentKeyboard, type);
            VIEW* view = AddGameView(views, true);
            view->nearClip = PLAYER_VIEW_NEAR;
            view->clearColour = LevelClearColour(*this);
            SPLIT_VIEW_RECTS rects = SplitViewRects(i, n, ScreenWidth, ScreenHeight);
            view->SetWindow(rects.window);
            view->SetScreenRect(rects.window);
            view->SetViewport(rects.viewport);
            huds[i].Init(rects.hud, player);
        }
        AddGameView(views, false); // draws over the players' views
    }

    // The single view, or in multiplayer the one laid over the split; both branches add it last,
    // and it covers the whole screen.
    VIEW* last = views[views.count - 1];
    last->nearClip = PLAYER_VIEW_NEAR;
    last->clearColour = LevelClearColour(*this);
    last->SetWindow(screen);
    last->SetScreenRect(screen);
    last->SetViewport(screen);

    // A menu screen with a scene of its own may have drawn it unlit.
    EnableLighting = true;
    ghost.AllocBuffers();
    // Goes by the look, so a bowling lane plays the tune of the theme it borrows: theme 3 is entry
    // 5. StartLevel starts the tune, so it has to be loaded first.
    MenuController.LoadMusic(LookTheme() + LEVEL_MUSIC_OFFSET, NO_SECOND_TRACK);
    StartLevel();
    matchResults.Reset();
    levelResults.Reset();
    recordResults.Reset();
    soundsPaused = 0;
}

// Begins a play of the level already loaded, without touching views or banks.
void GAME::StartLevel()
{
    if (state != GAME_STATE_INTRO) {
        state = GAME_STATE_INTRO;
        stateTimer = 0.0f;
    }
    for (int i = 0; i < players.count; ++i)
        if (players[i]->active) players[i]->PlaceAtStart(&GamePlayerHost());
    // Passing through SetState also sets the active players rolling, after they have been placed.
    if (attract) SetState(GAME_STATE_ATTRACT);

    matchResults.Close();
    currentLevel.Start();
    particles.RemoveTimed();
    weapons.Clear();
    ghost.StopPlayback();
    ghost.StopRecording();
    // Waits until the ghost has been stopped above; started earlier, the attract run would be
    // ended by StopPlayback.
    if (state == GAME_STATE_ATTRACT) StartAttractRun();

    currentLevel.bowling.rollOver = 0;
    currentLevel.bowling.gameOver = 0;
    endTimer = 0.0f;
    endCounter = 0;
    // Taken at the start, so it still holds the earlier answer if the theme is completed during
    // this play.
    themeCompleteAtStart = IsCareerThemeComplete(SaveData.GetCurrentProfile(), theme);
    timeUp = 0;
    matchDecided = 0;
    MenuController.PlayMusic(LEVEL_TUNE, true);
}

void GAME::StartAttractRun()
{
    const char* fault = nullptr;
    // A negative result is a failed load, with the reason left in `fault`.
    if (ghost.LoadRun(RECORDED_RUN_FILE, ATTRACT_LAST_SAMPLE, &fault) < 0) {
        RefuseAttractRun(fault);
        return;
    }
    // A readable run may still belong to another level; its start is compared with the level's
    // first start position. A level without start positions skips this test.
    if (currentLevel.startCount > 0 && !ghost.StartsWithin(currentLevel.startPositions[0], ATTRACT_START_REACH)) {
        ghost.playbackValid = 0;
        RefuseAttractRun("a run of another level (it starts away from the level's start)");
    }
}

void GAME::RefuseAttractRun(const char* fault)
{
    // The flag limits the message to one, however often a run is refused.
    if (!attractRefused) {
        std::fprintf(stderr, "%s: %s; the title plays no attract run\n", RECORDED_RUN_FILE, fault);
        std::fflush(stderr);
    }
    attractRefused = 1;
}

bool GAME::AttractRunUsable()
{
    if (attractRefused) return false;
    // The file is checked on each call until it fails; from then on the flag answers without
    // reading it.
    if (const char* fault = RecordedRunFileFault(RECORDED_RUN_FILE, ATTRACT_LAST_SAMPLE)) RefuseAttractRun(fault);
    return !attractRefused;
}

void GAME::FreeLevel()
{
    // Players let go first, while the banks and skins they point at are still filled.
    for (int i = 0; i < players.count; ++i) players[i]->Release();
    // The balls' models and skins go with their players; the ring stays.
    for (int i = 0; i < GAME_PLAYERS; ++i) {
        ballBanks[i].Free();
        for (SPRITE_BANK& skin : ballSkins[i]) skin.Release();
    }
    views.Clear();
    // The projectiles' bodies go before the level's world does.
    weapons.Free();
    currentLevel.Free();
    ghost.Free();
    for (SPRITE_BANK& bank : sprites) bank.Release();
    particles.Clear();
    matchResults.Free();
    levelResults.Free();
    recordResults.Free();
    MenuController.StopMusic();
}

void GAME::Shutdown()
{
    // FreeLevel still calls Release on each player, so the players can be deleted only after it.
    FreeLevel();
    players.Clear();
    samples.Unload();
    specularMap.Release();
    // FreeLevel leaves the ring models loaded from level to level; they are freed here.
    for (ENTITY_BANK& bank : ringBanks) bank.Free();
}

void GAME::SetState(int s)
{
    // Asking for the current state again does nothing, so stateTimer keeps running.
    if (s == state) return;
    if (s == GAME_STATE_ATTRACT || s == GAME_STATE_PLAY) {
        for (int i = 0; i < players.count; ++i)
            if (players[i]->active) players[i]->SetAnimState(&GamePlayerHost(), PLAYER_ROLLING);
        // While attract is set, a request for play becomes the attract state.
        state = attract ? GAME_STATE_ATTRACT : s;
    } else if (s == GAME_STATE_PLAY_REQUESTED) {
        // Attract and multiplayer games skip the waiting state and go straight to play.
        if (attract || multiplayer) {
            SetState(GAME_STATE_PLAY);
            // Needed because the nested call stores GAME_STATE_ATTRACT while attract is set; this
            // makes it play in both cases.
            state = GAME_STATE_PLAY;
        } else {
            for (int i = 0; i < players.count; ++i)
                if (players[i]->active) players[i]->SetAnimState(&GamePlayerHost(), PLAYER_ROLLING);
            state = GAME_STATE_PLAY_REQUESTED;
        }
    } else {
        state = s;
    }
    stateTimer = 0.0f;
}

// Matches by address: the instance has to be the ball member of one of the players. No match is
// fatal, so the contact handler can use the result without a null test.
PLAYER* GAME::GetPlayer(const INSTANCE* instance) const
{
    for (int i = 0; i < players.count; ++i)
        if (&players[i]->ball == instance) return players[i];
    FatalError("GAME::GetPlayer, Unable to locate player");
}

PLAYER* GAME::GetPlayerByIndex(int i) const
{
    // -1 stands for no particular player and is answered with the first.
    if (i == -1) i = 0;
    return players[i];
}

int GAME::PlaySound(int index, float volume, bool loop)
{
    // With effects turned off or no samples loaded, the result is the same -1 as for a sound that
    // found no channel.
    if (!(SaveData.effectsVolume > 0.0f) || samples.samples.count == 0) return -1;
    int channel = samples.Play(index, loop ? 1 : 0, GAME_SOUND_PRIORITY);
    // The caller's volume is scaled by the player's setting: 0.5 at an effects volume of 0.8 plays
    // at 0.4.
    if (channel != -1) ChannelController.SetVolume(channel, volume * SaveData.effectsVolume);
    return channel;
}

SOUND3D* GAME::AddPositionedSound(int index, float volume, bool loop)
{
    if (!(SaveData.effectsVolume > 0.0f) || samples.samples.count == 0) return nullptr;
    SOUND3D* sound = ChannelController.AddSound3D(&samples, index, loop ? 1 : 0);
    // The sound may be null, which is passed on, so callers have to test the result.
    if (sound) {
        sound->SetVolume(volume * SaveData.effectsVolume);
        sound->maxRange = POSITIONED_SOUND_RANGE;
    }
    return sound;
}

void GAME::ToggleMouseControl()
{
    mouseControl = !mouseControl;
    for (int i = 0; i < Controllers.count; ++i) {
        CONTROLLER* controller = Controllers[i];
        // The kind is checked before the cast, because only a mouse has SetExclusive.
        if (controller && controller->kind == CONTROLLER_MOUSE)
            static_cast<MOUSE*>(controller)->SetExclusive(mouseControl != 0);
    }
}

void GAME::PauseSounds(bool pause)
{
    soundsPaused = pause ? 1 : 0;
    if (pause) MenuController.PauseMusic();
    else MenuController.ResumeMusic();
    for (int i = 0; i < players.count; ++i) {
        // These loops belong to the players; -1 marks one that is not playing.
        for (int channel : {players[i]->rollingChannel, players[i]->airBrakeChannel}) {
            if (channel == -1) continue;
            if (pause) ChannelController.Pause(channel);
            else ChannelController.Resume(channel);
        }
    }
    // The level's own loop (the fans' hum) stands still with the rest.
    const int levelChannel = currentLevel.fans.soundChannel;
    if (levelChannel != FAN_NO_CHANNEL) {
        if (pause) ChannelController.Pause(levelChannel);
        else ChannelController.Resume(levelChannel);
    }
}

void GAME::CollisionCallback(INSTANCE* instance, int part, INSTANCE* other, int otherPart,
                             PHYSICS_CONTACT* contact)
{
    // The other side reaches the handlers inside the contact record.
    (void)other;
    (void)otherPart;
    // The kind is used as an array index, so values outside the table are dropped here.
    int32_t kind = instance->collisionKind;
    if (kind < 0 || kind >= COLLISION_KINDS) return;
    // A kind without a row has a null handler and its contact is ignored, as with pickups.
    if (CONTACT_HANDLER handler = ContactHandlers[kind]) handler(instance, part, contact);
}
