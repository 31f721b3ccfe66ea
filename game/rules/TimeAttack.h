#pragma once
// The time-attack series: two to four players run one level in turn on one
// screen, each against the clock, and the fastest wins. One record for the
// whole run of the program carries a series from run to run (who runs
// next, every runner's time, the series' best and last times) and keeps the
// last ranking of every level for the results table.
#include <cstdint>

constexpr int TIME_ATTACK_RUNNERS = 4;
constexpr int TIME_ATTACK_MIN_RUNNERS = 2;
constexpr int TIME_ATTACK_ROWS = 4;
constexpr int TIME_ATTACK_THEMES = 8;
constexpr int TIME_ATTACK_LEVELS = 6;
constexpr int TIME_ATTACK_ENTRIES = TIME_ATTACK_THEMES * TIME_ATTACK_LEVELS; // 48
constexpr int TIME_ATTACK_MAX_SERIES = 48;
constexpr float TIME_ATTACK_NO_TIME = 3.4028235e38f; // FLT_MAX: nobody in that place
constexpr float TIME_ATTACK_FAILED = 999.0f;          // left without every gate

// The ranking of one level's last series, lowest time first.
struct TIME_ATTACK_RESULT {
    float times[TIME_ATTACK_RUNNERS];
    int32_t players[TIME_ATTACK_RUNNERS];
};

struct TIME_ATTACK_STATE {
    // The first six words are what the save file's reserved area copies.
    int32_t playerCount = TIME_ATTACK_MIN_RUNNERS;
    int32_t rowCount = TIME_ATTACK_ROWS;
    int32_t currentRunner = 0; // runner i plays as player i
    int32_t theme = 0;
    int32_t level = 0;
    int32_t seriesCount = -1; // series started, -1 before the first
    int32_t status = 0;
    int32_t resultsStep = 0; // 0 waiting for accept, 1 leaving
    float lastTime = TIME_ATTACK_NO_TIME;
    float bestTime = TIME_ATTACK_NO_TIME;
    float sortedTimes[TIME_ATTACK_RUNNERS] = {};
    int32_t sortedPlayers[TIME_ATTACK_RUNNERS] = {};
    float times[TIME_ATTACK_RUNNERS] = {};
    int32_t resultTheme = 0;
    int32_t resultLevel = 0;
    TIME_ATTACK_RESULT results[TIME_ATTACK_ENTRIES] = {};

    // The runner count within 2..4 (a count from elsewhere is trusted no
    // further than the tables it indexes).
    int Runners() const;
    // The entry of a theme and level; null outside the table.
    TIME_ATTACK_RESULT* Entry(int theme, int level);
    // A series starts on theme and level with runners players: runner 0
    // first, no times yet.
    void StartSeries(int runners, int theme, int level);
    // No series, every level's table empty, the runner count and rows at
    // their defaults and theme and level those of the game.
    void Reset(int gameTheme, int gameLevel);
    // The run of the current runner ended: its time (the level clock, or
    // failed) is stored and the series' best and last times kept.
    void StoreRun(bool completed, float clock);
};

extern TIME_ATTACK_STATE TimeAttack;

// Ranks the series' runners (equal times keep the runners' order) and
// stores the ranking in the entry of resultTheme and resultLevel.
void SortTimeAttackResults();
// Ranks the series and returns the winner, or -1 when the best time is
// shared (every runner failed included).
int32_t GetTimeAttackWinner();
