#include "core/Plane.h"

void PLANE::Set(const VECTOR& onPlane, const VECTOR& direction)
{
    point = onPlane;
    normal = direction;
    normal.Normalise();
    normal.w = -(normal.x * point.x + normal.y * point.y + normal.z * point.z);
}

// Only a segment whose ends lie strictly on opposite sides crosses; an end
// exactly on the plane, or a t pushed outside 0..1 by rounding, is a miss.
void PLANE::IntersectSegment(HIT& out, const SEGMENT& segment) const
{
    float a = normal.Dot(segment.start) + normal.w;
    float b = normal.Dot(segment.end) + normal.w;
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
        float t = a / (a - b);
        if (t >= 0 && t <= 1) {
            out.Set(t, segment.start + (segment.end - segment.start) * t, normal);
            return;
        }
    }
    out = HIT();
}

void SEGMENT::IntersectPlane(HIT& out, const PLANE& plane) const
{
    plane.IntersectSegment(out, *this);
}
