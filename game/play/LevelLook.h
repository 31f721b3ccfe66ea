#pragma once
// The level's look on a view beyond its clearing and fog: the glow's four
// values, the sky dome fitted to the draw distance, the motion blur of the
// ball's speed and the water surface.
#include "render/View.h"

class INSTANCE;
class WaterWaveEffect;
struct GAME_SETTINGS;
struct LEVEL_RECORD;

// Sky instance flags the level's look sets.
constexpr uint32_t SKY_NO_DEPTH_WRITE = 0x1;
constexpr uint32_t SKY_UNLIT = 0x8;
constexpr uint32_t SKY_NO_FOG = 0x1000;
// The theme whose sky is drawn unlit in single-view play.
constexpr int UNLIT_SKY_THEME = 3;

// The level's glow: the request and, when on, its intensity, brightness,
// threshold and after-glow. After VIEW::Begin: the view draws the glow only
// in a frame whose glow is asked for once its picture has begun.
void ApplyGlow(VIEW& view, const LEVEL_RECORD& record);

// The sky dome scaled so that its root's radius reaches the view's far
// distance, just under the camera, without depth writes; fog reaches it
// when "FogAffectSky" is set. unlit: the sky ignores the scene's lights.
void SetUpSky(INSTANCE& sky, const VIEW& view, const LEVEL_RECORD& record, bool unlit);

// The blur rate for a ball at speedKph: above the lower limit it runs from
// "MotionBlurMaxAps" down to "MotionBlurMinAps" at the upper limit, never
// below the smallest positive float; at or below the lower limit the
// current rate stays.
float MotionBlurRate(float current, float speedKph, const GAME_SETTINGS& settings);

// The water surface takes the level's height and values; then it is queued
// into the current view.
void QueueWater(WaterWaveEffect& water, const LEVEL_RECORD& record);
