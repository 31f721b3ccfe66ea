#pragma once
// Every crossing between the engine's float records and ODE's dReal, in one
// place. Debian's ODE is built in double precision while VECTOR and MATRIX
// hold floats, so positions, velocities, forces, rotations, contact points,
// normals, depths, gravity and query results all pass through here, and a
// narrowing happens nowhere else.
//
// Rotations: ODE's dMatrix3 is a 3 x 4 row-major matrix (the fourth column is
// padding) that multiplies column vectors, world = R · local. MATRIX
// multiplies row vectors, p' = p × M, with row i the image of axis i. So the
// 3 x 3 part of a MATRIX is the transpose of ODE's rotation.
#include "core/Matrix.h"
#include "core/Vector.h"

#include <ode/ode.h>

namespace ode {

inline dReal Real(float value) { return dReal(value); }
inline float Float(dReal value) { return float(value); }

// x, y, z of an ODE vector, w = 1.
inline VECTOR ToVector(const dReal* v) { return VECTOR(Float(v[0]), Float(v[1]), Float(v[2])); }

inline void FromVector(dVector3 out, const VECTOR& v)
{
    out[0] = Real(v.x);
    out[1] = Real(v.y);
    out[2] = Real(v.z);
    out[3] = 0;
}

// The rotation as a MATRIX with no translation.
inline MATRIX ToMatrix(const dReal* R)
{
    MATRIX out;
    out.Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) out.m[row * 4 + column] = Float(R[column * 4 + row]);
    return out;
}

// The 3 x 3 part of m as an ODE rotation; m's translation is not read.
inline void FromMatrix(dMatrix3 out, const MATRIX& m)
{
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out[row * 4 + column] = Real(m.m[column * 4 + row]);
        out[row * 4 + 3] = 0;
    }
}

} // namespace ode
