/*
 * Turns a camera's pose and field of view into the view and projection matrices, sends both to the
 * view's card and keeps their product, mapped to texture coordinates, in worldToScreenMatrix. The
 * constructors leave the matrices at identity, so they describe no view until Apply has run. With
 * ENTITY_NODE_DRIVEN set, Apply takes the pose from worldMatrix as it stands; otherwise it
 * rebuilds worldMatrix from the entity's transform. LookAt writes to that transform and clears the
 * flag, so its effect reaches the matrices at the next Apply.
 */
#include "render/Camera.h"

#include "core/AppWindow.h"
#include "render/DeviceFailure.h"
#include "render/Instance.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <cstring>
#include <iterator>

namespace {

constexpr float DEFAULT_FIELD_OF_VIEW = 1.0471976f; // 60 degrees
// Byte offset from the start of the camera's record, not from the start of the block.
constexpr uint32_t RECORD_FIELD_OF_VIEW = 264;
constexpr uint32_t MARKER_COLOUR = 0xFF17BD36;

// The debug marker: a box with a lens in front and a loop on top.
const VECTOR MarkerVertices[] = {
    {-0.2f, 0.2f, -0.3f}, {0.2f, 0.2f, -0.3f},  {0.2f, 0.2f, 0.3f},   {-0.2f, 0.2f, 0.3f},  {-0.2f, -0.2f, -0.3f},
    {0.2f, -0.2f, -0.3f}, {0.2f, -0.2f, 0.3f},  {-0.2f, -0.2f, 0.3f}, {0, 0.06f, 0.3f},     {0, 0.16f, 0.5f},
    {0, -0.16f, 0.5f},    {0, -0.06f, 0.3f},    {0, 0.2f, -0.24f},    {0, 0.32f, -0.32f},   {0, 0.46f, -0.32f},
    {0, 0.56f, -0.24f},   {0, 0.56f, -0.1f},    {0, 0.46f, 0},        {0, 0.56f, 0.1f},     {0, 0.56f, 0.24f},
    {0, 0.46f, 0.32f},    {0, 0.32f, 0.32f},    {0, 0.2f, 0.24f},
};
// Pairs of indices into MarkerVertices: 0 to 7 are the box, 8 to 11 the lens, 12 to 22 the loop,
// which the last pair closes. A vertex inserted in the middle shifts every index after it.
const int MarkerEdges[][2] = {
    {0, 1},   {1, 2},   {2, 3},   {3, 0},   {4, 5},   {5, 6},   {6, 7},   {7, 4},   {0, 4},   {1, 5},
    {2, 6},   {3, 7},   {8, 9},   {9, 10},  {10, 11}, {11, 8},  {12, 13}, {13, 14}, {14, 15}, {15, 16},
    {16, 17}, {17, 18}, {18, 19}, {19, 20}, {20, 21}, {21, 22}, {22, 12},
};

void SendTransform(VIDEO_CARD* card, D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
{
    D3DMATRIX out;
    // Copied without transposing, so the matrix must already have Direct3D's row-vector layout.
    std::memcpy(&out, matrix.m, sizeof out);
    D3D_CHECK("camera", card->device->SetTransform(which, &out));
}

// A ratio of two extents; an empty viewport (the view is not drawn) keeps
// the matrices finite.
float ExtentRatio(float numerator, float denominator)
{
    return denominator != 0 ? numerator / denominator : 1.0f;
}

} // namespace

CAMERA::CAMERA()
{
    type = ENTITY_CAMERA;
    worldMatrix.Identity();
    worldToScreenMatrix.Identity();
    viewMatrix.Identity();
    projectionMatrix.Identity();
}

CAMERA::CAMERA(const BANK_BLOCK* block, uint32_t offset, int firstMaterial) : ENTITY(block, offset, firstMaterial)
{
    type = ENTITY_CAMERA;
    worldMatrix.Identity();
    worldToScreenMatrix.Identity();
    viewMatrix.Identity();
    projectionMatrix.Identity();
    if (!block) return;
    float angle = block->F32(offset + RECORD_FIELD_OF_VIEW);
    // A stored angle of 0 means none was given; a perspective cannot be built from a zero angle.
    fieldOfView = angle != 0 ? angle : DEFAULT_FIELD_OF_VIEW;
    // The record carries no view scale; a zero scale would flatten the view,
    // so record cameras keep the default camera's unit scale.
}

void CAMERA::Apply(VIEW* view)
{
    MATRIX scale;
    scale.Scaling(viewScale);
    if (flags & ENTITY_NODE_DRIVEN) {
        worldMatrix.GetInverse(viewMatrix);
        yaw = FAtan2(worldMatrix.m[8], worldMatrix.m[10]);
    } else {
        VECTOR p, r;
        transform.GetPos(p);
        transform.GetRot(r);
        worldMatrix.ComposeZXY(r, VECTOR(1, 1, 1), p);
        MATRIX inverse;
        // The inverse is composed directly: negated angles and position, applied in the reverse
        // order of the line above. The two orders must change together.
        inverse.ComposeYXZ(r.Negate(), VECTOR(1, 1, 1), p.Negate());
        inverse.Multiply(viewMatrix, scale);
        yaw = r.y;
    }

    // A viewport reaching off the screen is drawn on its visible part: the
    // picture is shifted and stretched so that the visible part shows what
    // it would have shown in the whole viewport.
    const RECTANGLE& v = view->viewportRect;
    const RECTANGLE& s = view->screenRect;
    float cx0 = Clamp(v.x0, 0, ScreenWidth), cx1 = Clamp(v.x1, 0, ScreenWidth);
    float cy0 = Clamp(v.y0, 0, ScreenHeight), cy1 = Clamp(v.y1, 0, ScreenHeight);
    float tx = 0;
    // With a ScreenWidth of 640, a left edge at -64 clamps to 0 and gives -64 * 2 / 320 = -0.4. A
    // right edge at 704 adds 0.4, so equal overhangs cancel.
    if (cx0 > v.x0) tx = (v.x0 - cx0) * 2 / (ScreenWidth * 0.5f);
    if (cx1 < v.x1) tx = tx + (v.x1 - cx1) * 2 / (ScreenWidth * 0.5f);
    MATRIX shift;
    shift.Translation(VECTOR(tx, 0, 0));
    viewMatrix *= shift;
    MATRIX stretch;
    stretch.ScalingXYZ(ExtentRatio(s.x1 - s.x0, cx1 - cx0), ExtentRatio(s.y1 - s.y0, cy1 - cy0), 1);
    viewMatrix *= stretch;

    MATRIX perspective;
    perspective.Perspective(fieldOfView, view->nearClip, view->farClip, aspect);
    perspective.Multiply(projectionMatrix, view->projectionAdjustment);

    forward = VECTOR(worldMatrix.m[8], worldMatrix.m[9], worldMatrix.m[10], 1);

    SendTransform(view->card, D3DTS_VIEW, viewMatrix);
    SendTransform(view->card, D3DTS_PROJECTION, projectionMatrix);

    MATRIX toTexture, viewProjection;
    toTexture.ClipToTexture();
    viewMatrix.Multiply(viewProjection, projectionMatrix);
    // Row vectors meet the leftmost matrix first: view, then projection, then texture. The shift,
    // the stretch and the view's projection adjustment are already included.
    viewProjection.Multiply(worldToScreenMatrix, toTexture);
}

void CAMERA::LookAt(const VECTOR& target)
{
    VECTOR p;
    transform.GetPos(p);
    VECTOR d = target - p;
    // Pitch is negative for a target above the camera: d = (0, 1, 1) gives -45 degrees, in
    // radians, with heading 0. Roll is always reset to 0.
    float pitch = FAtan2(-d.y, FSqrt(d.z * d.z + d.x * d.x));
    float heading = FAtan2(d.x, d.z);
    if (transform.kind == TRANSFORM::KIND_MATRIX) FatalError("Unable to SetRot");
    if (transform.kind == TRANSFORM::KIND_VECTORS) transform.vectors.rotation = VECTOR(pitch, heading, 0, 1);
    // Left set, the flag would make Apply ignore the rotation just stored.
    flags &= ~ENTITY_NODE_DRIVEN;
}

void CAMERA::Render(INSTANCE* instance, int node)
{
    if (!ShowCameras) return;
    DrawMarker(instance, node, MarkerVertices, MarkerEdges, int(std::size(MarkerEdges)), MARKER_COLOUR);
}
