// The ghost records the ball's pose ten times a second and plays a run back
// between its samples: a recorded run reproduces its poses (0.3 higher),
// holds the last one past the end, and stays inside its buffers whatever
// the samples hold.
#include "game/replay/Ghost.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The ball rolling along x and z while turning about x.
MATRIX RollingPose(float t)
{
    MATRIX m;
    m.Identity();
    float c = std::cos(t), s = std::sin(t);
    m.m[5] = c, m.m[6] = s, m.m[9] = -s, m.m[10] = c;
    m.m[12] = 3 * t, m.m[13] = 1 + 0.5f * t, m.m[14] = -2 * t;
    return m;
}

// Records seconds of a run at 30 frames a second.
void Record(GHOST& ghost, float seconds)
{
    ghost.StartRecording();
    const float dt = 1.0f / 30;
    for (float clock = dt; clock <= seconds + 1e-4f; clock += dt) {
        MATRIX pose = RollingPose(clock);
        ghost.Update(dt, clock, &pose);
    }
}

TEST(Ghost, ARecordedRunPlaysBackItsPosesRaisedAndHoldsTheLastPastTheEnd)
{
    GHOST ghost;
    ghost.AllocBuffers();
    Record(ghost, 10);
    EXPECT_GE(ghost.recordIndex, 75); // ten a second, on 30-a-second frames
    EXPECT_LE(ghost.recordIndex, 100);
    int samples = ghost.recordIndex;
    ghost.Finish();
    EXPECT_FALSE(ghost.Recording());
    ASSERT_EQ(ghost.playbackValid, 1);
    EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, samples), FLT_MAX);

    ghost.UpdateModel();
    ASSERT_TRUE(ghost.Playing());
    float start = ghost.playbackTime;
    // At every sample's time the pose is the recorded one, 0.3 higher;
    // between two samples the axes stay unit length.
    for (int k = 1; k < samples; ++k) {
        float t = GhostSampleTime(ghost.playbackBuffer, k);
        ghost.Update(t - ghost.playbackTime, 0, nullptr);
        MATRIX want = RollingPose(t);
        for (int e : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 14}) EXPECT_NEAR(ghost.pose.m[e], want.m[e], 1e-4f) << k << " " << e;
        EXPECT_NEAR(ghost.pose.m[13], want.m[13] + GHOST_RAISE, 1e-4f) << k;
        ghost.Update(0.05f, 0, nullptr); // half-way to the next
        for (int axis = 0; axis < 3; ++axis) {
            float x = ghost.pose.m[axis], y = ghost.pose.m[4 + axis], z = ghost.pose.m[8 + axis];
            EXPECT_NEAR(x * x + y * y + z * z, 1, 1e-4f) << k;
        }
    }
    EXPECT_GT(ghost.playbackTime, start);
    ghost.Update(100, 0, nullptr);
    MATRIX last = RollingPose(GhostSampleTime(ghost.playbackBuffer, samples - 1));
    EXPECT_EQ(ghost.playbackIndex, samples);
    EXPECT_NEAR(ghost.pose.m[12], last.m[12], 1e-4f);
    EXPECT_NEAR(ghost.pose.m[13], last.m[13] + GHOST_RAISE, 1e-4f);
}

TEST(Ghost, ALongRunStopsRecordingWithRoomForTheMarkerAndANewBestReplacesThePlayback)
{
    GHOST ghost;
    ghost.AllocBuffers();
    Record(ghost, 400);
    EXPECT_EQ(ghost.recordIndex, GHOST_SAMPLES - 1);
    ghost.Finish();
    EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, GHOST_SAMPLES - 1), FLT_MAX);

    // A shorter best replaces it; stopping a recording (a run that is no
    // best) leaves the playback as it was.
    Record(ghost, 1);
    int best = ghost.recordIndex;
    ASSERT_GT(best, 0);
    ghost.Finish();
    EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, best), FLT_MAX);
    Record(ghost, 5);
    ghost.StopRecording();
    EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, best), FLT_MAX);
    ghost.Finish(); // not recording: nothing happens
    EXPECT_EQ(GhostSampleTime(ghost.playbackBuffer, best), FLT_MAX);
}

TEST(Ghost, SamplesSharingATimeOrAMissingMarkerStayFiniteAndInsideTheBuffer)
{
    GHOST ghost;
    ghost.AllocBuffers();
    for (int i = 0; i < GHOST_SAMPLES; ++i) WriteGhostSample(ghost.playbackBuffer, i, i < 5 ? 0.0f : 1.0f, RollingPose(0.1f * i));
    ghost.playbackValid = 1;
    ghost.UpdateModel();
    for (int i = 0; i < 20; ++i) {
        ghost.Update(0.5f, 0, nullptr);
        ASSERT_LT(ghost.playbackIndex, GHOST_SAMPLES);
        for (float e : ghost.pose.m) ASSERT_TRUE(std::isfinite(e));
    }
}

} // namespace
