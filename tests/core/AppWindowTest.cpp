/*
 * Checks how the application window handles focus, closing, the debug menu, the cursor and the
 * message hook. A test posts messages or calls the window procedure directly, then compares the
 * global switches, the menu marks and the pause offset with what it expects. Those globals outlive
 * a window, so the fixture sets up a fake clock and null windows before creating one and puts
 * every start value back afterwards. The last test does without the fixture: it uses a real window
 * and does the same clean-up by hand.
 */
#include "core/AppWindow.h"

#include "FatalText.h"
#include "core/Timer.h"
#include "core/WindowResources.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "TestEnvironment.h"

using namespace platform;

namespace {

// Atomic because the focus test moves the clock from a second thread while the main thread is in
// the pump.
std::atomic<int64_t> FakeNow{0};
int64_t FakeClock() { return FakeNow.load(); }
// The clock counts nanoseconds, so this is one second of it.
const int64_t Second = 1000000000;

bool FullScreen = false;
bool QueryFullScreen() { return FullScreen; }

// Anything a test toggles or hooks would otherwise leak into the next one. The hook and the
// full-screen query go back to null so that no later window calls into a finished test.
void RestoreStartValues()
{
    WindowActive = QuitRequested = false;
    // While this is set the pump returns even without focus, so that a first frame can be drawn.
    RedrawWhileInactive = true;
    PauseStartCount = 0;
    TimerPauseOffset = 0;
    RenderMode = 3;
    DebugDisplayMode = 0;
    ShowLights = ShowCameras = ShowTextureViewer = ShowMetricViewer = ModelViewerEnabled = false;
    EnableLighting = EnableFog = ShowObjects = ShowUserPolygonLists = ShowHeightMaps = true;
    WindowMessageCallback = nullptr;
    FullScreenQuery = nullptr;
    OsIsWin2000 = false;
    DebugMenuKeys = false;
}

// The window under test is a null window: its messages are the ones a test
// posts, played through the real pump and window procedure.
struct AppWindowTest : ::testing::Test {
    APP_WINDOW* app = nullptr;

    void SetUp() override
    {
        // Must come before the window is created, or a real one would be opened.
        UseNullWindowsForTesting(true);
        // Starts well above zero, since a PauseStartCount of 0 is what remains when no pause is
        // running.
        FakeNow = 1000 * Second;
        SetTestClock(FakeClock);
        FullScreenQuery = QueryFullScreen;
        FullScreen = false;
        DebugMenuKeys = true; // as started with the debug switch
        app = new APP_WINDOW;
    }
    void TearDown() override
    {
        delete app;
        // The global would otherwise still hold the address of the deleted window.
        AppWindow = nullptr;
        ResetWindowsForTesting();
        UseNullWindowsForTesting(false);
        SetTestClock(nullptr);
        RestoreStartValues();
    }
    MENU* Menu() { return GetMenu(app->window); }
    // Compares the whole state, so an item carrying any further flag besides the mark counts as
    // unchecked.
    bool Checked(uint16_t id) { return GetMenuState(Menu(), id) == MF_CHECKED; }
    // Presses Ctrl with key and runs the pump, as a player reaching the
    // debug menu from the keyboard.
    void Press(uint32_t key)
    {
        // The modifier travels in the message's last argument. One pump handles both the key and
        // the menu command it turns into, so callers can check the result at once.
        PostMessageA(app->window, WM_KEYDOWN, key, MOD_CONTROL);
        PumpMessages();
    }
};

} // namespace

TEST_F(AppWindowTest, StartsFocusedWithTheSwitchesAndMarksOfTheMenu)
{
    EXPECT_EQ(AppWindow, app);
    EXPECT_TRUE(IsWindow(app->window));
    EXPECT_TRUE(WindowActive); // shown means focused, even with no window manager
    EXPECT_FALSE(QuitRequested);
    EXPECT_EQ(RenderMode, 3);
    EXPECT_EQ(DebugDisplayMode, 0);
    struct CASE {
        uint16_t id;
        bool value;
    } marks[] = {
        {ID_RENDER_TEXTURED, true}, {ID_RENDER_POINT, false}, {ID_DISPLAY_OFF, true},
        {ID_DISPLAY_COLLISION_SPHERES, false}, {ID_VIEW_LIGHTS, ShowLights}, {ID_VIEW_CAMERAS, ShowCameras},
        {ID_VIEW_ENABLE_LIGHTING, EnableLighting}, {ID_VIEW_ENABLE_FOG, EnableFog},
        {ID_VIEW_OBJECTS, ShowObjects}, {ID_VIEW_USER_POLYGON_LISTS, ShowUserPolygonLists},
        {ID_VIEW_HEIGHT_MAPS, ShowHeightMaps}, {ID_VIEW_TEXTURE_VIEWER, ShowTextureViewer},
        {ID_VIEW_METRIC_VIEWER, ShowMetricViewer}, {ID_VIEW_MODEL_VIEWER, ModelViewerEnabled},
    };
    // This only shows that marks and switches agree. The two checks below pin which switches start
    // on, since both could be wrong together.
    for (const CASE& c : marks) EXPECT_EQ(Checked(c.id), c.value) << c.id;
    EXPECT_TRUE(EnableLighting && EnableFog && ShowObjects && ShowUserPolygonLists && ShowHeightMaps);
    EXPECT_FALSE(ShowLights || ShowCameras || ShowTextureViewer || ShowMetricViewer || ModelViewerEnabled);
}

TEST_F(AppWindowTest, FocusLostForASpanAddsThatSpanToThePauseOffset)
{
    // Calling the procedure directly lets the clock move between messages without entering the
    // pump.
    WindowProc(app->window, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(WindowActive);
    FakeNow += 3 * Second;
    WindowProc(app->window, WM_KILLFOCUS, 0, 0); // a second loss counts from the first
    FakeNow += 2 * Second;
    WindowProc(app->window, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(WindowActive);
    // Lost at 1000 s and regained at 1005 s gives 5 s; restarting the pause at the second loss, at
    // 1003 s, would give only 2 s.
    EXPECT_EQ(TimerPauseOffset.load(), 5 * Second);
    EXPECT_EQ(PauseStartCount, 0);
    WindowProc(app->window, WM_SETFOCUS, 0, 0); // focus without a pause adds nothing
    EXPECT_EQ(TimerPauseOffset.load(), 5 * Second);
}

TEST_F(AppWindowTest, WithoutFocusThePumpWaitsUntilTheFocusComesBack)
{
    RedrawWhileInactive = false; // a frame is on the screen
    PostMessageA(app->window, WM_KILLFOCUS, 0, 0);
    std::atomic<bool> resumed{false};
    std::thread other([&] {
        // Gives the pump time to take the focus loss first. If the clock moved before that, the
        // pause would begin at 1003 s and its span would be 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FakeNow += 3 * Second;
        // Set before the focus message is posted, so a pump woken by that message finds it true,
        // while one that returned early finds it false.
        resumed = true;
        PostMessageA(app->window, WM_SETFOCUS, 0, 0);
    });
    PumpMessages();
    // Not an ASSERT: leaving the test here would destroy a thread that is still joinable, which
    // terminates the process.
    EXPECT_TRUE(resumed) << "the pump returned while the window had no focus";
    other.join();
    EXPECT_TRUE(WindowActive);
    EXPECT_EQ(TimerPauseOffset.load(), 3 * Second);
    EXPECT_EQ(TimerNow(), FakeNow - 3 * Second); // every timer leaves the span out
}

TEST_F(AppWindowTest, WithoutFocusTheWindowIsStillDrawnFirstAndWhenItsPictureIsLost)
{
    // Another window on top from the start: the first frame is drawn all the
    // same, never a black window.
    PostMessageA(app->window, WM_KILLFOCUS, 0, 0);
    // Returns although the focus is gone, because the redraw flag still has its start value of
    // true.
    PumpMessages();
    EXPECT_FALSE(WindowActive);
    RedrawWhileInactive = false; // what the present does
    // Uncovered later: one more frame shows the picture again.
    PostMessageA(app->window, WM_PAINT, 0, 0);
    PumpMessages();
    EXPECT_TRUE(RedrawWhileInactive);
    EXPECT_FALSE(WindowActive);
}

TEST_F(AppWindowTest, ClosingTheWindowMakesEveryLaterPumpThrowUserExited)
{
    PostMessageA(app->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Fatal(PumpMessages), "USER EXITED");
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(app->window, nullptr);
    // No new message was posted, so the quit has to be remembered from the first pump.
    EXPECT_EQ(Fatal(PumpMessages), "USER EXITED");
}

TEST_F(AppWindowTest, ClosingWhileUnfocusedEndsTheWaitToo)
{
    PostMessageA(app->window, WM_KILLFOCUS, 0, 0);
    PostMessageA(app->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Fatal(PumpMessages), "USER EXITED");
}

TEST_F(AppWindowTest, ExitAndAltF4FromTheKeyboardEndTheProgram)
{
    for (bool altF4 : {false, true}) {
        if (altF4) {
            // The first round destroyed the window, so the fixture is restarted by hand for the
            // second; the framework's own TearDown then cleans up after that one.
            TearDown();
            SetUp();
            PostMessageA(app->window, WM_SYSKEYDOWN, VK_F4, MOD_ALT);
        } else {
            PostMessageA(app->window, WM_KEYDOWN, 'Q', MOD_CONTROL);
        }
        EXPECT_EQ(Fatal(PumpMessages), "USER EXITED") << altF4;
        EXPECT_FALSE(IsWindow(app->window));
    }
}

TEST_F(AppWindowTest, WithoutTheDebugSwitchCtrlKeysAreLeftToTheGame)
{
    DebugMenuKeys = false;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // With the switch on, Ctrl+Q would close the window and Ctrl+1 would turn the lights on.
    for (uint32_t key : {uint32_t('Q'), VK_F1, VK_F1 + 4, uint32_t('1'), VK_F12}) {
        PostMessageA(app->window, WM_KEYDOWN, key, MOD_CONTROL);
        PumpMessages();
    }
    EXPECT_TRUE(IsWindow(app->window));
    EXPECT_EQ(RenderMode, 3);
    EXPECT_EQ(DebugDisplayMode, 0);
    EXPECT_FALSE(ShowLights);
    // Alt+F4 is the window system's, not the debug menu's.
    PostMessageA(app->window, WM_SYSKEYDOWN, VK_F4, MOD_ALT);
    EXPECT_EQ(Fatal(PumpMessages), "USER EXITED");
}

TEST_F(AppWindowTest, ModeItemsKeepExactlyOneMark)
{
    const uint16_t display[] = {ID_DISPLAY_OFF, ID_DISPLAY_CULLING_BOXES, ID_DISPLAY_COLLISION_SPHERES,
                                ID_DISPLAY_COLLISION_BOUNDS};
    const uint16_t render[] = {ID_RENDER_POINT, ID_RENDER_LINE, ID_RENDER_SOLID, ID_RENDER_TEXTURED};
    // Taking the array by reference keeps its length of four for the loop; each mark adds 1 to the
    // count.
    auto marks = [&](const uint16_t (&ids)[4]) {
        int count = 0;
        for (uint16_t id : ids) count += Checked(id);
        return count;
    };
    // Display modes start at F5, so mode 2 is VK_F1 + 4 + 2. Render modes start at F1, so VK_F1 +
    // 1 is mode 1.
    Press(VK_F1 + 6); // Collision Spheres
    EXPECT_EQ(DebugDisplayMode, 2);
    EXPECT_TRUE(Checked(ID_DISPLAY_COLLISION_SPHERES));
    Press(VK_F1 + 4); // Off
    EXPECT_EQ(DebugDisplayMode, 0);
    EXPECT_EQ(marks(display), 1);
    EXPECT_TRUE(Checked(ID_DISPLAY_OFF));

    Press(VK_F1 + 1); // Line
    EXPECT_EQ(RenderMode, 1);
    Press(VK_F1 + 2); // Solid
    EXPECT_EQ(RenderMode, 2);
    EXPECT_EQ(marks(render), 1);
    EXPECT_TRUE(Checked(ID_RENDER_SOLID));

    app->SetRenderMode(7); // out of range: no mark, stored anyway
    EXPECT_EQ(RenderMode, 7);
    EXPECT_EQ(marks(render), 0);
}

TEST_F(AppWindowTest, UserPolygonListsTakeHeightMapsDown)
{
    Press('6'); // User Polygon Lists off
    EXPECT_FALSE(ShowUserPolygonLists);
    EXPECT_FALSE(ShowHeightMaps);
    EXPECT_FALSE(Checked(ID_VIEW_HEIGHT_MAPS));
    Press('7'); // Height Maps: nothing while the lists are off
    EXPECT_FALSE(ShowHeightMaps);
    EXPECT_FALSE(Checked(ID_VIEW_HEIGHT_MAPS));
    Press('6'); // on again; height maps stay off
    EXPECT_TRUE(ShowUserPolygonLists);
    EXPECT_TRUE(Checked(ID_VIEW_USER_POLYGON_LISTS));
    EXPECT_FALSE(ShowHeightMaps);
    // The same key that did nothing above works now, so it was the lists being off that held it
    // back.
    Press('7');
    EXPECT_TRUE(ShowHeightMaps);
    EXPECT_TRUE(Checked(ID_VIEW_HEIGHT_MAPS));
}

TEST_F(AppWindowTest, TogglesFlipTheirSwitchAndMark)
{
    // Keys 6 and 7 are left out because their switches depend on each other; the test above covers
    // them.
    struct CASE {
        uint32_t key;
        uint16_t id;
        bool* flag;
    } cases[] = {
        {'1', ID_VIEW_LIGHTS, &ShowLights}, {'2', ID_VIEW_CAMERAS, &ShowCameras},
        {'3', ID_VIEW_ENABLE_LIGHTING, &EnableLighting}, {'4', ID_VIEW_ENABLE_FOG, &EnableFog},
        {'5', ID_VIEW_OBJECTS, &ShowObjects}, {'8', ID_VIEW_TEXTURE_VIEWER, &ShowTextureViewer},
        {'9', ID_VIEW_METRIC_VIEWER, &ShowMetricViewer}, {'0', ID_VIEW_MODEL_VIEWER, &ModelViewerEnabled},
    };
    for (const CASE& c : cases) {
        // Read first because the start values differ: lights go from off to on, fog from on to
        // off.
        const bool before = *c.flag;
        Press(c.key);
        EXPECT_EQ(*c.flag, !before) << c.id;
        EXPECT_EQ(Checked(c.id), !before) << c.id;
    }
    // Without Ctrl a key is the game's, not the menu's.
    PostMessageA(app->window, WM_KEYDOWN, '1', 0);
    PumpMessages();
    // The loop turned the lights on with Ctrl+1; a plain 1 taken by the menu would have turned
    // them off again.
    EXPECT_TRUE(ShowLights);
    EXPECT_EQ(WindowProc(app->window, WM_COMMAND, ID_VIEW_PATHFINDER_OBSTACLES, 0), 0);
}

TEST_F(AppWindowTest, CursorIsHiddenOnlyOverAFullScreenWindow)
{
    EXPECT_EQ(WindowProc(app->window, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(IDC_ARROW));
    FullScreen = true;
    // An answer of 1 says the message is dealt with, so the window system does not put its own
    // cursor back.
    EXPECT_EQ(WindowProc(app->window, WM_SETCURSOR, 0, 0), 1);
    EXPECT_EQ(GetCursor(), nullptr);
    FullScreen = false;
    WindowProc(app->window, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(IDC_ARROW));
}

TEST_F(AppWindowTest, TheGamesHookSeesEveryMessageFirst)
{
    // Static because a lambda that captures nothing is needed to convert to the plain function
    // pointer of the hook.
    static int seen = 0;
    WindowMessageCallback = [](uint32_t message, uint64_t, int64_t) -> int32_t {
        ++seen;
        return message == WM_CLOSE ? 1 : 0;
    };
    PostMessageA(app->window, WM_CLOSE, 0, 0); // swallowed by the hook
    PumpMessages();
    EXPECT_FALSE(QuitRequested);
    Press('1');
    EXPECT_TRUE(ShowLights);
    EXPECT_GE(seen, 3); // the close, the key and the command
}

TEST_F(AppWindowTest, AboutBoxAnswersItselfUnattended)
{
    // Stops here if a user is expected, since the box opened next would then wait for an answer.
    ASSERT_TRUE(IsUnattended());
    Press(VK_F1 + 11);
    EXPECT_EQ(AboutDialogProc(nullptr, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(AboutDialogProc(nullptr, WM_COMMAND, 7, 0), 0);
}

// The real SDL window on the X display (xvfb-run in the test runs).
TEST(AppWindowRealTest, RealWindowIsCreatedShownPumpedAndClosed)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no X display");
    // Earlier tests may have left other values, and no fixture resets them here.
    RestoreStartValues();
    APP_WINDOW* app = new APP_WINDOW;
    ASSERT_TRUE(IsWindow(app->window));
    EXPECT_TRUE(WindowActive);
    for (int frame = 0; frame < 10; ++frame) PumpMessages();
    PostMessageA(app->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Fatal(PumpMessages), "USER EXITED");
    EXPECT_EQ(app->window, nullptr);
    delete app;
    AppWindow = nullptr;
    ResetWindowsForTesting();
    RestoreStartValues();
}
