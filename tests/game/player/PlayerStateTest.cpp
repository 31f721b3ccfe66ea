// Player states without a world behind them: losing the ball below the
// limit height, on time and on health; the respawn timeline with its lives
// and retry; the level clock; the intro sweep's start; message slots.
#include "tests/core/FatalText.h"
#include "tests/game/player/PlayerTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using player_test::FAKE_HOST;

struct PLAYER_STATE : ::testing::Test {
    FAKE_HOST game;
    PLAYER player;
    void SetUp() override
    {
        player.host = &game;
        player.number = 0;
        game.record.objectLimitHeight = -10;
        game.record.objectiveTime[2] = 100;
        game.state = GAME_STATE_PLAY_REQUESTED; // no handling without a ball body
        player.state = PLAYER_ROLLING;
    }
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += dt) player.Update(dt);
    }
    // One frame of the ball falling below the level just after hitter (as
    // player 1 of a match) hit it.
    void FallAfterAHitInAMatch(PLAYER& hitter)
    {
        game.players[1] = &hitter;
        game.type = GAME_TYPE_MULTIPLAYER;
        game.multiplayer = true;
        game.record.objectLimitHeight = 1;
        player.creditTimer = 5;
        player.lastHitter = 1;
        player.Update(0.1f);
    }
};

TEST_F(PLAYER_STATE, BelowTheLimitHeightTheBallIsLostAndTheClockStops)
{
    game.record.objectLimitHeight = 1; // the ball (without a body) sits at 0
    player.levelClock = 5;
    player.Update(0.1f);
    EXPECT_EQ(player.state, PLAYER_LOST);
    EXPECT_TRUE(player.fell);
    EXPECT_EQ(player.messages[0].message, 12);
    EXPECT_EQ(game.sounds.back(), 17); // the break-up
    float clock = player.levelClock;
    player.Update(0.1f);
    EXPECT_FLOAT_EQ(player.levelClock, clock);
}

TEST_F(PLAYER_STATE, RunningOutOfTimeOrHealthLosesTheBall)
{
    struct CASE {
        int type;
        float clock, health;
        bool lost;
        int message;
    } cases[] = {
        {GAME_TYPE_ARCADE, 100, 1, true, 9},
        {GAME_TYPE_ARCADE, 99, 1, false, -1},
        {GAME_TYPE_CAREER, 100, 1, false, -1}, // no time limit in career
        {GAME_TYPE_CAREER, 0, 0, true, 10},
    };
    for (const CASE& c : cases) {
        PLAYER p;
        p.host = &game;
        p.number = 0;
        p.state = PLAYER_ROLLING;
        game.type = c.type;
        p.levelClock = c.clock;
        p.health = c.health;
        p.Update(0);
        EXPECT_EQ(p.state == PLAYER_LOST, c.lost) << c.type << " " << c.clock;
        EXPECT_EQ(p.messages[0].message, c.message);
        if (c.message == 9) {
            EXPECT_FLOAT_EQ(p.levelClock, TIME_RAN_OUT);
        }
    }
}

TEST_F(PLAYER_STATE, TheLastLifeGoesAtTwoSecondsAndTheRetryOpensAtFive)
{
    game.type = GAME_TYPE_ARCADE;
    player.lives = 1;
    player.Lose();
    Run(1.9f);
    EXPECT_EQ(player.lives, 1);
    Run(0.2f);
    EXPECT_EQ(player.lives, 0);
    EXPECT_EQ(game.sounds.back(), 13);
    Run(2.8f);
    EXPECT_EQ(game.retries, 0);
    Run(0.3f);
    EXPECT_EQ(game.retries, 1);
    Run(1.0f);
    EXPECT_EQ(game.retries, 1);
}

TEST_F(PLAYER_STATE, LivesAreKeptOutsideTheLadderTypesAndTheRespawnPlacesTheBallAtThreeSeconds)
{
    for (int type : {GAME_TYPE_LEVEL_SELECT, GAME_TYPE_TIME_ATTACK}) {
        PLAYER p;
        p.host = &game;
        p.number = 0;
        game.type = type;
        p.Lose();
        for (int i = 0; i < 30; ++i) p.Update(0.1f); // 3.0 s, not yet past
        EXPECT_EQ(p.lives, 3);
        // The placement needs a floor under the check point; there is no world here.
        EXPECT_EQ(Fatal([&] { p.Update(0.1f); }), "PLAYER::ResetCheckPoint, Unable to locate floor");
    }
}

TEST_F(PLAYER_STATE, TheClockRunsWhileRollingAndStopsInTheStartAndWhilePlayIsRequested)
{
    game.state = GAME_STATE_PLAY_REQUESTED;
    Run(1.0f);
    EXPECT_FLOAT_EQ(player.levelClock, 0);
    game.state = GAME_STATE_RESULTS; // not steering, but the clock runs
    Run(1.0f);
    EXPECT_NEAR(player.levelClock, 1.0f, 1e-4f);
    game.multiplayer = true; // split screen ignores the game state
    game.state = GAME_STATE_PLAY_REQUESTED;
    Run(1.0f);
    EXPECT_NEAR(player.levelClock, 2.0f, 1e-4f);
}

TEST_F(PLAYER_STATE, TheIntroSweepStartsFromTheTableAndReachesZeroAfterTenSeconds)
{
    game.theme = 1;
    game.level = 4;
    player.SetAnimState(PLAYER_START);
    const float deg = 0.017453292f;
    EXPECT_NEAR(player.sweepAngles.y, 405 * deg, 1e-5f);
    EXPECT_NEAR(player.sweepAngles.x, 45 * deg, 1e-5f);
    EXPECT_FLOAT_EQ(player.sweepDistance, 350);
    // The channels integrated as the camera does: velocity, then its change.
    VECTOR a = player.sweepAngles, v = player.sweepVelocity;
    float d = player.sweepDistance, dv = player.sweepDistanceVelocity;
    const float dt = 0.001f;
    for (int i = 0; i < 10000; ++i) {
        a += v * dt;
        v += player.sweepAcceleration * dt;
        d += dv * dt;
        dv += player.sweepDistanceAcceleration * dt;
    }
    EXPECT_NEAR(a.y, 0, 0.01f);
    EXPECT_NEAR(d, 0, 0.2f);
    EXPECT_NEAR(dv, 0, 1e-2f);

    PLAYER outside; // a theme past the table uses its first entry
    outside.host = &game;
    game.theme = 12;
    outside.SetAnimState(PLAYER_ROLLING);
    outside.SetAnimState(PLAYER_START);
    EXPECT_NEAR(outside.sweepAngles.y, -180 * deg, 1e-5f);
}

TEST_F(PLAYER_STATE, ABusySlotDropsTheNewMessageAndBadSlotsAreFatal)
{
    player.SetMessage(8, 1);
    player.SetMessage(9, 1);
    EXPECT_EQ(player.messages[1].message, 8);
    player.SetMessage(13, 2);
    player.SetMessage(38, 2);
    EXPECT_EQ(player.messages[2].message, -1);
    EXPECT_EQ(Fatal([&] { player.SetMessage(1, 4); }), "PLAYER::SetMessage, Invalid message slot specified");
    EXPECT_EQ(Fatal([&] { player.SetMessage(1, -1); }), "PLAYER::SetMessage, Invalid message slot specified");
}

TEST_F(PLAYER_STATE, AFallAfterAHitPaysTheHitterInAMatchAndAnUnknownHitterIsIgnored)
{
    PLAYER hitter;
    FallAfterAHitInAMatch(hitter);
    EXPECT_EQ(hitter.score, 100);
    EXPECT_EQ(player.lastHitter, -1);
    // The fallen ball shows the knock-out panel of 25.
    ASSERT_EQ(player.stunts.stunts.size(), 1u);
    auto* panel = dynamic_cast<MULTIPLAYER*>(player.stunts.stunts[0]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->kind, STUNT_PLAYER_KILL);
    EXPECT_EQ(panel->amount, 25);

    PLAYER other;
    other.host = &game;
    other.state = PLAYER_ROLLING;
    other.creditTimer = 5;
    other.lastHitter = 7; // no such player
    other.Update(0.1f);
    EXPECT_EQ(other.state, PLAYER_LOST);
}

TEST_F(PLAYER_STATE, AKillCountsForTheKillerOnlyInAMatchPlayedToATarget)
{
    game.type = GAME_TYPE_MULTIPLAYER;
    game.multiplayer = true;
    struct CASE {
        int scoreMode, killer, killerPoints, victimPoints;
    };
    const CASE cases[] = {
        {SCORE_TO_TARGET, 1, 1, 0},
        {SCORE_TO_TARGET, 0, 0, -1}, // its own kill
        {SCORE_TO_TIME_LIMIT, 1, 0, 0},
        {SCORE_TO_TIME_LIMIT, 0, 0, 0},
    };
    for (const CASE& c : cases) {
        PLAYER victim, other;
        victim.host = other.host = &game;
        victim.number = 0;
        other.number = 1;
        game.players[0] = &victim;
        game.players[1] = &other;
        game.scoreMode = c.scoreMode;
        victim.state = PLAYER_ROLLING;
        victim.killer = c.killer;
        victim.Lose();
        for (int i = 0; i < 25; ++i) victim.Update(0.1f); // past 2 s, short of the respawn
        EXPECT_EQ(other.matchPoints, c.killerPoints) << c.scoreMode << " " << c.killer;
        EXPECT_EQ(victim.matchPoints, c.victimPoints) << c.scoreMode << " " << c.killer;
        game.players[0] = game.players[1] = nullptr;
    }
}

TEST_F(PLAYER_STATE, AMessageOrPanelShownDuringAFrameStartsInThatFrame)
{
    struct CASE {
        const char* cause;
        int type;
        float limitHeight, clock, health;
        int message;
    };
    const CASE cases[] = {
        {"fall", GAME_TYPE_CAREER, 1, 0, 1, 12},
        {"health", GAME_TYPE_CAREER, -10, 0, 0, 10},
        {"time", GAME_TYPE_ARCADE, -10, 100, 1, 9},
    };
    for (const CASE& c : cases) {
        PLAYER p;
        p.host = &game;
        p.number = 0;
        p.state = PLAYER_ROLLING;
        game.type = c.type;
        game.record.objectLimitHeight = c.limitHeight;
        p.levelClock = c.clock;
        p.health = c.health;
        p.Update(0.1f);
        EXPECT_EQ(p.messages[0].message, c.message) << c.cause;
        EXPECT_FLOAT_EQ(p.messages[0].timer, 0.1f) << c.cause;
    }

    // A fall after a hit in a match: the knock-out panel, sent away with the
    // loss, pays and starts to fade in the same frame.
    PLAYER hitter;
    FallAfterAHitInAMatch(hitter);
    ASSERT_EQ(player.stunts.stunts.size(), 1u);
    EXPECT_EQ(player.stunts.stunts[0]->state, STUNT_FADING);
    game.players[1] = nullptr;
}

} // namespace
