// A level's load as the player waits for it (under a display, e.g.
// xvfb-run) over the generated data tree: from the accept that puts the game
// loader on through black to the first frame that draws the level, on the
// biggest generated level (Theme05f) loaded again in place of itself, with
// the windowed game's 30 frames a second cap and with the cap lifted (the
// reference: what loading alone costs), interleaved. Each run reports the
// frames the load took.
#include "game/play/Game.h"
#include "game/play/LoadGame.h"
#include "game/play/PlayGame.h"
#include "program/GameMain.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "tests/game/DataTreeGame.h"

#include "bench/DataTreeMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr float CAP_FRAMES_PER_SECOND = 30.0f;
// Theme05f: the fifth career theme's sixth level.
constexpr int BIGGEST_THEME = 4;
constexpr int BIGGEST_LEVEL = 5;
constexpr int FRAME_LIMIT = 2000;

// Frames of the main loop at the real time they take, as the program's loop
// runs them, until done says so: how many, or 0 when it never did.
template <typename DONE>
int RunRealFrames(DONE done)
{
    auto last = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= FRAME_LIMIT; ++frame) {
        auto now = std::chrono::steady_clock::now();
        MainLoopFrame(std::chrono::duration<float>(now - last).count());
        last = now;
        if (done()) return frame;
    }
    return 0;
}

void SetCap(float framesPerSecond)
{
    for (VIDEO_CARD* card : VideoCards)
        if (card) {
            card->settings->FullScreen = false;
            card->settings->LockWindowFrameRate = framesPerSecond;
        }
}

// The play screen is on top and drew the level this frame (through black it
// is drawn from past the middle on).
bool LevelShown()
{
    MENU* top = MenuController.Top();
    return dynamic_cast<MENU_PLAY_GAME*>(top) && top->active &&
           !(MenuController.GetFadeType() == FADE_BLACK && MenuController.GetProgress() <= 0.5f);
}

struct SCENE {
    game_test::DATA_TREE_GAME game{"LevelLoad", bench_end::ScratchFolder};
    bool tried = false;
    std::string error;

    bool Start()
    {
        if (tried) return error.empty();
        tried = true;
        error = game_test::DATA_TREE_GAME::Missing();
        if (!error.empty()) return false;
        const std::string failure = bench_end::Failure([&] {
            game.Start();
            KeepWindowActive();
            SetCap(0.0f);
            if (!game.LoadMenus()) error = "the menu loader did not finish";
            // One load not counted, so that every counted one goes from the
            // same level to the same level with the same banks kept.
            else if (Load() == 0) error = "the first load did not reach the level";
        });
        if (error.empty()) error = failure;
        return error.empty();
    }

    // The game loader through black over the menus the first time, then in
    // place of the level before (as the next level or a retry goes), run to
    // the level's first frame; the frames it took, 0 when it never came.
    int Load()
    {
        Game.type = GAME_TYPE_LEVEL_SELECT;
        Game.multiplayer = 0;
        Game.playerCount = 1;
        Game.tournament = 0;
        Game.theme = BIGGEST_THEME;
        Game.level = BIGGEST_LEVEL;
        Game.currentPlayer = 0;
        if (dynamic_cast<MENU_PLAY_GAME*>(MenuController.Top()))
            MenuController.Replace(new MENU_LOAD_GAME(true), FADE_BLACK);
        else
            MenuController.Push(new MENU_LOAD_GAME(true), FADE_BLACK);
        return RunRealFrames(LevelShown);
    }
};

SCENE& Scene()
{
    static SCENE scene;
    return scene;
}

void LevelLoad(benchmark::State& state, float cap)
{
    SCENE& scene = Scene();
    if (!scene.Start()) {
        SkipRun(state, scene.error);
        return;
    }
    SetCap(cap);
    int64_t frames = 0;
    RunGuarded(state, [&] {
        for (auto _ : state) {
            int n = scene.Load();
            if (n == 0) {
                state.SkipWithError("the level's first frame never came");
                break;
            }
            frames += n;
        }
    });
    SetCap(0.0f);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
}

void LoadRuns(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}
BENCHMARK_CAPTURE(LevelLoad, Capped, CAP_FRAMES_PER_SECOND)->Apply(LoadRuns);
BENCHMARK_CAPTURE(LevelLoad, Uncapped, 0.0f)->Apply(LoadRuns);

} // namespace

int main(int argc, char** argv)
{
    return RunRatiosThenStop(argc, argv, Scene().game, {{"LevelLoad/Capped", "LevelLoad/Uncapped", true}}, true);
}
