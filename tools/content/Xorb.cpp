// The XOrb: the ball models with their numbered shell plates, the ring
// that rides round the ball, the translucent ghost, the halo and goal glow
// sprites and the shock wave's frames.
#include "Content.h"
#include "Geometry.h"
#include "Themes.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace content {
namespace {

using fixtures::BANK_ENTITY;
using fixtures::RGBA_IMAGE;
using fixtures::SPRITE_IMAGE;

constexpr int COLLIDE_SPHERE = 2;
constexpr float BALL_RADIUS = 1.0f;
constexpr int BALL_ROWS = 20, BALL_COLUMNS = 32;
// The shell plates: raised caps over the core, four round the upper half
// and four round the lower, turned half a step against each other.
constexpr int PLATES = 8;
constexpr float PLATE_TOP = 1.07f;       // outer face, from the centre
constexpr float PLATE_BOTTOM = 0.985f;   // inner face, just under the core's surface
constexpr float PLATE_HALF_ANGLE = 0.40f; // half the plate's width, radians
constexpr float PLATE_LATITUDE = 0.58f;  // radians above or below the equator
constexpr int PLATE_STEPS = 6;           // quads along each side

// Ball stages over the skin: the environment reflected, then the theme's
// highlight (both mapped by the surface's facing).
constexpr uint32_t STAGE_SPHERE_MAP = 0x1, STAGE_ENVIRONMENT_MAP = 0x4, STAGE_SPECULAR_MAP = 0x8;

VEC3 Add(VEC3 a, VEC3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
VEC3 Scale(VEC3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
VEC3 Cross(VEC3 a, VEC3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
float Dot(VEC3 a, VEC3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
VEC3 Unit(VEC3 a)
{
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? Scale(a, 1 / l) : VEC3{0, 1, 0};
}

// A triangle with its own normals, wound so that its front faces along
// facing.
void Face(MESH_BUILDER& m, int material, VEC3 a, VEC3 b, VEC3 c, const VEC3 normals[3], const float uv[3][2],
          VEC3 facing)
{
    VEC3 corner[3] = {a, b, c};
    VEC3 n[3] = {normals[0], normals[1], normals[2]};
    float t[3][2] = {{uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}};
    VEC3 ab = Add(b, Scale(a, -1)), ac = Add(c, Scale(a, -1));
    if (Dot(Cross(ab, ac), facing) < 0) {
        std::swap(corner[1], corner[2]);
        std::swap(n[1], n[2]);
        std::swap(t[1][0], t[2][0]);
        std::swap(t[1][1], t[2][1]);
    }
    m.Triangle(material, corner, n, t);
}

// A plate of the shell: a square cap round direction centre between two
// spheres, with its four side walls, so that it reads as a solid piece
// once it flies.
MESH_BUILDER Plate(int material, VEC3 centre, float halfAngle)
{
    MESH_BUILDER m;
    VEC3 d = Unit(centre);
    VEC3 side = Unit(Cross(std::abs(d[1]) > 0.9f ? VEC3{1, 0, 0} : VEC3{0, 1, 0}, d));
    VEC3 up = Cross(d, side);
    auto direction = [&](int i, int j) {
        float u = std::tan(halfAngle * (2.0f * float(i) / PLATE_STEPS - 1));
        float v = std::tan(halfAngle * (2.0f * float(j) / PLATE_STEPS - 1));
        return Unit(Add(d, Add(Scale(side, u), Scale(up, v))));
    };
    auto uvOf = [&](int i, int j, float (&out)[2]) {
        out[0] = float(i) / PLATE_STEPS;
        out[1] = float(j) / PLATE_STEPS;
    };
    for (int i = 0; i < PLATE_STEPS; ++i)
        for (int j = 0; j < PLATE_STEPS; ++j) {
            const int quad[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (int face = 0; face < 2; ++face) {
                float radius = face == 0 ? PLATE_TOP : PLATE_BOTTOM;
                float sign = face == 0 ? 1.0f : -1.0f;
                VEC3 p[4], n[4];
                float t[4][2];
                for (int k = 0; k < 4; ++k) {
                    VEC3 dir = direction(quad[k][0], quad[k][1]);
                    p[k] = Scale(dir, radius);
                    n[k] = Scale(dir, sign);
                    uvOf(quad[k][0], quad[k][1], t[k]);
                }
                VEC3 facing = Scale(direction(i, j), sign);
                const VEC3 n0[3] = {n[0], n[1], n[2]}, n1[3] = {n[0], n[2], n[3]};
                const float t0[3][2] = {{t[0][0], t[0][1]}, {t[1][0], t[1][1]}, {t[2][0], t[2][1]}};
                const float t1[3][2] = {{t[0][0], t[0][1]}, {t[2][0], t[2][1]}, {t[3][0], t[3][1]}};
                Face(m, material, p[0], p[1], p[2], n0, t0, facing);
                Face(m, material, p[0], p[2], p[3], n1, t1, facing);
            }
        }
    // The walls round the edge, facing away from the plate's middle.
    for (int edge = 0; edge < 4; ++edge)
        for (int s = 0; s < PLATE_STEPS; ++s) {
            int a[2], b[2];
            switch (edge) {
            case 0: a[0] = s, a[1] = 0, b[0] = s + 1, b[1] = 0; break;
            case 1: a[0] = PLATE_STEPS, a[1] = s, b[0] = PLATE_STEPS, b[1] = s + 1; break;
            case 2: a[0] = s, a[1] = PLATE_STEPS, b[0] = s + 1, b[1] = PLATE_STEPS; break;
            default: a[0] = 0, a[1] = s, b[0] = 0, b[1] = s + 1; break;
            }
            VEC3 da = direction(a[0], a[1]), db = direction(b[0], b[1]);
            VEC3 p[4] = {Scale(da, PLATE_BOTTOM), Scale(db, PLATE_BOTTOM), Scale(db, PLATE_TOP), Scale(da, PLATE_TOP)};
            VEC3 mid = Scale(Add(da, db), 0.5f);
            VEC3 out = Unit(Add(mid, Scale(d, -Dot(mid, d))));
            const VEC3 n[3] = {out, out, out};
            const float t[3][2] = {{0, 0}, {1, 0}, {1, 1}};
            Face(m, material, p[0], p[1], p[2], n, t, out);
            Face(m, material, p[0], p[2], p[3], n, t, out);
        }
    return m;
}

// The core's skin, wrapped round the ball (u round the equator, v from
// pole to pole): the ball's colour in panels between light seams, a broad
// band round the middle and darker caps, so that its rolling shows.
fixtures::BANK_TEXTURE ShellTexture(uint32_t tint)
{
    constexpr int W = 128, H = 64;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(W, H, tint);
    uint32_t band = Mix(tint, 0xFFFFFFFF, 0.7), cap = Mix(tint, 0xFF000000, 0.35), seam = Mix(tint, 0xFF000000, 0.55);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double v = (y + 0.5) / H;
            uint32_t c = tint;
            if (std::abs(v - 0.5) < 0.07) c = band;
            else if (v < 0.16 || v > 0.84) c = cap;
            if (x % (W / 6) == 0 || (std::abs(v - 0.5) > 0.068 && std::abs(v - 0.5) < 0.085)) c = seam;
            image.At(x, y) = c;
        }
    return TextureOf(image);
}

// A plate's face: a light frame round a brushed middle with two rivets.
fixtures::BANK_TEXTURE PlateTexture(uint32_t tint)
{
    constexpr int S = 32;
    RGBA_IMAGE image = RGBA_IMAGE::Filled(S, S, tint);
    RANDOM random(uint64_t(tint) * 2654435761u + 7);
    AddNoise(image, random, 0.12, 2);
    Frame(image, 3, Mix(tint, 0xFFFFFFFF, 0.55));
    FillCircle(image, 8, 8, 2.2, Mix(tint, 0xFF000000, 0.5));
    FillCircle(image, S - 8, S - 8, 2.2, Mix(tint, 0xFF000000, 0.5));
    return TextureOf(image);
}

// A ball: the core sphere is the root (a sphere body of positive mass) and
// its main mesh, the eight plates "Part01" to "Part08" are its children in
// the part materials the customising screens skin.
std::vector<uint8_t> Ball(int variant, bool ghost)
{
    BANK_BUILDER b(false);
    uint32_t tint = Argb(255, 90 + variant * 11 % 160, 120 + variant * 37 % 130, 200 - variant * 13 % 150);
    int shell = b.Material("Shell", ghost ? 0x80FFFFFF : 0xFFFFFFFF, b.Texture(ShellTexture(tint)), 4, 3);
    if (!ghost) {
        auto& stages = b.bank.materials[size_t(shell)].stages;
        stages.push_back({STAGE_SPHERE_MAP | STAGE_ENVIRONMENT_MAP, -1, {}});
        stages.push_back({STAGE_SPHERE_MAP | STAGE_SPECULAR_MAP, -1, {}});
    }
    const uint32_t alpha = ghost ? 0x80000000u : 0xFF000000u;
    const uint32_t plateTints[4] = {Mix(tint, 0xFFFFFFFF, 0.35), 0xFFC8CCD4, 0xFF484C58, 0xFFFFF0B0};
    const char* const parts[4] = {"Bodywork", "Hatch", "Trim", "Light"};
    int materials[4];
    for (int k = 0; k < 4; ++k)
        materials[k] = b.Material(parts[k], alpha | 0xFFFFFF, b.Texture(PlateTexture(plateTints[k])), 4, 3);
    MESH_BUILDER core;
    core.Sphere(shell, {0, 0, 0}, BALL_RADIUS, BALL_ROWS, BALL_COLUMNS, true);
    BANK_ENTITY root = core.Entity(ghost ? "XorbRep" : "XorbShell", false);
    root.collision = COLLIDE_SPHERE;
    root.mass = 1.0f;
    root.radius = BALL_RADIUS;
    std::vector<BANK_ENTITY> plates;
    for (int k = 0; k < PLATES; ++k) {
        float around = float(k % 4) * std::numbers::pi_v<float> / 2 + (k < 4 ? 0.0f : std::numbers::pi_v<float> / 4);
        float latitude = k < 4 ? PLATE_LATITUDE : -PLATE_LATITUDE;
        VEC3 centre = {std::cos(latitude) * std::cos(around), std::sin(latitude), std::cos(latitude) * std::sin(around)};
        char name[16];
        std::snprintf(name, sizeof name, "Part%02d", k + 1);
        BANK_ENTITY plate = Plate(materials[k % 4], centre, PLATE_HALF_ANGLE).Entity(name, false);
        // The mass a plate flies with once it is knocked off.
        plate.mass = 10.0f;
        plates.push_back(plate);
    }
    b.Add(root, plates);
    return b.Write(false);
}

// The ring round the ball: level, a little wider than the plates.
std::vector<uint8_t> Ring()
{
    constexpr float RING_RADIUS = 1.45f, RING_THICKNESS = 0.07f;
    constexpr int SEGMENTS = 40, AROUND = 6;
    BANK_BUILDER b(false);
    int glow = b.Material("RingGlow", 0xC060C0FF);
    MESH_BUILDER m;
    auto point = [&](int s, int k) {
        double a = 2 * std::numbers::pi * s / SEGMENTS, t = 2 * std::numbers::pi * k / AROUND;
        double r = RING_RADIUS + RING_THICKNESS * std::cos(t);
        return VEC3{float(r * std::cos(a)), float(RING_THICKNESS * std::sin(t)), float(r * std::sin(a))};
    };
    auto normal = [&](int s, int k) {
        double a = 2 * std::numbers::pi * s / SEGMENTS, t = 2 * std::numbers::pi * k / AROUND;
        return VEC3{float(std::cos(t) * std::cos(a)), float(std::sin(t)), float(std::cos(t) * std::sin(a))};
    };
    for (int s = 0; s < SEGMENTS; ++s)
        for (int k = 0; k < AROUND; ++k) {
            const VEC3 p[4] = {point(s, k), point(s + 1, k), point(s + 1, k + 1), point(s, k + 1)};
            const VEC3 n[4] = {normal(s, k), normal(s + 1, k), normal(s + 1, k + 1), normal(s, k + 1)};
            const VEC3 n0[3] = {n[0], n[1], n[2]}, n1[3] = {n[0], n[2], n[3]};
            const float t[3][2] = {{0, 0}, {1, 0}, {1, 1}};
            VEC3 facing = Unit(Add(n[0], n[2]));
            Face(m, glow, p[0], p[1], p[2], n0, t, facing);
            Face(m, glow, p[0], p[2], p[3], n1, t, facing);
        }
    b.Add(m.Entity("XorbRing", false));
    return b.Write(false);
}

// A glowing ring on a clear square: bright at radius rim (0..1 of the
// half-size), softening to both sides, with a faint fill inside.
RGBA_IMAGE Halo(int size, uint32_t rgb, double rim, double width, double fill)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(size, size, 0);
    double half = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = std::hypot(x + 0.5 - half, y + 0.5 - half) / half;
            double a = std::exp(-((r - rim) * (r - rim)) / (2 * width * width));
            if (r < rim) a = std::max(a, fill * r / rim);
            if (r >= 1.0) a = 0;
            image.At(x, y) = (rgb & 0xFFFFFF) | uint32_t(std::lround(std::min(1.0, a) * 255.0)) << 24;
        }
    return image;
}

// The shock wave's frames: a ring that starts thin and bright and ends
// wide and faint.
std::vector<SPRITE_IMAGE> ShockWave()
{
    constexpr int FRAMES = 12;
    std::vector<SPRITE_IMAGE> frames;
    for (int f = 0; f < FRAMES; ++f) {
        double t = double(f) / (FRAMES - 1);
        RGBA_IMAGE ring = Halo(64, 0xFFC0E0FF, 0.55 + 0.35 * t, 0.04 + 0.08 * t, 0.0);
        for (uint32_t& p : ring.pixels) {
            uint32_t a = uint32_t(double(p >> 24) * (1.0 - 0.6 * t));
            p = (p & 0xFFFFFF) | a << 24;
        }
        frames.push_back(Sprite(ring, true));
    }
    return frames;
}

std::vector<uint8_t> Bank(const std::vector<SPRITE_IMAGE>& images, int maxSide)
{
    return fixtures::SpriteBankFile(fixtures::PackSprites(images, maxSide));
}

} // namespace

void WriteXorb(OUTPUT& out)
{
    char name[64];
    for (int n = 1; n <= 4; ++n) {
        std::snprintf(name, sizeof name, "Chars\\XorbN%02d.3df", n);
        out.Put(name, Ball(n, false));
    }
    // The menus number the shells from 1, a fresh profile's shell value is
    // 0: both are present.
    for (int n = 0; n <= 13; ++n) {
        std::snprintf(name, sizeof name, "Chars\\Xorb%02d.3df", n);
        out.Put(name, Ball(n + 4, false));
    }
    out.Put("Chars\\XorbRing.3df", Ring());
    out.Put("Chars\\XorbRep.3df", Ball(0, true));
    // 0 the speed halo, 1 the goal's glow, 2 the air brake's halo.
    out.Put("Game\\Effect.spr", Bank({Sprite(Halo(64, 0xFFA8D8FF, 0.62, 0.09, 0.25), true),
                                      Sprite(Spot(64, 0xE0FFFFFF, 0.4), true),
                                      Sprite(Halo(64, 0xFFFF9040, 0.6, 0.12, 0.35), true)},
                                     256));
    out.Put("Game\\SWave.spr", Bank(ShockWave(), 256));
}

} // namespace content
