// One frame of a level drawn: each view takes the level's look (clear
// colour from the ambient light, fog, draw distance, the sky, and in single
// view the glow, the motion blur and the water), the player's chase camera
// and the listener, then the level and the effects queue what they
// draw, and the overlays the game state calls for. The draw also completes
// the step from "play requested" to play.
#include "audio/Listener.h"
#include "game/level/LevelHost.h"
#include "game/play/Game.h"
#include "game/play/Hud.h"
#include "game/play/LevelLook.h"
#include "game/player/Handling.h"
#include "game/player/Player.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "render/scene/Water.h"
#include "ui/MenuController.h"

#include <cfloat>
#include <cstdio>

namespace {

constexpr int PLAY_AGAIN_TEXT = 453;

const LEVEL_RECORD* DrawnLevelRecord(const GAME& game)
{
    if (!LevelConfig) return nullptr;
    return game.IsBowling() ? LevelConfig->GetBowlingLane(game.loadedLevel)
                            : LevelConfig->GetLevel(game.loadedTheme, game.loadedLevel);
}

COLOUR_ARGB Opaque(uint32_t rgb) { return COLOUR_ARGB(0xFF000000u | (rgb & 0xFFFFFFu)); }

void SetListener(CHASE_CAMERA& camera)
{
    if (!MenuController.listener) return;
    VECTOR position, rotation;
    camera.transform.GetPos(position);
    camera.transform.GetRot(rotation); // "Unable to GetRot" for a matrix camera
    MenuController.listener->SetPosRot(position, rotation);
}

// Common steps 1 and 2: clearing, far distance, camera and listener.
void SetUpView(VIEW& view, CHASE_CAMERA& camera, const LEVEL_RECORD* record)
{
    view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
    view.clearDepth = 1.0f;
    if (record)
        view.clearColour = Opaque(uint32_t(record->ambientRed & 0xFF) << 16 |
                                  uint32_t(record->ambientGreen & 0xFF) << 8 | uint32_t(record->ambientBlue & 0xFF));
    view.fogOn = false;
    if (GameConfig) view.farClip = GameConfig->drawDistance;
    view.SetCamera(&camera);
    SetListener(camera);
}

// Step 3: fog clears to its own colour.
void ApplyFog(VIEW& view, const LEVEL_RECORD* record)
{
    if (!record || !record->fogOn) return;
    view.fogOn = true;
    view.fogStart = record->fogNear;
    view.fogEnd = record->fogFar;
    view.fogColour = Opaque(uint32_t(record->fogColour));
    view.clearColour = view.fogColour;
}

// Step 4: the level's sky fitted to the view; unlit only in the one theme
// whose sky is, and only in single view.
void ApplySky(GAME& game, const VIEW& view, const LEVEL_RECORD* record, bool singleView)
{
    INSTANCE* sky = game.currentLevel.scene.GetSky();
    if (!sky || !record) return;
    SetUpSky(*sky, view, *record, singleView && game.loadedTheme == UNLIT_SKY_THEME);
}

// The motion blur of player 0's ball in single view.
void ApplyMotionBlur(GAME& game, VIEW& view)
{
    if (!GameConfig || game.players.count == 0) return;
    float kph = game.players[0]->LinearVelocity().Length() / KPH_TO_UNITS;
    view.motionBlurRate = MotionBlurRate(view.motionBlurRate, kph, *GameConfig);
}

// In split screen a player at speed only marks the view's blur; views that
// share the screen draw none.
void MarkSplitScreenBlur(VIEW& view, PLAYER& player)
{
    if (!GameConfig) return;
    if (player.LinearVelocity().Length() / KPH_TO_UNITS > GameConfig->motionBlurMinKph)
        view.motionBlurRate = FLT_MIN;
}

// Step 4 of the single view: the water, when the level has it.
void ApplyWater(const LEVEL_RECORD* record)
{
    if (record && record->waterOn && WaterEffect) QueueWater(*WaterEffect, *record);
}

// The states whose frames show no read-out: results, the time-attack
// results, the save flow and the bowling results.
bool ShowsHud(int state)
{
    return state != GAME_STATE_RESULTS && state != GAME_STATE_TIME_ATTACK_RESULTS &&
           state != GAME_STATE_TIME_ATTACK_ALL && state != GAME_STATE_SAVE && state != GAME_STATE_BOWLING_RESULTS;
}

// The save flow shows itself once the match results have gone.
void DrawSaveFlow(GAME& game)
{
    if (game.state == GAME_STATE_SAVE && !game.matchResults.IsVisible()) game.saveFlow.Draw();
}

void DrawSingleView(GAME& game, const LEVEL_RECORD* record)
{
    VIEW& view = *game.views[0];
    PLAYER* player = game.GetPlayerByIndex(game.currentPlayer);
    SetUpView(view, player->camera, record);
    ApplyFog(view, record);
    ApplySky(game, view, record, true);
    ApplyMotionBlur(game, view);
    view.Begin();
    if (record) ApplyGlow(view, *record);
    ApplyWater(record);
    game.currentLevel.Draw();
    game.particles.Draw();
    AmbientParticles.Draw(&game.sprites[GAME_SPRITES_WEATHER], GameLevelHost().AmbientViewer());
    Bolts.Draw(&game.sprites[GAME_SPRITES_LIGHTNING]);
    view.SetCamera(&player->camera);
    player->DrawHud(player->number);
    game.ghost.Draw(game.state);
    if (game.state == GAME_STATE_PLAY_REQUESTED) game.SetState(GAME_STATE_PLAY); // no HUD this frame
    else if (ShowsHud(game.state) && player->hud) player->hud->Draw();
    game.matchResults.Draw(0);
    game.levelResults.Draw();
    game.recordResults.Draw();
    DrawSaveFlow(game);
    game.pauseMenu.Draw(0);
    view.Render(true);
    if (player->hud) player->hud->SetupView();
}

// A quarter's window shrinks the view's 2D layer by its own size on top of
// the viewport's shrink, which would leave the read-out, the messages and the
// stunt panels, laid out over the whole screen, at a quarter of their size
// in the middle of the quarter. Undone here, the layout spans the quarter.
// Halves, whose windows are full-size, are left as they are.
void SpanWindow(VIEW& view)
{
    if (!(view.windowScale.x > 0) || !(view.windowScale.y > 0)) return;
    if (view.windowScale.x == 1 && view.windowScale.y == 1) return;
    MATRIX grow;
    grow.ScalingXYZ(1 / view.windowScale.x, 1 / view.windowScale.y, 1);
    view.matrix2D *= grow;
}

void DrawSplitScreen(GAME& game, const LEVEL_RECORD* record)
{
    for (int i = 0; i < game.views.count; ++i) {
        VIEW& view = *game.views[i];
        if (i < game.playerCount && i < game.players.count) {
            SetUpView(view, game.players[i]->camera, record);
            ApplyFog(view, record);
            ApplySky(game, view, record, false);
            MarkSplitScreenBlur(view, *game.players[i]);
            view.Begin();
            SpanWindow(view);
            game.currentLevel.Draw();
            game.particles.Draw();
            game.weapons.Draw();
            for (int j = 0; j < game.players.count; ++j)
                if (game.players[j]->active) game.players[j]->DrawHud(i);
            PLAYER* player = game.players[i];
            if (ShowsHud(game.state) && game.state != GAME_STATE_PLAY_AGAIN) {
                if (!player->active) std::printf("player not enabled\n");
                else if (player->hud) player->hud->Draw();
            }
            view.Render(true);
            if (player->active && player->hud) player->hud->SetupView();
        } else if (i == game.views.count - 1) {
            view.SetCamera(&game.players[0]->camera);
            SetListener(game.players[0]->camera);
            ApplySky(game, view, record, false);
            view.Begin();
            game.matchResults.Draw(i);
            DrawSaveFlow(game);
            game.pauseMenu.Draw(i);
            if (game.state == GAME_STATE_PLAY_AGAIN) game.pauseMenu.DrawConfirm(PLAY_AGAIN_TEXT, 1.0f);
            view.Render(true);
        }
    }
}

} // namespace

void GAME::Draw()
{
    if (views.count == 0 || players.count == 0) return;
    const LEVEL_RECORD* record = DrawnLevelRecord(*this);
    if (multiplayer) DrawSplitScreen(*this, record);
    else DrawSingleView(*this, record);
}
