/*
 * Stands between a PLAYER and the rest of the game: the player reads plain fields through the
 * getters, and what it asks for ends up in vectors and counters that a test can check afterwards.
 * Fields may be changed between updates, since the getters read them afresh on each call. Goals,
 * portals, players, pickups and the teleport are borrowed pointers that are not freed here, so a
 * test has to keep them alive or take them out before deleting them.
 */
#pragma once
// A game for the players' tests: its type, state and level record are set
// by the test, and it records the sounds, state changes and retries asked
// of it.
#include "game/level/Gate.h"
#include "game/objects/Pickups.h"
#include "game/objects/Teleports.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "game/settings/LevelConfig.h"

#include <cstring>
#include <vector>

namespace player_test {

struct FAKE_HOST : PLAYER_HOST {
    int type = GAME_TYPE_CAREER;
    bool multiplayer = false, attract = false, tournament = false, paused = false, mouse = false;
    int state = GAME_STATE_PLAY;
    float stateTimer = 0;
    int theme = 0, level = 0;
    LEVEL_RECORD record;
    VECTOR start{0, 0, 0, 1}, startRotation{0, 0, 0, 1};
    GATE_LIST gates;
    std::vector<INSTANCE*> goals, portals;
    PLAYER* players[4] = {};
    int current = 0;
    std::vector<int> sounds, states;
    int retries = 0;
    int records = 0;
    int bowler = 0, rollState = 0, pinsThisBall = 0, matchIndex = 0;
    int scoreMode = SCORE_TO_TIME_LIMIT;
    TELEPORT* teleport = nullptr; // the one destination portals may name
    PICKUP_LIST* pickups = nullptr; // the level's, when the test gives one
    std::vector<INSTANCE*> sparkParents; // one per piece spark: what it rides on
    std::vector<INSTANCE*> breakUpWaves;

    int GameType() const override { return type; }
    bool Multiplayer() const override { return multiplayer; }
    bool Attract() const override { return attract; }
    bool Tournament() const override { return tournament; }
    int GameState() const override { return state; }
    float GameStateTimer() const override { return stateTimer; }
    bool IsPaused() const override { return paused; }
    bool MouseControl() const override { return mouse; }
    int Theme() const override { return theme; }
    int Level() const override { return level; }
    const LEVEL_RECORD* LevelRecord() const override { return &record; }
    // The player number is ignored, so players sharing this host all start from the same place.
    bool StartPosition(int, VECTOR& position, VECTOR& rotation) const override
    {
        position = start;
        rotation = startRotation;
        return true;
    }
    GATE_LIST* Gates() override { return &gates; }
    int GoalCount() const override { return int(goals.size()); }
    // The index is not checked here or in Portal, so callers must stay below the matching count.
    INSTANCE* Goal(int i) const override { return goals[i]; }
    int PortalCount() const override { return int(portals.size()); }
    INSTANCE* Portal(int i) const override { return portals[i]; }
    // An index outside 0 to 3 gives null instead of reading past the array: a last hitter of 7
    // finds nobody, just like an empty slot.
    PLAYER* Player(int i) override { return i >= 0 && i < 4 ? players[i] : nullptr; }
    int CurrentPlayer() const override { return current; }
    float NearDistance() const override { return 1.0f; }
    // Besides logging the request it takes effect at once, so the next GameState() call returns
    // the new state.
    void SetState(int s) override
    {
        states.push_back(s);
        state = s;
    }
    int PlaySound(int sample, float, bool) override
    {
        sounds.push_back(sample);
        return -1;
    }
    void StopChannel(int) override {}
    bool ChannelPlaying(int) const override { return false; }
    void SetChannel(int, float, float) override {}
    // Returns the count before adding one, so successive calls give 0, 1, 2.
    int InsertRecord(PLAYER&, int, int) override { return records++; }
    bool MarkLevelComplete(PLAYER&) override { return true; }
    void OpenRetry() override { ++retries; }
    int BowlingPlayer() const override { return bowler; }
    int BowlingRollState() const override { return rollState; }
    int BowlingPinsThisBall() const override { return pinsThisBall; }
    int MatchIndex() const override { return matchIndex; }
    int ScoreMode() const override { return scoreMode; }
    void PieceSpark(const VECTOR&, INSTANCE* parent) override { sparkParents.push_back(parent); }
    void BreakUpWave(INSTANCE* ball) override { breakUpWaves.push_back(ball); }
    PICKUP_LIST* Pickups() override { return pickups; }
    TELEPORT* FindTeleport(const char* name) override
    {
        // The null test must come first, as the name is read through the pointer. The match is
        // exact: with TELE_A set, TELE_B gives null.
        return teleport && std::strcmp(name, teleport->name) == 0 ? teleport : nullptr;
    }
};

} // namespace player_test
