// One uncapped game frame on the OpenGL device (under a display, e.g.
// xvfb-run) over the generated data tree: the game's update, its draw and
// the present, on a level with one player in a single view and with four
// players in split screen. There is no outside reference for a whole frame,
// so each case reports its median time per frame and, as counters, the share
// of it spent in the update, the draw and the present.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/WinMain.h"
#include "game/input/GameInput.h"
#include "game/save/SaveData.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/settings/SpecialConfig.h"
#include "game/ui/LoadGame.h"
#include "game/ui/LoadMenus.h"
#include "game/ui/MenuController.h"
#include "game/ui/PlayGame.h"
#include "render/VideoCard.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path DataTree = fs::path(KESTRIX_BINARY_DIR) / "data";
constexpr float FRAME = 1.0f / 30.0f;
// Every wait is bounded in frames: the menus load in about 32 frames and a
// game in about 60 more, so these bounds only trip when loading is stuck.
constexpr int MENU_LOAD_FRAMES = 200;
constexpr int GAME_LOAD_FRAMES = 400;
constexpr int SETTLE_FRAMES = 20;
// The first of the arena themes, after the eight of the career.
constexpr int ARENA_THEME = 8;

class IDLE_MENU : public MENU {};

enum CASE { NONE, SINGLE_VIEW, SPLIT_SCREEN };

// The engine started once for the program, with the level of one case
// loaded at a time; error says why a case cannot run.
struct SCENE {
    fs::path root;
    bool started = false, menusLoaded = false;
    CASE loaded = NONE;
    std::string error;

    template <typename DONE>
    static bool RunFrames(int limit, DONE done)
    {
        for (int frame = 0; frame < limit; ++frame) {
            if (done()) return true;
            MainLoopFrame(FRAME);
        }
        return done();
    }

    bool Start()
    {
        if (!std::getenv("DISPLAY")) return Fail("no display");
        if (!fs::is_directory(DataTree)) return Fail("no generated data tree at " + DataTree.string());
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        root = fs::temp_directory_path() / ("bench-GameFrame-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "runtime");
        fs::copy_file(DataTree / "KESTRIX.INI", root / "KESTRIX.INI", fs::copy_options::overwrite_existing);
        fs::copy_file(DataTree / "Special.ini", root / "Special.ini", fs::copy_options::overwrite_existing);
        fs::current_path(root);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        RenderTargetSize = 256;
        FileSystem.ClearPaths();
        FileSystem.Path(DataTree.c_str());
        SetIniPath((root / "KESTRIX.INI").c_str());
        StartEngine("");
        started = true;
        MenuController.Init();
        GameInput.Init();
        SfxConfig = new SFX_CONFIG("SFX", nullptr);
        GameConfig = new GAME_CONFIG("Settings", nullptr);
        LevelConfig = new LEVEL_CONFIG("Level", nullptr);
        SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "Special.ini");
        SaveData.Reset();
        Game.CreatePlayers(GAME_PLAYERS);
        // Uncapped: the windowed game otherwise waits out a 30th of a second
        // in every present.
        for (VIDEO_CARD* card : VideoCards)
            if (card) card->settings->LockWindowFrameRate = 0.0f;

        IDLE_MENU* menus = new IDLE_MENU;
        MenuController.Push(menus, FADE_NONE);
        MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
        if (!RunFrames(MENU_LOAD_FRAMES, [&] { return MenuController.Top() == menus && !MenuController.Outgoing(); }))
            return Fail("the menu loader did not finish in " + std::to_string(MENU_LOAD_FRAMES) + " frames");
        menusLoaded = true;
        return true;
    }

    // The level of the case on the play screen, past its intro; a fatal
    // error on the way skips the case with its text.
    bool Load(CASE c)
    {
        try {
            return LoadCase(c);
        } catch (const char* text) {
            return Fail(std::string("fatal error: ") + text);
        }
    }

    bool LoadCase(CASE c)
    {
        if (!error.empty()) return false;
        if (!menusLoaded && !Start()) return false;
        if (loaded == c) return true;
        bool split = c == SPLIT_SCREEN;
        Game.type = split ? GAME_TYPE_MULTIPLAYER : GAME_TYPE_LEVEL_SELECT;
        Game.multiplayer = split;
        Game.playerCount = split ? 4 : 1;
        Game.tournament = 0;
        // Split screen plays in an arena, which has a start for every player.
        Game.theme = split ? ARENA_THEME : 0;
        Game.level = 0;
        if (loaded == NONE) MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        else MenuController.Replace(new MENU_LOAD_GAME(true), FADE_BLACK);
        loaded = NONE;
        if (!RunFrames(GAME_LOAD_FRAMES, [] {
                return dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()) && !MenuController.Outgoing();
            }))
            return Fail("the game loader did not reach the play screen in " + std::to_string(GAME_LOAD_FRAMES) +
                        " frames");
        int views = split ? 5 : 1; // split screen draws its overlay in a view of its own
        if (Game.views.count != views)
            return Fail("the level has " + std::to_string(Game.views.count) + " views, not " + std::to_string(views));
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        RunFrames(SETTLE_FRAMES, [] { return false; });
        loaded = c;
        return true;
    }

    bool Fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    // Only the scratch folder is cleaned: the program ends without taking
    // the game down, which after a fatal error is half set up.
    void Clean()
    {
        if (!root.empty()) {
            std::error_code ignored;
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(root, ignored);
        }
    }
};

SCENE& Scene()
{
    static SCENE scene;
    return scene;
}

double Since(std::chrono::steady_clock::time_point& at)
{
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - at).count();
    at = now;
    return s;
}

// One frame as the main loop runs it, timed part by part.
void GameFrame(benchmark::State& state, CASE c)
{
    SCENE& scene = Scene();
    if (!scene.Load(c)) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    double update = 0, draw = 0, present = 0;
    for (auto _ : state) {
        auto at = std::chrono::steady_clock::now();
        MenuController.Update(FRAME);
        update += Since(at);
        MenuController.Draw();
        draw += Since(at);
        EndFrame();
        present += Since(at);
    }
    auto perFrame = [&](double s) {
        return benchmark::Counter(s * 1e3, benchmark::Counter::kAvgIterations);
    };
    state.counters["update_ms"] = perFrame(update);
    state.counters["draw_ms"] = perFrame(draw);
    state.counters["present_ms"] = perFrame(present);
}

// Repetitions run case by case, not interleaved: each case switch reloads a
// level, which would dwarf the frames measured.
BENCHMARK_CAPTURE(GameFrame, SingleView, SINGLE_VIEW)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(GameFrame, FourPlayerSplitScreen, SPLIT_SCREEN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

// The game is not taken down at the end: the process leaves at once.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Scene().Clean();
    std::fflush(nullptr);
    std::_Exit(0);
}
