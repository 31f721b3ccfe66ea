// Transforms, bounds, planes and segments.
#include "core/Bounds.h"
#include "core/Plane.h"
#include "core/Transform.h"

#include "FatalText.h"
#include "MathsTestSupport.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

TEST(Transform, DefaultIsUnitPlacementWithAnIdentityInverse)
{
    TRANSFORM t;
    VECTOR v(9, 9, 9, 9);
    t.GetPos(v);
    EXPECT_TRUE(Near(v, {0, 0, 0, 1}, 0));
    t.GetScale(v);
    EXPECT_TRUE(Near(v, {1, 1, 1, 1}, 0));
    t.GetRot(v);
    EXPECT_TRUE(Near(v, {0, 0, 0, 1}, 0));
    MATRIX inverse;
    t.GetInverse(inverse);
    EXPECT_TRUE(ToEigen(inverse).isIdentity(0));
    EXPECT_TRUE(ToEigen(t.matrix).isIdentity(0));
}

TEST(Transform, EachOperationRefusesTheKindItCannotServe)
{
    TRANSFORM matrixKind;
    matrixKind.kind = TRANSFORM::KIND_MATRIX;
    matrixKind.matrix.Translation(VECTOR(1, 2, 3));
    TRANSFORM vectorKind;
    VECTOR v;
    MATRIX m;
    m.Identity();
    struct CASE {
        std::function<void()> call;
        const char* text;
    };
    const CASE cases[] = {
        {[&] { matrixKind.SetPos(v); }, "Unable to SetPos"},
        {[&] { matrixKind.SetRot(v); }, "Unable to SetRot"},
        {[&] { matrixKind.SetScale(v); }, "Unable to SetScale"},
        {[&] { matrixKind.GetRot(v); }, "Unable to GetRot"},
        {[&] { matrixKind.GetScale(v); }, "Unable to GetScale"},
        {[&] { vectorKind.SetMatrix(m); }, "Unable to SetMatrix"},
    };
    for (const CASE& c : cases) EXPECT_EQ(Fatal(c.call), c.text);

    matrixKind.GetPos(v);
    EXPECT_TRUE(Near(v, {1, 2, 3, 1}, 0));
    VECTOR p(4, 5, 6), r(0.1f, 0.2f, 0.3f), s(2, 2, 2);
    matrixKind.SetPRS(p, r, s);
    MATRIX expected;
    expected.ComposeZXY(r, s, p);
    EXPECT_EQ(ToEigen(matrixKind.matrix), ToEigen(expected));
    EXPECT_EQ(matrixKind.kind, TRANSFORM::KIND_MATRIX);
    matrixKind.Reset();
    EXPECT_TRUE(ToEigen(matrixKind.matrix).isIdentity(0));
}

TEST(Transform, CopyTakesTheKindAndOnlyTheRepresentationItSelects)
{
    TRANSFORM source;
    source.kind = TRANSFORM::KIND_MATRIX;
    source.matrix.RotationY(0.5f);
    source.vectors.position = VECTOR(7, 7, 7);
    TRANSFORM target;
    target.vectors.position = VECTOR(1, 2, 3);
    target.Copy(source);
    EXPECT_EQ(target.kind, TRANSFORM::KIND_MATRIX);
    EXPECT_EQ(ToEigen(target.matrix), ToEigen(source.matrix));
    EXPECT_TRUE(Near(target.vectors.position, {1, 2, 3, 1}, 0));

    TRANSFORM assigned;
    assigned = source;
    EXPECT_TRUE(Near(assigned.vectors.position, {7, 7, 7, 1}, 0));
}

TEST(Transform, InverseOfVectorsMapsPointsBack)
{
    TRANSFORM t;
    t.SetPRS(VECTOR(1, 0, 0), VECTOR(0, PI / 2, 0), VECTOR(1, 1, 1));
    MATRIX inverse;
    t.GetInverse(inverse);
    VECTOR out;
    inverse.Transform(out, VECTOR(1, 0, 0));
    EXPECT_TRUE(Near(out, {0, 0, 0, 1}));
    inverse.Transform(out, VECTOR(1, 0, 1));
    EXPECT_TRUE(Near(out, {-1, 0, 0, 1}));
}

TEST(Transform, InverseMatchesEigenForAnyNonZeroScaleAndBothKinds)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<float> angle(-PI, PI), size(0.25f, 4), place(-50, 50);
    for (int i = 0; i < 100; ++i) {
        TRANSFORM t;
        t.SetPRS(VECTOR(place(random), place(random), place(random)),
                 VECTOR(angle(random), angle(random), angle(random)),
                 VECTOR(size(random), size(random), size(random)));
        MATRIX forward, inverse;
        t.GetMatrix(forward);
        ROW_MAJOR expected = ToEigen(forward).inverse();
        float tolerance = 1e-4f * expected.cwiseAbs().maxCoeff();
        t.GetInverse(inverse);
        ASSERT_LT((ToEigen(inverse) - expected).cwiseAbs().maxCoeff(), tolerance)
            << "vectors " << i << "\n" << ToEigen(inverse) << "\n" << expected;

        TRANSFORM matrixKind;
        matrixKind.kind = TRANSFORM::KIND_MATRIX;
        matrixKind.SetMatrix(forward);
        matrixKind.GetInverse(inverse);
        ASSERT_LT((ToEigen(inverse) - expected).cwiseAbs().maxCoeff(), tolerance) << "matrix " << i;
    }
}

TEST(Bounds, SetBuildsCornersInFaceOrderAndUnitAxes)
{
    BOUNDS b;
    EXPECT_TRUE(Near(b.corners[5], {0, 0, 0, 1}, 0));
    b.Set(VECTOR(-1, -2, -3), VECTOR(1, 2, 3));
    const VECTOR corners[8] = {{-1, -2, 3}, {1, -2, 3}, {1, -2, -3}, {-1, -2, -3},
                               {-1, 2, 3},  {1, 2, 3},  {1, 2, -3},  {-1, 2, -3}};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near(b.corners[i], corners[i], 0)) << i;
    EXPECT_TRUE(Near(b.axes[0], {1, 0, 0, 1}, 0));
    EXPECT_TRUE(Near(b.axes[1], {0, 1, 0, 1}, 0));
    EXPECT_TRUE(Near(b.axes[2], {0, 0, 1, 1}, 0));
    EXPECT_EQ(b.axisAligned, 1);

    b.Set(VECTOR(4, 4, 4), VECTOR(4, 4, 4));
    for (const VECTOR& corner : b.corners) EXPECT_TRUE(Near(corner, {4, 4, 4, 1}, 0));
    for (const VECTOR& axis : b.axes) EXPECT_TRUE(Near(axis, {0, 0, 0, 1}, 0));
}

TEST(Bounds, SetCornersKeepsMinMaxAndDerivesTurnedAxes)
{
    BOUNDS b;
    b.Set(VECTOR(-1, -1, -1), VECTOR(1, 1, 1));
    MATRIX turn;
    turn.RotationY(0.6f);
    VECTOR turned[8];
    for (int i = 0; i < 8; ++i) turn.Transform(turned[i], b.corners[i]);
    b.SetCorners(turned);
    EXPECT_EQ(b.axisAligned, 0);
    EXPECT_TRUE(Near(b.min, {-1, -1, -1, 1}, 0));
    VECTOR x, z;
    turn.GetAxisX(x);
    turn.GetAxisZ(z);
    EXPECT_TRUE(Near(b.axes[0], x));
    EXPECT_TRUE(Near(b.axes[1], {0, 1, 0, 1}));
    EXPECT_TRUE(Near(b.axes[2], z));
}

TEST(Plane, SetNormalisesAndStoresTheConstantInW)
{
    PLANE plane;
    plane.Set(VECTOR(0, 5, 0), VECTOR(0, 2, 0));
    EXPECT_TRUE(Near(plane.normal, {0, 1, 0, -5}, 0));
    plane.Set(VECTOR(1, 2, 3), VECTOR(0, 0, 0));
    EXPECT_TRUE(Near(plane.normal, {0, 0, 0, 0}, 0));
}

TEST(Plane, SegmentsHitOnlyWhenTheirEndsLieStrictlyOnOppositeSides)
{
    PLANE ground;
    ground.Set(VECTOR(0, 0, 0), VECTOR(0, 1, 0));
    PLANE tilted;
    tilted.Set(VECTOR(0, 2, 0), VECTOR(0, 1, 1));
    struct CASE {
        const char* name;
        const PLANE& plane;
        VECTOR start, end;
        float t; // HIT::NONE for a miss
        VECTOR point;
    };
    const CASE cases[] = {
        {"upwards", ground, {0, -1, 0}, {0, 3, 0}, 0.25f, {0, 0, 0}},
        {"downwards", ground, {2, 3, 4}, {2, -1, 4}, 0.75f, {2, 0, 4}},
        {"starts on the plane", ground, {0, 0, 0}, {0, 3, 0}, HIT::NONE, {}},
        {"ends on the plane", ground, {0, 3, 0}, {5, 0, 0}, HIT::NONE, {}},
        {"lies in the plane", ground, {-1, 0, 0}, {1, 0, 0}, HIT::NONE, {}},
        {"wholly above", ground, {0, 1, 0}, {0, 2, 0}, HIT::NONE, {}},
        {"tilted", tilted, {0, 0, 0}, {0, 4, 0}, 0.5f, {0, 2, 0}},
    };
    for (const CASE& c : cases) {
        SEGMENT segment;
        segment.Set(c.start, c.end);
        HIT fromPlane, fromSegment;
        fromPlane.Set(0.5f, VECTOR(9, 9, 9), VECTOR(9, 9, 9)); // overwritten whole
        c.plane.IntersectSegment(fromPlane, segment);
        segment.IntersectPlane(fromSegment, c.plane);
        EXPECT_EQ(fromPlane.t, c.t) << c.name;
        EXPECT_EQ(fromPlane.IsHit(), c.t != HIT::NONE) << c.name;
        EXPECT_TRUE(Near(fromPlane.point, c.point)) << c.name;
        VECTOR normal = fromPlane.IsHit() ? c.plane.normal : VECTOR();
        EXPECT_TRUE(Near(fromPlane.normal, normal, 0)) << c.name;
        EXPECT_EQ(fromSegment.t, fromPlane.t) << c.name;
    }
}
