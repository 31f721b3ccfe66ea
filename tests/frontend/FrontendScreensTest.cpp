// The title screen, the main menu, the arcade ladder and the level select
// driven through the action map by a virtual keyboard: what each screen
// writes into the game choice and which screens it opens, with the screens
// of later work replaced by makers that record what was asked of them.
#include "frontend/ArcadeMenu.h"
#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "frontend/LevelSelect.h"
#include "frontend/MainMenu.h"
#include "ui/MenuLayout.h"
#include "frontend/TitleScreen.h"
#include "ScreenDriver.h"

#include "program/GameMain.h"
#include "game/input/ComboController.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "ui/MenuController.h"
#include "input/VirtualInput.h"
#include "render/Texture.h"
#include "core/FileSystem.h"
#include "tests/game/RecordedRuns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace test_input;

namespace {

using namespace frontend_test;

// One call of a screen maker as Make saw it: the screen asked for and the three arguments it was
// given. A maker is not told the fade, so fade holds -1 in each record and says nothing about the
// transition; a test that cares about it asks MenuController.GetFadeType instead.
struct OPENED {
    int screen, fade, a, b, c;
};
// The makers are plain functions with no object to write to, so their record is shared by all the
// tests here. SetUp empties it, and a test that loops over cases has to clear it for each case, or
// the counts would include the openings of the case before.
std::vector<OPENED> Opened;

// A menu with no behaviour of its own that takes the place of a screen under another test's care.
// It carries its screen number so that TopScreen can tell which of them lies on top of the stack.
class STAND_IN : public MENU {
public:
    explicit STAND_IN(int screen) : screen(screen) {}
    int screen;
};

// The call a maker gets does not name its screen, so the number is a template argument: each slot
// of ScreenMakers gets a function of its own that knows which screen it stands for.
template <int SCREEN>
MENU* Make(int a, int b, int c)
{
    Opened.push_back({SCREEN, -1, a, b, c});
    return new STAND_IN(SCREEN);
}

class FrontendScreensTest : public ScreenKeysTest {
protected:
    // The base fixture goes first, then the globals that the screens read and write are put back,
    // since they outlive each test. The makers set below are replaced every time, which also
    // undoes a test that set one to null. The arcade, main menu, title and level select are not in
    // the list, so those open as the real screens.
    void SetUp() override
    {
        ScreenKeysTest::SetUp();
        SaveData.Reset();
        SaveData.currentProfile = nullptr;
        AllLevelsUnlocked = false;
        Game.type = Game.theme = Game.level = Game.arcadeRow = Game.arcadeColumn = Game.currentPlayer = 0;
        Game.playerCount = 1;
        Game.multiplayer = Game.tournament = Game.attract = Game.attractRefused = 0;
        GameQuitRequested = false;
        Opened.clear();
        ScreenMakers[SCREEN_GAME_LOADER] = Make<SCREEN_GAME_LOADER>;
        ScreenMakers[SCREEN_SAVED_GAME_LOADER] = Make<SCREEN_SAVED_GAME_LOADER>;
        ScreenMakers[SCREEN_CAREER_MAP] = Make<SCREEN_CAREER_MAP>;
        ScreenMakers[SCREEN_BOWLING] = Make<SCREEN_BOWLING>;
        ScreenMakers[SCREEN_MULTIPLAYER] = Make<SCREEN_MULTIPLAYER>;
        ScreenMakers[SCREEN_PROFILES] = Make<SCREEN_PROFILES>;
        ScreenMakers[SCREEN_OPTIONS] = Make<SCREEN_OPTIONS>;
        ScreenMakers[SCREEN_RECORDS] = Make<SCREEN_RECORDS>;
        ScreenMakers[SCREEN_CHEAT_MENU] = Make<SCREEN_CHEAT_MENU>;
        // The title reads it when it has idled long enough.
        PutRecordedRun(recorded_runs::Run(ATTRACT_LAST_SAMPLE));
    }

    // The recorded run the title reads before it starts the attract run,
    // in a folder of its own on the search path.
    void PutRecordedRun(const std::vector<uint8_t>& bytes)
    {
        // The process number in the folder's name keeps test programs that run at the same time
        // from writing over each other's file. A second call within a test reuses the folder and
        // replaces the file's contents.
        runFolder = std::filesystem::temp_directory_path() / ("title-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(runFolder / "Levels");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any screen can read the file.
        std::ofstream((runFolder / "Levels" / "rec.bin").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The search path is emptied first so that the run can be found in this folder alone, and
        // so that a second call does not list the folder twice.
        FileSystem.ClearPaths();
        FileSystem.Path(runFolder.c_str());
    }
    void AfterScreens() override
    {
        // The folder's name stays empty until PutRecordedRun has set it, and then there is nothing
        // to take off the search path or delete.
        if (runFolder.empty()) return;
        FileSystem.ClearPaths();
        std::filesystem::remove_all(runFolder);
        Game.attractRefused = 0;
    }
    std::filesystem::path runFolder;

    // Puts a real screen on the stack without a fade and runs one frame of zero length, so the
    // screen is in place while its idle time has not moved on. Calling it again stacks the next
    // screen over the last, which the tests of going back rely on. The returned pointer is for
    // looking at the screen's state; the tests do not delete it.
    template <typename SCREEN>
    SCREEN* Start()
    {
        auto* screen = new SCREEN;
        MenuController.Push(screen, FADE_NONE);
        Frame(0.0f);
        return screen;
    }
    static int TopScreen()
    {
        auto* top = dynamic_cast<STAND_IN*>(MenuController.Top());
        return top ? top->screen : -1;
    }
};

} // namespace

// ---- arcade ladder -----------------------------------------------------------------

TEST(ArcadeLadderTable, RowsHoldTheirEntriesAndEveryLevelOnce)
{
    std::set<std::pair<int, int>> levels;
    for (int r = 0; r < ARCADE_ROWS; ++r)
        for (int c = 0; c < ARCADE_ROWS; ++c) {
            const ARCADE_ENTRY& e = ArcadeLadder[r][c];
            // Row r holds the columns 0 to r, so the cells to the right of the diagonal must stay
            // zero. Eight rows give 1 + 2 + ... + 8 = 36 entries, and as the set drops repeats, a
            // size of 36 below means that no level appears twice.
            if (c > r) {
                EXPECT_TRUE(e.theme == 0 && e.level == 0) << r << "," << c;
                continue;
            }
            EXPECT_GT(DifficultyOf(e.theme, e.level), 0) << r << "," << c;
            levels.insert({e.theme, e.level});
        }
    EXPECT_EQ(levels.size(), 36u) << "no level twice on the ladder";
    EXPECT_EQ(DifficultyOf(6, 1), 6);
    // A theme or level outside the table has difficulty 0. That is why the check above for more
    // than 0 also catches a ladder entry that names a level that does not exist.
    EXPECT_EQ(DifficultyOf(8, 0), 0);
    EXPECT_EQ(DifficultyOf(0, -1), 0);
}

// Right and left change the row, down and up the column within it. An entry (r, c) opens once
// (r-1, c) or (r-1, c-1) is completed: (3, 2) opens from (2, 2) or (2, 1), while (2, 2) has no
// entry straight above it and so needs (1, 1).
TEST_F(FrontendScreensTest, LadderMovesGoOnlyToOpenedEntries)
{
    PROFILE& profile = SaveData.profiles[0];
    struct CASE {
        std::vector<std::pair<int, int>> completed;
        ARCADE_CURSOR from;
        int action;
        bool moves;
        ARCADE_CURSOR to;
    } cases[] = {
        {{}, {0, 0}, GAME_ACTION_RIGHT, false, {0, 0}}, // a new profile stands on (0, 0) only
        {{}, {0, 0}, GAME_ACTION_LEFT, false, {0, 0}},
        {{}, {0, 0}, GAME_ACTION_UP, false, {0, 0}},
        {{}, {0, 0}, GAME_ACTION_DOWN, false, {0, 0}},
        {{{0, 0}}, {0, 0}, GAME_ACTION_RIGHT, true, {1, 0}},
        {{{0, 0}}, {1, 0}, GAME_ACTION_DOWN, true, {1, 1}}, // (0, 0) opens both below it
        {{{0, 0}}, {1, 1}, GAME_ACTION_DOWN, false, {1, 1}}, // no step past the row's end
        {{{0, 0}}, {1, 1}, GAME_ACTION_UP, true, {1, 0}},
        {{{0, 0}}, {1, 1}, GAME_ACTION_LEFT, true, {0, 0}},
        {{{0, 0}, {1, 1}, {2, 2}}, {3, 3}, GAME_ACTION_LEFT, true, {2, 2}}, // (r, r) lands on (r-1, r-1)
        {{{0, 0}, {1, 1}}, {2, 1}, GAME_ACTION_RIGHT, false, {2, 1}}, // (2, 1) not completed: (3, 1) closed
        {{{0, 0}, {1, 1}, {2, 2}}, {2, 2}, GAME_ACTION_RIGHT, true, {3, 2}},
        {{{0, 0}, {1, 1}, {2, 1}}, {2, 2}, GAME_ACTION_RIGHT, true, {3, 2}}, // or from above-left
        {{{0, 0}, {1, 0}}, {2, 1}, GAME_ACTION_DOWN, false, {2, 1}}, // (2, 2) opens only from (1, 1)
        {{}, {7, 3}, GAME_ACTION_RIGHT, false, {7, 3}},                // no row past the last
    };
    for (const CASE& c : cases) {
        // The cases share one profile, so what the last one completed is wiped before this one's
        // entries are marked.
        std::memset(profile.arcadeCompleted, 0, sizeof profile.arcadeCompleted);
        for (auto [r, col] : c.completed) profile.arcadeCompleted[r][col] = 1;
        // MoveOnLadder changes the cursor in place, so it works on a copy. In the refused cases
        // the expected cursor equals the starting one: a refusal must leave both row and column as
        // they were.
        ARCADE_CURSOR cursor = c.from;
        EXPECT_EQ(MoveOnLadder(cursor, c.action), c.moves) << c.from.row << "," << c.from.column << " " << c.action;
        EXPECT_EQ(cursor.row, c.to.row) << c.from.row << "," << c.from.column << " " << c.action;
        EXPECT_EQ(cursor.column, c.to.column) << c.from.row << "," << c.from.column << " " << c.action;
    }
}

// The screen takes its cursor from the profile and writes each move back at once, so the profile
// is checked before Return is pressed. Completing (0, 0) and (1, 1) opens (2, 1) and (2, 2), but
// nothing in row 3.
TEST_F(FrontendScreensTest, ArcadeStartsTheEntryUnderTheSavedCursorAndKeepsItInTheProfile)
{
    PROFILE& profile = SaveData.profiles[0];
    profile.arcadeCompleted[0][0] = profile.arcadeCompleted[1][1] = 1;
    profile.arcadeRow = 2;
    profile.arcadeColumn = 2;
    Game.tournament = true;
    Start<MENU_ARCADE>();
    EXPECT_FALSE(Game.tournament);

    Press(KEY_RIGHT); // (3, 2) waits for (2, 1) or (2, 2): refused
    Press(KEY_UP);    // (2, 1): opened by (1, 1)
    EXPECT_EQ(profile.arcadeRow, 2);
    EXPECT_EQ(profile.arcadeColumn, 1);
    Press(KEY_RETURN);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].screen, SCREEN_GAME_LOADER);
    EXPECT_EQ(Opened[0].a, 1) << "the loader frees the menu models";
    EXPECT_EQ(Game.arcadeRow, 2);
    EXPECT_EQ(Game.arcadeColumn, 1);
    // Theme 1, level 0 is what the ladder holds at (2, 1), so the choice follows the moved cursor
    // and not the saved (2, 2).
    EXPECT_EQ(Game.theme, 1);
    EXPECT_EQ(Game.level, 0);
    EXPECT_FALSE(Game.attract);
}

TEST_F(FrontendScreensTest, ACursorOffTheLadderFromASaveIsPutBackBeforeItIndexesTheLadder)
{
    PROFILE& profile = SaveData.profiles[0];
    // Each pair is the saved cursor and the one expected from it. The row is limited to 0 to 7 and
    // the column to 0 up to that row: (3, 7) becomes (3, 3), and (-4, 2) becomes (0, 0) because
    // row 0 has a single column.
    const ARCADE_CURSOR cases[][2] = {
        {{3, 7}, {3, 3}}, {{-4, 2}, {0, 0}}, {{12, 12}, {7, 7}}, {{5, -9}, {5, 0}},
    };
    for (const auto& c : cases) {
        profile.arcadeRow = c[0].row;
        profile.arcadeColumn = c[0].column;
        // A fresh controller drops the screens of the case before; otherwise the new arcade would
        // be stacked over them.
        MenuController.Shutdown();
        MenuController.Init();
        Opened.clear();
        Start<MENU_ARCADE>();
        Press(KEY_RETURN);
        EXPECT_EQ(Game.arcadeRow, c[1].row) << c[0].row << "," << c[0].column;
        EXPECT_EQ(Game.arcadeColumn, c[1].column) << c[0].row << "," << c[0].column;
        EXPECT_EQ(Game.theme, ArcadeLadder[c[1].row][c[1].column].theme);
        EXPECT_EQ(Game.level, ArcadeLadder[c[1].row][c[1].column].level);
    }
}

TEST_F(FrontendScreensTest, ArcadeBackReturnsToTheScreenBelow)
{
    Start<MENU_MAIN>();
    Start<MENU_ARCADE>();
    Press(KEY_ESCAPE);
    Settle();
    EXPECT_NE(dynamic_cast<MENU_MAIN*>(MenuController.Top()), nullptr);
    EXPECT_TRUE(Opened.empty());
}

// ---- main menu ---------------------------------------------------------------------

TEST(MainMenuWheel, RowsStartAboveTheSelection)
{
    // Row 1 of the wheel shows the selected item and row 0 the one before it, so the item is
    // selection - 1 + row, wrapped into 0 to count - 1. Selection 7 of 8 in row 2 gives 8, which
    // wraps to 0; selection 0 in row 0 gives -1, which wraps to 7. An empty wheel answers 0, as
    // there is no count to wrap by.
    struct CASE {
        int selection, count, row, item;
    } cases[] = {
        {0, 8, 0, 7}, {0, 8, 1, 0}, {0, 8, 7, 6}, {7, 8, 0, 6}, {7, 8, 2, 0}, {3, 8, 1, 3}, {2, 3, 2, 0},
        {0, 3, 0, 2}, {-1, 8, 1, 7}, {0, 0, 0, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(WheelItemAt(c.selection, c.count, c.row), c.item) << c.selection << "/" << c.count << " " << c.row;
}

TEST_F(FrontendScreensTest, MainMenuWrapsBothWays)
{
    MENU_MAIN* menu = Start<MENU_MAIN>();
    Press(KEY_UP);
    // The selection is a position in the items list, not an item's identifier, so both the
    // position and what stands there are checked.
    EXPECT_EQ(menu->selection, 7);
    EXPECT_EQ(menu->items[menu->selection], MAIN_ITEM_QUIT);
    Press(KEY_DOWN);
    EXPECT_EQ(menu->selection, 0);
    EXPECT_EQ(menu->items[menu->selection], MAIN_ITEM_ARCADE);
    EXPECT_GT(menu->downArrow.flash, 0.0f);
}

TEST_F(FrontendScreensTest, EachMainMenuItemSetsItsGameTypeAndOpensItsScreen)
{
    // type -1: the item keeps the game type it found.
    struct CASE {
        // The position is also the number of Down presses that reach the item from the top. Where
        // ownScreen is true the real screen opens, which leaves no record in Opened, so it is
        // recognised by its class and the screen number stays -1.
        int position, type, screen;
        bool ownScreen;
    } cases[] = {
        {0, GAME_TYPE_ARCADE, -1, true},       {1, GAME_TYPE_CAREER, SCREEN_CAREER_MAP, false},
        {2, GAME_TYPE_LEVEL_SELECT, -1, true}, {3, GAME_TYPE_BOWLING, SCREEN_BOWLING, false},
        {4, -1, SCREEN_MULTIPLAYER, false},    {5, -1, SCREEN_PROFILES, false},
        {6, -1, SCREEN_OPTIONS, false},
    };
    for (const CASE& c : cases) {
        MenuController.Shutdown();
        MenuController.Init();
        Opened.clear();
        // A known value is put in first, so that the items at positions 4 to 6, which must not
        // touch the game type, can be checked by finding the 6 still there.
        Game.type = 6;
        MENU_MAIN* menu = Start<MENU_MAIN>();
        for (int i = 0; i < c.position; ++i) Press(KEY_DOWN);
        Press(KEY_RETURN);
        EXPECT_EQ(Game.type, c.type == -1 ? 6 : c.type) << c.position;
        EXPECT_NE(MenuController.Top(), menu) << c.position;
        if (c.position == 0) {
            EXPECT_NE(dynamic_cast<MENU_ARCADE*>(MenuController.Top()), nullptr);
        }
        if (c.position == 2) {
            EXPECT_NE(dynamic_cast<MENU_LEVEL_SELECT*>(MenuController.Top()), nullptr);
        }
        if (!c.ownScreen) {
            ASSERT_EQ(Opened.size(), 1u) << c.position;
            EXPECT_EQ(Opened[0].screen, c.screen);
            EXPECT_EQ(TopScreen(), c.screen);
            if (c.screen == SCREEN_PROFILES) {
                EXPECT_EQ(Opened[0].a, -1) << "player 0's profiles";
            }
        }
        EXPECT_FALSE(GameQuitRequested);
    }
}

TEST_F(FrontendScreensTest, TheQuitItemEndsTheLoopAndOpensNothing)
{
    MENU_MAIN* menu = Start<MENU_MAIN>();
    Press(KEY_UP);
    Press(KEY_RETURN);
    EXPECT_TRUE(GameQuitRequested);
    // The item just raises the flag: the menu stays on the stack, and ending is left to the loop
    // that reads the flag.
    EXPECT_EQ(MenuController.Top(), menu);
    EXPECT_TRUE(Opened.empty());
}

TEST_F(FrontendScreensTest, AnItemWhoseScreenIsNotBuiltLeavesTheMenuOnTop)
{
    // A null maker stands for a screen that does not exist. The count of 1 shows that nothing was
    // pushed in its place, so the player still has a working menu.
    ScreenMakers[SCREEN_OPTIONS] = nullptr;
    MENU_MAIN* menu = Start<MENU_MAIN>();
    for (int i = 0; i < 6; ++i) Press(KEY_DOWN);
    Press(KEY_RETURN);
    EXPECT_EQ(MenuController.Top(), menu);
    EXPECT_EQ(MenuController.Count(), 1);
}

TEST_F(FrontendScreensTest, MainMenuReturnsToTheTitleAfterFortyIdleSeconds)
{
    Start<MENU_START>();
    Start<MENU_MAIN>();
    Game.multiplayer = true;
    MenuController.Top()->Activate();
    EXPECT_FALSE(Game.multiplayer) << "activation clears split screen";
    // Two runs of 39 s make 78 s in all, well over the limit of 40, so the menu can still be there
    // only if the key between them set the count back. The 1.5 s after that carry the second run
    // past 40.
    for (int i = 0; i < 39; ++i) Frame(1.0f);
    Press(KEY_DOWN); // input restarts the count
    for (int i = 0; i < 39; ++i) Frame(1.0f);
    EXPECT_NE(dynamic_cast<MENU_MAIN*>(MenuController.Top()), nullptr) << "39 s after the last key";
    Frame(1.5f);
    Settle();
    EXPECT_NE(dynamic_cast<MENU_START*>(MenuController.Top()), nullptr);
    // The main menu was taken off the stack to uncover the title below it. A new title pushed on
    // top would leave a count above 1.
    EXPECT_EQ(MenuController.Count(), 1);
}

// ---- title screen ------------------------------------------------------------------

TEST_F(FrontendScreensTest, TitleStartsTheAttractRunAfterItsIdleTime)
{
    Game.attract = true;
    MENU_START* title = Start<MENU_START>();
    EXPECT_FALSE(Game.attract) << "a new title screen clears the attract flag";
    // The choice is filled with values that differ from those the attract run needs, so the checks
    // below show that the title sets each of them and does not just find them right.
    Game.type = GAME_TYPE_ARCADE;
    Game.theme = 3;
    Game.level = 4;
    Game.currentPlayer = 2;
    Game.tournament = true;
    // The limit has to be exceeded, not just reached: whole seconds add up without rounding to
    // exactly 25, which does not start the run, and the next 0.1 s does.
    for (int i = 0; i < 25; ++i) Frame(1.0f);
    EXPECT_TRUE(Opened.empty()) << "25 s is not yet over the limit";
    Frame(0.1f);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].screen, SCREEN_GAME_LOADER);
    EXPECT_EQ(Opened[0].a, 1);
    EXPECT_EQ(MenuController.GetFadeType(), FADE_BLACK);
    EXPECT_EQ(Game.type, GAME_TYPE_LEVEL_SELECT);
    EXPECT_TRUE(Game.attract);
    EXPECT_FALSE(Game.tournament);
    EXPECT_EQ(Game.theme, 0);
    EXPECT_EQ(Game.level, 0);
    EXPECT_EQ(Game.currentPlayer, 0);
    // The count starts over when the run is launched, so a title that is shown again waits its
    // full time before the next one.
    EXPECT_EQ(title->idleTime, 0.0f);
}

// A recorded run that cannot drive the level is never played: the title
// says so once on stderr, naming the file, and stays.
TEST_F(FrontendScreensTest, TitleSkipsTheAttractRunWhenTheRecordedRunIsRefused)
{
    // A buffer of the full size but all zero has no end marker, which is the reason the message
    // below gives for refusing it.
    PutRecordedRun(std::vector<uint8_t>(GHOST_BUFFER_BYTES, 0));
    MENU_START* title = Start<MENU_START>();
    testing::internal::CaptureStderr();
    // 80 s is more than three times the idle limit, so comparing the whole of stderr with a single
    // line proves that the refusal is not repeated. Game.attractRefused remembers it, and as that
    // is a global, the fixture clears it again for later tests.
    for (int i = 0; i < 80; ++i) Frame(1.0f);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(Game.attract);
    EXPECT_TRUE(Game.attractRefused);
    EXPECT_LE(title->idleTime, ATTRACT_IDLE_TIME);
    EXPECT_EQ(said, "Levels\\rec.bin: cut before its end marker; the title plays no attract run\n");
}

TEST_F(FrontendScreensTest, TitleAcceptOpensTheMainMenuWithTheSavedGameLoaderTheFirstTimeOnly)
{
    MENU_START* title = Start<MENU_START>();
    Game.playerCount = 3;
    Game.attract = true;
    // These 10 s stay under the limit of 25. They matter again at the end of the test, where the
    // title must still have them on its count.
    for (int i = 0; i < 10; ++i) Frame(1.0f);
    Press(KEY_RETURN);
    EXPECT_EQ(Game.playerCount, 1);
    EXPECT_FALSE(Game.attract);
    // The stack holds the title, the main menu and the loader over it, so leaving the loader
    // uncovers the main menu without another opening.
    ASSERT_EQ(MenuController.Count(), 3);
    EXPECT_EQ(TopScreen(), SCREEN_SAVED_GAME_LOADER);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].a, 0) << "the loader on its first run";
    Settle();

    // The loader leaves, and the main menu's time-out returns to the title.
    MenuController.Back(FADE_BLACK);
    Settle();
    ASSERT_NE(dynamic_cast<MENU_MAIN*>(MenuController.Top()), nullptr);
    // 41 s without a key is just past the main menu's limit of 40.
    for (int i = 0; i < 41; ++i) Frame(1.0f);
    Settle();
    ASSERT_EQ(MenuController.Top(), title);

    Press(KEY_RETURN);
    EXPECT_EQ(MenuController.Count(), 2) << "the main menu alone";
    EXPECT_EQ(MenuController.GetFadeType(), FADE_BLACK);
    EXPECT_EQ(Opened.size(), 1u);
    Settle();
    MenuController.Back(FADE_BLACK);
    Settle();

    // The title kept its idle time: about 15 s are left.
    ASSERT_EQ(MenuController.Top(), title);
    EXPECT_GT(title->idleTime, 10.0f);
    // The title's own count did not run while other screens covered it, so a little over 10 s have
    // passed and at most 15 more exceed 25. The loop stops at the second opening, so that no
    // further frames run on the title after it.
    for (int i = 0; i < 15 && Opened.size() == 1; ++i) Frame(1.0f);
    EXPECT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Opened.back().screen, SCREEN_GAME_LOADER);
}

TEST_F(FrontendScreensTest, TheUnlockCodeTypedOnTheTitleOpensTheCheatMenu)
{
    ComboController.Init();
    Start<MENU_START>();
    // A wrong key half-way starts the code over.
    for (int i = 0; i < 4; ++i) Press(UnlockComboKeys[i]);
    Press(KEY_UP);
    for (int i = 4; i < 8; ++i) Press(UnlockComboKeys[i]);
    EXPECT_TRUE(Opened.empty());
    for (int key : UnlockComboKeys) Press(key);
    // This has to stop the test when nothing was opened, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(Opened.empty());
    EXPECT_EQ(Opened.back().screen, SCREEN_CHEAT_MENU);
    EXPECT_EQ(TopScreen(), SCREEN_CHEAT_MENU);
    ComboController.Clear();
}

TEST(TitleBand, PulsesOnceASecond)
{
    // The brightness depends on the fraction of the second alone: full at its start, half in the
    // middle, and the same at a quarter and at three quarters. Results are cut down to whole
    // numbers, 127.5 to 127 and 191.25 to 191.
    EXPECT_EQ(TitleBandAlpha(0.0f), 255);
    EXPECT_EQ(TitleBandAlpha(0.5f), 127);
    EXPECT_EQ(TitleBandAlpha(3.25f), 191);
    EXPECT_EQ(TitleBandAlpha(7.75f), 191);
}

// ---- level select ------------------------------------------------------------------

TEST_F(FrontendScreensTest, LevelSelectRowsWrapAndLeftRightStopAtTheirLimits)
{
    Game.theme = 7;
    Game.level = 4;
    MENU_LEVEL_SELECT* screen = Start<MENU_LEVEL_SELECT>();
    EXPECT_EQ(screen->theme, 7);
    EXPECT_EQ(screen->level, 4);
    Press(KEY_RIGHT);
    EXPECT_EQ(screen->theme, 7) << "no theme past the last";
    Press(KEY_LEFT);
    EXPECT_EQ(screen->theme, 6);
    Press(KEY_UP);
    EXPECT_EQ(screen->row, LEVEL_ROW_RECORDS) << "up from the theme row";
    // Left and right mean nothing on the records row, so the theme and level must come through
    // both presses unchanged.
    Press(KEY_LEFT);
    Press(KEY_RIGHT);
    EXPECT_EQ(screen->theme, 6);
    EXPECT_EQ(screen->level, 4);
    Press(KEY_DOWN);
    EXPECT_EQ(screen->row, LEVEL_ROW_THEME);
    Press(KEY_DOWN);
    Press(KEY_RIGHT);
    // The second press has no effect: the levels run from 0 to 5, and the first press already went
    // from 4 to 5. Of the seven presses to the left below, five reach 0 and the other two must
    // stop there.
    Press(KEY_RIGHT);
    EXPECT_EQ(screen->level, 5);
    for (int i = 0; i < 7; ++i) Press(KEY_LEFT);
    EXPECT_EQ(screen->level, 0);
    EXPECT_EQ(screen->theme, 6);
}

TEST_F(FrontendScreensTest, LevelSelectStartsOnlyLevelsOfOpenThemes)
{
    // A fresh profile has themes 0 and 1 open.
    struct CASE {
        int theme, row;
        bool starts;
    } cases[] = {{0, LEVEL_ROW_THEME, true}, {1, LEVEL_ROW_LEVEL, true}, {2, LEVEL_ROW_THEME, false},
                 {7, LEVEL_ROW_LEVEL, false}};
    for (const CASE& c : cases) {
        MenuController.Shutdown();
        MenuController.Init();
        Opened.clear();
        Game.theme = c.theme;
        Game.level = 3;
        Game.currentPlayer = 2;
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Start<MENU_LEVEL_SELECT>();
        // The screen took its theme and level when it started, so the global choice can be spoilt
        // now. A start that goes through must write both back, and a refused one must leave the -1
        // in place.
        Game.theme = Game.level = -1;
        if (c.row == LEVEL_ROW_LEVEL) Press(KEY_DOWN);
        Press(KEY_RETURN);
        EXPECT_EQ(Opened.size(), c.starts ? 1u : 0u) << c.theme;
        if (!c.starts) {
            EXPECT_EQ(Game.theme, -1) << "a refused start leaves the choice alone";
            continue;
        }
        EXPECT_EQ(Opened[0].screen, SCREEN_GAME_LOADER);
        EXPECT_EQ(Game.theme, c.theme);
        EXPECT_EQ(Game.level, 3);
        EXPECT_EQ(Game.currentPlayer, 0);
    }
    // The switch that opens all levels must not change what the profile reports: theme 5 stays
    // closed there.
    AllLevelsUnlocked = true;
    EXPECT_FALSE(SaveData.IsFirstRowUnlocked(5)) << "the theme test is the profile's own";
}

TEST_F(FrontendScreensTest, LockedThemesStillOpenTheirRecords)
{
    Game.type = GAME_TYPE_LEVEL_SELECT;
    Game.theme = 5;
    Game.level = 2;
    Start<MENU_LEVEL_SELECT>();
    // Up from the theme row wraps round to the records row, where Return asks for no open theme.
    // The maker then gets the game type, theme and level in that order.
    Press(KEY_UP);
    Press(KEY_RETURN);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].screen, SCREEN_RECORDS);
    EXPECT_EQ(Opened[0].a, GAME_TYPE_LEVEL_SELECT);
    EXPECT_EQ(Opened[0].b, 5);
    EXPECT_EQ(Opened[0].c, 2);
}

TEST_F(FrontendScreensTest, LevelSelectOpensOnTheFirstLevelAfterASpecialThemeOrAStaleChoice)
{
    // Theme and level fall back together: {2, 6} names a usable theme, but level 6 is past the
    // last, 5, so the theme goes to 0 as well instead of staying at 2.
    const int choices[][2] = {{10, 3}, {8, 0}, {-1, 2}, {2, 6}, {2, -3}};
    for (const auto& c : choices) {
        Game.theme = c[0];
        Game.level = c[1];
        MENU_LEVEL_SELECT screen;
        screen.Activate();
        EXPECT_EQ(screen.theme, 0) << c[0] << "," << c[1];
        EXPECT_EQ(screen.level, 0) << c[0] << "," << c[1];
    }
}

// ---- shared layout -----------------------------------------------------------------

TEST(RecordTime, MinutesSecondsHundredthsOrNoRecord)
{
    // Minutes are written without padding, seconds and hundredths with two digits: 61.25 s is 1
    // minute and 1.25 s, so 1'01"25. FLT_MAX marks a time not yet set, but 1e30, negative values,
    // infinity and NaN must give the same dashes. NaN needs care, since every ordered comparison
    // with it is false and a test for too small or too large lets it through.
    struct CASE {
        float seconds;
        const char* text;
    } cases[] = {
        {FLT_MAX, "-'--\"--"},   {0.0f, "0'00\"00"},  {61.25f, "1'01\"25"}, {3599.5f, "59'59\"50"},
        {1e30f, "-'--\"--"},     {-2.0f, "-'--\"--"}, {NAN, "-'--\"--"},   {INFINITY, "-'--\"--"},
    };
    for (const CASE& c : cases) {
        char text[32];
        FormatRecordTime(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}
