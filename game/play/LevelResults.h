#pragma once
// The overlays that close a completed career level: the level results
// (the medal the run earned and the credits it pays, paid into player 0's
// profile when they open) and their twin, the record results that follow
// when the run is a new best time. Members of the game object; the game
// update opens and closes them, updates and draws them every frame.
#include "core/Colour.h"
#include "core/Vector.h"
#include "game/play/ResultsOverlay.h"

#include <cstdint>

class PROFILE;
struct GAME_SETTINGS;

constexpr int MEDAL_NONE = 0;
constexpr int MEDAL_BRONZE = 1;
constexpr int MEDAL_SILVER = 2;
constexpr int MEDAL_GOLD = 3;

// The medal a time earns on a level for a ball class: one for each of the
// bronze, silver and gold objective times it is strictly below. None when
// the level or the class has no objective times.
int MedalEarned(float time, int ballClass, int theme, int level);
// The medal the profile's stored best time holds on the level.
int MedalHeld(const PROFILE& profile, int theme, int level);
// What a medal pays over the one already held: the difference of their
// credits, nothing when it is no better.
int MedalCredits(int earned, int held, const GAME_SETTINGS& settings);

// The twins' shared shape: opening with the results tune, closing with the
// music stopped, the same slide, the same frame.
class LEVEL_RESULTS_PANEL : public RESULTS_OVERLAY {
public:
    void Close();
    void Free() {}
    void Update(float dt);

protected:
    bool OpenPanel();
    // The shade, the theme's name and the heading (text 314) right-aligned
    // at the top, and the medal band.
    void DrawFrame(float a, int themeFont, int headingFont, float headingY) const;
};

class LEVEL_RESULTS : public LEVEL_RESULTS_PANEL {
public:
    void Open();
    void Draw();
    // A whole number in the big font, thousands after a comma, with a
    // label plate and text before it unless labelId is -1.
    void DrawNumber(const VECTOR2& position, int32_t value, int32_t labelId, COLOUR_ARGB colour);

    int32_t medals = MEDAL_NONE;
    int32_t credits = 0;
};
