/*
 * Copies a level record's look settings onto objects that draw it: glow onto a view, flags and
 * size onto the sky instance, values onto the water effect, which is then queued. The blur
 * function stands apart and only computes a number from speed and the game settings.
 */
#include "game/play/LevelLook.h"

#include "core/Maths.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/scene/Water.h"

#include <algorithm>
#include <cfloat>

void ApplyGlow(VIEW& view, const LEVEL_RECORD& record)
{
    // With glow off, the four values below keep what the view already had.
    view.EnableGlow(record.glowOn);
    if (!record.glowOn) return;
    view.glowIntensity = record.glowIntensity;
    view.glowBrightness = record.glowBrightness;
    view.glowThreshold = record.glowThreshold;
    view.afterGlow = record.afterGlow;
}

void SetUpSky(INSTANCE& sky, const VIEW& view, const LEVEL_RECORD& record, bool unlit)
{
    // Without a first LOD, a valid entity slot or a positive radius, the sky keeps its present
    // scale. Otherwise a radius of 50 and a far clip of 1000 give a scale of 20.
    int index = sky.lods.count > 0 ? sky.lods[0]->entity : -1;
    const ENTITY* root = index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
    if (root && root->sphereRadius > 0) {
        float scale = view.farClip / root->sphereRadius;
        sky.SetScale(VECTOR(scale, scale, scale), 0);
    }
    sky.SetPos(VECTOR(0, -10, 0), 0);
    sky.flags |= SKY_NO_DEPTH_WRITE;
    if (record.fogAffectSky) sky.flags &= ~SKY_NO_FOG;
    else sky.flags |= SKY_NO_FOG;
    if (unlit) sky.flags |= SKY_UNLIT;
    else sky.flags &= ~SKY_UNLIT;
}

// With limits of 100 and 300 km/h and rates of 8 down to 2, 200 km/h gives 8 + 0.5 * (2 - 8) = 5.
float MotionBlurRate(float current, float speedKph, const GAME_SETTINGS& s)
{
    float over = speedKph - s.motionBlurMinKph;
    if (!(over > 0)) return current;
    float span = s.motionBlurMaxKph - s.motionBlurMinKph;
    // Equal limits: any speed above them is at the upper one.
    float rate = span > 0 ? s.motionBlurMaxAps + over / span * (s.motionBlurMinAps - s.motionBlurMaxAps)
                          : s.motionBlurMinAps;
    // Sorted, because Clamp needs its bounds in order whichever setting is larger.
    float lo = std::min(s.motionBlurMinAps, s.motionBlurMaxAps), hi = std::max(s.motionBlurMinAps, s.motionBlurMaxAps);
    return std::max(Clamp(rate, lo, hi), FLT_MIN);
}

void QueueWater(WaterWaveEffect& water, const LEVEL_RECORD& record)
{
    water.position.y = record.waterYpos;
    water.waveStrength = record.waterStrength;
    water.smoothing = record.waterSmooth;
    for (int i = 0; i < 3; ++i) {
        water.waterColour[i] = record.waterColour[i];
        water.highlightColour[i] = record.highlightColour[i];
    }
    water.falloff = record.waterFalloff;
    water.scale = record.waterScale;
    water.animationSpeed = record.animSpeed;
    water.highlightType = record.highlightType;
    VIEW::AddViewEffect(&water);
}
