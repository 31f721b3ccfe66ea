#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// The step written out independently of the generator.
uint32_t NextState(uint32_t state)
{
    uint64_t doubled = (uint64_t(state) << 32 | state) << 5;
    return uint32_t(doubled >> 32) ^ 0x8F3D96B3u;
}

} // namespace

TEST(RandomGenerator, SequencesFollowFromTheState)
{
    RANDOM_GENERATOR generator;
    generator.state = 0;
    EXPECT_EQ(generator.Unit(), 5811.0f / 32768);
    EXPECT_EQ(generator.state, 0x8F3D96B3u);

    for (uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u}) {
        generator.state = seed;
        uint32_t expected = seed;
        for (int i = 0; i < 1000; ++i) {
            expected = NextState(expected);
            float value = generator.Range(-2, 6);
            ASSERT_EQ(generator.state, expected) << seed << " step " << i;
            ASSERT_EQ(value, -2 + 8 * (float(expected & 0x7FFF) / 32768)) << seed << " step " << i;
        }
    }
}

TEST(RandomGenerator, UnitStaysBelowOneAndSeedUsesTheTickCount)
{
    RANDOM_GENERATOR generator;
    generator.state = 0;
    float highest = 0; // 32767 / 32768 at most: the divisor is 32768, not 32767
    for (int i = 0; i < 100000; ++i) highest = std::max(highest, generator.Unit());
    EXPECT_LT(highest, 1.0f);
    RANDOM_GENERATOR a, b;
    EXPECT_LT(b.state - a.state, 1000u); // both from ticks a moment apart
}

TEST(Approach, MovesByTheStepAndLandsOnTheTarget)
{
    struct CASE {
        float value, target, step, expected;
    };
    const CASE cases[] = {
        {0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, 3, 3, 3}, {3, 0, 3, 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(Approach(c.value, c.target, c.step), c.expected) << c.value << " -> " << c.target;
    VECTOR out(0, 0, 0, 7);
    ApproachVector(out, VECTOR(0, 10, 5, 3), VECTOR(10, 0, 5.5f, 9), 2);
    EXPECT_EQ(out.x, 2);
    EXPECT_EQ(out.y, 8);
    EXPECT_EQ(out.z, 5.5f);
    EXPECT_EQ(out.w, 1);
}

TEST(WrapDifference, TakesTheShortWayAndBreaksHalfPeriodTiesByOrder)
{
    struct CASE {
        float a, b, period, expected;
    };
    const CASE cases[] = {
        {350, 10, 360, 20}, {10, 350, 360, -20}, {0, 180, 360, -180}, {180, 0, 360, 180},
        {-10, 10, 360, 20}, {720, 0, 360, 0},    {-190, 170, 360, 0}, {90, 45, 360, -45},
    };
    for (const CASE& c : cases)
        EXPECT_FLOAT_EQ(WrapDifference(c.a, c.b, c.period), c.expected) << c.a << " -> " << c.b;

    EXPECT_NEAR(AngleDifference(0.1f, 6.2f), -0.1831853f, 1e-5f);
    VECTOR d = AngleDifferenceVector(VECTOR(0.1f, 6.2f, 1, 5), VECTOR(6.2f, 0.1f, 1, 5));
    EXPECT_NEAR(d.x, -0.1831853f, 1e-5f);
    EXPECT_NEAR(d.y, 0.1831853f, 1e-5f);
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(d.w, 1);
}

TEST(ApproachAngle, TurnsTheShortWayWithoutWrapping)
{
    struct CASE {
        float angle, target, step, expected;
    };
    const CASE cases[] = {
        {0.1f, 6.2f, 0.05f, 0.05f}, {0.1f, 6.2f, 1, 6.2f}, {6.2f, 0.1f, 0.1f, 6.3f}, {1, 2, 0.25f, 1.25f},
        {1, 1, 0, 1},
    };
    for (const CASE& c : cases)
        EXPECT_FLOAT_EQ(ApproachAngle(c.angle, c.target, c.step), c.expected) << c.angle << " -> " << c.target;
}
