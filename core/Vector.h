#pragma once
// VECTOR: a 3D point or direction with a fourth component; VECTOR2: a 2D
// point or size. Plain 16- and 8-byte records, copied freely.
//
// w is 1 for ordinary points and directions. Operations that build a new
// vector from arithmetic set w to 1; operations that change a vector in place
// keep w. w is never divided out: after a projection it holds the
// homogeneous w for the caller.
#include "core/Maths.h"

struct MATRIX;

struct VECTOR {
    float x = 0, y = 0, z = 0, w = 1;

    VECTOR() = default;
    VECTOR(float x_, float y_, float z_, float w_ = 1) : x(x_), y(y_), z(z_), w(w_) {}

    void Set(float x_, float y_, float z_, float w_)
    {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Copy(const VECTOR& v) { *this = v; }
    // x, y, z into out; out's w is kept.
    void CopyXYZ(VECTOR& out) const
    {
        out.x = x;
        out.y = y;
        out.z = z;
    }

    VECTOR& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    VECTOR& operator/=(float f) { return *this *= 1.0f / f; }
    VECTOR& operator+=(const VECTOR& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    VECTOR& operator-=(const VECTOR& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }

    VECTOR operator*(float f) const { return VECTOR(x * f, y * f, z * f); }
    // Unlike the other builders this keeps w: it scales a copy.
    VECTOR operator/(float f) const
    {
        VECTOR out = *this;
        out *= 1.0f / f;
        return out;
    }
    VECTOR operator+(const VECTOR& v) const { return VECTOR(x + v.x, y + v.y, z + v.z); }
    VECTOR operator-(const VECTOR& v) const { return VECTOR(x - v.x, y - v.y, z - v.z); }
    VECTOR Negate() const { return VECTOR(-x, -y, -z); }

    float Dot(const VECTOR& v) const { return x * v.x + y * v.y + z * v.z; }
    VECTOR Cross(const VECTOR& v) const
    {
        return VECTOR(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return FSqrt(LengthSquared()); }

    // A zero vector is left as it is; w is kept.
    void Normalise()
    {
        float length = Length();
        if (length == 0) return;
        *this *= 1.0f / length;
    }
    // A zero vector is left as it is (w included); otherwise w becomes 1.
    void SetLength(float l)
    {
        float length = Length();
        if (length == 0) return;
        *this *= l / length;
        w = 1;
    }
    // out = v made unit length, w 1; (0, 0, 0, 1) for a zero v.
    static void GetNormalised(VECTOR& out, const VECTOR& v)
    {
        VECTOR in = v; // out may be v
        float length = in.Length();
        out = VECTOR();
        if (double(length) > 1e-50) {
            out.x = in.x / length;
            out.y = in.y / length;
            out.z = in.z / length;
        }
    }
    // This made unit length, w 1; (0, 0, 0, 1) for a zero vector.
    VECTOR GetNormalised() const
    {
        VECTOR out;
        GetNormalised(out, *this);
        return out;
    }
    // this = this × m, all four components replaced.
    void Transform(const MATRIX& m);
};

struct VECTOR2 {
    float x = 0, y = 0;

    VECTOR2() = default;
    VECTOR2(float x_, float y_) : x(x_), y(y_) {}

    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    void Clear() { x = y = 0; }

    VECTOR2& operator+=(const VECTOR2& u)
    {
        x += u.x;
        y += u.y;
        return *this;
    }
    VECTOR2& operator-=(const VECTOR2& u)
    {
        x -= u.x;
        y -= u.y;
        return *this;
    }
    VECTOR2& operator/=(float f)
    {
        x /= f;
        y /= f;
        return *this;
    }
    VECTOR2 operator+(const VECTOR2& u) const { return VECTOR2(x + u.x, y + u.y); }
    VECTOR2 operator-(const VECTOR2& u) const { return VECTOR2(x - u.x, y - u.y); }
    VECTOR2 operator/(float f) const { return VECTOR2(x / f, y / f); }

    float Dot(const VECTOR2& u) const { return x * u.x + y * u.y; }
    float Length() const { return FSqrt(x * x + y * y); }
    // A zero vector is left as it is.
    void Normalise()
    {
        float length = Length();
        if (length == 0) return;
        x /= length;
        y /= length;
    }
    // Counter-clockwise in a y-up frame: (1, 0) turns towards (0, 1).
    void Rotate(float angle)
    {
        float ca = FCos(angle), sa = FSin(angle);
        float rx = ca * x - sa * y;
        float ry = sa * x + ca * y;
        x = rx;
        y = ry;
    }
    void Scale(const VECTOR2& u)
    {
        x *= u.x;
        y *= u.y;
    }
};

static_assert(sizeof(VECTOR) == 16 && sizeof(VECTOR2) == 8, "file and vertex records embed these");
