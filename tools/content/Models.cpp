// The model banks outside the levels: the balls and their ring and ghost,
// the goal and gate models, pickups, the ball game's props and the menu
// characters.
#include "Content.h"
#include "Geometry.h"
#include "Themes.h"

#include <cmath>

#include <cstdio>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_MESH = 1, COLLIDE_SPHERE = 2, COLLIDE_BOX = 3;
constexpr uint32_t STATIC = 0x20, NO_PUSH = 0x40;
constexpr float BALL_RADIUS = 1.0f;

BANK_ENTITY Solid(BANK_ENTITY entity, int collision, float mass, uint32_t flags = 0)
{
    entity.collision = collision;
    entity.mass = mass;
    entity.flags |= flags;
    return entity;
}

// The shell's skin, wrapped round the ball (u round the equator, v from
// pole to pole): the ball's colour in panels between light seams, a broad
// band round the middle and darker caps, so that its rolling shows.
fixtures::BANK_TEXTURE ShellTexture(uint32_t tint)
{
    constexpr int W = 128, H = 64;
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(W, H, tint);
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

// Ball stages over the skin: the environment reflected, then the theme's
// highlight (both mapped by the surface's facing).
constexpr uint32_t STAGE_SPHERE_MAP = 0x1, STAGE_ENVIRONMENT_MAP = 0x4, STAGE_SPECULAR_MAP = 0x8;
constexpr int BALL_ROWS = 20, BALL_COLUMNS = 32, PART_ROWS = 8, PART_COLUMNS = 12;

// A ball: the shell is the root (a sphere body of positive mass), with four
// numbered pieces in the part materials the customising screens skin.
std::vector<uint8_t> Ball(int variant, bool ghost)
{
    BANK_BUILDER b(false);
    uint32_t tint = Argb(255, 90 + variant * 11 % 160, 120 + variant * 37 % 130, 200 - variant * 13 % 150);
    int tex = b.Texture(ShellTexture(tint));
    int shell = b.Material("Shell", ghost ? 0x80FFFFFF : 0xFFFFFFFF, tex, 4, 3);
    if (!ghost) {
        auto& stages = b.bank.materials[size_t(shell)].stages;
        stages.push_back({STAGE_SPHERE_MAP | STAGE_ENVIRONMENT_MAP, -1, {}});
        stages.push_back({STAGE_SPHERE_MAP | STAGE_SPECULAR_MAP, -1, {}});
    }
    int body = b.Material("Bodywork", tint, -1, 4, 3);
    int hatch = b.Material("Hatch", 0xFFC0C0C0);
    int trim = b.Material("Trim", 0xFF404040);
    int light = b.Material("Light", 0xFFFFFFC0);
    MESH_BUILDER m;
    m.Sphere(shell, {0, 0, 0}, BALL_RADIUS, BALL_ROWS, BALL_COLUMNS, true);
    BANK_ENTITY root = Solid(m.Entity(ghost ? "XorbRep" : "XorbShell", false), COLLIDE_SPHERE, 1.0f);
    root.radius = BALL_RADIUS;
    std::vector<BANK_ENTITY> pieces;
    const int materials[4] = {body, hatch, trim, light};
    for (int k = 0; k < 4; ++k) {
        MESH_BUILDER p;
        // Studs just standing out of the shell.
        float x = k % 2 ? 0.5f : -0.5f, z = k / 2 ? 0.5f : -0.5f;
        p.Sphere(materials[k], {x, 0.42f, z}, 0.22f, PART_ROWS, PART_COLUMNS, true);
        char name[16];
        std::snprintf(name, sizeof name, "Part%02d", k + 1);
        pieces.push_back(p.Entity(name, false));
    }
    b.Add(root, pieces);
    return b.Write(false);
}

std::vector<uint8_t> Ring()
{
    BANK_BUILDER b(false);
    MESH_BUILDER m;
    m.Ring(b.Material("RingGlow", 0xC060C0FF), {0, 0, 0}, 1.5f, 0.08f, 24);
    b.Add(m.Entity("XorbRing", false));
    return b.Write(false);
}

// Goal pad with its hoops, and the big gate on and off: the gate's surfaces are triggers
// (contacts reported, never pushed back) named "GATE…". Its posts stand on
// the course's rails (10 wide, rails half a unit thick outside that), so a
// ball never rolls through a post, and the field between them, seen from
// both ways, covers the whole width: every ball that passes touches it.
std::vector<uint8_t> Goal()
{
    constexpr float INNER = 5.0f, OUTER = 5.5f, HEIGHT = 5.5f, BAR = 0.4f, DEPTH = 0.25f;
    BANK_BUILDER b(false);
    int goal = b.Material("GOAL", 0xFFFFE040, b.Texture(NoiseTexture(32, 0xFFFFD020, 7, true)), 4, 1);
    int field = b.Material("GATEFIELD", 0x6040C0FF);
    int post = b.Material("GATEPOST", 0xFF2080FF);
    int off = b.Material("GATEOFF", 0xFF606060);
    MESH_BUILDER pad;
    pad.Box(goal, {-3, 0, -3}, {3, 0.1f, 3});
    // Two hoops crossed over the pad: seen from any side, one faces the ball.
    pad.Ring(goal, {0, 3, 0}, 2.5f, 0.15f, 20);
    pad.Ring(goal, {0, 3, 0}, 2.5f, 0.15f, 20, true);
    b.Add(Solid(pad.Entity("GOAL", true), COLLIDE_MESH, 0, STATIC));
    for (int on = 1; on >= 0; --on) {
        MESH_BUILDER gate;
        int frame = on ? post : off;
        gate.Box(frame, {-OUTER, 0, -DEPTH}, {-INNER, HEIGHT, DEPTH});
        gate.Box(frame, {INNER, 0, -DEPTH}, {OUTER, HEIGHT, DEPTH});
        gate.Box(frame, {-OUTER, HEIGHT, -DEPTH}, {OUTER, HEIGHT + BAR, DEPTH});
        if (on) {
            gate.Quad(field, {-INNER, 0, 0}, {-INNER, HEIGHT, 0}, {INNER, HEIGHT, 0}, {INNER, 0, 0});
            gate.Quad(field, {-INNER, 0, 0}, {INNER, 0, 0}, {INNER, HEIGHT, 0}, {-INNER, HEIGHT, 0});
        }
        b.Add(Solid(gate.Entity(on ? "GATEBIG" : "GATEBIGOFF", true), COLLIDE_MESH, 0, STATIC | NO_PUSH));
    }
    return b.Write(false);
}

std::vector<uint8_t> Pickups()
{
    BANK_BUILDER b(false);
    const struct {
        const char* name;
        uint32_t colour;
    } kinds[] = {{"Cash02", 0xFFFFD040}, {"Special02", 0xFFFF40FF}, {"Time02", 0xFF40FF60},
                 {"Power02", 0xFFFF4040}, {"Speed02", 0xFF40C0FF}, {"Weapon02", 0xFFFF8020}};
    for (const auto& k : kinds) {
        MESH_BUILDER m;
        int material = b.Material(std::string(k.name) + "M", k.colour);
        m.Box(material, {-0.5f, 0.2f, -0.5f}, {0.5f, 1.2f, 0.5f});
        m.Ring(material, {0, 0.7f, 0}, 0.8f, 0.06f, 16);
        b.Add(m.Entity(k.name, false));
    }
    return b.Write(false);
}

std::vector<uint8_t> BallStuff()
{
    BANK_BUILDER b(false);
    int ball = b.Material("BigBall", 0xFFFFFFFF, b.Texture(NoiseTexture(32, 0xFFF0F0F0, 11, true)), 3, 4);
    int glow = b.Material("RingGlow", 0xC040FFC0);
    MESH_BUILDER m;
    m.Sphere(ball, {0, 0, 0}, 1.6f, 10, 16);
    BANK_ENTITY e = Solid(m.Entity("Ball", false), COLLIDE_SPHERE, 0.6f);
    e.radius = 1.6f;
    b.Add(e);
    const char* rings[] = {"ShieldRings", "ShieldRings2", "BallRings", "BallRings2", "BallRings3"};
    for (int k = 0; k < 5; ++k) {
        MESH_BUILDER r;
        r.Ring(glow, {0, 0, 0}, 2.0f + 0.3f * k, 0.05f, 24);
        b.Add(r.Entity(rings[k], false));
    }
    return b.Write(false);
}

std::vector<uint8_t> MenuCharacters()
{
    BANK_BUILDER b(false);
    for (int n = 1; n <= 13; ++n) {
        MESH_BUILDER m;
        m.Sphere(b.Material("Char" + std::to_string(n), Argb(255, 60 + n * 14, 200 - n * 9, 120 + n * 8)), {0, 0, 0},
                 1.0f, 8, 12);
        char name[16];
        std::snprintf(name, sizeof name, "Char%02d", n);
        b.Add(m.Entity(name, false));
    }
    return b.Write(false);
}

} // namespace

void WriteModels(OUTPUT& out)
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
    out.Put("Chars\\Chars.3df", MenuCharacters());
    out.Put("Game\\Goal.3df", Goal());
    out.Put("Game\\Pickups.3df", Pickups());
    out.Put("Levels\\Theme09\\ballstuff.3df", BallStuff());
}

} // namespace content
