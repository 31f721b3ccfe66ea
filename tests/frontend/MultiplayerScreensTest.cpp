// The multiplayer screens: the mode menu's items, the match set-up's rows,
// limits and refused starts, and the tournament set-up's lengths and arena
// choices, with the settings they leave in the game and the game loader they
// ask for.
#include "ScreenDriver.h"

#include "frontend/MultiplayerMenu.h"
#include "frontend/NameEntry.h"
#include "frontend/TimeAttackMenu.h"
#include "game/rules/TimeAttack.h"

using namespace frontend_test;

namespace {

// Drives the multiplayer menus by key press and checks what they leave in the shared Game and
// SaveData and which screen they ask for. The loader's maker is swapped for a recorder, so a
// started match appears as an entry in Requested and nothing is loaded. Tests open screens on
// MenuController, press keys, and call Settle before they look at what is left of the stack.
// Because those globals outlive a test, SetUp writes known values, and tests that loop over cases
// restart the controller themselves. The last test checks the text of ranked times with no screen
// at all.
class MultiplayerScreensTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        ScreenDriverTest::SetUp();
        ScreenMakers[SCREEN_GAME_LOADER] = Record<SCREEN_GAME_LOADER>;
        Game.type = GAME_TYPE_ARCADE;
        // Neither value is one a multiplayer start sets here (themes 8 and 9), so a change of
        // theme and the saved copy of the old place both show up.
        Game.theme = 2;
        Game.level = 3;
        Game.multiplayer = Game.tournament = 0;
        Game.scoreMode = 0;
        // Five is above the lower limit of 1, so the limit tests see the value really move down
        // before it is held.
        Game.matchMinutes = 5;
        Game.goalsToWin = 5;
        Game.targetScore = 5;
        SaveData.weapons = 0;
    }
    void TearDown() override
    {
        Game.multiplayer = Game.tournament = 0;
        Game.type = GAME_TYPE_ARCADE;
        ScreenDriverTest::TearDown();
    }
    // The mode menu under the set-up of the game type, as the player meets them.
    MENU_MULTIPLAYER1* SetUpMatch(int type, int scoreMode = 0)
    {
        // Opened first so that it lies beneath the set-up; the start tests then check that both
        // screens go.
        Open(new MENU_MULTIPLAYER);
        // Written before the set-up is opened, because its rows depend on the type and the
        // variant.
        Game.type = type;
        Game.scoreMode = scoreMode;
        return Open(new MENU_MULTIPLAYER1);
    }
    // The rows down to the item.
    void SelectItem(MENU_MULTIPLAYER1* screen, int32_t item)
    {
        // Down has to wrap from the last row to the first for items above the selection: from the
        // target row (index 3 of 4) to the minutes (index 2) takes three presses, through 0 and 1.
        // The bound of itemCount presses ends the search when the item is not in the list.
        for (int i = 0; i < screen->itemCount && screen->items[screen->selection] != item; ++i) Press(KEY_DOWN);
        // A fatal assertion in a helper returns from the helper only, so the calling test carries
        // on after a failure here.
        ASSERT_EQ(screen->items[screen->selection], item);
    }
};

TEST_F(MultiplayerScreensTest, EachModeItemSetsItsGameTypeAndOpensItsScreen)
{
    struct CASE {
        // Presses of Down from the top item, so also the index of the item accepted.
        int downs;
        int type; // -1: unchanged
        const char* screen;
    } cases[] = {
        {0, GAME_TYPE_TIME_ATTACK, "time attack"}, {1, GAME_TYPE_BALL_GAME, "set-up"},
        {2, GAME_TYPE_MULTIPLAYER, "set-up"},       {3, -1, "name entry 0"},
        {6, -1, "name entry 3"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.screen);
        // A fresh controller drops the screens of the previous case, so the next menu is opened on
        // an empty stack.
        MenuController.Shutdown();
        MenuController.Init();
        // The previous case may have changed the type; the name entry cases need a known value to
        // show that it was left alone.
        Game.type = GAME_TYPE_ARCADE;
        MENU_MULTIPLAYER* menu = Open(new MENU_MULTIPLAYER);
        for (int i = 0; i < c.downs; ++i) Press(KEY_DOWN);
        Press(KEY_RETURN);
        MENU* top = MenuController.Top();
        ASSERT_NE(top, menu);
        EXPECT_EQ(Game.type, c.type < 0 ? GAME_TYPE_ARCADE : c.type);
        if (c.type == GAME_TYPE_TIME_ATTACK) {
            EXPECT_NE(dynamic_cast<MENU_TIMEATTACK1*>(top), nullptr);
        } else if (c.type >= 0) {
            auto* setUp = dynamic_cast<MENU_MULTIPLAYER1*>(top);
            ASSERT_NE(setUp, nullptr);
            // The battle has three rows only because SetUp leaves a time limit of 5 minutes;
            // without a limit a fourth row, the target, is added.
            EXPECT_EQ(setUp->itemCount, c.type == GAME_TYPE_BALL_GAME ? 5 : 3);
        } else {
            auto* entry = dynamic_cast<MENU_NAME_ENTRY*>(top);
            ASSERT_NE(entry, nullptr);
            // The name entries begin at item 3, so three presses of Down give player 0 and six
            // give player 3.
            EXPECT_EQ(entry->player, c.downs - 3);
        }
    }
}

TEST_F(MultiplayerScreensTest, TheBattleVariantIsChosenWithLeftAndRightOnItsItem)
{
    Open(new MENU_MULTIPLAYER);
    Press(KEY_RIGHT);
    EXPECT_EQ(Game.scoreMode, 0) << "only on the battle item";
    // Two presses reach the battle item, index 2 of the menu.
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_LEFT);
    EXPECT_EQ(Game.scoreMode, 0) << "no variant before the first";
    Press(KEY_RIGHT);
    // The second press meets the last variant, which holds at 1 instead of wrapping to 0.
    Press(KEY_RIGHT);
    EXPECT_EQ(Game.scoreMode, 1);
    Press(KEY_RETURN);
    auto* setUp = dynamic_cast<MENU_MULTIPLAYER1*>(MenuController.Top());
    ASSERT_NE(setUp, nullptr);
    EXPECT_EQ(setUp->items[2], MP_ITEM_SCORE) << "the score variant sets its target score";
}

TEST_F(MultiplayerScreensTest, TheSettingRowsStayWithinTheirLimitsAndRefuseToStart)
{
    MENU_MULTIPLAYER1* screen = SetUpMatch(GAME_TYPE_BALL_GAME);
    // Two arenas for the ball game: right on the second is refused.
    for (int i = 0; i < 4; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(screen->arena, BALL_GAME_ARENAS - 1);

    // Each row points at the live setting, so the value is read after the presses and not when the
    // table is built.
    struct ROW {
        int32_t item;
        int32_t* value;
        int32_t min, max;
    } rows[] = {
        {MP_ITEM_MINUTES, &Game.matchMinutes, 1, MATCH_MINUTES_MAX},
        {MP_ITEM_GOALS, &Game.goalsToWin, 1, GOALS_MAX},
    };
    for (const ROW& row : rows) {
        SelectItem(screen, row.item);
        // More presses than the range needs, so a value that ends on the limit was held there and
        // did not wrap.
        for (int i = 0; i < 25; ++i) Press(KEY_LEFT);
        EXPECT_EQ(*row.value, row.min) << row.item;
        for (int i = 0; i < 25; ++i) Press(KEY_RIGHT);
        EXPECT_EQ(*row.value, row.max) << row.item;
        // Return starts a match from the arena row; on a setting row it must leave the screen, the
        // multiplayer flag and the request list as they were.
        Press(KEY_RETURN);
        EXPECT_EQ(MenuController.Top(), screen) << "no start from row " << row.item;
        EXPECT_FALSE(Game.multiplayer);
    }
    SelectItem(screen, MP_ITEM_WEAPONS);
    Press(KEY_LEFT);
    EXPECT_EQ(SaveData.weapons, 1) << "left turns the weapons on";
    Press(KEY_RETURN);
    EXPECT_EQ(MenuController.Top(), screen);
    Press(KEY_RIGHT);
    EXPECT_EQ(SaveData.weapons, 0);
    EXPECT_TRUE(Requested.empty());
}

// A battle to a time limit of none ends on the kills: the target row comes
// after the minutes while they read "no limit", sets the target within its
// limits, refuses to start, and goes again with a limit.
TEST_F(MultiplayerScreensTest, WithoutATimeLimitTheBattleSetUpOffersTheTarget)
{
    MENU_MULTIPLAYER1* screen = SetUpMatch(GAME_TYPE_MULTIPLAYER);
    const std::vector<int32_t> timed = {MP_ITEM_BATTLE_ARENA, MP_ITEM_TOURNAMENT, MP_ITEM_MINUTES};
    // Only the first itemCount entries are valid, and the list is copied anew at each call because
    // the rows change while the screen is open.
    auto items = [&] { return std::vector<int32_t>(screen->items, screen->items + screen->itemCount); };
    EXPECT_EQ(items(), timed);
    SelectItem(screen, MP_ITEM_MINUTES);
    // The highest value of the minutes is the one that means no limit, which is what brings in the
    // target row.
    for (int i = 0; i < 25; ++i) Press(KEY_RIGHT);
    ASSERT_EQ(Game.matchMinutes, MATCH_MINUTES_MAX);
    std::vector<int32_t> open = timed;
    open.push_back(MP_ITEM_SCORE);
    EXPECT_EQ(items(), open);

    SelectItem(screen, MP_ITEM_SCORE);
    for (int i = 0; i < 15; ++i) Press(KEY_LEFT);
    EXPECT_EQ(Game.targetScore, 1);
    for (int i = 0; i < 15; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(Game.targetScore, TARGET_SCORE_MAX);
    Press(KEY_RETURN);
    EXPECT_EQ(MenuController.Top(), screen) << "no start from the target row";

    SelectItem(screen, MP_ITEM_MINUTES);
    Press(KEY_LEFT);
    EXPECT_EQ(items(), timed) << "a time limit again drops the target";
    // Removing the row below must not move the selection.
    EXPECT_EQ(screen->items[screen->selection], MP_ITEM_MINUTES);
    EXPECT_TRUE(Requested.empty());
}

TEST_F(MultiplayerScreensTest, AcceptOnTheArenaStartsASingleMatchOnItsTheme)
{
    struct CASE {
        // Presses of Right on the arena row, then the theme and level expected. Nine presses run
        // past the last battle arena, so the level stays at BATTLE_ARENAS - 1.
        int type, scoreMode, rights, theme, level;
    } cases[] = {
        {GAME_TYPE_BALL_GAME, 0, 1, 8, 1},
        {GAME_TYPE_MULTIPLAYER, 1, 9, 9, BATTLE_ARENAS - 1},
    };
    for (const CASE& c : cases) {
        MenuController.Shutdown();
        MenuController.Init();
        Requested.clear();
        Game.theme = 2;
        Game.level = 3;
        Game.multiplayer = 0;
        // Left set on purpose: a start from the arena row has to clear it.
        Game.tournament = 1;
        // Non-zero points and wins, so that the zeros checked below can only come from the menus.
        for (int i = 0; i < Game.players.count; ++i) {
            Game.players[i]->matchPoints = 4;
            Game.players[i]->wins = 2;
        }
        MENU_MULTIPLAYER1* screen = SetUpMatch(c.type, c.scoreMode);
        EXPECT_EQ(Game.players[1]->wins, 0) << "the set-up clears the wins";
        for (int i = 0; i < c.rights; ++i) Press(KEY_RIGHT);
        EXPECT_EQ(screen->arena, c.level);
        Press(KEY_RETURN);
        // Comparing the whole list also shows that the loader was asked for just once.
        ASSERT_EQ(Requested, std::vector<int>{SCREEN_GAME_LOADER}) << c.type;
        EXPECT_TRUE(Game.multiplayer);
        EXPECT_FALSE(Game.tournament);
        EXPECT_EQ(Game.theme, c.theme);
        EXPECT_EQ(Game.level, c.level);
        // The place before the match, theme 2 and level 3, is kept apart before the arena's own
        // values replace it.
        EXPECT_EQ(Game.savedTheme, 2);
        EXPECT_EQ(Game.savedLevel, 3);
        EXPECT_EQ(Game.players[0]->matchPoints, 0);
        EXPECT_EQ(Game.players[1]->matchPoints, 0);
        Settle();
        EXPECT_EQ(MenuController.Count(), 1) << "both set-up screens gave way to the loader";
    }
}

TEST_F(MultiplayerScreensTest, ATournamentTakesItsLengthAndArenaChoice)
{
    struct CASE {
        // The length row starts at 3 matches and each press of Right adds 2: none gives 3, one 5,
        // two 7, and nine are held at 11. On the arena row the choices after the last arena are
        // random and in order. A fixed arena puts its index in both level and arenaMode; the other
        // two set level to -1 and arenaMode to -1 or -2.
        int type, lengths, arenaRights, matches, level, arenaMode;
    } cases[] = {
        {GAME_TYPE_BALL_GAME, 9, 1, 11, 1, 1},                         // past the last length: 11
        {GAME_TYPE_BALL_GAME, 0, BALL_GAME_ARENAS, 3, -1, -1},          // a random arena
        {GAME_TYPE_BALL_GAME, 2, 9, 7, -1, -2},                         // the arenas in order
        {GAME_TYPE_MULTIPLAYER, 1, BATTLE_ARENAS + 1, 5, -1, -2},       // six arenas before the two choices
    };
    for (const CASE& c : cases) {
        MenuController.Shutdown();
        MenuController.Init();
        Requested.clear();
        MENU_MULTIPLAYER1* screen = SetUpMatch(c.type);
        SCOPED_TRACE(c.matches);
        SelectItem(screen, MP_ITEM_TOURNAMENT);
        Press(KEY_RETURN);
        Settle();
        auto* tournament = dynamic_cast<MENU_MULTIPLAYER_TOURNAMENT*>(MenuController.Top());
        ASSERT_NE(tournament, nullptr);
        EXPECT_TRUE(Game.tournament);
        // The tournament screen opens on the length row, where Return must not start anything.
        Press(KEY_RETURN);
        EXPECT_TRUE(Requested.empty()) << "only the start item starts";
        for (int i = 0; i < c.lengths; ++i) Press(KEY_RIGHT);
        Press(KEY_DOWN);
        for (int i = 0; i < c.arenaRights; ++i) Press(KEY_RIGHT);
        Press(KEY_DOWN);
        Press(KEY_RETURN);
        ASSERT_EQ(Requested, std::vector<int>{SCREEN_GAME_LOADER});
        EXPECT_EQ(Game.matchCount, c.matches);
        EXPECT_EQ(Game.matchIndex, 0);
        EXPECT_EQ(Game.level, c.level);
        EXPECT_EQ(Game.arenaMode, c.arenaMode);
        EXPECT_EQ(Game.theme, c.type == GAME_TYPE_BALL_GAME ? 8 : 9);
        Settle();
        EXPECT_EQ(MenuController.Count(), 1) << "the three screens gave way to the loader";
    }
}

TEST_F(MultiplayerScreensTest, BackFromTheSetUpEndsTheTournamentChoice)
{
    Open(new MENU_MULTIPLAYER);
    Game.type = GAME_TYPE_BALL_GAME;
    Open(new MENU_MULTIPLAYER1);
    // Set once the set-up is open, so it is Escape that has to clear it.
    Game.tournament = 1;
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_FALSE(Game.tournament);
    EXPECT_NE(dynamic_cast<MENU_MULTIPLAYER*>(MenuController.Top()), nullptr);
}

// ---- time-attack results table -------------------------------------------------------

TEST_F(MultiplayerScreensTest, TheResultsTablePagesThroughEveryLevelAndStopsAtBothEnds)
{
    Open(new MENU_TIMEATTACK1);
    auto* table = Open(new MENU_TIMEATTACK2);
    EXPECT_EQ(table->theme, 0);
    EXPECT_EQ(table->level, 0);
    Press(KEY_LEFT); // the first entry: refused
    // Theme and level joined into one index, six levels to a theme, so a single check covers both.
    EXPECT_EQ(table->theme * 6 + table->level, 0);
    for (int i = 0; i < 6; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(table->theme, 1) << "past level 6 the next theme";
    EXPECT_EQ(table->level, 0);
    Press(KEY_LEFT);
    EXPECT_EQ(table->theme, 0);
    EXPECT_EQ(table->level, 5);
    // There are 8 themes of 6 levels, 48 entries. From entry 5 the last one, 47, is 42 presses
    // away, so 60 overrun the end.
    for (int i = 0; i < 60; ++i) Press(KEY_RIGHT);
    EXPECT_EQ(table->theme, 7) << "the last entry holds";
    EXPECT_EQ(table->level, 5);
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_NE(dynamic_cast<MENU_TIMEATTACK1*>(MenuController.Top()), nullptr);
}

// Hundredths are cut off and not rounded: 83.456 is one minute and 23.456 seconds and reads 45,
// where rounding would give 46. Seconds are padded to two digits, minutes are not, and the two
// marker values print fixed text in place of a time.
TEST(RankedTime, ReadsAsMinutesSecondsAndHundredths)
{
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {83.456f, "1'23\"45"},
        {9.5f, "0'09\"50"},
        {600.0f, "10'00\"00"},
        {TIME_ATTACK_FAILED, "Fail"},
        {TIME_ATTACK_NO_TIME, "-'--\"--"},
    };
    for (const auto& c : cases) {
        char text[32];
        FormatRankedTime(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

} // namespace
