// The playable levels, built from code and a seed per theme and level:
// career courses (themes 1 to 8, levels a to f); the arenas are
// Arenas.cpp's and the bowling lanes Bowling.cpp's. A course is a chain of
// floor pieces from "START" through numbered gates to a "GOAL", with rails,
// ramps, pickups and an "OUT_" catch floor beneath. Along the way the
// course has its special surfaces and objects, more of them on the later
// levels of a theme: speed and brake strips, a bump strip, magnetic rails,
// a charge pad, bumpers on its bends, a jump with a sucking fan before it,
// and a portal carrying the ball over a gap to a destination further on.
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
// A rail stands well over the ball's middle (its radius is 1): a ball that
// grips and climbs the rail's face, as a rolling ball driven into it does,
// is turned back by the face above its middle instead of rolling over.
constexpr float RAIL_HEIGHT = 1.6f;
constexpr int CAREER_THEMES = 8;
// A bump strip throws the ball up this hard.
constexpr int BUMP_STRENGTH = 6;
// A jump: the road breaks off half way along a straight at least this long
// and goes on this far below, past a gap this long. The rails of the
// approach stop short of the lip, so at the lip a ball touches nothing but
// its edge and cannot be held there.
constexpr float JUMP_DROP = 3.0f, JUMP_GAP = 3.0f, JUMP_MIN_RUN = 40.0f, JUMP_RAIL_SHORT = 1.5f;
// The sucking fan before a jump: its strength, its zone reaching this far
// back up the approach from its start this far out over the gap (so a ball
// on the lip's edge is still pulled over).
constexpr int SUCK_STRENGTH = 5;
constexpr float SUCK_LENGTH = 18.0f, SUCK_PAST_LIP = 2.0f;
// How far before the lip the sucking fan's housing stands.
constexpr float SUCK_HOUSING_BACK = 2.5f;
// The portal's pad: its half width and its height over the corner square.
// The ball is drawn in within 0.6 of the pad's radius and carried on once
// it touches the pad that near the middle.
constexpr float PORTAL_PAD = 4.0f, PORTAL_PAD_HEIGHT = 0.3f;
const char* const PORTAL_DESTINATION = "TELE_ON";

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
    // The surfaces the ball's contacts act on, each by its name's prefix.
    int speedStrip, brake, bump, magnet, charge, bumper, portalRing;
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

// Diagonal bands of two colours, for the strips and pads that act on the
// ball.
fixtures::BANK_TEXTURE StripeTexture(uint32_t a, uint32_t c)
{
    constexpr int SIZE = 32;
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(SIZE, SIZE, a);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            if ((x + y) % (SIZE / 2) < SIZE / 4) image.At(x, y) = c;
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
    s.speedStrip = b.Material("SPEEDSTRIP", 0xFFFFFFFF, b.Texture(SpeedTexture()), 3, 1);
    s.brake = b.Material("BRAKESTRIP", 0xFFFFFFFF, b.Texture(StripeTexture(0xFFC02018, 0xFFF0F0F0)), 5, 1);
    s.bump = b.Material("BUMP" + std::to_string(BUMP_STRENGTH), 0xFFFFFFFF,
                        b.Texture(StripeTexture(0xFFE0A010, 0xFF303030)), 3, 2);
    s.magnet = b.Material("MAG_RAIL", 0xFF8090C0, b.Texture(SurfaceTexture(2, 0xFF6070D0, seed + 2)), 2, 0);
    s.charge = b.Material("CHARGE", 0xFFFFFFFF, b.Texture(StripeTexture(0xFF20C040, 0xFFB0FFB0)), 3, 1);
    s.bumper = b.Material("BUMPER", 0xFFFFFFFF, b.Texture(StripeTexture(0xFFE02080, 0xFFFFE0F0)), 3, 6);
    s.portalRing = b.Material("PortalRing", 0xFFB080FF, b.Texture(NoiseTexture(16, 0xFFB080FF, seed + 3, false)), 3, 2);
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

// What a piece between two corners is.
enum PIECE_KIND { PIECE_ROAD, PIECE_GAP, PIECE_JUMP };

// A band across a piece along z in another material, from and to as
// fractions of the piece's sloping top.
struct STRIP {
    int material = -1;
    float from = 0, to = 0;
};

// The top of a piece along z from (z0, y0) to (z1, y1), its underside one
// below, and a strip across it when given.
void Deck(MESH_BUILDER& m, int material, float x, float z0, float y0, float z1, float y1, STRIP strip = {})
{
    float h = WIDTH / 2;
    auto at = [&](float u) { return std::pair<float, float>{z0 + (z1 - z0) * u, y0 + (y1 - y0) * u}; };
    std::vector<std::pair<float, int>> bands = {{0.0f, material}};
    if (strip.material >= 0) bands = {{0.0f, material}, {strip.from, strip.material}, {strip.to, material}};
    for (size_t k = 0; k < bands.size(); ++k) {
        auto [za, ya] = at(bands[k].first);
        auto [zb, yb] = at(k + 1 < bands.size() ? bands[k + 1].first : 1.0f);
        m.Quad(bands[k].second, V(x - h, ya, za), V(x - h, yb, zb), V(x + h, yb, zb), V(x + h, ya, za));
    }
    m.Quad(material, V(x - h, y0 - 1, z0), V(x + h, y0 - 1, z0), V(x + h, y1 - 1, z1), V(x - h, y1 - 1, z1));
}

// The rails on both long sides of a stretch along z: closed bars, every
// face outwards and both ends capped, so a ball is held on the road by the
// inner face and never gets into a bar or caught under its end.
void Rails(MESH_BUILDER& m, int rail, float x, float z0, float y0, float z1, float y1)
{
    float h = WIDTH / 2;
    for (float side : {-h, h}) {
        float x0 = side < 0 ? x - h - RAIL * 0.5f : x + h, x1 = x0 + RAIL * 0.5f;
        float t0 = y0 + RAIL_HEIGHT, t1 = y1 + RAIL_HEIGHT;
        m.Quad(rail, V(x0, y0, z0), V(x0, y1, z1), V(x0, t1, z1), V(x0, t0, z0)); // -x
        m.Quad(rail, V(x1, y0, z0), V(x1, t0, z0), V(x1, t1, z1), V(x1, y1, z1)); // +x
        m.Quad(rail, V(x0, t0, z0), V(x0, t1, z1), V(x1, t1, z1), V(x1, t0, z0)); // top
        m.Quad(rail, V(x0, y0, z0), V(x1, y0, z0), V(x1, y1, z1), V(x0, y1, z1)); // bottom
        m.Quad(rail, V(x0, y0, z0), V(x0, t0, z0), V(x1, t0, z0), V(x1, y0, z0)); // -z end
        m.Quad(rail, V(x0, y1, z1), V(x1, y1, z1), V(x1, t1, z1), V(x0, t1, z1)); // +z end
    }
}

// The end face of a deck across z, one deep: facing +z at the lip of a
// jump, -z at the front of its landing.
void EndFace(MESH_BUILDER& m, int material, float x, float z, float y, bool facingPlusZ)
{
    float h = WIDTH / 2;
    if (facingPlusZ) m.Quad(material, V(x - h, y, z), V(x - h, y - 1, z), V(x + h, y - 1, z), V(x + h, y, z));
    else m.Quad(material, V(x - h, y, z), V(x + h, y, z), V(x + h, y - 1, z), V(x - h, y - 1, z));
}

// The height of the top of a piece along z at a fraction u of its top
// (from the end of one corner square to the start of the next). A jump
// breaks off half way and goes on JUMP_DROP lower past its gap; b is the
// corner after the drop.
float TopY(NODE a, NODE b, PIECE_KIND kind, float u)
{
    if (kind != PIECE_JUMP) return a.y + (b.y - a.y) * u;
    float y = a.y + (b.y + JUMP_DROP - a.y) * u;
    return u > 0.5f ? y - JUMP_DROP : y;
}
float TopZ(NODE a, NODE b, float u)
{
    float z0 = a.z + WIDTH / 2, z1 = b.z - WIDTH / 2;
    return z0 + (z1 - z0) * u;
}
// The fraction of a jump's top where its landing begins.
float LandingU(NODE a, NODE b) { return 0.5f + JUMP_GAP / (b.z - a.z - WIDTH); }

// A floor piece from a to b (one axis), the width across, its top sloping
// from a's height to b's, and rails on both long sides.
void Piece(MESH_BUILDER& m, int rail, int material, NODE a, NODE b, PIECE_KIND kind, STRIP strip)
{
    float h = WIDTH / 2;
    bool alongZ = a.x == b.x;
    if (alongZ && kind == PIECE_JUMP) {
        // Pieces along z always run towards +z.
        float z0 = TopZ(a, b, 0), zl = TopZ(a, b, 0.5f), yl = TopY(a, b, kind, 0.5f);
        float u = LandingU(a, b), zg = TopZ(a, b, u), yg = TopY(a, b, kind, u), z1 = TopZ(a, b, 1);
        float ur = 0.5f - JUMP_RAIL_SHORT / (z1 - z0);
        Deck(m, material, a.x, z0, a.y, zl, yl);
        Rails(m, rail, a.x, z0, a.y, TopZ(a, b, ur), TopY(a, b, kind, ur));
        EndFace(m, material, a.x, zl, yl, true);
        Deck(m, material, a.x, zg, yg, z1, b.y);
        Rails(m, rail, a.x, zg, yg, z1, b.y);
        EndFace(m, material, a.x, zg, yg, false);
    } else if (alongZ) {
        float z0 = std::min(a.z, b.z) + h, z1 = std::max(a.z, b.z) - h;
        float y0 = a.z < b.z ? a.y : b.y, y1 = a.z < b.z ? b.y : a.y;
        Deck(m, material, a.x, z0, y0, z1, y1, strip);
        Rails(m, rail, a.x, z0, y0, z1, y1);
    } else {
        float x0 = std::min(a.x, b.x) + h, x1 = std::max(a.x, b.x) - h;
        m.Box(material, V(x0, a.y - 1, a.z - h), V(x1, a.y, a.z + h));
        m.Box(rail, V(x0, a.y, a.z - h - RAIL * 0.5f), V(x1, a.y + RAIL_HEIGHT, a.z - h));
        m.Box(rail, V(x0, a.y, a.z + h), V(x1, a.y + RAIL_HEIGHT, a.z + h + RAIL * 0.5f));
    }
}

// The square at a corner, railed on the sides the course does not pass;
// the rail on side bumperSide (when given) is a bumper.
void Corner(MESH_BUILDER& m, const SURFACES& s, int material, NODE n, int in, int out, int bumperSide)
{
    // Sides: 0 −x, 1 +x, 2 −z, 3 +z.
    float h = WIDTH / 2;
    m.Box(material, V(n.x - h, n.y - 1, n.z - h), V(n.x + h, n.y, n.z + h));
    for (int side = 0; side < 4; ++side) {
        if (side == in || side == out) continue;
        float r = RAIL * 0.5f;
        VEC3 low = side == 0 ? V(n.x - h - r, n.y, n.z - h) : side == 1 ? V(n.x + h, n.y, n.z - h)
                 : side == 2 ? V(n.x - h, n.y, n.z - h - r) : V(n.x - h, n.y, n.z + h);
        VEC3 high = side < 2 ? V(low[0] + r, n.y + RAIL_HEIGHT, n.z + h) : V(n.x + h, n.y + RAIL_HEIGHT, low[2] + r);
        m.Box(side == bumperSide ? s.bumper : s.rail, low, high);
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

// Where a course has its special surfaces and objects. Pieces are numbered
// by the corner they start from.
struct COURSE_PLAN {
    std::vector<PIECE_KIND> kind;
    std::vector<STRIP> strip;
    std::vector<int> rail;        // the rail material of each piece
    std::vector<int> bumperSide;  // per corner, -1 none
    int charge = -1;              // the corner that is a charge pad
    int portal = -1;              // the piece the portal carries the ball over
    int jump = -1;
};

bool AlongZ(const std::vector<NODE>& nodes, size_t i) { return nodes[i].x == nodes[i + 1].x; }
float Run(const std::vector<NODE>& nodes, size_t i)
{
    return std::abs(nodes[i + 1].x - nodes[i].x) + std::abs(nodes[i + 1].z - nodes[i].z);
}

// The level's share of the special surfaces and objects, placed where they
// play well: the first level of a theme gets the gentle ones, the later
// ones portals, jumps and bumpers. A jump lowers the course after it.
COURSE_PLAN Plan(int level, std::vector<NODE>& nodes, const std::vector<int>& material, const SURFACES& s)
{
    size_t pieces = nodes.size() - 1;
    COURSE_PLAN plan;
    plan.kind.assign(pieces, PIECE_ROAD);
    plan.strip.assign(pieces, STRIP{});
    plan.rail.assign(pieces, s.rail);
    plan.bumperSide.assign(nodes.size(), -1);
    auto wants = [level](std::initializer_list<int> levels) {
        return std::find(levels.begin(), levels.end(), level) != levels.end();
    };
    // A road piece along z that is still plain, not the opening one.
    auto plain = [&](size_t i) {
        return i > 0 && AlongZ(nodes, i) && plan.kind[i] == PIECE_ROAD && plan.strip[i].material < 0 &&
               material[i] != s.speed;
    };

    // The portal: a sideways run left out, its start corner a dead end
    // with the portal, its far corner the destination, so no gate is passed by.
    if (wants({2, 4, 5}))
        for (size_t k = 2; k + 2 < nodes.size(); ++k)
            if (!AlongZ(nodes, k)) {
                plan.kind[k] = PIECE_GAP;
                plan.portal = int(k);
                break;
            }
    // The jump on the longest straight along z away from the portal.
    if (wants({3, 5})) {
        float best = JUMP_MIN_RUN - 1;
        for (size_t i = 1; i < pieces; ++i)
            if (plain(i) && Run(nodes, i) > best && int(i) + 1 != plan.portal && int(i) != plan.portal + 1) {
                best = Run(nodes, i);
                plan.jump = int(i);
            }
        if (plan.jump >= 0) {
            plan.kind[size_t(plan.jump)] = PIECE_JUMP;
            for (size_t j = size_t(plan.jump) + 1; j < nodes.size(); ++j) nodes[j].y -= JUMP_DROP;
        }
    }
    // A brake strip at the top of the steepest descent.
    if (wants({1, 3, 5})) {
        float steepest = 0;
        int at = -1;
        for (size_t i = 1; i < pieces; ++i)
            if (plain(i) && (nodes[i].y - nodes[i + 1].y) / Run(nodes, i) > steepest) {
                steepest = (nodes[i].y - nodes[i + 1].y) / Run(nodes, i);
                at = int(i);
            }
        if (at >= 0) plan.strip[size_t(at)] = {s.brake, 0.04f, 0.14f};
    }
    auto firstPlain = [&](size_t from) {
        for (size_t i = from; i < pieces; ++i)
            if (plain(i)) return int(i);
        for (size_t i = 1; i < from && i < pieces; ++i)
            if (plain(i)) return int(i);
        return -1;
    };
    if (wants({0, 2, 4}))
        if (int i = firstPlain(1); i >= 0) plan.strip[size_t(i)] = {s.speedStrip, 0.45f, 0.6f};
    if (wants({1, 4}))
        if (int i = firstPlain(pieces / 2); i >= 0) plan.strip[size_t(i)] = {s.bump, 0.5f, 0.56f};
    // Magnetic rails along the longest straight that is not the jump.
    if (wants({1, 3, 5})) {
        int at = -1;
        for (size_t i = 1; i < pieces; ++i)
            if (AlongZ(nodes, i) && plan.kind[i] == PIECE_ROAD && (at < 0 || Run(nodes, i) > Run(nodes, size_t(at))))
                at = int(i);
        if (at >= 0) plan.rail[size_t(at)] = s.magnet;
    }
    auto portalCorner = [&](size_t c) {
        return plan.portal >= 0 && (c == size_t(plan.portal) || c == size_t(plan.portal) + 1);
    };
    // Bumpers on the bends: the wall behind the turn throws the ball out
    // along the way on.
    if (wants({2, 4, 5}))
        for (size_t c = 1; c + 1 < nodes.size(); ++c) {
            int in = SideTowards(nodes[c], nodes[c - 1]), out = SideTowards(nodes[c], nodes[c + 1]);
            if (in != Opposite(out) && !portalCorner(c)) plan.bumperSide[c] = Opposite(out);
        }
    if (wants({0, 3, 5}))
        for (size_t c = nodes.size() / 2; c + 1 < nodes.size(); ++c)
            if (!portalCorner(c)) {
                plan.charge = int(c);
                break;
            }
    return plan;
}

// The portal on the corner square at n: a pad whose surface names the
// destination the ball is carried to, and a hoop over it, open along z.
void AddPortal(BANK_BUILDER& b, const SURFACES& s, NODE n, const std::string& destination)
{
    int pad = b.Material(destination, 0xFFFFFFFF, b.Texture(StripeTexture(0xFF6020C0, 0xFFD0B0FF)), 3, 1);
    MESH_BUILDER m;
    m.Box(pad, V(-PORTAL_PAD, -0.5f, -PORTAL_PAD), V(PORTAL_PAD, PORTAL_PAD_HEIGHT, PORTAL_PAD));
    BANK_ENTITY portal = m.Entity("PORTAL", true);
    portal.collision = COLLIDE_MESH;
    portal.flags |= STATIC;
    portal.position = {n.x, n.y, n.z};
    b.Add(portal);
    MESH_BUILDER hoop;
    hoop.Ring(s.portalRing, V(0, PORTAL_PAD + 0.3f, 0), PORTAL_PAD, 0.35f, 20);
    BANK_ENTITY arch = hoop.Entity("Arch", false);
    arch.position = {n.x, n.y, n.z};
    b.Add(arch);
}

std::vector<uint8_t> Course(int theme, int level, std::vector<NODE>* path)
{
    uint64_t seed = 0xC0 + uint64_t(theme) * 97 + uint64_t(level) * 13;
    RANDOM random(seed);
    BANK_BUILDER b;
    SURFACES s = Surfaces(b, theme, seed);
    AddSkyAndSun(b, theme);
    std::vector<NODE> nodes = CourseNodes(random, 5 + level + random.Int(0, 2));
    std::vector<int> material;
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        material.push_back(random.Unit() < 0.15 ? s.speed : s.road[random.Int(2, 5)]);
    COURSE_PLAN plan = Plan(level, nodes, material, s);
    if (path) *path = nodes;

    MESH_BUILDER floor;
    float lowest = 0;
    VEC3 low = {0, 0, 0}, high = {0, 0, 0};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NODE& n = nodes[i];
        int in = i > 0 ? SideTowards(n, nodes[i - 1]) : 2;
        int out = i + 1 < nodes.size() ? SideTowards(n, nodes[i + 1]) : -1;
        if (plan.portal >= 0 && i == size_t(plan.portal)) out = -1;
        if (plan.portal >= 0 && i == size_t(plan.portal) + 1) in = -1;
        int grade = theme == 6 ? 1 : theme == 4 ? 5 : 3;
        Corner(floor, s, int(i) == plan.charge ? s.charge : s.road[grade], n, in, out, plan.bumperSide[i]);
        if (i + 1 < nodes.size() && plan.kind[i] != PIECE_GAP)
            Piece(floor, plan.rail[i], material[i], n, nodes[i + 1], plan.kind[i], plan.strip[i]);
        lowest = std::min(lowest, n.y);
        low = {std::min(low[0], n.x), 0, std::min(low[2], n.z)};
        high = {std::max(high[0], n.x), 0, std::max(high[2], n.z)};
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

    // Gates half way along each piece (on a jump's landing), numbered in
    // course order; pickups between them; the goal on the last corner.
    int gate = 0;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        if (plan.kind[i] == PIECE_GAP) continue;
        NODE a = nodes[i], c = nodes[i + 1];
        NODE mid = {(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
        NODE q = {(a.x * 3 + c.x) / 4, (a.y * 3 + c.y) / 4 + 1, (a.z * 3 + c.z) / 4};
        if (plan.kind[i] == PIECE_JUMP) {
            float u = (LandingU(a, c) + 1) / 2;
            mid = {a.x, TopY(a, c, PIECE_JUMP, u), TopZ(a, c, u)};
            q = {a.x, TopY(a, c, PIECE_JUMP, 0.25f) + 1, TopZ(a, c, 0.25f)};
        }
        // The gate faces along the course, so a ball put back at it after a
        // fall looks on towards the next one: yaw 0 looks along +z, a
        // quarter turn along +x, the other quarter along -x.
        float yaw = a.x == c.x ? 0.0f : c.x > a.x ? float(M_PI / 2) : float(-M_PI / 2);
        char name[16];
        std::snprintf(name, sizeof name, "GATE%02d", ++gate);
        b.Add(Marker(name, V(mid.x, mid.y, mid.z), yaw));
        const char* kinds[] = {"CASH", "CASH", "TIME", "CASH", "POWER", "SPEED"};
        b.Add(Marker(kinds[random.Int(0, 5)], V(q.x, q.y, q.z)));
    }
    const NODE& last = nodes.back();
    b.Add(Marker("GOAL", V(last.x, last.y, last.z)));

    if (plan.portal >= 0) {
        // The destination faces on along the straight after it (+z).
        const NODE& to = nodes[size_t(plan.portal) + 1];
        AddPortal(b, s, nodes[size_t(plan.portal)], PORTAL_DESTINATION);
        b.Add(Marker(PORTAL_DESTINATION, V(to.x, to.y + 1.5f, to.z)));
    }
    if (plan.jump >= 0) {
        // The fan sits just past the lip facing back up the approach, so its
        // pull carries the ball on over the gap.
        const NODE& a = nodes[size_t(plan.jump)];
        const NODE& c = nodes[size_t(plan.jump) + 1];
        char name[16];
        std::snprintf(name, sizeof name, "SUCK_%d_%d", SUCK_STRENGTH, int(SUCK_LENGTH));
        b.Add(Marker(name, V(a.x, TopY(a, c, PIECE_JUMP, 0.5f) + 1, TopZ(a, c, 0.5f) + SUCK_PAST_LIP), float(M_PI)));
        // Its housing beside the approach a little before the lip.
        float u = 0.5f - SUCK_HOUSING_BACK / (TopZ(a, c, 1) - TopZ(a, c, 0));
        AddFanHousing(b, V(a.x, TopY(a, c, PIECE_JUMP, u), TopZ(a, c, u)), float(M_PI), false, WIDTH);
    }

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
    std::vector<bool> plainRuns;
    for (PIECE_KIND k : plan.kind) plainRuns.push_back(k == PIECE_ROAD);
    AddCourseObjects(b, theme, level, corners, plainRuns, WIDTH, seed);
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
