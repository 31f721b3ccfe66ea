// Sphere, ray and sphere-to-mesh queries over real ODE.
#include "PhysicsTestSupport.h"

#include <algorithm>

namespace {

using namespace physics_test;

class PhysicsQueryTest : public PhysicsTest {
protected:
    // One array serves several queries in a test; each query replaces what the last one left, also
    // when it finds nothing.
    ARRAY<PHYSICS_HIT*> hits;
};

TEST_F(PhysicsQueryTest, SphereHitsComeNearestFirstWithTheBallItselfAmongThem)
{
    // Measured from the origin, the box's near face is at 1.2 - 0.5 = 0.7 and the far ball's
    // surface at 2.2 - 0.5 = 1.7, both within the query radius of 2. The last ball starts at 9.5.
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 0, 0));
    PHYSICS_OBJECT* near = Add(Sized(COLLISION_BOX, 1, 1, 1), VECTOR(1.2f, 0, 0));
    PHYSICS_OBJECT* far = Add(Sphere(0.5f), VECTOR(0, 0, -2.2f));
    Add(Sphere(0.5f), VECTOR(0, 10, 0)); // out of reach

    ASSERT_TRUE(PhysicsWorld.SphereQuery(VECTOR(0, 0, 0), 2.0f, hits, false));
    std::vector<INSTANCE*> found;
    for (int i = 0; i < hits.count; ++i) {
        found.push_back(hits[i]->instance);
        EXPECT_EQ(hits[i]->position.w, 1);
        EXPECT_EQ(hits[i]->normal.w, 1);
        if (i > 0) {
            EXPECT_LE(hits[i - 1]->key, hits[i]->key);
        }
    }
    // Only the two ends are pinned. A shape may give more than one hit, so the box is looked up
    // anywhere in the list.
    EXPECT_EQ(found.front(), ball->instance);
    EXPECT_NE(std::find(found.begin(), found.end(), near->instance), found.end());
    EXPECT_EQ(found.back(), far->instance);
    // A hit names the body's outer transform geom, not the shape inside it.
    EXPECT_EQ(hits[hits.count - 1]->geom2, far->bodies[0]->transform);
}

// The sort exchanges only on a strictly smaller key, so it is not stable:
// keys found in the order 2, 2', 1 come out as 1, 2', 2.
TEST_F(PhysicsQueryTest, EqualKeysFollowTheExchangeSort)
{
    PHYSICS_OBJECT* first = Add(Sphere(0.5f), VECTOR(1.5f, 0, 0));
    PHYSICS_OBJECT* second = Add(Sphere(0.5f), VECTOR(-1.5f, 0, 0));
    PHYSICS_OBJECT* nearest = Add(Sphere(0.5f), VECTOR(0, 1.2f, 0));
    // Both side balls have their surface at 1.5 - 0.5 = 1.0 and so tie, while the upper one is at
    // 0.7. For the first place, 2' is not smaller than 2 but 1 is, so 1 and 2 change places; after
    // that 2 is not smaller than 2' and the order stands.
    ASSERT_TRUE(PhysicsWorld.SphereQuery(VECTOR(0, 0, 0), 1.2f, hits, false));
    ASSERT_EQ(hits.count, 3);
    EXPECT_EQ(hits[1]->key, hits[2]->key);
    EXPECT_EQ(hits[0]->instance, nearest->instance);
    EXPECT_EQ(hits[1]->instance, second->instance);
    EXPECT_EQ(hits[2]->instance, first->instance);
}

TEST_F(PhysicsQueryTest, MeshOnlyQueriesReportMeshesAndTheirMaterialsAlone)
{
    int grass = AddMaterial(3, 2);
    TREE floor = Floor(4, 0, uint16_t(grass), uint16_t(grass));
    PHYSICS_OBJECT* ground = Add(Mesh(floor.get()), VECTOR(0, 0, 0));
    Add(Sphere(0.5f), VECTOR(0, 0.4f, 0));
    Add(Sized(COLLISION_BOX, 1, 1, 1), VECTOR(0.5f, 0.4f, 0));
    Add(Sized(COLLISION_CAPSULE, 1, 3, 1), VECTOR(-0.5f, 0.4f, 0));
    Add(Sized(COLLISION_CYLINDER, 1, 1, 1), VECTOR(0, 0.4f, 0.5f));

    // All four other shapes overlap this sphere as well, so their absence comes from the mesh-only
    // flag and not from distance.
    ASSERT_TRUE(PhysicsWorld.SphereQuery(VECTOR(0, 0.5f, 0), 1.0f, hits, true));
    for (int i = 0; i < hits.count; ++i) {
        EXPECT_EQ(hits[i]->instance, ground->instance);
        EXPECT_EQ(hits[i]->material, MaterialArray[grass]);
    }
    ASSERT_TRUE(PhysicsWorld.SphereQuery(VECTOR(0, 0.5f, 0), 1.0f, hits, false));
    // At least one hit for each of the five objects; the mesh or a flat face may add more.
    EXPECT_GE(hits.count, 5);
}

TEST_F(PhysicsQueryTest, ARayThroughAClosedMeshHitsItTwiceInOrder)
{
    TREE box = ClosedBox(1);
    PHYSICS_OBJECT* block = Add(Mesh(box.get()), VECTOR(0, 0, 0));
    // The ray is a little off centre because both faces it crosses are split along y = z. At y =
    // 0.1, z = 0.2 it meets one triangle on each face, not their shared edge.
    ASSERT_TRUE(PhysicsWorld.RayQuery(VECTOR(-4, 0.1f, 0.2f), VECTOR(4, 0.1f, 0.2f), hits, true));
    ASSERT_EQ(hits.count, 2);
    // The key is the fraction of the segment covered: from x = -4 to 4 is 8 long, the mesh is
    // entered at -1 after 3 and left at 1 after 5.
    EXPECT_NEAR(hits[0]->key, 3.0f / 8.0f, 1e-5f);
    EXPECT_NEAR(hits[1]->key, 5.0f / 8.0f, 1e-5f);
    EXPECT_NEAR(hits[0]->position.x, -1, 1e-5f);
    EXPECT_NEAR(hits[1]->position.x, 1, 1e-5f);
    EXPECT_EQ(hits[0]->instance, block->instance);

    // A segment that stops short of the far side hits once.
    ASSERT_TRUE(PhysicsWorld.RayQuery(VECTOR(-4, 0.1f, 0.2f), VECTOR(0, 0.1f, 0.2f), hits, false));
    EXPECT_EQ(hits.count, 1);
}

TEST_F(PhysicsQueryTest, AZeroLengthRayOrAWorldNotSetUpFindsNothing)
{
    Add(Sphere(0.5f), VECTOR(0, 0, 0));
    // Fills the array first, so the count of 0 after the failed ray shows that old hits are
    // cleared.
    PhysicsWorld.SphereQuery(VECTOR(0, 0, 0), 1, hits, false);
    ASSERT_GT(hits.count, 0);
    // Start and end are the same point, so there is no direction to cast along.
    EXPECT_FALSE(PhysicsWorld.RayQuery(VECTOR(0, 0, 0), VECTOR(0, 0, 0), hits, false));
    EXPECT_EQ(hits.count, 0);

    PhysicsShutdown();
    EXPECT_FALSE(PhysicsWorld.SphereQuery(VECTOR(0, 0, 0), 1, hits, false));
    EXPECT_FALSE(PhysicsWorld.RayQuery(VECTOR(0, 0, 0), VECTOR(0, 1, 0), hits, false));
    EXPECT_EQ(hits.count, 0);
}

TEST_F(PhysicsQueryTest, SphereToTrimeshListsTheTrianglesUnderTheSphere)
{
    TREE floor = Floor(2, 0, 0, 0);
    PHYSICS_OBJECT* ground = Add(Mesh(floor.get()), VECTOR(0, 0, 0));
    // The -1 marks an entry as not written, which the later check on the limit relies on.
    int indices[4] = {-1, -1, -1, -1};
    int count = -1;

    // The centre lies over the diagonal shared by both triangles, 0.2 up with a radius of 0.5, so
    // both are touched. Their order is not fixed, hence the smaller and larger index below.
    PhysicsWorld.SphereToTrimesh(VECTOR(0, 0.2f, 0), 0.5f, &count, indices, ground->instance, 4);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::min(indices[0], indices[1]), 0);
    EXPECT_EQ(std::max(indices[0], indices[1]), 1);

    indices[1] = -1;
    // With room for one index the count stops at 1 and the second entry keeps its -1, so the
    // caller's array is not overrun.
    PhysicsWorld.SphereToTrimesh(VECTOR(0, 0.2f, 0), 0.5f, &count, indices, ground->instance, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(indices[1], -1);

    PhysicsWorld.SphereToTrimesh(VECTOR(0, 3, 0), 0.5f, &count, indices, ground->instance, 4);
    EXPECT_EQ(count, 0);

    // No object, and an object that is not a mesh.
    PhysicsWorld.SphereToTrimesh(VECTOR(0, 0, 0), 0.5f, &count, indices, Place(AddEntity(Sphere(1)), VECTOR()), 4);
    EXPECT_EQ(count, 0);
    PHYSICS_OBJECT* ball = Add(Sphere(0.5f), VECTOR(0, 0, 0));
    // An instance without an object just gives a count of 0, but one whose object is not a mesh is
    // fatal.
    EXPECT_EQ(Fatal([&] { PhysicsWorld.SphereToTrimesh(VECTOR(), 1, &count, indices, ball->instance, 4); }),
              "PHYSICS_WORLD::SphereToTrimesh, Instance specified is not a Trimesh collision");
    // The mesh's callback is gone again: ordinary collisions do not call it.
    EXPECT_EQ(dGeomTriMeshGetArrayCallback(ground->bodies[0]->shape), nullptr);
}

} // namespace
