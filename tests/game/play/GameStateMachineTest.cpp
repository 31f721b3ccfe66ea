// The game state machine by game type: a finished player in play, then the
// frames of a fake clock with scripted accept presses, and what each type
// leaves behind: the state reached and the screens pushed.
#include "game/play/Game.h"
#include "game/input/GameInput.h"
#include "game/player/Player.h"
#include "game/save/CareerProgress.h"
#include "game/save/SaveData.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"
#include "tests/game/SaveFolder.h"

#include <gtest/gtest.h>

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
        if (c.multiplayer) Game.players[1]->score = 10; // the target reached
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

TEST_F(GameStateMachine, TheIntroOfMatchTypesGoesStraightToPlay)
{
    Game.type = GAME_TYPE_MULTIPLAYER;
    Game.multiplayer = true;
    Game.state = GAME_STATE_INTRO;
    Frame();
    EXPECT_EQ(Game.state, GAME_STATE_PLAY);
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
