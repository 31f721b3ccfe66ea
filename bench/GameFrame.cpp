// One uncapped game frame on the OpenGL device (under a display, e.g.
// xvfb-run) over the generated data tree: the game's update, its draw and
// the present, on a level with one player in a single view and with two and
// four players in split screen. There is no outside reference for a whole
// frame, so each case reports its median time per frame and, as counters,
// the share of it spent in the update, the draw and the present. The split
// screens' draws are compared with one player's single view of the same
// arena, drawn as a split view is, without the glow and the motion blur
// (four views should cost about four single views; each split view also
// shows the other players' balls, so the four views are drawn again with
// only the first player's ball shown). The effects theme is the single view in a
// theme with snow falling and the sun's flare; the effects case is the same
// with the particle manager kept full (32 live effects round the ball),
// compared with it for the effects' own cost. The look cases hold the first
// level (the harbour: its sea, its glow) at the strongest motion blur with
// the glow on, and again with both off: the difference is what the blur and
// the glow cost a frame. The in-turn cases give each effect's cost again,
// from frames with it on and off taken in turn in one run, so that the load
// of a busy machine weighs on both alike (counter cost_ms).
#include "game/fx/Particles.h"
#include "game/play/Game.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "game/player/Player.h"
#include "program/GameMain.h"
#include "ui/MenuController.h"
#include "render/Instance.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "tests/game/DataTreeGame.h"

#include "bench/DataTreeMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using game_test::FRAME;

constexpr int SETTLE_FRAMES = 20;
// The first of the arena themes, after the eight of the career.
constexpr int ARENA_THEME = 8;

// A theme with the falling ambient field and a flare.
constexpr int EFFECTS_THEME = 6;

enum CASE {
    NONE, SINGLE_VIEW, ARENA_SINGLE_VIEW, TWO_PLAYER_SPLIT_SCREEN, SPLIT_SCREEN,
    // Four views of the four-player level that all show the first player's
    // ball alone: each view then holds what the arena's single view does.
    SPLIT_SCREEN_ONE_BALL, SINGLE_VIEW_EFFECTS_THEME, SINGLE_VIEW_EFFECTS,
    // The look cases come last: they share the single view's level.
    BLUR_AND_GLOW, BLUR_ONLY, GLOW_ONLY, NO_BLUR_NO_GLOW,
    // One effect on and off in turn, frame by frame: the difference of the
    // two frames' times is its cost, free of the drift of a busy machine
    // between cases run seconds apart.
    GLOW_IN_TURN, BLUR_IN_TURN
};

// The game started once for the program, with the level of one case loaded
// at a time; error says why a case cannot run.
struct SCENE {
    game_test::DATA_TREE_GAME game{"GameFrame", bench_end::ScratchFolder};
    bool menusLoaded = false;
    CASE loaded = NONE;
    std::string error;

    bool Start()
    {
        std::string missing = game_test::DATA_TREE_GAME::Missing();
        if (!missing.empty()) return Fail(missing);
        game.Start(); // uncapped, as the game runs in the tests
        KeepWindowActive();
        if (!game.LoadMenus())
            return Fail("the menu loader did not finish in " + std::to_string(game_test::MENU_LOAD_FRAMES) + " frames");
        menusLoaded = true;
        return true;
    }

    // The level of the case on the play screen, past its intro; a fatal
    // error on the way skips the case with its text.
    bool Load(CASE c)
    {
        bool shown = false;
        const std::string failure = bench_end::Failure([&] { shown = LoadCase(c); });
        return failure.empty() ? shown : Fail(failure);
    }

    bool LoadCase(CASE c)
    {
        if (!error.empty()) return false;
        if (!menusLoaded && !Start()) return false;
        if (loaded == c) return true;
        bool split = c == SPLIT_SCREEN || c == SPLIT_SCREEN_ONE_BALL || c == TWO_PLAYER_SPLIT_SCREEN;
        // The look cases play the single view's level: no reload between them.
        auto level = [](CASE k) {
            return k >= BLUR_AND_GLOW ? SINGLE_VIEW : k == SPLIT_SCREEN_ONE_BALL ? SPLIT_SCREEN : k;
        };
        if (loaded != NONE && level(loaded) == level(c)) {
            loaded = c;
            return true;
        }
        Game.type = split ? GAME_TYPE_MULTIPLAYER : GAME_TYPE_LEVEL_SELECT;
        Game.multiplayer = split;
        Game.playerCount = c == SPLIT_SCREEN || c == SPLIT_SCREEN_ONE_BALL ? 4 : c == TWO_PLAYER_SPLIT_SCREEN ? 2 : 1;
        Game.tournament = 0;
        // Split screen plays in an arena, which has a start for every player.
        Game.theme = split || c == ARENA_SINGLE_VIEW                              ? ARENA_THEME
                     : c == SINGLE_VIEW_EFFECTS || c == SINGLE_VIEW_EFFECTS_THEME ? EFFECTS_THEME
                                                                                  : 0;
        Game.level = 0;
        bool replace = loaded != NONE;
        loaded = NONE;
        if (!game.LoadGame(replace))
            return Fail("the game loader did not reach the play screen in " +
                        std::to_string(game_test::GAME_LOAD_FRAMES) + " frames");
        int views = split ? Game.playerCount + 1 : 1; // split screen draws its overlay in a view of its own
        if (Game.views.count != views)
            return Fail("the level has " + std::to_string(Game.views.count) + " views, not " + std::to_string(views));
        Game.SetState(GAME_STATE_PLAY_REQUESTED);
        game_test::RunFrames(SETTLE_FRAMES, [] { return false; });
        loaded = c;
        return true;
    }

    bool Fail(std::string why)
    {
        error = std::move(why);
        return false;
    }
};

SCENE& Scene()
{
    static SCENE scene;
    return scene;
}

// The calling thread's processor time in seconds: on a busy machine it
// shows the draw's own work, which the wall clock mixes with waiting for a
// processor.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Since(std::chrono::steady_clock::time_point& at)
{
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - at).count();
    at = now;
    return s;
}

// The particle manager topped up to its cap with running effects round the
// first ball (sparks, smoke, flames, goal bursts in turn).
void FillEffects()
{
    static const int kinds[] = {EFFECT_SPARKS, EFFECT_SMOKE, EFFECT_FLAME, EFFECT_GOAL, EFFECT_IMPACT_SMOKE};
    if (Game.players.count == 0) return;
    VECTOR ball = Game.players[0]->BallPosition();
    for (int k = 0; Game.particles.LiveCount() < PARTICLE_EFFECTS_LIVE; ++k) {
        VECTOR at = ball + VECTOR(float(k % 8) - 3.5f, 1.0f, float(k / 8) * 2.0f + 3.0f, 0);
        if (Game.particles.Spawn(kinds[k % 5], at, VECTOR(0, 0, 0, 0)) < 0) break;
    }
}

// The loaded level's record; null when there is none.
LEVEL_RECORD* LoadedRecord()
{
    int index = Game.loadedTheme * LEVELS_PER_THEME + Game.loadedLevel;
    return LevelConfig && index >= 0 && index < THEME_LEVEL_RECORDS ? &LevelConfig->records[index] : nullptr;
}

// The look of the blur cases: the glow of the level's record on or off, and
// the blur at the rate of the upper speed limit or none. A ball below the
// lower limit leaves the rate as it is set here.
void SetLook(CASE c)
{
    const bool glow = c == BLUR_AND_GLOW || c == GLOW_ONLY, blur = c == BLUR_AND_GLOW || c == BLUR_ONLY;
    if (LEVEL_RECORD* record = LoadedRecord()) record->glowOn = glow;
    if (Game.views.count > 0) Game.views[0]->motionBlurRate = blur && GameConfig ? GameConfig->motionBlurMinAps : 0.0f;
}

// The glow of the loaded level's record held off while it lives (when hold
// is true), then given back.
class HeldGlow {
public:
    explicit HeldGlow(bool hold)
    {
        if (!hold || !(record = LoadedRecord())) return;
        was = record->glowOn;
        record->glowOn = false;
    }
    ~HeldGlow()
    {
        if (record) record->glowOn = was;
    }
    HeldGlow(const HeldGlow&) = delete;
    HeldGlow& operator=(const HeldGlow&) = delete;

private:
    LEVEL_RECORD* record = nullptr;
    bool was = false;
};

// The balls of every player but the first hidden while it lives (when hide
// is true), then shown as they were.
class HiddenBalls {
public:
    explicit HiddenBalls(bool hide)
    {
        for (int p = 1; hide && p < Game.players.count; ++p) {
            INSTANCE& ball = Game.players[p]->ball;
            for (int n = 0; n < ball.nodes.count; ++n) {
                kept.push_back({ball.nodes[n], ball.nodes[n]->flags});
                ball.nodes[n]->flags |= PRS_HIDDEN;
            }
        }
    }
    ~HiddenBalls()
    {
        for (const auto& [node, flags] : kept) node->flags = flags;
    }
    HiddenBalls(const HiddenBalls&) = delete;
    HiddenBalls& operator=(const HiddenBalls&) = delete;

private:
    std::vector<std::pair<PRS*, uint32_t>> kept;
};

// The case's level loaded; false, with the case skipped, when it cannot be.
bool Loaded(benchmark::State& state, CASE c)
{
    SCENE& scene = Scene();
    if (scene.Load(c)) return true;
    SkipRun(state, scene.error);
    return false;
}

// A counter of milliseconds a frame from seconds summed over the run.
benchmark::Counter PerFrame(double seconds)
{
    return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
}

// The frames of a run as the main loop runs them, timed part by part
// (seconds summed over the run).
void TimedFrames(benchmark::State& state, CASE c, double& update, double& draw, double& present,
                 double& drawProcessor)
{
    for (auto _ : state) {
        // The ball's speed may set the blur going again; split views never blur.
        if (c == ARENA_SINGLE_VIEW && Game.views.count > 0) Game.views[0]->motionBlurRate = 0.0f;
        if (c == SINGLE_VIEW_EFFECTS) {
            state.PauseTiming();
            FillEffects();
            state.ResumeTiming();
        }
        auto at = std::chrono::steady_clock::now();
        MenuController.Update(FRAME);
        update += Since(at);
        double drawStart = ThreadSeconds();
        MenuController.Draw();
        drawProcessor += ThreadSeconds() - drawStart;
        draw += Since(at);
        EndFrame();
        present += Since(at);
    }
}

// One frame as the main loop runs it, timed part by part.
void GameFrame(benchmark::State& state, CASE c)
{
    if (!Loaded(state, c)) return;
    double update = 0, draw = 0, present = 0, drawProcessor = 0;
    if (c >= BLUR_AND_GLOW) SetLook(c);
    // Split views draw without the glow and the blur: so does the view they
    // are held against.
    HeldGlow held(c == ARENA_SINGLE_VIEW);
    HiddenBalls hidden(c == SPLIT_SCREEN_ONE_BALL);
    RunGuarded(state, [&] { TimedFrames(state, c, update, draw, present, drawProcessor); });
    state.counters["update_ms"] = PerFrame(update);
    state.counters["draw_ms"] = PerFrame(draw);
    state.counters["draw_cpu_ms"] = PerFrame(drawProcessor);
    state.counters["present_ms"] = PerFrame(present);
}

// Frames in turn, two with the effect off then two with it on; the second
// of each two is timed, as the first of a run starts the effect's history
// afresh (the blur then has no earlier picture to blend). Each case's
// counters are the mean timed frame with and without the effect and their
// difference.
void EffectInTurn(benchmark::State& state, CASE c)
{
    if (!Loaded(state, c)) return;
    double with = 0, without = 0;
    RunGuarded(state, [&] {
        for (auto _ : state) {
            for (bool on : {false, true}) {
                SetLook(on ? (c == GLOW_IN_TURN ? GLOW_ONLY : BLUR_ONLY) : NO_BLUR_NO_GLOW);
                for (int frame = 0; frame < 2; ++frame) {
                    auto at = std::chrono::steady_clock::now();
                    MenuController.Update(FRAME);
                    MenuController.Draw();
                    EndFrame();
                    if (frame == 1) (on ? with : without) += Since(at);
                }
            }
        }
    });
    SetLook(NO_BLUR_NO_GLOW);
    state.counters["on_ms"] = PerFrame(with);
    state.counters["off_ms"] = PerFrame(without);
    state.counters["cost_ms"] = PerFrame(with - without);
}

// Repetitions run case by case, not interleaved: each case switch reloads a
// level, which would dwarf the frames measured.
void FrameRuns(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK_CAPTURE(GameFrame, SingleView, SINGLE_VIEW)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, ArenaSingleView, ARENA_SINGLE_VIEW)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, TwoPlayerSplitScreen, TWO_PLAYER_SPLIT_SCREEN)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, FourPlayerSplitScreen, SPLIT_SCREEN)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, FourViewsOfOneBall, SPLIT_SCREEN_ONE_BALL)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewEffectsTheme, SINGLE_VIEW_EFFECTS_THEME)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewWithEffects, SINGLE_VIEW_EFFECTS)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewAtSpeedBlurAndGlow, BLUR_AND_GLOW)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewAtSpeedBlurOnly, BLUR_ONLY)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewGlowOnly, GLOW_ONLY)->Apply(FrameRuns);
BENCHMARK_CAPTURE(GameFrame, SingleViewNoBlurNoGlow, NO_BLUR_NO_GLOW)->Apply(FrameRuns);
BENCHMARK_CAPTURE(EffectInTurn, Glow, GLOW_IN_TURN)->Apply(FrameRuns);
BENCHMARK_CAPTURE(EffectInTurn, MotionBlur, BLUR_IN_TURN)->Apply(FrameRuns);

} // namespace

int main(int argc, char** argv)
{
    const std::vector<bench_ratio::PAIR> pairs = {
        {"GameFrame/TwoPlayerSplitScreen", "GameFrame/ArenaSingleView", true, "draw_ms"},
        {"GameFrame/FourPlayerSplitScreen", "GameFrame/ArenaSingleView", true, "draw_ms"},
        {"GameFrame/TwoPlayerSplitScreen", "GameFrame/ArenaSingleView", true, "draw_cpu_ms"},
        {"GameFrame/FourPlayerSplitScreen", "GameFrame/ArenaSingleView", true, "draw_cpu_ms"},
        {"GameFrame/FourViewsOfOneBall", "GameFrame/ArenaSingleView", true, "draw_ms"},
        {"GameFrame/FourViewsOfOneBall", "GameFrame/ArenaSingleView", true, "draw_cpu_ms"},
        {"GameFrame/SingleViewWithEffects", "GameFrame/SingleViewEffectsTheme", true, "draw_ms"},
        {"GameFrame/SingleViewWithEffects", "GameFrame/SingleViewEffectsTheme", true},
    };
    return RunRatiosThenStop(argc, argv, Scene().game, pairs, false);
}
