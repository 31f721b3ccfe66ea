#include "core/Matrix.h"

#include "core/Memory.h"

#include <utility>

namespace {

// Element (row, column) of a row-major 4 x 4 block.
inline float& At(float* m, int row, int column) { return m[row * 4 + column]; }

void SwapColumns(float* m, int a, int b)
{
    for (int row = 0; row < 4; ++row) std::swap(At(m, row, a), At(m, row, b));
}

void ScaleColumn(float* m, int column, float f)
{
    for (int row = 0; row < 4; ++row) At(m, row, column) *= f;
}

// column[target] -= g × column[source]
void SubtractColumn(float* m, int target, int source, float g)
{
    for (int row = 0; row < 4; ++row) At(m, row, target) -= g * At(m, row, source);
}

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

void MATRIX::Multiply(MATRIX& out, const MATRIX& b) const
{
    MATRIX product; // out may be this or b
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * b.m[k * 4 + column];
            product.m[row * 4 + column] = sum;
        }
    out = product;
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

// Column operations applied to both the work copy and the result: once the
// work copy is the identity, the result holds the inverse with no final
// reordering.
void MATRIX::Inverse()
{
    MATRIX work = *this;
    Identity();
    for (int i = 0; i < 4; ++i) {
        int pivot = i;
        float best = 0;
        for (int column = i; column < 4; ++column) {
            float magnitude = FAbs(At(work.m, i, column));
            if (magnitude > best) {
                best = magnitude;
                pivot = column;
            }
        }
        if (best == 0) Log("insoluble\n");
        if (pivot != i) {
            SwapColumns(work.m, i, pivot);
            SwapColumns(m, i, pivot);
        }
        float f = 1.0f / At(work.m, i, i);
        ScaleColumn(work.m, i, f);
        ScaleColumn(m, i, f);
        for (int column = 0; column < 4; ++column) {
            if (column == i) continue;
            float g = At(work.m, i, column);
            SubtractColumn(work.m, column, i, g);
            SubtractColumn(m, column, i, g);
        }
    }
}

void MATRIX::GetInverse(MATRIX& out) const
{
    out = *this;
    out.Inverse();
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
