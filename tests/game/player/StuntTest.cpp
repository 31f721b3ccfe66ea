// Stunt panels over scripted flights: what each feat pays and when, the
// crash's levels on a prop's travel, dismissal, the game types without
// stunts, and the list closing up.
#include "tests/game/player/PlayerTestHost.h"
#include "game/objects/Props.h"
#include "game/player/Stunts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using player_test::FAKE_HOST;

// Ten of these steps make one second, so the frame counts in the loops below are times: 9 frames
// are 0.9 s, 15 are 1.5 s.
constexpr float DT = 0.1f;

// Every test starts in a career game, the type in which feats count. Panels reach the game type
// through the player's host, so a test can change game.type midway and the next start sees it.
struct STUNTS : ::testing::Test {
    FAKE_HOST game;
    PLAYER player;
    void SetUp() override
    {
        player.host = &game;
        player.number = 0;
        game.type = GAME_TYPE_CAREER;
    }
    // One frame of a flight: the measurements the player update keeps.
    void Fly(float height, float length, float air, bool grounded, bool groundedBefore)
    {
        // The measurements must be in place before Update, because the panels read them from the
        // player during that call.
        player.verticalTravel = height;
        player.jumpDistance = length;
        player.airTime = air;
        player.grounded = grounded;
        player.groundedLastFrame = groundedBefore;
        player.stunts.Update(DT);
    }
};

TEST_F(STUNTS, FlightsPayTheirPointsOnceAfterTheReadOutHeld)
{
    struct CASE {
        const char* what;
        std::function<void(STUNT_LIST&, PLAYER*)> start;
        int points;
    };
    const CASE cases[] = {
        {"a jump of 3.4 m length and 2.5 m height", [](STUNT_LIST& l, PLAYER* p) { l.StartJump(p); }, 5},
        {"1.2 s in the air", [](STUNT_LIST& l, PLAYER* p) { l.StartAirTime(p); }, 12},
    };
    for (const CASE& c : cases) {
        // The score has to return to 0 too: the jump leaves 5 points behind, and the next case
        // expects 0 until its own pay falls due.
        player.stunts.Reset();
        player.score = 0;
        c.start(player.stunts, &player);
        ASSERT_EQ(player.stunts.stunts.size(), 1u) << c.what;
        // The list owns the panel and deletes it once faded, so s may be read only before the last
        // loop of this case.
        STUNT* s = player.stunts.stunts[0];
        Fly(0, 0, 0, false, true);
        EXPECT_EQ(s->state, STUNT_RUNNING) << c.what;
        Fly(2.5f, 1.0f, 0.6f, false, false);
        Fly(2.0f, 3.4f, 1.2f, false, false); // the best of each counts
        EXPECT_EQ(s->points, c.points) << c.what;
        Fly(0, 0, 0, true, false); // lands
        EXPECT_EQ(s->state, STUNT_ENDED) << c.what;
        for (int i = 0; i < 9; ++i) Fly(0, 0, 0, true, true);
        EXPECT_EQ(player.score, 0) << c.what << ": paid only after a second";
        // Together with the nine frames above this makes 1.2 s since landing, which passes the one
        // second hold with room for rounding in the repeated 0.1f.
        for (int i = 0; i < 3; ++i) Fly(0, 0, 0, true, true);
        EXPECT_EQ(player.score, c.points) << c.what;
        for (int i = 0; i < 15; ++i) Fly(0, 0, 0, true, true);
        EXPECT_EQ(player.score, c.points) << c.what << ": once";
        EXPECT_TRUE(player.stunts.stunts.empty()) << c.what << ": faded and deleted";
    }
}

TEST_F(STUNTS, ACrashDoublesAtFifteenMetresOnThePreviousDistanceAndEndsWhenThePropStops)
{
    LEVEL_PROP prop;
    prop.moving = 1;
    player.stunts.StartCrash(&player, &prop);
    // The list holds base pointers, and level belongs to CRASH. Using at(0) throws if no panel was
    // started, where an index would read past the end.
    CRASH* crash = static_cast<CRASH*>(player.stunts.stunts.at(0));
    struct STEP {
        float travel;
        bool moving;
        int points, multiplier, state;
    };
    // Points are worked out afresh each frame, not added up: previous travel × 5 × multiplier. At
    // 16 m the frame still pays 10 × 5 × 1 = 50, and the doubled rate shows only in the next one.
    const STEP steps[] = {
        {5, true, 0, 1, STUNT_RUNNING},    // first frame: the previous distance is 0
        {10, true, 25, 1, STUNT_RUNNING},  // 5 × 5 × 1
        {16, true, 50, 2, STUNT_RUNNING},  // 10 × 5 × 1, then level 2
        {20, true, 160, 2, STUNT_RUNNING}, // 16 × 5 × 2
        {20, false, 200, 2, STUNT_ENDED},  // stopped
    };
    for (const STEP& s : steps) {
        prop.distance = s.travel;
        prop.moving = s.moving ? 1 : 0;
        player.stunts.Update(DT);
        EXPECT_EQ(crash->points, s.points) << s.travel;
        // Level counts from 0, so the multiplier is one more.
        EXPECT_EQ(crash->level + 1, s.multiplier) << s.travel;
        EXPECT_EQ(crash->state, s.state) << s.travel;
    }
    // A prop knocked back (shorter travel) ends it too.
    player.stunts.StartCrash(&player, &prop);
    // The last step left the prop stopped. Without this the new panel would end for that reason
    // and the shorter travel would go untested.
    prop.moving = 1;
    prop.distance = 8;
    player.stunts.Update(DT);
    prop.distance = 6;
    player.stunts.Update(DT);
    // The new panel is the last in the list, behind the first crash if that is still showing.
    EXPECT_EQ(player.stunts.stunts.back()->state, STUNT_ENDED);
}

TEST_F(STUNTS, DismissingPaysAtOnceAndStopsNewPanels)
{
    player.stunts.StartJump(&player);
    // Neither frame lands, so the jump is still running when dismissed and its 5 points come
    // without the usual hold.
    Fly(2.5f, 3.4f, 0.5f, false, true);
    Fly(2.5f, 3.4f, 0.5f, false, false);
    player.stunts.DismissAll();
    player.stunts.Update(DT);
    EXPECT_EQ(player.score, 5);
    player.stunts.DismissAll(); // fading already: not paid again
    for (int i = 0; i < 15; ++i) player.stunts.Update(DT);
    EXPECT_EQ(player.score, 5);
    // After a dismissal new panels are refused until Reset, which lets the same call below
    // succeed.
    player.stunts.StartAirTime(&player);
    EXPECT_TRUE(player.stunts.stunts.empty());
    player.stunts.Reset();
    player.stunts.StartAirTime(&player);
    EXPECT_EQ(player.stunts.stunts.size(), 1u);
}

TEST_F(STUNTS, BallGameAndMatchesScoreNoFeatsButMatchPointsShow)
{
    LEVEL_PROP prop;
    for (int type : {GAME_TYPE_BALL_GAME, GAME_TYPE_MULTIPLAYER}) {
        game.type = type;
        player.stunts.StartJump(&player);
        player.stunts.StartSpeed(&player);
        player.stunts.StartCrash(&player, &prop);
        EXPECT_TRUE(player.stunts.stunts.empty()) << type;
    }
    // The loop leaves the game type at multiplayer, so this panel is accepted; the same call in a
    // career game adds nothing and the count stays at 1.
    player.stunts.AddMultiplayerPoints(&player, 25, STUNT_PLAYER_KILL);
    ASSERT_EQ(player.stunts.stunts.size(), 1u);
    game.type = GAME_TYPE_CAREER;
    player.stunts.AddMultiplayerPoints(&player, 25, STUNT_PLAYER_KILL);
    EXPECT_EQ(player.stunts.stunts.size(), 1u);
    player.stunts.Update(DT);
    EXPECT_EQ(player.stunts.stunts[0]->state, STUNT_ENDED);
    EXPECT_EQ(player.stunts.stunts[0]->points, 0); // credited by the caller
}

TEST_F(STUNTS, PanelsSlideInAndCloseUpWhenOneGoes)
{
    for (int i = 0; i < 3; ++i) player.stunts.StartAirTime(&player);
    // A panel starts 32 below its resting place: the third at 164 + 2 × 24 = 212, to settle at 132
    // + 2 × 24 = 180.
    EXPECT_FLOAT_EQ(player.stunts.stunts[2]->y, 164 + 48);
    EXPECT_EQ(player.stunts.stunts[2]->id, 2);
    // One second in the air: long enough to slide into place, while staying off the ground keeps
    // the panels running.
    for (int i = 0; i < 10; ++i) Fly(0, 0, 0.1f, false, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(player.stunts.stunts[size_t(i)]->x, 16);
        EXPECT_NEAR(player.stunts.stunts[size_t(i)]->y, 132 + 24 * i, 1e-3f);
    }
    player.stunts.stunts[0]->SetState(STUNT_FINISHED);
    player.stunts.Update(0); // deleted
    ASSERT_EQ(player.stunts.stunts.size(), 2u);
    // The two left move up one row of 24 each, from 156 to 132 and from 180 to 156.
    for (int i = 0; i < 10; ++i) Fly(0, 0, 0.1f, false, false);
    EXPECT_NEAR(player.stunts.stunts[0]->y, 132, 1e-3f);
    EXPECT_NEAR(player.stunts.stunts[1]->y, 156, 1e-3f);
}

} // namespace
