// Instances frame by frame: refused levels of detail, level and fade from
// the camera distance, play-once animation, node matrices, culling,
// queueing and the drawing switches handed to materials.
#include "core/AppWindow.h"
#include "render/scene/InstanceShadow.h"
#include "InstanceTestSupport.h"
#include "render/model/Object.h"
#include "tests/core/MathsTestSupport.h"

#include <cmath>

namespace {

using instance_test::Draws;
using instance_test::SCENE;

// With row-vector matrices the translation sits in elements 12 to 14. The w of 1 makes the result
// a point, so it compares equal to expected vectors written with w 1.
VECTOR Origin(const MATRIX& m)
{
    return VECTOR(m.m[12], m.m[13], m.m[14], 1);
}

::testing::AssertionResult MatrixNear(const MATRIX& a, const MATRIX& b)
{
    // The tolerance is absolute and per element, which suits rotation terms between -1 and 1. The
    // first element that differs ends the search, and its index goes into the failure message.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f) return ::testing::AssertionFailure() << "element " << i;
    return ::testing::AssertionSuccess();
}

// Instances declared in a test body are destroyed before the SCENE destructor runs, so they are
// gone when FreeEntities empties the entity array they refer to.
class InstanceUpdateTest : public SCENE {};

TEST_F(InstanceUpdateTest, LevelsOfDetailAreSortedAndMismatchedLevelsRefused)
{
    // Four separate trees of the same five-node shape, so that no level is refused for its
    // structure.
    int levels[4];
    for (int& level : levels) level = ThreeLevels();
    int flat = Probe("Flat");
    INSTANCE instance;
    // The level at 30 is added before the one at 20, so keeping the list in call order would fail
    // the check below.
    instance.AddLOD(levels[0], 0);
    instance.AddLOD(levels[1], 10);
    instance.AddLOD(levels[2], 30);
    instance.AddLOD(levels[3], 20);
    // Refused: another shape, an entity that does not exist.
    instance.AddLOD(flat, 5);
    // -1 and EntityArray.count are the nearest indices outside the array at either end.
    instance.AddLOD(-1, 5);
    instance.AddLOD(EntityArray.count, 5);
    ASSERT_EQ(instance.lods.count, 4);
    const int expected[] = {levels[0], levels[1], levels[3], levels[2]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(instance.lods[i]->entity, expected[i]) << i;
    // Distances are stored squared, so the level added at 20 holds 20 * 20 = 400.
    EXPECT_EQ(instance.lods[2]->distanceSquared, 400.0f);

    // A new level at an existing distance goes before the one there.
    int same = ThreeLevels();
    instance.AddLOD(same, 20);
    // The new level takes index 2 and pushes the earlier one at 20 to index 3.
    EXPECT_EQ(instance.lods[2]->entity, same);

    // A rebuild from an entity that does not exist changes nothing.
    instance.AddLOD(-1, 0);
    // The five nodes are A to E of the shared shape.
    EXPECT_EQ(instance.nodes.count, 5);
}

TEST_F(InstanceUpdateTest, LevelAndFadeFollowTheCameraDistance)
{
    int levels[4];
    for (int& level : levels) level = ThreeLevels();
    INSTANCE instance;
    // With the culling test skipped, visibility below depends on the fade alone.
    instance.flags |= INSTANCE_ALWAYS_VISIBLE;
    instance.AddLOD(levels[0], 0);
    instance.AddLOD(levels[1], 10);
    instance.AddLOD(levels[2], 30);
    instance.AddLOD(levels[3], 20);
    // The fade is linear in the squared distance, (far² - d²) / (far² - near²), clamped to 0 and
    // 1. For 10 and 40 that is (1600 - d²) / 1500: a distance of 5 gives 1.05, clamped to 1, and
    // 45 gives a negative value, clamped to 0.
    instance.SetFadeRange(10, 40);

    struct CASE {
        float distance;
        int level;
        float fade;
        bool visible;
    };
    // The level is the index in the sorted list, not the order of adding: index 2 is the level at
    // 20 and index 3 the one at 30. A level takes over only once the camera is farther away than
    // its distance. At 39.99 the fade is about 0.0005, above zero but still too faint to draw.
    const CASE cases[] = {
        {5, 0, 1.0f, true},
        {20, 1, (1600.0f - 400.0f) / 1500.0f, true}, // exactly 20: still the 10-level
        {20.01f, 2, (1600.0f - 20.01f * 20.01f) / 1500.0f, true},
        {35, 3, (1600.0f - 1225.0f) / 1500.0f, true},
        {39.99f, 3, (1600.0f - 39.99f * 39.99f) / 1500.0f, false}, // fade at or below 0.01
        {45, 3, 0.0f, false},
    };
    for (const CASE& c : cases) {
        // The instance stays at the origin, so the camera's offset along z is the whole distance.
        camera.SetPos(VECTOR(0, 0, -c.distance));
        view.Begin();
        instance.Draw();
        EXPECT_EQ(instance.currentLOD, c.level) << c.distance;
        EXPECT_FLOAT_EQ(instance.fade, c.fade) << c.distance;
        EXPECT_EQ((instance.nodes[0]->flags & PRS_VISIBLE) != 0, c.visible) << c.distance;
        // The two lists are added up because this test asks only whether the instance was queued,
        // not whether it went in as solid or transparent.
        EXPECT_EQ(view.renderSortList.count + view.renderTransList.count, c.visible ? 1 : 0) << c.distance;
        view.Render();
    }

    // The fade between the near and far distance.
    instance.SetFadeRange(10, 20);
    // At 15 the fade is (400 - 225) / (400 - 100), about 0.583. Interpolating the plain distance
    // would give 0.5 instead.
    camera.SetPos(VECTOR(0, 0, -15));
    view.Begin();
    instance.Draw();
    EXPECT_FLOAT_EQ(instance.fade, 175.0f / 300.0f);
    view.Render();
}

TEST_F(InstanceUpdateTest, ShadowIsKeptUntilBothDistancesAreZero)
{
    INSTANCE instance;
    instance.AddLOD(Probe("Root"), 0);
    // A shadow on a texture of the caller's (fixed mode).
    instance.SetShadow(5, 10, 0);
    // The pointer is remembered to show that the next call reuses the shadow object instead of
    // making another.
    INSTANCE_SHADOW* shadow = instance.shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->fixedMode);
    EXPECT_TRUE(instance.flags & INSTANCE_HAS_SHADOW);
    instance.SetShadow(1, 2, 0);
    EXPECT_EQ(instance.shadow, shadow);
    // Only this call, with both distances zero, drops the shadow.
    instance.SetShadow(0, 0, 0);
    EXPECT_EQ(instance.shadow, nullptr);
}

TEST_F(InstanceUpdateTest, PlayOnceStopsAndRewindsAtTheEnd)
{
    // The track runs from 0 to 4 in two seconds, so x is twice the time played.
    int root = Animated("Spin", CHANNEL_POSITION_X, {{0, 0}, {2, 4}});
    INSTANCE instance;
    instance.AddLOD(root, 0);
    instance.playOnceMode = 1;
    // Bit 0 is what lets mode 1 stop node 0 at the end; the last part of this test takes it away.
    instance.playOnceFlags = 0x1;
    EXPECT_FLOAT_EQ(instance.GetMaxTime(), 2.0f);

    instance.Animate(1.0f, false);
    instance.PostUpdate();
    EXPECT_FLOAT_EQ(instance.GetAnimationTime(0), 1.0f);
    EXPECT_FLOAT_EQ(instance.GetPos(0).x, 2.0f);
    // The time would reach 2.5, past the last key at 2. After PostUpdate the node has stopped and
    // is back at time 0, with its position rewound as well.
    instance.Animate(1.5f, false);
    instance.PostUpdate();
    EXPECT_FALSE(instance.nodes[0]->flags & PRS_ANIMATING);
    EXPECT_FLOAT_EQ(instance.GetAnimationTime(0), 0.0f);
    EXPECT_FLOAT_EQ(instance.GetPos(0).x, 0.0f);

    // Stopped: only a forced step moves it.
    instance.Animate(1.0f, false);
    EXPECT_FLOAT_EQ(instance.GetAnimationTime(0), 0.0f);
    // The second argument forces the step although PRS_ANIMATING is clear.
    instance.Animate(1.0f, true);
    EXPECT_FLOAT_EQ(instance.GetAnimationTime(0), 1.0f);

    // Other modes, or mode 1 without flag bit 0, never stop.
    instance.SetAnimationTime(0);
    // The earlier stop cleared this flag, so it is set again by hand; otherwise the unforced step
    // below would not move the node.
    instance.nodes[0]->flags |= PRS_ANIMATING;
    instance.playOnceFlags = 0x2;
    // 3 seconds is past the end at 2, so only the missing bit 0 keeps the node running.
    instance.Animate(3.0f, false);
    instance.PostUpdate();
    EXPECT_TRUE(instance.nodes[0]->flags & PRS_ANIMATING);
}

TEST_F(InstanceUpdateTest, NodeMatricesComposeDownTheHierarchy)
{
    int child = Probe("Child");
    int root = Probe("Root", {child});
    INSTANCE instance;
    instance.AddLOD(root, 0);
    // Node 0 is the root and node 1 its child, and each position is relative to the parent.
    instance.SetPos(VECTOR(10, 0, 0), 0);
    instance.SetRot(VECTOR(0, 1.5707964f, 0), 0);
    instance.SetPos(VECTOR(0, 0, 2), 1);
    instance.UpdateMatrices();
    // Rotating the root 90 degrees about y turns the child's +z offset to +x.
    EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(1)), VECTOR(12, 0, 0, 1), 1e-5f));
    // Building the world matrix clears the dirty mark. The last step of this test relies on the
    // child being clean.
    EXPECT_FALSE(instance.nodes[1]->flags & PRS_DIRTY);

    // A given world matrix is used as it is and the children follow it.
    MATRIX given;
    given.Translation(VECTOR(0, 5, 0));
    // The given matrix replaces the root's rotation too, so the child's offset is no longer
    // turned: (0, 5, 0) plus (0, 0, 2).
    instance.SetMatrix(given, 0);
    instance.UpdateMatrices();
    EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(0)), VECTOR(0, 5, 0, 1), 0));
    EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(1)), VECTOR(0, 5, 2, 1), 0));

    // A clean node keeps its matrix even when its transform is changed
    // behind the instance's back.
    instance.nodes[1]->transform.vectors.position = VECTOR(0, 0, 9);
    instance.UpdateMatrices();
    EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(1)), VECTOR(0, 5, 2, 1), 0));
}

TEST_F(InstanceUpdateTest, CameraFollowersAndFacingNodes)
{
    camera.SetPos(VECTOR(3, 4, 5));
    // The yaw shows that the follower's offset is not turned with the camera: x is 3 + 1 = 4,
    // where a turned offset would give 3 + cos 0.5.
    camera.SetRot(VECTOR(0, 0.5f, 0));
    struct CASE {
        const char* what;
        uint32_t entityFlags;
        VECTOR expected;
    };
    // The entity's composing order decides whether the node's own position counts. With
    // ENTITY_COMPOSE_XYZ the offset (1, 0, 0) set below has no effect.
    const CASE cases[] = {
        {"Z, X, Y: its own offset from the camera", 0, VECTOR(4, 4, 5, 1)},
        {"X, Y, Z: exactly at the camera", ENTITY_COMPOSE_XYZ, VECTOR(3, 4, 5, 1)},
    };
    for (const CASE& c : cases) {
        int sky = Probe("Sky", {}, c.entityFlags);
        INSTANCE instance;
        instance.flags |= INSTANCE_FOLLOWS_CAMERA | INSTANCE_ALWAYS_VISIBLE;
        instance.AddLOD(sky, 0);
        instance.SetPos(VECTOR(1, 0, 0), 0);
        // The matrices are updated within an open frame because the result depends on the view's
        // camera.
        view.Begin();
        instance.UpdateMatrices();
        EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(0)), c.expected, 1e-5f)) << c.what;
        view.Render();
    }

    // A facing node turns with the camera every frame, dirty or not.
    int board = Probe("Board", {}, ENTITY_FACES_CAMERA);
    INSTANCE instance;
    instance.flags |= INSTANCE_ALWAYS_VISIBLE;
    instance.AddLOD(board, 0);
    // Nothing touches the instance between the two yaws, so the second pass finds a clean node.
    // Without the facing flag it would keep the matrix of the first yaw.
    for (float yaw : {0.5f, -1.0f}) {
        camera.SetRot(VECTOR(0, yaw, 0));
        view.Begin();
        instance.UpdateMatrices();
        MATRIX expected;
        expected.ComposeZXY(VECTOR(0, yaw, 0), VECTOR(1, 1, 1), VECTOR(0, 0, 0));
        EXPECT_TRUE(MatrixNear(instance.GetWorldMatrix(0), expected)) << yaw;
        view.Render();
    }
}

TEST_F(InstanceUpdateTest, CulledAndHiddenNodesAreNotQueuedOrDrawn)
{
    // Children are given by index, so they must exist before their parent. The nodes follow depth
    // first: A, B, C, D, E.
    int c = Probe("C"), d = Probe("D");
    int b = Probe("B", {c, d});
    int root = Probe("A", {b, Probe("E")});
    // Boxes round the origin: the root is in front of the camera or behind it.
    for (int i = 0; i < EntityArray.count; ++i) {
        // Bits 0, 1 and 2 of k choose the sign of x, y and z, so k = 5 gives (1, -1, 1). The box
        // is a cube with sides of 2.
        VECTOR corners[8];
        for (int k = 0; k < 8; ++k)
            corners[k] = VECTOR(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f);
        EntityArray[i]->bounds.SetCorners(corners);
    }
    INSTANCE instance;
    instance.AddLOD(root, 0);
    instance.SetPos(VECTOR(0, 0, 10), 0);
    // Node 1 is B. Hiding it takes its children C and D out as well, which leaves A and E to be
    // drawn.
    instance.HideNode(1);

    view.Begin();
    instance.Draw();
    // The instance is queued once as a whole, not once for each visible node.
    ASSERT_EQ(view.renderSortList.count, 1);
    // The depth is the squared distance from the camera at the origin: 10 * 10.
    EXPECT_EQ(view.renderSortList[0]->depth, 100.0f);
    view.Render();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "E"}));

    // Behind the camera: culled, nothing queued.
    Draws().clear();
    instance.SetPos(VECTOR(0, 0, -10), 0);
    view.Begin();
    instance.Draw();
    EXPECT_EQ(view.renderSortList.count, 0);
    EXPECT_FALSE(instance.nodes[0]->flags & PRS_VISIBLE);
    view.Render();
    EXPECT_TRUE(Draws().empty());

    // Always visible skips the test.
    instance.flags |= INSTANCE_ALWAYS_VISIBLE | INSTANCE_RECEIVES_SHADOWS;
    // The instance is still behind the camera here, so only the new flag can bring it back into
    // the list.
    view.Begin();
    instance.Draw();
    EXPECT_EQ(view.renderSortList.count, 1);
    EXPECT_EQ(view.receiverList.count, 1);
    view.Render();
}

TEST_F(InstanceUpdateTest, DrawingSwitchesFollowTheInstanceFlags)
{
    int root = Probe("Root");
    INSTANCE instance;
    instance.AddLOD(root, 0);
    instance.SetColourVector(0.5f, 1, 1, 0.8f);
    // Fade and visibility are normally worked out by Draw. Render is called directly here, so both
    // are set by hand, as are the current view and card below.
    instance.fade = 0.5f;
    instance.nodes[0]->flags |= PRS_VISIBLE;
    view.colourMultiplier = COLOUR(1, 0.5f, 1, 0.5f);
    CurrentView = &view;
    CurrentViewCard = null.card;

    struct CASE {
        uint32_t flags;
        bool depthTest, depthWrite, lighting, mirrored, fog;
    };
    // The first row is the default; each later row sets one flag and must change one switch,
    // leaving the others alone.
    const CASE cases[] = {
        {0, true, true, true, false, true},
        {INSTANCE_NO_DEPTH_WRITE, true, false, true, false, true},
        {INSTANCE_NO_DEPTH_TEST, false, true, true, false, true},
        {INSTANCE_UNLIT, true, true, false, false, true},
        {INSTANCE_REVERSED_CULLING, true, true, true, true, true},
        {INSTANCE_NO_FOG, true, true, true, false, false},
    };
    for (const CASE& c : cases) {
        Draws().clear();
        // The flags are assigned, not added, so that the flag of the previous row does not linger.
        instance.flags = c.flags;
        instance.Render();
        ASSERT_EQ(Draws().size(), 1u);
        const auto& d = Draws()[0];
        EXPECT_EQ(d.depthTest, c.depthTest) << c.flags;
        EXPECT_EQ(d.depthWrite, c.depthWrite) << c.flags;
        EXPECT_EQ(d.lighting, c.lighting) << c.flags;
        EXPECT_EQ(d.mirrored, c.mirrored) << c.flags;
        EXPECT_EQ(d.fog, c.fog) << c.flags;
        EXPECT_FLOAT_EQ(d.colour.r, 0.5f);
        EXPECT_FLOAT_EQ(d.colour.g, 0.5f);
        // Alpha is the instance's alpha times its fade times the view's alpha: 0.8 * 0.5 * 0.5 =
        // 0.2. Red and green show the view's multiplier applied to the colour channels.
        EXPECT_FLOAT_EQ(d.colour.a, 0.8f * 0.5f * 0.5f);
    }
    // Afterwards the colour is white again and fog on.
    EXPECT_FLOAT_EQ(DrawColour.a, 1.0f);
    EXPECT_TRUE(DrawFog);

    struct MODE {
        int32_t mode;
        DWORD fill;
    };
    null.card->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // The order matters. Modes 7 and 9 leave the fill mode as they find it, so 7 keeps the solid
    // fill set before it and 9 keeps wireframe. Mode 3 must then set solid itself.
    const MODE modes[] = {{0, D3DFILL_POINT}, {1, D3DFILL_WIREFRAME}, {2, D3DFILL_SOLID}, {7, D3DFILL_SOLID},
                          {1, D3DFILL_WIREFRAME}, {9, D3DFILL_WIREFRAME}, {3, D3DFILL_SOLID}};
    for (const MODE& m : modes) {
        RenderMode = m.mode;
        instance.Render();
        EXPECT_EQ(null.State(D3DRS_FILLMODE), m.fill) << m.mode;
    }
    instance.flags = INSTANCE_NORMALISE_NORMALS;
    // Cleared first, so the 1 read back can only come from Render.
    null.card->SetRenderState(D3DRS_NORMALIZENORMALS, 0);
    instance.Render();
    EXPECT_EQ(null.State(D3DRS_NORMALIZENORMALS), 1u);
}

TEST_F(InstanceUpdateTest, TheChosenLevelIsDrawnAndTheShadowPassTakesTheLast)
{
    // Each level has one child, so the shapes match and all three are accepted.
    int near = Probe("Near", {Probe("NearChild")});
    int mid = Probe("Mid", {Probe("MidChild")});
    int far = Probe("Far", {Probe("FarChild")});
    INSTANCE instance;
    instance.flags |= INSTANCE_ALWAYS_VISIBLE;
    instance.AddLOD(near, 0);
    instance.AddLOD(far, 50);
    instance.AddLOD(mid, 10);

    // At a distance of 20 the level at 10 applies and the one at 50 does not yet.
    camera.SetPos(VECTOR(0, 0, -20));
    view.Begin();
    instance.Draw();
    view.Render();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mid", "MidChild"}));

    Draws().clear();
    CurrentView = &view;
    // The camera is still at 20, so drawing Far shows that the shadow pass ignores the level
    // chosen by distance.
    ShadowPass = true;
    instance.nodes[0]->flags &= ~PRS_VISIBLE; // the shadow pass draws every node
    instance.Render();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Far", "FarChild"}));
}

TEST_F(InstanceUpdateTest, BoneSkinMatricesCarryTheOffset)
{
    fixtures::BYTES block;
    block.PadTo(4);
    fixtures::ENTITY_SPEC spec;
    spec.name = "Bone";
    spec.type = ENTITY_BONE;
    uint32_t at = fixtures::AppendEntity(block, spec);
    // The block is padded to the full record size, so that reading the bone's record stays inside
    // it.
    block.PadTo(at + ENTITY_RECORD_SIZE);
    // Taken after the last padding, because growing the bytes can move them and leave this pointer
    // dangling.
    BANK_BLOCK b{block.data.data(), uint32_t(block.data.size())};
    auto* bone = new BONE(b, at);
    bone->offsetMatrix.Translation(VECTOR(0, 1, 0));
    int root = Add(bone);
    INSTANCE instance;
    instance.AddLOD(root, 0);
    instance.SetPos(VECTOR(5, 0, 0), 0);
    instance.UpdateMatrices();
    // The skin matrix applies the bone's offset first and the world matrix second: (0, 1, 0) moved
    // by (5, 0, 0). The world matrix itself stays free of the offset.
    EXPECT_TRUE(Near(Origin(instance.nodes[0]->skinMatrix), VECTOR(5, 1, 0, 1), 0));
    EXPECT_TRUE(Near(Origin(instance.GetWorldMatrix(0)), VECTOR(5, 0, 0, 1), 0));
}

} // namespace
