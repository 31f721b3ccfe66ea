#pragma once
// A view: one picture per frame. It binds a card and a render target (the
// card's screen or a texture), a camera, a viewport and a window on the 2D
// screen space, fog, ambient light, a colour multiplier and what to clear;
// it collects what is queued while it is the current view and draws it all
// at its Render. A frame of one view is always: set fields, Begin, queue,
// Render. Views do not nest: queueing goes to CurrentView, the view last set
// up; glow and shadow passes run whole frames of views of their own inside
// another view's frame.
#include "core/Colour.h"
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Rectangle.h"
#include "platform/Graphics.h"
#include "render/Primitive.h"

#include <cstdint>

class CAMERA;
class INSTANCE;
class INSTANCE_SHADOW;
class LIGHT;
class TEXTURE;
class VIDEO_CARD;
class VIEW_EFFECT;

// View flags.
constexpr uint32_t VIEW_CLEAR_TARGET = 0x1;
constexpr uint32_t VIEW_CLEAR_DEPTH = 0x2;
constexpr uint32_t VIEW_CLEAR_STENCIL = 0x4;
constexpr uint32_t VIEW_GLOW_SOURCE_A = 0x10;  // a glow-source pass: materials keep off the screen copy
constexpr uint32_t VIEW_GLOW_REQUEST = 0x20;
constexpr uint32_t VIEW_GLOW_SOURCE_B = 0x40;

// Records of the view's lists; each list owns its records, never what they
// point to.
struct VIEW_ITEM {
    float depth;         // squared distance to the camera
    INSTANCE* instance;
};
struct VIEW_LIGHT {
    int32_t priority;
    LIGHT* light;
    D3DLIGHT8 light8;    // taken when the light was filed
    // Sets the copy as device light index and enables it; failures are
    // fatal (source "Light").
    void Apply(int index);
};
struct VIEW_SHADOW {
    INSTANCE_SHADOW* shadow;
    INSTANCE* caster;
};
struct VIEW_RECEIVER {
    INSTANCE* instance;
};
struct VIEW_EFFECT_ITEM {
    VIEW_EFFECT* effect;
};
// One tap of a glow kernel: four weights or an offset (x, y, 0, 0).
struct GLOW_TAP {
    float v[4];
};

// Builds the blur kernels of the glow from one of nine profiles, for a
// screen texture of W × H pixels.
class GlowProfiles {
public:
    struct TERM {
        float a, b, c;
    };
    GlowProfiles(float width, float height);

    // The tap weights of profile: B × the sum of c × exp(-a × ((i - c0 + b) / c0)²)
    // over the terms, c0 = (n - 1) / 2. A profile above 8 is logged and
    // gives no terms, so every weight is 0.
    void GetProfile(int profile, STRUCT_ARRAY<float>& weights);
    // The taps of profile whose weight passes the threshold; type 0
    // horizontal, 1 vertical, 2 an n × n grid. Offsets are fractions of
    // the screen.
    void BuildKernel(int profile, STRUCT_ARRAY<GLOW_TAP>& weights, STRUCT_ARRAY<GLOW_TAP>& offsets, int type);

    float inverseWidth, inverseHeight, halfWidth, halfHeight;
    float threshold = 0.01f;
    float brightness = 0.0f;
    STRUCT_ARRAY<TERM> terms;
    int tapCount = 0;
};

class VIEW {
public:
    // Builds the lists and the primitive records, then Init.
    VIEW();
    // Gives the glow targets back to the card's texture table.
    virtual ~VIEW();
    VIEW(const VIEW&) = delete;
    VIEW& operator=(const VIEW&) = delete;

    // Files an instance into the lists (depth: its squared camera distance).
    virtual void Add(INSTANCE* instance, float depth);
    // Draws the lists; only while the current view has a camera.
    virtual void RenderLists();
    // Files a light (at most eight, by kind) and draws its glare (only with
    // a camera).
    void AddLight(LIGHT* light);
    // Queues the effect into the current view; nothing without one.
    static void AddViewEffect(VIEW_EFFECT* effect);
    // Sets the glow up (on) and requests it for this frame.
    void EnableGlow(bool on);
    // Makes the glow target and kernels once, from the card's screen
    // texture; without it there is no glow.
    void SetupGlow(bool on);
    // The glow target's last frame faded by the after-glow, plus the
    // finished 3D picture blurred across, each tap less the threshold;
    // Render then adds the target blurred down over the picture.
    void GlowPrePass();
    // A full-screen textured quad in the current view, moved by offset (in
    // fractions of the screen); nothing for a slot below 0.
    void DrawTextureQuad(int slot, float offsetX, float offsetY, float brightness, int blendMode, int layer);
    // DrawTextureQuad in a colour of any alpha.
    static void DrawQuad(int slot, float offsetX, float offsetY, COLOUR_ARGB colour, int blendMode, int layer);
    // An untextured quad over the whole current view (blend modes as the
    // primitives', PRIM_BLEND_SUBTRACT included).
    static void DrawColourQuad(COLOUR_ARGB colour, int blendMode, int layer);

    // Resets the view to its defaults (the clear colour stays).
    void Init();
    // Card and render target (slot 0 is the card's screen); clears depth and
    // stencil, not the target, from now on.
    void SetRenderTarget(int cardIndex, int slot);
    void SetCamera(CAMERA* newCamera) { camera = newCamera; }
    void SetWindow(const RECTANGLE& rectangle);
    void SetScreenRect(const RECTANGLE& rectangle) { screenRect = rectangle; }
    // 1 when the viewport cannot show anything (off the screen, or less than
    // one whole unit across or down), else 0.
    int SetViewport(const RECTANGLE& rectangle);
    void SetAmbient(COLOUR_ARGB colour) { ambient = colour; }

    // Makes the view current and starts its picture.
    void Begin();
    // Draws everything queued, empties the lists and leaves no view current.
    // Every caller empties all lists (emptyLists true).
    void Render(bool emptyLists = true);
    // Makes the view current, binds its target, begins the scene, sets fog,
    // the device viewport and ambient light, clears, and applies the camera.
    // Fatal "VIDEO_CARD not associated to VIEW" without a card.
    void SetupScene();
    // The scene without the 2D layer (into the screen texture); the lists
    // are kept.
    void RenderScenePass();
    void ApplyLights();
    // World and view identity; projection = the 2D screen space
    // (0..ScreenWidth, ScreenHeight..0, z 0..1) times the 2D matrix.
    void Setup2DTransforms();
    // The point through the camera's world-to-screen matrix, in 2D screen
    // units. Points behind the camera are not rejected.
    void WorldToScreen(VECTOR2& out, const VECTOR& point) const;
    // On: the view draws through the card's screen texture; off: directly.
    void RequestScreenCopy(bool on);
    void MarkScreenCopyUsed() { screenCopyUsed = true; }

    VIDEO_CARD* card = nullptr;
    int32_t cardIndex = -1;
    int32_t targetSlot = 0;
    TEXTURE* target = nullptr;
    RECTANGLE screenRect;
    RECTANGLE windowRect;
    RECTANGLE viewportRect;
    VECTOR2 windowScale = {1, 1};
    MATRIX matrix2D;
    MATRIX projectionAdjustment;
    float nearClip = 0.25f;
    float farClip = 500.0f;
    bool fogOn = false;
    COLOUR_ARGB fogColour = COLOUR_ARGB(0xFFFFFFFF);
    float fogStart = 1.0f;
    float fogEnd = 10.0f;
    COLOUR colourMultiplier = {1, 1, 1, 1};
    CAMERA* camera = nullptr;
    ARRAY<VIEW_LIGHT*> lightList;
    ARRAY<VIEW_ITEM*> renderList;
    ARRAY<VIEW_ITEM*> renderSortList;
    ARRAY<VIEW_ITEM*> renderTransList;
    ARRAY<VIEW_ITEM*> renderGlowList;
    ARRAY<VIEW_SHADOW*> shadowList;
    ARRAY<VIEW_RECEIVER*> receiverList;
    ARRAY<VIEW_EFFECT_ITEM*> viewEffectList;
    bool screenCopyUsed = false;
    bool viewportInvalid = false;
    float spare[3] = {0.25f, 500.0f, 10.0f}; // the game's; the engine does not read them
    COLOUR_ARGB clearColour = COLOUR_ARGB(0xFFFFFFFF);
    float clearDepth = 1.0f;
    int32_t clearStencil = 0;
    uint32_t flags = 0;
    COLOUR_ARGB ambient = COLOUR_ARGB(0xFF202020);
    PRIM_LIST primitives;
    // Glow: on only when its target exists.
    bool glowOn = false;
    int32_t glowTarget = -1; // the glow at a quarter of the screen's size, kept from frame to frame
    STRUCT_ARRAY<GLOW_TAP> kernelAWeights, kernelAOffsets, kernelBWeights, kernelBOffsets;
    float glowBrightness = 1.0f;  // scales the blur's taps: how far the glow spreads visibly
    float glowIntensity = 0.5f;   // share of the blurred glow added over the picture
    float glowThreshold = 0.0f;   // 0..1: only what is brighter glows, by what it passes it
    float afterGlow = 0.15f;      // 0..1: share of the last frame's glow kept (a fading trail)
    int32_t screenCopySlot = -1;
    // Motion blur: how fast, per second, the picture catches up with the
    // scene; below 1 (0 after construction) draws no blur. Only a view over
    // the whole screen blurs.
    float motionBlurRate = 0.0f;
    // A copy of the back buffer's finished 3D picture, made by the first
    // blurred or glowing frame: the blur's history of the frames so far and
    // the glow's source.
    int32_t pictureCopySlot = -1;

private:
    // The glow target's taps down added over the picture.
    void DrawGlow();
    bool WantsMotionBlur() const;
    // The history blended over the scene on the screen, and the result
    // copied back into the history.
    void MotionBlurPass();
    // The view's scene begun again on its target after the effects' passes,
    // over the picture as it stands.
    void ResumeScene();
    // The picture copy's target, made once at the back buffer's size; false
    // when it cannot be made.
    bool MakePictureCopy();
    // The back buffer into the picture copy.
    void CopyPicture();
    float BlurFrameSeconds();
    void SetupDeviceViewport();
    void Clear();
    void EmptyLists(bool all);
    void LightsOff();
    void KeepScreenCopyAlive();

    bool glowHistoryValid = false;  // the glow target holds last frame's glow
    bool blurFrame = false;         // this frame is blurred
    bool blurHistoryValid = false;  // the history holds last frame's picture
    double lastBlurTime = -1.0;
};

// The share of the last picture kept in a blurred frame: the picture decays
// at rate per second, so the trail lasts about 1 / rate seconds whatever
// the frame rate; never above 0.9, so the picture never freezes. 0 (no
// blur) for a rate below one per second.
float MotionBlurShare(float rate, float seconds);

// The view being drawn; null outside a view's frame.
extern VIEW* CurrentView;
