/*
 * Advances flip-book animations and turns their current state into textured quads.
 * ANIMATION::Update works out frame, alpha and scale from the elapsed share of the duration; the
 * Draw of each kind places four corners with them and hands these to SubmitQuad. ANIMATION_LIST
 * drives both steps, and its Add runs a first update, so an animation must be fully set up before
 * it is added.
 */
#include "game/fx/SpriteAnimations.h"

#include "core/Colour.h"
#include "core/Maths.h"
#include "core/Matrix.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Primitive.h"
#include "render/View.h"
#include "render/sprites/SpriteBank.h"

#include <cmath>

namespace {

constexpr float SPARK_BURST_RATE = 30.0f;
constexpr float SPARK_BURST_DEPTH = -1.5f;

// The two triangles of a quad, corners in the order top-left, top-right,
// bottom-right, top-left, bottom-right, bottom-left.
constexpr int QUAD_ORDER[6] = {0, 1, 2, 0, 2, 3};

// The quad with its corners and the frame's texture, filed in the current
// view. Nothing without a sprite for the frame or a view with a camera.
void SubmitQuad(int kind, const SPRITE_BANK* bank, int frame, const VECTOR (&corners)[4], uint32_t colour,
                int layer)
{
    // A null bank is allowed and draws nothing.
    const SPRITE* sprite = bank ? bank->GetSprite(frame) : nullptr;
    if (!sprite || !CurrentView || !CurrentView->camera) return;
    const VECTOR2 uv[4] = {{sprite->uL, sprite->vT}, {sprite->uR, sprite->vT}, {sprite->uR, sprite->vB},
                           {sprite->uL, sprite->vB}};
    PRIM* prim = PRIM::SetVertex(kind, 2);
    prim->SetTexture(sprite->texture, 0, bank->image, bank->additive ? 1 : 0);
    prim->SetLayer(layer);
    for (int i = 0; i < 6; ++i)
        prim->SetVertex3DTex(i, corners[QUAD_ORDER[i]], COLOUR_ARGB(colour), uv[QUAD_ORDER[i]]);
    PRIM::Submit(prim);
}

} // namespace

// Both limits are shares of the duration from 0 to 1, not seconds.
void ANIMATION::SetAlphaRamp(float peak, float fadeIn, float fadeOut)
{
    peakAlpha = peak;
    fadeInEnd = fadeIn;
    fadeOutStart = fadeOut;
}

void ANIMATION::SetSprites(SPRITE_BANK* bank, int first, int count)
{
    sprites = bank;
    firstFrame = first;
    frameCount = count;
}

void ANIMATION::SetScale(float newSize, float start, float end)
{
    size = newSize;
    scaleStart = start;
    scaleEnd = end;
}

// Divides the frame count set earlier, so SetSprites has to come first: 15 frames at 30 a second
// last 0.5 seconds.
void ANIMATION::SetFrameRate(float framesPerSecond)
{
    time = 0.0f;
    duration = framesPerSecond > 0.0f ? float(frameCount) / framesPerSecond : 0.0f;
}

// Rewinds the time but leaves the running flag alone, so a stopped animation stays stopped.
void ANIMATION::SetDuration(float seconds)
{
    time = 0.0f;
    duration = seconds;
}

void ANIMATION::Update(float dt)
{
    // A zero duration counts as already over: its last frame, then it stops.
    float progress = duration > 0.0f ? time / duration : 1.0f;
    // With 10 frames, progress 0.55 gives frame 5. With no frames the limit below makes it -1,
    // which the next line turns back into firstFrame.
    int frame = int(float(frameCount) * progress);
    if (frame >= frameCount) frame = frameCount - 1; // progress 1 shows the last frame, not one past it
    currentFrame = firstFrame + (frame > 0 ? frame : 0);

    // With peak 0.8 and limits 0.25 and 0.75, progress 0.125 and 0.875 both give alpha 0.4. A
    // fadeInEnd of 0 never enters the first branch and a fadeOutStart of 1 keeps the peak, so
    // neither divides by zero.
    if (progress < fadeInEnd)
        currentAlpha = peakAlpha * progress / fadeInEnd;
    else if (progress >= fadeOutStart)
        currentAlpha = fadeOutStart < 1.0f ? peakAlpha * (1.0f - progress) / (1.0f - fadeOutStart) : peakAlpha;
    else
        currentAlpha = peakAlpha;
    currentScale = scaleStart + progress * (scaleEnd - scaleStart);

    size += dt * sizeSpeed;
    sizeSpeed += dt * sizeAcceleration;
    time += dt;
    // Holding time at the duration keeps progress from passing 1 if Update is called again.
    if (time >= duration) {
        running = 0;
        time = duration;
    }
}

uint32_t ANIMATION::CurrentColour() const
{
    // Clamped first so the alpha fits the top byte: 0.5 becomes 127, giving 0x7FFFFFFF.
    return uint32_t(Clamp(currentAlpha, 0, 1) * 255.0f) << 24 | 0x00FFFFFFu;
}

void CAMERA_POLYGON_ANIMATION::Draw()
{
    if (!CurrentView || !CurrentView->camera) return;
    VECTOR centre = position;
    centre.w = 1.0f;
    // With a parent, position is an offset in its root node's space, so it turns and moves with
    // the node.
    if (parent && parent->nodes.count > 0) parent->GetWorldMatrix(0).Transform(centre, centre);
    CurrentView->camera->viewMatrix.Transform(centre, centre);
    centre.z += depthOffset;

    // The corners are built in view space, where x and y run along the screen, so the quad needs
    // no turning. Size is half a side: 5 at scale 1 gives a quad 10 wide.
    float h = size * currentScale;
    const VECTOR corners[4] = {{centre.x - h, centre.y + h, centre.z},
                               {centre.x + h, centre.y + h, centre.z},
                               {centre.x + h, centre.y - h, centre.z},
                               {centre.x - h, centre.y - h, centre.z}};
    SubmitQuad(PRIM_CAMERA_TEXTURED, sprites, currentFrame, corners, CurrentColour(), ANIMATION_CAMERA_LAYER);
}

void POLYGON_ANIMATION::Draw()
{
    // Two axes in the plane, from the world axis least like the normal.
    VECTOR n = normal;
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    VECTOR axis(0, 1, 0, 0);
    if (ax > ay && ax > az) axis = VECTOR(0, 0, 1, 0);
    else if (ay > ax && ay > az) axis = VECTOR(1, 0, 0, 0);
    // Removing the part along the normal leaves a direction in the plane, provided the normal has
    // length 1. For normal (0, 1, 0) the axis is x, t is x and b is z.
    VECTOR t = axis - n * axis.Dot(n);
    t.Normalise();
    VECTOR b = t.Cross(n);

    VECTOR centre = position;
    // Here the parent's place replaces position altogether, unlike the camera-facing kind.
    if (parent && parent->nodes.count > 0) parent->GetWorldMatrix(0).GetTranslation(centre);
    float h = size * currentScale;
    VECTOR th = t * h, bh = b * h;
    VECTOR corners[4] = {centre - th + bh, centre + th + bh, centre + th - bh, centre - th - bh};
    for (VECTOR& c : corners) c.w = 1.0f;
    SubmitQuad(PRIM_TEXTURED_3D, sprites, currentFrame, corners, CurrentColour(), ANIMATION_POLYGON_LAYER);
}

// Takes ownership; null is ignored. The update with no time matters because alpha starts at 0, so
// a draw before the next Update would show nothing.
void ANIMATION_LIST::Add(ANIMATION* animation)
{
    if (!animation) return;
    animation->Update(0.0f);
    list.Add(animation);
}

// Removal runs backwards so that a deletion does not shift entries still to be tested.
void ANIMATION_LIST::Update(float dt)
{
    // What stopped last time goes first: its last frame has been drawn once.
    for (int i = list.count - 1; i >= 0; --i)
        if (!list[i]->running) list.DeleteRange(i, 1);
    for (int i = 0; i < list.count; ++i) list[i]->Update(dt);
}

void ANIMATION_LIST::Draw()
{
    for (int i = 0; i < list.count; ++i) list[i]->Draw();
}

void SpawnCameraPolygonAnimation(ANIMATION_LIST& list, SPRITE_BANK& bank, const VECTOR& position,
                                 INSTANCE* parent, float size)
{
    if (bank.spriteCount <= 0) return;
    auto* burst = new CAMERA_POLYGON_ANIMATION;
    // No fade at either end: the burst stays at full alpha throughout.
    burst->SetAlphaRamp(1.0f, 0.0f, 1.0f);
    burst->SetScale(size, 1.0f, 1.0f);
    burst->SetSprites(&bank, 0, bank.spriteCount);
    burst->depthOffset = SPARK_BURST_DEPTH;
    burst->position = position;
    burst->parent = parent;
    burst->SetFrameRate(SPARK_BURST_RATE);
    list.Add(burst);
}
