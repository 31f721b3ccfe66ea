#pragma once
// The roads that play the game in this process by real key presses: a key
// tapped over a few frames, a new player's first start up to the main menu,
// and a run steered by the keys along a course, through its gates in order,
// to the goal.
#include "core/SaveStorage.h"
#include "frontend/MainMenu.h"
#include "frontend/ProfileSelect.h"
#include "frontend/SavedGameLoader.h"
#include "frontend/TitleScreen.h"
#include "frontend/LoadMenus.h"
#include "game/level/Gate.h"
#include "game/play/Game.h"
#include "game/play/SaveFlow.h"
#include "game/player/Player.h"
#include "game/save/SaveData.h"
#include "render/VideoCard.h"
#include "ui/MenuController.h"
#include "tests/game/DataTreeGame.h"
#include "tests/game/KeyPresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace game_test {

// Down for three frames, up for two.
inline void Tap(KEYS& keys, const char* key)
{
    keys.Set(key, true);
    RunFrames(3, [] { return false; });
    keys.Set(key, false);
    RunFrames(2, [] { return false; });
}

template <typename SCREEN>
bool IsTop()
{
    return dynamic_cast<SCREEN*>(MenuController.Top()) != nullptr;
}

// The key, once the screen is on top and takes keys (no transition running).
template <typename SCREEN>
::testing::AssertionResult TapOn(KEYS& keys, const char* key)
{
    if (!RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<SCREEN>() && !MenuController.Outgoing(); }))
        return ::testing::AssertionFailure() << "the screen for " << key << " never came";
    Tap(keys, key);
    return ::testing::AssertionSuccess();
}

// The title, the saved-game loader finding no save (and so changing the
// profiles), the profile screen, and the save of the fresh profiles, whose
// message leaves for the main menu.
inline ::testing::AssertionResult FirstStartToMainMenu(KEYS& keys)
{
    if (SaveData.CheckStorage(nullptr, nullptr) != SAVE_NO_FILE)
        return ::testing::AssertionFailure() << "not a fresh per-user folder";
    ProfileChanged = false;
    MenuController.Push(new MENU_START, FADE_NONE);
    MenuController.Push(new MENU_LOAD_MENUS(false), FADE_NONE);
    if (auto r = TapOn<MENU_START>(keys, "Return"); !r) return r;
    if (!RunFrames(60, [] { return IsTop<MENU_LOAD>(); }))
        return ::testing::AssertionFailure() << "the title does not open the saved-game loader";
    auto* loader = dynamic_cast<MENU_LOAD*>(MenuController.Top());
    if (!RunFrames(60, [&] { return loader->state == LOAD_STATE_LOOKING && loader->MessageText() == 452; }))
        return ::testing::AssertionFailure() << "the loader does not look for a save";
    if (!RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<MENU_PROFILE_SELECT>(); }))
        return ::testing::AssertionFailure() << "the loader does not leave for the profile screen";
    if (!ProfileChanged) return ::testing::AssertionFailure() << "the loader found a save";
    if (auto r = TapOn<MENU_PROFILE_SELECT>(keys, "Escape"); !r) return r;
    if (!RunFrames(GAME_LOAD_FRAMES, [] {
            auto* save = dynamic_cast<MENU_SAVE*>(MenuController.Top());
            return save && save->state == SAVE_FLOW_SAVED;
        }))
        return ::testing::AssertionFailure() << "leaving the profiles does not save them";
    Tap(keys, "Return");
    if (!RunFrames(GAME_LOAD_FRAMES, [] { return IsTop<MENU_MAIN>() && !MenuController.Outgoing(); }))
        return ::testing::AssertionFailure() << "the save's message does not leave for the main menu";
    return ::testing::AssertionSuccess();
}

// How a steered run went: whether it ended (the goal, or the ball lost
// unless the run goes on through losses) within the frames given, and the
// gates passed in the order passed.
struct COURSE_RUN {
    bool ended = false;
    std::vector<int> passed;
};

// The player's ball steered by the keys along the level's course: each
// gate sits half way along a straight piece, the corner between two gates
// lies on both pieces' lines, and the goal is on the last corner. Gates
// must be numbered 1 to n. Through losses, a ball lost comes back at its
// last gate and is steered on from there.
inline COURSE_RUN DriveToGoal(PLAYER& player, KEYS& keys, int frames, bool throughLosses = false)
{
    COURSE_RUN run;
    GATE_LIST& gates = Game.currentLevel.gates;
    struct WAYPOINT {
        VECTOR at;
        int gate; // 0: a corner
    };
    std::vector<WAYPOINT> route;
    std::vector<const GATE*> ordered;
    for (int n = 1; n <= gates.gates.count; ++n)
        for (int i = 0; i < gates.gates.count; ++i)
            if (gates.gates[i]->number == n) ordered.push_back(gates.gates[i]);
    if (int(ordered.size()) != gates.gates.count || Game.currentLevel.goalCount < 1) return run;
    for (size_t k = 0; k < ordered.size(); ++k) {
        const GATE* g = ordered[k];
        route.push_back({g->startPosition, g->number});
        VECTOR next = k + 1 < ordered.size() ? ordered[k + 1]->startPosition : Game.currentLevel.goals[0]->GetPos(0);
        bool alongZ = std::fabs(std::sin(g->startRotation.y)) < 0.5f;
        VECTOR corner = alongZ ? VECTOR(g->startPosition.x, next.y, next.z) : VECTOR(next.x, next.y, g->startPosition.z);
        route.push_back({corner, 0});
    }
    // The corner after the last gate passed (each gate and its corner are
    // two waypoints).
    auto resumeStep = [&] { return gates.nextExpected > 1 ? size_t(2 * (gates.nextExpected - 1) - 1) : size_t(0); };
    size_t step = 0;
    bool lost = false;
    int expected = gates.nextExpected;
    run.ended = RunFrames(frames, [&] {
        if (gates.nextExpected != expected) {
            run.passed.push_back(expected);
            expected = gates.nextExpected;
        }
        if (player.state == PLAYER_FINISHED || (player.state == PLAYER_LOST && !throughLosses)) return true;
        if (player.state == PLAYER_LOST && !lost) {
            lost = true;
            for (const char* key : {"Up", "Down", "Left", "Right"}) keys.Set(key, false);
        }
        if (player.state != PLAYER_ROLLING) return false; // the goal draws the ball in
        if (lost) {
            lost = false;
            step = std::min(resumeStep(), route.size() - 1);
        }
        VECTOR ball = player.BallPosition();
        while (step + 1 < route.size()) {
            const WAYPOINT& w = route[step];
            VECTOR d = w.at - ball;
            // A gate is driven through, not stopped in: near it the ball
            // heads on for the corner beyond.
            bool reached = d.x * d.x + d.z * d.z < 2.0f * 2.0f || (w.gate && gates.nextExpected > w.gate);
            if (!reached) break;
            ++step;
        }
        MATRIX heading = player.GetHeading();
        VECTOR right, ahead;
        heading.GetAxisX(right);
        heading.GetAxisZ(ahead);
        VECTOR to = route[step].at - ball, v = player.LinearVelocity();
        float side = to.Dot(right), front = to.Dot(ahead);
        // Speeds wanted towards the waypoint: slower the nearer it is.
        float wantFront = std::clamp(front * 0.7f, -6.0f, 12.0f);
        float wantSide = std::clamp(side * 0.7f, -6.0f, 6.0f);
        float vf = v.Dot(ahead), vs = v.Dot(right);
        keys.Set("Up", vf < wantFront - 0.5f);
        keys.Set("Down", vf > wantFront + 1.5f);
        keys.Set("Left", vs > wantSide + 0.5f);
        keys.Set("Right", vs < wantSide - 0.5f);
        return false;
    });
    for (const char* key : {"Up", "Down", "Left", "Right"}) keys.Set(key, false);
    return run;
}

} // namespace game_test
