// The windowed frame cap on the title screen (under a display, e.g.
// xvfb-run) over the generated data tree: the main thread's CPU time per
// presented frame while the game runs at its 30 frames a second, beside a
// bare loop that sleeps out the same frames (the floor: what pacing alone
// must cost). Each case reports the CPU time per frame and, as counters,
// the share of one core the thread used and, timed where each frame reached
// the screen (the device's present, its swap with it, returned), the frames
// a second, the frames shown sooner than a period after the one before
// (short_gaps), the shortest gap (shortest_gap_ms) and the frames shown
// more than a tenth of a millisecond later than a period (late). The cap
// spaces the starts of the presents; what the swap takes after that, which
// a busy machine makes uneven, is what the screen sees on top. The ratios
// compare the two cases' frame rates and CPU times per frame.
#include "frontend/TitleScreen.h"
#include "program/GameMain.h"
#include "ui/MenuController.h"
#include "platform/System.h"
#include "render/VideoCard.h"
#include "tests/game/DataTreeGame.h"

#include "bench/DataTreeMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

namespace {

constexpr float CAP_FRAMES_PER_SECOND = 30.0f;
constexpr int SETTLE_FRAMES = 30;

struct SCENE {
    game_test::DATA_TREE_GAME game{"FrameCap", bench_end::ScratchFolder};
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
            if (!game.LoadMenus()) {
                error = "the menu loader did not finish";
                return;
            }
            MenuController.Replace(new MENU_START, FADE_NONE);
            VideoCards[0]->settings->FullScreen = false;
            VideoCards[0]->settings->LockWindowFrameRate = CAP_FRAMES_PER_SECOND;
            for (int i = 0; i < SETTLE_FRAMES; ++i) MainLoopFrame(1.0f / CAP_FRAMES_PER_SECOND);
        });
        if (error.empty()) error = failure;
        return error.empty();
    }
};

SCENE& Scene()
{
    static SCENE scene;
    return scene;
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Counts the frames shown sooner than a period after the one before, and
// those shown later than a tenth of a millisecond after that.
struct GAPS {
    explicit GAPS(int64_t frequency)
        : frequency(frequency), period(int64_t(std::ceil(double(frequency) / double(CAP_FRAMES_PER_SECOND)))),
          slack(frequency / 10000)
    {
    }

    void Shown(int64_t at)
    {
        if (first == 0) first = at;
        if (last != 0) {
            const int64_t gap = at - last;
            if (gap < period) ++shortGaps;
            if (gap > period + slack) ++late;
            if (shortest == 0 || gap < shortest) shortest = gap;
        }
        last = at;
        ++shown;
    }

    void Report(benchmark::State& state) const
    {
        const double seconds = double(last - first) / double(frequency);
        state.counters["fps"] = benchmark::Counter(seconds > 0 ? double(shown - 1) / seconds : 0.0);
        state.counters["short_gaps"] = benchmark::Counter(shortGaps);
        state.counters["shortest_gap_ms"] = benchmark::Counter(double(shortest) * 1e3 / double(frequency));
        state.counters["late"] = benchmark::Counter(late);
    }

    int64_t frequency, period, slack; // counter counts
    int64_t first = 0, last = 0, shortest = 0;
    int shown = 0, shortGaps = 0, late = 0;
};

// One frame first, untimed: the timing then starts when a frame was shown,
// and each timed frame is a whole period (a first frame that comes late
// after the other case's run would be shown at once, and count as one).
// frame() returns the counter reading (in counts of frequency a second)
// when its frame was shown.
template <typename FRAME>
void Measure(benchmark::State& state, int64_t frequency, FRAME frame)
{
    GAPS gaps(frequency);
    RunGuarded(state, [&] {
        gaps.Shown(frame());
        const double cpuStart = ThreadSeconds();
        for (auto _ : state) gaps.Shown(frame());
        const double cpu = ThreadSeconds() - cpuStart;
        const double wall = double(gaps.last - gaps.first) / double(frequency);
        state.counters["cpu_ms_per_frame"] = benchmark::Counter(cpu * 1e3 / double(state.iterations()));
        state.counters["core_share"] = benchmark::Counter(wall > 0 ? cpu / wall : 0.0);
        gaps.Report(state);
    });
}

// One frame of the title screen as the main loop runs it, capped, shown
// when the device's present returned.
void CappedTitleFrame(benchmark::State& state)
{
    if (!Scene().Start()) {
        SkipRun(state, Scene().error);
        return;
    }
    Measure(state, platform::QueryPerformanceFrequency(), [] {
        MainLoopFrame(1.0f / CAP_FRAMES_PER_SECOND);
        return VideoCards[0]->device->LastShownCount();
    });
}

// The floor: a frame of nothing, slept out until the next 30th of a second
// of a fixed schedule (a late wake-up is made up by the next), shown when
// it wakes.
void SleepPacedFrame(benchmark::State& state)
{
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / CAP_FRAMES_PER_SECOND));
    constexpr int64_t NANOSECONDS = 1000000000;
    Measure(state, NANOSECONDS, [&] {
        next += period;
        std::this_thread::sleep_until(next);
        return int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count());
    });
}

void CapRuns(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(150)->Repetitions(3)->ReportAggregatesOnly(true);
}
BENCHMARK(CappedTitleFrame)->Apply(CapRuns);
BENCHMARK(SleepPacedFrame)->Apply(CapRuns);

} // namespace

int main(int argc, char** argv)
{
    return RunRatiosThenStop(argc, argv, Scene().game,
                             {{"CappedTitleFrame", "SleepPacedFrame", true, "fps"},
                              {"CappedTitleFrame", "SleepPacedFrame", true, "cpu_ms_per_frame"}},
                             true);
}
