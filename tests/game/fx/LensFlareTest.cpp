// The lens flare's visibility: where it heads and how fast it gets there.
#include "game/fx/LensFlare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(LensFlareTest, TheTargetFallsFromFullDeadAheadToNothingAtSixtyDegrees)
{
    const VECTOR ahead(0, 0, 1, 0);
    struct {
        float degrees;
        bool blocked;
        float target;
    } cases[] = {
        {0, false, 1.0f},  {30, false, 2.0f * (std::cos(30 * 3.14159265f / 180) - 0.5f)},
        {60, false, 0.0f}, {90, false, 0.0f}, {180, false, 0.0f}, {0, true, 0.0f},
    };
    for (const auto& c : cases) {
        float a = c.degrees * 3.14159265f / 180.0f;
        VECTOR toSun(std::sin(a), 0, std::cos(a), 0);
        EXPECT_NEAR(LENS_FLARE::Target(ahead, toSun, c.blocked), std::min(c.target, 1.0f), 1e-4f)
            << c.degrees << " degrees, blocked " << c.blocked;
    }
}

TEST(LensFlareTest, TheFadeReachesItsTargetInHalfASecondEitherWay)
{
    LENS_FLARE flare;
    flare.target = 1.0f;
    for (int i = 0; i < 14; ++i) flare.Update(1.0f / 30.0f);
    EXPECT_LT(flare.fade, 1.0f);
    flare.Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(flare.fade, 1.0f);
    flare.Update(1.0f); // lands on the target, never past it
    EXPECT_FLOAT_EQ(flare.fade, 1.0f);
    flare.target = 0.0f;
    flare.Update(0.25f);
    EXPECT_FLOAT_EQ(flare.fade, 0.5f);
    flare.Update(0.25f);
    EXPECT_FLOAT_EQ(flare.fade, 0.0f);
}

} // namespace
