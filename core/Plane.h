#pragma once
// Records for intersection work: PLANE (a point and a unit normal whose w is
// the plane constant), SEGMENT (two end points), TRIANGLE (a collision
// triangle) and HIT (where a segment met a surface).
#include "core/Vector.h"

#include <cfloat>

struct HIT;
struct SEGMENT;

struct PLANE {
    VECTOR point;
    // Unit normal; w = -(normal · point), so normal · p + w is the signed
    // distance of p, positive on the side the normal points to.
    VECTOR normal;

    // The normal is normalised (a zero normal stays zero).
    void Set(const VECTOR& onPlane, const VECTOR& direction);
    void IntersectSegment(HIT& out, const SEGMENT& segment) const;
};

struct SEGMENT {
    VECTOR start, end;

    void Set(const VECTOR& from, const VECTOR& to)
    {
        start = from;
        end = to;
    }
    void IntersectPlane(HIT& out, const PLANE& plane) const;
};

struct TRIANGLE {
    PLANE plane;
    VECTOR corners[3];
};

struct HIT {
    static constexpr float NONE = FLT_MAX;

    float t = NONE;  // fraction of the segment from start (0) to end (1)
    VECTOR normal;   // of the surface hit; for a plane, w is its constant
    VECTOR point;    // w 1

    void Set(float along, const VECTOR& at, const VECTOR& surfaceNormal)
    {
        t = along;
        point = at;
        normal = surfaceNormal;
    }
    bool IsHit() const { return t != NONE; }
};
