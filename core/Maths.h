#pragma once
// Float helpers shared by the maths records. Every standard maths function is
// the double-precision library call rounded to float, so results are the
// same on every compiler and library.
#include <cmath>

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f; // the full turn

// lo is applied first, so lo > hi gives hi.
inline float Clamp(float value, float lo, float hi)
{
    float raised = value > lo ? value : lo;
    return raised < hi ? raised : hi;
}

// b when the two are equal.
inline float Max(float a, float b) { return a > b ? a : b; }

inline float FAbs(float x) { return float(std::fabs(double(x))); }
inline float FSqrt(float x) { return float(std::sqrt(double(x))); }
inline float FSin(float x) { return float(std::sin(double(x))); }
inline float FCos(float x) { return float(std::cos(double(x))); }
inline float FTan(float x) { return float(std::tan(double(x))); }
inline float FAsin(float x) { return float(std::asin(double(x))); }
inline float FAcos(float x) { return float(std::acos(double(x))); }
inline float FAtan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
inline float FMod(float x, float y) { return float(std::fmod(double(x), double(y))); }
inline float FPow(float x, float y) { return float(std::pow(double(x), double(y))); }
// The fractional part; the integral part goes to *integral.
inline float FModf(float x, float* integral)
{
    double whole = 0;
    float fraction = float(std::modf(double(x), &whole));
    *integral = float(whole);
    return fraction;
}
