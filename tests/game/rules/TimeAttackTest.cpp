// The time-attack ranking: the order of the runners' times with its tie
// rule, failed runs, the table of every level's last ranking and the
// series' start.
#include "game/rules/TimeAttack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float NONE = TIME_ATTACK_NO_TIME;
constexpr float FAIL = TIME_ATTACK_FAILED;

struct TimeAttackRanking : ::testing::Test {
    void SetUp() override { TimeAttack.Reset(0, 0); }
};

TEST_F(TimeAttackRanking, RanksTheRunnersWithTheTieRule)
{
    struct ROW {
        const char* what;
        std::vector<float> times;
        std::vector<int> order; // sortedPlayers, four places
        int winner;
    };
    const ROW rows[] = {
        {"two runners", {61.5f, 48.25f}, {1, 0, -1, -1}, 1},
        {"equal best times", {50.125f, 50.125f, 49.0f + 1.125f}, {0, 1, 2, -1}, -1},
        {"a shared second place still has a winner", {40, 50, 50, 60}, {0, 1, 2, 3}, 0},
        {"every runner failed", {FAIL, FAIL, FAIL}, {0, 1, 2, -1}, -1},
        {"one finished, the others failed", {FAIL, 75.0f, FAIL, FAIL}, {1, 0, 2, 3}, 1},
        {"four runners", {33, 11, 44, 22}, {1, 3, 0, 2}, 1},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.what);
        TimeAttack.StartSeries(int(row.times.size()), 2, 3);
        for (size_t i = 0; i < row.times.size(); ++i) TimeAttack.times[i] = row.times[i];
        EXPECT_EQ(GetTimeAttackWinner(), row.winner);
        for (int p = 0; p < TIME_ATTACK_RUNNERS; ++p) {
            EXPECT_EQ(TimeAttack.sortedPlayers[p], row.order[p]) << "place " << p;
            if (row.order[p] == -1) {
                EXPECT_EQ(TimeAttack.sortedTimes[p], NONE);
            }
        }
    }
}

TEST_F(TimeAttackRanking, EachLevelKeepsItsLastSeriesEvenWhenWorse)
{
    for (const TIME_ATTACK_RESULT& entry : TimeAttack.results)
        for (int p = 0; p < TIME_ATTACK_RUNNERS; ++p) {
            EXPECT_EQ(entry.times[p], NONE);
            EXPECT_EQ(entry.players[p], -1);
        }
    // A series across two levels, then a worse one on the first.
    TimeAttack.StartSeries(2, 1, 4);
    TimeAttack.times[0] = 30;
    TimeAttack.times[1] = 20;
    SortTimeAttackResults();
    TimeAttack.StartSeries(2, 7, 5);
    TimeAttack.times[0] = 10;
    TimeAttack.times[1] = FAIL;
    SortTimeAttackResults();
    TimeAttack.StartSeries(2, 1, 4);
    TimeAttack.times[0] = 90;
    TimeAttack.times[1] = FAIL;
    SortTimeAttackResults();

    const TIME_ATTACK_RESULT& first = *TimeAttack.Entry(1, 4);
    EXPECT_EQ(first.times[0], 90);
    EXPECT_EQ(first.players[0], 0);
    EXPECT_EQ(first.times[1], FAIL);
    EXPECT_EQ(first.times[2], NONE);
    EXPECT_EQ(first.players[3], -1);
    const TIME_ATTACK_RESULT& last = *TimeAttack.Entry(7, 5);
    EXPECT_EQ(last.times[0], 10);
    EXPECT_EQ(TimeAttack.Entry(8, 0), nullptr);
    EXPECT_EQ(TimeAttack.Entry(0, 6), nullptr);
    EXPECT_EQ(TimeAttack.seriesCount, 2);
}

TEST_F(TimeAttackRanking, RunsStoreTheirTimesAndANewSeriesStartsAtRunnerZero)
{
    TimeAttack.StartSeries(3, 0, 0);
    TimeAttack.StoreRun(true, 42.5f);
    TimeAttack.currentRunner = 1;
    TimeAttack.StoreRun(false, 12.0f);
    TimeAttack.currentRunner = 2;
    TimeAttack.StoreRun(true, 40.0f);
    EXPECT_EQ(TimeAttack.times[1], FAIL);
    EXPECT_EQ(TimeAttack.bestTime, 40.0f);
    EXPECT_EQ(GetTimeAttackWinner(), 2);

    // An abandoned series, then a new one.
    TimeAttack.currentRunner = 1;
    TimeAttack.StartSeries(2, 0, 1);
    EXPECT_EQ(TimeAttack.currentRunner, 0);
    EXPECT_EQ(TimeAttack.bestTime, NONE);
    EXPECT_EQ(TimeAttack.lastTime, NONE);
}

TEST_F(TimeAttackRanking, CountsAndIndicesFromOutsideStayInsideTheTables)
{
    // A runner count past the table ranks four runners and reads no further.
    TimeAttack.StartSeries(9, 0, 0);
    for (int i = 0; i < TIME_ATTACK_RUNNERS; ++i) TimeAttack.times[i] = 10.0f + i;
    EXPECT_EQ(GetTimeAttackWinner(), 0);
    // A runner outside the table stores nothing; a level outside the table
    // is ranked but kept nowhere.
    TimeAttack.currentRunner = 7;
    TimeAttack.StoreRun(true, 1.0f);
    EXPECT_EQ(TimeAttack.bestTime, NONE);
    TimeAttack.StartSeries(2, 12, -1);
    TimeAttack.times[0] = 5;
    TimeAttack.times[1] = 6;
    EXPECT_EQ(GetTimeAttackWinner(), 0);
    // The series count stops at 48.
    for (int i = 0; i < 60; ++i) TimeAttack.StartSeries(2, 0, 0);
    EXPECT_EQ(TimeAttack.seriesCount, TIME_ATTACK_MAX_SERIES);
}

} // namespace
