#include "core/Random.h"

#include "platform/System.h"

RANDOM_GENERATOR RandomGenerator;

void RANDOM_GENERATOR::Seed()
{
    state = platform::GetTickCount() + 0x1234567u;
}

float Approach(float value, float target, float step)
{
    float d = target - value;
    if (step > FAbs(d)) return target;
    return d > 0 ? value + step : value - step;
}

void ApproachVector(VECTOR& out, const VECTOR& from, const VECTOR& to, float step)
{
    out = VECTOR(Approach(from.x, to.x, step), Approach(from.y, to.y, step), Approach(from.z, to.z, step));
}

namespace {

// a's place in [0, period).
float Place(float a, float period)
{
    float place = FMod(a, period);
    return place < 0 ? place + period : place;
}

} // namespace

float WrapDifference(float a, float b, float period)
{
    float h = Place(a, period);
    float l = Place(b, period);
    if (h < l) {
        float forward = l - h;
        float backward = period + h - l;
        return backward > forward ? forward : -backward;
    }
    if (h > l) {
        float backward = h - l;
        float forward = period + l - h;
        return forward > backward ? -backward : forward;
    }
    return 0;
}

float AngleDifference(float a, float b)
{
    return WrapDifference(a, b, TWO_PI);
}

VECTOR AngleDifferenceVector(const VECTOR& a, const VECTOR& b)
{
    return VECTOR(AngleDifference(a.x, b.x), AngleDifference(a.y, b.y), AngleDifference(a.z, b.z));
}

float ApproachAngle(float angle, float target, float step)
{
    float d = AngleDifference(angle, target);
    if (step > FAbs(d)) return target;
    return d < 0 ? angle - step : angle + step;
}
