// The game state machine by game type: a finished player in play, then the
// frames of a fake clock with scripted accept presses, and what each type
// leaves behind: the state reached and the screens pushed.
#include "game/play/Game.h"
#include "game/input/ComboController.h"
#include "game/input/GameInput.h"
#include "input/Controller.h"
#include "game/player/Player.h"
#include "game/rules/TimeAttack.h"
#include "tests/program/GameTestSupport.h"
#include "core/Config.h"
#include "game/settings/GameConfig.h"
#include "physics/ConfigPhysics.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "game/play/LoadGame.h"
#include "game/save/CareerProgress.h"
#include "game/save/SaveData.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"
#include "tests/game/SaveFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class PLAY_SCREEN : public MENU {};

enum class AFTER { NOTHING, PAUSE_MENU, MENU_LOADER };

struct CASE {
    int type;
    bool multiplayer;
    int acceptsNeeded; // accepted results screens before the save flow
    int stateAfterAccepts;
    AFTER after;
};

struct GameStateMachine : ::testing::Test {
    void SetUp() override
    {
        Game.Reset();
        Game.soundsPaused = 0; // as a level's load leaves it
        Game.CreatePlayers(2);
        for (int i = 0; i < Game.players.count; ++i) Game.players[i]->number = i;
        SaveData.Reset();
        // As a level load leaves them.
        Game.matchResults.Reset();
        Game.levelResults.Reset();
        Game.recordResults.Reset();
        MenuController.Push(new PLAY_SCREEN, FADE_NONE);
    }
    void TearDown() override
    {
        MenuController.Shutdown();
        Game.players.Clear();
        Game.Reset();
    }
    // One frame at 30 per second; accept is the cached press of the frame.
    // Like the play screen, the game is updated only while it is on top.
    void Frame(bool accept = false)
    {
        if (!dynamic_cast<PLAY_SCREEN*>(MenuController.Top())) return;
        GameInput.acceptPressed = accept;
        Game.Update(1.0f / 30);
        GameInput.acceptPressed = false;
    }
    void Wait(float seconds)
    {
        for (int i = 0; i < int(seconds * 30); ++i) Frame();
    }
    // A running save flow: its check message, then the saved message
    // accepted.
    void FinishSaveFlow()
    {
        if (Game.state != GAME_STATE_SAVE || Game.saveFlow.Finished()) return;
        Wait(2.1f);
        EXPECT_EQ(Game.saveFlow.state, SAVE_FLOW_SAVED);
        Frame(true);
    }

    game_test::SAVE_FOLDER saves{"state-machine-saves"};
};

TEST_F(GameStateMachine, AFinishedLevelLeadsEachGameTypeToItsNextScreen)
{
    const CASE cases[] = {
        {GAME_TYPE_LEVEL_SELECT, false, 1, GAME_STATE_SAVE, AFTER::PAUSE_MENU},
        {GAME_TYPE_TIME_ATTACK, false, 1, GAME_STATE_TIME_ATTACK_RESULTS, AFTER::MENU_LOADER},
        {GAME_TYPE_CAREER, false, 3, GAME_STATE_SAVE, AFTER::MENU_LOADER}, // level and record results too
        {GAME_TYPE_ARCADE, false, 1, GAME_STATE_SAVE, AFTER::MENU_LOADER},
        {GAME_TYPE_MULTIPLAYER, true, 1, GAME_STATE_PLAY_AGAIN, AFTER::MENU_LOADER},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        TearDown();
        SetUp();
        Game.type = c.type;
        Game.multiplayer = c.multiplayer;
        Game.playerCount = c.multiplayer ? 2 : 1;
        Game.scoreMode = 1;
        Game.targetScore = 10;
        Game.currentPlayer = 0;
        for (int i = 0; i < Game.playerCount; ++i) {
            Game.players[i]->active = true;
            Game.players[i]->state = c.multiplayer ? PLAYER_START : PLAYER_FINISHED; // no ball to steer
        }
        Game.state = GAME_STATE_PLAY;
        if (c.type == GAME_TYPE_TIME_ATTACK) TimeAttack.StartSeries(1, 0, 0); // one runner: the series ends
        if (c.multiplayer) Game.players[1]->matchPoints = 10; // the target of kills reached
        Frame();
        ASSERT_EQ(Game.state, GAME_STATE_RESULTS);
        EXPECT_TRUE(Game.matchResults.shown);

        Frame(true); // within the first 2 s an accept does nothing
        EXPECT_EQ(Game.state, GAME_STATE_RESULTS);
        Wait(2.0f);
        for (int i = 0; i < c.acceptsNeeded; ++i) Frame(true);
        EXPECT_EQ(Game.state, c.stateAfterAccepts);

        if (c.stateAfterAccepts == GAME_STATE_PLAY_AGAIN) Frame(true); // "no"
        Wait(0.6f); // the results slide out
        FinishSaveFlow();
        if (Game.state == GAME_STATE_TIME_ATTACK_ALL) {
            Frame(true); // the series' standings
            Wait(0.6f);
        }
        switch (c.after) {
        case AFTER::PAUSE_MENU:
            EXPECT_TRUE(Game.IsPaused());
            EXPECT_TRUE(Game.pauseMenu.opening);
            EXPECT_EQ(MenuController.Count(), 1);
            break;
        case AFTER::MENU_LOADER:
            ASSERT_EQ(MenuController.Count(), 1); // the play screen left, the loader came
            EXPECT_NE(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()), nullptr);
            break;
        case AFTER::NOTHING: break;
        }
    }
}

TEST_F(GameStateMachine, ACareerRunShowsTheRecordResultsOnlyForANewBest)
{
    Game.type = GAME_TYPE_CAREER;
    Game.currentPlayer = 0;
    PLAYER* player = Game.players[0];
    player->active = true;
    player->state = PLAYER_FINISHED;
    for (float time : {70.0f, 80.0f}) {
        SCOPED_TRACE(time);
        const bool newBest = time == 70.0f;
        player->levelClock = time;
        Game.state = GAME_STATE_PLAY;
        Frame();
        Wait(2.1f);
        Frame(true);
        EXPECT_TRUE(Game.levelResults.shown);
        EXPECT_FALSE(Game.matchResults.shown);
        Frame(true);
        EXPECT_FALSE(Game.levelResults.shown);
        EXPECT_EQ(Game.recordResults.shown, newBest);
        EXPECT_EQ(Game.state, newBest ? GAME_STATE_RESULTS : GAME_STATE_SAVE);
        if (newBest) {
            Frame(true);
            EXPECT_FALSE(Game.recordResults.shown);
            EXPECT_EQ(Game.state, GAME_STATE_SAVE);
        }
        EXPECT_EQ(SaveData.GetBestRecord(0, 0, 0)->time, 70.0f);
        Game.matchResults.Reset();
        Game.levelResults.Reset();
        Game.recordResults.Reset();
    }
}

// A run that ends in the goal goes into its own game type's record table,
// at its place there; an arcade run goes once more into each of the
// tables 0 and 1.
TEST_F(GameStateMachine, AFinishedRunIsRecordedInItsGameTypesTable)
{
    auto* entity = new ENTITY();
    const int index = EntityArray.Add(1);
    EntityArray[index] = entity;
    INSTANCE goal;
    goal.AddLOD(index, 0);
    goal.SetPos(VECTOR(0, 0, 0), 0);
    Game.theme = 1;
    Game.level = 2;
    PLAYER* player = Game.players[0];
    player->active = true;
    struct RUN {
        float time;
        int place;
    };
    const RUN runs[] = {{50, 0}, {40, 0}, {60, 2}};
    for (int type : {GAME_TYPE_LEVEL_SELECT, GAME_TYPE_CAREER, GAME_TYPE_ARCADE}) {
        SCOPED_TRACE(type);
        SaveData.Reset();
        Game.type = type;
        Game.state = GAME_STATE_PLAY;
        for (const RUN& run : runs) {
            player->state = PLAYER_GOAL_HELD;
            player->capturedGoal = &goal;
            player->onGoal = true;
            player->levelClock = run.time;
            player->Update(1.0f / 30);
            ASSERT_EQ(player->state, PLAYER_FINISHED);
            EXPECT_EQ(player->recordPlace, run.place) << run.time;
        }
        auto times = [](int table) {
            std::vector<float> held;
            for (int place = 0; place < 9; ++place) {
                float t = SaveData.GetRecord(table, 1, 2, place)->time;
                if (t != FLT_MAX) held.push_back(t);
            }
            return held;
        };
        const std::vector<float> all = {40, 50, 60};
        for (int table = 0; table < 9; ++table) {
            const bool holds = table == type || (type == GAME_TYPE_ARCADE && (table == 0 || table == 1));
            EXPECT_EQ(times(table), holds ? all : std::vector<float>{}) << "table " << table;
        }
    }
    goal.Clear();
    player->capturedGoal = nullptr;
    EntityArray.DeleteRange(index, 1);
}

// A two-runner series: each run's time is kept, the second runner plays as
// player 1, and after the last the standings show the winner until accept
// leads back through the menu loader.
TEST_F(GameStateMachine, ATimeAttackSeriesRunsEachRunnerThenRanksThem)
{
    // The next runner starts on a floor of a physics world.
    game_test::INSTALLATION files("time-attack-flow");
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (files.root / "KESTRIX.INI").c_str());
    ConfigPhysics = new CONFIG_PHYSICS("Physics");
    GameConfig = new GAME_CONFIG("Settings", nullptr);
    PhysicsInit();
    auto* floorEntity = new ENTITY();
    floorEntity->collisionType = COLLISION_BOX;
    floorEntity->extents = VECTOR(100, 2, 100);
    floorEntity->flags = ENTITY_STATIC;
    const int floor = EntityArray.Add(1);
    EntityArray[floor] = floorEntity;
    INSTANCE floorInstance;
    floorInstance.AddLOD(floor, 0);
    floorInstance.SetPos(VECTOR(0, -1, 0), 0);
    PhysicsWorld.AddInstance(&floorInstance);
    Game.currentLevel.startCount = 1;
    Game.currentLevel.startPositions[0] = VECTOR(0, 2, 0, 1);
    auto* ballEntity = new ENTITY();
    ballEntity->collisionType = COLLISION_SPHERE;
    ballEntity->sphereRadius = 0.5f;
    ballEntity->mass = 1.0f;
    const int ball = EntityArray.Add(1);
    EntityArray[ball] = ballEntity;
    for (int i = 0; i < 2; ++i) {
        PLAYER& p = *Game.players[i];
        p.ball.AddLOD(ball, 0);
        p.ball.SetPos(VECTOR(4.0f * float(i), 2, 0, 1), 0);
        PhysicsWorld.AddInstance(&p.ball);
        p.physics = PhysicsWorld.FindObject(&p.ball);
    }
    struct CLEAN_UP {
        int floor, ball;
        ~CLEAN_UP()
        {
            PhysicsShutdown();
            for (int i = 0; i < 2; ++i) {
                Game.players[i]->physics = nullptr;
                Game.players[i]->ball.Clear();
            }
            EntityArray.DeleteRange(floor, 1);
            EntityArray.DeleteRange(ball, 1);
            delete GameConfig;
            GameConfig = nullptr;
            delete ConfigPhysics;
            ConfigPhysics = nullptr;
            IniBasePath[0] = 0;
            Game.currentLevel.startCount = 0;
        }
    } cleanUp{floor, ball};
    Game.type = GAME_TYPE_TIME_ATTACK;
    ResetTimeAttack();
    TimeAttack.StartSeries(2, 0, 0);
    Game.playerCount = 2;
    Game.currentPlayer = 0;
    Game.players[0]->active = true;
    const float clocks[2] = {41.5f, 39.25f};
    for (int runner = 0; runner < 2; ++runner) {
        SCOPED_TRACE(runner);
        ASSERT_EQ(Game.currentPlayer, runner);
        ASSERT_TRUE(Game.players[runner]->active);
        Game.players[runner]->state = PLAYER_FINISHED;
        Game.players[runner]->levelClock = clocks[runner];
        Game.state = GAME_STATE_PLAY;
        Frame();
        ASSERT_EQ(Game.state, GAME_STATE_RESULTS);
        Wait(2.1f);
        Frame(true);
        Wait(0.6f);
        if (Game.state == GAME_STATE_SAVE) { // the run's save, however it ends
            Wait(2.1f);
            Frame(true);
        }
        EXPECT_EQ(TimeAttack.times[runner], clocks[runner]);
    }
    EXPECT_FALSE(Game.players[0]->active);
    ASSERT_EQ(Game.state, GAME_STATE_TIME_ATTACK_ALL);
    EXPECT_EQ(Game.matchResults.winner, 1);
    EXPECT_EQ(TimeAttack.bestTime, 39.25f);
    EXPECT_EQ(TimeAttack.Entry(0, 0)->players[0], 1);
    Frame(true);
    Wait(0.6f);
    EXPECT_EQ(TimeAttack.currentRunner, 0);
    EXPECT_TRUE(Game.players[0]->active);
    ASSERT_EQ(MenuController.Count(), 1);
    EXPECT_NE(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()), nullptr);
}

// A ball-game tournament of three matches: each match's end loads the
// next, and the last shows the final standings before the menus.
// A battle to a target, and one to a time limit of none, ends once a
// player's kills reach the target, also when they pass it in a jump; the
// score of hits, however it lands on the target, ends neither. Against a
// running clock the kills end nothing.
TEST_F(GameStateMachine, ABattleWithoutAClockEndsWhenTheKillsReachTheTarget)
{
    struct MODE {
        int scoreMode, minutes;
        bool endsOnKills;
    } modes[] = {{1, 3, true}, {0, NO_MATCH_LIMIT, true}, {0, 3, false}};
    for (const MODE& mode : modes) {
        SCOPED_TRACE(std::to_string(mode.scoreMode) + " " + std::to_string(mode.minutes));
        TearDown();
        SetUp();
        Game.type = GAME_TYPE_MULTIPLAYER;
        Game.multiplayer = true;
        Game.playerCount = 2;
        Game.scoreMode = mode.scoreMode;
        Game.matchMinutes = mode.minutes;
        Game.targetScore = 3;
        Game.matchDecided = 0; // as a level start leaves it
        for (int i = 0; i < 2; ++i) {
            Game.players[i]->active = true;
            Game.players[i]->state = PLAYER_START; // no ball to steer
        }
        Game.state = GAME_STATE_PLAY;
        PLAYER& second = *Game.players[1];
        // A knock-out by the second player counts where kills end the match.
        second.matchPoints = 1;
        PLAYER& first = *Game.players[0];
        first.state = PLAYER_ROLLING;
        first.killer = 1;
        first.Lose();
        for (int i = 0; i < 75; ++i) Frame(); // past the life taken, short of the respawn
        EXPECT_EQ(second.matchPoints, mode.endsOnKills ? 2 : 1) << "the knock-out";
        for (int score : {3, 100, 246}) {
            second.score = score;
            second.matchPoints = 2;
            Frame();
            ASSERT_EQ(Game.state, GAME_STATE_PLAY) << "a score of " << score << " with 2 kills";
        }
        second.matchPoints = 4; // two knocked out at once
        Frame();
        EXPECT_EQ(Game.state, mode.endsOnKills ? GAME_STATE_RESULTS : GAME_STATE_PLAY);
        EXPECT_EQ(Game.matchDecided != 0, mode.endsOnKills);
    }
}

TEST_F(GameStateMachine, ATournamentPlaysItsMatchesThenTheFinal)
{
    Game.type = GAME_TYPE_BALL_GAME;
    Game.multiplayer = true;
    Game.tournament = true;
    Game.playerCount = 2;
    Game.matchCount = 3;
    Game.matchIndex = 0;
    for (int match = 0; match < 3; ++match) {
        SCOPED_TRACE(match);
        MenuController.Shutdown();
        MenuController.Push(new PLAY_SCREEN, FADE_NONE);
        for (int i = 0; i < 2; ++i) Game.players[i]->active = true;
        Game.state = GAME_STATE_PLAY;
        Game.timeUp = 1; // the goal limit reached
        Frame();
        ASSERT_EQ(Game.state, GAME_STATE_RESULTS);
        Wait(2.1f);
        Frame(true);
        Wait(0.6f);
        FinishSaveFlow();
        if (match < 2) {
            EXPECT_EQ(Game.matchIndex, match + 1);
            EXPECT_NE(dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()), nullptr) << "the next match loads";
        }
    }
    EXPECT_EQ(Game.state, GAME_STATE_FINAL_RESULTS);
    EXPECT_EQ(Game.matchResults.kind, MATCH_RESULTS_FINAL);
    Frame(true);
    Wait(0.6f);
    ASSERT_EQ(MenuController.Count(), 1);
    EXPECT_NE(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()), nullptr);
}

// The question after a single match: yes plays the same match again with
// the counters cleared, no goes back to the level played before.
TEST_F(GameStateMachine, ThePlayAgainQuestionsTwoAnswers)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        TearDown();
        SetUp();
        Game.type = GAME_TYPE_BALL_GAME;
        Game.multiplayer = true;
        Game.playerCount = 2;
        Game.theme = 8;
        Game.savedTheme = 2;
        Game.savedLevel = 4;
        for (int i = 0; i < 2; ++i) {
            Game.players[i]->active = true;
            Game.players[i]->matchPoints = 3;
        }
        Game.state = GAME_STATE_PLAY;
        Game.timeUp = 1;
        Frame();
        Wait(2.1f);
        Frame(true);
        ASSERT_EQ(Game.state, GAME_STATE_PLAY_AGAIN);
        Game.pauseMenu.answerYes = yes;
        Frame(true);
        if (yes) {
            EXPECT_EQ(Game.players[0]->matchPoints, 0);
            EXPECT_EQ(Game.players[1]->matchPoints, 0);
            EXPECT_EQ(Game.theme, 8);
            EXPECT_NE(dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()), nullptr);
        } else {
            EXPECT_EQ(Game.theme, 2);
            EXPECT_EQ(Game.level, 4);
            Wait(0.6f);
            FinishSaveFlow();
            EXPECT_NE(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()), nullptr);
        }
    }
}

TEST_F(GameStateMachine, TheIntroOfMatchTypesGoesStraightToPlay)
{
    Game.type = GAME_TYPE_MULTIPLAYER;
    Game.multiplayer = true;
    Game.state = GAME_STATE_INTRO;
    Frame();
    EXPECT_EQ(Game.state, GAME_STATE_PLAY);
}

// The first controller as the combos read it: the keys listed are down.
class KEYS_DOWN : public CONTROLLER {
public:
    KEYS_DOWN() : CONTROLLER(platform::DIDEVICEINSTANCEA{}) {}
    float GetValue(int type, int index) override { return type == VALUE_KEY && index == down ? 1.0f : 0.0f; }
    int down = -1;
};
KEYS_DOWN* TypedKeys = nullptr;

TEST_F(GameStateMachine, TheUnlockCodeTypedDuringALevelIsCaught)
{
    KEYS_DOWN keys;
    TypedKeys = &keys;
    CONTROLLER* (*saved)() = ComboInput;
    ComboInput = [] { return static_cast<CONTROLLER*>(TypedKeys); };
    ComboController.Init();
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.state = GAME_STATE_PLAY;
    Frame(); // every key up
    for (int key : UnlockComboKeys) {
        keys.down = key;
        Frame();
        keys.down = -1;
        Frame();
    }
    EXPECT_TRUE(ComboController.First()->activated);
    ComboController.Clear();
    ComboInput = saved;
    TypedKeys = nullptr;
}

} // namespace

namespace {

struct ANNOUNCED {
    int a, b;
};
std::vector<ANNOUNCED> Announced;
class ANNOUNCEMENT : public MENU {};

MENU* RecordCareer(int newTheme, int completedTheme)
{
    Announced.push_back({newTheme, completedTheme});
    return new ANNOUNCEMENT;
}

MENU* RecordReward(int entry, bool all)
{
    Announced.push_back({entry, all ? 1 : 0});
    return new ANNOUNCEMENT;
}

struct GameStateMachineAnnouncements : GameStateMachine {
    void SetUp() override
    {
        GameStateMachine::SetUp();
        Announced.clear();
        MakeCareerCompleteScreen = RecordCareer;
        MakeArcadeRewardScreen = RecordReward;
    }
    void TearDown() override
    {
        MakeCareerCompleteScreen = nullptr;
        MakeArcadeRewardScreen = nullptr;
        GameStateMachine::TearDown();
    }
    // A finished run of the level through its results and save flow; the
    // screens on the stack afterwards.
    int Finish(int type, int theme, int level)
    {
        Game.type = type;
        Game.theme = theme;
        Game.level = level;
        Game.currentPlayer = 0;
        PLAYER* player = Game.players[0];
        player->active = true;
        // As the level's start leaves it.
        Game.themeCompleteAtStart = IsCareerThemeComplete(SaveData.GetCurrentProfile(), theme);
        player->state = PLAYER_FINISHED;
        player->completed = true;
        player->levelClock = 50.0f;
        SaveData.MarkLevelComplete(type, theme, level, 7, 0);
        Game.state = GAME_STATE_PLAY;
        Frame();
        Wait(2.1f);
        for (int i = 0; i < 3 && Game.state == GAME_STATE_RESULTS; ++i) Frame(true);
        Wait(0.6f);
        FinishSaveFlow();
        Wait(1.0f);
        return MenuController.Count();
    }
};

} // namespace

TEST_F(GameStateMachineAnnouncements, ACareerThemeCompletedTheFirstTimeAnnouncesItAndTheThemeItOpens)
{
    PROFILE& profile = SaveData.GetCurrentProfile();
    for (int level = 0; level < 5; ++level) profile.careerCompleted[level] = 1; // theme 0 lacks its last level
    EXPECT_FALSE(profile.planetUnlocked[3]);
    // Above the menus: two save screens, each under its announcement, and
    // the menu loader on top; the play screen has gone.
    EXPECT_EQ(Finish(GAME_TYPE_CAREER, 0, 5), 5);
    ASSERT_EQ(Announced.size(), 2u);
    EXPECT_EQ(Announced[0].a, NO_THEME);
    EXPECT_EQ(Announced[0].b, 0) << "the theme completed";
    EXPECT_EQ(Announced[1].a, 3) << "the theme it opens, shown first";
    EXPECT_EQ(Announced[1].b, NO_THEME);
    EXPECT_TRUE(profile.planetUnlocked[3]);
    EXPECT_NE(dynamic_cast<MENU_LOAD_MENUS*>(MenuController.Top()), nullptr);

    // Played again, the theme is complete already and the next one open.
    TearDown();
    SetUp();
    PROFILE& again = SaveData.GetCurrentProfile();
    for (int level = 0; level < 6; ++level) again.careerCompleted[level] = 1;
    again.planetUnlocked[3] = 1;
    EXPECT_EQ(Finish(GAME_TYPE_CAREER, 0, 2), 1) << "the menu loader alone";
    EXPECT_TRUE(Announced.empty());
}

TEST_F(GameStateMachineAnnouncements, TheLaddersRewardLevelsAnnounceTheirReward)
{
    EXPECT_EQ(Finish(GAME_TYPE_ARCADE, 7, 1), 2) << "the reward under the menu loader";
    ASSERT_EQ(Announced.size(), 1u);
    EXPECT_EQ(Announced[0].a, 3);
    EXPECT_EQ(Announced[0].b, 0) << "not every reward is won";
    TearDown();
    SetUp();
    EXPECT_EQ(Finish(GAME_TYPE_ARCADE, 2, 1), 1) << "no reward on this level";
    EXPECT_TRUE(Announced.empty());
}
