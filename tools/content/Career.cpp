// The career map's solar system ("Game\\Planets.3df"): seven planet models
// (two themes share Ecos), each a lit sphere with its own banded and spotted
// surface, and the sky box, a sphere seen from inside with a field of stars
// and a faint nebula.
#include "Content.h"
#include "Geometry.h"

#include <cmath>
#include <numbers>
#include <string>

namespace content {
namespace {

using fixtures::BANK_ENTITY;
using fixtures::RGBA_IMAGE;

constexpr uint32_t SKY = 0x10, UNLIT = 0x100;
// The map moves its planets itself: bodies without mass that only block
// the sun's sight line.
constexpr uint32_t STATIC_BODY = 0x20;
constexpr int PLANET_TEXTURE = 64;
constexpr int SKY_TEXTURE = 128;

struct PLANET_LOOK {
    const char* name;
    uint32_t base, band, spot;
    float radius;
};

// Capritos is seen from further away than the others, so it is larger.
constexpr PLANET_LOOK PLANETS[] = {
    {"Capritos", 0xFF3A78C0, 0xFF8CC0E8, 0xFFE8E0B0, 9.0f}, {"Jade", 0xFF3E9A6A, 0xFF9AD8A8, 0xFF206040, 7.0f},
    {"Iridium", 0xFF9098A8, 0xFFD8DCE8, 0xFF505868, 7.0f},  {"Ecos", 0xFF4C8C34, 0xFF2C6CB0, 0xFFE8E8D0, 7.0f},
    {"Hell", 0xFFB02810, 0xFFF08020, 0xFF401008, 7.0f},     {"Heaven", 0xFFD8E0F0, 0xFFFFFFFF, 0xFFA0C0F0, 7.0f},
    {"Mystic", 0xFF6A3CA0, 0xFFC090E0, 0xFF30184C, 7.0f},
};

fixtures::BANK_TEXTURE Texture(const RGBA_IMAGE& image)
{
    fixtures::BANK_TEXTURE texture;
    texture.format = 2;
    texture.width = uint32_t(image.width);
    texture.height = uint32_t(image.height);
    std::vector<uint8_t> bytes;
    for (uint32_t p : image.pixels)
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(p >> (8 * k)));
    texture.frameData = {bytes};
    return texture;
}

// Latitude bands that wave a little, noise, and a few round spots.
RGBA_IMAGE PlanetSurface(const PLANET_LOOK& look, RANDOM& random)
{
    RGBA_IMAGE image = RGBA_IMAGE::Filled(PLANET_TEXTURE, PLANET_TEXTURE, look.base);
    const double phase = random.Range(0, 6.28);
    for (int y = 0; y < PLANET_TEXTURE; ++y)
        for (int x = 0; x < PLANET_TEXTURE; ++x) {
            // Two waves round the planet, so the texture's edges meet.
            const double around = 2 * 2 * std::numbers::pi * x / PLANET_TEXTURE;
            const double wave = std::sin(y * 0.45 + std::sin(around + phase) * 1.3);
            image.At(x, y) = Mix(look.base, look.band, 0.5 + 0.5 * wave > 0.7 ? 0.6 : 0.15 * (wave + 1.0));
        }
    for (int s = 0; s < 6; ++s)
        FillCircle(image, random.Range(6, PLANET_TEXTURE - 6), random.Range(10, PLANET_TEXTURE - 10),
                   random.Range(2.5, 6.0), Mix(look.spot, look.base, 0.2));
    AddNoise(image, random, 0.18, 4);
    return image;
}

RGBA_IMAGE StarField(RANDOM& random)
{
    RGBA_IMAGE image = Gradient(SKY_TEXTURE, SKY_TEXTURE, 0xFF06081A, 0xFF120A24);
    AddNoise(image, random, 0.35, 16); // the nebula's clouds
    for (int n = 0; n < 260; ++n) {
        const int x = random.Int(0, SKY_TEXTURE - 1), y = random.Int(0, SKY_TEXTURE - 1);
        const double bright = random.Range(0.35, 1.0);
        image.At(x, y) = Mix(image.At(x, y), random.Unit() < 0.2 ? 0xFFFFE0B0 : 0xFFE8F0FF, bright);
    }
    return image;
}

std::vector<uint8_t> Planets()
{
    BANK_BUILDER b(false);
    RANDOM random(0xCA2EE2);
    for (const PLANET_LOOK& look : PLANETS) {
        MESH_BUILDER m;
        const int texture = b.Texture(Texture(PlanetSurface(look, random)));
        m.Sphere(b.Material(std::string(look.name) + "M", 0xFFFFFFFF, texture), {0, 0, 0}, look.radius, 16, 24, true);
        BANK_ENTITY planet = m.Entity(look.name, false);
        planet.radius = look.radius; // the sphere's, not its box's
        planet.flags |= STATIC_BODY;
        b.Add(planet);
    }
    // Seen from inside: the sphere's faces point inwards.
    MESH_BUILDER inward;
    inward.Sphere(0, {0, 0, 0}, 1, 12, 18);
    BANK_ENTITY sky = inward.Entity("SKYBOX", false);
    const int skyMaterial = b.Material("Sky", 0xFFFFFFFF, b.Texture(Texture(StarField(random))));
    for (auto& s : sky.mesh.subMeshes) s.material = uint32_t(skyMaterial);
    for (size_t i = 0; i + 2 < sky.mesh.indices.size(); i += 3)
        std::swap(sky.mesh.indices[i + 1], sky.mesh.indices[i + 2]);
    sky.flags |= SKY | UNLIT;
    b.Add(sky);
    return b.Write(false);
}

} // namespace

void WriteCareer(OUTPUT& out)
{
    out.Put("Game\\Planets.3df", Planets());
}

} // namespace content
