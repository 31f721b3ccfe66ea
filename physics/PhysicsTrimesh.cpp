// The triangle-mesh body. Apart from the other bodies because it is the one
// that reads the spatial tree's records.
#include "core/Memory.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "render/model/SpatialTree.h"

// Triangle mesh.

PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner_, const SPATIALTREE* tree_)
    : PHYSICS_BODY(owner_), tree(tree_)
{
    if (!tree) FatalError("PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No tree");
    if (tree->vertices.count < 3) FatalError("PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No vertices in Trimesh");
    if (tree->polygons.count < 1) FatalError("PHYSICS_BODY_TRIMESH::PHYSICS_BODY_TRIMESH, No polygons in Trimesh");
    meshData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(meshData, tree->vertices.items, sizeof(SPATIAL_VERTEX), tree->vertices.count,
                                tree->polygons.items, tree->polygons.count * 3, sizeof(SPATIAL_POLYGON));
    Attach(world, dCreateTriMesh(nullptr, meshData, nullptr, nullptr, nullptr));
}

PHYSICS_BODY_TRIMESH::~PHYSICS_BODY_TRIMESH()
{
    if (!PhysicsWorld.OdeUsable()) return;
    // The mesh geom refers to its data: the geoms go first.
    if (transform) dGeomDestroy(transform);
    if (shape) dGeomDestroy(shape);
    transform = shape = nullptr;
    if (meshData) dGeomTriMeshDataDestroy(meshData);
}

void PHYSICS_BODY_TRIMESH::DebugDraw() {}
void PHYSICS_BODY_TRIMESH::SetMass(float) {}

float PHYSICS_BODY_TRIMESH::GetCollisionGeomHeight()
{
    FatalError("PHYSICS_BODY_TRIMESH::GetCollisionGeomHeight, Not implemented");
}

int PHYSICS_BODY_TRIMESH::TriangleMaterialIndex(int triangle) const
{
    if (triangle < 0 || triangle >= tree->polygons.count) return -1;
    return tree->polygons[triangle].material;
}
