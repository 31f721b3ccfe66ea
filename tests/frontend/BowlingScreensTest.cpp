// The bowling set-up and tournament screens under the keys: the lanes a
// profile is offered, the refused tournament of one bowler, and the lane
// rule a tournament starts with (its first lane always a real one).
#include "ScreenDriver.h"

#include "frontend/BowlingMenu.h"
#include "game/play/LoadGame.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace frontend_test;

namespace {

constexpr int BONUS_ROW = 7;

class BowlingScreensTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        ScreenDriverTest::SetUp();
        Game.type = GAME_TYPE_BOWLING;
        Game.bowlingTournament = 0;
        Game.arenaMode = 0;
        Game.currentLevel.bowling.lane = 0;
    }
    std::vector<int> Offered() const { return std::vector<int>(BowlingLanes, BowlingLanes + BowlingLaneCount); }
    // The menus' screen under the bowling screen, which a tournament's start
    // takes off with them.
    MENU_XORB_BOWLING* OpenOverMenus()
    {
        Open(new MENU);
        return Open(new MENU_XORB_BOWLING);
    }
    bool LoaderOnTop() const { return dynamic_cast<MENU_LOAD_GAME*>(MenuController.Top()) != nullptr; }
};

TEST_F(BowlingScreensTest, TheLanesOnOfferFollowTheBonusCellsTheProfileCompleted)
{
    const struct {
        std::vector<int> columns; // completed cells of the last arcade row
        std::vector<int> lanes;
    } cases[] = {
        {{}, {0, 1, 2, 3}},
        {{3}, {0, 1, 2, 3, 6, 7}},
        {{2, 5}, {0, 1, 2, 3, 4, 5, 10, 11}},
        {{2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{0, 1, 6, 7}, {0, 1, 2, 3}}, // the row's other cells open no lane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.columns));
        PROFILE& profile = SaveData.GetCurrentProfile();
        std::fill(std::begin(profile.arcadeCompleted[BONUS_ROW]), std::end(profile.arcadeCompleted[BONUS_ROW]), 0);
        for (int column : c.columns) profile.arcadeCompleted[BONUS_ROW][column] = 1;
        auto* screen = Open(new MENU_XORB_BOWLING);
        EXPECT_EQ(Offered(), c.lanes);
        EXPECT_EQ(screen->players, 1);
        EXPECT_EQ(screen->laneIndex, 0);
        MenuController.Pop(1, FADE_NONE);
        Frame(0.0f);
    }
}

TEST_F(BowlingScreensTest, OneBowlerIsRefusedATournamentAndTheChoicesKeepTheirBounds)
{
    auto* screen = OpenOverMenus();
    Press(KEY_LEFT);
    EXPECT_EQ(screen->players, 1) << "no fewer than one bowler";
    for (int i = 0; i < 5; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(screen->players, 4) << "no more than four";
    for (int i = 0; i < 3; ++i) Press(KEY_LEFT);
    Press(KEY_RETURN);
    EXPECT_EQ(MenuController.Top(), screen) << "accept on the bowlers does nothing";

    Press(KEY_UP); // up from the first item to the tournament
    Press(KEY_RETURN);
    EXPECT_TRUE(screen->tournamentHint);
    EXPECT_FALSE(Game.bowlingTournament);
    EXPECT_EQ(MenuController.Top(), screen) << "no tournament screen for one bowler";
    Press(KEY_DOWN);
    EXPECT_FALSE(screen->tournamentHint) << "another item hides the hint";

    Press(KEY_DOWN); // the lane
    for (int i = 0; i < 6; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(screen->laneIndex, BowlingLaneCount - 1) << "no lane past the last offered";
    Press(KEY_DOWN);
    Game.theme = 4;
    Game.level = 2;
    Game.savedTheme = Game.savedLevel = -1;
    Press(KEY_RETURN); // play
    EXPECT_TRUE(LoaderOnTop());
    EXPECT_EQ(Game.savedTheme, 4) << "the pause menu's way back";
    EXPECT_EQ(Game.savedLevel, 2);
    EXPECT_EQ(Game.currentLevel.bowling.lane, BowlingLanes[BowlingLaneCount - 1]);
    EXPECT_EQ(Game.currentLevel.bowling.playerCount, 1);
    EXPECT_EQ(Game.currentLevel.bowling.frame, 0);
}

// A tournament's lane rule: the lane item's choice (reached by presses of
// right from the first lane) and the rule it gives.
struct LANE_RULE {
    const char* name;
    int rights;
    int arenaMode;
};

class BowlingTournamentStartTest : public BowlingScreensTest, public ::testing::WithParamInterface<LANE_RULE> {};

TEST_P(BowlingTournamentStartTest, ATournamentStartsOnARealLaneWhateverItsRule)
{
    const LANE_RULE& c = GetParam();
    OpenOverMenus();
    Press(KEY_RIGHT); // two bowlers
    Press(KEY_UP);    // the tournament item
    Press(KEY_RETURN);
    Settle();
    ASSERT_NE(dynamic_cast<MENU_BOWLING_TOURNAMENT*>(MenuController.Top()), nullptr);
    EXPECT_TRUE(Game.bowlingTournament);
    Press(KEY_RIGHT); // five matches
    Press(KEY_DOWN);
    for (int i = 0; i < c.rights; ++i) Press(KEY_RIGHT);
    Press(KEY_DOWN);
    Game.theme = 5;
    Game.level = 3;
    Game.savedTheme = Game.savedLevel = -1;
    Press(KEY_RETURN);
    EXPECT_TRUE(LoaderOnTop());
    EXPECT_EQ(Game.savedTheme, 5) << "the pause menu's way back";
    EXPECT_EQ(Game.savedLevel, 3);
    EXPECT_EQ(Game.arenaMode, c.arenaMode);
    EXPECT_EQ(Game.matchCount, 5);
    EXPECT_EQ(Game.matchIndex, 0);
    EXPECT_EQ(Game.currentLevel.bowling.playerCount, 2);
    const int lane = Game.currentLevel.bowling.lane;
    const std::vector<int> offered = Offered();
    EXPECT_NE(std::find(offered.begin(), offered.end(), lane), offered.end()) << "lane " << lane;
    if (c.arenaMode >= 0) {
        EXPECT_EQ(lane, c.arenaMode);
    }
    if (c.arenaMode == -2) {
        EXPECT_EQ(lane, 0) << "the lanes in order start with the first";
    }
}

INSTANTIATE_TEST_SUITE_P(LaneRules, BowlingTournamentStartTest,
                         ::testing::Values(LANE_RULE{"TheThirdLane", 2, 2}, LANE_RULE{"RandomForEachMatch", 4, -1},
                                           LANE_RULE{"InOrder", 5, -2}, LANE_RULE{"NothingPastInOrder", 8, -2}),
                         [](const ::testing::TestParamInfo<LANE_RULE>& info) { return std::string(info.param.name); });

TEST_F(BowlingScreensTest, BackFromTheTournamentReturnsToAFreshBowlingScreen)
{
    auto* screen = OpenOverMenus();
    Press(KEY_RIGHT);
    Press(KEY_DOWN);
    Press(KEY_RIGHT); // the second lane
    Press(KEY_DOWN);
    Press(KEY_DOWN); // the tournament item
    Press(KEY_RETURN);
    Settle();
    ASSERT_NE(dynamic_cast<MENU_BOWLING_TOURNAMENT*>(MenuController.Top()), nullptr);
    Press(KEY_ESCAPE);
    Settle();
    ASSERT_EQ(MenuController.Top(), screen);
    EXPECT_EQ(screen->players, 1);
    EXPECT_EQ(screen->laneIndex, 0);
    EXPECT_EQ(screen->selection, 0);
    EXPECT_FALSE(Game.bowlingTournament);
}

} // namespace
