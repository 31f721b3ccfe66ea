#pragma once
// The look of each theme: its sky, what lies below and far off, the tint of
// its course surfaces, its sun and its ambient light. The levels, their
// settings and the menu pictures all draw from this one table, so that a
// theme's picture shows the sky and colours its levels have.
#include "Content.h"
#include "Geometry.h"

#include <cstdint>

namespace content {

// What the far ring of the panorama shows.
enum HORIZON_KIND { HORIZON_SEA, HORIZON_MESAS, HORIZON_CHIMNEYS, HORIZON_NONE, HORIZON_HILLS, HORIZON_VOLCANOES,
                    HORIZON_CLOUD_BANK, HORIZON_SPIRES, HORIZON_STANDS, HORIZON_RUINS, HORIZON_WALLS };
// What lies far below the course (seen when falling off).
enum BELOW_KIND { BELOW_WATER, BELOW_SAND, BELOW_PLATES, BELOW_SPACE, BELOW_GRASS, BELOW_LAVA, BELOW_CLOUDS,
                  BELOW_STONE, BELOW_FLOOR };

struct THEME_LOOK {
    uint32_t zenith, horizon;  // the sky from straight up to the horizon
    uint32_t far, below;       // the far scenery's colour, the ground's
    uint32_t sun;              // the sun's disc (and the glow round it)
    uint32_t surface, rail;    // tints of the course surfaces and the rails
    float sunYaw, sunPitch;    // the sun light's rotation (yaw about y, pitch down)
    float sunSize;             // the disc's angular radius in radians
    HORIZON_KIND horizon_kind;
    BELOW_KIND below_kind;
    int clouds;                // cloud puffs in the sky
    int stars;                 // stars in the sky
    uint32_t ambient;          // the level's ambient light (RGB)
};

constexpr int LOOK_THEMES = 11; // eight career themes, two arenas, the bowling hall
const THEME_LOOK& ThemeLook(int theme);

// The direction towards the sun (unit, y up) for the light's rotation.
VEC3 SunDirection(const THEME_LOOK& look);
// The whole sky round the course: u is the yaw (0 to 1 round from +z
// towards +x), v runs from straight up (0) to straight down (1).
fixtures::RGBA_IMAGE SkyPanorama(int theme, int width, int height);
// The colour the panorama shows in a direction (for pictures drawn in
// perspective).
uint32_t SkyColour(const fixtures::RGBA_IMAGE& panorama, VEC3 direction);

// A surface texture for a friction grade (0 slippery ice to 6 rough
// rubber), tinted towards the theme's surface colour: each grade keeps its
// own pattern in every theme.
fixtures::BANK_TEXTURE SurfaceTexture(int grade, uint32_t tint, uint64_t seed);
fixtures::RGBA_IMAGE SurfaceImage(int grade, uint32_t tint, uint64_t seed, int size);
// The ground far below, for its kind.
fixtures::RGBA_IMAGE GroundImage(BELOW_KIND kind, uint32_t colour, uint64_t seed, int size);
fixtures::BANK_TEXTURE TextureOf(const fixtures::RGBA_IMAGE& image);

} // namespace content

namespace content {

// ---- a level's scenery (Scenery.cpp) -------------------------------------------------

// The sky: a ball round the camera, seen from inside, wearing the theme's
// panorama; unlit and drawn behind everything.
fixtures::BANK_ENTITY SkyEntity(BANK_BUILDER& b, int theme);
// The theme's sun: a directional light from where the panorama shows it.
fixtures::BANK_ENTITY SunLight(int theme);
// Where the scenery goes: the course's extent, the ground's height below it
// and the points the course rests on.
struct SCENERY_SITE {
    VEC3 low, high;
    float groundY;
    std::vector<VEC3> supports;
};
// Depth round and below the course: a wide ground (sea, sand, lava, clouds)
// at the ground's height, columns from it up under the course, and the
// theme's landmarks scattered round it at a distance. Nothing of it collides.
void AddScenery(BANK_BUILDER& b, int theme, const SCENERY_SITE& site, uint64_t seed);
// The material of the catch floor under the course, looking like the
// ground it lies in (hidden where there is no ground).
int GroundMaterial(BANK_BUILDER& b, int theme, const char* name, uint32_t friction, uint32_t bounce);

} // namespace content

namespace content {

// A picture of the theme as a player sees its levels (Pictures.cpp): the
// sky, the far scenery and the ground, and a railed course running off
// ahead in the theme's surfaces, in perspective.
fixtures::RGBA_IMAGE ThemeView(int theme, int width, int height);

} // namespace content
