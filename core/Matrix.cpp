#include "core/Matrix.h"

#include "core/Memory.h"

#include <cstring>
#include <utility>

namespace {

float Determinant3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

void MATRIX::Identity()
{
    *this = MATRIX();
    m[0] = m[5] = m[10] = m[15] = 1;
}

MATRIX MATRIX::operator*=(const MATRIX& b)
{
    Multiply(*this, b);
    return *this;
}

void MATRIX::MultiplyRotation(const MATRIX& b)
{
    MATRIX product;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            product.m[row * 4 + column] = m[row * 4] * b.m[column] + m[row * 4 + 1] * b.m[4 + column] +
                                          m[row * 4 + 2] * b.m[8 + column];
    product.m[15] = 1;
    *this = product;
}

void MATRIX::MultiplyAffine(const MATRIX& b)
{
    MATRIX product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            product.m[row * 4 + column] = m[row * 4] * b.m[column] + m[row * 4 + 1] * b.m[4 + column] +
                                          m[row * 4 + 2] * b.m[8 + column];
    product.m[12] += b.m[12];
    product.m[13] += b.m[13];
    product.m[14] += b.m[14];
    product.m[15] = 1;
    *this = product;
}

void MATRIX::Transpose()
{
    for (int row = 0; row < 4; ++row)
        for (int column = row + 1; column < 4; ++column) std::swap(m[row * 4 + column], m[column * 4 + row]);
}

float MATRIX::Determinant() const
{
    const float* a = m;
    float minor0 = Determinant3(a[5], a[6], a[7], a[9], a[10], a[11], a[13], a[14], a[15]);
    float minor1 = Determinant3(a[4], a[6], a[7], a[8], a[10], a[11], a[12], a[14], a[15]);
    float minor2 = Determinant3(a[4], a[5], a[7], a[8], a[9], a[11], a[12], a[13], a[15]);
    float minor3 = Determinant3(a[4], a[5], a[6], a[8], a[9], a[10], a[12], a[13], a[14]);
    return a[0] * minor0 - a[1] * minor1 + a[2] * minor2 - a[3] * minor3;
}

namespace {

// [A 0; t 1] inverts to [A^-1 0; -t A^-1 1], and the columns of A^-1 are
// the cross products of A's rows over its determinant.
MATRIX InverseAffine(const MATRIX& source)
{
    const float* a = source.m;
    MATRIX result;
    float* out = result.m;
    const float r1r2[3] = {a[5] * a[10] - a[6] * a[9], a[6] * a[8] - a[4] * a[10], a[4] * a[9] - a[5] * a[8]};
    const float r2r0[3] = {a[9] * a[2] - a[10] * a[1], a[10] * a[0] - a[8] * a[2], a[8] * a[1] - a[9] * a[0]};
    const float r0r1[3] = {a[1] * a[6] - a[2] * a[5], a[2] * a[4] - a[0] * a[6], a[0] * a[5] - a[1] * a[4]};
    const float determinant = a[0] * r1r2[0] + a[1] * r1r2[1] + a[2] * r1r2[2];
    if (determinant == 0) Log("insoluble\n");
    const float f = 1.0f / determinant;
    for (int i = 0; i < 3; ++i) {
        out[i * 4 + 0] = r1r2[i] * f;
        out[i * 4 + 1] = r2r0[i] * f;
        out[i * 4 + 2] = r0r1[i] * f;
        out[i * 4 + 3] = 0;
    }
    for (int j = 0; j < 3; ++j) out[12 + j] = -(a[12] * out[j] + a[13] * out[4 + j] + a[14] * out[8 + j]);
    out[15] = 1;
    return result;
}

// The adjugate from the 2 x 2 determinants of the top two rows (s) and the
// bottom two rows (c), over the determinant they also give. Each row of the
// result is three products of a signed row of elements with a pair of those
// determinants, four columns at a time.
typedef float FLOAT4 __attribute__((vector_size(16)));

MATRIX InverseGeneral(const MATRIX& source)
{
    const float* a = source.m;
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (determinant == 0) Log("insoluble\n");
    const float f = 1.0f / determinant;
    const FLOAT4 p0 = {c0, c0, s0, s0}, p1 = {c1, c1, s1, s1}, p2 = {c2, c2, s2, s2};
    const FLOAT4 p3 = {c3, c3, s3, s3}, p4 = {c4, c4, s4, s4}, p5 = {c5, c5, s5, s5};
    // Columns 0 to 3 of the signed rows, each from elements of one column.
    const FLOAT4 e0 = {a[4], -a[0], a[12], -a[8]};
    const FLOAT4 e1 = {a[5], -a[1], a[13], -a[9]};
    const FLOAT4 e2 = {a[6], -a[2], a[14], -a[10]};
    const FLOAT4 e3 = {a[7], -a[3], a[15], -a[11]};
    const FLOAT4 rows[4] = {(e1 * p5 - e2 * p4 + e3 * p3) * f, (e2 * p2 - e0 * p5 - e3 * p1) * f,
                            (e0 * p4 - e1 * p2 + e3 * p0) * f, (e1 * p1 - e0 * p3 - e2 * p0) * f};
    MATRIX result;
    std::memcpy(result.m, rows, sizeof(rows));
    return result;
}

} // namespace

void MATRIX::Inverse()
{
    // Placements, cameras and bone transforms are affine.
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)
        *this = InverseAffine(*this);
    else
        *this = InverseGeneral(*this);
}

void MATRIX::GetInverse(MATRIX& out) const
{
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)
        out = InverseAffine(*this);
    else
        out = InverseGeneral(*this);
}

void MATRIX::Translation(const VECTOR& v)
{
    Identity();
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
}

void MATRIX::ScalingXYZ(float x, float y, float z)
{
    *this = MATRIX();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1;
}

void MATRIX::RotationX(float a)
{
    Identity();
    float c = FCos(a), s = FSin(a);
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
}

void MATRIX::RotationY(float a)
{
    Identity();
    float c = FCos(a), s = FSin(a);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
}

void MATRIX::RotationZ(float a)
{
    Identity();
    float c = FCos(a), s = FSin(a);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
}

void MATRIX::RotationAxis(const VECTOR& axis, float a)
{
    float ca = FCos(a), sa = FSin(a), t = 1 - ca;
    float x = axis.x, y = axis.y, z = axis.z;
    m[0] = ca + t * x * x;
    m[1] = t * x * y - sa * z;
    m[2] = t * x * z + sa * y;
    m[4] = t * x * y + sa * z;
    m[5] = ca + t * y * y;
    m[6] = t * y * z - sa * x;
    m[8] = t * x * z - sa * y;
    m[9] = t * y * z + sa * x;
    m[10] = ca + t * z * z;
}

void MATRIX::RotationZXY(const VECTOR& angles)
{
    if (angles.z != 0)
        RotationZ(angles.z);
    else
        Identity();
    MATRIX turn;
    if (angles.x != 0) {
        turn.RotationX(angles.x);
        MultiplyRotation(turn);
    }
    if (angles.y != 0) {
        turn.RotationY(angles.y);
        MultiplyRotation(turn);
    }
}

namespace {

// M = M × R(angle) about one axis, skipped for an angle of exactly 0.
void TurnRotation(MATRIX& m, void (MATRIX::*rotation)(float), float angle)
{
    if (angle == 0) return;
    MATRIX turn;
    (turn.*rotation)(angle);
    m.MultiplyRotation(turn);
}

void TurnAffine(MATRIX& m, void (MATRIX::*rotation)(float), float angle)
{
    if (angle == 0) return;
    MATRIX turn;
    (turn.*rotation)(angle);
    m.MultiplyAffine(turn);
}

} // namespace

void MATRIX::ComposeZXY(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position)
{
    ScalingXYZ(scale.x, scale.y, scale.z);
    TurnRotation(*this, &MATRIX::RotationZ, rotation.z);
    TurnRotation(*this, &MATRIX::RotationX, rotation.x);
    TurnRotation(*this, &MATRIX::RotationY, rotation.y);
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
}

void MATRIX::ComposeXYZ(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position)
{
    ScalingXYZ(scale.x, scale.y, scale.z);
    TurnRotation(*this, &MATRIX::RotationX, rotation.x);
    TurnRotation(*this, &MATRIX::RotationY, rotation.y);
    TurnRotation(*this, &MATRIX::RotationZ, rotation.z);
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
}

void MATRIX::ComposeYXZ(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position)
{
    Translation(position);
    TurnAffine(*this, &MATRIX::RotationY, rotation.y);
    TurnAffine(*this, &MATRIX::RotationX, rotation.x);
    TurnAffine(*this, &MATRIX::RotationZ, rotation.z);
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int column = 0; column < 3; ++column) {
        if (factors[column] == 0) continue;
        for (int row = 0; row < 3; ++row) m[row * 4 + column] *= factors[column];
    }
}

void MATRIX::ClipToTexture()
{
    *this = MATRIX();
    m[0] = 0.5f;
    m[5] = -0.5f;
    m[10] = 1;
    m[12] = 0.5f;
    m[13] = 0.5f;
    m[15] = 1;
}

void MATRIX::Perspective(float fovY, float zNear, float zFar, float aspect)
{
    float h = FTan(fovY * 0.5f) * zNear;
    *this = MATRIX();
    m[5] = 2 * zNear / (h - -h);
    m[0] = m[5] / aspect;
    m[10] = zFar / (zFar - zNear);
    m[11] = 1;
    m[14] = -(zNear * zFar / (zFar - zNear));
}

void MATRIX::Decompose(VECTOR& scaleOut, VECTOR& rotationOut, VECTOR& positionOut) const
{
    MATRIX a = *this;
    if (a.m[15] == 0) return;
    float w = a.m[15];
    for (float& element : a.m) element /= w;

    MATRIX linear = a;
    linear.m[3] = linear.m[7] = linear.m[11] = 0;
    linear.m[15] = 1;
    if (linear.Determinant() == 0) return;

    positionOut = VECTOR(a.m[12], a.m[13], a.m[14]);

    VECTOR r0, r1, r2;
    a.GetAxisX(r0);
    a.GetAxisY(r1);
    a.GetAxisZ(r2);
    VECTOR scale;
    scale.x = r0.Length();
    r0.Normalise();
    r1 -= r0 * r1.Dot(r0);
    scale.y = r1.Length();
    r1.Normalise();
    r2 -= r0 * r2.Dot(r0);
    r2 -= r1 * r2.Dot(r1);
    scale.z = r2.Length();
    r2.Normalise();

    if (r0.Dot(r1.Cross(r2)) < 0) { // a mirror
        scale = VECTOR(-scale.x, -scale.y, -scale.z);
        r0 = r0.Negate();
        r1 = r1.Negate();
        r2 = r2.Negate();
    }
    scaleOut.x = scale.x;
    scaleOut.y = scale.y;
    scaleOut.z = scale.z;

    // Rounding can leave |r2.y| a hair above 1, where asin has no value.
    float pitch = FAsin(Clamp(-r2.y, -1, 1));
    float yaw, roll;
    if (FCos(pitch) != 0) {
        yaw = FAtan2(r2.x, r2.z);
        roll = FAtan2(r0.y, r1.y);
    } else {
        yaw = FAtan2(-r2.x, r1.y);
        roll = 0;
    }
    rotationOut.x = pitch;
    rotationOut.y = yaw;
    rotationOut.z = roll;
}
