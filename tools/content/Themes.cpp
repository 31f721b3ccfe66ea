// The themes' skies: a panorama painted per theme — the sky's gradient from
// the zenith down to the horizon haze, clouds or stars, the sun with its
// halo, a ring of far scenery on the horizon and the ground, sea, clouds or
// space beneath.
#include "Themes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace content {
namespace {

using fixtures::RGBA_IMAGE;
constexpr double PI = std::numbers::pi;

const THEME_LOOK Looks[LOOK_THEMES] = {
    // Harbour: a clear blue day over the sea, islands on the horizon.
    {0xFF2A64B0, 0xFFC4E0F4, 0xFF6A8CA4, 0xFF1E5A80, 0xFFFFF6D8, 0xFFB8C0C8, 0xFFE8DCC0, 2.60f, 0.62f, 0.06f,
     HORIZON_SEA, BELOW_WATER, 14, 0, 0x5A606E},
    // Canyon: a low sunset sun behind flat-topped mesas.
    {0xFF34245A, 0xFFF29A52, 0xFF7A3822, 0xFFB87040, 0xFFFFC878, 0xFFD8A070, 0xFF6E3E26, 2.90f, 0.22f, 0.08f,
     HORIZON_MESAS, BELOW_SAND, 7, 0, 0x6A4E3C},
    // Foundry: an industrial haze over chimneys and steel plates.
    {0xFF3C3C44, 0xFFB49A7C, 0xFF38322E, 0xFF4C4C54, 0xFFFFDCA8, 0xFF98A0A8, 0xFFE88A20, 2.40f, 0.50f, 0.07f,
     HORIZON_CHIMNEYS, BELOW_PLATES, 12, 0, 0x5A5650},
    // Orbit: stars and planets all round, nothing below.
    {0xFF02030C, 0xFF141C40, 0xFF000000, 0xFF04060E, 0xFFFFFFFF, 0xFF8090C0, 0xFFC8C8FF, 2.70f, 0.45f, 0.04f,
     HORIZON_NONE, BELOW_SPACE, 0, 700, 0x3C3C5A},
    // Jungle: green hills in a humid haze.
    {0xFF3E88C0, 0xFFDCEAC4, 0xFF2E6A34, 0xFF2E6A28, 0xFFFFF2B8, 0xFFA0B870, 0xFF6A4A2A, 2.50f, 0.70f, 0.06f,
     HORIZON_HILLS, BELOW_GRASS, 10, 0, 0x506446},
    // Inferno: a dark red sky over volcanoes and lava.
    {0xFF1E0404, 0xFFB83412, 0xFF2E0A06, 0xFFFF5A14, 0xFFFFD890, 0xFF8A6454, 0xFFFFB040, 2.80f, 0.30f, 0.09f,
     HORIZON_VOLCANOES, BELOW_LAVA, 9, 0, 0x783C28},
    // Clouds: a bright sky above a sea of clouds.
    {0xFF4A84E0, 0xFFF0F4FF, 0xFFFFFFFF, 0xFFF2F5FF, 0xFFFFFFF0, 0xFFE4ECFA, 0xFF90B4F0, 2.30f, 0.95f, 0.06f,
     HORIZON_CLOUD_BANK, BELOW_CLOUDS, 16, 0, 0x78788C},
    // Temple: dusk, spires and the first stars, a pale moon.
    {0xFF0E0820, 0xFF9464A4, 0xFF261634, 0xFF3C2C48, 0xFFE8F2FF, 0xFFB09CC0, 0xFFD8B860, 2.55f, 0.40f, 0.05f,
     HORIZON_SPIRES, BELOW_STONE, 4, 160, 0x504664},
    // The ball game's arena: a stadium in the evening.
    {0xFF0E1C3C, 0xFF6894B8, 0xFF1C2A3C, 0xFF2C3C4C, 0xFFFFF8E0, 0xFF78A884, 0xFFE8E8E8, 2.50f, 0.55f, 0.05f,
     HORIZON_STANDS, BELOW_FLOOR, 3, 60, 0x505A64},
    // The battle arena: dust and ruins.
    {0xFF583A30, 0xFFD8A886, 0xFF4C2E20, 0xFF8C5C3C, 0xFFFFE0B0, 0xFFA88470, 0xFF484848, 2.75f, 0.45f, 0.07f,
     HORIZON_RUINS, BELOW_SAND, 8, 0, 0x64504A},
    // The bowling hall: dark walls, a row of lamps and a polished floor.
    {0xFF0C0C14, 0xFF443A54, 0xFF241C2C, 0xFF1C1820, 0xFFFFF0D0, 0xFFE0B078, 0xFF34344A, 2.60f, 0.80f, 0.05f,
     HORIZON_WALLS, BELOW_FLOOR, 0, 0, 0x5A5050},
};

double Fract(double x) { return x - std::floor(x); }

// A smooth pseudo-random value in [0, 1) on a ring of cells (wraps at
// cells).
double RingNoise(double u, int cells, uint64_t seed)
{
    auto at = [&](int i) {
        RANDOM r(seed * 131 + uint64_t((i % cells + cells) % cells));
        return r.Unit();
    };
    double x = u * cells;
    int i = int(std::floor(x));
    double t = x - i;
    t = t * t * (3 - 2 * t);
    return at(i) * (1 - t) + at(i + 1) * t;
}

// The far scenery's height above the horizon (radians) at yaw u, for the
// near (layer 1) and farther (layer 0) ring.
double HorizonHeight(HORIZON_KIND kind, double u, int layer, uint64_t seed)
{
    uint64_t s = seed + uint64_t(layer) * 7;
    double n = RingNoise(u, 24, s), fine = RingNoise(u, 96, s + 3);
    double scale = layer ? 1.0 : 0.7;
    switch (kind) {
    case HORIZON_SEA: {
        // A few low islands.
        double island = std::max(0.0, RingNoise(u, 9, s) - 0.62) * 0.22;
        return layer ? 0.004 + island * 0.5 : island + fine * 0.006;
    }
    case HORIZON_MESAS: {
        double m = RingNoise(u, 14, s);
        double top = m > 0.55 ? 0.10 + 0.05 * RingNoise(u, 5, s + 9) : 0.02 + 0.02 * fine;
        return top * scale;
    }
    case HORIZON_CHIMNEYS: {
        double block = 0.03 + 0.05 * std::floor(RingNoise(u, 40, s) * 4) / 4;
        double c = Fract(u * 70 + layer * 0.37);
        bool chimney = c < 0.12 && RingNoise(u, 70, s + 1) > 0.55;
        return (chimney ? 0.19 + 0.05 * n : block) * scale;
    }
    case HORIZON_HILLS: return (0.05 + 0.09 * n + 0.02 * fine) * scale;
    case HORIZON_VOLCANOES: {
        double best = 0.02 + 0.02 * fine;
        for (int k = 0; k < 5; ++k) {
            RANDOM r(s * 17 + uint64_t(k));
            double c = r.Unit(), width = r.Range(0.04, 0.08), height = r.Range(0.12, 0.22);
            double d = std::abs(Fract(u - c + 0.5) - 0.5) / width;
            best = std::max(best, std::min(height * 0.85, height * (1.0 - d)));
        }
        return best * scale;
    }
    case HORIZON_CLOUD_BANK: return (0.02 + 0.05 * std::pow(RingNoise(u, 30, s), 2) + 0.015 * fine) * scale;
    case HORIZON_SPIRES: {
        double base = 0.03 + 0.02 * n;
        double c = Fract(u * 18 + layer * 0.5), w = std::abs(c - 0.5);
        double spire = RingNoise(u, 18, s + 2) > 0.45 ? std::max(0.0, 0.26 - w * 1.6) : 0.0;
        double dome = w < 0.2 ? std::sqrt(0.04 - w * w) * 0.35 : 0.0;
        return std::max(base, std::max(spire, dome + base)) * scale;
    }
    case HORIZON_STANDS: return layer ? 0.16 : 0.24;
    case HORIZON_RUINS: {
        double c = Fract(u * 45), column = c < 0.3 && RingNoise(u, 45, s) > 0.4 ? 0.06 + 0.1 * RingNoise(u, 45, s + 5) : 0;
        return std::max(0.02 + 0.02 * fine, column) * scale;
    }
    case HORIZON_WALLS: return layer ? 0.55 : 0.9;
    case HORIZON_NONE: break;
    }
    return 0;
}

VEC3 Direction(double u, double v)
{
    double theta = PI * v, phi = 2 * PI * u;
    return {float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)), float(std::sin(theta) * std::cos(phi))};
}

uint32_t Add(uint32_t c, uint32_t light, double amount)
{
    int r = int((c >> 16) & 0xFF) + int(amount * ((light >> 16) & 0xFF));
    int g = int((c >> 8) & 0xFF) + int(amount * ((light >> 8) & 0xFF));
    int b = int(c & 0xFF) + int(amount * (light & 0xFF));
    return Argb(255, r, g, b);
}

// A soft round puff at (cx, cy) in the picture, wrapping round its width.
void Puff(RGBA_IMAGE& image, double cx, double cy, double rx, double ry, uint32_t colour, double opacity)
{
    for (int y = std::max(0, int(cy - ry - 1)); y < std::min(image.height, int(cy + ry + 2)); ++y)
        for (int dx = int(-rx - 1); dx <= int(rx + 1); ++dx) {
            int x = ((int(cx) + dx) % image.width + image.width) % image.width;
            double ex = (int(cx) + dx + 0.5 - cx) / rx, ey = (y + 0.5 - cy) / ry;
            double d = ex * ex + ey * ey;
            if (d >= 1) continue;
            double a = opacity * (1 - d) * (1 - d);
            image.At(x, y) = Mix(image.At(x, y), colour | 0xFF000000, a);
        }
}

void PaintClouds(RGBA_IMAGE& image, const THEME_LOOK& look, RANDOM& random)
{
    int w = image.width, h = image.height;
    uint32_t white = Mix(0xFFFFFFFF, look.horizon, 0.25), shade = Mix(look.horizon, look.zenith, 0.35);
    for (int c = 0; c < look.clouds; ++c) {
        double cx = random.Range(0, w), cy = random.Range(h * 0.22, h * 0.46);
        double size = random.Range(0.6, 1.4) * w / 40.0 * (cy / h * 2.0);
        for (int p = 0; p < 7; ++p) {
            double px = cx + random.Range(-2.2, 2.2) * size, py = cy + random.Range(-0.5, 0.3) * size;
            double r = size * random.Range(0.7, 1.3);
            Puff(image, px, py + r * 0.25, r * 1.5, r * 0.55, shade, 0.35); // the grey underside
            Puff(image, px, py, r * 1.4, r * 0.6, white, 0.8);
        }
    }
}

void PaintStars(RGBA_IMAGE& image, const THEME_LOOK& look, RANDOM& random, bool everywhere)
{
    int w = image.width, h = image.height;
    for (int s = 0; s < look.stars; ++s) {
        int x = random.Int(0, w - 1), y = random.Int(0, (everywhere ? h : h * 43 / 100) - 1);
        double b = random.Range(0.3, 1.0);
        uint32_t star = Mix(0xFFFFFFFF, random.Unit() < 0.3 ? 0xFFFFD0A0 : 0xFFB0C8FF, 0.3);
        image.At(x, y) = Mix(image.At(x, y), star, b);
        if (b > 0.85 && x + 1 < w) image.At(x + 1, y) = Mix(image.At(x + 1, y), star, b * 0.5);
    }
}

// A planet: a lit ball with bands, lit from the sun's side.
void Planet(RGBA_IMAGE& image, double cx, double cy, double r, uint32_t colour, uint32_t band, bool ring)
{
    for (int y = std::max(0, int(cy - r * 2)); y < std::min(image.height, int(cy + r * 2)); ++y)
        for (int x = std::max(0, int(cx - r * 2.2)); x < std::min(image.width, int(cx + r * 2.2)); ++x) {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r, d = dx * dx + dy * dy;
            if (d < 1) {
                double z = std::sqrt(1 - d);
                double lit = std::clamp(0.15 + 0.85 * (-0.6 * dx - 0.5 * dy + 0.62 * z), 0.05, 1.0);
                uint32_t c = std::sin(dy * 9 + dx * 1.5) > 0.3 ? band : colour;
                image.At(x, y) = Mix(0xFF000000, c, lit);
            } else if (ring) {
                double ey = (dy - dx * 0.25) * 4.0, e = dx * dx + ey * ey;
                if (e > 2.2 && e < 3.6 && !(dy < 0 && d < 1)) image.At(x, y) = Mix(image.At(x, y), band, 0.6);
            }
        }
}

} // namespace

const THEME_LOOK& ThemeLook(int theme) { return Looks[std::clamp(theme, 0, LOOK_THEMES - 1)]; }

VEC3 SunDirection(const THEME_LOOK& look)
{
    // The light shines along its rotated z axis; the sun lies the other way.
    double p = look.sunPitch, y = look.sunYaw;
    return {float(-std::cos(p) * std::sin(y)), float(std::sin(p)), float(-std::cos(p) * std::cos(y))};
}

RGBA_IMAGE SkyPanorama(int theme, int width, int height)
{
    const THEME_LOOK& look = ThemeLook(theme);
    RANDOM random(0x5C1E5 + uint64_t(theme) * 977);
    RGBA_IMAGE image = RGBA_IMAGE::Filled(width, height, look.zenith);
    const bool space = look.below_kind == BELOW_SPACE;
    // The sky and what lies below, by elevation.
    fixtures::RGBA_IMAGE ground = GroundImage(look.below_kind, look.below, 77 + uint64_t(theme), 64);
    for (int y = 0; y < height; ++y) {
        double v = (y + 0.5) / height, elevation = (0.5 - v) * PI;
        for (int x = 0; x < width; ++x) {
            uint32_t c;
            if (elevation >= 0 || space) {
                double t = std::pow(1.0 - std::abs(std::sin(elevation)), 2.5);
                c = Mix(look.zenith, look.horizon, t);
            } else {
                // The ground seen from high above: its texture, foreshortened
                // towards the horizon, and hazier the farther it is.
                double down = std::sin(-elevation), distance = 1.0 / std::max(down, 0.02);
                double u = (x + 0.5) / width;
                int gx = int(Fract(std::sin(2 * PI * u) * distance * 0.6) * 64),
                    gy = int(Fract(std::cos(2 * PI * u) * distance * 0.6) * 64);
                c = Mix(ground.At(gx, gy), look.horizon, std::clamp(std::pow(1 - down, 6.0), 0.0, 1.0));
            }
            image.At(x, y) = c;
        }
    }
    PaintStars(image, look, random, space);
    if (space) {
        Planet(image, width * 0.30, height * 0.30, height * 0.09, 0xFFC07850, 0xFFE0B080, true);
        Planet(image, width * 0.78, height * 0.62, height * 0.16, 0xFF3C70C0, 0xFF70A8E0, false);
        Planet(image, width * 0.55, height * 0.18, height * 0.035, 0xFFB0B0B8, 0xFF909098, false);
    }
    PaintClouds(image, look, random);
    // The far scenery: two rings, the farther one paler in the haze.
    if (look.horizon_kind != HORIZON_NONE)
        for (int layer = 0; layer < 2; ++layer) {
            uint32_t colour = Mix(look.far, look.horizon, layer ? 0.15 : 0.45);
            for (int x = 0; x < width; ++x) {
                double u = (x + 0.5) / width;
                double top = HorizonHeight(look.horizon_kind, u, layer, 11 + uint64_t(theme));
                int yTop = int((0.5 - top / PI) * height), yHorizon = height / 2 + (layer ? 2 : 0);
                for (int y = std::max(0, yTop); y < yHorizon; ++y) {
                    uint32_t c = colour;
                    // Lit rims facing the sun and a little texture.
                    double shade = 0.08 * std::sin(y * 1.7 + x * 0.3) + (y - yTop < 2 ? 0.2 : 0.0);
                    image.At(x, y) = shade > 0 ? Mix(c, 0xFFFFFFFF, shade) : Mix(c, 0xFF000000, -shade);
                }
            }
        }
    if (look.horizon_kind == HORIZON_STANDS || look.horizon_kind == HORIZON_WALLS)
        // The stadium's floodlights and the hall's lamps.
        for (int k = 0; k < 16; ++k) {
            double x = (k + 0.5) * width / 16.0;
            double y = look.horizon_kind == HORIZON_WALLS ? height * 0.22 : height * 0.40;
            Puff(image, x, y, width / 70.0, height / 70.0, 0xFFFFF4D8, 1.0);
            Puff(image, x, y, width / 30.0, height / 30.0, 0xFFFFF0C0, 0.35);
        }
    // The sun and its halo.
    VEC3 sun = SunDirection(look);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            VEC3 d = Direction((x + 0.5) / width, (y + 0.5) / height);
            double cosine = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
            double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
            if (angle > 0.9) continue;
            uint32_t& p = image.At(x, y);
            if (angle < look.sunSize) p = look.sun;
            else p = Add(p, look.sun, 0.55 * std::exp(-(angle - look.sunSize) * 9.0));
        }
    return image;
}

uint32_t SkyColour(const RGBA_IMAGE& panorama, VEC3 d)
{
    double u = Fract(std::atan2(double(d[0]), double(d[2])) / (2 * PI));
    double v = std::acos(std::clamp(double(d[1]), -1.0, 1.0)) / PI;
    int x = std::clamp(int(u * panorama.width), 0, panorama.width - 1);
    int y = std::clamp(int(v * panorama.height), 0, panorama.height - 1);
    return panorama.At(x, y);
}

} // namespace content
