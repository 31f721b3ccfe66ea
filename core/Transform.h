#pragma once
// TRANSFORM: the local placement of anything in the scene. It holds a
// position/rotation/scale block and a matrix side by side; kind says which
// one is authoritative, and an operation that only makes sense for the other
// kind is fatal, naming itself. The unselected representation keeps whatever
// it last held and is ignored.
#include "core/Matrix.h"

#include <cstdint>

struct TRANSFORM_VECTORS {
    VECTOR position;              // w 1
    VECTOR rotation;              // Euler radians, composed Z, X, Y; w 1
    VECTOR scale = {1, 1, 1, 1};  // per axis

    void Reset() { *this = TRANSFORM_VECTORS(); }
    void Set(const VECTOR& p, const VECTOR& r, const VECTOR& s)
    {
        position = p;
        rotation = r;
        scale = s;
    }
    void Get(VECTOR& p, VECTOR& r, VECTOR& s) const
    {
        p = position;
        r = rotation;
        s = scale;
    }
    void Copy(const TRANSFORM_VECTORS& other) { *this = other; }
    // The inverse of ComposeZXY (rotation, scale, position).
    void GetInverseMatrix(MATRIX& out) const;
};

struct TRANSFORM {
    enum { KIND_VECTORS = 0, KIND_MATRIX = 1 };

    int32_t kind = KIND_VECTORS;
    TRANSFORM_VECTORS vectors;
    MATRIX matrix;

    TRANSFORM() { matrix.Identity(); }

    void GetPos(VECTOR& out) const;
    void GetRot(VECTOR& out) const;   // fatal for kind 1
    void GetScale(VECTOR& out) const; // fatal for kind 1
    void SetPos(const VECTOR& v);     // fatal for kind 1
    void SetRot(const VECTOR& v);     // fatal for kind 1
    void SetScale(const VECTOR& v);   // fatal for kind 1
    void SetMatrix(const MATRIX& m);  // fatal for kind 0
    // Kind 1 composes the matrix from the three vectors.
    void SetPRS(const VECTOR& position, const VECTOR& rotation, const VECTOR& scale);
    void Reset();
    // Takes other's kind and only the representation that kind selects.
    void Copy(const TRANSFORM& other);
    void GetInverse(MATRIX& out) const;
    // The engine's standard conversion: ComposeZXY for kind 0.
    void GetMatrix(MATRIX& out) const;
};
