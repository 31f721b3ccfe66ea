#pragma once
// The maths records seen through Eigen, and a tolerant comparison of vectors
// that names both sides when it fails.
#include "core/Matrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

using ROW_MAJOR = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

// Our matrices are row-major with points as row vectors, so the 16 floats
// read as a row-major Eigen matrix give the same products.
inline ROW_MAJOR ToEigen(const MATRIX& m) { return Eigen::Map<const ROW_MAJOR>(m.m); }

inline ::testing::AssertionResult Near(const VECTOR& a, const VECTOR& b, float tolerance = 1e-5f)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                         << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                         << ")";
}
