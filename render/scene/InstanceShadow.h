#pragma once
// Projected instance shadows. Once per frame a shadow draws its caster as a
// grey silhouette into a square render target, seen from a camera 10 units
// above it (against the fixed light direction) and zoomed so the caster
// fills 95% of the picture. When a shadow-receiving instance is drawn, its
// triangles within 10 units of the caster that face the light are drawn a
// second time with that texture projected onto them, multiplying the
// colour already on the screen.
//
// A shadow made on a texture slot its owner supplies (fixed mode) draws
// nothing itself: it only aims its camera and projection each frame.
#include "core/Matrix.h"
#include "render/Camera.h"
#include "render/Texture.h"
#include "render/View.h"

#include <cstdint>

class INSTANCE;
class UPL_NON_INDEXED;

// The direction light travels in, for every shadow.
extern VECTOR ShadowLightDirection;

// The receiver triangles near a caster: up to maxIndices polygon indices of
// the spatial tree of the receiver's node-0 entity that a sphere touches,
// and their number (0: nothing to draw). The physics world answers it;
// engine start-up installs the call. Null: no receiver gets triangles.
using SHADOW_TRIANGLE_QUERY = void (*)(const VECTOR& centre, float radius, int* count, int* indices,
                                        INSTANCE* receiver, int maxIndices);
extern SHADOW_TRIANGLE_QUERY ShadowTriangleQuery;

constexpr int SHADOW_RECEIVER_CAPACITY = 6144;  // vertices
constexpr int SHADOW_MAX_TRIANGLES = 1024;      // per caster and receiver
constexpr float SHADOW_RANGE = 10.0f;           // caster to camera, and receiver search radius
constexpr float SHADOW_FILL = 0.95f;            // of the picture the caster spans
constexpr float SHADOW_LIFT = 0.007f;           // receiver triangles off their surface
constexpr uint32_t SHADOW_QUAD_COLOUR = 0xC0FFFFFF; // lightens the black silhouette to grey 0xC0

class INSTANCE_SHADOW {
public:
    // The camera, view and receiver list; sets the shadow material black.
    INSTANCE_SHADOW();
    // Gives back the texture slot on every card where this shadow added it
    // (none in fixed mode).
    ~INSTANCE_SHADOW();
    INSTANCE_SHADOW(const INSTANCE_SHADOW&) = delete;
    INSTANCE_SHADOW& operator=(const INSTANCE_SHADOW&) = delete;

    // Slot -1: a render target of RenderTargetSize on every card, cleared
    // white; false when one cannot be made. Any other slot: fixed mode on
    // that texture. Either way the texture clamps and the receiver list
    // draws with it.
    bool Init(int slot);
    // This frame's silhouette of caster (its coarsest level of detail) and
    // the world-to-texture matrix.
    void Render(INSTANCE* caster);
    // Draws the shadow of caster onto receiver's facing triangles near it,
    // in the current view.
    void DrawOnReceiver(INSTANCE* caster, INSTANCE* receiver);

    UPL_NON_INDEXED* receiverList = nullptr; // owned
    CAMERA camera;
    MATRIX textureMatrix;      // world to shadow texture
    int32_t textureSlot = -1;
    bool fixedMode = false;
    VIEW view;
    TEXTURE_RECORD description;

private:
    // Places the camera above point and returns its view matrix.
    MATRIX AimCamera(const VECTOR& point);
    void DrawSilhouette(INSTANCE* caster);
    void SetReceiverState(VIDEO_CARD* card, const MATRIX& cameraToTexture);
    int32_t addedSlot[4] = {-1, -1, -1, -1}; // the slot this shadow added on each card, -1 none
};

// The view scale that makes the eight corners, in camera space, fill the
// picture: 0.95 over the largest |x × k / z| and |y × k / z|, k = 1 /
// tan(fieldOfView / 2).
VECTOR2 ShadowFit(const VECTOR corners[8], float fieldOfView);
// True when the triangle faces the light (its normal's dot with the light
// direction is 0 or less); normal then holds (V2 − V0) × (V2 − V1).
bool ShadowFacesLight(const VECTOR& v0, const VECTOR& v1, const VECTOR& v2, VECTOR& normal);

