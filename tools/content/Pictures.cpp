// The themes' pictures for the menus and the loaders: each theme's level
// seen from behind the start, traced pixel by pixel — the course (a railed
// path that runs ahead, turns and drops) in its surfaces under the theme's
// sun, the ground far below and the theme's own sky.
#include "Themes.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

constexpr float HALF = 5.0f, RAIL_HEIGHT = 1.0f, GROUND_DEPTH = 25.0f;
constexpr int TEXTURE_SIZE = 64;
// The path's corners (x, z, height), ahead of the camera.
const float Path[][3] = {{0, -20, 0}, {0, 40, 0}, {30, 40, -4}, {30, 90, -8}, {-20, 90, -10}, {-20, 160, -14}};
constexpr int PATH_POINTS = sizeof Path / sizeof Path[0];

struct HIT {
    float t = 1e9f;
    int kind = 0; // 0 nothing, 1 floor, 2 rail, 3 ground
    float x = 0, z = 0;
    float light = 1;
};

// The ray (origin o, direction d) against the floor and rail tops of each
// piece (boxes along the axis between two corners, flat at the first's
// height).
void TraceCourse(const float o[3], const float d[3], HIT& hit, const float sun[3])
{
    for (int k = 0; k + 1 < PATH_POINTS; ++k) {
        float x0 = std::min(Path[k][0], Path[k + 1][0]) - HALF, x1 = std::max(Path[k][0], Path[k + 1][0]) + HALF;
        float z0 = std::min(Path[k][1], Path[k + 1][1]) - HALF, z1 = std::max(Path[k][1], Path[k + 1][1]) + HALF;
        float y = Path[k][2];
        bool alongZ = Path[k][0] == Path[k + 1][0];
        // The floor's top.
        if (d[1] < 0) {
            float t = (y - o[1]) / d[1];
            float x = o[0] + d[0] * t, z = o[2] + d[2] * t;
            if (t > 0 && t < hit.t && x >= x0 && x <= x1 && z >= z0 && z <= z1) {
                bool rail = alongZ ? (x < x0 + 0.5f || x > x1 - 0.5f) : (z < z0 + 0.5f || z > z1 - 0.5f);
                hit = {t, rail ? 2 : 1, x, z, 0.35f + 0.65f * std::max(0.0f, sun[1])};
            }
        }
        // The rails' inner faces, lit or shaded by the sun.
        for (int side = 0; side < 2; ++side) {
            if (alongZ) {
                float px = side ? x1 - 0.5f : x0 + 0.5f;
                if (d[0] == 0) continue;
                float t = (px - o[0]) / d[0];
                float py = o[1] + d[1] * t, pz = o[2] + d[2] * t;
                if (t > 0 && t < hit.t && py >= y && py <= y + RAIL_HEIGHT && pz >= z0 && pz <= z1) {
                    float facing = side ? -sun[0] : sun[0];
                    hit = {t, 2, pz, py, 0.35f + 0.65f * std::max(0.0f, facing)};
                }
            } else {
                float pz = side ? z1 - 0.5f : z0 + 0.5f;
                if (d[2] == 0) continue;
                float t = (pz - o[2]) / d[2];
                float py = o[1] + d[1] * t, px = o[0] + d[0] * t;
                if (t > 0 && t < hit.t && py >= y && py <= y + RAIL_HEIGHT && px >= x0 && px <= x1) {
                    float facing = side ? -sun[2] : sun[2];
                    hit = {t, 2, px, py, 0.35f + 0.65f * std::max(0.0f, facing)};
                }
            }
        }
    }
}

uint32_t Sample(const fixtures::RGBA_IMAGE& image, float u, float v)
{
    int x = ((int(std::floor(u)) % image.width) + image.width) % image.width;
    int y = ((int(std::floor(v)) % image.height) + image.height) % image.height;
    return image.At(x, y);
}

} // namespace

fixtures::RGBA_IMAGE ThemeView(int theme, int width, int height)
{
    const THEME_LOOK& look = ThemeLook(theme);
    fixtures::RGBA_IMAGE sky = SkyPanorama(theme, 256, 128);
    fixtures::RGBA_IMAGE floor = SurfaceImage(3, look.surface, 1, TEXTURE_SIZE);
    fixtures::RGBA_IMAGE rail = SurfaceImage(2, look.rail, 2, TEXTURE_SIZE);
    fixtures::RGBA_IMAGE ground = GroundImage(look.below_kind, look.below, 3, TEXTURE_SIZE);
    VEC3 s = SunDirection(look);
    const float sun[3] = {s[0], s[1], s[2]};
    // The camera behind the start, a little above, looking ahead and down.
    const float eye[3] = {0, 7, -28};
    const float pitch = 0.22f, focal = 0.9f * float(width);
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(width, height, 0xFF000000);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            float cx = (px + 0.5f - width / 2.0f) / focal, cy = -(py + 0.5f - height / 2.0f) / focal;
            // Pitched down about x.
            float d[3] = {cx, cy * std::cos(pitch) - std::sin(pitch), cy * std::sin(pitch) + std::cos(pitch)};
            float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& c : d) c /= length;
            HIT hit;
            TraceCourse(eye, d, hit, sun);
            uint32_t c;
            if (hit.kind == 1) c = Sample(floor, hit.x * 16, hit.z * 16);
            else if (hit.kind == 2) c = Sample(rail, hit.x * 16, hit.z * 16);
            else if (d[1] < 0 && look.below_kind != BELOW_SPACE) {
                float t = (-GROUND_DEPTH - eye[1]) / d[1];
                c = Sample(ground, (eye[0] + d[0] * t) * 4, (eye[2] + d[2] * t) * 4);
                // Hazier with distance.
                c = Mix(c, look.horizon, std::clamp(double(t) / 600.0, 0.0, 0.85));
            } else {
                c = SkyColour(sky, {d[0], d[1], d[2]});
            }
            if (hit.kind) c = Mix(0xFF000000, c, hit.light);
            image.At(px, py) = c | 0xFF000000u;
        }
    return image;
}

} // namespace content
