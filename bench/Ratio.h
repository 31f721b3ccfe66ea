#pragma once
// A main for the benchmark programs that compares our code with its outside
// reference fairly: repetitions run interleaved in random order (so that a
// busy machine slows both sides alike), only the aggregates are printed, and
// each pair's ratio is taken from the two medians, never from one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench_ratio {

// Our benchmark beside the reference it is measured against; `real` takes
// wall-clock time instead of the thread's CPU time.
struct PAIR {
    const char* ours;
    const char* reference;
    bool real = false;
};

class MEDIAN_REPORTER : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            // Named by function and arguments, without the time type.
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const double scale = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit); // to seconds
            cpu[name] = run.GetAdjustedCPUTime() * scale;
            real[name] = run.GetAdjustedRealTime() * scale;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu, real;
};

// Runs the benchmarks (9 interleaved repetitions unless the command line
// says otherwise) and prints "ours / reference = ratio" for each pair.
inline int Main(int argc, char** argv, const std::vector<PAIR>& pairs)
{
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(aggregates);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MEDIAN_REPORTER reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios of medians (ours / reference, below 1 is faster):\n");
    for (const PAIR& pair : pairs) {
        const auto& times = pair.real ? reporter.real : reporter.cpu;
        const auto ours = times.find(pair.ours);
        const auto reference = times.find(pair.reference);
        if (ours == times.end() || reference == times.end() || reference->second <= 0) continue;
        std::printf("  %-40s / %-40s = %.3f\n", pair.ours, pair.reference, ours->second / reference->second);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_ratio
