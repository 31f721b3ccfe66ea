#pragma once
// A main for the benchmark programs that compares our code with its outside
// reference fairly: repetitions run interleaved in random order (so that a
// busy machine slows both sides alike), only the aggregates are printed, and
// each pair's ratio is taken from the two medians, never from one run.
#include "bench/Ending.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench_ratio {

// Our benchmark beside the reference it is measured against; `real` takes
// wall-clock time instead of the thread's CPU time, and a `counter` compares
// the medians of that counter instead of times.
struct PAIR {
    const char* ours;
    const char* reference;
    bool real = false;
    const char* counter = nullptr;
};

class MEDIAN_REPORTER : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) failed.push_back(run.benchmark_name() + ": " + run.error_message);
            // Named by function and arguments, without the time type.
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            ran.insert(name);
            // A single repetition has no aggregates: its one run is the median.
            const bool median =
                run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1;
            if (!median || run.error_occurred) continue;
            const double scale = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit); // to seconds
            cpu[name] = run.GetAdjustedCPUTime() * scale;
            real[name] = run.GetAdjustedRealTime() * scale;
            for (const auto& [counter, value] : run.counters) counters[name + " " + counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu, real;
    std::map<std::string, double> counters; // by "name counter"
    std::vector<std::string> failed;         // "name: why" of every run that ended in an error
    std::set<std::string> ran;               // every benchmark reported, whole or failed
};

constexpr const char* RATIOS_HEADING = "\nRatios of medians (ours / reference, below 1 is faster):\n";

// The pair's name as its ratio line shows it (its counter after it).
inline std::string Shown(const char* name, const PAIR& pair)
{
    return pair.counter ? std::string(name) + " " + pair.counter : std::string(name);
}

inline std::string NoRatioLine(const PAIR& pair)
{
    char line[512];
    std::snprintf(line, sizeof line, "  %-40s / %-40s : no ratio\n", Shown(pair.ours, pair).c_str(),
                  Shown(pair.reference, pair).c_str());
    return line;
}

// True when --benchmark_filter (or BENCHMARK_FILTER) picks some of the
// benchmarks rather than all.
inline bool Filtered()
{
    const std::string filter = benchmark::GetBenchmarkFilter();
    return !filter.empty() && filter != "." && filter != "all";
}

// Runs the benchmarks (9 repetitions unless the command line says
// otherwise, interleaved unless interleave is false: cases whose switch costs
// far more than they measure) and prints "ours / reference = ratio" for
// each pair. Returns 1, with what is missing said, when a run ended in an
// error or a pair has no ratio (one of its two never ran to the end). A
// pair the user's filter left out, whole or in half, is no failure: it gets
// no line, or one that says so.
inline int Main(int argc, char** argv, const std::vector<PAIR>& pairs, bool interleave = true)
{
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleaveFlag[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) args.push_back(repetitions);
    static char inOrder[] = "--benchmark_enable_random_interleaving=false";
    args.push_back(interleave ? interleaveFlag : inOrder);
    args.push_back(aggregates);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // A run stopped on the way (bench/Ending.h) says that no pair has one.
    std::string unfinished = RATIOS_HEADING;
    for (const PAIR& pair : pairs) unfinished += NoRatioLine(pair);
    bench_end::SetUnfinishedReport(unfinished);
    MEDIAN_REPORTER reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench_end::SetUnfinishedReport("");
    std::fputs(RATIOS_HEADING, stdout);
    int missing = 0, leftOut = 0;
    const bool filtered = Filtered();
    for (const PAIR& pair : pairs) {
        // Every benchmark the filter picks is reported, whole or failed; an
        // unfiltered run reports them all, and a pair that names one it has
        // not is a pair without a ratio.
        const bool oursPicked = reporter.ran.count(pair.ours) > 0;
        const bool referencePicked = reporter.ran.count(pair.reference) > 0;
        if (filtered && (!oursPicked || !referencePicked)) {
            ++leftOut;
            if (oursPicked || referencePicked)
                std::printf("  %-40s / %-40s : no ratio, %s left out by the filter\n", Shown(pair.ours, pair).c_str(),
                            Shown(pair.reference, pair).c_str(), oursPicked ? "the reference" : "ours");
            continue;
        }
        const auto& values = pair.counter ? reporter.counters : pair.real ? reporter.real : reporter.cpu;
        const auto ours = values.find(Shown(pair.ours, pair));
        const auto reference = values.find(Shown(pair.reference, pair));
        if (ours == values.end() || reference == values.end() || reference->second <= 0) {
            std::fputs(NoRatioLine(pair).c_str(), stdout);
            ++missing;
            continue;
        }
        std::printf("  %-40s / %-40s = %.3f\n", Shown(pair.ours, pair).c_str(), Shown(pair.reference, pair).c_str(),
                    ours->second / reference->second);
    }
    benchmark::Shutdown();
    std::fflush(stdout); // the ratios first, then what is missing
    for (const std::string& failure : reporter.failed) std::fprintf(stderr, "failed: %s\n", failure.c_str());
    if (missing > 0) std::fprintf(stderr, "%d of %zu ratios missing\n", missing, pairs.size() - leftOut);
    if (reporter.ran.empty())
        std::fputs(filtered ? "No benchmark ran: the filter picks none.\n" : "No benchmark ran.\n", stderr);
    else if (leftOut > 0) std::fprintf(stderr, "%d of %zu pairs left out by the filter\n", leftOut, pairs.size());
    return missing > 0 || !reporter.failed.empty() || reporter.ran.empty() ? 1 : 0;
}

} // namespace bench_ratio
