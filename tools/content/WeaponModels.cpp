// The weapon models of split-screen play ("Game\\Weapons.3df"): each
// projectile with its own shape and colour, so a shot tells its weapon at a
// glance, and the two ring sets that circle a ball.
#include "Content.h"
#include "Geometry.h"

namespace content {
namespace {

using fixtures::BANK_ENTITY;

constexpr int COLLIDE_SPHERE = 2, COLLIDE_BOX = 3;
constexpr float PROJECTILE_MASS = 0.5f;
constexpr float PROJECTILE_RADIUS = 0.35f;

BANK_ENTITY Projectile(const MESH_BUILDER& m, const char* name, int collision)
{
    BANK_ENTITY e = m.Entity(name, false);
    e.collision = collision;
    e.mass = PROJECTILE_MASS;
    return e;
}

std::vector<uint8_t> Weapons()
{
    BANK_BUILDER b(false);
    int metal = b.Material("WeaponMetal", 0xFFA0A0B0);
    int emp = b.Material("WeaponEmp", 0xFF40A0FF);
    int rocket = b.Material("WeaponRocket", 0xFFE03020);
    int flame = b.Material("WeaponFlame", 0xFFFFC040);
    int disc = b.Material("WeaponDisc", 0xFFFFE060);
    int mine = b.Material("WeaponMine", 0xFFD02060);
    int energy = b.Material("WeaponEnergy", 0xFFB0FF40);
    int deform = b.Material("WeaponDeform", 0xFFB040FF);
    int matter = b.Material("WeaponMatter", 0xFF30D090);
    int shield = b.Material("WeaponShield", 0xC040FFFF);
    int repel = b.Material("WeaponRepel", 0xC0FF9030);

    {   // A blue orb in two crossed rings.
        MESH_BUILDER m;
        m.Sphere(emp, {0, 0, 0}, 0.3f, 5, 8);
        m.Ring(emp, {0, 0, 0}, 0.5f, 0.05f, 12);
        m.Ring(emp, {0, 0, 0}, 0.5f, 0.05f, 12, true);
        BANK_ENTITY e = Projectile(m, "EMP", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    {   // A red body along +z with a grey nose cone and fins and a flame.
        MESH_BUILDER m;
        m.Box(rocket, {-0.15f, -0.15f, -0.6f}, {0.15f, 0.15f, 0.4f});
        m.Triangle(metal, {-0.15f, -0.15f, 0.4f}, {0.15f, -0.15f, 0.4f}, {0, 0, 0.75f});
        m.Triangle(metal, {0.15f, 0.15f, 0.4f}, {-0.15f, 0.15f, 0.4f}, {0, 0, 0.75f});
        m.Triangle(metal, {0.15f, -0.15f, 0.4f}, {0.15f, 0.15f, 0.4f}, {0, 0, 0.75f});
        m.Triangle(metal, {-0.15f, 0.15f, 0.4f}, {-0.15f, -0.15f, 0.4f}, {0, 0, 0.75f});
        m.Box(metal, {-0.4f, -0.02f, -0.6f}, {0.4f, 0.02f, -0.35f});
        m.Box(metal, {-0.02f, -0.4f, -0.6f}, {0.02f, 0.4f, -0.35f});
        m.Box(flame, {-0.1f, -0.1f, -0.8f}, {0.1f, 0.1f, -0.6f});
        BANK_ENTITY e = Projectile(m, "Rocket", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    {   // A flat golden disc with a bright rim.
        MESH_BUILDER m;
        m.Box(disc, {-0.35f, -0.05f, -0.35f}, {0.35f, 0.05f, 0.35f});
        m.Ring(flame, {0, 0, 0}, 0.45f, 0.06f, 16, true);
        BANK_ENTITY e = Projectile(m, "DeathDisc", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    {   // A low crimson box with a grey cap: it lies on the ground as a box.
        MESH_BUILDER m;
        m.Box(mine, {-0.5f, -0.2f, -0.5f}, {0.5f, 0.2f, 0.5f});
        m.Box(metal, {-0.2f, 0.2f, -0.2f}, {0.2f, 0.35f, 0.2f});
        BANK_ENTITY e = Projectile(m, "Mine", COLLIDE_BOX);
        e.boxMin = {-0.5f, -0.2f, -0.5f};
        e.boxMax = {0.5f, 0.2f, 0.5f};
        b.Add(e);
    }
    {   // A lime-green crackling ball.
        MESH_BUILDER m;
        m.Sphere(energy, {0, 0, 0}, 0.35f, 5, 8);
        m.Ring(flame, {0, 0, 0}, 0.42f, 0.04f, 12);
        BANK_ENTITY e = Projectile(m, "energycharge", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    {   // A purple ball bristling with spikes.
        MESH_BUILDER m;
        m.Sphere(deform, {0, 0, 0}, 0.28f, 4, 8);
        m.Box(deform, {-0.5f, -0.06f, -0.06f}, {0.5f, 0.06f, 0.06f});
        m.Box(deform, {-0.06f, -0.5f, -0.06f}, {0.06f, 0.5f, 0.06f});
        m.Box(deform, {-0.06f, -0.06f, -0.5f}, {0.06f, 0.06f, 0.5f});
        BANK_ENTITY e = Projectile(m, "DeformCharge", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    {   // A teal grenade with a grey band and pin.
        MESH_BUILDER m;
        m.Sphere(matter, {0, 0, 0}, 0.33f, 5, 8);
        m.Ring(metal, {0, 0, 0}, 0.34f, 0.05f, 12, true);
        m.Box(metal, {-0.05f, 0.3f, -0.05f}, {0.05f, 0.45f, 0.05f});
        BANK_ENTITY e = Projectile(m, "MatterGrenade", COLLIDE_SPHERE);
        e.radius = PROJECTILE_RADIUS;
        b.Add(e);
    }
    // The rings round a ball: cyan for the shield, orange for the repel.
    for (const auto& rings : {std::make_pair("ShieldRings", shield), std::make_pair("RepelRings", repel)}) {
        MESH_BUILDER m;
        m.Ring(rings.second, {0, 0, 0}, 1.7f, 0.08f, 24);
        m.Ring(rings.second, {0, 0, 0}, 1.5f, 0.08f, 24, true);
        m.Ring(rings.second, {0, 0, 0}, 1.35f, 0.06f, 24);
        b.Add(m.Entity(rings.first, false));
    }
    return b.Write(false);
}

} // namespace

void WriteWeaponModels(OUTPUT& out)
{
    out.Put("Game\\Weapons.3df", Weapons());
}

} // namespace content
