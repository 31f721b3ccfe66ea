// The playable levels, built from code and a seed per theme and level:
// career courses (themes 1 to 8, levels a to f); the arenas are
// Arenas.cpp's and the bowling lanes Bowling.cpp's. A course is a chain of
// floor pieces from "START" through numbered gates to a "GOAL", with rails,
// ramps, pickups and an "OUT_" catch floor beneath.
#include "Content.h"
#include "CourseObjects.h"
#include "Geometry.h"
#include "Themes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_MESH = 1, COLLIDE_BOX = 3;
constexpr uint32_t STATIC = 0x20;
constexpr float WIDTH = 10.0f, RAIL = 1.0f;
constexpr int CAREER_THEMES = 8;

// A marker: a root bone whose position is what the level reads.
BANK_ENTITY Marker(const std::string& name, VEC3 at, float yaw = 0)
{
    BANK_ENTITY e;
    e.name = name;
    e.type = fixtures::BANK_BONE;
    e.position = at;
    e.rotation = {0, yaw, 0};
    return e;
}

struct SURFACES {
    int road[7]; // friction grades 0..6
    int rail, speed, out;
};

// Chevrons pointing along +v, the way a speed pad pushes.
fixtures::BANK_TEXTURE SpeedTexture()
{
    constexpr int SIZE = 32;
    fixtures::RGBA_IMAGE image = Gradient(SIZE, SIZE, 0xFF1870B0, 0xFF40C0FF);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            int v = (y + std::abs(x - SIZE / 2)) % (SIZE / 2);
            if (v < 4) image.At(x, y) = v < 1 ? 0xFFFFFFFF : 0xFFA0F0FF;
        }
    return TextureOf(image);
}

// The theme's surfaces: a texture of its own for each friction grade, the
// rails, the speed pads and the catch floor looking like the ground.
SURFACES Surfaces(BANK_BUILDER& b, int theme, uint64_t seed)
{
    const THEME_LOOK& look = ThemeLook(theme);
    SURFACES s;
    for (int g = 0; g < 7; ++g)
        s.road[g] = b.Material("Road" + std::to_string(g), 0xFFFFFFFF, b.Texture(SurfaceTexture(g, look.surface, seed)),
                               uint32_t(g), 1);
    s.rail = b.Material("Rail", look.rail, b.Texture(SurfaceTexture(2, look.rail, seed + 1)), 2, 3);
    s.speed = b.Material("SPEEDPAD", 0xFFFFFFFF, b.Texture(SpeedTexture()), 3, 1);
    s.out = GroundMaterial(b, theme, "OUT_", 3, 0);
    return s;
}

// The sky and the sun of the theme, first among the level's entities.
void AddSkyAndSun(BANK_BUILDER& b, int theme)
{
    b.Add(SunLight(theme));
    b.Add(SkyEntity(b, theme));
}

constexpr uint32_t RECEIVES_SHADOWS = 0x4;

// The out-of-bounds floor well below the course and above the limit
// height (−100).
void AddOutFloor(BANK_BUILDER& b, const SURFACES& s, VEC3 low, VEC3 high, float y)
{
    MESH_BUILDER m;
    m.uvScale = 1.0f / 16;
    m.Quad(s.out, {low[0] - 60, y, low[2] - 60}, {low[0] - 60, y, high[2] + 60}, {high[0] + 60, y, high[2] + 60},
           {high[0] + 60, y, low[2] - 60});
    BANK_ENTITY e = m.Entity("OUT_AREA", true);
    e.collision = COLLIDE_MESH;
    e.flags |= STATIC;
    b.Add(e);
}

struct NODE {
    float x, y, z;
};

// The course's corner points: straight runs along +z with sideways runs
// between them, so it never crosses itself, gently downhill overall.
std::vector<NODE> CourseNodes(RANDOM& random, int segments)
{
    std::vector<NODE> nodes = {{0, 0, 0}};
    bool sideways = false;
    for (int i = 0; i < segments; ++i) {
        NODE n = nodes.back();
        float length = float(random.Int(3, 6)) * 8.0f;
        if (sideways) n.x += random.Unit() < 0.5 ? -length : length;
        else {
            n.z += length;
            // Ramps down, now and then a short rise.
            int r = random.Int(0, 5);
            n.y += r < 3 ? -float(r) * 2.0f : (r == 5 ? 1.5f : 0.0f);
        }
        nodes.push_back(n);
        sideways = !sideways && random.Unit() < 0.6;
    }
    return nodes;
}

VEC3 V(float x, float y, float z) { return {x, y, z}; }

// A floor piece from a to b (one axis), the width across, its top sloping
// from a's height to b's, and rails on both long sides.
void Piece(MESH_BUILDER& m, const SURFACES& s, int material, NODE a, NODE b)
{
    float h = WIDTH / 2;
    bool alongZ = a.x == b.x;
    if (alongZ) {
        float z0 = std::min(a.z, b.z) + h, z1 = std::max(a.z, b.z) - h;
        float y0 = a.z < b.z ? a.y : b.y, y1 = a.z < b.z ? b.y : a.y;
        m.Quad(material, V(a.x - h, y0, z0), V(a.x - h, y1, z1), V(a.x + h, y1, z1), V(a.x + h, y0, z0));
        m.Quad(material, V(a.x - h, y0 - 1, z0), V(a.x + h, y0 - 1, z0), V(a.x + h, y1 - 1, z1), V(a.x - h, y1 - 1, z1));
        for (float side : {-h, h}) {
            float x0 = side < 0 ? a.x - h - RAIL * 0.5f : a.x + h, x1 = x0 + RAIL * 0.5f;
            m.Quad(s.rail, V(x0, y0, z0), V(x0, y0 + RAIL, z0), V(x0, y1 + RAIL, z1), V(x0, y1, z1));
            m.Quad(s.rail, V(x1, y0, z0), V(x1, y1, z1), V(x1, y1 + RAIL, z1), V(x1, y0 + RAIL, z0));
            m.Quad(s.rail, V(x0, y0 + RAIL, z0), V(x1, y0 + RAIL, z0), V(x1, y1 + RAIL, z1), V(x0, y1 + RAIL, z1));
        }
    } else {
        float x0 = std::min(a.x, b.x) + h, x1 = std::max(a.x, b.x) - h;
        m.Box(material, V(x0, a.y - 1, a.z - h), V(x1, a.y, a.z + h));
        m.Box(s.rail, V(x0, a.y, a.z - h - RAIL * 0.5f), V(x1, a.y + RAIL, a.z - h));
        m.Box(s.rail, V(x0, a.y, a.z + h), V(x1, a.y + RAIL, a.z + h + RAIL * 0.5f));
    }
}

// The square at a corner, railed on the sides the course does not pass.
void Corner(MESH_BUILDER& m, const SURFACES& s, int material, NODE n, int in, int out)
{
    // Sides: 0 −x, 1 +x, 2 −z, 3 +z.
    float h = WIDTH / 2;
    m.Box(material, V(n.x - h, n.y - 1, n.z - h), V(n.x + h, n.y, n.z + h));
    for (int side = 0; side < 4; ++side) {
        if (side == in || side == out) continue;
        float r = RAIL * 0.5f;
        VEC3 low = side == 0 ? V(n.x - h - r, n.y, n.z - h) : side == 1 ? V(n.x + h, n.y, n.z - h)
                 : side == 2 ? V(n.x - h, n.y, n.z - h - r) : V(n.x - h, n.y, n.z + h);
        VEC3 high = side < 2 ? V(low[0] + r, n.y + RAIL, n.z + h) : V(n.x + h, n.y + RAIL, low[2] + r);
        m.Box(s.rail, low, high);
    }
}

int SideTowards(NODE from, NODE to)
{
    if (to.x < from.x) return 0;
    if (to.x > from.x) return 1;
    return to.z < from.z ? 2 : 3;
}
int Opposite(int side) { return side ^ 1; }

BANK_ENTITY Floor(const MESH_BUILDER& m, const char* name)
{
    BANK_ENTITY e = m.Entity(name, true);
    e.collision = COLLIDE_MESH;
    e.flags |= STATIC | RECEIVES_SHADOWS;
    return e;
}

std::vector<uint8_t> Course(int theme, int level, std::vector<NODE>* path)
{
    uint64_t seed = 0xC0 + uint64_t(theme) * 97 + uint64_t(level) * 13;
    RANDOM random(seed);
    BANK_BUILDER b;
    SURFACES s = Surfaces(b, theme, seed);
    AddSkyAndSun(b, theme);
    std::vector<NODE> nodes = CourseNodes(random, 5 + level + random.Int(0, 2));
    if (path) *path = nodes;

    MESH_BUILDER floor;
    float lowest = 0;
    VEC3 low = {0, 0, 0}, high = {0, 0, 0};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NODE& n = nodes[i];
        int in = i > 0 ? SideTowards(n, nodes[i - 1]) : 2;
        int out = i + 1 < nodes.size() ? SideTowards(n, nodes[i + 1]) : -1;
        int grade = theme == 6 ? 1 : theme == 4 ? 5 : 3;
        Corner(floor, s, s.road[grade], n, in, out);
        if (i + 1 < nodes.size()) {
            int material = random.Unit() < 0.15 ? s.speed : s.road[random.Int(2, 5)];
            Piece(floor, s, material, n, nodes[i + 1]);
        }
        lowest = std::min(lowest, n.y);
        low = {std::min(low[0], n.x), 0, std::min(low[2], n.z)};
        high = {std::max(high[0], n.x), 0, std::max(high[2], n.z)};
        (void)Opposite;
    }
    b.Add(Floor(floor, "Course"));
    AddOutFloor(b, s, low, high, lowest - 25);
    SCENERY_SITE site{low, high, lowest - 25, {}};
    for (const NODE& n : nodes) site.supports.push_back(V(n.x, n.y, n.z));
    AddScenery(b, theme, site, seed);

    b.Add(Marker("START", V(0, 0.5f, 0)));
    // An invisible wall behind the start.
    MESH_BUILDER wall;
    wall.Box(s.rail, V(-WIDTH / 2, 0, -WIDTH / 2 - 1), V(WIDTH / 2, 4, -WIDTH / 2));
    BANK_ENTITY limit = wall.Entity("LIMIT", false);
    limit.collision = COLLIDE_BOX;
    limit.flags |= STATIC;
    b.Add(limit);

    // Gates half way along each piece, numbered in course order; pickups
    // between them; the goal on the last corner.
    int gate = 0;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        NODE a = nodes[i], c = nodes[i + 1];
        NODE mid = {(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
        float yaw = a.x == c.x ? 0.0f : float(M_PI / 2);
        char name[16];
        std::snprintf(name, sizeof name, "GATE%02d", ++gate);
        b.Add(Marker(name, V(mid.x, mid.y, mid.z), yaw));
        NODE q = {(a.x * 3 + c.x) / 4, (a.y * 3 + c.y) / 4 + 1, (a.z * 3 + c.z) / 4};
        const char* kinds[] = {"CASH", "CASH", "TIME", "CASH", "POWER", "SPEED"};
        b.Add(Marker(kinds[random.Int(0, 5)], V(q.x, q.y, q.z)));
    }
    const NODE& last = nodes.back();
    b.Add(Marker("GOAL", V(last.x, last.y, last.z)));

    // A loose crate beside the first corner, and smoke now and then.
    MESH_BUILDER crate;
    crate.Box(b.Material("Crate", 0xFFA07040, b.Texture(NoiseTexture(16, 0xFFA07040, seed + 1, false)), 3, 2),
              V(-0.6f, -0.6f, -0.6f), V(0.6f, 0.6f, 0.6f));
    BANK_ENTITY box = crate.Entity("Crate", false);
    box.collision = COLLIDE_BOX;
    box.mass = 2.0f;
    box.position = {nodes[1].x + (nodes[1].x == 0 ? 3.0f : 0.0f), nodes[1].y + 1.0f, nodes[1].z};
    b.Add(box);
    if (random.Unit() < 0.5) b.Add(Marker("SMOKE01", V(last.x + WIDTH, last.y, last.z)));
    std::vector<VEC3> corners;
    for (const NODE& n : nodes) corners.push_back(V(n.x, n.y, n.z));
    AddCourseObjects(b, theme, level, corners, WIDTH, seed);
    return b.Write(true);
}

} // namespace

void WriteLevels(OUTPUT& out)
{
    char name[64];
    for (int t = 0; t < CAREER_THEMES; ++t)
        for (int l = 0; l < 6; ++l) {
            std::snprintf(name, sizeof name, "Levels\\Theme%02d\\Theme%02d%c.3df", t + 1, t + 1, 'a' + l);
            out.Put(name, Course(t, l, nullptr));
        }
}

// The attract run rolls along the first career course: 52-byte samples
// (time, then the ball's matrix by columns: M[0..3][0], M[0..3][1],
// M[0..3][2]) at ten a second, then a sample whose time is FLT_MAX.
void WriteRecordedRun(OUTPUT& out)
{
    std::vector<NODE> path;
    Course(0, 0, &path);
    constexpr int SAMPLES = 1300;
    std::vector<uint8_t> bytes;
    auto put = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(bits >> (8 * k)));
    };
    // Even speed along the corner points, start to goal.
    std::vector<float> at = {0};
    for (size_t i = 1; i < path.size(); ++i)
        at.push_back(at.back() + std::hypot(path[i].x - path[i - 1].x, path[i].z - path[i - 1].z));
    for (int n = 0; n < SAMPLES; ++n) {
        float d = at.back() * float(n) / float(SAMPLES - 1);
        size_t i = 1;
        while (i + 1 < at.size() && at[i] < d) ++i;
        float f = at[i] > at[i - 1] ? (d - at[i - 1]) / (at[i] - at[i - 1]) : 0;
        float x = path[i - 1].x + (path[i].x - path[i - 1].x) * f, y = path[i - 1].y + (path[i].y - path[i - 1].y) * f,
              z = path[i - 1].z + (path[i].z - path[i - 1].z) * f;
        float spin = d; // one radian per unit rolled by a ball of radius 1
        float c = std::cos(spin), s = std::sin(spin);
        put(float(n) * 0.1f);
        // Rolling about x: rows (1,0,0), (0,c,s), (0,−s,c), then the position.
        const float m[4][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}, {x, y + 1, z}};
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 4; ++row) put(m[row][col]);
    }
    put(3.40282347e38f);
    for (int k = 0; k < 12; ++k) put(0);
    out.Put("Levels\\rec.bin", bytes);
}

} // namespace content

namespace content {

// The lowest corner of a career course.
float CourseLowest(int theme, int level)
{
    std::vector<NODE> path;
    Course(theme, level, &path);
    float lowest = 0;
    for (const NODE& n : path) lowest = std::min(lowest, n.y);
    return lowest;
}

// One special per career course, floating over its second corner.
std::vector<std::array<float, 3>> SpecialPositions(int theme, int level)
{
    std::vector<NODE> path;
    Course(theme, level, &path);
    const NODE& n = path[std::min<size_t>(1, path.size() - 1)];
    return {{n.x, n.y + 1.5f, n.z}};
}

} // namespace content
