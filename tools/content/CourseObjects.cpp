#include "CourseObjects.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace content {
namespace {

constexpr int COLLIDE_SPHERE = 2, COLLIDE_BOX = 3;
// A fan over the first third of a long straight: gentle enough that a
// player still steers, strong enough to feel.
constexpr int FAN_STRENGTH = 15;
constexpr float FAN_MIN_RUN = 30.0f;
// A fan's look: the shroud's radius, its axis's height over the road, how
// far out from the road's edge the axis stands (the shroud clear of the
// rail), and a turn of the blades in seconds.
constexpr float FAN_RADIUS = 1.3f, FAN_HEIGHT = 1.6f, FAN_OUT = 2.2f, FAN_TURN = 0.6f;
constexpr int FAN_BLADES = 5;
constexpr uint32_t STATIC = 0x20, TWO_SIDED = 0x1;
constexpr int COLLIDE_MESH = 1;
// Rotation about the entity's own z axis, a keyframe channel; a track that
// wraps round after its last key.
constexpr uint32_t ROTATION_Z = 5, TRACK_WRAP = 0;
constexpr uint32_t KEY_LINEAR = 3;

fixtures::BANK_ENTITY Marker(const std::string& name, VEC3 at)
{
    fixtures::BANK_ENTITY e;
    e.name = name;
    e.type = fixtures::BANK_BONE;
    e.position = at;
    return e;
}

// The blades: a ring of twisted vanes round the hub in the x-y plane, seen
// from both sides, turning about z once every FAN_TURN seconds (the other
// way round for a fan that sucks).
fixtures::BANK_ENTITY FanBlades(const std::string& name, int material, VEC3 at, bool blowing)
{
    MESH_BUILDER m;
    const float inner = 0.3f, outer = FAN_RADIUS - 0.12f, width = 0.26f, twist = 0.14f;
    for (int k = 0; k < FAN_BLADES; ++k) {
        double a = 2 * std::numbers::pi * k / FAN_BLADES;
        float c = float(std::cos(a)), s = float(std::sin(a));
        // Along the blade (c, s), across it (−s, c), the leading edge
        // forward along z.
        auto at = [&](float along, float across, float z) {
            return VEC3{c * along - s * across, s * along + c * across, z};
        };
        m.Quad(material, at(inner, -width * 0.6f, -twist * 0.5f), at(outer, -width, -twist),
               at(outer, width, twist), at(inner, width * 0.6f, twist * 0.5f));
    }
    m.Sphere(material, {0, 0, 0}, 0.32f, 4, 8);
    fixtures::BANK_ENTITY blades = m.Entity(name, false);
    blades.position = at;
    fixtures::BANK_TRACK spin;
    spin.channel = ROTATION_Z;
    spin.preMode = 1;
    spin.postMode = TRACK_WRAP;
    const float turn = float(2 * std::numbers::pi) * (blowing ? 1.0f : -1.0f);
    spin.keys = {{0.0f, 0.0f, KEY_LINEAR}, {FAN_TURN, turn, KEY_LINEAR}};
    blades.tracks.push_back(spin);
    return blades;
}

// The fans along the straights that run down +z (the way the ball travels
// there), after the first one, so the opening straight stays the player's.
void AddFans(BANK_BUILDER& b, const std::vector<VEC3>& corners, const std::vector<bool>& plainRuns, int level,
             float roadWidth)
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
        // Its fans just into the straight, beside the rails.
        const float into = roadWidth / 2 + 1.5f;
        const float roadY = a[1] + (c[1] - a[1]) * into / (run - roadWidth);
        AddFanHousing(b, {a[0], roadY, a[2] + into}, 0.0f, true, roadWidth);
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

void AddFanHousing(BANK_BUILDER& b, VEC3 road, float yaw, bool blowing, float roadWidth)
{
    // The level's fans share their two materials.
    auto material = [&](const char* name, uint32_t argb, uint64_t seed, uint32_t flags) {
        for (size_t i = 0; i < b.bank.materials.size(); ++i)
            if (b.bank.materials[i].name == name) return int(i);
        int m = b.Material(name, 0xFFFFFFFF, b.Texture(NoiseTexture(16, argb, seed, false)), 3, 2);
        b.bank.materials[size_t(m)].flags |= flags;
        return m;
    };
    int metal = material("FanHousing", 0xFF8890A0, 0xFA4, 0);
    int vane = material("FanBlade", 0xFFE8D070, 0xFA5, TWO_SIDED);
    // Built round the road point, one fan on each side.
    MESH_BUILDER m;
    const float depth = 0.4f, rim = 0.12f;
    const int segments = 20;
    std::vector<fixtures::BANK_ENTITY> blades;
    for (float side : {-1.0f, 1.0f}) {
        const VEC3 c = {side * (roadWidth / 2 + FAN_OUT), FAN_HEIGHT, 0};
        auto at = [&](double a, float z) {
            return VEC3{c[0] + FAN_RADIUS * float(std::cos(a)), c[1] + FAN_RADIUS * float(std::sin(a)), z};
        };
        // The shroud: a band of the fan's depth with a rim at both ends,
        // open along the axis.
        for (int s = 0; s < segments; ++s) {
            double a0 = 2 * std::numbers::pi * s / segments, a1 = 2 * std::numbers::pi * (s + 1) / segments;
            m.Quad(metal, at(a0, -depth), at(a1, -depth), at(a1, depth), at(a0, depth)); // outside
            m.Quad(metal, at(a0, depth), at(a1, depth), at(a1, -depth), at(a0, -depth)); // inside
        }
        m.Ring(metal, {c[0], c[1], depth}, FAN_RADIUS, rim, segments);
        m.Ring(metal, {c[0], c[1], -depth}, FAN_RADIUS, rim, segments);
        // Behind the blades, a cross holding the hub; under the shroud, its
        // stand down past the road's edge.
        const float back = -depth - 0.1f, front = -depth + 0.02f, bar = 0.06f;
        m.Box(metal, {c[0] - FAN_RADIUS, c[1] - bar, back}, {c[0] + FAN_RADIUS, c[1] + bar, front});
        m.Box(metal, {c[0] - bar, c[1] - FAN_RADIUS, back}, {c[0] + bar, c[1] + FAN_RADIUS, front});
        m.Box(metal, {c[0] - 0.2f, -1.0f, -0.2f}, {c[0] + 0.2f, c[1] - FAN_RADIUS - rim, 0.2f});
        m.Box(metal, {c[0] - 0.7f, -1.0f, -0.7f}, {c[0] + 0.7f, 0.1f, 0.7f});
        blades.push_back(FanBlades(side < 0 ? "FanBladesL" : "FanBladesR", vane, c, blowing));
    }
    fixtures::BANK_ENTITY housing = m.Entity("FanHousing", true);
    housing.collision = COLLIDE_MESH;
    housing.flags |= STATIC;
    housing.position = road;
    housing.rotation = {0, yaw, 0};
    b.Add(housing, blades);
}

void AddCourseObjects(BANK_BUILDER& b, int theme, int level, const std::vector<VEC3>& corners,
                      const std::vector<bool>& plainRuns, float roadWidth, uint64_t seed)
{
    RANDOM random(seed ^ 0x0B1EC75ull);
    AddFans(b, corners, plainRuns, level, roadWidth);
    AddSparks(b, corners, roadWidth, random);
    if (level > 0) AddProps(b, theme, corners, plainRuns, roadWidth, random, seed);
}

} // namespace content
