#pragma once
// The main of a benchmark program that runs the whole game over the
// generated data tree: the runs, then the game taken down as the program
// ends; a fatal error on the way fails the program with its text.
#include "bench/Ratio.h"
#include "tests/game/DataTreeGame.h"

#include <benchmark/benchmark.h>

#include <cstdio>

inline int StopGame(game_test::DATA_TREE_GAME& game, int result)
{
    try {
        game.Stop();
    } catch (const char* text) {
        std::fprintf(stderr, "fatal error in the shut-down: %s\n", text);
        return 1;
    }
    return result;
}

inline int RunBenchmarksThenStop(int argc, char** argv, game_test::DATA_TREE_GAME& game)
{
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
    return StopGame(game, bench_ratio::Main(argc, argv, pairs, interleave));
}
