#pragma once
// MATRIX: a 4 x 4 transformation, sixteen floats stored row by row.
//
// Points are row vectors multiplied on the left: p' = p × M, so in A × B the
// transform A acts first. Rows 0, 1 and 2 are the images of the X, Y and Z
// axes and the translation sits in elements 12, 13 and 14. Coordinates are
// left-handed (x right, y up, z forward); a positive angle about an axis
// turns the next axis towards the one after it (Y towards Z about X).
// Euler rotation vectors become matrices in the order Z, X, Y.
#include "core/Vector.h"

struct MATRIX {
    float m[16] = {}; // all zero until a builder runs

    void Identity();
    void Copy(const MATRIX& from) { *this = from; }

    // out = v × M with v's w taken as 1; out.w gets the fourth column and
    // nothing is divided by it. out may be v.
    void Transform(VECTOR& out, const VECTOR& v) const
    {
        float x = v.x, y = v.y, z = v.z;
        out.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        out.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        out.z = x * m[2] + y * m[6] + z * m[10] + m[14];
        out.w = x * m[3] + y * m[7] + z * m[11] + m[15];
    }

    // out = M × B, the full 4 x 4 product; out may be M or B. Inline: it
    // sits in every node's world matrix and every camera's set-up, and a
    // call costs as much as the arithmetic.
    void Multiply(MATRIX& out, const MATRIX& b) const
    {
        // Row r of the product is B's rows weighted by row r of M: whole
        // rows of four, which the compiler keeps in vector registers.
        float product[16];
        for (int row = 0; row < 4; ++row) {
            const float* a = m + row * 4;
            for (int column = 0; column < 4; ++column)
                product[row * 4 + column] = a[0] * b.m[column] + a[1] * b.m[4 + column] + a[2] * b.m[8 + column] +
                                            a[3] * b.m[12 + column];
        }
        for (int i = 0; i < 16; ++i) out.m[i] = product[i];
    }
    // M = M × B; returns a copy of the result.
    MATRIX operator*=(const MATRIX& b);
    // 3 x 3 part = (3 x 3 of M) × (3 x 3 of B); translation and fourth
    // column cleared, m15 = 1.
    void MultiplyRotation(const MATRIX& b);
    // M and B taken as affine: the translation row is carried through B.
    void MultiplyAffine(const MATRIX& b);

    void Transpose();
    float Determinant() const;
    // Through the adjugate, with a shorter path for affine matrices (fourth
    // column 0, 0, 0, 1). A singular matrix logs
    // "insoluble\n" and is left with infinite or undefined elements.
    void Inverse();
    void GetInverse(MATRIX& out) const;
    MATRIX GetInverse() const
    {
        MATRIX out;
        GetInverse(out);
        return out;
    }

    void Translation(const VECTOR& v);
    void Scaling(const VECTOR& v) { ScalingXYZ(v.x, v.y, v.z); }
    void ScalingXYZ(float x, float y, float z);
    void RotationX(float a);
    void RotationY(float a);
    void RotationZ(float a);
    // Writes the 3 x 3 part only; the axis must be unit length. Turns the
    // opposite way from RotationX/Y/Z: axis (1, 0, 0) gives RotationX(-a).
    void RotationAxis(const VECTOR& axis, float a);
    // Rz × Rx × Ry: roll about Z, then pitch about X, then yaw about Y.
    void RotationZXY(const VECTOR& angles);

    // p' = p × S × Rz × Rx × Ry + position: the engine's standard placement.
    void ComposeZXY(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position);
    // The same with the rotations in the order X, Y, Z.
    void ComposeXYZ(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position);
    // T × Ry × Rx × Rz with the 3 x 3 columns scaled (row 3 unscaled). With
    // negated rotation and position and unit scale it is the exact inverse
    // of ComposeZXY.
    void ComposeYXZ(const VECTOR& rotation, const VECTOR& scale, const VECTOR& position);

    // x, y, z of row 0, 1 or 2; out's w is kept.
    void GetAxisX(VECTOR& out) const { GetRow(0, out); }
    void GetAxisY(VECTOR& out) const { GetRow(1, out); }
    void GetAxisZ(VECTOR& out) const { GetRow(2, out); }
    void SetAxisX(const VECTOR& v) { SetRow(0, v); }
    void SetAxisY(const VECTOR& v) { SetRow(1, v); }
    void SetAxisZ(const VECTOR& v) { SetRow(2, v); }
    void GetTranslation(VECTOR& out) const { out = VECTOR(m[12], m[13], m[14]); }

    // Clip-space x, y in -1..1 to texture u, v in 0..1, v downwards.
    void ClipToTexture();
    // Left-handed perspective projection with depth in 0..1.
    void Perspective(float fovY, float zNear, float zFar, float aspect);
    // Splits M into scale, Euler rotation in the ComposeZXY order and
    // position. Leaves the outputs untouched when m15 is 0 or the 3 x 3 part
    // is singular; the outputs' w are kept except position's (1).
    void Decompose(VECTOR& scaleOut, VECTOR& rotationOut, VECTOR& positionOut) const;

private:
    void GetRow(int row, VECTOR& out) const
    {
        out.x = m[row * 4];
        out.y = m[row * 4 + 1];
        out.z = m[row * 4 + 2];
    }
    void SetRow(int row, const VECTOR& v)
    {
        m[row * 4] = v.x;
        m[row * 4 + 1] = v.y;
        m[row * 4 + 2] = v.z;
    }
};

static_assert(sizeof(MATRIX) == 64, "file records and device calls take 16 floats");

inline void VECTOR::Transform(const MATRIX& matrix) { matrix.Transform(*this, *this); }

// a × b as a value (Multiply writes into an output instead).
inline MATRIX operator*(const MATRIX& a, const MATRIX& b)
{
    MATRIX out;
    a.Multiply(out, b);
    return out;
}
