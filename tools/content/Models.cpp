// The model banks outside the levels (the XOrb's own are in Xorb.cpp): the
// goal and gate models, pickups, the ball game's props and the menu
// characters.
#include "Content.h"
#include "Geometry.h"
#include "Themes.h"

#include <cmath>

#include <cstdio>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_MESH = 1;
constexpr uint32_t STATIC = 0x20, NO_PUSH = 0x40;

BANK_ENTITY Solid(BANK_ENTITY entity, int collision, float mass, uint32_t flags = 0)
{
    entity.collision = collision;
    entity.mass = mass;
    entity.flags |= flags;
    return entity;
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
    out.Put("Chars\\Chars.3df", MenuCharacters());
    out.Put("Game\\Goal.3df", Goal());
    out.Put("Game\\Pickups.3df", Pickups());
}

} // namespace content
