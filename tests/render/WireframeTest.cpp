// Debug wireframes: the lines of a box and of a wire sphere, as filed in the
// current view.
#include "render/sprites/Wireframe.h"
#include "SpriteTestSupport.h"

#include <cmath>

namespace {

// Each test draws into the fixture's view and then reads the filed vertices back through Lines(),
// so nothing has to be rendered.
class WireframeTest : public sprite_test::SpriteTest {
protected:
    // The lines of the one filed 3D line primitive, as pairs of vertices.
    std::vector<std::pair<PRIM_VERTEX, PRIM_VERTEX>> Lines() const
    {
        // Only layer 0 is searched, and it must hold exactly one line primitive, so a test that
        // draws twice has to clear the view's primitives in between.
        std::vector<std::pair<PRIM_VERTEX, PRIM_VERTEX>> lines;
        const PRIM* p = view.primitives.Head(0, PRIM_LINES_3D);
        EXPECT_NE(p, nullptr);
        // EXPECT_NE records the failure but carries on, so this return keeps the null head from
        // being dereferenced.
        if (!p) return lines;
        EXPECT_EQ(p->next, nullptr);
        const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(p->vertices);
        // Vertices 0 and 1 make the first line, 2 and 3 the second; an odd last vertex would be
        // dropped.
        for (int i = 0; i + 1 < p->vertexCount; i += 2) lines.push_back({v[i], v[i + 1]});
        return lines;
    }
    static float Length(const std::pair<PRIM_VERTEX, PRIM_VERTEX>& line)
    {
        float dx = line.first.x - line.second.x, dy = line.first.y - line.second.y, dz = line.first.z - line.second.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST_F(WireframeTest, BoundsDrawTwelveEdgesInFaceThenSideOrder)
{
    BOUNDS bounds;
    bounds.Set(VECTOR(0, 0, 0), VECTOR(1, 1, 1));
    MATRIX world;
    world.Identity();
    DrawDebugBounds(bounds, world, COLOUR_ARGB(0xFF123456u));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    const int pairs[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(Length(lines[i]), 1.0f) << i;
        EXPECT_EQ(lines[i].first.colour, 0xFF123456u);
        EXPECT_FLOAT_EQ(lines[i].first.x, bounds.corners[pairs[i][0]].x) << i;
        EXPECT_FLOAT_EQ(lines[i].second.y, bounds.corners[pairs[i][1]].y) << i;
        EXPECT_FLOAT_EQ(lines[i].second.z, bounds.corners[pairs[i][1]].z) << i;
    }

    // Moved and scaled by the world matrix.
    view.primitives.Clear();
    // With no rotation, a corner's x becomes 10 + 2x and the unit edges double to 2.
    world.ComposeZXY(VECTOR(0, 0, 0), VECTOR(2, 2, 2), VECTOR(10, 0, 0));
    DrawDebugBounds(bounds, world, COLOUR_ARGB(0xFF123456u));
    lines = Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_FLOAT_EQ(Length(lines[0]), 2.0f);
    EXPECT_FLOAT_EQ(lines[0].first.x, 10 + 2 * bounds.corners[0].x);
}

TEST_F(WireframeTest, SphereLinesRunPoleToPoleAboutTheMatrixOrigin)
{
    MATRIX world;
    world.Translation(VECTOR(5, 6, 7));
    DrawDebugSphere(2, world, COLOUR_ARGB(0xFFFFFFFFu));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 224u);
    // Starting values far outside the sphere, so the first vertex replaces both.
    float top = -1e9f, bottom = 1e9f;
    for (const auto& line : lines) {
        for (const PRIM_VERTEX& v : {line.first, line.second}) {
            float dx = v.x - 5, dy = v.y - 6, dz = v.z - 7;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-4);
            top = std::max(top, v.y);
            bottom = std::min(bottom, v.y);
        }
    }
    // The centre's y of 6 plus and minus the radius of 2.
    EXPECT_FLOAT_EQ(top, 8);
    EXPECT_FLOAT_EQ(bottom, 4);
    // The first cell starts at the top pole.
    EXPECT_FLOAT_EQ(lines[0].first.y, 8);

    view.primitives.Clear();
    // A zero radius still files all 224 lines, each collapsed to a point.
    DrawDebugSphere(0, world, COLOUR_ARGB(0xFFFFFFFFu));
    lines = Lines();
    ASSERT_EQ(lines.size(), 224u);
    for (const auto& line : lines) EXPECT_FLOAT_EQ(Length(line), 0);
}

} // namespace
