// The whole program in this process over the null graphics device, null
// windows and virtual input: start-up in its order, the main loop over the
// screen stack, and the same shut-down after a normal end, a fatal error
// midway and a missing data file.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/SaveStorage.h"
#include "program/GameMain.h"
#include "program/WinMain.h"
#include "game/play/Game.h"
#include "game/player/Player.h"
#include "game/settings/GameConfig.h"
#include "ui/MenuController.h"
#include "platform/GraphicsNull.h"
#include "platform/Input.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "render/VideoCard.h"
#include "render/sprites/Language.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

// Outlives any one screen: SCRIPTED_MENU's destructor adds to it while WinMain shuts down, and the
// test reads it after Run has returned. SetUp empties it, so each test sees only its own run.
std::vector<std::string> Events;
// Tests store lambdas here that capture their locals by reference, so TearDown must empty it
// before the next run.
std::function<void(int frame)> Script;

// The first screen: once the loading frames are over (the big font is
// there), runs the test's script once a frame while it is the top; says at
// its deletion what was still up.
class SCRIPTED_MENU : public MENU {
public:
    // Runs inside the program's shut-down, so the text records the order: whatever is still "up"
    // here is released after the screens.
    ~SCRIPTED_MENU() override
    {
        Events.push_back(std::string("screen deleted; card ") + (VideoCards[0] ? "up" : "down") + "; settings " +
                         (GameConfig ? "up" : "down") + "; font " + (SystemFont.spriteCount ? "up" : "down"));
    }
    void Update(bool isActive, float dt) override
    {
        // Stored ahead of the check below, so a script reads the step of the very frame it runs
        // in.
        LastStep = dt;
        // The counter moves only when the script runs, so frame 0 is the first frame with the big
        // font there, however many loading frames came before.
        if (isActive && Script && MenuController.fonts[FONT_30].spriteCount > 0) Script(frame++);
    }
    int frame = 0;
    static inline float LastStep = 0;
};

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Events.clear();
        Script = nullptr;
        // Kept so that TearDown can leave the installation folder before the destructor of files
        // deletes it.
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(files.install());
        // Sends the per-user settings file into the test's own tree, where userSettings() looks
        // for it.
        setenv("XDG_DATA_HOME", files.data().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", files.runtime().c_str(), 1);
        platform::NULL_ADAPTER adapter;
        adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
        adapter.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
        adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
        script.adapters = {adapter};
        // Takes the address of script, which is a member for that reason: it has to last until
        // TearDown passes nullptr.
        platform::UseNullGraphics(&script);
        platform::UseNullWindowsForTesting(true);
        platform::UseVirtualInputOnly(true);
        platform::SetVersionForTesting(0);
        StartScreens = [] { MenuController.Replace(new SCRIPTED_MENU, FADE_BACKGROUND); };
    }
    // WinMain runs in the test's own process, so the hooks, flags and paths it sets would carry
    // over into the next test. Values a test wants to check must be read before this point.
    void TearDown() override
    {
        StartScreens = nullptr;
        Script = nullptr;
        platform::UseVirtualInputOnly(false);
        platform::UseNullGraphics(nullptr);
        platform::UseNullWindowsForTesting(false);
        platform::ResetWindowsForTesting();
        QuitRequested = WindowActive = false;
        DebugMenuKeys = false;
        FullScreenQuery = nullptr;
        FileErrorCallback = nullptr;
        WindowMessageCallback = nullptr;
        IniBasePath[0] = '\0';
        std::filesystem::current_path(oldFolder);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_RUNTIME_DIR");
    }

    int Run(std::vector<std::string> arguments)
    {
        // WinMain expects the program's name at index 0, so callers pass only the switches.
        arguments.insert(arguments.begin(), "kestrix");
        std::vector<char*> argv;
        // The pointers lead into the strings of arguments, hence the loop by reference; arguments
        // must not change from here until WinMain returns.
        for (std::string& a : arguments) argv.push_back(a.data());
        testing::internal::CaptureStderr();
        int code = WinMain(int(argv.size()), argv.data());
        said = testing::internal::GetCapturedStderr();
        return code;
    }

    game_test::INSTALLATION files{"gamemain"};
    platform::NULL_GRAPHICS_SCRIPT script;
    std::filesystem::path oldFolder;
    std::string said;
};

// Compared with the whole of Events, so it also demands that the screen is deleted exactly once.
const char* const ShutDownInOrder = "screen deleted; card up; settings up; font up";

} // namespace

TEST_F(GameMainTest, StartsRunsTheLoopAndShutsDownInOrder)
{
    // Filled in during frame 0, because the card and the settings are gone once Run returns. The
    // starting values differ from the expected ones, so a script that never ran fails the checks.
    struct SEEN {
        int language = -2;
        std::string text, iniPath, saveName;
        bool hook = false, debugKeys = true;
        float frameCap = 0, spaceAdvance = 0, longStep = 0;
        int fontGlyphs = 0;
    } seen;
    Script = [&](int frame) {
        if (frame == 0) {
            seen.language = StringTable.current;
            seen.text = StringTable.GetString(0);
            seen.iniPath = IniBasePath;
            seen.saveName = SaveStorage.GetSaveName();
            seen.hook = FileErrorCallback == ShowErrorMessage && WindowMessageCallback == OnWindowMessage;
            seen.frameCap = VideoCards[0]->settings->LockWindowFrameRate;
            seen.fontGlyphs = MenuController.fonts[FONT_30].spriteCount;
            seen.spaceAdvance = MenuController.fonts[FONT_30].sprites[0].advance;
            seen.debugKeys = DebugMenuKeys;
        }
        // A frame that takes long advances the screens by a sixth of a second.
        if (frame == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The sleep in frame 1 comes after that frame's step was stored, so frame 2 is the first
        // whose step covers it. 300 ms is well over a sixth of a second (about 167 ms), so the
        // step must come out cut to the limit.
        if (frame == 2) {
            seen.longStep = SCRIPTED_MENU::LastStep;
            GameQuitRequested = true;
        }
    };
    // The switch's 2 selects table index 1, whose first text is "BONJOUR".
    EXPECT_EQ(Run({"/l2"}), 0) << said;
    EXPECT_EQ(seen.language, 1); // French
    EXPECT_EQ(seen.text, "BONJOUR");
    EXPECT_EQ(seen.iniPath, files.data().string() + "\\harrowdel\\kestrix\\KESTRIX.INI");
    EXPECT_EQ(seen.saveName, "Kestrix");
    EXPECT_TRUE(seen.hook);
    EXPECT_FALSE(seen.debugKeys);
    EXPECT_EQ(seen.frameCap, 30.0f);
    EXPECT_GT(seen.fontGlyphs, 0);
    // Sprite 0 is the space, as the font begins at character 32. The file gives it an advance of
    // 10, so 4 shows that the program replaced it.
    EXPECT_EQ(seen.spaceAdvance, 4.0f); // the hyphen's width 8, halved
    EXPECT_FLOAT_EQ(seen.longStep, MAX_FRAME_STEP);
    EXPECT_EQ(Events, std::vector<std::string>{ShutDownInOrder});
    std::string settings = game_test::INSTALLATION::Read(files.userSettings());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(settings.rfind(game_test::Settings(), 0), 0u) << "the installation's settings come first";
    // The installed file holds only the FullScreen entry, so this key can only have come from the
    // program's own write.
    EXPECT_NE(settings.find("COF_Low="), std::string::npos) << "the physics section is written back";
    EXPECT_EQ(VideoCards[0], nullptr);
    EXPECT_EQ(GameConfig, nullptr);
}

// Players numbered 0..3 on the profiles of their numbers; the mouse taken
// at start exactly when the first card runs full screen.
class GameMainStartTest : public GameMainTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameMainStartTest, PlayersAreNumberedAndTheMouseStartsCapturedOnlyInFullScreen)
{
    const bool fullScreen = GetParam();
    // Replaces the file the installation's constructor wrote, and must come before Run, which
    // reads it.
    files.Write("KESTRIX.INI", std::string("[Video Card (Adapter 0)]\r\nFullScreen=") + (fullScreen ? "1" : "0") +
                                   "\r\n");
    std::vector<int> numbers, profiles;
    // Starts as the opposite of what is expected, so the check fails if the script never runs.
    bool mouse = !fullScreen;
    Script = [&](int) {
        for (int i = 0; i < Game.players.count; ++i) {
            numbers.push_back(Game.players[i]->number);
            profiles.push_back(Game.players[i]->profile);
        }
        mouse = Game.mouseControl != 0;
        // Quits in the first scripted frame, since a second pass would append the four players
        // again.
        GameQuitRequested = true;
    };
    EXPECT_EQ(Run({}), 0) << said;
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3})) << said;
    EXPECT_EQ(profiles, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(mouse, fullScreen);
    // Mouse control is still on after a full-screen run, so it is switched off here for the tests
    // that follow.
    if (Game.mouseControl) Game.ToggleMouseControl();
}

INSTANTIATE_TEST_SUITE_P(Screen, GameMainStartTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name ends up in the test's full name, so a failure reads
                             // Windowed or FullScreen instead of an index.
                             return std::string(info.param ? "FullScreen" : "Windowed");
                         });

TEST_F(GameMainTest, AFatalErrorMidwayShowsItsTextAndShutsDownTheSameWay)
{
    // Never asks to quit: the fatal error alone has to end the loop and bring WinMain back with 1.
    Script = [](int frame) {
        if (frame == 1) FatalError("TEST - failed in frame %d", frame);
    };
    EXPECT_EQ(Run({"/d"}), 1);
    EXPECT_NE(said.find("Hopwell::Terminate: TEST - failed in frame 1"), std::string::npos) << said;
    EXPECT_EQ(Events, std::vector<std::string>{ShutDownInOrder});
    EXPECT_TRUE(DebugMenuKeys);
    EXPECT_NE(game_test::INSTALLATION::Read(files.userSettings()).find("COF_Low="), std::string::npos);
}

TEST_F(GameMainTest, AMissingDataFileUnattendedFailsWithItsTextInsteadOfWaiting)
{
    // Only the big font goes. No script is set, as it would wait for that very font; the run must
    // end through the error itself.
    std::filesystem::remove(files.install() / "Menus" / "Font30.spr");
    EXPECT_EQ(Run({}), 1);
    // Shown once on the screen by the game's hook, then fatal.
    EXPECT_NE(said.find("Hopwell::Terminate: FILE_SYSTEM::Open - File Menus\\Font30.spr not found"),
              std::string::npos)
        << said;
    EXPECT_EQ(Events, std::vector<std::string>{ShutDownInOrder});
}

TEST_F(GameMainTest, ASecondInstanceLeavesAtOnce)
{
    // Stands in for a running first instance by holding the name. The assertion below makes sure
    // the name was free, so the early exit is due to this handle.
    platform::MUTEX_HANDLE* first = platform::CreateMutexA("Kestrix_PC");
    ASSERT_EQ(platform::GetLastError(), platform::LOCK_ERROR_NONE);
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(Events.empty());
    EXPECT_FALSE(std::filesystem::exists(files.userSettings())) << "nothing started";
    // Frees the name again, or later runs in this process would also leave at once.
    platform::CloseHandle(first);
}
