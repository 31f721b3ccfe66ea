/*
 * Builds model banks in two stages. MESH_BUILDER's shape methods all reduce to triangles in one
 * list, which Entity sorts by material into an indexed mesh with bounds and, on request, a
 * collision tree. BANK_BUILDER then gathers textures, materials and entities, and Write turns them
 * into bytes. The stages are tied together by indices: Texture returns the number Material takes,
 * and Material returns the number the shape methods take, so they are called in that order. Corner
 * order matters throughout, since flat faces get their normals from it.
 */
#include "Geometry.h"

#include "Content.h"
#include "fixtures/RawDeflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace content {
namespace {

VEC3 Sub(VEC3 a, VEC3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
VEC3 Cross(VEC3 a, VEC3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
using VERTEX = std::array<float, 8>; // position, normal, texture coordinates

// A zero-length vector, such as the normal of a triangle with no area, becomes straight up, so no
// NaN reaches the mesh.
VEC3 Unit(VEC3 a)
{
    float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return l > 0 ? VEC3{a[0] / l, a[1] / l, a[2] / l} : VEC3{0, 1, 0};
}

} // namespace

// Stores corners only; own stays false, which tells Entity to work out a flat normal and planar
// texture coordinates.
void MESH_BUILDER::Triangle(int material, VEC3 a, VEC3 b, VEC3 c)
{
    triangles.push_back({material, {a, b, c}});
}

void MESH_BUILDER::Triangle(int material, const VEC3 corner[3], const VEC3 normal[3], const float uv[3][2])
{
    TRIANGLE t{material, {corner[0], corner[1], corner[2]}};
    // Makes Entity use the values copied below instead of deriving them from the face.
    t.own = true;
    for (int k = 0; k < 3; ++k) {
        t.normal[k] = normal[k];
        t.uv[k][0] = uv[k][0];
        t.uv[k][1] = uv[k][1];
    }
    triangles.push_back(t);
}

// Splits along the a-c diagonal, keeping the winding of the outline in both halves. The corners
// should lie in one plane, or the halves get different normals.
void MESH_BUILDER::Quad(int material, VEC3 a, VEC3 b, VEC3 c, VEC3 d)
{
    Triangle(material, a, b, c);
    Triangle(material, a, c, d);
}

// Each face is wound so that its cross product points out of the box. This relies on l being below
// h on every axis; swapping one axis would turn the faces inwards.
void MESH_BUILDER::Box(int material, VEC3 l, VEC3 h)
{
    Quad(material, {l[0], h[1], l[2]}, {l[0], h[1], h[2]}, {h[0], h[1], h[2]}, {h[0], h[1], l[2]}); // top
    Quad(material, {l[0], l[1], l[2]}, {h[0], l[1], l[2]}, {h[0], l[1], h[2]}, {l[0], l[1], h[2]}); // bottom
    Quad(material, {l[0], l[1], l[2]}, {l[0], h[1], l[2]}, {h[0], h[1], l[2]}, {h[0], l[1], l[2]}); // -z
    Quad(material, {l[0], l[1], h[2]}, {h[0], l[1], h[2]}, {h[0], h[1], h[2]}, {l[0], h[1], h[2]}); // +z
    Quad(material, {l[0], l[1], l[2]}, {l[0], l[1], h[2]}, {l[0], h[1], h[2]}, {l[0], h[1], l[2]}); // -x
    Quad(material, {h[0], l[1], l[2]}, {h[0], h[1], l[2]}, {h[0], h[1], h[2]}, {h[0], l[1], h[2]}); // +x
}

void MESH_BUILDER::Sphere(int material, VEC3 c, float r, int rows, int columns, bool smooth)
{
    // Row 0 is the top pole and row `rows` the bottom one. On a unit sphere the normal is also the
    // offset from the centre, so point reuses it.
    auto normal = [&](int i, int j) {
        double theta = std::numbers::pi * i / rows, phi = 2 * std::numbers::pi * j / columns;
        return VEC3{float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)), float(std::sin(theta) * std::sin(phi))};
    };
    auto point = [&](int i, int j) {
        VEC3 n = normal(i, j);
        return VEC3{c[0] + r * n[0], c[1] + r * n[1], c[2] + r * n[2]};
    };
    auto add = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        if (!smooth) {
            Triangle(material, point(i0, j0), point(i1, j1), point(i2, j2));
            return;
        }
        const VEC3 corner[3] = {point(i0, j0), point(i1, j1), point(i2, j2)};
        const VEC3 normals[3] = {normal(i0, j0), normal(i1, j1), normal(i2, j2)};
        // At the seam j reaches columns, giving u = 1 rather than 0, so the last column does not
        // run the texture backwards across its whole width.
        const float uv[3][2] = {{float(j0) / float(columns), float(i0) / float(rows)},
                                {float(j1) / float(columns), float(i1) / float(rows)},
                                {float(j2) / float(columns), float(i2) / float(rows)}};
        Triangle(material, corner, normals, uv);
    };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // At each pole one edge of the quad shrinks to a point, so the triangle on that edge
            // is skipped. With 8 rows and 12 columns this leaves 192 - 24 = 168 triangles.
            if (i > 0) add(i, j, i, j + 1, i + 1, j + 1);
            if (i < rows - 1) add(i, j, i + 1, j + 1, i + 1, j);
        }
}

// Sweeps a six-sided tube round the circle. The radius runs to the middle of the tube, so the ring
// reaches out to radius + thickness. Its quads go through the plain Triangle, so it is faceted.
void MESH_BUILDER::Ring(int material, VEC3 c, float radius, float thickness, int segments, bool across)
{
    const int around = 6;
    auto point = [&](int s, int k) {
        double a = 2 * std::numbers::pi * s / segments, b = 2 * std::numbers::pi * k / around;
        double rr = radius + thickness * std::cos(b);
        float x = float(rr * std::cos(a)), y = float(rr * std::sin(a)), z = float(thickness * std::sin(b));
        // A quarter turn about y, (x, z) to (z, −x), keeps the faces outwards.
        return across ? VEC3{c[0] + z, c[1] + y, c[2] - x} : VEC3{c[0] + x, c[1] + y, c[2] + z};
    };
    for (int s = 0; s < segments; ++s)
        for (int k = 0; k < around; ++k) Quad(material, point(s, k), point(s + 1, k), point(s + 1, k + 1), point(s, k + 1));
}

// Leaves the gathered triangles unchanged, so it can be called more than once, for example with
// and without a tree.
fixtures::BANK_ENTITY MESH_BUILDER::Entity(const std::string& name, bool collide) const
{
    using namespace fixtures;
    BANK_ENTITY entity;
    entity.name = name;
    entity.type = BANK_OBJECT;
    BANK_MESH& mesh = entity.mesh;
    mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL | BANK_FVF_TEX1;
    // The bounds start inside out so that the first corner sets both ends.
    VEC3 low = {1e9f, 1e9f, 1e9f}, high = {-1e9f, -1e9f, -1e9f};
    // The map visits materials in ascending index, which fixes the order of the sub-meshes
    // whatever order the shapes were added in. The pointers stay valid because nothing is added to
    // triangles meanwhile.
    std::map<int, std::vector<const TRIANGLE*>> byMaterial;
    for (const TRIANGLE& t : triangles) byMaterial[t.material].push_back(&t);
    for (const auto& [material, list] : byMaterial) {
        BANK_SUBMESH sub;
        sub.kind = 0;
        sub.material = uint32_t(material);
        // The count is cast to 16 bits, so one material may hold at most 21845 triangles (65535
        // indices).
        sub.indexCount = uint16_t(list.size() * 3);
        // Corners equal in every value are stored once, so a smooth sphere or
        // a flat floor's shared edges cost one vertex each to transform. Kept
        // within the part of one material, whose vertices stay together.
        std::map<VERTEX, uint16_t> stored;
        auto add = [&](const VERTEX& v) {
            // The next free vertex number is offered as the index before the vertex is added. If
            // an equal vertex is already stored, try_emplace keeps its number and only an index is
            // written.
            auto [at, added] = stored.try_emplace(v, uint16_t(mesh.VertexCount()));
            if (added) mesh.AddVertex({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
            mesh.indices.push_back(at->second);
        };
        for (const TRIANGLE* t : list) {
            // The corner order decides which way this normal points: counter-clockwise corners
            // give one facing the viewer.
            VEC3 face = Unit(Cross(Sub(t->corner[1], t->corner[0]), Sub(t->corner[2], t->corner[0])));
            for (int k = 0; k < 3; ++k) {
                const VEC3& p = t->corner[k];
                if (t->own) {
                    const VEC3& n = t->normal[k];
                    add({p[0], p[1], p[2], n[0], n[1], n[2], t->uv[k][0], t->uv[k][1]});
                } else {
                    const VEC3& n = face;
                    // Planar texture coordinates along the face's main plane.
                    float u = std::abs(n[1]) > 0.7f ? p[0] : p[0] + p[1];
                    float v = std::abs(n[1]) > 0.7f ? p[2] : p[2] + p[1];
                    // Faces looking mainly along x take z and y, since x hardly varies across
                    // them. A floor uses x and z instead: with uvScale 0.25, the point x = 8, z =
                    // 4 maps to (2, 1).
                    if (std::abs(n[0]) > 0.7f) { u = p[2]; v = p[1]; }
                    add({p[0], p[1], p[2], n[0], n[1], n[2], u * uvScale, v * uvScale});
                }
                for (size_t axis = 0; axis < 3; ++axis) {
                    low[axis] = std::min(low[axis], p[axis]);
                    high[axis] = std::max(high[axis], p[axis]);
                }
            }
        }
        mesh.subMeshes.push_back(sub);
    }
    entity.boxMin = low;
    entity.boxMax = high;
    // The box's corners, which the draw tests against the view: without
    // them every corner is the entity's origin, and a floor whose origin has
    // left the view is not drawn at all. Bottom face then top, each from
    // (min x, max z) round to (min x, min z).
    entity.hasCorners = true;
    for (int k = 0; k < 8; ++k) {
        // For k = 5 this gives the top, max x, max z corner; k % 4 walks the same way round on
        // both faces.
        bool top = k >= 4, maxX = k % 4 == 1 || k % 4 == 2, maxZ = k % 4 < 2;
        entity.corners[size_t(k)] = {maxX ? high[0] : low[0], top ? high[1] : low[1], maxZ ? high[2] : low[2]};
    }
    entity.centre = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    // Half the box's diagonal, so the sphere round the centre holds the whole box: sides 6, 2 and
    // 3 give sqrt(9 + 1 + 2.25) = 3.5.
    VEC3 half = Sub(high, entity.centre);
    entity.radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    // Built last, because it needs the finished vertices and indices of every sub-mesh.
    if (collide) entity.tree = MeshTree(mesh, 32);
    return entity;
}

// The root has to be entity 0 before anything else is added, because Add updates entities[0] as
// the parent.
BANK_BUILDER::BANK_BUILDER(bool sceneRoot) : sceneRoot(sceneRoot)
{
    if (!sceneRoot) return;
    fixtures::BANK_ENTITY root;
    root.name = "Scene";
    root.type = fixtures::BANK_BONE;
    bank.entities.push_back(root);
}

int BANK_BUILDER::Material(const std::string& name, uint32_t colour, int texture, uint32_t friction, uint32_t bounce)
{
    fixtures::BANK_MATERIAL m;
    m.name = name;
    m.colour = colour;
    m.friction = friction;
    m.bounce = bounce;
    // A negative texture leaves the material without a stage, so it has its colour alone.
    if (texture >= 0) m.stages.push_back({0, texture, {}});
    bank.materials.push_back(m);
    return int(bank.materials.size()) - 1;
}

int BANK_BUILDER::Texture(fixtures::BANK_TEXTURE texture)
{
    bank.textures.push_back(std::move(texture));
    return int(bank.textures.size()) - 1;
}

// Links entities by position: children must directly follow their parent. After a lone scene root,
// an entity with two children gets index 1, the children 2 and 3, and its subtreeCount is 3. Any
// child list already in the entity is replaced, and each child counts as a leaf.
int BANK_BUILDER::Add(fixtures::BANK_ENTITY entity, std::vector<fixtures::BANK_ENTITY> children)
{
    int index = int(bank.entities.size());
    entity.subtreeCount = uint32_t(1 + children.size());
    entity.children.clear();
    for (size_t k = 0; k < children.size(); ++k) entity.children.push_back(index + 1 + int(k));
    bank.entities.push_back(entity);
    for (fixtures::BANK_ENTITY& child : children) {
        child.subtreeCount = 1;
        bank.entities.push_back(std::move(child));
    }
    if (sceneRoot) {
        bank.entities[0].children.push_back(index);
        // The root's subtree is the entire bank, so its count is refreshed on every call; in that
        // example it becomes 4.
        bank.entities[0].subtreeCount = uint32_t(bank.entities.size());
    }
    return index;
}

std::vector<uint8_t> BANK_BUILDER::Write(bool packed) const
{
    fixtures::BANK_PACKING packing;
    packing.packed = packed;
    if (packed) packing.deflate = [](const std::vector<uint8_t>& b) { return fixtures::RawDeflate(b, 6); };
    return fixtures::WriteModelBank(bank, packing);
}

// The seed alone drives the noise, so the same arguments give the same texture.
fixtures::BANK_TEXTURE NoiseTexture(int size, uint32_t argb, uint64_t seed, bool checker)
{
    RANDOM random(seed);
    fixtures::RGBA_IMAGE image = fixtures::RGBA_IMAGE::Filled(size, size, argb);
    if (checker)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (((x * 4 / size) + (y * 4 / size)) % 2) image.At(x, y) = Mix(argb, 0xFF000000, 0.25);
    AddNoise(image, random, 0.12, std::max(2, size / 8));
    fixtures::BANK_TEXTURE texture;
    texture.format = 2;
    texture.width = uint32_t(size);
    texture.height = uint32_t(size);
    std::vector<uint8_t> bytes;
    for (uint32_t p : image.pixels)
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(p >> (8 * k)));
    texture.frameData = {bytes};
    return texture;
}

} // namespace content
