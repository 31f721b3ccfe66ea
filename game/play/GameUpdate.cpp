// One frame of a level: the overlays, the mouse switch, the players, then
// the world (ghost, level with its physics, particles, projectiles), and
// last the game state machine that notices the end of a level, shows the
// results, runs the save flow and decides which screen comes next.
#include "game/play/Game.h"
#include "game/input/ComboController.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "game/save/CareerProgress.h"
#include "game/save/SaveData.h"
#include "game/play/LoadGame.h"
#include "ui/MenuController.h"
#include "physics/PhysicsObject.h"
#include "render/VideoCard.h"

#include <algorithm>

namespace {

// The first 30 frames after a load are not judged, so the 31st is the first whose rate counts.
constexpr int SLOW_WATCH_FRAMES = 30;
constexpr float SLOW_FRAME_RATE = 30.0f;
// Eight slow frames in a row are let pass; the ninth turns the ball detail off. One frame at 30 or
// faster sets the count back to 0.
constexpr int SLOW_FRAMES_ALLOWED = 8;
// The state timer must pass this many seconds before an accept press moves the results on, so a
// press left over from play does not skip them.
constexpr float RESULTS_ACCEPT_DELAY = 2.0f;
// The career results walk through these values as steps, and not in numeric order: 2 (match
// results), then 0 (level results), then 1 (record results) if the time was stored as a best.
constexpr int OUTCOME_CAREER = 2;
constexpr int OUTCOME_LEVEL_RESULTS = 0;
constexpr int OUTCOME_RECORD_RESULTS = 1;
constexpr int OUTCOME_OTHER = 3;
// Compared as unsigned, so a negative status also counts as above 2 and keeps the time-attack
// results waiting.
constexpr unsigned TIME_ATTACK_STATUS_READY = 2;
constexpr int SAMPLE_ANSWER_CHANGED = 3;
constexpr int SAMPLE_ANSWER_KEPT = 1;

// The steps of the bowling results.
enum : int32_t {
    BOWLING_STEP_NEXT = 0,        // the next bowler, or the end of the game
    BOWLING_STEP_MATCH_SHOWN = 1, // a tournament match's results, until accept
    BOWLING_STEP_NEXT_MATCH = 2,  // the next match once they have closed
    BOWLING_STEP_LEAVE = 3,       // the final results, until accept
};

bool ResultsShown(const GAME& game) { return game.matchResults.IsVisible(); }

bool AllGatesDone(GAME& game) { return game.currentLevel.gates.AllActivated(); }

bool SaveFlowDone(const GAME& game) { return game.saveFlow.Finished(); }

// One of two ways to prepare the save flow before GAME_STATE_SAVE. The other sets SAVE_FLOW_DONE
// directly, for outcomes with nothing to save, so that UpdateSave can go on to the next screen.
void ActivateSaveFlow(GAME& game) { game.saveFlow.Activate(); }

PLAYER* Current(GAME& game) { return game.GetPlayerByIndex(game.currentPlayer); }

void PushMenuLoader() { MenuController.Push(NewMenuLoader(), FADE_BLACK); }

void WatchSlowFrames(GAME& game)
{
    if (!game.slowWatch) return;
    // The increment stands first in the test, so frames are counted even while there is no video
    // card to ask for a rate.
    if (++game.framesSinceLoad <= SLOW_WATCH_FRAMES || !VideoCards[0]) return;
    float rate = VideoCards[0]->GetFrameRate();
    if (rate >= SLOW_FRAME_RATE) {
        game.slowFrames = 0;
        return;
    }
    Log("slo %d %f\n", game.slowFrames, rate);
    // Past the limit, each further slow frame repeats the call for the active players. Nothing
    // here turns the detail back on when the rate recovers.
    if (++game.slowFrames > SLOW_FRAMES_ALLOWED)
        for (int i = 0; i < game.players.count; ++i)
            if (game.players[i]->active) game.players[i]->SetBallDetail(false);
}

// Every active player's camera; the number of them that have finished.
int UpdateCameras(GAME& game, float dt)
{
    int finished = 0;
    for (int i = 0; i < game.players.count; ++i) {
        PLAYER* p = game.players[i];
        // Inactive players are left out of the count as well as the camera work, so a player who
        // is switched off cannot end the level for the one playing.
        if (!p->active) continue;
        p->UpdateCamera(dt);
        // The state is read after the camera update, so a finish reached during that update is
        // counted in the same frame.
        if (p->state == PLAYER_FINISHED) ++finished;
    }
    return finished;
}

// Ends a match of GAME_TYPE_MULTIPLAYER. The ball game ends in UpdatePlay with its own timeUp flag
// and does not set matchDecided.
void EndMatch(GAME& game)
{
    game.matchDecided = 1;
    for (int i = 0; i < game.players.count; ++i)
        if (game.players[i]->active) game.players[i]->SetAnimState(PLAYER_FINISHED);
}

// The ghost: recording every level-select and time-attack run, playing the
// best back from the start of play, and the attract run's recording.
void UpdateGhost(GAME& game, float dt)
{
    GHOST& ghost = game.ghost;
    if (game.type == GAME_TYPE_LEVEL_SELECT_2 || game.type == GAME_TYPE_TIME_ATTACK) {
        // Recording is restarted whenever it has stopped, in whatever state the game is, while
        // playback below also waits for GAME_STATE_PLAY and a valid recording.
        if (!ghost.Recording()) ghost.StartRecording();
        if (!ghost.Playing() && ghost.playbackValid && game.state == GAME_STATE_PLAY) ghost.UpdateModel();
    }
    if (game.state == GAME_STATE_ATTRACT && !ghost.Playing() && ghost.playbackValid) ghost.UpdateModel();
    // Storage for GetMatrix. The pointer taken from its result may point in here, so pose has to
    // live until ghost.Update has run.
    MATRIX pose;
    const MATRIX* ball = nullptr;
    // With no players, or a player without a physics object, ball stays null and the ghost is
    // still updated with the time.
    PLAYER* current = game.players.count > 0 ? game.GetPlayerByIndex(game.currentPlayer) : nullptr;
    if (current && current->physics) ball = &current->physics->GetMatrix(pose, 0);
    ghost.Update(dt, game.endTimer, ball);
}

// Decides when play is over. A multiplayer match ends by its clock or its kills and returns early;
// the other types end when a player has finished or a bowling roll is over.
void UpdatePlay(GAME& game, float dt)
{
    // GAME_STATE_PLAY_REQUESTED advances this timer too, and it is the time handed to
    // ghost.Update, so the ghost's time does not begin with the play state.
    game.endTimer += dt;
    int finished = UpdateCameras(game, dt);
    if (game.multiplayer) {
        PLAYER* first = game.players.count > 0 ? game.players[0] : nullptr;
        // The first player's clock stands for the whole match. With matchMinutes 3 and a clock of
        // 170 seconds, 180 - 170 leaves 10; past 180 the value is held at 0. Without players it is
        // 0 at once.
        float left = first ? std::max(game.matchMinutes * 60.0f - first->levelClock, 0.0f) : 0.0f;
        bool ended = false;
        if (game.type == GAME_TYPE_BALL_GAME) {
            // A flag that is already set ends the match whatever the clock says, and the players'
            // states are then left as they are.
            if (game.timeUp) ended = true;
            else if (!(left > 0)) {
                game.timeUp = 1;
                for (int i = 0; i < game.players.count; ++i)
                    if (game.players[i]->active) game.players[i]->SetAnimState(PLAYER_FINISHED);
                ended = true;
            }
        } else if (game.type == GAME_TYPE_MULTIPLAYER) {
            if (game.BattleToKills()) {
                // Playing to a target, or to a time limit without a limit:
                // the match ends when a player's kills reach the target the
                // set-up shows and the HUD counts towards, and the results
                // rank by those kills.
                for (int i = 0; i < game.players.count && !ended; ++i) {
                    const PLAYER* p = game.players[i];
                    // The loop stops at the first active player who has reached the target, so
                    // later players cannot overwrite the result. The test is >=, so a jump from 9
                    // to 11 against a target of 10 still ends the match.
                    if (p->active) ended = p->matchPoints >= game.targetScore;
                }
            } else {
                ended = !(left > 0);
            }
            if (ended) EndMatch(game);
        }
        if (ended) {
            // A tournament shows this match's results here and opens the final ones from
            // FinishSaveFlow after its last match. A single match goes straight to the final
            // results.
            game.matchResults.Open(game.tournament ? MATCH_RESULTS_LEVEL : MATCH_RESULTS_FINAL);
            game.SetState(GAME_STATE_RESULTS);
        }
        // The count of finished players plays no part in a multiplayer match, so the tests below
        // must not be reached.
        return;
    }
    // GAME::Update sets rollOver once the bowling rules report the end of a roll. It counts as a
    // finish even if the bowler's own state has not changed.
    if (game.type == GAME_TYPE_BOWLING && game.currentLevel.bowling.rollOver) finished = 1;
    if (finished < 1) return;
    if (game.type == GAME_TYPE_BOWLING) {
        // The state timer is the wait before the next ball or the sheet.
        game.currentLevel.bowling.ScoreRoll();
        // The sheet is not opened here: UpdateBowlingSettle waits out the message first, then
        // picks the next ball or the sheet.
        game.SetState(GAME_STATE_BOWLING_SETTLE);
        return;
    }
    if (game.type == GAME_TYPE_TIME_ATTACK) {
        PLAYER* runner = Current(game);
        // The run is stored whether or not the gates were completed, and the flag tells the two
        // apart. This comes before the results open.
        TimeAttack.StoreRun(AllGatesDone(game), runner ? runner->levelClock : 0.0f);
    }
    game.matchResults.Open(MATCH_RESULTS_LEVEL);
    // Sets the first step for the career branch of UpdateResults. The other types are told apart
    // there by game.type, not by this value.
    game.outcome = game.type == GAME_TYPE_CAREER ? OUTCOME_CAREER : OUTCOME_OTHER;
    game.SetState(GAME_STATE_RESULTS);
}

// Waits for accept and then takes one step, chosen by game type. Career stays in this state for up
// to three presses, moving by outcome; the other types restart the level or go to another state.
void UpdateResults(GAME& game, float dt, bool accept)
{
    UpdateCameras(game, dt);
    // The career steps change outcome without calling SetState, so once the delay has passed for
    // the first screen, nothing here makes the later ones wait again.
    if (!(game.stateTimer > RESULTS_ACCEPT_DELAY) || !accept) return;
    // An arcade level left incomplete is started again directly, without passing through the save
    // state.
    if (game.type == GAME_TYPE_ARCADE && !AllGatesDone(game)) {
        game.matchResults.Close();
        game.StartLevel();
        return;
    }
    if (game.type == GAME_TYPE_CAREER) {
        switch (game.outcome) {
        case OUTCOME_CAREER:
            game.matchResults.Close();
            if (AllGatesDone(game)) {
                game.levelResults.Open();
                game.outcome = OUTCOME_LEVEL_RESULTS;
            } else {
                // The flow is activated and then put at SAVE_FLOW_DONE. In this order the last
                // word is done, which fits a failed level with no result to store.
                ActivateSaveFlow(game);
                game.saveFlow.SetState(SAVE_FLOW_DONE);
                game.SetState(GAME_STATE_SAVE);
            }
            break;
        case OUTCOME_LEVEL_RESULTS: {
            game.levelResults.Close();
            PLAYER* p = game.players.count > 0 ? game.players[0] : nullptr;
            // StoreBestTime both stores and answers: true leads to the record screen before the
            // save, false goes to the save directly. The profile and clock are those of the first
            // player, not of currentPlayer.
            if (p && SaveData.StoreBestTime(*p->Profile(), p->levelClock, game.theme, game.level)) {
                game.recordResults.Open();
                game.outcome = OUTCOME_RECORD_RESULTS;
            } else {
                ActivateSaveFlow(game);
                game.SetState(GAME_STATE_SAVE);
            }
            break;
        }
        case OUTCOME_RECORD_RESULTS:
            game.recordResults.Close();
            ActivateSaveFlow(game);
            game.SetState(GAME_STATE_SAVE);
            break;
        default: break;
        }
        return;
    }
    if (game.multiplayer) {
        game.matchResults.Close();
        // A tournament asks no question between matches. It goes through the save state already
        // done, where FinishSaveFlow advances matchIndex.
        if (game.tournament) {
            game.saveFlow.SetState(SAVE_FLOW_DONE);
            game.SetState(GAME_STATE_SAVE);
        } else {
            game.SetState(GAME_STATE_PLAY_AGAIN);
            MenuController.StartFade(FADE_IN);
        }
        return;
    }
    if (game.type == GAME_TYPE_BOWLING) {
        game.matchResults.Close();
        game.SetState(GAME_STATE_BOWLING_RESULTS);
        return;
    }
    PLAYER* current = Current(game);
    if (game.type == GAME_TYPE_LEVEL_SELECT_2 && AllGatesDone(game)) {
        current->lastTime = current->levelClock;
        // A strict comparison, so a tie keeps the old ghost. With a best of 42.0, a run of 41.5
        // replaces both time and ghost, while another 42.0 changes neither.
        if (current->lastTime < current->bestTime) {
            game.ghost.Finish(); // the new best is the ghost to beat
            current->bestTime = current->levelClock;
        }
    }
    if (game.type == GAME_TYPE_TIME_ATTACK && AllGatesDone(game)) {
        TimeAttack.lastTime = current->levelClock;
        if (TimeAttack.lastTime < TimeAttack.bestTime) TimeAttack.bestTime = TimeAttack.lastTime;
        // Tested for equality after the best has been lowered, so a new best and a tie both finish
        // the ghost. With a best of 42.0, runs of 41.5 and 42.0 qualify and 43.0 does not.
        if (TimeAttack.lastTime == TimeAttack.bestTime) game.ghost.Finish();
    }
    if (game.type == GAME_TYPE_TIME_ATTACK && AllGatesDone(game)) TimeAttack.lastTime = current->levelClock;
    game.matchResults.Close();
    if (game.type == GAME_TYPE_TIME_ATTACK) {
        // A completed run first passes through GAME_STATE_TIME_ATTACK_RESULTS, which ends in the
        // save state as well. An incomplete one goes there directly.
        if (AllGatesDone(game)) game.SetState(GAME_STATE_TIME_ATTACK_RESULTS);
        else {
            game.saveFlow.SetState(SAVE_FLOW_DONE);
            game.SetState(GAME_STATE_SAVE);
        }
        return;
    }
    // With no place in the records and the level not completed, the flow is marked done instead of
    // run. Either a place or a completion is enough to start it.
    if (current->recordPlace == -1 && !current->completed) game.saveFlow.SetState(SAVE_FLOW_DONE);
    else ActivateSaveFlow(game);
    game.SetState(GAME_STATE_SAVE);
}

// A time-attack run is over: the next runner plays as the next player,
// and after the last the series is ranked and its results shown.
void NextRunner(GAME& game)
{
    if (PLAYER* runner = Current(game)) runner->active = false;
    ++TimeAttack.currentRunner;
    // Bounded by the players that exist, since the runner number becomes a player index. Three
    // runners with two players give 2, so the series ends after indexes 0 and 1.
    const int runners = std::min(TimeAttack.Runners(), game.players.count);
    if (TimeAttack.currentRunner < runners) {
        game.currentPlayer = TimeAttack.currentRunner;
        Current(game)->active = true;
        // Input is moved to the new runner before the level starts, so the run begins under the
        // right player's controls.
        GameInput.SelectPlayer(game.currentPlayer);
        game.StartLevel();
        return;
    }
    SortTimeAttackResults();
    const int32_t winner = GetTimeAttackWinner();
    // Step 0 makes UpdateSeriesResults wait for accept; step 1 waits for the results to close.
    TimeAttack.resultsStep = 0;
    game.matchResults.Open(MATCH_RESULTS_FINAL);
    game.matchResults.winner = winner;
    game.SetState(GAME_STATE_TIME_ATTACK_ALL);
}

void UpdateSeriesResults(GAME& game, bool accept)
{
    if (TimeAttack.resultsStep == 0) {
        if (!accept) return;
        // The player set-up goes back to one active player, the first, before the menus return, as
        // LeaveBowling does for bowling.
        for (int i = 0; i < game.players.count; ++i) game.players[i]->active = false;
        game.currentPlayer = 0;
        TimeAttack.currentRunner = 0;
        if (game.players.count > 0) game.players[0]->active = true;
        TimeAttack.resultsStep = 1;
        game.matchResults.Close();
        return;
    }
    // Closing takes time, so the screen is left on a later frame, when the results are no longer
    // visible.
    if (ResultsShown(game)) return;
    MenuController.Back(FADE_BACKGROUND);
    PushMenuLoader();
}

// A save screen with the announcement over it: the save runs once the
// player has read it. Without the announcement the save still runs.
void PushAnnouncement(MENU* announcement)
{
    // The save goes on the stack first so that the announcement ends up on top of it.
    MenuController.Push(new MENU_SAVE(SAVE_FLOW_PUSHED), FADE_BLACK);
    if (announcement) MenuController.Push(announcement, FADE_BLACK);
}

// A career result that completes its theme for the first time announces
// it, and the theme it opens, each under a save screen of its own; the
// theme opened shows first.
void AnnounceCareerProgress(GAME& game)
{
    PROFILE& profile = SaveData.GetCurrentProfile();
    const int theme = game.theme;
    if (!IsCareerThemeComplete(profile, theme)) return;
    // The flag tells whether the theme was complete before this level, so replaying a finished
    // theme does not announce it again.
    if (!game.themeCompleteAtStart) {
        // The screen maker may be unset. PushAnnouncement then gets null and pushes the save
        // screen alone.
        PushAnnouncement(MakeCareerCompleteScreen ? MakeCareerCompleteScreen(NO_THEME, theme) : nullptr);
    }
    const int next = ThemeUnlockedBy(profile, theme);
    if (next != NO_THEME && !profile.planetUnlocked[next]) {
        // The unlock is written into the current profile before the save screen is pushed, and the
        // set flag keeps the same theme from being announced twice.
        profile.planetUnlocked[next] = 1;
        PushAnnouncement(MakeCareerCompleteScreen ? MakeCareerCompleteScreen(next, NO_THEME) : nullptr);
    }
}

// The ladder's last eight levels each carry a reward, won by completing
// the level.
void AnnounceArcadeReward(GAME& game)
{
    PLAYER* first = game.players.count > 0 ? game.players[0] : nullptr;
    if (!first || !first->completed) return;
    const int entry = ArcadeRewardEntry(game.theme, game.level);
    // A negative entry means that this level carries no reward.
    if (entry < 0) return;
    // Counts the unlocked entries of the ladder's last row. The reward screen is told whether the
    // whole row is won, which holds when the count equals ARCADE_REWARDS.
    int won = 0;
    for (int i = 0; i < ARCADE_REWARDS; ++i)
        if (SaveData.IsEntryUnlocked(ARCADE_ROWS - 1, i)) ++won;
    if (MakeArcadeRewardScreen)
        MenuController.Push(MakeArcadeRewardScreen(entry, won == ARCADE_REWARDS), FADE_BLACK);
}

// The scored ball's message has had its time: the same bowler's next
// ball, or the sheet when the frame passes on.
void UpdateBowlingSettle(GAME& game, float dt)
{
    UpdateCameras(game, dt);
    BOWLING_GAME& bowling = game.currentLevel.bowling;
    if (!(game.stateTimer > bowling.messageWait)) return;
    if (bowling.next == BOWLING_NEXT_SAME_BOWLER) {
        bowling.pinTouched = 0;
        if (PLAYER* bowler = GameBowler()) bowler->atPins = false;
        // Pins left standing stay for the same bowler's next ball. A fresh set is put up here only
        // when none stands and the bowler still has a ball to play.
        if (bowling.AllPinsDown()) bowling.ResetPins();
        game.StartLevel();
        return;
    }
    // When the turn passes on, the sheet goes through UpdateResults, which closes it on accept and
    // enters GAME_STATE_BOWLING_RESULTS.
    game.matchResults.Open(MATCH_RESULTS_LEVEL);
    game.SetState(GAME_STATE_RESULTS);
}

// Back to the menus after a game: one player left, the first, active.
void LeaveBowling(GAME& game)
{
    for (int i = 0; i < game.players.count; ++i) game.players[i]->active = false;
    // The step lives in the bowling game and outlasts this screen, so it is put back to the start
    // for the next game.
    game.currentLevel.bowling.resultsStep = BOWLING_STEP_NEXT;
    game.currentPlayer = 0;
    game.currentLevel.bowling.gameOver = 0;
    if (game.players.count > 0) game.players[0]->active = true;
    MenuController.Pop(1, FADE_BLACK);
    PushMenuLoader();
}

// Between balls that pass the turn on: the next bowler, the end of the
// game, the tournament's next match or its end.
void UpdateBowlingResults(GAME& game, bool accept)
{
    BOWLING_GAME& bowling = game.currentLevel.bowling;
    switch (bowling.resultsStep) {
    case BOWLING_STEP_NEXT:
        // The sheet was told to close in UpdateResults; nothing moves until it has gone.
        if (ResultsShown(game)) return;
        if (bowling.gameOver) {
            if (game.bowlingTournament) {
                game.matchResults.Open(MATCH_RESULTS_BOWLING_GAME);
                bowling.resultsStep = BOWLING_STEP_MATCH_SHOWN;
            } else if (bowling.playerCount <= 1) {
                LeaveBowling(game);
            } else {
                game.matchResults.Open(MATCH_RESULTS_BOWLING_END);
                bowling.resultsStep = BOWLING_STEP_LEAVE;
            }
            return;
        }
        if (bowling.next != BOWLING_NEXT_PASSES_ON) return;
        bowling.pinTouched = 0;
        // GameBowler is asked on both sides of the change of currentPlayer: first to switch off
        // the bowler who leaves, then to switch on the one who follows. Moving the assignment
        // would touch the wrong player.
        if (PLAYER* old = GameBowler()) {
            old->atPins = false;
            old->active = false;
        }
        game.currentPlayer = bowling.currentPlayer;
        if (PLAYER* bowler = GameBowler()) {
            bowler->atPins = false;
            bowler->active = true;
        }
        GameInput.SelectPlayer(game.currentPlayer);
        bowling.resultsStep = BOWLING_STEP_NEXT;
        bowling.ResetPins();
        game.StartLevel();
        return;
    case BOWLING_STEP_MATCH_SHOWN:
        if (!accept) return;
        bowling.resultsStep = BOWLING_STEP_NEXT_MATCH;
        game.matchResults.Close();
        return;
    case BOWLING_STEP_NEXT_MATCH:
        if (ResultsShown(game)) return;
        // The index advances inside the test. With matchCount 3 and a first index of 0, it becomes
        // 1 and 2 and loads a match each time, then 3 and opens the final results.
        if (++game.matchIndex < game.matchCount) {
            bowling.resultsStep = BOWLING_STEP_NEXT;
            game.currentPlayer = 0;
            GameInput.SelectPlayer(0);
            bowling.frame = 0;
            // The score sheet is reset for the same number of bowlers, and the first bowler has
            // the turn and the controls again before the next match loads.
            bowling.Reset(bowling.playerCount);
            if (PLAYER* bowler = GameBowler()) bowler->atPins = false;
            MenuController.Back(FADE_BACKGROUND);
            MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        } else {
            game.matchResults.Open(MATCH_RESULTS_FINAL);
            bowling.resultsStep = BOWLING_STEP_LEAVE;
        }
        return;
    default:
        if (accept) LeaveBowling(game);
        return;
    }
}

// Picks what follows the save by game type: another run, the next match, the final results or the
// menus. UpdateSave calls it once the flow is done.
void FinishSaveFlow(GAME& game)
{
    switch (game.type) {
    case GAME_TYPE_LEVEL_SELECT: game.pauseMenu.Open(); break;
    case GAME_TYPE_LEVEL_SELECT_2: game.StartLevel(); break;
    case GAME_TYPE_TIME_ATTACK: NextRunner(game); break;
    case GAME_TYPE_CAREER:
        MenuController.Back(FADE_BACKGROUND);
        AnnounceCareerProgress(game);
        PushMenuLoader();
        break;
    case GAME_TYPE_ARCADE:
        MenuController.Back(FADE_BACKGROUND);
        // Gates done here is the first condition; AnnounceArcadeReward also wants the first player
        // marked as completed.
        if (AllGatesDone(game)) AnnounceArcadeReward(game);
        PushMenuLoader();
        break;
    case GAME_TYPE_BALL_GAME:
    case GAME_TYPE_MULTIPLAYER:
        // The && keeps matchIndex still outside a tournament. In one, index 0 of 2 becomes 1 and
        // loads the next match, then 2 and falls through to the final results.
        if (game.tournament && ++game.matchIndex < game.matchCount) {
            MenuController.Back(FADE_BACKGROUND);
            MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        } else if (game.tournament) {
            game.matchResults.Open(MATCH_RESULTS_FINAL);
            game.SetState(GAME_STATE_FINAL_RESULTS);
        } else {
            MenuController.Back(FADE_BACKGROUND);
            PushMenuLoader();
        }
        break;
    default: MenuController.ReturnToMenus(NewMenuLoader(), FADE_BLACK); break;
    }
}

void UpdateSave(GAME& game, float dt)
{
    if (!SaveFlowDone(game)) {
        // The flow does not run under results that are still on screen. If this update finishes
        // it, the same frame carries on below.
        if (!ResultsShown(game)) game.saveFlow.Update(true, dt);
        if (!SaveFlowDone(game)) return;
    }
    // The <= leans on the numeric order of the game types, so a new type placed below
    // GAME_TYPE_ARCADE would wait as well. The types not named here go on even with results
    // visible.
    bool waits = game.type <= GAME_TYPE_ARCADE || game.type == GAME_TYPE_BALL_GAME || game.type == GAME_TYPE_MULTIPLAYER;
    if (waits && ResultsShown(game)) return;
    // The play screen leaves with the screens pushed here, and its update
    // stops with it.
    FinishSaveFlow(game);
}

// The question after a single match: left is yes, right is no; the
// answer is the pause menu's.
void UpdatePlayAgain(GAME& game, bool accept)
{
    // A reference into the pause menu, so the choice is written there at once and outlives this
    // frame.
    uint8_t& yes = game.pauseMenu.answerYes;
    if (GameInput.Pressed(GAME_ACTION_LEFT)) {
        // The sound tells a change from a repeat: left while the answer is already yes plays the
        // kept sample. If both directions are pressed in one frame, right is handled last and
        // wins.
        game.PlaySound(yes ? SAMPLE_ANSWER_KEPT : SAMPLE_ANSWER_CHANGED, 1.0f, false);
        yes = 1;
    }
    if (GameInput.Pressed(GAME_ACTION_RIGHT)) {
        game.PlaySound(yes ? SAMPLE_ANSWER_CHANGED : SAMPLE_ANSWER_KEPT, 1.0f, false);
        yes = 0;
    }
    if (!accept) return;
    if (yes) {
        if (game.type == GAME_TYPE_BALL_GAME || game.type == GAME_TYPE_MULTIPLAYER) {
            // Scores are cleared before the match is loaded again, up to the smaller of
            // playerCount and the players that exist.
            for (int i = 0; i < game.playerCount && i < game.players.count; ++i) {
                PLAYER* p = game.players[i];
                p->score = 0;
                p->matchPoints = 0;
                p->totalPoints = 0;
                p->totalScore = 0;
            }
            game.currentPlayer = 0;
            GameInput.SelectPlayer(0);
        }
        MenuController.Back(FADE_BACKGROUND);
        MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        return;
    }
    // On no, the theme and level go back to the saved pair before the save state, which is entered
    // as done and leads on to the menus.
    game.theme = game.savedTheme;
    game.level = game.savedLevel;
    game.saveFlow.SetState(SAVE_FLOW_DONE);
    game.SetState(GAME_STATE_SAVE);
}

} // namespace

void GAME::Update(float dt)
{
    WatchSlowFrames(*this);
    pauseMenu.Update(dt);
    matchResults.Update(dt);
    levelResults.Update(dt);
    recordResults.Update(dt);
    // Read once and passed on, so the handlers below agree on the press for this frame.
    bool accept = GameInput.acceptPressed;
    if (GameInput.Pressed(GAME_ACTION_MOUSE_CONTROL)) ToggleMouseControl();
    // A combo typed during a level counts too: the title screen acts on it
    // when the menus come back.
    ComboController.Update(dt);

    if (multiplayer) {
        // A match updates its active players together. Otherwise only the current one moves, and
        // the index is checked first because it may lie outside the list.
        for (int i = 0; i < players.count; ++i)
            if (players[i]->active) players[i]->Update(dt);
    } else if (currentPlayer >= 0 && currentPlayer < players.count && players[currentPlayer]->active) {
        players[currentPlayer]->Update(dt);
    }
    BOWLING_GAME& bowling = currentLevel.bowling;
    // The rules stop updating once the roll is over. The flag stays set until something resets it,
    // so UpdatePlay can pick it up later in the frame.
    if (type == GAME_TYPE_BOWLING && !bowling.rollOver && bowling.Update(dt)) bowling.rollOver = 1;
    // While this is set, the world, the state timer and the state machine stand still. The
    // overlays, input and players above have already been updated.
    if (soundsPaused) return;

    // The world is frozen during the save state, though the state timer below keeps running.
    if (state != GAME_STATE_SAVE) {
        UpdateGhost(*this, dt);
        currentLevel.Update(dt);
        particles.Update(dt);
        weapons.Update(dt);
        for (int i = 0; i < players.count; ++i)
            if (players[i]->active) {
                // These steps follow currentLevel.Update, so they work on the level as this frame
                // has left it.
                players[i]->ball.PostUpdate();
                players[i]->pieces.ProcessImpacts(dt);
            }
    }
    stateTimer += dt;

    // The switch reads the state once: a state set inside a case is first handled on the next
    // frame, with the timer advanced beforehand.
    switch (state) {
    case GAME_STATE_ATTRACT: {
        UpdateCameras(*this, dt);
        // A press is ignored while a screen is still on its way out. The end of the recording, or
        // an invalid one, leaves regardless.
        bool transition = MenuController.Outgoing() != nullptr;
        // A refused recorded run leaves nothing to play.
        if ((accept && !transition) || ghost.playbackIndex >= ATTRACT_LAST_SAMPLE || !ghost.playbackValid) {
            attract = 0;
            MenuController.Pop(1, FADE_BLACK);
            PushMenuLoader();
        }
        break;
    }
    case GAME_STATE_INTRO:
        UpdateCameras(*this, dt);
        if (type == GAME_TYPE_BALL_GAME || type == GAME_TYPE_MULTIPLAYER || type == GAME_TYPE_BOWLING)
            SetState(GAME_STATE_PLAY_REQUESTED);
        break;
    // Cameras and the timer run here, but this case makes no change of state itself.
    case GAME_STATE_PLAY_REQUESTED:
        endTimer += dt;
        UpdateCameras(*this, dt);
        break;
    case GAME_STATE_PLAY: UpdatePlay(*this, dt); break;
    case GAME_STATE_RESULTS: UpdateResults(*this, dt, accept); break;
    case GAME_STATE_TIME_ATTACK_RESULTS:
        if (unsigned(TimeAttack.status) > TIME_ATTACK_STATUS_READY || ResultsShown(*this)) break;
        TimeAttack.status = 0;
        matchResults.Close();
        saveFlow.SetState(SAVE_FLOW_DONE);
        SetState(GAME_STATE_SAVE);
        break;
    case GAME_STATE_TIME_ATTACK_ALL: UpdateSeriesResults(*this, accept); break;
    case GAME_STATE_SAVE: UpdateSave(*this, dt); break;
    case GAME_STATE_BOWLING_SETTLE: UpdateBowlingSettle(*this, dt); break;
    case GAME_STATE_BOWLING_RESULTS: UpdateBowlingResults(*this, accept); break;
    // Second half of leaving the final results: GAME_STATE_FINAL_RESULTS closes them on accept,
    // and this state waits until they are gone.
    case GAME_STATE_FINAL_LEAVE:
        if (ResultsShown(*this)) break;
        MenuController.Back(FADE_BACKGROUND);
        PushMenuLoader();
        break;
    case GAME_STATE_FINAL_RESULTS:
        if (!accept) break;
        matchResults.Close();
        SetState(GAME_STATE_FINAL_LEAVE);
        break;
    case GAME_STATE_PLAY_AGAIN: UpdatePlayAgain(*this, accept); break;
    default: break;
    }
}
