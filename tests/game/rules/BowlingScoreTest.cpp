// The bowling score sheet: balls recorded in turn give the running totals
// of strike and spare scoring, every case of the tenth frame, the turn
// order of several bowlers, the messages, and a turn the sheet has no cell
// for.
#include "game/rules/Bowling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Marks a cell with nothing recorded yet, which must stay distinct from a recorded 0: the gutter
// game has totals of 0 but an empty last cell.
constexpr int E = BOWLING_SHEET_EMPTY;

// One whole game: the pins of its balls in order and the cells expected once the last ball is
// recorded.
struct GAME_CASE {
    const char* name;
    std::vector<int> balls;
    std::vector<int> totals; // row 2, frames 1 to 10
    int lastBall;            // row 0, column 10
    int tenthSecond;         // row 1, column 9
};

// One bowler's balls in order; false when the game ended before the last.
bool Bowl(BOWLING_GAME& game, const std::vector<int>& balls)
{
    for (int pins : balls) {
        // Checked before each ball, so a game that ends exactly with the last ball still returns
        // true. Together with the gameOver check in the test, this pins the end to that very ball.
        if (game.gameOver) return false;
        game.RecordBall(pins);
    }
    return true;
}

// Plays each game from its first ball to its last and compares the finished sheet. In the mixed
// game the first frame is 10 + 7 + 3 = 20, the second 7 + 3 + 9 = 19 for 39, and the eighth 10 +
// 10 + 10 = 30 for 120. A strike followed by fewer than ten pins ends the tenth frame after two
// balls and leaves 0 in the last cell, while an open tenth leaves that cell empty.
TEST(BowlingScoreTest, BallsInTurnGiveTheRunningTotals)
{
    const GAME_CASE cases[] = {
        {"all strikes", std::vector<int>(12, 10), {30, 60, 90, 120, 150, 180, 210, 240, 270, 300}, 10, 10},
        {"all spares of fives", std::vector<int>(21, 5), {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}, 5, 5},
        {"gutter game", std::vector<int>(20, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, E, 0},
        {"nine and a miss", {9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0, 9, 0},
         {9, 18, 27, 36, 45, 54, 63, 72, 81, 90}, E, 0},
        {"a mixed game", {10, 7, 3, 9, 0, 10, 0, 8, 8, 2, 0, 6, 10, 10, 10, 8},
         {20, 39, 48, 66, 74, 84, 90, 120, 148, 166}, 0, 8},
        {"tenth: spare then one more ball", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 7},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 17}, 7, 5},
        {"tenth: spare then a strike", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 7, 10},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 20}, 10, 7},
        {"tenth: a strike then a miss ends the frame",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 13}, 0, 3},
        {"tenth: two strikes and a last ball", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 4},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 24}, 4, 10},
        {"tenth: an open frame", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, E, 4},
        {"ninth strike, then a strike and 7", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 7},
         {0, 0, 0, 0, 0, 0, 0, 0, 27, 44}, 0, 7},
    };
    for (const GAME_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BOWLING_GAME game;
        game.Reset(1);
        // Frames count from 0, so recording starts in the first frame and the tenth is index 9.
        game.frame = 0;
        EXPECT_TRUE(Bowl(game, c.balls)) << "the game ended early";
        EXPECT_TRUE(game.gameOver) << "the game ended with the last ball";
        // After the last ball the frame stands one past the last index.
        EXPECT_EQ(game.frame, BOWLING_FRAMES);
        const auto& sheet = game.scoreSheet[0];
        for (int f = 0; f < BOWLING_FRAMES; ++f) EXPECT_EQ(sheet[BOWLING_ROW_TOTAL][f], c.totals[size_t(f)]) << f;
        EXPECT_EQ(sheet[BOWLING_ROW_FIRST][10], c.lastBall);
        EXPECT_EQ(sheet[BOWLING_ROW_SECOND][9], c.tenthSecond);
        EXPECT_EQ(game.FinalScore(0), c.totals.back());
        // Column 10 holds the tenth frame's last ball; the column after it must stay untouched.
        EXPECT_EQ(sheet[BOWLING_ROW_FIRST][11], E);
    }
}

// A total is written only when its bonus balls are known. For 10, 10, 6, 4, 3 the totals are 10 +
// 10 + 6 = 26, then 26 + 10 + 6 + 4 = 46, then 46 + 6 + 4 + 3 = 59.
TEST(BowlingScoreTest, AFrameWaitsForItsBonusBalls)
{
    BOWLING_GAME game;
    game.Reset(1);
    game.frame = 0;
    const auto& total = game.scoreSheet[0][BOWLING_ROW_TOTAL];
    game.RecordBall(10);
    EXPECT_EQ(total[0], E) << "a strike waits for two balls";
    game.RecordBall(10);
    EXPECT_EQ(total[0], E);
    game.RecordBall(6);
    EXPECT_EQ(total[0], 26);
    EXPECT_EQ(total[1], E);
    game.RecordBall(4);
    EXPECT_EQ(total[1], 46);
    EXPECT_EQ(total[2], E) << "a spare waits for one ball";
    game.RecordBall(3);
    EXPECT_EQ(total[2], 59);
    EXPECT_EQ(total[3], E) << "an open frame waits for its second ball";
}

// Follows two bowlers ball by ball. The frame moves on only after the second bowler has finished
// it, and a strike passes the turn on after one ball.
TEST(BowlingScoreTest, TurnsPassBetweenBowlersWithTheRightBallAndMessage)
{
    BOWLING_GAME game;
    game.Reset(2);
    game.frame = 0;
    // The pins of one ball, then what RecordBall returns and the state it leaves for the next
    // ball. The second and third rows show that ten pins on a second ball count as a spare, not a
    // strike, with the shorter wait of 4.2.
    struct BALL {
        int pins;
        int message;
        int next;
        int bowlerAfter, frameAfter, rollAfter;
        float wait;
    } balls[] = {
        {10, BOWLING_MESSAGE_STRIKE, BOWLING_NEXT_PASSES_ON, 1, 0, BOWLING_FIRST_BALL, 5.0f},
        {0, BOWLING_MESSAGE_PINS, BOWLING_NEXT_SAME_BOWLER, 1, 0, BOWLING_SECOND_BALL, 4.2f},
        {10, BOWLING_MESSAGE_SPARE, BOWLING_NEXT_PASSES_ON, 0, 1, BOWLING_FIRST_BALL, 4.2f},
        {3, BOWLING_MESSAGE_PINS, BOWLING_NEXT_SAME_BOWLER, 0, 1, BOWLING_SECOND_BALL, 4.2f},
        {4, BOWLING_MESSAGE_PINS, BOWLING_NEXT_PASSES_ON, 1, 1, BOWLING_FIRST_BALL, 4.2f},
    };
    for (const BALL& b : balls) {
        EXPECT_EQ(game.RecordBall(b.pins), b.message) << b.pins;
        EXPECT_EQ(game.pinsThisBall, b.pins);
        EXPECT_EQ(game.next, b.next);
        EXPECT_EQ(game.currentPlayer, b.bowlerAfter);
        EXPECT_EQ(game.frame, b.frameAfter);
        EXPECT_EQ(game.rollState, b.rollAfter);
        EXPECT_FLOAT_EQ(game.messageWait, b.wait);
    }
    // Bowler 0's strike takes its bonus from that bowler's own next balls, 10 + 3 + 4 = 17, not
    // from the balls bowler 1 rolled in between.
    EXPECT_EQ(game.scoreSheet[0][BOWLING_ROW_TOTAL][0], 17);
    EXPECT_EQ(game.scoreSheet[1][BOWLING_ROW_TOTAL][0], E) << "a spare waits for the next frame";
    EXPECT_EQ(game.scoreSheet[1][BOWLING_ROW_SECOND][0], 10);

    // The tenth frame: a strike gives the same bowler two more balls.
    game.frame = 9;
    // The turn is set by hand; the frames skipped between the second and the tenth stay unplayed.
    game.currentPlayer = 0;
    game.rollState = BOWLING_FIRST_BALL;
    game.RecordBall(10);
    EXPECT_EQ(game.next, BOWLING_NEXT_SAME_BOWLER);
    EXPECT_EQ(game.rollState, BOWLING_AFTER_STRIKE);
    game.RecordBall(10);
    EXPECT_EQ(game.rollState, BOWLING_LAST_BALL);
    game.RecordBall(2);
    EXPECT_EQ(game.next, BOWLING_NEXT_PASSES_ON);
    EXPECT_EQ(game.currentPlayer, 1);
    // The game ends only once the last bowler has finished the tenth frame.
    EXPECT_FALSE(game.gameOver) << "the second bowler's tenth frame is still to come";
}

TEST(BowlingScoreTest, ResetEmptiesTheSheetKeepsTheLaneAndChecksTheBowlers)
{
    BOWLING_GAME game;
    game.lane = 7;
    game.frame = 0;
    game.Reset(3);
    // Puts something on the sheet, so that the next Reset has a cell to empty.
    game.RecordBall(4);
    game.Reset(9);
    EXPECT_EQ(game.playerCount, 1) << "a count outside 1..4 is not taken";
    EXPECT_EQ(game.lane, 7);
    for (const auto& player : game.scoreSheet)
        for (const auto& row : player)
            for (int32_t cell : row) EXPECT_EQ(cell, E);
}

// The frame, the bowler and the bowler count index the score sheet, so RecordBall has to check all
// three before writing. A turn outside the sheet ends the game and leaves the cells empty.
TEST(BowlingScoreTest, ATurnTheSheetHasNoCellForRecordsNothing)
{
    struct CASE {
        const char* name;
        int frame, bowler, bowlers;
    } cases[] = {
        {"frame past the tenth", 12, 0, 1},
        {"frame below the first", -1, 0, 1},
        {"bowler past the count", 0, 2, 2},
        {"bowler below the first", 0, -1, 2},
        {"bowlers past the sheet", 0, 0, 6},
    };
    for (const CASE& c : cases) {
        BOWLING_GAME game;
        game.Reset(1);
        // The bad values are written after Reset, so it is RecordBall that meets them.
        game.frame = c.frame;
        game.currentPlayer = c.bowler;
        game.playerCount = c.bowlers;
        game.RecordBall(5);
        EXPECT_TRUE(game.gameOver) << c.name;
        for (const auto& player : game.scoreSheet)
            for (const auto& row : player)
                for (int32_t cell : row) EXPECT_EQ(cell, E) << c.name;
    }
}

TEST(BowlingScoreTest, EachLaneHasItsRackLayoutAndCameraAndAStrayLaneTheFirsts)
{
    const int layouts[] = {0, 3, 1, 4, 2, 1, 1, 3, 0, 0, 2, 3};
    for (int lane = 0; lane < 12; ++lane) EXPECT_EQ(BOWLING_GAME::LaneLayout(lane), layouts[lane]) << lane;
    // Lanes run from 0 to 11. The numbers just outside get lane 0's layout, which is 0.
    EXPECT_EQ(BOWLING_GAME::LaneLayout(-1), 0);
    EXPECT_EQ(BOWLING_GAME::LaneLayout(12), 0);
    EXPECT_FLOAT_EQ(BowlingCameraOffset(1).z, 30.0f);
    EXPECT_FLOAT_EQ(BowlingCameraOffset(-1).x, -30.0f);
    EXPECT_FLOAT_EQ(BowlingCameraOffset(99).x, -30.0f);
}

} // namespace
