// Read-only questions asked of the world between steps: which bodies a
// sphere touches, what a segment hits, and which triangles of a mesh
// instance lie within a sphere. None makes contacts, joints or reports.
#include "core/Memory.h"
#include "physics/OdeConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int MaxContactsPerBody = 10;

// A temporary geom in no space, destroyed on every way out.
struct QUERY_GEOM {
    dGeomID geom;
    ~QUERY_GEOM() { dGeomDestroy(geom); }
};

// Ascending by key; equal keys keep their order of finding.
void SortByKey(ARRAY<PHYSICS_HIT*>& hits)
{
    for (int i = 0; i < hits.count - 1; ++i)
        for (int j = i + 1; j < hits.count; ++j)
            if (hits[j]->key < hits[i]->key) std::swap(hits[i], hits[j]);
}

// keyOf turns a contact position into the sort key.
template <typename KEY>
void Collect(const SPARSE_ARRAY<PHYSICS_OBJECT*>& objects, dGeomID query, bool trimeshOnly,
             ARRAY<PHYSICS_HIT*>& hits, KEY keyOf)
{
    dContactGeom contacts[MaxContactsPerBody];
    for (int i = 0; i < objects.count; ++i) {
        PHYSICS_OBJECT* object = objects[i];
        if (!object) continue;
        for (int b = 0; b < object->bodies.count; ++b) {
            PHYSICS_BODY* body = object->bodies[b];
            if (trimeshOnly && !body->IsMesh()) continue;
            int n = dCollide(query, body->transform, MaxContactsPerBody, contacts, sizeof(dContactGeom));
            for (int c = 0; c < n; ++c) {
                const dContactGeom& contact = contacts[c];
                auto* hit = new PHYSICS_HIT;
                hit->position = ode::ToVector(contact.pos);
                hit->normal = ode::ToVector(contact.normal);
                hit->key = keyOf(hit->position);
                hit->material = body->TriangleMaterial(contact.side2);
                hit->instance = object->instance;
                hit->depth = ode::Float(contact.depth);
                hit->geom1 = contact.g1;
                hit->geom2 = contact.g2;
                hits.Add(hit);
            }
        }
    }
    SortByKey(hits);
}

} // namespace

bool PHYSICS_WORLD::SphereQuery(const VECTOR& centre, float radius, ARRAY<PHYSICS_HIT*>& hits, bool trimeshOnly)
{
    hits.Clear();
    if (!world) return false;
    QUERY_GEOM sphere{dCreateSphere(nullptr, ode::Real(radius))};
    dGeomSetPosition(sphere.geom, ode::Real(centre.x), ode::Real(centre.y), ode::Real(centre.z));
    Collect(objects, sphere.geom, trimeshOnly, hits,
            [&](const VECTOR& at) { return (at - centre).Length() / radius; });
    return hits.count > 0;
}

bool PHYSICS_WORLD::RayQuery(const VECTOR& start, const VECTOR& end, ARRAY<PHYSICS_HIT*>& hits, bool trimeshOnly)
{
    hits.Clear();
    float length = (end - start).Length();
    // A ray needs a length and a direction; ODE refuses one without.
    if (!world || !(length > 0)) return false;
    VECTOR direction = (end - start) * (1.0f / length);
    QUERY_GEOM ray{dCreateRay(nullptr, ode::Real(length))};
    dGeomRaySet(ray.geom, ode::Real(start.x), ode::Real(start.y), ode::Real(start.z), ode::Real(direction.x),
                ode::Real(direction.y), ode::Real(direction.z));
    Collect(objects, ray.geom, trimeshOnly, hits, [&](const VECTOR& at) { return (at - start).Length() / length; });
    return hits.count > 0;
}

namespace {

// Where the mesh collider's array callback writes, for one call of
// SphereToTrimesh.
int* TriangleCount = nullptr;
int* TriangleIndices = nullptr;
int TriangleLimit = 0;

void CopyTriangles(dGeomID, dGeomID, const int* indices, int count)
{
    int n = std::min(count, TriangleLimit);
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) TriangleIndices[i] = indices[i];
    *TriangleCount = n;
}

} // namespace

void PHYSICS_WORLD::SphereToTrimesh(const VECTOR& centre, float radius, int* count, int* indices,
                                    INSTANCE* instance, int maxIndices)
{
    *count = 0;
    TriangleLimit = maxIndices;
    if (!instance || !world) return;
    PHYSICS_OBJECT* object = FindObject(instance);
    if (!object) return;
    PHYSICS_BODY* first = object->bodies[0];
    if (!first->IsMesh()) FatalError("PHYSICS_WORLD::SphereToTrimesh, Instance specified is not a Trimesh collision");

    TriangleCount = count;
    TriangleIndices = indices;
    dGeomTriMeshSetArrayCallback(first->shape, CopyTriangles);
    QUERY_GEOM sphere{dCreateSphere(nullptr, ode::Real(radius))};
    dGeomSetPosition(sphere.geom, ode::Real(centre.x), ode::Real(centre.y), ode::Real(centre.z));
    dContactGeom contact;
    for (int b = 0; b < object->bodies.count && *count == 0; ++b)
        dCollide(object->bodies[b]->transform, sphere.geom, 1, &contact, sizeof(dContactGeom));
    dGeomTriMeshSetArrayCallback(first->shape, nullptr);
    TriangleCount = TriangleIndices = nullptr;
}
