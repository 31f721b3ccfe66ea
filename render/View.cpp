#include "render/View.h"

#include "core/AppWindow.h"
#include "render/Camera.h"
#include "render/DeviceFailure.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/VideoCard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

VIEW* CurrentView = nullptr;

namespace {

// Frames a view keeps drawing through the screen texture after a material
// last sampled it; one counter for all views.
constexpr int SCREEN_COPY_KEEP_FRAMES = 2;
int ScreenCopyKeepAlive = 0;

template <typename RECORD> void Name(ARRAY<RECORD*>& list, const char* name)
{
    std::strcpy(list.name, name);
}

void SendTransform(VIDEO_CARD* card, D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
{
    D3DMATRIX out;
    std::memcpy(&out, matrix.m, sizeof out);
    D3D_CHECK("view", card->device->SetTransform(which, &out));
}

float SafeRatio(float numerator, float denominator)
{
    return denominator != 0 ? numerator / denominator : 1.0f;
}

} // namespace

void VIEW_LIGHT::Apply(int index)
{
    VIDEO_CARD* card = CurrentView && CurrentView->card ? CurrentView->card : GetCurrentViewCard();
    D3D_CHECK("Light", card->device->SetLight(DWORD(index), &light8));
    D3D_CHECK("Light", card->device->LightEnable(DWORD(index), 1));
}

// ---- set-up -------------------------------------------------------------------

VIEW::VIEW()
{
    matrix2D.Identity();
    projectionAdjustment.Identity();
    Init();
}

VIEW::~VIEW()
{
    // A view without glow holds no targets (-1): only real slots go back.
    if (card) {
        for (int32_t slot : {glowTarget, pictureCopySlot})
            if (slot >= 0 && slot < card->TextureArray.count) card->TextureArray.DeleteRange(slot, 1);
    }
    if (CurrentView == this) CurrentView = nullptr;
}

void VIEW::Init()
{
    shadowList.Clear();
    receiverList.Clear();
    Name(lightList, "LightList");
    Name(renderList, "RenderList");
    Name(renderSortList, "RenderSortList");
    Name(renderTransList, "RenderTransList");
    Name(renderGlowList, "RenderGlowList");
    Name(shadowList, "ShadowList");
    Name(receiverList, "ReceiverList");
    Name(viewEffectList, "ViewEffectList");
    clearDepth = 1.0f;
    camera = nullptr;
    card = nullptr;
    cardIndex = -1;
    targetSlot = 0;
    target = nullptr;
    nearClip = spare[0] = 0.25f;
    farClip = spare[1] = 500.0f;
    clearStencil = 0;
    if (ScreenWidth > 0 && ScreenHeight > 0) {
        RECTANGLE full;
        full.Set(0, 0, ScreenWidth, ScreenHeight);
        SetWindow(full);
        SetScreenRect(full);
        SetViewport(full);
    }
    flags &= ~(VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL | VIEW_GLOW_SOURCE_A | VIEW_GLOW_SOURCE_B);
    fogStart = 1.0f;
    fogEnd = 10.0f;
    fogColour = COLOUR_ARGB(0xFFFFFFFF);
    fogOn = false;
    colourMultiplier = COLOUR(1, 1, 1, 1);
    spare[2] = 10.0f;
    ambient = COLOUR_ARGB(0xFF202020);
}

void VIEW::SetRenderTarget(int index, int slot)
{
    cardIndex = index;
    card = index >= 0 && index < MAX_VIDEO_CARDS ? VideoCards[index] : nullptr;
    targetSlot = slot;
    target = card && slot >= 0 && slot < card->TextureArray.count ? card->TextureArray[slot] : nullptr;
    clearDepth = 1.0f;
    flags = (flags & ~VIEW_CLEAR_TARGET) | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL;
    clearStencil = 0;
}

void VIEW::SetWindow(const RECTANGLE& rectangle)
{
    windowRect = rectangle;
    windowScale = VECTOR2((rectangle.x1 - rectangle.x0) / ScreenWidth, (rectangle.y1 - rectangle.y0) / ScreenHeight);
}

int VIEW::SetViewport(const RECTANGLE& r)
{
    viewportRect = r;
    bool invalid = r.y1 < 0 || r.y0 >= ScreenHeight || r.x1 < 0 || r.x0 >= ScreenWidth ||
                   std::trunc(r.x0) == std::trunc(r.x1) || std::trunc(r.y0) == std::trunc(r.y1);
    viewportInvalid = invalid;
    return invalid ? 1 : 0;
}

void VIEW::RequestScreenCopy(bool on)
{
    screenCopySlot = on && card ? card->screenTextureSlot : -1;
}

// ---- scene set-up ---------------------------------------------------------------

void VIEW::SetupScene()
{
    CurrentView = this;
    if (!card) FatalError("VIDEO_CARD not associated to VIEW");
    CurrentViewCard = card;

    if (!viewportInvalid) {
        MATRIX windowScaling, windowToScreen;
        windowScaling.ScalingXYZ(windowScale.x, windowScale.y, 1);
        windowToScreen.ScalingXYZ(SafeRatio(windowRect.GetWidth(), screenRect.GetWidth()),
                                  SafeRatio(windowRect.GetHeight(), screenRect.GetHeight()), 1);
        matrix2D.Identity();
        matrix2D *= windowScaling;
        matrix2D *= windowToScreen;

        if (target) target->SetRenderTarget(card->device);
        D3D_CHECK("view", card->device->BeginScene());

        if (fogOn && EnableFog) {
            card->SetRenderState(D3DRS_FOGENABLE, 1);
            card->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
            card->SetRenderState(D3DRS_FOGSTART, FloatBits(fogStart));
            card->SetRenderState(D3DRS_FOGEND, FloatBits(fogEnd));
            card->SetRenderState(D3DRS_FOGCOLOR, fogColour.argb);
        } else {
            card->SetRenderState(D3DRS_FOGENABLE, 0);
        }

        SetupDeviceViewport();
        if (card->caps.twoSampleMultisample && card->settings && card->settings->AntiAlias)
            card->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 1);
        Clear();
    }
    // The camera's matrices are wanted by culling and glare even when the
    // view draws nothing.
    if (camera) camera->Apply(this);
    card->SetRenderState(D3DRS_LIGHTING, 1);
    card->SetRenderState(D3DRS_AMBIENT, EnableLighting && !ShadowPass ? ambient.argb : 0xFFFFFFFF);
}

void VIEW::SetupDeviceViewport()
{
    // The target's size against the 2D screen; without a target, the
    // card's screen.
    const TEXTURE* measure = target ? target : (card->TextureArray.count > 0 ? card->TextureArray[0] : nullptr);
    float sx = measure ? measure->screenWidth : 1.0f, sy = measure ? measure->screenHeight : 1.0f;
    float width = measure ? float(measure->width) : ScreenWidth, height = measure ? float(measure->height) : ScreenHeight;

    float x0 = Clamp(viewportRect.x0 * sx, 0, width);
    float x1 = std::min(std::max(viewportRect.x1 * sx, 2.0f), width);
    float y0 = Clamp(viewportRect.y0 * sy, 0, height);
    float y1 = std::min(std::max(viewportRect.y1 * sy, 2.0f), height);
    D3DVIEWPORT8 viewport;
    viewport.X = DWORD(x0);
    viewport.Y = DWORD(y0);
    viewport.Width = DWORD(std::max(0.0f, std::trunc(x1) - float(viewport.X)));
    viewport.Height = DWORD(std::max(0.0f, std::trunc(y1) - float(viewport.Y)));
    viewport.MinZ = 0;
    viewport.MaxZ = 1;
    D3D_CHECK("view", card->device->SetViewport(&viewport));

    MATRIX toViewport;
    toViewport.ScalingXYZ(SafeRatio(screenRect.GetWidth() * sx, float(viewport.Width)),
                          SafeRatio(screenRect.GetHeight() * sy, float(viewport.Height)), 1);
    matrix2D *= toViewport;
}

void VIEW::Clear()
{
    DWORD clear = 0;
    if (flags & VIEW_CLEAR_TARGET) clear |= D3DCLEAR_TARGET;
    if ((flags & VIEW_CLEAR_DEPTH) && card->hasDepthBuffer) clear |= D3DCLEAR_ZBUFFER;
    if ((flags & VIEW_CLEAR_STENCIL) && card->hasStencil) clear |= D3DCLEAR_STENCIL;
    if (clear) D3D_CHECK("view", card->device->Clear(0, nullptr, clear, clearColour.argb, clearDepth, DWORD(clearStencil)));
}

void VIEW::Setup2DTransforms()
{
    VIDEO_CARD* on = card ? card : GetCurrentViewCard();
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, ScreenWidth, ScreenHeight, 0.0f, 0.0f, 1.0f);
    MATRIX projection, product, identity;
    std::memcpy(projection.m, &ortho, sizeof projection.m);
    projection.Multiply(product, matrix2D);
    identity.Identity();
    SendTransform(on, D3DTS_WORLD, identity);
    SendTransform(on, D3DTS_VIEW, identity);
    SendTransform(on, D3DTS_PROJECTION, product);
}

void VIEW::WorldToScreen(VECTOR2& out, const VECTOR& point) const
{
    if (!camera) {
        out = VECTOR2();
        return;
    }
    VECTOR p;
    camera->worldToScreenMatrix.Transform(p, point);
    out = VECTOR2(p.x / p.w * ScreenWidth, p.y / p.w * ScreenHeight);
}

// ---- the frame ------------------------------------------------------------------

void VIEW::Begin()
{
    flags &= ~VIEW_GLOW_REQUEST;
    blurFrame = WantsMotionBlur();
    if (screenCopySlot != -1) SetRenderTarget(0, screenCopySlot);
    SetupScene();
    primitives.Clear();
}

void VIEW::ApplyLights()
{
    for (int i = 0; i < lightList.count; ++i) lightList[i]->Apply(i);
}

void VIEW::Render(bool emptyLists)
{
    bool glowing = (glowOn || (flags & VIEW_GLOW_REQUEST)) && glowTarget >= 0;
    // A frame without the effect leaves its history behind: the after-glow
    // and the blur start afresh when they come back.
    if (!glowing) glowHistoryValid = false;
    if (!blurFrame) blurHistoryValid = false;
    if (screenCopySlot != -1) {
        // The scene goes into the screen texture first; then the view draws
        // on the card's screen, where materials sample that picture.
        RenderScenePass();
        cardIndex = 0;
        card = VideoCards[0];
        targetSlot = 0;
        target = card && card->TextureArray.count > 0 ? card->TextureArray[0] : nullptr;
        clearDepth = 1.0f;
        flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL;
        clearStencil = 0;
        clearColour = COLOUR_ARGB(0xFF000000);
        SetupScene();
        // The whole scene is drawn again over the cleared screen below, so
        // no copy of the screen texture goes under it.
    }
    if (!viewportInvalid) {
        primitives.PrepareStages(card);
        if (CurrentView && CurrentView->camera) {
            ApplyLights();
            RenderLists();
        }
        primitives.Render3D(card);
        // The effects work on the finished 3D picture, before the 2D layer:
        // the read-outs drawn over the level neither blur nor glow.
        if (blurFrame || glowing) {
            D3D_CHECK("view", card->device->EndScene());
            LightsOff();
            if (blurFrame) MotionBlurPass();
            if (glowing) GlowPrePass();
            ResumeScene();
            if (glowing) DrawGlow();
        }
        if (screenCopySlot != -1 && screenCopySlot < card->TextureArray.count && card->TextureArray[screenCopySlot])
            card->TextureArray[screenCopySlot]->Reserved();
        primitives.Render2D(card);
        D3D_CHECK("view", card->device->EndScene());
        if (target) target->Reserved();
    }
    LightsOff();
    EmptyLists(emptyLists);
    CurrentView = nullptr;
    KeepScreenCopyAlive();
}

void VIEW::ResumeScene()
{
    // The picture stays: nothing is cleared, and the 2D matrix the caller
    // may have changed since Begin is kept.
    constexpr uint32_t CLEARS = VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL;
    uint32_t clears = flags & CLEARS;
    MATRIX kept = matrix2D;
    flags &= ~CLEARS;
    SetupScene();
    flags |= clears;
    matrix2D = kept;
}

// ---- the picture copy -------------------------------------------------------------

bool VIEW::MakePictureCopy()
{
    if (pictureCopySlot >= 0) return true;
    const TEXTURE* screen = card->TextureArray.count > 0 ? card->TextureArray[0] : nullptr;
    if (!screen || screen->width < 1 || screen->height < 1) return false;
    // Colour only: the copy's alpha reads as 1, whatever the back buffer's
    // alpha holds, so it blends by the quad's alpha alone.
    TEXTURE_RECORD record;
    record.format = SOURCE_X888;
    record.width = screen->width;
    record.height = screen->height;
    record.flags = TEXTURE_FLAG_RENDER_TARGET;
    pictureCopySlot = card->AddRenderTarget(record);
    return pictureCopySlot >= 0;
}

void VIEW::CopyPicture()
{
    TEXTURE* copy = card->TextureArray[pictureCopySlot];
    IDirect3DTexture8* texture = copy ? copy->GetTexture(0, 0) : nullptr;
    if (!texture) return;
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* level = nullptr;
    D3D_CHECK("view", card->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    HRESULT result = texture->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(result)) {
        D3DSURFACE_DESC from, to;
        backBuffer->GetDesc(&from);
        level->GetDesc(&to);
        RECT whole = {0, 0, int32_t(std::min(from.Width, to.Width)), int32_t(std::min(from.Height, to.Height))};
        result = card->device->CopyRects(backBuffer, &whole, 1, level, nullptr);
        level->Release();
    }
    backBuffer->Release();
    D3D_CHECK("view", result);
}

// ---- motion blur ----------------------------------------------------------------

float MotionBlurShare(float rate, float seconds)
{
    constexpr float MOST_KEPT = 0.9f;
    // Slower than once a second the picture would smear rather than blur:
    // no blur (split screen marks its views with the smallest rate).
    constexpr float SLOWEST_RATE = 1.0f;
    if (!(rate >= SLOWEST_RATE) || !(seconds > 0)) return 0.0f;
    return std::min(MOST_KEPT, std::exp(-rate * seconds));
}

bool VIEW::WantsMotionBlur() const
{
    if (!(motionBlurRate > 0) || !card || card != VideoCards[0] || targetSlot != 0 || viewportInvalid) return false;
    // Views sharing the screen would blend each other's pictures: only a
    // view over the whole screen blurs.
    return viewportRect.x0 <= 0 && viewportRect.y0 <= 0 && viewportRect.x1 >= ScreenWidth &&
           viewportRect.y1 >= ScreenHeight;
}

float VIEW::BlurFrameSeconds()
{
    using CLOCK = std::chrono::steady_clock;
    double now = std::chrono::duration<double>(CLOCK::now().time_since_epoch()).count();
    double seconds = lastBlurTime < 0 ? 1.0 / 30.0 : now - lastBlurTime;
    lastBlurTime = now;
    // A stall (loading, a breakpoint) is not motion.
    return float(std::clamp(seconds, 1.0 / 240.0, 0.1));
}

void VIEW::MotionBlurPass()
{
    float seconds = BlurFrameSeconds();
    if (!MakePictureCopy()) return;
    float kept = blurHistoryValid ? MotionBlurShare(motionBlurRate, seconds) : 0.0f;

    // picture := kept × history + (1 − kept) × scene, on the screen: one
    // quad of the history blended by its alpha, which is kept.
    if (kept > 0) {
        VIEW t;
        t.SetRenderTarget(0, 0);
        t.flags &= ~(VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL);
        t.Begin();
        DrawQuad(pictureCopySlot, 0, 0, COLOUR_ARGB(1.0f, 1.0f, 1.0f, kept), 0, 14);
        // The history is the picture, not a read-out over it: it leaves the
        // depth buffer to the scene. Written at its layer's depth, it would
        // hide every layer behind that one (the pause menu's tint and the
        // highlight bars) whenever the picture blurs.
        card->PushRenderState();
        card->SetRenderState(D3DRS_ZENABLE, 0);
        t.Render(true);
        card->PopRenderState();
    }
    // The blended picture is the next frame's history.
    CopyPicture();
    blurHistoryValid = true;
}

void VIEW::RenderScenePass()
{
    if (!viewportInvalid) {
        if (CurrentView && CurrentView->camera) {
            ApplyLights();
            RenderLists();
        }
        primitives.Render3D(card);
        D3D_CHECK("view", card->device->EndScene());
        if (target) target->Reserved();
    }
    LightsOff();
    CurrentView = nullptr;
}

void VIEW::LightsOff()
{
    for (int i = 0; i < lightList.count; ++i) D3D_CHECK("view", card->device->LightEnable(DWORD(i), 0));
}

void VIEW::EmptyLists(bool all)
{
    lightList.Clear();
    if (all) {
        renderList.Clear();
        renderSortList.Clear();
        renderTransList.Clear();
    }
    renderGlowList.Clear();
    shadowList.Clear();
    receiverList.Clear();
    viewEffectList.Clear();
}

void VIEW::KeepScreenCopyAlive()
{
    if (screenCopySlot != -1) {
        if (screenCopyUsed) {
            ScreenCopyKeepAlive = SCREEN_COPY_KEEP_FRAMES;
        } else if (--ScreenCopyKeepAlive < 0) {
            screenCopySlot = -1;
        }
    }
    screenCopyUsed = false;
}
