#include "game/rules/TimeAttack.h"


TIME_ATTACK_STATE TimeAttack;

namespace {

// The ranking itself, on a record the tests can build.
void ClearEntry(TIME_ATTACK_RESULT& entry)
{
    for (int i = 0; i < TIME_ATTACK_RUNNERS; ++i) {
        entry.times[i] = TIME_ATTACK_NO_TIME;
        entry.players[i] = -1;
    }
}

} // namespace

int TIME_ATTACK_STATE::Runners() const
{
    if (playerCount < 0) return 0;
    return playerCount > TIME_ATTACK_RUNNERS ? TIME_ATTACK_RUNNERS : playerCount;
}

TIME_ATTACK_RESULT* TIME_ATTACK_STATE::Entry(int entryTheme, int entryLevel)
{
    if (entryTheme < 0 || entryTheme >= TIME_ATTACK_THEMES || entryLevel < 0 || entryLevel >= TIME_ATTACK_LEVELS)
        return nullptr;
    return &results[entryTheme * TIME_ATTACK_LEVELS + entryLevel];
}

void TIME_ATTACK_STATE::StartSeries(int runners, int seriesTheme, int seriesLevel)
{
    playerCount = runners;
    theme = resultTheme = seriesTheme;
    level = resultLevel = seriesLevel;
    if (seriesCount < TIME_ATTACK_MAX_SERIES) ++seriesCount;
    lastTime = TIME_ATTACK_NO_TIME;
    bestTime = TIME_ATTACK_NO_TIME;
    currentRunner = 0;
}

void TIME_ATTACK_STATE::StoreRun(bool completed, float clock)
{
    if (currentRunner < 0 || currentRunner >= TIME_ATTACK_RUNNERS) return;
    if (!completed) {
        times[currentRunner] = TIME_ATTACK_FAILED;
        return;
    }
    times[currentRunner] = clock;
    if (clock < bestTime) bestTime = clock;
}

void TIME_ATTACK_STATE::Reset(int gameTheme, int gameLevel)
{
    for (float& t : times) t = 0.0f;
    resultTheme = 0;
    resultLevel = 0;
    currentRunner = 0;
    playerCount = TIME_ATTACK_MIN_RUNNERS;
    seriesCount = -1;
    rowCount = TIME_ATTACK_ROWS;
    theme = gameTheme;
    level = gameLevel;
    for (TIME_ATTACK_RESULT& entry : results) ClearEntry(entry);
}

void SortTimeAttackResults()
{
    TIME_ATTACK_STATE& ta = TimeAttack;
    const int n = ta.Runners();
    for (int i = 0; i < TIME_ATTACK_RUNNERS; ++i) {
        ta.sortedTimes[i] = TIME_ATTACK_NO_TIME;
        ta.sortedPlayers[i] = -1;
    }
    for (int i = 0; i < n; ++i) {
        const float t = ta.times[i];
        int p = n;
        while (p > 0 && ta.sortedTimes[p - 1] > t) --p;
        // A time of FLT_MAX or above is never placed; equal times go after
        // the one already placed.
        if (p >= n || !(t < TIME_ATTACK_NO_TIME)) continue;
        for (int j = n - 1; j > p; --j) {
            ta.sortedTimes[j] = ta.sortedTimes[j - 1];
            ta.sortedPlayers[j] = ta.sortedPlayers[j - 1];
        }
        ta.sortedTimes[p] = t;
        ta.sortedPlayers[p] = i;
    }
    if (TIME_ATTACK_RESULT* entry = ta.Entry(ta.resultTheme, ta.resultLevel)) {
        for (int i = 0; i < TIME_ATTACK_RUNNERS; ++i) {
            entry->times[i] = ta.sortedTimes[i];
            entry->players[i] = ta.sortedPlayers[i];
        }
    }
}

int32_t GetTimeAttackWinner()
{
    SortTimeAttackResults();
    const TIME_ATTACK_STATE& ta = TimeAttack;
    const int n = ta.Runners();
    if (n <= 0) return ta.sortedPlayers[0];
    for (int i = 1; i < n; ++i)
        if (ta.sortedTimes[i] == ta.sortedTimes[0]) return -1;
    return ta.sortedPlayers[0];
}
