// The split-screen arenas, built from code and a seed per level: the
// ball-and-goals game's two (theme 9, levels a and b) with the game ball,
// its ring and the two goal rings, the battle arenas (theme 10, a to f) with
// their weapon pickups, and the ball game's own models ("ballstuff.3df").
// Every arena is a walled square raised well above height 0 (a game ball
// below 0 is put back at its start), with six starts and an out-of-bounds
// floor beneath.
#include "Content.h"
#include "Geometry.h"
#include "Themes.h"

#include <cmath>
#include <cstdio>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_MESH = 1, COLLIDE_SPHERE = 2;
constexpr uint32_t STATIC = 0x20;
constexpr uint32_t RECEIVES_SHADOWS = 0x4;
constexpr int BALL_GAME_THEME = 8, BATTLE_THEME = 9;
constexpr float FLOOR_Y = 20.0f;     // the arena's floor
constexpr float OUT_Y = -10.0f;      // the catch floor far below
constexpr float WALL_HEIGHT = 3.0f;
constexpr float GOAL_INSET = 3.0f;   // the goal markers from the end walls
constexpr float START_LINE = 14.0f;  // the first two starts from the middle
constexpr float GOAL_RING_RADIUS = 4.0f;
constexpr float BALL_RADIUS = 0.5f;
constexpr float BALL_MASS = 1.0f;
constexpr double PI_D = 3.14159265358979323846;

// The lines painted on each mode's floor.
const uint32_t TrimColours[2] = {0xFFFFD040, 0xFFFF6030};
constexpr int FLOOR_GRADE = 3;

VEC3 At(float x, float y, float z) { return {x, y, z}; }

BANK_ENTITY Mark(const std::string& name, VEC3 at, float yaw = 0)
{
    BANK_ENTITY e;
    e.name = name;
    e.type = fixtures::BANK_BONE;
    e.position = at;
    e.rotation = {0, yaw, 0};
    return e;
}

BANK_ENTITY Solid(const MESH_BUILDER& m, const char* name, uint32_t flags = 0)
{
    BANK_ENTITY e = m.Entity(name, true);
    e.collision = COLLIDE_MESH;
    e.flags |= STATIC | flags;
    return e;
}

std::vector<uint8_t> Arena(int theme, int level)
{
    const bool ballGame = theme == BALL_GAME_THEME;
    const THEME_LOOK& look = ThemeLook(theme);
    const uint64_t seed = 0xA0 + uint64_t(theme) * 31 + uint64_t(level);
    RANDOM random(seed);
    BANK_BUILDER b;
    const int floor = b.Material("ArenaFloor", 0xFFFFFFFF, b.Texture(SurfaceTexture(FLOOR_GRADE, look.surface, seed)),
                                 FLOOR_GRADE, 1);
    const int wall = b.Material("ArenaWall", look.rail, b.Texture(SurfaceTexture(2, look.rail, seed + 1)), 2, 3);
    const int trim = b.Material("ArenaTrim", TrimColours[ballGame ? 0 : 1], -1, 2, 3);
    const int out = GroundMaterial(b, theme, "OUT_", 3, 0);
    b.Add(SunLight(theme));
    b.Add(SkyEntity(b, theme));

    const float half = (ballGame ? 30.0f : 32.0f) + 4.0f * float(level);
    const float y = FLOOR_Y;
    MESH_BUILDER m;
    m.Box(floor, At(-half, y - 2, -half), At(half, y, half));
    m.Box(wall, At(-half - 1, y, -half - 1), At(half + 1, y + WALL_HEIGHT, -half));
    m.Box(wall, At(-half - 1, y, half), At(half + 1, y + WALL_HEIGHT, half + 1));
    m.Box(wall, At(-half - 1, y, -half), At(-half, y + WALL_HEIGHT, half));
    m.Box(wall, At(half, y, -half), At(half + 1, y + WALL_HEIGHT, half));
    // A bright line across the middle and round the edges of the floor.
    m.Box(trim, At(-half, y, -0.25f), At(half, y + 0.02f, 0.25f));
    if (ballGame) {
        // The goal areas: a band in front of each end wall.
        for (float side : {-1.0f, 1.0f}) {
            const float z0 = side * (half - 2 * GOAL_INSET), z1 = side * (half - 2 * GOAL_INSET + 0.5f);
            m.Box(trim, At(-half, y, std::fmin(z0, z1)), At(half, y + 0.02f, std::fmax(z0, z1)));
        }
    } else {
        // Low mounds to roll over, clear of the starts' circle.
        for (int k = 0; k < 4; ++k) {
            const float x = float(random.Range(-half / 3, half / 3)), z = float(random.Range(-half / 3, half / 3));
            m.Box(wall, At(x - 3, y, z - 3), At(x + 3, y + 0.6f, z + 3));
        }
    }
    b.Add(Solid(m, "Arena", RECEIVES_SHADOWS));

    MESH_BUILDER catchFloor;
    const float far = half + 80.0f;
    catchFloor.Quad(out, At(-far, OUT_Y, -far), At(-far, OUT_Y, far), At(far, OUT_Y, far), At(far, OUT_Y, -far));
    b.Add(Solid(catchFloor, "OUT_AREA"));
    AddScenery(b, theme, {At(-half, y, -half), At(half, y, half), OUT_Y, {At(0, y - 2, 0)}}, seed);

    // Starts 0 and 1 face each other across the middle, each with its own
    // goal ring beyond the ball; 2 to 5 stand round a circle.
    const float startY = y + 0.5f;
    b.Add(Mark("START", At(0, startY, START_LINE), float(PI_D)));
    b.Add(Mark("START", At(0, startY, -START_LINE), 0.0f));
    for (int k = 0; k < 4; ++k) {
        const double a = PI_D / 4 + PI_D / 2 * k;
        const float x = float(std::cos(a)) * half * 0.6f, z = float(std::sin(a)) * half * 0.6f;
        b.Add(Mark("START", At(x, startY, z), float(std::atan2(-x, -z))));
    }
    if (ballGame) {
        b.Add(Mark("GAMEBALL", At(0, y + 2, 0)));
        b.Add(Mark("BallRing", At(0, y + 2, 0)));
        // Goal 0 (player 0's) at the far end from start 0, goal 1 behind it.
        b.Add(Mark("XBGOAL1", At(0, y + 1, -half + GOAL_INSET)));
        b.Add(Mark("XBGOAL2", At(0, y + 1, half - GOAL_INSET), float(PI_D)));
    } else {
        for (int k = 0; k < 4; ++k)
            b.Add(Mark("WEAPON", At(k % 2 ? 8.0f : -8.0f, y + 1, k / 2 ? 8.0f : -8.0f)));
    }
    return b.Write(true);
}

// The game ball, its owner's ring in three colours and the two goal rings.
std::vector<uint8_t> BallStuff()
{
    BANK_BUILDER b(false);
    const int ball = b.Material("BigBall", 0xFFFFFFFF, b.Texture(NoiseTexture(32, 0xFFF0F0F0, 11, true)), 3, 4);
    MESH_BUILDER m;
    m.Sphere(ball, {0, 0, 0}, BALL_RADIUS, 10, 16);
    BANK_ENTITY e = m.Entity("Ball", false);
    e.collision = COLLIDE_SPHERE;
    e.mass = BALL_MASS;
    e.radius = BALL_RADIUS;
    b.Add(e);
    const struct {
        const char* name;
        uint32_t colour;
        float radius;
    } rings[] = {
        {"ShieldRings", 0xE04080FF, GOAL_RING_RADIUS},        // goal 0: player 0's blue
        {"ShieldRings2", 0xE0FF5040, GOAL_RING_RADIUS},       // goal 1: player 1's red
        {"BallRings", 0xC04080FF, BALL_RADIUS + 0.4f},        // carried by player 0
        {"BallRings2", 0xC0FF5040, BALL_RADIUS + 0.4f},       // carried by player 1
        {"BallRings3", 0xC0F0F0F0, BALL_RADIUS + 0.4f},       // free
    };
    for (const auto& ring : rings) {
        MESH_BUILDER r;
        const int glow = b.Material(std::string(ring.name) + "Glow", ring.colour);
        const float thickness = ring.radius > 1.0f ? 0.25f : 0.06f;
        r.Ring(glow, {0, 0, 0}, ring.radius, thickness, 32);
        r.Ring(glow, {0, 0, 0}, ring.radius * 0.92f, thickness * 0.5f, 32, true);
        b.Add(r.Entity(ring.name, false));
    }
    return b.Write(false);
}

} // namespace

void WriteArenas(OUTPUT& out)
{
    char name[64];
    for (int t = BALL_GAME_THEME; t <= BATTLE_THEME; ++t)
        for (int l = 0; l < 6; ++l) {
            std::snprintf(name, sizeof name, "Levels\\Theme%02d\\Theme%02d%c.3df", t + 1, t + 1, 'a' + l);
            out.Put(name, Arena(t, l));
        }
    out.Put("Levels\\Theme09\\ballstuff.3df", BallStuff());
}

} // namespace content
