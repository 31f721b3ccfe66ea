#pragma once
// Meshes built from code for the model banks: triangles gathered per
// material, turned into a mesh entity with one triangle-list sub-mesh per
// material, its bounds and, for floors, its collision tree.
#include "fixtures/ModelBank.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace content {

using VEC3 = std::array<float, 3>;

class MESH_BUILDER {
public:
    // A triangle (counter-clockwise seen from the front) in material m.
    void Triangle(int material, VEC3 a, VEC3 b, VEC3 c);
    // A quad a b c d (in order round its edge) as two triangles.
    void Quad(int material, VEC3 a, VEC3 b, VEC3 c, VEC3 d);
    // An axis-aligned box between the corners, every face outwards.
    void Box(int material, VEC3 low, VEC3 high);
    // A triangle with its own normals and texture coordinates per corner.
    void Triangle(int material, const VEC3 corner[3], const VEC3 normal[3], const float uv[3][2]);
    // A sphere of rows × columns quads round the centre; smooth: normals
    // from the centre and texture coordinates wrapped round it (u round the
    // equator, v from top to bottom), else faceted and planar.
    void Sphere(int material, VEC3 centre, float radius, int rows, int columns, bool smooth = false);
    // A ring (a torus) round the centre, in the x-y plane, or turned a
    // quarter about y into the y-z plane when across is set.
    void Ring(int material, VEC3 centre, float radius, float thickness, int segments, bool across = false);
    bool Empty() const { return triangles.empty(); }
    // Planar texture coordinates are the position times this.
    float uvScale = 0.25f;

    // An object entity with this mesh (position, normal, one texture set),
    // its bounding box and radius; with a tree when collide is set.
    fixtures::BANK_ENTITY Entity(const std::string& name, bool collide) const;

private:
    struct TRIANGLE {
        int material;
        VEC3 corner[3];
        bool own = false; // normals and texture coordinates below, not planar
        VEC3 normal[3] = {};
        float uv[3][2] = {};
    };
    std::vector<TRIANGLE> triangles;
};

// A bank whose entity 0 is a bone holding every later root entity as its
// child, the layout a scene is built from.
class BANK_BUILDER {
public:
    // Without a scene root, the first entity added is the bank's entity 0.
    explicit BANK_BUILDER(bool sceneRoot = true);
    int Material(const std::string& name, uint32_t colour, int texture = -1, uint32_t friction = 3,
                 uint32_t bounce = 2);
    int Texture(fixtures::BANK_TEXTURE texture);
    // Adds a top-level entity with its children (given as whole entities,
    // placed right after it); returns its index.
    int Add(fixtures::BANK_ENTITY entity, std::vector<fixtures::BANK_ENTITY> children = {});
    std::vector<uint8_t> Write(bool packed) const;
    fixtures::MODEL_BANK bank;

private:
    bool sceneRoot;
};

// A noisy square texture of one hue, for surfaces.
fixtures::BANK_TEXTURE NoiseTexture(int size, uint32_t argb, uint64_t seed, bool checker);

} // namespace content
