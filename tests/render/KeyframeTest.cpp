// Keyframe tracks: each interpolation kind and extrapolation mode against
// values worked out by hand, the cursor, tracks too short to interpolate,
// records read from a bank block, and node animation with cross-fades.
#include "core/Maths.h"
#include "fixtures/SceneRecords.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Keyframe.h"
#include "tests/core/FatalText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fixtures::KEY_SPEC;
using fixtures::TRACK_SPEC;

// Tracks are built from written records, as a bank builds them.
struct TRACKS {
    // Block() points into these bytes without copying them, so a BANK_BLOCK is usable only while
    // this object lives.
    fixtures::BYTES block;
    std::vector<uint32_t> offsets;

    explicit TRACKS(const std::vector<TRACK_SPEC>& specs)
    {
        block.PadTo(8);
        uint32_t first = fixtures::AppendTracks(block, specs);
        // Track records lie one after another, 36 bytes each, so the third starts 72 bytes after
        // the first.
        for (size_t i = 0; i < specs.size(); ++i) offsets.push_back(first + uint32_t(i) * 36);
    }
    BANK_BLOCK Block() const { return {block.data.data(), uint32_t(block.Size())}; }
    KEYFRAME_TRACK Track(size_t i = 0) const { return KEYFRAME_TRACK(Block(), offsets[i]); }
};

// Mode 1 holds the end value, so by default a time outside the keys gives the first or last key.
KEYFRAME_TRACK MakeTrack(std::vector<KEY_SPEC> keys, int pre = 1, int post = 1)
{
    TRACK_SPEC spec;
    spec.keys = std::move(keys);
    spec.pre = pre;
    spec.post = post;
    // The temporary TRACKS and its bytes are gone once this returns, so a track must keep its own
    // copy of the keys and no pointer into the block.
    return TRACKS({spec}).Track();
}

float At(const KEYFRAME_TRACK& track, float time)
{
    // -1 stands for no segment found yet. Each call starts afresh, so results do not depend on
    // earlier times.
    int cursor = -1;
    return track.Evaluate(time, cursor);
}

TEST(Keyframe, TrackRecordIsReadFieldByField)
{
    // The fields get different values, so reading one in place of another shows up.
    TRACK_SPEC spec;
    spec.channel = 4;
    spec.value = 0xABCD1234;
    spec.pre = 3;
    spec.post = 7;
    // A key is written as time, value, kind and three parameters: the second has time 2, value 3
    // and kind 2.
    spec.keys = {{0, 1, 0, 0.5f, 0.25f, -0.5f}, {2, 3, 2, 9, 8, 7}};
    KEYFRAME_TRACK track = TRACKS({spec}).Track();
    EXPECT_EQ(track.channel, 4);
    EXPECT_EQ(track.value, 0xABCD1234u);
    EXPECT_EQ(track.preMode, 3);
    EXPECT_EQ(track.postMode, 7);
    ASSERT_EQ(track.keyCount, 2);
    EXPECT_EQ(track.keys[1].time, 2.0f);
    EXPECT_EQ(track.keys[1].scalar.value, 3.0f);
    EXPECT_EQ(track.keys[1].scalar.kind, 2);
    EXPECT_EQ(track.keys[0].scalar.parameters[0], 0.5f);
    EXPECT_EQ(track.keys[0].scalar.parameters[2], -0.5f);
    EXPECT_EQ(track.LastTime(), 2.0f);
}

TEST(Keyframe, DamagedTrackRecordsAreFatalNotReadOutside)
{
    TRACK_SPEC keysOutside;
    keysOutside.keys = {{0, 0}, {1, 1}};
    // The offset lies far beyond the end of this small block.
    keysOutside.keysOffsetOverride = 0x7FFFFFF0;
    TRACK_SPEC tooManyKeys;
    tooManyKeys.keys = {{0, 0}, {1, 1}};
    // Only two keys are present, so a million of them would run past the end.
    tooManyKeys.countOverride = 1000000;
    TRACK_SPEC negativeCount;
    // Only the top bit is set, which is negative when read as a signed 32-bit count.
    negativeCount.countOverride = 0x80000000;
    for (const TRACK_SPEC& spec : {keysOutside, tooManyKeys, negativeCount}) {
        // The records are written outside the Fatal call, so only reading them can produce the
        // text.
        TRACKS tracks({spec});
        std::string text = Fatal([&] { tracks.Track(); });
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(text.rfind("Invalid bank data: keyframe", 0), 0u) << text;
    }
    TRACKS one({TRACK_SPEC()});
    BANK_BLOCK cut = one.Block();
    // A record takes 36 bytes, so a block that ends 20 bytes into it cuts it short.
    cut.size = one.offsets[0] + 20; // the record itself runs past the end
    EXPECT_EQ(Fatal([&] { KEYFRAME_TRACK(cut, one.offsets[0]); }), "Invalid bank data: keyframe track");
}

// The key that ends a segment decides how the segment is interpolated; the kind of the starting
// key plays no part. In these tables 0 is TCB, 1 smooth, 2 Bezier, 3 linear and 4 step.
TEST(Keyframe, EachInterpolationKindEndingASegment)
{
    struct CASE {
        const char* what;
        std::vector<KEY_SPEC> keys;
        float time, expected;
    };
    const CASE cases[] = {
        {"linear a quarter in", {{0, 0, 3}, {1, 10, 3}}, 0.25f, 2.5f},
        {"linear after a TCB key is still linear", {{0, 0, 0, 2, 0, 0}, {1, 10, 3}}, 0.25f, 2.5f},
        {"step holds the starting value", {{0, 4, 3}, {1, 10, 4}}, 0.75f, 4.0f},
        // (1/8)·0 + (3/8)·2 + (3/8)·8 + (1/8)·10: key 0's out handle, key 1's in handle.
        {"Bezier half way", {{0, 0, 3, 0, 2, 0}, {1, 10, 2, 8, 0, 0}}, 0.5f, 5.0f},
        {"Bezier after a TCB key uses only the handles", {{0, 0, 0, 1, 2, 0}, {1, 10, 2, 8, 0, 0}}, 0.5f, 5.0f},
        // Zero tangents: h2(0.25) = 3/16 - 2/64 = 0.15625 of the step.
        {"smooth eases in", {{0, 0, 1}, {1, 10, 1}}, 0.25f, 1.5625f},
        // First segment: out = (F + G)/2 · D = 2·10; last: in = I·D = 0.5·10;
        // h1·0 + h2·10 + h3·20 + h4·5 = 1.5625 + 0.140625·20 - 0.046875·5.
        {"TCB first and last segment", {{0, 0, 0, 2, 0, 0}, {1, 10, 0, 0.5f, 0, 0}}, 0.25f, 4.140625f},
        // Middle of three keys, uneven spacing: F = G = 0.75, out =
        // (0.75·10 + 0.75·-6)·2/3 = 2; key 2 is last: in = I·D = -6;
        // 0.5·10 + 0.5·4 + 0.125·2 - 0.125·-6.
        {"TCB out tangent from the key before", {{0, 0, 0, 1, 0, 0}, {1, 10, 0, 1, 0.5f, -0.5f}, {3, 4, 0, 1, 0, 0}},
         2.0f, 8.0f},
        // A fourth key makes the in tangent (H·(v3 - v2) + I·D)·(t2 - t1)/(t3 - t1)
        // = (-4 - 6)·2/3; h4·in = -0.125·-20/3.
        {"TCB in tangent from the key after",
         {{0, 0, 0, 1, 0, 0}, {1, 10, 0, 1, 0.5f, -0.5f}, {3, 4, 0, 1, 0, 0}, {4, 0, 0, 1, 0, 0}},
         2.0f, 7.25f + 20.0f / 24.0f},
        {"exactly on a key", {{0, 0, 3}, {1, 10, 3}, {2, -10, 3}}, 1.0f, 10.0f},
    };
    // Each case builds its own track and starts with a fresh cursor, so the rows do not affect
    // each other.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(At(MakeTrack(c.keys), c.time), c.expected, 1e-5f);
    }
}

TEST(Keyframe, ExtrapolationBeforeAndAfterTheKeys)
{
    // Linear 0 -> 10 over one second: the value is ten times the time played.
    struct CASE {
        const char* what;
        int pre, post;
        float time, expected;
    };
    // Mode 1 holds, 3 runs back and forth, and 0 or any other number wraps. Ping-pong at 1.5 plays
    // 2 - 1.5 = 0.5, giving 5; wrapping -0.25 plays 0.75, giving 7.5, while ping-pong mirrors it
    // to 0.25, giving 2.5.
    const CASE cases[] = {
        {"hold at the last key", 1, 1, 1.0f, 10},      {"hold after it", 1, 1, 5.0f, 10},
        {"ping-pong comes back", 1, 3, 1.5f, 5},        {"ping-pong at 2L is at 0", 1, 3, 2.0f, 0},
        {"wrap starts again", 1, 0, 1.25f, 2.5f},       {"any other mode wraps", 1, 7, 3.5f, 5},
        {"hold before the first key", 1, 1, -1.0f, 0}, {"wrap before the start", 0, 1, -0.25f, 7.5f},
        {"ping-pong before the start", 3, 1, -0.25f, 2.5f},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(At(MakeTrack({{0, 0, 3}, {1, 10, 3}}, c.pre, c.post), c.time), c.expected, 1e-5f);
    }
}

TEST(Keyframe, CursorFollowsTimeAndComesBackInsideTheKeys)
{
    // The value is ten times the time, and the cursor is the index of the key that starts the
    // segment.
    KEYFRAME_TRACK track = MakeTrack({{0, 0, 3}, {1, 10, 3}, {2, 20, 3}, {3, 30, 3}});
    int cursor = -1;
    EXPECT_NEAR(track.Evaluate(2.5f, cursor), 25.0f, 1e-5f);
    EXPECT_EQ(cursor, 2);
    EXPECT_NEAR(track.Evaluate(0.5f, cursor), 5.0f, 1e-5f); // walks back
    EXPECT_EQ(cursor, 0);
    cursor = 1000; // a cursor shared with a longer track
    // The oversized cursor must be brought inside the keys before it is used as an index; the
    // search then settles on the segment from 1 to 2.
    EXPECT_NEAR(track.Evaluate(1.5f, cursor), 15.0f, 1e-5f);
    EXPECT_EQ(cursor, 1);
    cursor = 1000;
    EXPECT_NEAR(track.Evaluate(2.99f, cursor), 29.9f, 1e-4f);
    // With four keys the last segment starts at key 2, because interpolating also reads the key
    // after the cursor.
    EXPECT_EQ(cursor, 2); // the last segment, never one past it
}

TEST(Keyframe, TracksTooShortToInterpolate)
{
    KEYFRAME_TRACK none;
    // One key has no segment, so its value 7 comes back at every time tried, whatever the two
    // modes say.
    KEYFRAME_TRACK one = MakeTrack({{0.5f, 7, 0}}, 0, 3);
    // Both keys are at time 0, so the track has no length. Wrapping by that length would divide by
    // zero.
    KEYFRAME_TRACK allAtZero = MakeTrack({{0, 3, 0}, {0, 9, 0}}, 0, 0);
    for (float time : {-2.0f, 0.0f, 0.5f, 4.0f}) {
        SCOPED_TRACE(time);
        // 5 is outside the keys of all three tracks, so a leftover cursor is tested along with the
        // short tracks.
        int cursor = 5;
        EXPECT_EQ(none.Evaluate(time, cursor), 0.0f);
        EXPECT_EQ(one.Evaluate(time, cursor), 7.0f);
        float v = allAtZero.Evaluate(time, cursor);
        EXPECT_TRUE(v == 3.0f || v == 9.0f) << v; // a key's value, never NaN
    }
    EXPECT_EQ(none.LastTime(), 0.0f);
}

// ---- entity tracks and node animation ------------------------------------------

class AnimationTest : public ::testing::Test {
protected:
    // Entities live in the global EntityArray and would otherwise still be there in the next test.
    void TearDown() override { FreeEntities(); }

    // An entity with the tracks of specs in a new EntityArray slot.
    int AddEntity(const char* name, const std::vector<TRACK_SPEC>& specs, int transformKind = 0)
    {
        fixtures::ENTITY_SPEC spec;
        spec.name = name;
        spec.tracks = specs;
        spec.transformKind = transformKind;
        // Kind 1 stores a matrix as twelve numbers, three rows of three and then the translation;
        // this one is the identity.
        if (transformKind == 1) spec.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        fixtures::BYTES bytes;
        bytes.PadTo(4);
        uint32_t at = fixtures::AppendEntity(bytes, spec);
        // The block points into a local buffer that ends with this function, so the entity must
        // have taken what it needs by the time its constructor returns.
        BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};
        int slot = EntityArray.Add(1);
        EntityArray[slot] = new ENTITY(&block, at);
        return slot;
    }

    static TRACK_SPEC Linear(int channel, float from, float to, float duration = 1)
    {
        TRACK_SPEC t;
        t.channel = channel;
        // Kind 3 on the closing key makes the segment linear.
        t.keys = {{0, from, 3}, {duration, to, 3}};
        return t;
    }
};

TEST_F(AnimationTest, TracksPlayIntoTheirChannelsAndReportChanges)
{
    // Channels 0 to 2 are position, 3 to 5 rotation and 6 to 8 scale, each as x, y, z. The last
    // track has no keys and must change nothing. Half way, scale z is 1 + 0.5 * 2 = 2.
    int e = AddEntity("Mover", {Linear(0, 0, 10), Linear(4, 0, 2), Linear(8, 1, 3), TRACK_SPEC()});
    TRANSFORM t;
    int cursor = -1;
    EXPECT_TRUE(ApplyAnimation(e, 0.5f, t, cursor));
    EXPECT_NEAR(t.vectors.position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(t.vectors.rotation.y, 1.0f, 1e-5f);
    EXPECT_NEAR(t.vectors.scale.z, 2.0f, 1e-5f);
    cursor = -1;
    EXPECT_FALSE(ApplyAnimation(e, 0.5f, t, cursor)); // the same values again
    cursor = -1;
    // No entity and an entity without tracks both count as no change.
    EXPECT_FALSE(ApplyAnimation(-1, 0.5f, t, cursor));
    EXPECT_FALSE(ApplyAnimation(AddEntity("Still", {}), 0.5f, t, cursor));

    TRANSFORM m; // a matrix transform is decomposed and composed again
    m.kind = TRANSFORM::KIND_MATRIX;
    cursor = -1;
    EXPECT_TRUE(ApplyAnimation(e, 0.5f, m, cursor));
    MATRIX expected;
    // Channels without a track keep the values the matrix started with: no other rotation, scale 1
    // in x and y, and y and z position 0.
    expected.ComposeZXY(VECTOR(0, 1, 0), VECTOR(1, 1, 2), VECTOR(5, 0, 0));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.matrix.m[i], expected.m[i], 1e-5f) << i;
}

TEST_F(AnimationTest, MatrixTrackPicksAKeyWithoutInterpolating)
{
    TRACK_SPEC spec;
    spec.channel = CHANNEL_MATRIX;
    // Each matrix key is a time, nine numbers for the rows and three for the translation. The
    // second has scale 2 and moves by (4, 5, 6).
    spec.matrixKeys = {{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {1, 2, 0, 0, 0, 2, 0, 0, 0, 2, 4, 5, 6}};
    int e = AddEntity("Baked", {spec}, 1);
    TRANSFORM t;
    t.kind = TRANSFORM::KIND_MATRIX;
    int cursor = -1;
    EXPECT_TRUE(ApplyAnimation(e, 5.0f, t, cursor)); // hold: the last key
    EXPECT_EQ(t.matrix.m[0], 2.0f);
    EXPECT_EQ(t.matrix.m[12], 4.0f);
    // The record has no fourth column, so the 1 in the corner is filled in when the matrix is
    // built.
    EXPECT_EQ(t.matrix.m[15], 1.0f);
    cursor = -1;
    ApplyAnimation(e, 0.25f, t, cursor);
    // Blending the keys at 0.25 would give 3.75; the plain 3 shows that the first key is taken
    // whole.
    EXPECT_EQ(t.matrix.m[14], 3.0f);
    cursor = 99; // beyond the keys: the last one
    ApplyAnimation(e, 0.25f, t, cursor);
    EXPECT_EQ(t.matrix.m[14], 6.0f);

    // A new TRANSFORM holds separate vectors, which cannot take a matrix, so playing a matrix
    // track into it is fatal.
    TRANSFORM vectors;
    cursor = -1;
    EXPECT_EQ(Fatal([&] { ApplyAnimation(e, 0.25f, vectors, cursor); }), "Unable to SetMatrix");
}

TEST_F(AnimationTest, CrossFadeBlendsPositionRotationAndScaleThenHandsOver)
{
    // Both keys hold the same angle, so the rotation stays constant and the blend result depends
    // only on the fade.
    TRACK_SPEC turn = Linear(3, 3.0f, 3.0f);
    int walk = AddEntity("Root", {Linear(0, 0, 10), turn});
    TRACK_SPEC back = Linear(3, -3.0f, -3.0f);
    int run = AddEntity("ROOT", {Linear(0, 100, 100, 2), back, Linear(6, 3, 3)});
    PRS node;
    node.entity = walk;
    // -1 selects the node's own entity, and a duration of 0 makes it current at once without a
    // fade.
    node.SetAnimation(-1, 0);
    EXPECT_EQ(node.currentAnimation, walk);
    EXPECT_EQ(LongestAnimation(node), 1.0f);

    node.SetAnimation(run, 1.0f); // found by name, whatever its case
    EXPECT_EQ(node.targetAnimation, run);
    EXPECT_EQ(node.currentAnimation, walk);
    // During a fade both animations count, so the 2 seconds of the target outweigh the 1 second of
    // walk.
    EXPECT_EQ(LongestAnimation(node), 2.0f);
    int cursor = -1;
    // Clearing the flags shows that Advance itself sets PRS_DIRTY. It also clears PRS_ANIMATING,
    // which is why the steps are forced.
    node.flags = 0;
    node.Advance(0.5f, cursor, true);
    // Half way through the fade, walk is at 5 and run at 100, which gives 52.5.
    EXPECT_NEAR(node.transform.vectors.position.x, 5 + 0.5f * (100 - 5), 1e-4f);
    // 3 and -3 radians are 2π - 6 apart the short way, through π.
    EXPECT_NEAR(node.transform.vectors.rotation.x, 3.0f + 0.5f * (TWO_PI - 6.0f), 1e-4f);
    // Walk has no scale track and stays at 1, so the blend towards 3 gives 1 + 0.5 * 2.
    EXPECT_NEAR(node.transform.vectors.scale.x, 2.0f, 1e-5f);
    EXPECT_TRUE(node.flags & PRS_DIRTY);

    cursor = -1;
    node.Advance(0.5f, cursor, true); // the fade ends exactly at its duration
    EXPECT_EQ(node.currentAnimation, run);
    EXPECT_EQ(node.blendDuration, 0.0f);
    // The new animation carries on from the time it played during the fade and does not restart at
    // 0.
    EXPECT_EQ(node.time, 1.0f);
    EXPECT_NEAR(node.transform.vectors.position.x, 100.0f, 1e-5f);
    // After the handover the angle is the track's own -3, not the equal angle 2π - 3 that the
    // blend was heading for.
    EXPECT_NEAR(node.transform.vectors.rotation.x, -3.0f, 1e-5f);
}

TEST_F(AnimationTest, HiddenNodeFinishingAFadeKeepsItsAnimationButTakesTheBlendTime)
{
    int walk = AddEntity("Root", {Linear(0, 0, 10)});
    int run = AddEntity("Root", {Linear(0, 100, 100)});
    PRS node;
    node.entity = walk;
    node.SetAnimation(-1, 0);
    // A time of 7 is easy to tell from the blend time, so the check shows which of the two the
    // node ends with.
    node.time = 7;
    node.SetAnimation(run, 0.5f);
    node.flags |= PRS_HIDDEN;
    int cursor = -1;
    // 0.75 is past the fade's 0.5 seconds, so the fade ends in this step. The time becomes 0.75,
    // not 7.75.
    node.Advance(0.75f, cursor, false);
    EXPECT_EQ(node.currentAnimation, walk);
    EXPECT_EQ(node.time, 0.75f);
    EXPECT_EQ(node.blendDuration, 0.0f);
    EXPECT_EQ(node.transform.vectors.position.x, 0.0f); // nothing was evaluated

    PRS resting; // neither animating nor forced: nothing moves
    resting.entity = walk;
    resting.SetAnimation(-1, 0);
    // SetAnimation comes first and the flag is cleared after it, so the node has an animation but
    // is stopped.
    resting.flags &= ~PRS_ANIMATING;
    resting.Advance(0.5f, cursor, false);
    EXPECT_EQ(resting.time, 0.0f);
}

TEST_F(AnimationTest, LongestAnimationCountsTracksWithoutKeysAsZero)
{
    TRACK_SPEC empty;
    // The first track ends at 0 for want of keys and the second at 4, so the longer one decides.
    int e = AddEntity("Odd", {empty, Linear(1, 0, 1, 4)});
    PRS node;
    node.entity = e;
    node.SetAnimation(-1, 0);
    EXPECT_EQ(LongestAnimation(node), 4.0f);
    // Without a current animation there is nothing to measure, and the length is 0.
    node.currentAnimation = -1;
    EXPECT_EQ(LongestAnimation(node), 0.0f);
}

} // namespace
