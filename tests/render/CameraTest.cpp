// Cameras on the null device: the projection and view matrices they build
// for a view, off-screen viewports, node-driven cameras, LookAt, the
// world-to-screen mapping, cameras from bank records and the debug marker.
#include "core/AppWindow.h"
#include "core/Maths.h"
#include "fixtures/SceneRecords.h"
#include "render/Camera.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks what a camera computes from its placement and its view, mostly by calling Apply and
// reading back its matrices, and in places what reaches the null device or the view's primitive
// queue. The fixture ties one view to one camera, so a test changes either of them and applies the
// camera again. Apply must come before WorldToScreen or a matrix check, since setting a position
// or rotation alone is not what the tests measure. Googletest builds a new fixture for each test,
// so flags and scripted failures on its members do not carry over.
class CameraTest : public ::testing::Test {
protected:
    CameraTest()
    {
        view.SetRenderTarget(0, 0);
        view.SetCamera(&camera);
        PrimBuffer.Init();
    }
    ~CameraTest() override
    {
        // This body runs before the members are destroyed, so the buffer is freed while the null
        // card still exists, and CurrentView cannot keep pointing at a view that is about to go.
        PrimBuffer.Free();
        CurrentView = nullptr;
    }

    render_test::SCREEN_SIZE screen;
    render_test::NULL_CARD null;
    VIEW view;
    CAMERA camera;
};

void ExpectIdentity(const MATRIX& m, float tolerance = 1e-5f)
{
    // In a flat 4 × 4 matrix the diagonal is elements 0, 5, 10 and 15, which are the multiples of
    // 5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], i % 5 == 0 ? 1.0f : 0.0f, tolerance) << "element " << i;
}

TEST_F(CameraTest, DefaultProjectionFigures)
{
    camera.Apply(&view);
    const MATRIX& p = camera.projectionMatrix;
    // The height scale is 1 / tan(half the field of view): 1 / tan(30 degrees) = 1.7320508.
    // Dividing by the aspect of 4 / 3 gives the width scale, 1.2990381.
    EXPECT_NEAR(p.m[5], 1.7320508f, 1e-6f);
    EXPECT_NEAR(p.m[0], 1.2990381f, 1e-6f);
    // The depth terms are far / (far - near) and -near * far / (far - near). With near 0.25 and
    // far 500 that is 500 / 499.75 = 1.0005002 and -0.25012506.
    EXPECT_NEAR(p.m[10], 1.0005002f, 1e-6f);
    // With m[11] at 1 and m[15] at 0, the projected w is the depth in view space, which gives the
    // perspective divide.
    EXPECT_EQ(p.m[11], 1.0f);
    EXPECT_NEAR(p.m[14], -0.25012506f, 1e-7f);
    EXPECT_EQ(p.m[15], 0.0f);
    D3DMATRIX sent = null.Transform(D3DTS_PROJECTION);
    // Compared byte for byte: the device must receive the very matrices the camera keeps, without
    // rounding or a transpose.
    EXPECT_EQ(std::memcmp(&sent, p.m, sizeof sent), 0);
    sent = null.Transform(D3DTS_VIEW);
    EXPECT_EQ(std::memcmp(&sent, camera.viewMatrix.m, sizeof sent), 0);
}

TEST_F(CameraTest, ProjectionAdjustmentAndClipPlanesComeFromTheView)
{
    view.nearClip = 1;
    view.farClip = 101;
    view.projectionAdjustment.ScalingXYZ(1, -1, 1);
    camera.Apply(&view);
    // The adjustment scales y by -1, so only the sign of the height term changes.
    EXPECT_NEAR(camera.projectionMatrix.m[5], -1.7320508f, 1e-6f);
    EXPECT_NEAR(camera.projectionMatrix.m[10], 101.0f / 100.0f, 1e-6f);
    EXPECT_NEAR(camera.projectionMatrix.m[14], -101.0f / 100.0f, 1e-6f);
}

TEST_F(CameraTest, ViewportOffTheLeftEdgeIsShiftedAndStretched)
{
    RECTANGLE viewport, screenRect;
    viewport.Set(-320, 0, 320, 480);
    screenRect.Set(0, 0, 640, 480);
    view.SetViewport(viewport);
    view.SetScreenRect(screenRect);
    camera.Apply(&view);
    // Identity placement: the view matrix is the shift (tx = -2) then the
    // stretch (2, 1, 1).
    const MATRIX& v = camera.viewMatrix;
    EXPECT_NEAR(v.m[0], 2.0f, 1e-6f);
    EXPECT_NEAR(v.m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(v.m[10], 1.0f, 1e-6f);
    // The stretch follows the shift and so doubles it: -2 * 2 = -4. In the opposite order the
    // offset would stay at -2.
    EXPECT_NEAR(v.m[12], -4.0f, 1e-6f);
    EXPECT_NEAR(v.m[13], 0.0f, 1e-6f);

    viewport.Set(320, 0, 960, 480); // off the right edge: shifted the other way
    view.SetViewport(viewport);
    camera.Apply(&view);
    EXPECT_NEAR(camera.viewMatrix.m[12], 4.0f, 1e-6f);
}

TEST_F(CameraTest, TransformPathPlacesTheCameraAndItsViewIsTheInverse)
{
    camera.SetPos(VECTOR(1, 2, 3));
    camera.SetRot(VECTOR(0.3f, PI / 2, 0.1f));
    camera.Apply(&view);
    MATRIX product;
    camera.worldMatrix.Multiply(product, camera.viewMatrix);
    ExpectIdentity(product);
    EXPECT_NEAR(camera.yaw, PI / 2, 1e-6f);
    // The roll of 0.1 turns the camera about its own line of sight, so it does not show in
    // forward.
    EXPECT_NEAR(camera.forward.x, std::cos(0.3f), 1e-5f); // looking along +x, pitched down by 0.3
    EXPECT_NEAR(camera.forward.y, -std::sin(0.3f), 1e-5f);
    EXPECT_NEAR(camera.forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(camera.forward.w, 1.0f);
}

TEST_F(CameraTest, NodeDrivenCameraUsesItsWorldMatrixUnchanged)
{
    camera.flags |= ENTITY_NODE_DRIVEN;
    camera.SetPos(VECTOR(50, 50, 50)); // clears the flag again
    EXPECT_FALSE(camera.flags & ENTITY_NODE_DRIVEN);

    camera.flags |= ENTITY_NODE_DRIVEN;
    // Written straight to the field, because SetPos would clear the flag and take the camera off
    // the node-driven path.
    camera.transform.vectors.position = VECTOR(50, 50, 50); // ignored
    camera.Apply(&view);
    ExpectIdentity(camera.viewMatrix);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.forward.x, 0.0f);
    EXPECT_EQ(camera.forward.z, 1.0f);
    EXPECT_EQ(camera.forward.w, 1.0f);

    camera.worldMatrix.RotationY(-PI / 2); // facing -x
    camera.Apply(&view);
    EXPECT_NEAR(camera.yaw, -PI / 2, 1e-6f);
}

TEST_F(CameraTest, LookAtStraightUpAndAtAPoint)
{
    camera.flags |= ENTITY_NODE_DRIVEN;
    camera.LookAt(VECTOR(0, 5, 0));
    // A negative pitch looks up. The target has no horizontal offset to take a yaw from, and the
    // yaw must then come out as exactly 0.
    EXPECT_NEAR(camera.transform.vectors.rotation.x, -PI / 2, 1e-6f);
    EXPECT_EQ(camera.transform.vectors.rotation.y, 0.0f);
    EXPECT_EQ(camera.transform.vectors.rotation.z, 0.0f);
    EXPECT_FALSE(camera.flags & ENTITY_NODE_DRIVEN);

    camera.SetPos(VECTOR(1, 1, 1));
    camera.LookAt(VECTOR(2, 1, 2));
    EXPECT_NEAR(camera.transform.vectors.rotation.x, 0.0f, 1e-6f);
    // The target is 1 away in both x and z, so the yaw is halfway between +z and +x, at 45
    // degrees.
    EXPECT_NEAR(camera.transform.vectors.rotation.y, PI / 4, 1e-6f);
    camera.Apply(&view);
    VECTOR2 out;
    view.WorldToScreen(out, VECTOR(3, 1, 3)); // on the line of sight
    EXPECT_NEAR(out.x, 320.0f, 1e-3f);
    EXPECT_NEAR(out.y, 240.0f, 1e-3f);
}

TEST_F(CameraTest, WorldToScreenReachesTheViewportEdges)
{
    camera.Apply(&view);
    // Half the height of the visible area at depth 10: 10 * tan(30 degrees) = 5.77. The aspect
    // widens it to 7.70, so these points land exactly on the edges of the 640 × 480 screen, with y
    // growing downwards.
    float top = 10.0f * std::tan(1.0471976f / 2);
    float right = top * 1.3333334f;
    struct CASE {
        VECTOR point;
        float x, y;
    };
    const CASE cases[] = {
        {{0, 0, 10}, 320, 240}, {{0, top, 10}, 320, 0}, {{0, -top, 10}, 320, 480},
        {{right, 0, 10}, 640, 240}, {{-right, top, 10}, 0, 0},
    };
    for (const CASE& c : cases) {
        VECTOR2 out;
        view.WorldToScreen(out, c.point);
        EXPECT_NEAR(out.x, c.x, 1e-2f) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(out.y, c.y, 1e-2f) << c.point.x << "," << c.point.y;
    }
}

TEST_F(CameraTest, RecordCameraTakesItsFieldOfViewAndAUnitViewScale)
{
    fixtures::BYTES bytes;
    bytes.PadTo(8);
    fixtures::ENTITY_SPEC spec;
    spec.type = 3;
    spec.fieldOfView = 0.5f;
    spec.transform = {0, 0, -5, 0, 0, 0, 1, 1, 1};
    uint32_t withAngle = fixtures::AppendEntity(bytes, spec);
    // An angle of 0 in the record selects the default of 1.0471976, or 60 degrees, as checked
    // below.
    spec.fieldOfView = 0;
    uint32_t withoutAngle = fixtures::AppendEntity(bytes, spec);
    // The block holds a raw pointer and a size, so it is made after both records are appended; a
    // later append could move the bytes.
    BANK_BLOCK block = {bytes.data.data(), uint32_t(bytes.Size())};

    CAMERA recorded(&block, withAngle);
    EXPECT_EQ(recorded.type, ENTITY_CAMERA);
    EXPECT_EQ(recorded.fieldOfView, 0.5f);
    EXPECT_EQ(recorded.aspect, 1.3333334f);
    EXPECT_EQ(CAMERA(&block, withoutAngle).fieldOfView, 1.0471976f);

    // The view matrix of a record camera is a real inverse, not flattened.
    recorded.Apply(&view);
    MATRIX product;
    recorded.worldMatrix.Multiply(product, recorded.viewMatrix);
    ExpectIdentity(product);
}

TEST_F(CameraTest, MatrixTransformsAreRefused)
{
    camera.transform.kind = TRANSFORM::KIND_MATRIX;
    // Apply has to read the rotation and LookAt has to write it, hence the two different messages.
    EXPECT_EQ(Fatal([&] { camera.Apply(&view); }), "Unable to GetRot");
    EXPECT_EQ(Fatal([&] { camera.LookAt(VECTOR(1, 1, 1)); }), "Unable to SetRot");
    camera.flags |= ENTITY_NODE_DRIVEN; // node-driven cameras never read it
    camera.Apply(&view);
}

TEST_F(CameraTest, DeviceFailureNamesTheCamera)
{
    // Only SetTransform fails, so the error has to come from sending a matrix and not from another
    // device call.
    null.script.fail = [](const platform::GRAPHICS_CALL& call) {
        return call.name == "SetTransform" ? D3DERR_INVALIDCALL : D3D_OK;
    };
    std::string text = Fatal([&] { camera.Apply(&view); });
    // rfind with a start of 0 matches only at the beginning, so the message must open with the
    // camera's name.
    EXPECT_EQ(text.rfind("camera (", 0), 0u) << text;
    EXPECT_NE(text.find("D3DFAIL"), std::string::npos);
}

TEST_F(CameraTest, DebugMarkerDrawsItsEdgesOnlyWhileCamerasAreShown)
{
    bool shown = ShowCameras;
    view.Begin();
    ShowCameras = false;
    camera.Render(nullptr, 0);
    EXPECT_EQ(view.primitives.Count(), 0);
    ShowCameras = true;
    camera.SetPos(VECTOR(10, 0, 0));
    camera.Render(nullptr, 0);
    // Put back before the first ASSERT, which leaves the test on failure and would otherwise let
    // the changed global reach later tests.
    ShowCameras = shown;
    // The hidden call queued nothing, so all 27 primitives come from the second Render.
    EXPECT_EQ(view.primitives.Count(), 27);
    PRIM* line = view.primitives.Head(0, PRIM_LINES_3D);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->vertexCount, 2);
    auto* v = reinterpret_cast<const PRIM_VERTEX*>(line->vertices);
    EXPECT_EQ(v[0].colour, 0xFF17BD36u);
    EXPECT_GT(v[0].x, 9.0f); // placed at the camera, at half size
    EXPECT_LT(v[0].x, 11.0f);
    view.Render();
}

} // namespace
