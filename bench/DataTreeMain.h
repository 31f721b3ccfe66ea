#pragma once
// The main of a benchmark program that runs the whole game over the
// generated data tree: the runs, then the game taken down as the program
// ends; a fatal error or an exception on the way fails the program with its
// text, and a quit signal ends it at once (bench/Ending.h).
#include "bench/Ending.h"
#include "bench/Ratio.h"
#include "core/AppWindow.h"
#include "platform/Window.h"
#include "tests/game/DataTreeGame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_window {

// The game's own window-message hook, which the benchmarks' hook calls.
inline int32_t (*GameHook)(uint32_t, uint64_t, int64_t) = nullptr;

inline int32_t KeepFocusHook(uint32_t message, uint64_t wparam, int64_t lparam)
{
    if (message == platform::WM_KILLFOCUS) return 1;
    return GameHook ? GameHook(message, wparam, lparam) : 0;
}

} // namespace bench_window

// A benchmark's window stays active whatever has the focus: the game waits
// in its present while its window is in the background (as a player wants),
// and a run would wait there with no end. Called once the game has started,
// in front of the game's own hook.
inline void KeepWindowActive()
{
    if (WindowMessageCallback != bench_window::KeepFocusHook) {
        bench_window::GameHook = WindowMessageCallback;
        WindowMessageCallback = bench_window::KeepFocusHook;
    }
    if (!WindowActive && AppWindow) AppWindow->Resume();
}

// Ends a run with an error. A run that ends so before its timed loop began
// is walked through an empty loop, for its iteration count must match its
// other repetitions' (a mismatch aborts the statistics).
inline void SkipRun(benchmark::State& state, const std::string& why)
{
    state.SkipWithError(why.c_str());
    if (state.iterations() == 0)
        for (auto _ : state) {
        }
}

// Runs a benchmark's frames; a fatal error or an exception among them ends
// the run with its text, and so does a closed window: the frames after it
// show nothing, and their times mean nothing.
template <typename FRAMES>
void RunGuarded(benchmark::State& state, FRAMES frames)
{
    const std::string failure = bench_end::Failure(frames);
    if (!failure.empty()) SkipRun(state, failure);
    else if (QuitRequested) SkipRun(state, "fatal error: USER EXITED");
}

inline int StopGame(game_test::DATA_TREE_GAME& game, int result)
{
    const std::string failure = bench_end::Failure([&] { game.Stop(); });
    if (failure.empty()) return result;
    std::fprintf(stderr, "in the shut-down: %s\n", failure.c_str());
    return 1;
}

// No one watches a benchmark: a file the game cannot do without is said
// and ends the run, where a player's game would show it until the window
// is closed.
inline void Unattended()
{
    setenv("KESTRIX_HEADLESS", "1", 1);
}

inline int RunBenchmarksThenStop(int argc, char** argv, game_test::DATA_TREE_GAME& game)
{
    Unattended();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return StopGame(game, 0);
}

// The same with the ratios of the pairs' medians printed (bench/Ratio.h).
inline int RunRatiosThenStop(int argc, char** argv, game_test::DATA_TREE_GAME& game,
                             const std::vector<bench_ratio::PAIR>& pairs, bool interleave)
{
    Unattended();
    return StopGame(game, bench_ratio::Main(argc, argv, pairs, interleave));
}
