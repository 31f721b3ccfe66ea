// The results overlays: the medal a run earns and the credits it pays, the
// slide in and out (standing still while the game is paused), and the
// match results' tally and tournament final.
#include "core/Config.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ResultsOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No settings file: every setting at its default (objective times
        // 60, 120 and 180 s for class 0; medals pay 100, 200 and 300).
        folder = std::filesystem::temp_directory_path() / ("results-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (folder / "KESTRIX.INI").c_str());
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        LevelConfig = new LEVEL_CONFIG("Level", nullptr);
        SaveData.Reset();
        Game.Reset();
        Game.CreatePlayers(GAME_PLAYERS);
        Game.matchResults.Reset();
        Game.levelResults.Reset();
        Game.recordResults.Reset();
        Game.type = GAME_TYPE_CAREER;
        Game.theme = 1;
        Game.level = 2;
    }
    void TearDown() override
    {
        Game.players.Clear();
        Game.Reset();
        Game.soundsPaused = 0;
        Game.state = GAME_STATE_INTRO;
        delete LevelConfig;
        LevelConfig = nullptr;
        delete GameConfig;
        GameConfig = nullptr;
        IniBasePath[0] = '\0';
        std::filesystem::remove_all(folder);
    }
    PROFILE& Profile() { return *Game.players[0]->Profile(); }

    std::filesystem::path folder;
};

TEST_F(ResultsOverlays, AMedalPaysWhatItAddsToTheMedalAlreadyHeld)
{
    struct CASE {
        int earned, held, credits;
    } cases[] = {
        {MEDAL_NONE, MEDAL_NONE, 0},       {MEDAL_NONE, MEDAL_GOLD, 0},     {MEDAL_BRONZE, MEDAL_NONE, 100},
        {MEDAL_BRONZE, MEDAL_BRONZE, 0},   {MEDAL_BRONZE, MEDAL_GOLD, 0},   {MEDAL_SILVER, MEDAL_NONE, 200},
        {MEDAL_SILVER, MEDAL_BRONZE, 100}, {MEDAL_SILVER, MEDAL_SILVER, 0}, {MEDAL_SILVER, MEDAL_GOLD, 0},
        {MEDAL_GOLD, MEDAL_NONE, 300},     {MEDAL_GOLD, MEDAL_BRONZE, 200}, {MEDAL_GOLD, MEDAL_SILVER, 100},
        {MEDAL_GOLD, MEDAL_GOLD, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(MedalCredits(c.earned, c.held, *GameConfig), c.credits) << c.earned << " over " << c.held;
}

TEST_F(ResultsOverlays, OpeningTheLevelResultsPaysTheRunsMedalOnce)
{
    struct CASE {
        float time, storedBest;
        int ballClass;
        int medals, credits;
    } cases[] = {
        {59.9f, FLT_MAX, 0, MEDAL_GOLD, 300},   {60.0f, FLT_MAX, 0, MEDAL_SILVER, 200}, // equal to the gold time
        {180.0f, FLT_MAX, 0, MEDAL_NONE, 0},                                            // equal to the bronze time
        {59.0f, 100.0f, 0, MEDAL_GOLD, 100},                                            // silver held
        {50.0f, 55.0f, 0, MEDAL_GOLD, 0},                                               // gold again
        {55.0f, FLT_MAX, 1, MEDAL_SILVER, 200},                                         // class 1: 54, 108, 162
        {1.0f, FLT_MAX, 7, MEDAL_NONE, 0}, // a class with no objective times
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.time);
        Game.levelResults.Reset();
        Game.players[0]->levelClock = c.time;
        Profile().ballClass = c.ballClass;
        Profile().bestTime[Game.theme * LEVELS_PER_THEME + Game.level] = c.storedBest;
        Profile().credits = 1000;
        Game.levelResults.Open();
        EXPECT_TRUE(Game.levelResults.shown);
        EXPECT_EQ(Game.levelResults.medals, c.medals);
        EXPECT_EQ(Game.levelResults.credits, c.credits);
        EXPECT_EQ(Profile().credits, 1000 + c.credits);
        Game.levelResults.Open(); // already shown: nothing
        EXPECT_EQ(Profile().credits, 1000 + c.credits);
    }
    // Credits from a save near the top stop at the largest number.
    Game.levelResults.Reset();
    Game.players[0]->levelClock = 10.0f;
    Profile().ballClass = 0;
    Profile().bestTime[Game.theme * LEVELS_PER_THEME + Game.level] = FLT_MAX;
    Profile().credits = INT32_MAX - 5;
    Game.levelResults.Open();
    EXPECT_EQ(Profile().credits, INT32_MAX);
}

TEST_F(ResultsOverlays, OverlaysSlideInAndOutAndStandStillWhilePaused)
{
    LEVEL_RESULTS& level = Game.levelResults;
    level.Open();
    level.Update(0.1f);
    EXPECT_NEAR(level.progress, 0.3f, 1e-5f);
    Game.soundsPaused = 1;
    level.Update(1.0f);
    EXPECT_NEAR(level.progress, 0.3f, 1e-5f) << "paused";
    Game.soundsPaused = 0;
    level.Update(1.0f);
    EXPECT_EQ(level.progress, 1.0f) << "held at the full picture";
    level.Close();
    EXPECT_TRUE(level.closing);
    EXPECT_FALSE(level.shown);
    level.Update(0.2f);
    EXPECT_TRUE(level.IsVisible());
    level.Update(0.2f);
    EXPECT_FALSE(level.IsVisible());
    EXPECT_EQ(level.progress, 0.0f);

    // The match results keep rising, and stay busy until -0.5.
    MATCH_RESULTS& match = Game.matchResults;
    match.Open(MATCH_RESULTS_LEVEL);
    match.Update(1.0f);
    EXPECT_NEAR(match.progress, 3.0f, 1e-5f);
    match.Close();
    EXPECT_EQ(match.progress, 1.0f);
    match.Update(0.45f);
    EXPECT_TRUE(match.IsVisible()) << "faded out, still busy";
    match.Update(0.06f);
    EXPECT_FALSE(match.IsVisible());

    // The finished ball is gone half a second into the results.
    Game.state = GAME_STATE_RESULTS;
    Game.stateTimer = 0.25f;
    Game.recordResults.Open();
    Game.recordResults.Update(0.01f);
    EXPECT_NEAR(Game.players[0]->ball.GetColour().a, 0.5f, 1e-5f);
    Game.stateTimer = 0.6f;
    Game.recordResults.Update(0.01f);
    EXPECT_EQ(Game.players[0]->ball.GetColour().a, 0.0f);
}

TEST_F(ResultsOverlays, TheMatchAndTheTournamentGoToTheFirstWithTheTopValue)
{
    struct CASE {
        std::vector<int32_t> values;
        int32_t winner;
    } cases[] = {
        {{5, 5}, -1}, {{5, 5, 7, 7}, 2}, {{3, 3, 3, 3}, -1}, {{7, 5, 5}, 0}, {{5, 7}, 1}, {{5, 5, 5, 7}, 3}, {{}, -1},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(MatchWinner(c.values.data(), int(c.values.size())), c.winner);

    const int32_t evenWins[] = {2, 2, 2}, unevenWins[] = {1, 3, 3};
    const int32_t level[] = {4, 4, 4}, apart[] = {4, 9, 4};
    EXPECT_EQ(FinalWinner(evenWins, level, 3), -1);
    EXPECT_EQ(FinalWinner(evenWins, apart, 3), 1);
    EXPECT_EQ(FinalWinner(unevenWins, level, 3), 1);
}

TEST_F(ResultsOverlays, OpeningAfterAMatchTalliesItsWinner)
{
    Game.type = GAME_TYPE_MULTIPLAYER;
    Game.multiplayer = 1;
    Game.playerCount = 4;
    Game.scoreMode = 1; // for points
    const int points[] = {5, 5, 7, 7};
    for (int i = 0; i < 4; ++i) {
        Game.players[i]->matchPoints = points[i];
        Game.players[i]->totalPoints = 10;
    }
    Game.matchResults.Open(MATCH_RESULTS_FINAL);
    EXPECT_EQ(Game.matchResults.winner, 2);
    EXPECT_EQ(Game.players[2]->wins, 1);
    EXPECT_EQ(Game.players[3]->wins, 0);
    EXPECT_EQ(Game.players[0]->totalPoints, 15);

    // A tournament's end ranks by wins; all even and all level is a draw.
    Game.matchResults.Reset();
    Game.tournament = 1;
    for (int i = 0; i < 4; ++i) {
        Game.players[i]->wins = 1;
        Game.players[i]->totalPoints = 20;
    }
    Game.matchResults.Open(MATCH_RESULTS_FINAL);
    EXPECT_EQ(Game.matchResults.winner, -1);
    EXPECT_EQ(Game.players[2]->wins, 1) << "the final counts no win";
}

// The same three players' match in every mode: the first leads on kills,
// the second on hits, the third on wins. A battle that ends on kills ranks
// as the battle to a target does, so the player whose kills end it wins.
TEST_F(ResultsOverlays, EachModeRanksItsStandingsAndABattleEndedByKillsGoesToTheKiller)
{
    struct CASE {
        const char* mode;
        int32_t type, scoreMode, minutes, tournament;
        int32_t points[3], scores[3];
        int32_t winner;
    } cases[] = {
        {"battle to the clock", GAME_TYPE_MULTIPLAYER, 0, 3, 0, {3, 1, 0}, {10, 40, 20}, 1},
        {"battle to a target", GAME_TYPE_MULTIPLAYER, 1, 3, 0, {3, 1, 0}, {10, 40, 20}, 0},
        {"battle without a limit", GAME_TYPE_MULTIPLAYER, 0, NO_MATCH_LIMIT, 0, {3, 1, 0}, {10, 40, 20}, 0},
        {"ball game", GAME_TYPE_BALL_GAME, 0, 3, 0, {3, 1, 0}, {10, 40, 20}, 0},
        // Ties: the first with the top value, all level a draw.
        {"battle to a target, tied", GAME_TYPE_MULTIPLAYER, 1, 3, 0, {1, 3, 3}, {90, 10, 50}, 1},
        {"battle without a limit, tied", GAME_TYPE_MULTIPLAYER, 0, NO_MATCH_LIMIT, 0, {1, 3, 3}, {90, 10, 50}, 1},
        {"battle to a target, level", GAME_TYPE_MULTIPLAYER, 1, 3, 0, {2, 2, 2}, {90, 10, 50}, -1},
        {"battle without a limit, level", GAME_TYPE_MULTIPLAYER, 0, NO_MATCH_LIMIT, 0, {2, 2, 2}, {90, 10, 50}, -1},
        // A tournament's end: wins all even, broken by the mode's own value.
        {"tournament to the clock", GAME_TYPE_MULTIPLAYER, 0, 3, 1, {3, 1, 0}, {10, 40, 20}, 1},
        {"tournament to a target", GAME_TYPE_MULTIPLAYER, 1, 3, 1, {3, 1, 0}, {10, 40, 20}, 0},
        {"tournament without a limit", GAME_TYPE_MULTIPLAYER, 0, NO_MATCH_LIMIT, 1, {3, 1, 0}, {10, 40, 20}, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.mode);
        Game.matchResults.Reset();
        Game.type = c.type;
        Game.multiplayer = 1;
        Game.playerCount = 3;
        Game.scoreMode = c.scoreMode;
        Game.matchMinutes = c.minutes;
        Game.tournament = c.tournament;
        for (int i = 0; i < 3; ++i) {
            PLAYER& p = *Game.players[i];
            p.wins = c.tournament ? 2 : 0;
            p.matchPoints = c.tournament ? 0 : c.points[i];
            p.totalPoints = c.tournament ? c.points[i] : 0;
            p.score = c.scores[i];
        }
        Game.matchResults.Open(MATCH_RESULTS_FINAL);
        EXPECT_EQ(Game.matchResults.winner, c.winner);
    }
}

TEST_F(ResultsOverlays, ABowlersScoreIsTheLastRunningTotalOfTheSheet)
{
    int32_t totals[BOWLING_SHEET_CELLS];
    for (int32_t& cell : totals)
        cell = BOWLING_SHEET_EMPTY;
    EXPECT_EQ(BowlingScore(totals), BOWLING_SHEET_EMPTY);
    totals[8] = 90;
    totals[9] = 120;
    EXPECT_EQ(BowlingScore(totals), 120);
    totals[10] = 130;
    EXPECT_EQ(BowlingScore(totals), 130);
    totals[11] = 140;
    EXPECT_EQ(BowlingScore(totals), 140);

    // The end of a game of two: scores from the sheets, the tally, then
    // the final.
    Game.type = GAME_TYPE_BOWLING;
    BOWLING_GAME& bowling = Game.currentLevel.bowling;
    bowling.playerCount = 2;
    bowling.scoreSheet[0][2][9] = 150;
    bowling.scoreSheet[0][2][10] = 160;
    bowling.scoreSheet[1][2][9] = 170;
    Game.matchResults.Open(MATCH_RESULTS_BOWLING_END);
    EXPECT_EQ(Game.players[0]->score, 160);
    EXPECT_EQ(Game.players[1]->score, 170);
    EXPECT_EQ(Game.matchResults.kind, MATCH_RESULTS_FINAL);
    EXPECT_EQ(Game.matchResults.winner, 1);
    EXPECT_EQ(Game.players[1]->wins, 1);
    for (int p = 0; p < 2; ++p)
        for (int cell = 9; cell < 11; ++cell)
            bowling.scoreSheet[p][2][cell] = BOWLING_SHEET_EMPTY;
    bowling.playerCount = 1;
}

} // namespace
