// The maths records against outside references: Eigen for products,
// inverses and rotations, GLM for the left-handed perspective.
#include "core/Colour.h"
#include "core/Matrix.h"
#include "core/Memory.h"
#include "core/Rectangle.h"

#include "MathsTestSupport.h"

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using ROW_MAJOR3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;

MATRIX FromEigen(const ROW_MAJOR& e)
{
    MATRIX m;
    Eigen::Map<ROW_MAJOR>(m.m) = e;
    return m;
}

// A rotation about axis for row vectors: Eigen's rotations act on column
// vectors, so the row form is the transpose.
ROW_MAJOR3 RowRotation(const Eigen::Vector3f& axis, float angle)
{
    return Eigen::AngleAxisf(angle, axis.normalized()).toRotationMatrix().transpose();
}

ROW_MAJOR3 Linear(const MATRIX& m) { return ToEigen(m).topLeftCorner<3, 3>(); }

::testing::AssertionResult Near(const MATRIX& a, const ROW_MAJOR& b, float tolerance)
{
    float worst = (ToEigen(a) - b).cwiseAbs().maxCoeff();
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs by " << worst << "\nours:\n"
                                         << ToEigen(a) << "\nreference:\n"
                                         << b;
}

MATRIX RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2, 2);
    MATRIX m;
    for (float& element : m.m) element = value(random);
    return m;
}

std::string LogText;
void CaptureLog(const char* text) { LogText += text; }

} // namespace

TEST(Vector, BuildersSetWAndInPlaceOperationsKeepIt)
{
    const VECTOR a(1, 2, 3, 5), b(4, -1, 2, 7);
    struct CASE {
        const char* name;
        VECTOR result, expected;
    };
    VECTOR scaled = a, divided = a, added = a, subtracted = a, normal(3, 0, 4, 7), zero(0, 0, 0, 5);
    VECTOR lengthened = normal, zeroLength = zero;
    scaled *= 2;
    divided /= 4;
    added += b;
    subtracted -= b;
    normal.Normalise();
    zero.Normalise();
    lengthened.SetLength(10);
    zeroLength.SetLength(10);
    VECTOR unit, nothing;
    VECTOR::GetNormalised(unit, VECTOR(0, 0, 2, 9));
    VECTOR::GetNormalised(nothing, VECTOR(0, 0, 0, 9));
    const CASE cases[] = {
        {"*=", scaled, {2, 4, 6, 5}},
        {"/=", divided, {0.25f, 0.5f, 0.75f, 5}},
        {"+=", added, {5, 1, 5, 5}},
        {"-=", subtracted, {-3, 3, 1, 5}},
        {"*", a * 2, {2, 4, 6, 1}},
        {"/ keeps w", a / 2, {0.5f, 1, 1.5f, 5}},
        {"+", a + b, {5, 1, 5, 1}},
        {"-", a - b, {-3, 3, 1, 1}},
        {"Negate", a.Negate(), {-1, -2, -3, 1}},
        {"Cross", VECTOR(1, 0, 0, 3).Cross(VECTOR(0, 1, 0, 3)), {0, 0, 1, 1}},
        {"Normalise", normal, {0.6f, 0, 0.8f, 7}},
        {"Normalise zero", zero, {0, 0, 0, 5}},
        {"SetLength", lengthened, {6, 0, 8, 1}},
        {"SetLength zero", zeroLength, {0, 0, 0, 5}},
        {"GetNormalised", unit, {0, 0, 1, 1}},
        {"GetNormalised zero", nothing, {0, 0, 0, 1}},
    };
    for (const CASE& c : cases) EXPECT_TRUE(Near(c.result, c.expected)) << c.name;
    EXPECT_FLOAT_EQ(a.Dot(b), 8);
    EXPECT_FLOAT_EQ(VECTOR(3, 4, 0, 100).Length(), 5);
    VECTOR copy(9, 9, 9, 9);
    a.CopyXYZ(copy);
    EXPECT_TRUE(Near(copy, {1, 2, 3, 9}));
}

TEST(Vector2, RotateTurnsXTowardsYAndNormaliseKeepsZero)
{
    VECTOR2 v(1, 0);
    v.Rotate(PI / 2);
    EXPECT_NEAR(v.x, 0, 1e-6f);
    EXPECT_NEAR(v.y, 1, 1e-6f);
    VECTOR2 zero;
    zero.Normalise();
    EXPECT_EQ(zero.x, 0);
    VECTOR2 s(3, 4);
    EXPECT_FLOAT_EQ(s.Length(), 5);
    s.Normalise();
    EXPECT_FLOAT_EQ(s.Dot(VECTOR2(3, 4)), 5);
    s.Scale(VECTOR2(10, 5));
    EXPECT_FLOAT_EQ(s.x, 6);
    EXPECT_FLOAT_EQ(s.y, 4);
    EXPECT_FLOAT_EQ((VECTOR2(4, 6) / 2 - VECTOR2(1, 1)).y, 2);
}

TEST(Matrix, RotationsTurnTheNextAxisTowardsTheOneAfter)
{
    struct CASE {
        const char* name;
        void (MATRIX::*rotation)(float);
        VECTOR point, expected;
        Eigen::Vector3f axis;
    };
    const CASE cases[] = {
        {"X", &MATRIX::RotationX, {0, 1, 0}, {0, 0, 1}, Eigen::Vector3f::UnitX()},
        {"Y", &MATRIX::RotationY, {0, 0, 1}, {1, 0, 0}, Eigen::Vector3f::UnitY()},
        {"Z", &MATRIX::RotationZ, {1, 0, 0}, {0, 1, 0}, Eigen::Vector3f::UnitZ()},
    };
    for (const CASE& c : cases) {
        MATRIX m;
        (m.*c.rotation)(PI / 2);
        VECTOR out;
        m.Transform(out, c.point);
        EXPECT_TRUE(Near(out, c.expected)) << c.name;
        for (float angle : {0.3f, -1.2f, 2.9f}) {
            (m.*c.rotation)(angle);
            EXPECT_TRUE(Linear(m).isApprox(RowRotation(c.axis, angle), 1e-6f)) << c.name << " " << angle;
        }
    }
}

TEST(Matrix, RotationAxisTurnsTheOtherWayAndKeepsRowThree)
{
    MATRIX m;
    m.Identity();
    m.m[7] = 6; // read by y = 1: w = 6 + m15
    m.m[13] = 5;
    m.RotationAxis(VECTOR(1, 0, 0), PI / 2);
    VECTOR out;
    m.Transform(out, VECTOR(0, 1, 0));
    EXPECT_TRUE(Near(out, {0, 5, -1, 7})) << "translation row and fourth column kept";

    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int i = 0; i < 50; ++i) {
        Eigen::Vector3f axis(value(random), value(random), value(random) + 1.5f);
        axis.normalize();
        float angle = value(random) * PI;
        m.RotationAxis(VECTOR(axis.x(), axis.y(), axis.z()), angle);
        EXPECT_TRUE(Linear(m).isApprox(RowRotation(axis, -angle), 1e-5f)) << i;
    }
}

TEST(Matrix, ProductsMatchEigen)
{
    std::mt19937 random(11);
    for (int i = 0; i < 100; ++i) {
        MATRIX a = RandomMatrix(random), b = RandomMatrix(random);
        ROW_MAJOR expected = ToEigen(a) * ToEigen(b);
        MATRIX out;
        a.Multiply(out, b);
        ASSERT_TRUE(Near(out, expected, 1e-5f));
        MATRIX c = a;
        MATRIX copy = (c *= b);
        ASSERT_TRUE(Near(c, expected, 1e-5f));
        ASSERT_TRUE(Near(copy, expected, 1e-5f));
        ASSERT_TRUE(Near(a * b, expected, 1e-5f));
        MATRIX right = b;
        a.Multiply(right, right); // into the right operand
        ASSERT_TRUE(Near(right, expected, 1e-5f));
        a.Multiply(a, b); // in place
        ASSERT_TRUE(Near(a, expected, 1e-5f));
    }
}

TEST(Matrix, RotationAndAffineProductsMatchEigen)
{
    std::mt19937 random(12);
    for (int i = 0; i < 50; ++i) {
        MATRIX a = RandomMatrix(random), b = RandomMatrix(random);
        ROW_MAJOR ea = ToEigen(a), eb = ToEigen(b);

        MATRIX rotation = a;
        rotation.MultiplyRotation(b);
        ROW_MAJOR expected = ROW_MAJOR::Identity();
        expected.topLeftCorner<3, 3>() = ea.topLeftCorner<3, 3>() * eb.topLeftCorner<3, 3>();
        ASSERT_TRUE(Near(rotation, expected, 1e-5f));

        // As affine matrices: fourth columns taken as (0, 0, 0, 1).
        ea.col(3) << 0, 0, 0, 1;
        eb.col(3) << 0, 0, 0, 1;
        MATRIX affine = a;
        affine.MultiplyAffine(b);
        ASSERT_TRUE(Near(affine, ea * eb, 1e-5f));
    }
}

TEST(Matrix, InverseAndDeterminantMatchEigen)
{
    std::mt19937 random(13);
    int checked = 0;
    for (int i = 0; i < 200; ++i) {
        MATRIX m = RandomMatrix(random);
        ROW_MAJOR e = ToEigen(m);
        EXPECT_NEAR(m.Determinant(), e.determinant(), 1e-4f);
        if (std::fabs(e.determinant()) < 0.1f) continue; // keep the comparison well conditioned
        MATRIX inverse;
        m.GetInverse(inverse);
        ASSERT_TRUE(Near(inverse, e.inverse(), 2e-3f * e.inverse().cwiseAbs().maxCoeff())) << i;
        ASSERT_EQ(std::memcmp(m.GetInverse().m, inverse.m, sizeof inverse.m), 0);
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

TEST(Matrix, AffineInverseMatchesEigen)
{
    // Placements with scale and translation take the affine path; the same
    // matrix with a fourth column that is not 0, 0, 0, 1 takes the general
    // one. Both must agree with Eigen.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3, 3), scale(0.25f, 4), offset(-50, 50);
    for (int i = 0; i < 100; ++i) {
        MATRIX m;
        m.ComposeZXY(VECTOR(angle(random), angle(random), angle(random)),
                     VECTOR(scale(random), scale(random), scale(random)),
                     VECTOR(offset(random), offset(random), offset(random)));
        for (int general = 0; general < 2; ++general) {
            if (general) m.m[7] = 0.5f;
            const ROW_MAJOR e = ToEigen(m);
            MATRIX inverse;
            m.GetInverse(inverse);
            ASSERT_TRUE(Near(inverse, e.inverse(), 1e-4f * e.inverse().cwiseAbs().maxCoeff())) << i << " " << general;
        }
    }
}

TEST(Matrix, InversePivotsPastZerosOnTheDiagonal)
{
    // A permutation with a scale and a translation: every diagonal element
    // starts at 0, so only pivoting reaches the inverse.
    ROW_MAJOR e;
    e << 0, 2, 0, 0,  //
        0, 0, 3, 0,   //
        4, 0, 0, 0,   //
        1, 2, 3, 1;
    MATRIX m = FromEigen(e);
    m.Inverse();
    EXPECT_TRUE(Near(m, e.inverse(), 1e-6f));
}

TEST(Matrix, SingularInverseLogsInsoluble)
{
    LogText.clear();
    SetLogSink(CaptureLog);
    for (float corner : {1.0f, 2.0f}) { // affine, then general
        LogText.clear();
        MATRIX m;
        m.Identity();
        m.m[0] = 0; // row 0 all zero
        m.m[15] = corner;
        m.Inverse();
        EXPECT_NE(LogText.find("insoluble\n"), std::string::npos) << corner;
    }
    SetLogSink(nullptr);
}

TEST(Matrix, PerspectiveMatchesGlmLeftHandedZeroToOne)
{
    struct CASE {
        float fovY, zNear, zFar, aspect;
    };
    const CASE cases[] = {{PI / 3, 1, 1000, 4.0f / 3}, {1.2f, 0.1f, 50, 16.0f / 9}, {0.5f, 2, 3, 1}};
    for (const CASE& c : cases) {
        MATRIX m;
        m.Perspective(c.fovY, c.zNear, c.zFar, c.aspect);
        // glm is column-major with column vectors: the same 16 floats.
        glm::mat4 reference = glm::perspectiveLH_ZO(c.fovY, c.aspect, c.zNear, c.zFar);
        const float* r = glm::value_ptr(reference);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], r[i], 1e-5f * std::fabs(r[i]) + 1e-6f) << i;
        // The far plane lands on depth 1 with w holding the view depth.
        VECTOR far;
        m.Transform(far, VECTOR(0, 0, c.zFar));
        EXPECT_NEAR(far.z / far.w, 1, 1e-5f);
        EXPECT_FLOAT_EQ(far.w, c.zFar);
    }
}

TEST(Matrix, ComposeOrdersMatchEigen)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> angle(-PI, PI), size(0.2f, 3);
    for (int i = 0; i < 50; ++i) {
        VECTOR r(angle(random), angle(random), angle(random));
        VECTOR s(size(random), size(random), size(random));
        VECTOR p(angle(random), angle(random), angle(random));
        ROW_MAJOR3 S = Eigen::Vector3f(s.x, s.y, s.z).asDiagonal();
        ROW_MAJOR3 X = RowRotation(Eigen::Vector3f::UnitX(), r.x);
        ROW_MAJOR3 Y = RowRotation(Eigen::Vector3f::UnitY(), r.y);
        ROW_MAJOR3 Z = RowRotation(Eigen::Vector3f::UnitZ(), r.z);
        ROW_MAJOR expected = ROW_MAJOR::Identity();
        expected.row(3).head<3>() << p.x, p.y, p.z;

        MATRIX m;
        m.ComposeZXY(r, s, p);
        expected.topLeftCorner<3, 3>() = S * Z * X * Y;
        ASSERT_TRUE(Near(m, expected, 1e-5f)) << "ZXY " << i;

        m.ComposeXYZ(r, s, p);
        expected.topLeftCorner<3, 3>() = S * X * Y * Z;
        ASSERT_TRUE(Near(m, expected, 1e-5f)) << "XYZ " << i;

        MATRIX rotation;
        rotation.RotationZXY(r);
        expected = ROW_MAJOR::Identity();
        expected.topLeftCorner<3, 3>() = Z * X * Y;
        ASSERT_TRUE(Near(rotation, expected, 1e-5f)) << "RotationZXY " << i;

        // T × Ry × Rx × Rz with the columns scaled and row 3 left unscaled.
        m.ComposeYXZ(r, s, p);
        ROW_MAJOR yxz = ROW_MAJOR::Identity();
        yxz.row(3).head<3>() << p.x, p.y, p.z;
        ROW_MAJOR turn = ROW_MAJOR::Identity();
        turn.topLeftCorner<3, 3>() = Y * X * Z;
        yxz = yxz * turn;
        yxz.topLeftCorner<3, 3>() = yxz.topLeftCorner<3, 3>() * S;
        ASSERT_TRUE(Near(m, yxz, 1e-5f)) << "YXZ " << i;

        // With unit scale it undoes ComposeZXY.
        VECTOR one(1, 1, 1);
        MATRIX forward, backward, product;
        forward.ComposeZXY(r, one, p);
        backward.ComposeYXZ(r.Negate(), one, p.Negate());
        forward.Multiply(product, backward);
        ASSERT_TRUE(Near(product, ROW_MAJOR::Identity(), 1e-5f)) << "inverse " << i;
    }
}

TEST(Matrix, RotationZXYSkipsZeroAngles)
{
    MATRIX m, expected;
    m.RotationZXY(VECTOR(0, 0, 0));
    EXPECT_TRUE(Near(m, ROW_MAJOR::Identity(), 0));
    m.RotationZXY(VECTOR(0, 0.7f, 0));
    expected.RotationY(0.7f);
    EXPECT_TRUE(Near(m, ToEigen(expected), 0));
}

TEST(Matrix, DecomposeUndoesComposeZXYOverManyRandomCases)
{
    struct RANGE {
        const char* name;
        float pitch;        // |rotation.x| below this
        float sizeLo, sizeHi; // scale components in this range
        float sign;         // -1: a mirror of uniform negative scale
    };
    const RANGE ranges[] = {
        {"ordinary", 1.5f, 0.1f, 10, 1},
        {"near the pole", 1.565f, 0.5f, 2, 1},
        {"tiny and huge scales", 1.2f, 0.001f, 1000, 1},
        {"mirrored uniform scale", 1.5f, 0.5f, 2, -1},
    };
    std::mt19937 random(19);
    for (const RANGE& range : ranges) {
        std::uniform_real_distribution<float> pitch(-range.pitch, range.pitch), angle(-PI + 1e-3f, PI);
        std::uniform_real_distribution<float> size(std::log(range.sizeLo), std::log(range.sizeHi));
        std::uniform_real_distribution<float> place(-100, 100);
        for (int i = 0; i < 500; ++i) {
            VECTOR r(pitch(random), angle(random), angle(random));
            VECTOR s;
            if (range.sign < 0) {
                float uniform = -std::exp(size(random));
                s = VECTOR(uniform, uniform, uniform);
            } else {
                s = VECTOR(std::exp(size(random)), std::exp(size(random)), std::exp(size(random)));
            }
            VECTOR p(place(random), place(random), place(random));
            MATRIX m;
            m.ComposeZXY(r, s, p);
            VECTOR scale(0, 0, 0, 8), rotation(0, 0, 0, 9), position;
            m.Decompose(scale, rotation, position);
            // Angles lose precision as cos(pitch) shrinks.
            float angleTolerance = 2e-4f / std::cos(range.pitch);
            ASSERT_TRUE(Near(rotation, VECTOR(r.x, r.y, r.z, 9), angleTolerance)) << range.name << " " << i;
            float scaleTolerance = 1e-4f * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            ASSERT_TRUE(Near(scale, VECTOR(s.x, s.y, s.z, 8), scaleTolerance)) << range.name << " " << i;
            ASSERT_TRUE(Near(position, p, 0)) << range.name << " " << i;
        }
    }
}

TEST(Matrix, DecomposeLeavesOutputsAloneForDegenerateMatrices)
{
    VECTOR scale(7, 7, 7, 7), rotation(8, 8, 8, 8), position(9, 9, 9, 9);
    MATRIX m;
    m.Identity();
    m.m[15] = 0;
    m.Decompose(scale, rotation, position);
    m.Identity();
    m.m[10] = 0; // singular 3 x 3 part
    m.Decompose(scale, rotation, position);
    EXPECT_TRUE(Near(scale, {7, 7, 7, 7}, 0));
    EXPECT_TRUE(Near(rotation, {8, 8, 8, 8}, 0));
    EXPECT_TRUE(Near(position, {9, 9, 9, 9}, 0));

    // A homogeneous m15 is divided out first.
    m.ComposeZXY(VECTOR(0.1f, 0.2f, 0.3f), VECTOR(2, 2, 2), VECTOR(4, 6, 8));
    for (float& element : m.m) element *= 2;
    m.Decompose(scale, rotation, position);
    EXPECT_TRUE(Near(position, {4, 6, 8, 1}));
    EXPECT_TRUE(Near(scale, {2, 2, 2, 7}));
    EXPECT_TRUE(Near(rotation, {0.1f, 0.2f, 0.3f, 8}));
}

TEST(Matrix, TransformReadsXYZAndLeavesWUndivided)
{
    MATRIX m;
    m.ComposeZXY(VECTOR(0.4f, -0.3f, 1.1f), VECTOR(2, 3, 4), VECTOR(5, 6, 7));
    m.m[3] = 0.5f;
    m.m[15] = 2;
    VECTOR v(1, 2, 3, 123); // w is not read
    VECTOR out;
    m.Transform(out, v);
    Eigen::RowVector4f expected = Eigen::RowVector4f(1, 2, 3, 1) * ToEigen(m);
    EXPECT_TRUE(Near(out, {expected(0), expected(1), expected(2), expected(3)}, 1e-5f));
    v.Transform(m);
    EXPECT_TRUE(Near(v, out, 0));

    MATRIX texture;
    texture.ClipToTexture();
    texture.Transform(out, VECTOR(-1, 1, 0.5f));
    EXPECT_TRUE(Near(out, {0, 0, 0.5f, 1}));
    texture.Transform(out, VECTOR(1, -1, 0));
    EXPECT_TRUE(Near(out, {1, 1, 0, 1}));
}

TEST(Matrix, BuildersAxesAndTranspose)
{
    MATRIX m;
    m.Translation(VECTOR(1, 2, 3));
    VECTOR t;
    m.GetTranslation(t);
    EXPECT_TRUE(Near(t, {1, 2, 3, 1}, 0));
    m.ScalingXYZ(2, 3, 4);
    EXPECT_TRUE(Near(m, ROW_MAJOR(Eigen::Vector4f(2, 3, 4, 1).asDiagonal()), 0));
    m.SetAxisY(VECTOR(5, 6, 7, 99));
    VECTOR axis(0, 0, 0, 42);
    m.GetAxisY(axis);
    EXPECT_TRUE(Near(axis, {5, 6, 7, 42}, 0));
    EXPECT_EQ(m.m[7], 0);
    std::mt19937 random(23);
    MATRIX r = RandomMatrix(random);
    ROW_MAJOR transposed = ToEigen(r).transpose();
    r.Transpose();
    EXPECT_TRUE(Near(r, transposed, 0));
}

TEST(Colour, PackingClampsAndTruncates)
{
    struct CASE {
        float r, g, b, a;
        uint32_t argb;
    };
    const CASE cases[] = {
        {1, 0.5f, 0, 2, 0xFFFF7F00},
        {-1, 0.999f, 1, 0, 0x0000FEFF},
        {NAN, 0.25f, 0.75f, 1, 0xFF003FBF},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(COLOUR_ARGB(c.r, c.g, c.b, c.a).argb, c.argb) << std::hex << c.argb;
        COLOUR_ARGB packed;
        packed.SetFromColour(COLOUR(c.r, c.g, c.b, c.a));
        EXPECT_EQ(packed.argb, c.argb);
    }
    COLOUR_ARGB bytes;
    bytes.Set(255, 0, 0, 128);
    EXPECT_EQ(bytes.argb, 0x80FF0000u);
    uint8_t memory[4];
    std::memcpy(memory, &bytes, 4);
    EXPECT_EQ(memory[0], 0x00); // blue first
    EXPECT_EQ(memory[3], 0x80); // alpha last
    COLOUR colour;
    colour.FromARGB(bytes);
    EXPECT_FLOAT_EQ(colour.r, 1);
    EXPECT_FLOAT_EQ(colour.g, 0);
    EXPECT_FLOAT_EQ(colour.a, 128.0f / 255);

    COLOUR_ARGB scaled(0x80FF4010);
    EXPECT_EQ(scaled.Scale(1.5f).argb, 0xC0FF6018u);
    EXPECT_EQ(COLOUR_ARGB(0x80FF4010).Scale(-1).argb, 0u);
}

TEST(Rectangle, CornersCentreScaleAndOffset)
{
    RECTANGLE r;
    r.Set(10, 20, 110, 70);
    EXPECT_FLOAT_EQ(r.GetWidth(), 100);
    EXPECT_FLOAT_EQ(r.GetHeight(), 50);
    EXPECT_FLOAT_EQ(r.GetCentre().x, 60);
    EXPECT_FLOAT_EQ(r.GetCentre().y, 45);
    EXPECT_FLOAT_EQ(r.GetTopRight().x, 110);
    EXPECT_FLOAT_EQ(r.GetBottomLeft().y, 70);
    RECTANGLE moved;
    r.Offset(moved, VECTOR2(5, -5));
    EXPECT_FLOAT_EQ(moved.x0, 15);
    EXPECT_FLOAT_EQ(moved.y1, 65);
    EXPECT_FLOAT_EQ(r.x0, 10);
    EXPECT_EQ(std::memcmp(&moved, &static_cast<const RECTANGLE&>(r.Offset(VECTOR2(5, -5))), sizeof moved), 0);
    r.Scale(VECTOR2(2, 0.5f));
    EXPECT_FLOAT_EQ(r.x0, -40);
    EXPECT_FLOAT_EQ(r.x1, 160);
    EXPECT_FLOAT_EQ(r.y0, 32.5f);
    EXPECT_FLOAT_EQ(r.y1, 57.5f);
}

TEST(FloatFunctions, ClampAppliesTheLowBoundFirstAndMaxPrefersTheSecond)
{
    EXPECT_EQ(Clamp(5, 0, 1), 1);
    EXPECT_EQ(Clamp(0.5f, 1, 0), 0);
    EXPECT_EQ(Clamp(-3, 0, 1), 0);
    EXPECT_TRUE(std::signbit(Max(0.0f, -0.0f))); // equal: the second
    float whole = 0;
    EXPECT_FLOAT_EQ(FModf(-2.75f, &whole), -0.75f);
    EXPECT_EQ(whole, -2);
}
