#pragma once
// The game loader: pushed through black by the screens that start a level.
// At full black it frees the menus' resources and picks its picture; then
// it loads one item a frame (the players' balls, the level's banks, the
// game sprites, the game sample bank in the fixed order that numbers the
// game's sounds, the particle effects), builds the level and replaces
// itself with the play screen.
#include "core/Random.h"
#include "game/settings/LevelConfig.h"
#include "ui/Menu.h"
#include "render/sprites/SpriteBank.h"

#include <cstdint>

// The steps that are not loading an item of their own.
constexpr int LOAD_GAME_FIRST_SAMPLE_STEP = 19;
constexpr int LOAD_GAME_PARTICLES_STEP = 97;
constexpr int LOAD_GAME_BUILD_STEP = 99;
constexpr int LOAD_GAME_PLAY_STEP = 100;
// The bar is full at this step.
constexpr int LOAD_GAME_BAR_STEPS = 35;

// The game sample bank: sample n's file for a split-screen game or a
// single-view one (bowling or not), or null past the end of that game's
// table. The position in the bank is the number the game plays it by.
const char* GameSampleFile(int n, bool splitScreen, bool bowling);
// 33 single view, 45 bowling, 39 split screen.
int GameSampleCount(bool splitScreen, bool bowling);

// A tournament's next arena or lane out of count: mode -1 a random one
// other than current, -2 the one after current (wrapping), else mode.
int ChooseArena(int mode, int current, int count, RANDOM_GENERATOR& random);

// The texture slot the specular map uses: the bank's first, or its second
// from the third level of the first theme on (not in bowling).
int SpecularSlot(int firstSlot, int theme, int level, bool bowling);

class MENU_LOAD_GAME : public MENU {
public:
    explicit MENU_LOAD_GAME(bool freeModels) : freeModels(freeModels) {}

    void Activate() override { step = 0; }
    void Update(bool isActive, float dt) override;
    void Draw() override;
    void LoadAtBlack() override;
    void FreeAtBlack() override { picture.Release(); }
    bool Loading() const override { return step < LOAD_GAME_PLAY_STEP; }

    // Loads item step (nothing for a step with nothing to do) and says
    // which step the next frame runs.
    int RunStep(int step);
    float Progress() const;

    int32_t step = 0;
    SPRITE_BANK picture;
    bool freeModels;
    int32_t title = -1;

private:
    void LoadBall(int player);
    void SkinBalls();
    void LoadLevelBank();
    void LoadSpecularMap();
    // The next sample of the table; false when the table is done.
    bool LoadNextSample();
};

// The lanes the bowling set-up offers: the first BowlingLaneCount lane
// numbers of BowlingLanes.
extern int32_t BowlingLanes[BOWLING_LANES];
extern int32_t BowlingLaneCount;
extern RANDOM_GENERATOR LoaderRandom;

// The lane of a bowling game: mode 0..11 that lane; -2 the offered lane
// after current (the first offered one when current is not on offer);
// otherwise a random offered lane other than current. Always a lane
// number 0..11.
int ChooseBowlingLane(int mode, int current, RANDOM_GENERATOR& random);
