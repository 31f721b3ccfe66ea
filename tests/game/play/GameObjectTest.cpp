// The game object on its own: the state changes and their special cases,
// the split-screen rectangles, the profiles of a single-view game, the
// contact dispatch by collision kind, the sounds' silent cases and the
// recorded run read into the ghost or refused.
#include "core/FileSystem.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "physics/PhysicsContact.h"
#include "tests/core/FatalText.h"
#include "tests/game/RecordedRuns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One row of the table: the state and mode flags before the call, the state asked for, the state
// that must result, and whether stateTimer goes back to 0.
struct STATE_CASE {
    int from;
    bool attract, multiplayer;
    int to;
    int expected;
    bool timerRestarts;
};

TEST(GameStateTest, SetStateFollowsItsTable)
{
    // Whether the timer restarts depends on the state asked for, not on the one that results.
    // Asking for play during play leaves 2.5, while asking for play during the attract run ends in
    // the same attract state but sets the timer to 0.
    const STATE_CASE cases[] = {
        {GAME_STATE_INTRO, false, false, GAME_STATE_PLAY_REQUESTED, GAME_STATE_PLAY_REQUESTED, true},
        {GAME_STATE_INTRO, false, true, GAME_STATE_PLAY_REQUESTED, GAME_STATE_PLAY, true},
        // Play requested in attract mode passes through the attract run and
        // still ends in play.
        {GAME_STATE_INTRO, true, false, GAME_STATE_PLAY_REQUESTED, GAME_STATE_PLAY, true},
        {GAME_STATE_INTRO, true, false, GAME_STATE_PLAY, GAME_STATE_ATTRACT, true},
        {GAME_STATE_INTRO, false, false, GAME_STATE_PLAY, GAME_STATE_PLAY, true},
        {GAME_STATE_PLAY, false, false, GAME_STATE_RESULTS, GAME_STATE_RESULTS, true},
        {GAME_STATE_PLAY, false, false, GAME_STATE_PLAY_AGAIN, GAME_STATE_PLAY_AGAIN, true},
        // The same state again keeps the timer running.
        {GAME_STATE_PLAY, false, false, GAME_STATE_PLAY, GAME_STATE_PLAY, false},
        {GAME_STATE_SAVE, false, false, GAME_STATE_SAVE, GAME_STATE_SAVE, false},
        // In attract mode play becomes the attract run, once and for all.
        {GAME_STATE_ATTRACT, true, false, GAME_STATE_PLAY, GAME_STATE_ATTRACT, true},
    };
    for (const STATE_CASE& c : cases) {
        GAME game;
        // The starting state is written straight into the field, so that only the call under test
        // goes through SetState.
        game.state = c.from;
        game.attract = c.attract;
        game.multiplayer = c.multiplayer;
        // Any value other than 0 would do here; it tells a timer left running from one that was
        // restarted.
        game.stateTimer = 2.5f;
        game.SetState(c.to);
        EXPECT_EQ(game.state, c.expected) << "from " << c.from << " to " << c.to;
        EXPECT_EQ(game.stateTimer, c.timerRestarts ? 0.0f : 2.5f) << "from " << c.from << " to " << c.to;
    }
}

TEST(GameStateTest, ConstructionAndResetGiveTheMatchDefaults)
{
    GAME game;
    // Each field is first moved away from its default, so a field that Reset forgets shows up
    // below.
    game.type = GAME_TYPE_BOWLING;
    game.matchMinutes = 9;
    game.goalsToWin = 1;
    game.targetScore = 7;
    game.multiplayer = game.tournament = game.bowlingTournament = 1;
    game.Reset();
    EXPECT_EQ(game.type, GAME_TYPE_LEVEL_SELECT);
    EXPECT_EQ(game.matchMinutes, 3);
    EXPECT_EQ(game.goalsToWin, 3);
    EXPECT_EQ(game.targetScore, 1);
    EXPECT_EQ(game.multiplayer + game.tournament + game.bowlingTournament, 0);
    EXPECT_EQ(game.mouseControl, 0);
    EXPECT_EQ(game.views.count, 0);
}

// Exact comparison works here because the halves and quarters of 640 and 480 are whole numbers,
// which a float holds without rounding.
bool Same(const RECTANGLE& r, float x0, float x1, float y0, float y1)
{
    return r.x0 == x0 && r.x1 == x1 && r.y0 == y0 && r.y1 == y1;
}

TEST(SplitScreenTest, TwoPlayersSeeTheMiddleBandOfAFullPictureAndMoreShareQuadrants)
{
    const float W = 640, H = 480;
    // Two players: each window is a whole screen high, shifted so that its
    // middle half lands in the viewport: undistorted.
    SPLIT_VIEW_RECTS top = SplitViewRects(0, 2, W, H), bottom = SplitViewRects(1, 2, W, H);
    // With H = 480 the top window runs from -120 to 360 and its middle half, 0 to 240, is the
    // viewport. The bottom window runs from 120 to 600, with its middle half at 240 to 480.
    EXPECT_TRUE(Same(top.window, 0, W, -H / 4, 3 * H / 4));
    EXPECT_TRUE(Same(top.viewport, 0, W, 0, H / 2));
    EXPECT_TRUE(Same(bottom.window, 0, W, H / 4, 5 * H / 4));
    EXPECT_TRUE(Same(bottom.viewport, 0, W, H / 2, H));
    EXPECT_EQ(top.window.GetHeight(), H);
    // Both players get the same band, 120 to 360, because it is measured within a whole picture.
    // Adding the window's offset of -120 or 120 gives that player's viewport.
    EXPECT_TRUE(Same(top.hud, 0, W, H / 4, 3 * H / 4));
    EXPECT_TRUE(Same(bottom.hud, 0, W, H / 4, 3 * H / 4));

    // Players fill the quadrants from left to right, the upper row first, so a game of three
    // leaves the lower right one unused.
    const float quadrants[4][4] = {{0, W / 2, 0, H / 2}, {W / 2, W, 0, H / 2}, {0, W / 2, H / 2, H}, {W / 2, W, H / 2, H}};
    for (int players : {3, 4}) {
        for (int i = 0; i < players; ++i) {
            SPLIT_VIEW_RECTS r = SplitViewRects(i, players, W, H);
            const float* q = quadrants[i];
            EXPECT_TRUE(Same(r.window, q[0], q[1], q[2], q[3])) << players << " players, player " << i;
            EXPECT_TRUE(Same(r.viewport, q[0], q[1], q[2], q[3])) << players << " players, player " << i;
            // From three players on, the hud rectangle is the whole screen and not the quadrant.
            EXPECT_TRUE(Same(r.hud, 0, W, 0, H));
        }
    }
}

TEST(GameProfilesTest, NoTwoPlayersOfASingleViewGameShareAProfile)
{
    // Players are settled in order, and only those before them count as taken; a clash gets the
    // lowest free profile. In {2, 2, 0, 1} the second player takes 0, which pushes the third from
    // 0 to 1 and the fourth from 1 to 3.
    struct CASE {
        std::vector<int> before, after;
    } cases[] = {
        {{0, 0}, {0, 1}},
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{2, 2, 0, 1}, {2, 0, 1, 3}},
        {{3, 1, 3, 7}, {3, 1, 0, 2}}, // an index out of range counts as taken
    };
    for (const CASE& c : cases) {
        ARRAY<PLAYER*> players;
        for (int p : c.before) players.Add(new PLAYER())->profile = p;
        GiveDistinctProfiles(players);
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(players[int(i)]->profile, c.after[i]) << "player " << i;
    }
}

// The global game, with its players and level lists as a test leaves them.
class GameContactTest : public ::testing::Test {
protected:
    // Game outlives each test, so the traces left in it are removed here; otherwise the next test
    // would start with touches and impacts already counted.
    void TearDown() override
    {
        Game.players.Clear();
        Game.currentLevel.ballGame.touchedInFlight = false;
        Game.currentLevel.ballGame.state = BALL_UNSET;
        Game.weapons.impacts = 0;
    }
    // Adds up the traces of both handlers, so a single number shows that a contact reached one of
    // them, or none.
    int Handled() const
    {
        return (Game.currentLevel.ballGame.touchedInFlight ? 1 : 0) + Game.weapons.impacts;
    }
};

TEST_F(GameContactTest, EachKindReachesItsOwnHandlerAndAPickupNone)
{
    // A flying game ball notes its touches.
    Game.currentLevel.ballGame.state = BALL_FLYING;
    // The ball keeps a flag and not a count, so it is copied into this integer after each call to
    // let the table point at it like the impact counter.
    int32_t ballTouched = 0;
    struct CASE {
        int kind;
        int32_t* counter;
    } cases[] = {
        {KIND_PROP, nullptr}, // a prop answers only for its own instance (tests/game/objects)
        {KIND_PROJECTILE, &Game.weapons.impacts},
        {KIND_GAME_BALL, &ballTouched},
        {KIND_PICKUP, nullptr},
        {KIND_NONE, nullptr},
        {42, nullptr},
    };
    INSTANCE instance, other;
    PHYSICS_CONTACT contact;
    for (const CASE& c : cases) {
        // The traces are not reset between rows, so each row is measured against the sum before
        // it. After the projectile and ball rows the sum is 2, and the remaining kinds must leave
        // it there.
        int before = Handled();
        instance.collisionKind = c.kind;
        GAME::CollisionCallback(&instance, 0, &other, 0, &contact);
        ballTouched = Game.currentLevel.ballGame.touchedInFlight ? 1 : 0;
        // The expected 1 holds because each counter belongs to a single row; a second row with the
        // same counter would have to expect more.
        if (c.counter) {
            EXPECT_EQ(*c.counter, 1) << "kind " << c.kind;
        }
        EXPECT_EQ(Handled(), before + (c.counter ? 1 : 0)) << "kind " << c.kind;
    }
}

TEST_F(GameContactTest, APlayerBallContactFindsItsPlayerOrIsFatal)
{
    INSTANCE stray, other;
    stray.collisionKind = KIND_PLAYER_BALL;
    PHYSICS_CONTACT contact;
    // Fatal runs the call and returns the text it ended with, or "(nothing thrown)" if it came
    // back normally. The stray instance claims to be a player's ball but is not the ball of any
    // player.
    EXPECT_EQ(Fatal([&] { GAME::CollisionCallback(&stray, 0, &other, 0, &contact); }),
              "GAME::GetPlayer, Unable to locate player");

    Game.CreatePlayers(2);
    // The player is found by the address of the ball, so the contact has to be reported with the
    // player's own ball instance and not a copy.
    Game.players[1]->ball.collisionKind = KIND_PLAYER_BALL;
    EXPECT_EQ(Game.GetPlayer(&Game.players[1]->ball), Game.players[1]);
    EXPECT_EQ(Fatal([&] { GAME::CollisionCallback(&Game.players[1]->ball, 0, &other, 0, &contact); }),
              "(nothing thrown)");
    // Index -1 falls back to the first player.
    EXPECT_EQ(Game.GetPlayerByIndex(-1), Game.players[0]);
    // The players point at the balls' banks the game loads for them.
    EXPECT_EQ(Game.players[1]->ballBank, &Game.ballBanks[1]);
    EXPECT_EQ(Game.players[1]->ringBank, &Game.ringBanks[1]);
}

TEST(GameSoundTest, NoSoundWithoutEffectsVolumeOrSamples)
{
    GAME game;
    // The volume lives in the global SaveData, so it is kept here and put back at the end for the
    // tests that follow.
    float volume = SaveData.effectsVolume;
    // Full volume comes first, so that the refusals just below can only come from the empty bank.
    SaveData.effectsVolume = 1.0f;
    EXPECT_EQ(game.PlaySound(0, 1.0f, false), -1); // the bank is empty
    EXPECT_EQ(game.AddPositionedSound(0, 1.0f, false), nullptr);
    SaveData.effectsVolume = 0.0f;
    EXPECT_EQ(game.PlaySound(0, 1.0f, false), -1);
    SaveData.effectsVolume = volume;
}

// The recorded run of the attract run, read from a file: one that can drive
// the level is played to its marker; one that cannot is refused whole,
// with its fault, and nothing of it is played.
TEST(GhostRunTest, ARecordedRunThatCannotDriveALevelIsRefused)
{
    namespace fs = std::filesystem;
    using recorded_runs::Run;
    using recorded_runs::SetFloat;
    // The process id keeps test processes that run at the same time out of each other's directory.
    fs::path root = fs::temp_directory_path() / ("ghost-" + std::to_string(::getpid()));
    fs::create_directories(root);
    // Earlier search paths are dropped first, so that rec.bin can only be found in the directory
    // made here.
    FileSystem.ClearPaths();
    FileSystem.Path(root.c_str());

    const int needed = ATTRACT_LAST_SAMPLE;
    // Returns a good run with one float changed, so each such row has a single fault. Float 0 of a
    // sample is its time; in the rows below 1 belongs to an axis and 4 and 12 to the position.
    // Setting the time of sample 40 to 1.0 puts it behind sample 39, at 3.9.
    auto edited = [&](int sample, int k, float f) {
        std::vector<uint8_t> run = Run(needed);
        SetFloat(run, sample, k, f);
        return run;
    };
    // A sample is longer than 20 bytes, so this leaves the last one incomplete.
    std::vector<uint8_t> cut = Run(needed);
    cut.resize(cut.size() - 20);
    struct CASE {
        const char* what;
        std::vector<uint8_t> file;
        const char* fault; // null: played
    } cases[] = {
        {"a run with its marker", Run(needed), nullptr},
        {"a full buffer", Run(GHOST_SAMPLES - 1), nullptr},
        {"zero-filled", std::vector<uint8_t>(GHOST_BUFFER_BYTES, 0), "cut before its end marker"},
        {"zero-filled with a marker", [] {
             std::vector<uint8_t> run(size_t(GHOST_BUFFER_BYTES), 0);
             SetFloat(run, GHOST_SAMPLES - 1, 0, FLT_MAX);
             return run;
         }(),
         "a pose that is no rotation"},
        {"empty", {}, "empty"},
        {"cut inside a sample", cut, "cut inside a sample"},
        {"cut at a sample's end", Run(needed + 10, false), "cut before its end marker"},
        {"longer than the buffer", Run(GHOST_SAMPLES + 5), "longer than 3000 samples"},
        {"too short to reach the attract run's end", Run(needed - 1), "too short to drive the level"},
        {"a time going back", edited(40, 0, 1.0f), "sample times that do not increase"},
        {"a time that is no number", edited(0, 0, std::nanf("")), "a sample time out of range"},
        {"zero axes", edited(7, 1, 0.0f), "a pose that is no rotation"},
        {"a position that is no number", edited(9, 4, std::nanf("")), "a position outside any level"},
        {"a position far off any level", edited(9, 12, 3.0e7f), "a position outside any level"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before LoadRun opens it. Opening it also empties it, so a shorter file keeps no tail of
        // the one before.
        std::ofstream((root / "rec.bin").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        // A new ghost for each file keeps a run accepted earlier from leaving playbackValid set.
        // Its buffers must exist before LoadRun fills them.
        GHOST ghost;
        ghost.AllocBuffers();
        const char* fault = nullptr;
        int samples = ghost.LoadRun("rec.bin", needed, &fault);
        if (c.fault) {
            EXPECT_EQ(samples, -1);
            EXPECT_STREQ(fault, c.fault);
            EXPECT_EQ(ghost.playbackValid, 0);
            // Updating after a refusal must not start playback from whatever the buffer holds.
            ghost.UpdateModel();
            EXPECT_FALSE(ghost.Playing());
            continue;
        }
        // The end marker takes up one sample but is not counted: a file of 3000 samples reports
        // 2999, and index 2999 holds the marker, whose time is FLT_MAX.
        int expected = int(c.file.size()) / GHOST_SAMPLE_BYTES - 1;
        EXPECT_EQ(samples, expected);
        EXPECT_EQ(ghost.playbackValid, 1);
        EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, expected), FLT_MAX);
        EXPECT_FLOAT_EQ(GhostSampleTime(ghost.playbackBuffer, expected - 1), float(expected - 1) * 0.1f);
        // The check by file name alone must agree with LoadRun and find no fault in a file that
        // was just played.
        EXPECT_EQ(RecordedRunFileFault("rec.bin", needed), nullptr);
    }
    // The search path is dropped before its directory is deleted, so the global FileSystem does
    // not keep pointing at it.
    FileSystem.ClearPaths();
    fs::remove_all(root);
}

// A run made on another level starts away from the level's start.
TEST(GhostRunTest, ARunStartsWithinReachOfTheLevelsStartOrNot)
{
    std::vector<uint8_t> run = recorded_runs::Run(3, true, 5, 1, -2);
    GHOST ghost;
    ghost.AllocBuffers();
    // The run is copied in without LoadRun, so playbackValid stays unset. The first check
    // therefore fails even at the exact starting point, and the flag is then set by hand.
    std::memcpy(ghost.playbackBuffer, run.data(), run.size());
    EXPECT_FALSE(ghost.StartsWithin(VECTOR(5, 1, -2, 1), ATTRACT_START_REACH)) << "no run is held";
    ghost.playbackValid = 1;
    EXPECT_TRUE(ghost.StartsWithin(VECTOR(5, 1, -2, 1), ATTRACT_START_REACH));
    EXPECT_TRUE(ghost.StartsWithin(VECTOR(5, 1 - ATTRACT_START_REACH + 0.5f, -2, 1), ATTRACT_START_REACH));
    // The reach is measured over all axes together. The x offset alone equals the reach, and the
    // further 5 along z takes the distance beyond it.
    EXPECT_FALSE(ghost.StartsWithin(VECTOR(5 + ATTRACT_START_REACH, 1, 3, 1), ATTRACT_START_REACH));
}

} // namespace
