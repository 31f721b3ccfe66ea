// XOrb bowling's content: the pin ("Game\\bpin.3df") and the twelve lanes
// ("Levels\\Theme11\\Theme11a.3df" to "...l.3df"), each with its "START" and
// its "PINS" marker, and the lanes' out-of-play height in the settings.
//
// The game racks the pins from the "PINS" marker along the lane's own
// direction (one of four, by lane), so each lane is built along that
// direction: a long flat lane with rails, a pin deck, and a pit behind it
// that drops below the out-of-play height.
#include "Content.h"
#include "Geometry.h"
#include "Themes.h"

#include "game/settings/SettingsKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_MESH = 1, COLLIDE_CYLINDER = 5;
constexpr uint32_t STATIC = 0x20;
constexpr int LANES = 12;

// The pin: a turned shape 4 high and 1.4 across at its belly, its origin
// half way up (the game stands it there), its collision a cylinder of the
// same size. The game gives it its mass and lowers its centre of mass.
constexpr float PIN_HEIGHT = 4.0f;
constexpr float PIN_DIAMETER = 1.4f;
constexpr float PIN_MASS = 8.0f;
constexpr int PIN_SIDES = 12;

// The lane, in its own frame: x across, z along from the start.
constexpr float LANE_WIDTH = 18.0f;
constexpr float RAIL_HEIGHT = 1.5f, RAIL_WIDTH = 0.8f;
constexpr float RUN_UP = 8.0f;     // behind the start
constexpr float DECK_DEPTH = 16.0f; // past the head pin: the rack is 9.6 deep
constexpr float PIT_DEPTH = 14.0f;  // the drop behind the deck
constexpr float OUT_FLOOR = -20.0f;
// Below this a pin or the ball is out of play: well under the lane, well
// above the out floor.
constexpr float LIMIT_HEIGHT = -6.0f;

// Where each lane's rows run (the rack layout of the lane), as the unit
// direction along the lane in world x and z.
struct DIRECTION {
    float x, z;
};
const DIRECTION LaneDirection[LANES] = {
    {1, 0}, {0, -1}, {-1, 0}, {-1, 0}, {0, 1}, {-1, 0}, {-1, 0}, {0, -1}, {1, 0}, {1, 0}, {0, 1}, {0, -1},
};

// The bowling hall's look (sky, sun, surfaces) for every lane.
constexpr int HALL_THEME = 10;
constexpr uint32_t RECEIVES_SHADOWS = 0x4;
constexpr int WOOD_GRADE = 1, DECK_GRADE = 3, RAIL_GRADE = 2;

// The lane's boards: maple strips running along the lane, polished (the
// slippery grade's friction), eight across a texture that repeats every
// four units.
constexpr int BOARD_TEXTURE_SIZE = 64;
constexpr int BOARDS_ACROSS = 8;
constexpr uint32_t MAPLE = 0xFFE0B47C, DECK_MAPLE = 0xFFEED2A8;
constexpr double BOARD_TONE = 0.10, GRAIN = 0.05, SEAM = -0.35, GLOSS = 0.12;

uint32_t Shade(uint32_t c, double amount)
{
    return amount >= 0 ? Mix(c, 0xFFFFFFFF, amount) : Mix(c, 0xFF000000, -amount);
}

// The boards run along the texture's v (alongZ) or its u: the planar
// mapping of a floor takes u from world x and v from world z.
fixtures::BANK_TEXTURE LaneBoards(bool alongZ, uint32_t colour, uint64_t seed)
{
    const int size = BOARD_TEXTURE_SIZE, width = size / BOARDS_ACROSS;
    RANDOM random(seed);
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(size, size, colour);
    AddNoise(image, random, 0.03, 2);
    double tone[BOARDS_ACROSS];
    for (double& t : tone) t = random.Range(-BOARD_TONE, BOARD_TONE);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int across = alongZ ? x : y, along = alongZ ? y : x;
            const int board = across / width, inBoard = across % width;
            double s = tone[board] + GRAIN * std::sin(along * 0.2 + board * 1.7 + std::sin(inBoard * 1.3) * 1.5);
            if (inBoard == 0) s = SEAM;
            else if (inBoard == 1) s += GLOSS;
            image.At(x, y) = Shade(image.At(x, y), s);
        }
    return TextureOf(image);
}

BANK_ENTITY Marker(const std::string& name, VEC3 at, float yaw = 0)
{
    BANK_ENTITY e;
    e.name = name;
    e.type = fixtures::BANK_BONE;
    e.position = at;
    e.rotation = {0, yaw, 0};
    return e;
}

// The pin's outline: (height from the foot, radius), foot to crown.
const float PinProfile[][2] = {
    {0.00f, 0.45f}, {0.50f, 0.62f}, {1.20f, 0.70f}, {1.90f, 0.58f}, {2.60f, 0.34f},
    {3.00f, 0.30f}, {3.40f, 0.36f}, {3.75f, 0.32f}, {3.95f, 0.16f}, {4.00f, 0.00f},
};
constexpr float BAND_FROM = 2.55f, BAND_TO = 3.05f;

std::vector<uint8_t> Pin()
{
    BANK_BUILDER b(false);
    const int white = b.Material("Pin", 0xFFF8F8F0, -1, 3, 3);
    const int red = b.Material("PinBand", 0xFFE02020, -1, 3, 3);
    MESH_BUILDER m;
    const int rings = int(sizeof PinProfile / sizeof PinProfile[0]);
    const float base = -PIN_HEIGHT / 2;
    for (int r = 0; r + 1 < rings; ++r) {
        const float y0 = PinProfile[r][0], r0 = PinProfile[r][1];
        const float y1 = PinProfile[r + 1][0], r1 = PinProfile[r + 1][1];
        const float mid = (y0 + y1) / 2;
        const int material = mid > BAND_FROM && mid < BAND_TO ? red : white;
        for (int s = 0; s < PIN_SIDES; ++s) {
            const double a0 = 2 * M_PI * s / PIN_SIDES, a1 = 2 * M_PI * (s + 1) / PIN_SIDES;
            auto at = [&](float radius, float y, double a) {
                return VEC3{radius * float(std::cos(a)), base + y, radius * float(std::sin(a))};
            };
            m.Quad(material, at(r0, y0, a0), at(r0, y0, a1), at(r1, y1, a1), at(r1, y1, a0));
        }
    }
    // The foot.
    for (int s = 0; s < PIN_SIDES; ++s) {
        const double a0 = 2 * M_PI * s / PIN_SIDES, a1 = 2 * M_PI * (s + 1) / PIN_SIDES;
        const float r0 = PinProfile[0][1];
        m.Triangle(white, {0, base, 0}, {r0 * float(std::cos(a0)), base, r0 * float(std::sin(a0))},
                   {r0 * float(std::cos(a1)), base, r0 * float(std::sin(a1))});
    }
    BANK_ENTITY pin = m.Entity("bpin", false);
    pin.collision = COLLIDE_CYLINDER;
    pin.mass = PIN_MASS;
    pin.boxMin = {-PIN_DIAMETER / 2, -PIN_HEIGHT / 2, -PIN_DIAMETER / 2};
    pin.boxMax = {PIN_DIAMETER / 2, PIN_HEIGHT / 2, PIN_DIAMETER / 2};
    b.Add(pin);
    return b.Write(false);
}

// A lane's geometry in its own frame, turned into the world by its direction.
class LANE_FRAME {
public:
    explicit LANE_FRAME(DIRECTION d) : d(d) {}
    // Local (across, up, along) to world.
    VEC3 World(float across, float up, float along) const
    {
        // Across is the along direction turned a quarter to the right.
        return {along * d.x + across * d.z, up, along * d.z - across * d.x};
    }
    void Box(MESH_BUILDER& m, int material, VEC3 low, VEC3 high) const
    {
        VEC3 a = World(low[0], low[1], low[2]), b = World(high[0], high[1], high[2]);
        m.Box(material, {std::min(a[0], b[0]), low[1], std::min(a[2], b[2])},
              {std::max(a[0], b[0]), high[1], std::max(a[2], b[2])});
    }
    // The turn that faces a start down the lane.
    float Yaw() const { return float(std::atan2(d.x, d.z)); }

private:
    DIRECTION d;
};

BANK_ENTITY Floor(const MESH_BUILDER& m, const char* name)
{
    BANK_ENTITY e = m.Entity(name, true);
    e.collision = COLLIDE_MESH;
    e.flags |= STATIC | RECEIVES_SHADOWS;
    return e;
}

std::vector<uint8_t> Lane(int lane)
{
    const LANE_FRAME frame(LaneDirection[lane]);
    const float length = 60.0f + 4.0f * float(lane);
    const float half = LANE_WIDTH / 2;
    const float deckEnd = length + DECK_DEPTH;

    const uint64_t seed = 0xB0 + uint64_t(lane);
    const THEME_LOOK& look = ThemeLook(HALL_THEME);
    const bool alongZ = LaneDirection[lane].z != 0;
    BANK_BUILDER b;
    const int wood =
        b.Material("LaneWood", 0xFFFFFFFF, b.Texture(LaneBoards(alongZ, MAPLE, seed)), WOOD_GRADE, 1);
    const int deck =
        b.Material("PinDeck", 0xFFFFFFFF, b.Texture(LaneBoards(alongZ, DECK_MAPLE, seed + 2)), DECK_GRADE, 1);
    const int rail = b.Material("Rail", look.rail, b.Texture(SurfaceTexture(RAIL_GRADE, look.rail, seed + 1)),
                                RAIL_GRADE, 3);
    const int pit = b.Material("Pit", 0xFF202020, -1, 3, 0);
    const int out = GroundMaterial(b, HALL_THEME, "OUT_", 3, 0);
    b.Add(SunLight(HALL_THEME));
    b.Add(SkyEntity(b, HALL_THEME));

    MESH_BUILDER floor;
    frame.Box(floor, wood, {-half, -1, -RUN_UP}, {half, 0, length - 4});
    frame.Box(floor, deck, {-half, -1, length - 4}, {half, 0, deckEnd});
    for (float side : {-1.0f, 1.0f}) {
        const float inner = side * half, outer = side * (half + RAIL_WIDTH);
        frame.Box(floor, rail, {std::min(inner, outer), -1, -RUN_UP}, {std::max(inner, outer), RAIL_HEIGHT, deckEnd});
    }
    // The back wall behind the start.
    frame.Box(floor, rail, {-half, -1, -RUN_UP - RAIL_WIDTH}, {half, RAIL_HEIGHT, -RUN_UP});
    // The pit: a floor well below the out-of-play height, and its back wall.
    frame.Box(floor, pit, {-half - RAIL_WIDTH, LIMIT_HEIGHT - 4, deckEnd},
              {half + RAIL_WIDTH, LIMIT_HEIGHT - 3, deckEnd + PIT_DEPTH});
    frame.Box(floor, pit, {-half - RAIL_WIDTH, LIMIT_HEIGHT - 3, deckEnd + PIT_DEPTH},
              {half + RAIL_WIDTH, 8, deckEnd + PIT_DEPTH + 1});
    b.Add(Floor(floor, "Lane"));

    MESH_BUILDER catchFloor;
    catchFloor.uvScale = 1.0f / 16;
    VEC3 a = frame.World(-60, OUT_FLOOR, -60), c = frame.World(60, OUT_FLOOR, deckEnd + 60);
    const float x0 = std::min(a[0], c[0]), x1 = std::max(a[0], c[0]);
    const float z0 = std::min(a[2], c[2]), z1 = std::max(a[2], c[2]);
    catchFloor.Quad(out, {x0, OUT_FLOOR, z0}, {x0, OUT_FLOOR, z1}, {x1, OUT_FLOOR, z1}, {x1, OUT_FLOOR, z0});
    BANK_ENTITY catchEntity = catchFloor.Entity("OUT_AREA", true);
    catchEntity.collision = COLLIDE_MESH;
    catchEntity.flags |= STATIC;
    b.Add(catchEntity);
    SCENERY_SITE site{{x0 + 60, 0, z0 + 60}, {x1 - 60, 0, z1 - 60}, OUT_FLOOR, {}};
    AddScenery(b, HALL_THEME, site, seed);

    b.Add(Marker("START", frame.World(0, 0.5f, 0), frame.Yaw()));
    b.Add(Marker("PINS", frame.World(0, 0, length), frame.Yaw()));
    return b.Write(true);
}

} // namespace

void WriteBowling(OUTPUT& out)
{
    out.Put("Game\\bpin.3df", Pin());
    char name[64];
    for (int lane = 0; lane < LANES; ++lane) {
        std::snprintf(name, sizeof name, "Levels\\Theme11\\Theme11%c.3df", 'a' + lane);
        out.Put(name, Lane(lane));
    }
}

void SetBowlingLaneSettings(std::vector<SETTINGS_SECTION>& sections)
{
    char limit[32];
    std::snprintf(limit, sizeof limit, "%f", double(LIMIT_HEIGHT));
    for (SETTINGS_SECTION& section : sections) {
        if (section.name.rfind("Theme11", 0) != 0) continue;
        for (auto& key : section.keys)
            if (key.first == "ObjectLimitHeight") key.second = limit;
    }
}

} // namespace content
