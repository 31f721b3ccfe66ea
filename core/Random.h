#pragma once
// The engine's own pseudo-random generator and the approach and wrap-around
// angle helpers that animation, particles and the game's handling share.
#include "core/Vector.h"

#include <cstdint>

// One 32-bit word: each step rotates it left by 5 and xors 0x8F3D96B3; the
// low 15 bits of the new state are the result, so a seed fixes the sequence.
class RANDOM_GENERATOR {
public:
    uint32_t state = 0;

    RANDOM_GENERATOR() { Seed(); }
    // From the millisecond tick count.
    void Seed();
    // [0, 1) in 32768 equal levels.
    float Unit() { return float(Step() & 0x7FFF) / 32768.0f; }
    float Range(float a, float b) { return a + (b - a) * Unit(); }

private:
    uint32_t Step()
    {
        state = (state << 5 | state >> 27) ^ 0x8F3D96B3u;
        return state;
    }
};

// Main thread only: a step is a plain read-modify-write.
extern RANDOM_GENERATOR RandomGenerator;

// value moved towards target by step, landing on target rather than passing it.
float Approach(float value, float target, float step);
// Approach on x, y and z; out.w = 1.
void ApproachVector(VECTOR& out, const VECTOR& from, const VECTOR& to, float step);
// The same in place: vector moves towards target.
inline void ApproachVector(VECTOR& vector, const VECTOR& target, float step)
{
    ApproachVector(vector, vector, target, step);
}
// The shortest signed difference from a to b when values repeat every period;
// exactly half a period is -period / 2 when b's place is above a's, else +.
float WrapDifference(float a, float b, float period);
float AngleDifference(float a, float b);
// AngleDifference on x, y and z; w = 1.
VECTOR AngleDifferenceVector(const VECTOR& a, const VECTOR& b);
// angle turned the short way towards target by step. Neither the target nor
// angle +/- step is wrapped into a period; callers that need it wrap.
float ApproachAngle(float angle, float target, float step);
