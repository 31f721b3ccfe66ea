#pragma once
// The menu loader: fills the screen stack's shared menu resources (fonts,
// menu art, sounds, XOrb models, music) one item a frame and then takes
// itself off the stack. It comes through black whenever play returns to
// the menus; once, at start-up, it comes by a cut with the splash, which
// holds the publisher's logo until its waits are over or skipped.
#include "core/Timer.h"
#include "ui/Menu.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

// The step after which every item is loaded.
constexpr int LOAD_MENUS_STEPS = 32;
constexpr int LOAD_MENUS_BAR_STEPS = 31;

// The splash states: 1 and 2 the logo's two waits, 3 the short last one,
// 4 a single frame, 5 done.
enum : int32_t {
    SPLASH_NONE = 0,
    SPLASH_FIRST_WAIT = 1,
    SPLASH_SECOND_WAIT = 2,
    SPLASH_LAST_WAIT = 3,
    SPLASH_SHOW_BAR = 4,
    SPLASH_DONE = 5,
};

// The splash counters, seconds.
extern float splashClock;
extern float splashAlternate;

// One advance of the splash by a timer step (capped at 0.1 s) with skip
// (accept held); the new state. Both counters restart on a change.
int AdvanceSplash(int splashState, float step, bool skip);

class MENU_LOAD_MENUS : public MENU {
public:
    explicit MENU_LOAD_MENUS(bool splash) : splash(splash) {}

    void Activate() override;
    void Deactivate() override;
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;
    bool Loading() const override { return step < LOAD_MENUS_STEPS; }

    // Loads item step when it is not loaded yet.
    void RunStep(int step);
    float Progress() const;

    int32_t step = 0;
    SPRITE_BANK picture;
    bool splash;
    int32_t splashState = SPLASH_NONE;
    TIMER timer;
    TIMER spareTimer;
};
