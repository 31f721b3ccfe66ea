#include "core/Transform.h"

#include "core/Memory.h"

void TRANSFORM_VECTORS::GetInverseMatrix(MATRIX& out) const
{
    VECTOR reciprocal(1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z);
    out.ComposeYXZ(rotation.Negate(), reciprocal, position.Negate());
    // ComposeYXZ leaves the translation row unscaled; scaling it too makes
    // this the exact inverse for any non-zero scale, not only for scale 1.
    out.m[12] *= reciprocal.x;
    out.m[13] *= reciprocal.y;
    out.m[14] *= reciprocal.z;
}

void TRANSFORM::GetPos(VECTOR& out) const
{
    if (kind == KIND_VECTORS)
        out = vectors.position;
    else
        matrix.GetTranslation(out);
}

void TRANSFORM::GetRot(VECTOR& out) const
{
    if (kind != KIND_VECTORS) FatalError("Unable to GetRot");
    out = vectors.rotation;
}

void TRANSFORM::GetScale(VECTOR& out) const
{
    if (kind != KIND_VECTORS) FatalError("Unable to GetScale");
    out = vectors.scale;
}

void TRANSFORM::SetPos(const VECTOR& v)
{
    if (kind != KIND_VECTORS) FatalError("Unable to SetPos");
    vectors.position = v;
}

void TRANSFORM::SetRot(const VECTOR& v)
{
    if (kind != KIND_VECTORS) FatalError("Unable to SetRot");
    vectors.rotation = v;
}

void TRANSFORM::SetScale(const VECTOR& v)
{
    if (kind != KIND_VECTORS) FatalError("Unable to SetScale");
    vectors.scale = v;
}

void TRANSFORM::SetMatrix(const MATRIX& m)
{
    if (kind != KIND_MATRIX) FatalError("Unable to SetMatrix");
    matrix = m;
}

void TRANSFORM::SetPRS(const VECTOR& position, const VECTOR& rotation, const VECTOR& scale)
{
    if (kind == KIND_VECTORS)
        vectors.Set(position, rotation, scale);
    else
        matrix.ComposeZXY(rotation, scale, position);
}

void TRANSFORM::Reset()
{
    if (kind == KIND_VECTORS)
        vectors.Reset();
    else
        matrix.Identity();
}

void TRANSFORM::Copy(const TRANSFORM& other)
{
    kind = other.kind;
    if (kind == KIND_VECTORS)
        vectors = other.vectors;
    else
        matrix = other.matrix;
}

void TRANSFORM::GetInverse(MATRIX& out) const
{
    if (kind == KIND_VECTORS)
        vectors.GetInverseMatrix(out);
    else
        matrix.GetInverse(out);
}

void TRANSFORM::GetMatrix(MATRIX& out) const
{
    if (kind == KIND_VECTORS)
        out.ComposeZXY(vectors.rotation, vectors.scale, vectors.position);
    else
        out = matrix;
}
