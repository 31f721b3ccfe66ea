#include "render/sprites/Wireframe.h"

#include "core/Maths.h"
#include "render/Primitive.h"

namespace {

constexpr int RINGS = 8;
constexpr int RING_POINTS = 8;
constexpr int SPHERE_LINES = (RINGS - 1) * RING_POINTS * 4;

} // namespace

void DrawDebugBounds(const BOUNDS& bounds, const MATRIX& world, COLOUR_ARGB colour)
{
    // Both faces, then the edges between them (corner i + 4 faces corner i).
    static const int Edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    VECTOR corners[8];
    for (int i = 0; i < 8; ++i) world.Transform(corners[i], bounds.corners[i]);
    PRIM* prim = PRIM::SetVertex(PRIM_LINES_3D, 12);
    for (int i = 0; i < 12; ++i) {
        prim->SetVertex3D(2 * i, corners[Edges[i][0]], colour);
        prim->SetVertex3D(2 * i + 1, corners[Edges[i][1]], colour);
    }
    PRIM::Submit(prim);
}

void DrawDebugSphere(float radius, const MATRIX& world, COLOUR_ARGB colour)
{
    VECTOR points[RINGS][RING_POINTS];
    for (int i = 0; i < RINGS; ++i) {
        float a = float(i) * PI / float(RINGS - 1);
        for (int j = 0; j < RING_POINTS; ++j) {
            float b = float(j) * PI / 4.0f;
            VECTOR local(FCos(b) * FSin(a) * radius, FCos(a) * radius, FSin(b) * FSin(a) * radius);
            world.Transform(points[i][j], local);
        }
    }
    PRIM* prim = PRIM::SetVertex(PRIM_LINES_3D, SPHERE_LINES);
    int v = 0;
    auto line = [&](const VECTOR& from, const VECTOR& to) {
        prim->SetVertex3D(v++, from, colour);
        prim->SetVertex3D(v++, to, colour);
    };
    for (int i = 1; i < RINGS; ++i) {
        for (int j = 0; j < RING_POINTS; ++j) {
            int k = (j + RING_POINTS - 1) % RING_POINTS;
            line(points[i - 1][j], points[i][j]);
            line(points[i - 1][k], points[i][k]);
            line(points[i - 1][j], points[i - 1][k]);
            line(points[i][j], points[i][k]);
        }
    }
    PRIM::Submit(prim);
}
