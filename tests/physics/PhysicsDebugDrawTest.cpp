// The debug display of the bodies: in "Collision Spheres" a ball and a box
// each leave a red wire at their collision shape and a white one at their
// body, where they stand; in "Collision Bounds" every body its world box;
// otherwise nothing.
#include "PhysicsTestSupport.h"

#include "core/AppWindow.h"
#include "render/Primitive.h"
#include "render/View.h"

#include <cmath>

namespace {

using namespace physics_test;

class PhysicsDebugDrawTest : public PhysicsTest {
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        PrimBuffer.Init();
        CurrentView = &view;
    }
    void TearDown() override
    {
        CurrentView = nullptr;
        PrimBuffer.Free();
        DebugDisplayMode = 0;
        PhysicsTest::TearDown();
    }

    struct WIRE {
        uint32_t colour;
        std::vector<VECTOR> points;
    };
    // The filed 3D line primitives, in filing order.
    std::vector<WIRE> Wires() const
    {
        std::vector<WIRE> wires;
        for (const PRIM* p = view.primitives.Head(0, PRIM_LINES_3D); p; p = p->next) {
            const auto* v = reinterpret_cast<const PRIM_VERTEX*>(p->vertices);
            WIRE wire{p->vertexCount > 0 ? v[0].colour : 0, {}};
            for (int i = 0; i < p->vertexCount; ++i) wire.points.push_back(VECTOR(v[i].x, v[i].y, v[i].z));
            wires.push_back(wire);
        }
        return wires;
    }

    VIEW view;
};

// The farthest any point of the wire lies from centre along each axis.
VECTOR Reach(const std::vector<VECTOR>& points, const VECTOR& centre)
{
    VECTOR reach(0, 0, 0);
    for (const VECTOR& p : points) {
        reach.x = std::max(reach.x, std::fabs(p.x - centre.x));
        reach.y = std::max(reach.y, std::fabs(p.y - centre.y));
        reach.z = std::max(reach.z, std::fabs(p.z - centre.z));
    }
    return reach;
}

TEST_F(PhysicsDebugDrawTest, CollisionSpheresDrawsEachBallAndBoxWhereItStands)
{
    const VECTOR ballAt(2, 5, 0), boxAt(-3, 1, 4);
    Add(Sphere(0.5f), ballAt);
    Add(Sized(COLLISION_BOX, 1, 2, 3), boxAt);

    DebugDisplayMode = 0;
    PhysicsWorld.DebugDraw();
    EXPECT_TRUE(Wires().empty());

    DebugDisplayMode = 2;
    PhysicsWorld.DebugDraw();
    std::vector<WIRE> wires = Wires();
    ASSERT_EQ(wires.size(), 4u);
    // The list files the newest first: the box's body, its shape, then the
    // ball's body and its shape.
    struct EXPECTED {
        uint32_t colour;
        VECTOR centre, reach;
    } expected[] = {
        {0xFFFFFFFF, boxAt, VECTOR(0.48f, 0.98f, 1.48f)},
        {0xFFFF0000, boxAt, VECTOR(0.5f, 1.0f, 1.5f)},
        {0xFFFFFFFF, ballAt, VECTOR(0.5f, 0.5f, 0.5f)},
        {0xFFFF0000, ballAt, VECTOR(0.5f, 0.5f, 0.5f)},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(wires[i].colour, expected[i].colour) << i;
        VECTOR reach = Reach(wires[i].points, expected[i].centre);
        EXPECT_NEAR(reach.x, expected[i].reach.x, 0.02f) << i;
        EXPECT_NEAR(reach.y, expected[i].reach.y, 0.02f) << i;
        EXPECT_NEAR(reach.z, expected[i].reach.z, 0.02f) << i;
    }
}

TEST_F(PhysicsDebugDrawTest, CollisionBoundsDrawsEveryBodysWorldBox)
{
    Add(Sphere(0.5f), VECTOR(2, 5, 0));
    DebugDisplayMode = 3;
    PhysicsWorld.DebugDraw();
    std::vector<WIRE> wires = Wires();
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0].points.size(), 24u); // twelve edges
    VECTOR reach = Reach(wires[0].points, VECTOR(2, 5, 0));
    EXPECT_NEAR(reach.x, 0.5f, 0.02f);
    EXPECT_NEAR(reach.y, 0.5f, 0.02f);
}

} // namespace
