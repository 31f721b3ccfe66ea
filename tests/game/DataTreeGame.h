#pragma once
// The whole game in this process over the generated data tree (<build>/data),
// for the play tests and the frame benchmark alike (so no test framework
// here): a scratch working folder with the settings files copied in and
// per-user and runtime folders beside them, the engine started as the
// program starts it, the game's settings, save data and players made as its
// main routine makes them, the loaders run frame by frame, and the game and
// the engine taken down again as the program ends. Its frames are not
// paced: they run as fast as they can, each a fixed step of game time on
// the game's clocks.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Timer.h"
#include "game/play/Game.h"
#include "program/GameMain.h"
#include "program/WinMain.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "game/play/LoadGame.h"
#include "frontend/LoadMenus.h"
#include "ui/MenuController.h"
#include "tests/game/KeyPresses.h"
#include "game/play/PlayGame.h"
#include "platform/System.h"
#include "render/VideoCard.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace game_test {

inline const std::filesystem::path DATA_TREE = std::filesystem::path(KESTRIX_BINARY_DIR) / "data";
constexpr float FRAME = 1.0f / 30.0f;
// Loading the menus takes 32 frames and the game about 60 more, each
// transition half a second or a second: generous bounds in frames, which
// only trip when loading is stuck.
constexpr int MENU_LOAD_FRAMES = 200;
constexpr int GAME_LOAD_FRAMES = 400;

// The screen under the menu loader: it does nothing.
class IDLE_MENU : public MENU {};

// The game's clocks (every TIMER) moved on by one frame's fixed step of
// game time, whatever the wall clock did: the frames are not paced, and
// what the game times by its clocks (a key's repeats and double presses,
// the loop's step) must see a 30th of a second a frame as the paced game
// does. The clocks read the counter less the pause offset, so the offset
// is set to what puts them there.
inline void StepGameClock()
{
    static int64_t gameNow = TimerNow();
    gameNow += int64_t(FRAME * double(platform::QueryPerformanceFrequency()));
    TimerPauseOffset = platform::QueryPerformanceCounter() - gameNow;
}

// Frames of the main loop until done says so; false when it never did.
template <typename DONE>
bool RunFrames(int limit, DONE done)
{
    for (int frame = 0; frame < limit; ++frame) {
        if (done()) return true;
        StepGameClock();
        MainLoopFrame(FRAME);
    }
    return done();
}

class DATA_TREE_GAME {
public:
    // Makes a fresh scratch folder named after prefix and returns it.
    using FOLDER_MAKER = std::filesystem::path (*)(const std::string& prefix);

    // prefix names the scratch folder (with the process id after it). A
    // program that removes only the folders it made itself (a benchmark's
    // ending) passes its maker, and the folder is made by it instead.
    explicit DATA_TREE_GAME(std::string prefix, FOLDER_MAKER makeFolder = nullptr)
        : prefix(std::move(prefix)), makeFolder(makeFolder)
    {
    }
    ~DATA_TREE_GAME() { Stop(); }
    DATA_TREE_GAME(const DATA_TREE_GAME&) = delete;
    DATA_TREE_GAME& operator=(const DATA_TREE_GAME&) = delete;

    // Why the game cannot run on this machine (no display, no generated
    // data tree); empty when it can.
    static std::string Missing()
    {
        if (!std::getenv("DISPLAY")) return "no display";
        if (!std::filesystem::is_directory(DATA_TREE)) return "no generated data tree at " + DATA_TREE.string();
        return "";
    }

    // The engine and the game up on a 640 × 480 window; the engine's fatal
    // texts are thrown as they are.
    void Start()
    {
        namespace fs = std::filesystem;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        root = makeFolder ? makeFolder(prefix) : fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all); // a runtime folder is private
        fs::copy_file(DATA_TREE / "KESTRIX.INI", root / "KESTRIX.INI", fs::copy_options::overwrite_existing);
        fs::copy_file(DATA_TREE / "Special.ini", root / "Special.ini", fs::copy_options::overwrite_existing);
        oldFolder = fs::current_path();
        fs::current_path(root);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        RenderTargetSize = 256;
        FileSystem.ClearPaths();
        FileSystem.Path(DATA_TREE.c_str());
        SetIniPath((root / "KESTRIX.INI").c_str());
        started = true;
        StartEngine("");
        MenuController.Init();
        CreateWaterEffect();
        GameInput.Init();
        SfxConfig = new SFX_CONFIG("SFX", nullptr);
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        LevelConfig = new LEVEL_CONFIG("Level", nullptr);
        SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
        SaveData.Reset();
        Game.CreatePlayers(GAME_PLAYERS);
        // The frames run as fast as they can: the game's time is the fixed
        // step each frame is given, never the clock on the wall, so the
        // windowed game's wait out of a 30th of a second in every present
        // would only make the roads slower.
        for (VIDEO_CARD* card : VideoCards)
            if (card && card->settings) card->settings->LockWindowFrameRate = 0.0f;
    }

    // The menu loader run over an idle screen until it has given way to it;
    // false when it never did.
    static bool LoadMenus()
    {
        IDLE_MENU* menus = new IDLE_MENU;
        MenuController.Push(menus, FADE_NONE);
        MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
        return RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == menus && !MenuController.Outgoing(); });
    }

    // The game loader for Game's type, theme and level, over the top screen
    // or in its place, run until the play screen is on top; false when it
    // never got there.
    static bool LoadGame(bool replaceTop)
    {
        if (replaceTop) MenuController.Replace(new MENU_LOAD_GAME(true), FADE_BLACK);
        else MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        return RunFrames(GAME_LOAD_FRAMES, [] {
            return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
        });
    }

    // One player's level-select game of the theme's level, loaded on top of
    // the screens and asked to start play; false when the play screen never
    // came.
    static bool PlayLevel(int theme, int level)
    {
        Game.multiplayer = 0;
        Game.playerCount = 1;
        Game.tournament = 0;
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.theme = theme;
        Game.level = level;
        if (!LoadGame(false)) return false;
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        return true;
    }

    // Four players' split-screen views of the first arena, loaded in place
    // of the top screen and asked to start play; false when the play screen
    // never came.
    static bool LoadFourViewArena()
    {
        constexpr int FIRST_ARENA_THEME = 9; // Theme09
        Game.type = GAME_TYPE_MULTIPLAYER;
        Game.multiplayer = 1;
        Game.playerCount = 4;
        Game.theme = FIRST_ARENA_THEME;
        Game.level = 0;
        if (!LoadGame(true)) return false;
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        return true;
    }

    // The game and the engine taken down as the program ends (also after a
    // start that a fatal error cut short), then the scratch folder.
    void Stop()
    {
        namespace fs = std::filesystem;
        if (started) ShutdownGame();
        started = false;
        FileSystem.ClearPaths();
        IniBasePath[0] = '\0';
        std::error_code ignored;
        if (!oldFolder.empty()) fs::current_path(oldFolder, ignored);
        oldFolder.clear();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        if (!root.empty()) fs::remove_all(root, ignored);
        root.clear();
    }

    std::filesystem::path root; // the working folder while it runs

private:
    std::string prefix;
    FOLDER_MAKER makeFolder;
    std::filesystem::path oldFolder;
    bool started = false;
};

} // namespace game_test
