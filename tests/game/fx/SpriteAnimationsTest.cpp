// Flip-book animations: frames, alpha ramp and lifetime in the level's list.
#include "game/fx/SpriteAnimations.h"
#include "render/sprites/SpriteBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float FRAME = 1.0f / 30.0f;

TEST(SpriteAnimationTest, ASparkBurstOfTwelveFramesShowsEachInTurnForFourTenthsOfASecond)
{
    SPRITE_BANK bank; // only its pointer is kept
    auto* burst = new CAMERA_POLYGON_ANIMATION;
    burst->SetSprites(&bank, 0, 12);
    burst->SetFrameRate(30.0f);
    EXPECT_FLOAT_EQ(burst->duration, 0.4f);

    ANIMATION_LIST list;
    list.Add(burst);
    std::vector<int> frames;
    int updates = 0;
    while (list.Count() == 1 && updates < 100) {
        list.Update(FRAME);
        if (list.Count() == 1) frames.push_back(burst->currentFrame);
        ++updates;
    }
    // Each of the twelve frames in turn over 0.4 s (twelve or thirteen
    // updates, as the sum of the steps rounds), the last one drawn too, then
    // it leaves the list at the next update.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i) expected.push_back(i);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_GE(updates, 13);
    EXPECT_LE(updates, 14);
}

TEST(SpriteAnimationTest, TheAlphaRampRisesHoldsAndFalls)
{
    ANIMATION a;
    a.SetAlphaRamp(1.0f, 0.2f, 0.6f);
    a.SetDuration(1.0f);
    struct {
        float time, alpha;
    } cases[] = {{0.0f, 0.0f}, {0.1f, 0.5f}, {0.2f, 1.0f}, {0.5f, 1.0f}, {0.6f, 1.0f}, {0.8f, 0.5f}, {0.99f, 0.025f}};
    for (const auto& c : cases) {
        a.time = c.time;
        a.running = 1;
        a.Update(0.0f);
        EXPECT_NEAR(a.currentAlpha, c.alpha, 1e-4f) << "at " << c.time;
    }
}

TEST(SpriteAnimationTest, ScaleFollowsTheProgressAndSizeItsSpeed)
{
    ANIMATION a;
    a.SetScale(2.0f, 1.0f, 3.0f);
    a.sizeSpeed = 4.0f;
    a.sizeAcceleration = 2.0f;
    a.SetDuration(2.0f);
    a.Update(1.0f); // progress 0 while updating
    EXPECT_FLOAT_EQ(a.currentScale, 1.0f);
    EXPECT_FLOAT_EQ(a.size, 6.0f);
    EXPECT_FLOAT_EQ(a.sizeSpeed, 6.0f);
    a.Update(0.5f); // progress 0.5
    EXPECT_FLOAT_EQ(a.currentScale, 2.0f);
}

TEST(SpriteAnimationTest, AZeroDurationStopsOnItsFirstUpdateAndLeavesTheListOnTheNext)
{
    ANIMATION_LIST list;
    auto* a = new ANIMATION;
    a->SetDuration(0.0f);
    list.Add(a); // its first update
    EXPECT_EQ(a->running, 0);
    EXPECT_EQ(list.Count(), 1);
    list.Update(FRAME);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SpriteAnimationTest, StoppedAnimationsLeaveAndTheOthersKeepTheirOrder)
{
    ANIMATION_LIST list;
    ANIMATION* kept[2];
    for (int i = 0; i < 4; ++i) {
        auto* a = new ANIMATION;
        a->SetDuration(i % 2 ? 10.0f : 0.05f);
        if (i % 2) kept[i / 2] = a;
        list.Add(a);
    }
    list.Update(0.1f);
    list.Update(0.1f);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], kept[0]);
    EXPECT_EQ(list[1], kept[1]);
}

} // namespace
