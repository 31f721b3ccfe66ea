// The match results drawn into a view of the null device with block fonts:
// a level left with gates missed shows their number in red, and every
// picture the overlay can show draws from what the game holds, however out
// of range its lane, bowlers or winner are.
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "ui/MenuController.h"

#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Alpha, red, green and blue bytes from the top: fully opaque red. The test compares vertex
// colours with it exactly, so a faded red would not count.
constexpr uint32_t RED = 0xFFFF0000u;

class ResultsDraw : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        std::string file = Write("font.spr", fixtures::FontFile(sprite_test::BlockFont()));
        // All five fonts load the same file, so whichever one the overlay picks has the same block
        // glyphs.
        for (int f : {FONT_15, FONT_15B, FONT_30, FONT_30B, FONT_60}) {
            MenuController.fonts[f].Load(file.c_str());
            MenuController.fonts[f].Init(0);
        }
        Game.Reset();
        Game.CreatePlayers(GAME_PLAYERS);
        Game.matchResults.Reset();
        Game.stateTimer = 3.0f; // the prompt shows
    }
    void TearDown() override
    {
        for (GAME_FONT& font : MenuController.fonts)
            font.Release();
        Game.players.Clear();
        Game.Reset();
        Game.stateTimer = 0.0f;
        // The tests write into the global Game, which outlives the fixture. A newly constructed
        // game supplies the starting cells, and the flat copy from the first cell covers each
        // bowler, row and column.
        BOWLING_GAME fresh;
        std::copy(&fresh.scoreSheet[0][0][0], &fresh.scoreSheet[0][0][0] + sizeof fresh.scoreSheet / sizeof(int32_t),
                  &Game.currentLevel.bowling.scoreSheet[0][0][0]);
        Game.currentLevel.bowling.lane = 0;
        Game.currentLevel.bowling.playerCount = 1;
        SpriteTest::TearDown();
    }
    // The overlay opened with kind and slid fully in.
    void OpenFully(int kind)
    {
        // Reset first, so that nothing of an overlay left open by the previous case carries over
        // into this one.
        Game.matchResults.Reset();
        Game.matchResults.Open(kind);
        // The match results rise by three a second, so one second takes progress to 3, well past
        // the full picture at 1.
        Game.matchResults.Update(1.0f);
    }
};

TEST_F(ResultsDraw, GatesMissedShowTheirNumberInRed)
{
    Game.type = GAME_TYPE_ARCADE;
    OpenFully(MATCH_RESULTS_LEVEL);
    // Set after opening, so that these counts are the ones drawn whatever Open stored.
    Game.matchResults.totalGates = 5;
    Game.matchResults.gatesPassed = 3;
    Game.matchResults.Draw(0);
    std::vector<sprite_test::FILED> red;
    for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D))
        if (f.vertices[0].colour == RED) red.push_back(f);
    // 5 - 3 = 2 gates missed, written with two digits as "02": one red quad for each glyph.
    ASSERT_EQ(red.size(), 2u);
    // Ordered by left edge, so that red[0] is the leading 0 whatever order the quads were filed
    // in.
    std::sort(red.begin(), red.end(), [](auto& a, auto& b) { return a.vertices[0].x < b.vertices[0].x; });
    // The quad is one unit wider than its glyph, hence the 1 taken off.
    EXPECT_FLOAT_EQ(red[0].vertices[1].x - red[0].vertices[0].x - 1.0f, sprite_test::BlockWidth('0'));
    EXPECT_FLOAT_EQ(red[1].vertices[1].x - red[1].vertices[0].x - 1.0f, sprite_test::BlockWidth('2'));
}

TEST_F(ResultsDraw, EveryPictureDrawsWhateverTheGameHolds)
{
    BOWLING_GAME& bowling = Game.currentLevel.bowling;
    // Two bowlers: strikes, a spare and an open frame, and a tenth frame
    // of three balls.
    for (int p = 0; p < 2; ++p) {
        // Row 0 holds the first ball, row 1 the second and row 2 the running total.
        int32_t(&sheet)[BOWLING_SHEET_ROWS][BOWLING_SHEET_CELLS] = bowling.scoreSheet[p];
        for (int f = 0; f < 10; ++f) {
            // By f % 3 the balls are 10 and 0 (strike), 6 and 4 (spare), or 6 and 2 (open).
            sheet[0][f] = f % 3 == 0 ? 10 : 6;
            sheet[1][f] = f % 3 == 0 ? 0 : (f % 3 == 1 ? 4 : 2);
            // Simple rising totals, not worked out from the balls: 20 to 200 for the first bowler,
            // 21 to 201 for the second.
            sheet[2][f] = 20 * (f + 1) + p;
        }
        // The loop left frame ten as 10 and 0; it becomes 10, 10 and 7, the third ball going in
        // the extra column.
        sheet[1][9] = 10;
        sheet[0][10] = 7;
    }
    struct CASE {
        const char* what;
        int type;
        bool split, tournament;
        int kind, lane, bowlers, winner;
    } cases[] = {
        {"bowling sheet", GAME_TYPE_BOWLING, false, false, MATCH_RESULTS_LEVEL, 3, 2, -1},
        {"bowling sheet of a lane past the table", GAME_TYPE_BOWLING, false, false, MATCH_RESULTS_LEVEL, 99, 9, -1},
        {"bowling game of a tournament", GAME_TYPE_BOWLING, false, true, MATCH_RESULTS_BOWLING_GAME, 0, 2, -1},
        {"bowling final", GAME_TYPE_BOWLING, false, true, MATCH_RESULTS_FINAL, 0, 2, -1},
        {"level completed", GAME_TYPE_LEVEL_SELECT, false, false, MATCH_RESULTS_LEVEL, 0, 1, -1},
        {"time-attack winner", GAME_TYPE_TIME_ATTACK, false, false, MATCH_RESULTS_FINAL, 0, 1, 1},
        {"winner past the players", GAME_TYPE_TIME_ATTACK, false, false, MATCH_RESULTS_FINAL, 0, 1, 7},
        {"tournament standings", GAME_TYPE_MULTIPLAYER, true, true, MATCH_RESULTS_LEVEL, 0, 1, -1},
        {"ball-game final", GAME_TYPE_BALL_GAME, true, true, MATCH_RESULTS_FINAL, 0, 1, -1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        Game.type = c.type;
        Game.multiplayer = c.split;
        Game.playerCount = c.split ? 3 : 1;
        // One tournament column feeds two flags, and the game type decides which of them is
        // raised.
        Game.tournament = c.tournament && c.type != GAME_TYPE_BOWLING;
        Game.bowlingTournament = c.tournament && c.type == GAME_TYPE_BOWLING;
        Game.matchIndex = 0;
        Game.matchCount = 3;
        for (int i = 0; i < Game.playerCount; ++i)
            Game.players[i]->active = true;
        bowling.lane = c.lane;
        bowling.playerCount = c.bowlers;
        OpenFully(c.kind);
        // Opening a final works out a winner of its own, so the case's value, such as 7, must be
        // stored afterwards.
        Game.matchResults.winner = c.winner;
        // Without this, quads left by the previous case would satisfy the check below.
        view.primitives.Clear();
        Game.matchResults.Draw(0);
        EXPECT_FALSE(Filed(PRIM_TEXTURED_2D).empty());
    }
}

} // namespace
