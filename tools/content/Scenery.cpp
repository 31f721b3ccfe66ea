// What surrounds a course: the sky ball, the sun, the ground far below,
// the columns the course stands on and the theme's landmarks round it.
#include "Themes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr uint32_t SKY = 0x10, UNLIT = 0x100, MATERIAL_HIDDEN = 0x8;
constexpr float SKY_RADIUS = 60.0f;
constexpr float SKY_RADIUS_MARGIN = 1.05f;
constexpr int SKY_ROWS = 16, SKY_COLUMNS = 32;
constexpr int PANORAMA_WIDTH = 512, PANORAMA_HEIGHT = 256;
constexpr float GROUND_REACH = 900.0f; // the visible ground's half width
constexpr int LANDMARKS = 40;

VEC3 At(float x, float y, float z) { return {x, y, z}; }

// A four-sided pyramid from a square base (half width) up to its apex.
void Pyramid(MESH_BUILDER& m, int material, VEC3 base, float half, float height)
{
    VEC3 apex = {base[0], base[1] + height, base[2]};
    VEC3 c[4] = {At(base[0] - half, base[1], base[2] - half), At(base[0] - half, base[1], base[2] + half),
                 At(base[0] + half, base[1], base[2] + half), At(base[0] + half, base[1], base[2] - half)};
    // Upside down (a negative height), the faces turn the other way.
    for (int k = 0; k < 4; ++k)
        if (height >= 0) m.Triangle(material, c[k], c[(k + 1) % 4], apex);
        else m.Triangle(material, c[(k + 1) % 4], c[k], apex);
}

void Column(MESH_BUILDER& m, int material, VEC3 base, float half, float height)
{
    m.Box(material, At(base[0] - half, base[1], base[2] - half), At(base[0] + half, base[1] + height, base[2] + half));
}

// One landmark of the theme's kind standing on the ground at base.
void Landmark(MESH_BUILDER& m, HORIZON_KIND kind, int stone, int accent, VEC3 base, RANDOM& random)
{
    float s = float(random.Range(0.7, 1.5));
    switch (kind) {
    case HORIZON_SEA: // lighthouses and rocks
        if (random.Unit() < 0.3) {
            Column(m, stone, base, 2.5f * s, 30 * s);
            Column(m, accent, At(base[0], base[1] + 30 * s, base[2]), 3.0f * s, 4 * s);
            Pyramid(m, accent, At(base[0], base[1] + 34 * s, base[2]), 3.0f * s, 4 * s);
        } else {
            Pyramid(m, stone, base, 10 * s, 8 * s);
        }
        break;
    case HORIZON_MESAS:
        Column(m, stone, base, 14 * s, 25 * s * float(random.Range(0.5, 1.5)));
        break;
    case HORIZON_CHIMNEYS:
        if (random.Unit() < 0.5) {
            Column(m, stone, base, 2.5f * s, 60 * s);
            Column(m, accent, At(base[0], base[1] + 52 * s, base[2]), 2.7f * s, 3 * s);
        } else {
            Column(m, stone, base, 12 * s, 14 * s);
        }
        break;
    case HORIZON_NONE: { // rocks drifting in space
        VEC3 at = At(base[0], base[1] + float(random.Range(0, 80)), base[2]);
        Pyramid(m, stone, at, 4 * s, 5 * s);
        Pyramid(m, stone, At(at[0], at[1], at[2]), 4 * s, -4 * s);
        break;
    }
    case HORIZON_HILLS: // trees: a trunk and two crowns
        Column(m, accent, base, 0.8f * s, 8 * s);
        Pyramid(m, stone, At(base[0], base[1] + 5 * s, base[2]), 6 * s, 9 * s);
        Pyramid(m, stone, At(base[0], base[1] + 10 * s, base[2]), 4.5f * s, 8 * s);
        break;
    case HORIZON_VOLCANOES:
        Pyramid(m, stone, base, 9 * s, 26 * s);
        break;
    case HORIZON_CLOUD_BANK: // towers rising out of the clouds
        Column(m, stone, base, 3 * s, 40 * s);
        Pyramid(m, accent, At(base[0], base[1] + 40 * s, base[2]), 3.5f * s, 6 * s);
        break;
    case HORIZON_SPIRES: // obelisks
        Column(m, stone, base, 2.5f * s, 28 * s);
        Pyramid(m, accent, At(base[0], base[1] + 28 * s, base[2]), 2.5f * s, 5 * s);
        break;
    default: // columns, whole or broken
        Column(m, stone, base, 2 * s, float(random.Range(6, 24)) * s);
        break;
    }
}

} // namespace

BANK_ENTITY SkyEntity(BANK_BUILDER& b, int theme)
{
    // Every level of a theme wears the same sky: painted once.
    static std::map<int, fixtures::BANK_TEXTURE> painted;
    auto found = painted.find(theme);
    if (found == painted.end())
        found = painted.emplace(theme, TextureOf(SkyPanorama(theme, PANORAMA_WIDTH, PANORAMA_HEIGHT))).first;
    int texture = b.Texture(found->second);
    int material = b.Material("Sky", 0xFFFFFFFF, texture, 0, 0);
    // Lit or not (the level decides), the sky shows its own colours.
    b.bank.materials[size_t(material)].emissive = 1.0f;
    MESH_BUILDER m;
    // Rows from straight up (v 0) to straight down (v 1), columns round from
    // +z towards +x (u 0 to 1), the faces turned inwards.
    auto corner = [](int i, int j) {
        double theta = std::numbers::pi * i / SKY_ROWS, phi = 2 * std::numbers::pi * j / SKY_COLUMNS;
        return VEC3{float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)), float(std::sin(theta) * std::cos(phi))};
    };
    auto add = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        VEC3 n[3] = {corner(i0, j0), corner(i1, j1), corner(i2, j2)};
        VEC3 p[3], inwards[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = {n[k][0] * SKY_RADIUS, n[k][1] * SKY_RADIUS, n[k][2] * SKY_RADIUS};
            inwards[k] = {-n[k][0], -n[k][1], -n[k][2]};
        }
        const float uv[3][2] = {{float(j0) / SKY_COLUMNS, float(i0) / SKY_ROWS},
                                {float(j1) / SKY_COLUMNS, float(i1) / SKY_ROWS},
                                {float(j2) / SKY_COLUMNS, float(i2) / SKY_ROWS}};
        m.Triangle(material, p, inwards, uv);
    };
    for (int i = 0; i < SKY_ROWS; ++i)
        for (int j = 0; j < SKY_COLUMNS; ++j) {
            // Counter-clockwise seen from the centre (the columns run the
            // other way round than the outward sphere's).
            if (i > 0) add(i, j, i, j + 1, i + 1, j + 1);
            if (i < SKY_ROWS - 1) add(i, j, i + 1, j + 1, i + 1, j);
        }
    BANK_ENTITY sky = m.Entity("SKY", false);
    sky.flags |= SKY | UNLIT;
    // The level scales the sky so that this radius meets the draw
    // distance: a little over the ball's own, so that the whole dome stays
    // inside it.
    sky.radius = SKY_RADIUS * SKY_RADIUS_MARGIN;
    return sky;
}

BANK_ENTITY SunLight(int theme)
{
    const THEME_LOOK& look = ThemeLook(theme);
    BANK_ENTITY e;
    e.name = "Sun";
    e.type = fixtures::BANK_LIGHT;
    e.rotation = {look.sunPitch, look.sunYaw, 0};
    e.position = {0, 50, 0};
    e.SetTypeU32(264, 0); // directional
    // The light's colour: the sun's, never dimmer than three quarters.
    auto channel = [&](int shift) { return 0.75f + 0.25f * float((look.sun >> shift) & 0xFF) / 255.0f; };
    e.SetTypeF32(268, channel(16));
    e.SetTypeF32(272, channel(8));
    e.SetTypeF32(276, channel(0));
    e.SetTypeF32(280, 1000.0f);
    e.SetTypeF32(308, 1.0f);
    e.SetTypeU32(320, look.sun | 0xFF000000u);
    return e;
}

int GroundMaterial(BANK_BUILDER& b, int theme, const char* name, uint32_t friction, uint32_t bounce)
{
    const THEME_LOOK& look = ThemeLook(theme);
    int texture = b.Texture(TextureOf(GroundImage(look.below_kind, look.below, 500 + uint64_t(theme), 64)));
    int material = b.Material(name, 0xFFFFFFFF, texture, friction, bounce);
    if (look.below_kind == BELOW_SPACE) b.bank.materials[size_t(material)].flags |= MATERIAL_HIDDEN;
    return material;
}

void AddScenery(BANK_BUILDER& b, int theme, const SCENERY_SITE& site, uint64_t seed)
{
    const THEME_LOOK& look = ThemeLook(theme);
    RANDOM random(seed * 31 + 5);
    const bool ground = look.below_kind != BELOW_SPACE;
    MESH_BUILDER m;
    m.uvScale = 1.0f / 16;
    float y = site.groundY;
    if (ground) {
        // The ground round the catch floor, a little below it.
        int material = GroundMaterial(b, theme, "Ground", 3, 0);
        float cx = (site.low[0] + site.high[0]) / 2, cz = (site.low[2] + site.high[2]) / 2;
        m.Quad(material, At(cx - GROUND_REACH, y - 0.2f, cz - GROUND_REACH), At(cx - GROUND_REACH, y - 0.2f, cz + GROUND_REACH),
               At(cx + GROUND_REACH, y - 0.2f, cz + GROUND_REACH), At(cx + GROUND_REACH, y - 0.2f, cz - GROUND_REACH));
    }
    int stone = b.Material("Landmark", 0xFFFFFFFF,
                           b.Texture(SurfaceTexture(3, Mix(look.far, look.horizon, 0.3), seed + 3)), 3, 0);
    int accent = b.Material("LandmarkTrim", Mix(look.rail, 0xFFFFFFFF, 0.2), -1, 3, 0);
    // The columns under the course's corners, down to the ground (or, in
    // space, fading off below).
    for (const VEC3& s : site.supports) {
        float bottom = ground ? y : s[1] - 40;
        Column(m, stone, At(s[0], bottom, s[2]), 1.6f, s[1] - 1.0f - bottom);
    }
    // Landmarks in a ring round the course, near enough to pass by, far
    // enough never to stand in its way.
    float cx = (site.low[0] + site.high[0]) / 2, cz = (site.low[2] + site.high[2]) / 2;
    float reach = std::hypot(site.high[0] - site.low[0], site.high[2] - site.low[2]) / 2 + 35;
    for (int k = 0; k < LANDMARKS; ++k) {
        double angle = random.Range(0, 2 * std::numbers::pi), distance = reach + random.Range(0, 260);
        VEC3 base = At(cx + float(std::cos(angle) * distance), ground ? y : y - 30, cz + float(std::sin(angle) * distance));
        Landmark(m, look.horizon_kind, stone, accent, base, random);
    }
    b.Add(m.Entity("Scenery", false));
}

} // namespace content
