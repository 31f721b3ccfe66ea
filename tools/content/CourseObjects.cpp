#include "CourseObjects.h"

#include <cmath>
#include <cstdio>

namespace content {
namespace {

constexpr int COLLIDE_SPHERE = 2, COLLIDE_BOX = 3;
// A fan over the first third of a long straight: gentle enough that a
// player still steers, strong enough to feel.
constexpr int FAN_STRENGTH = 15;
constexpr float FAN_MIN_RUN = 30.0f;

fixtures::BANK_ENTITY Marker(const std::string& name, VEC3 at)
{
    fixtures::BANK_ENTITY e;
    e.name = name;
    e.type = fixtures::BANK_BONE;
    e.position = at;
    return e;
}

// The fans along the straights that run down +z (the way the ball travels
// there), after the first one, so the opening straight stays the player's.
void AddFans(BANK_BUILDER& b, const std::vector<VEC3>& corners, const std::vector<bool>& plainRuns, int level)
{
    if (level == 0) return;
    int placed = 0;
    for (size_t i = 1; i + 1 < corners.size() && placed < 2; ++i) {
        const VEC3& a = corners[i];
        const VEC3& c = corners[i + 1];
        float run = c[2] - a[2];
        if (a[0] != c[0] || run < FAN_MIN_RUN || !plainRuns[i]) continue;
        char name[16];
        std::snprintf(name, sizeof name, "BLOW_%d_%d", FAN_STRENGTH, int(run / 3));
        b.Add(Marker(name, {a[0], a[1] + 0.5f, a[2] + 2.0f}));
        ++placed;
    }
}

// Sparks high over the outer edge of a corner: the bolt strikes the road's
// rim, lighting the turn without standing in the way.
void AddSparks(BANK_BUILDER& b, const std::vector<VEC3>& corners, float roadWidth, RANDOM& random)
{
    if (corners.size() < 4) return;
    size_t at = 2 + size_t(random.Int(0, int(corners.size()) - 4));
    const VEC3& n = corners[at];
    b.Add(Marker("SPARK01", {n[0] + roadWidth * 0.45f, n[1] + 14.0f, n[2]}));
}

// Barrels and crates standing near the road's side on straights, where a
// player can choose to bowl into them.
void AddProps(BANK_BUILDER& b, int theme, const std::vector<VEC3>& corners, const std::vector<bool>& plainRuns,
              float roadWidth, RANDOM& random, uint64_t seed)
{
    int barrelMaterial =
        b.Material("Barrel", 0xFFB04020, b.Texture(NoiseTexture(16, 0xFFB04020, seed + 7, false)), 3, 2);
    int crateMaterial = b.Material("Crate2", 0xFF9A7A48, b.Texture(NoiseTexture(16, 0xFF9A7A48, seed + 9, true)), 3, 2);
    int count = 2 + theme % 3;
    for (int k = 0; k < count; ++k) {
        size_t i = 1 + size_t(random.Int(0, int(corners.size()) - 2));
        if (!plainRuns[i - 1]) continue;
        const VEC3& a = corners[i - 1];
        const VEC3& c = corners[i];
        float t = float(random.Range(0.2, 0.4));
        VEC3 at = {a[0] + (c[0] - a[0]) * t, a[1] + (c[1] - a[1]) * t + 1.0f, a[2] + (c[2] - a[2]) * t};
        float side = (random.Unit() < 0.5 ? -1.0f : 1.0f) * roadWidth * 0.32f;
        if (a[0] == c[0]) at[0] += side;
        else at[2] += side;
        MESH_BUILDER m;
        fixtures::BANK_ENTITY e;
        if (k % 2 == 0) {
            m.Sphere(barrelMaterial, {0, 0, 0}, 0.7f, 8, 12, true);
            e = m.Entity("Barrel", false);
            e.collision = COLLIDE_SPHERE;
            e.mass = 1.5f;
        } else {
            m.Box(crateMaterial, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f});
            e = m.Entity("Crate", false);
            e.collision = COLLIDE_BOX;
            e.mass = 2.0f;
        }
        e.position = at;
        b.Add(e);
    }
}

} // namespace

void AddCourseObjects(BANK_BUILDER& b, int theme, int level, const std::vector<VEC3>& corners,
                      const std::vector<bool>& plainRuns, float roadWidth, uint64_t seed)
{
    RANDOM random(seed ^ 0x0B1EC75ull);
    AddFans(b, corners, plainRuns, level);
    AddSparks(b, corners, roadWidth, random);
    if (level > 0) AddProps(b, theme, corners, plainRuns, roadWidth, random, seed);
}

} // namespace content
