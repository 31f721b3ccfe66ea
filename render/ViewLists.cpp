// The view's lists: filing instances and lights, drawing the lists, the
// glare of lights, and the glow.
#include "core/Maths.h"
#include "core/Memory.h"
#include "render/Camera.h"
#include "render/DeviceFailure.h"
#include "render/Instance.h"
#include "render/scene/InstanceShadow.h"
#include "render/Light.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/ViewEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Puts the record last added to list at index at, moving the rest up.
template <typename RECORD> void MoveLastTo(ARRAY<RECORD*>& list, int at)
{
    int last = list.count - 1;
    if (at >= last) return;
    RECORD* added = list[last];
    std::memmove(&list.items[at + 1], &list.items[at], size_t(last - at) * sizeof(RECORD*));
    list[at] = added;
}

// Near to far: before the first record at least as far (equal depths: the
// new record first). The list is sorted, so the place is found by halving.
void InsertAscending(ARRAY<VIEW_ITEM*>& list, VIEW_ITEM* item)
{
    float d = item->depth;
    VIEW_ITEM** at =
        std::partition_point(list.items, list.items + list.count, [d](const VIEW_ITEM* r) { return r->depth < d; });
    int index = int(at - list.items);
    list.Add(item);
    MoveLastTo(list, index);
}

// Far to near: before the first record at most as far (equal depths: the
// new record first).
void InsertDescending(ARRAY<VIEW_ITEM*>& list, VIEW_ITEM* item)
{
    float d = item->depth;
    VIEW_ITEM** at =
        std::partition_point(list.items, list.items + list.count, [d](const VIEW_ITEM* r) { return r->depth > d; });
    int index = int(at - list.items);
    list.Add(item);
    MoveLastTo(list, index);
}

int LightKey(const LIGHT* light)
{
    switch (light->light.Type) {
    case D3DLIGHT_DIRECTIONAL: return 100;
    case D3DLIGHT_POINT: return 10;
    default: return 0;
    }
}

constexpr int MAX_VIEW_LIGHTS = 8;

VECTOR Normalised(const VECTOR& v)
{
    VECTOR out;
    VECTOR::GetNormalised(out, v);
    return out;
}

VECTOR FromD3D(const D3DVECTOR& v)
{
    return VECTOR(v.x, v.y, v.z);
}

// The share of the glare a light draws for a camera: 0 (none) to 1.
float GlareFactor(const LIGHT* light, const CAMERA* camera)
{
    VECTOR p, c;
    light->transform.GetPos(p);
    camera->transform.GetPos(c);
    VECTOR e;
    VECTOR direction = FromD3D(light->light.Direction);
    switch (light->light.Type) {
    case D3DLIGHT_DIRECTIONAL: e = direction * -1.0f; break;
    case D3DLIGHT_POINT: e = p - c; break;
    case D3DLIGHT_SPOT: {
        float u = Normalised(direction * -1.0f).Dot(Normalised(p - c));
        if (!(u > 1.0f - FCos(light->light.Phi))) return 0.0f;
        e = p - c;
        break;
    }
    default: return 0.0f;
    }
    float f = 0.0f;
    float t = Normalised(e).Dot(Normalised(camera->forward));
    float co = FCos(light->glareOuter), ci = FCos(light->glareInner);
    if (t > 1.0f - co) f = (t - co) / (ci - co);
    return Clamp(f, 0.0f, 1.0f);
}

void DrawGlare(LIGHT* light, float f)
{
    COLOUR_ARGB colour = light->glareColour;
    if (light->flags & LIGHT_GLARE_DIFFUSE)
        colour = COLOUR_ARGB(light->light.Diffuse.r, light->light.Diffuse.g, light->light.Diffuse.b, 1.0f);
    VIEW::DrawColourQuad(colour.Scale(f), 1, 15);
}

template <typename RECORD> void DrawItems(VIDEO_CARD* card, ARRAY<RECORD*>& list, bool receivers)
{
    for (int i = 0; i < list.count; ++i) {
        card->PushRenderState();
        list[i]->instance->Render();
        card->PopRenderState();
    }
    if (!receivers) return;
    for (int i = 0; i < list.count; ++i) RenderShadowReceiver(list[i]->instance);
}

struct GLOW_PROFILE {
    GlowProfiles::TERM terms[2];
    int termCount;
    float brightness;
    int taps;
};
const GLOW_PROFILE GlowProfileTable[] = {
    {{{0.18f, 0, 0.06f}, {4.5f, 0, 0.11f}}, 2, 0.9f, 27},
    {{{0.25f, 0, 0.06f}, {3.0f, 0, 0.15f}}, 2, 1.6f, 17},
    {{{0.5f, 0, 0.55f}, {}}, 1, 0.379f, 84},
    {{{0.18f, 0, 0.24f}, {4.5f, 0, 0.41f}}, 2, 0.2f, 44},
    {{{0.2f, 0, 0.3f}, {4.5f, 0, 0.11f}}, 2, 0.33f, 28},
    {{{0.11f, 0, 0.1f}, {4.5f, 0, 0.11f}}, 2, 0.9f, 21},
    {{{0.09f, 0, 0.3f}, {}}, 1, 0.9f, 28},
    {{{18.2f, 6.5f, 0.3f}, {18.2f, -6.5f, 0.3f}}, 2, 1.0f, 24},
    {{{0.11f, 0, 0.1f}, {4.5f, 0, 0.11f}}, 2, 2.3f, 8},
};
constexpr int VIEW_GLOW_PROFILE = 8;
constexpr int GLOW_TARGET_DIVISOR = 4;

GLOW_TAP Tap(float a, float b, float c, float d)
{
    return GLOW_TAP{{a, b, c, d}};
}

void PadToEven(STRUCT_ARRAY<GLOW_TAP>& weights, STRUCT_ARRAY<GLOW_TAP>& offsets)
{
    if (weights.count % 2 == 0) return;
    weights.Push(Tap(0, 0, 0, 0));
    offsets.Push(Tap(0, 0, 0, 0));
}

} // namespace

// ---- filing ---------------------------------------------------------------------------

void VIEW::Add(INSTANCE* instance, float depth)
{
    auto* item = new VIEW_ITEM{depth, instance};
    if (colourMultiplier.a != 1.0f) {
        InsertAscending(renderTransList, item);
        return;
    }
    if (instance->flags & INSTANCE_UNSORTED) {
        renderList.Add(item);
        return;
    }
    float alpha = instance->GetColour().a * instance->fade;
    if ((instance->flags & INSTANCE_TRANSPARENT) || alpha != 1.0f || (instance->flags & INSTANCE_GLOW)) {
        InsertDescending(renderTransList, item);
        return;
    }
    InsertDescending(renderSortList, item);
}

void VIEW::AddLight(LIGHT* light)
{
    // A light of no device type cannot be set on the device.
    if (!light->HasDeviceType()) return;
    int key = LightKey(light);
    int at = 0;
    while (at < lightList.count && lightList[at]->priority >= key) ++at;
    if (at >= MAX_VIEW_LIGHTS) return;

    lightList.Add(new VIEW_LIGHT{key, light, light->light});
    int last = lightList.count - 1;
    if (at != last) {
        VIEW_LIGHT* displaced = lightList[at];
        lightList[at] = lightList[last];
        lightList[last] = displaced;
    }
    if (lightList.count > MAX_VIEW_LIGHTS) lightList.DeleteRange(lightList.count - 1, 1);
    if (!SunLight && light->light.Type == D3DLIGHT_DIRECTIONAL) SunLight = light;

    // Without a camera there is nothing to measure the glare against.
    if ((light->flags & LIGHT_GLARE) && camera) {
        float f = GlareFactor(light, camera);
        if (f > 0) DrawGlare(light, f);
    }
}

void VIEW::AddViewEffect(VIEW_EFFECT* effect)
{
    if (!CurrentView) return;
    CurrentView->viewEffectList.Add(new VIEW_EFFECT_ITEM{effect});
}

// ---- drawing --------------------------------------------------------------------------

void VIEW::RenderLists()
{
    card->PushRenderState();
    DrawItems(card, renderList, true);
    for (int i = 0; i < viewEffectList.count; ++i)
        if (VIEW_EFFECT* effect = viewEffectList[i]->effect) effect->Render();
    DrawItems(card, renderSortList, true);
    DrawItems(card, renderTransList, true);
    DrawItems(card, renderGlowList, false);
    card->PopRenderState();
}

// ---- glow -----------------------------------------------------------------------------

GlowProfiles::GlowProfiles(float width, float height)
    : inverseWidth(1.0f / width), inverseHeight(1.0f / height), halfWidth(width / 2), halfHeight(height / 2)
{
}

void GlowProfiles::GetProfile(int profile, STRUCT_ARRAY<float>& weights)
{
    weights.Free();
    terms.Free();
    if (profile < 0 || profile > VIEW_GLOW_PROFILE) {
        Log("GlowProfiles::GetProfile Profile number too high!\n");
        return;
    }
    const GLOW_PROFILE& p = GlowProfileTable[profile];
    for (int t = 0; t < p.termCount; ++t) terms.Push(p.terms[t]);
    brightness = p.brightness;
    tapCount = p.taps;
    float c0 = float(tapCount - 1) * 0.5f;
    for (int i = 0; i < tapCount; ++i) {
        float sum = 0.0f;
        for (int t = 0; t < terms.count; ++t) {
            float x = (float(i) - c0 + terms[t].b) / c0;
            sum += terms[t].c * std::exp(-terms[t].a * x * x);
        }
        float w = brightness * sum;
        if (profile == 2 && i % 6 > 2) w = 0.0f;
        weights.Push(w);
    }
}

void GlowProfiles::BuildKernel(int profile, STRUCT_ARRAY<GLOW_TAP>& weights, STRUCT_ARRAY<GLOW_TAP>& offsets, int type)
{
    weights.Free();
    offsets.Free();
    STRUCT_ARRAY<float> w;
    GetProfile(profile, w);
    int n = w.count;
    float d = -std::floor(float(n) * 0.5f);
    for (int i = 0; i < n; ++i) {
        if (!(w[i] > threshold)) continue;
        float step = float(i) + d;
        switch (type) {
        case 0:
            weights.Push(Tap(w[i], w[i], w[i], w[i]));
            offsets.Push(Tap((step / halfWidth + inverseWidth) * 2.0f, 0, 0, 0));
            break;
        case 1:
            weights.Push(Tap(w[i], w[i], w[i], w[i]));
            offsets.Push(Tap(0, step / halfHeight + inverseHeight, 0, 0));
            break;
        case 2:
            for (int j = 0; j < n; ++j) {
                weights.Push(Tap(w[i], w[i], w[i], w[i]));
                offsets.Push(Tap(step / halfWidth + inverseWidth, (float(j) + d) / halfHeight + inverseHeight, 0, 0));
            }
            break;
        default: break;
        }
    }
}

void VIEW::EnableGlow(bool on)
{
    SetupGlow(on);
    if (on) glowOn = false;
    flags = on ? flags | VIEW_GLOW_REQUEST : flags & ~VIEW_GLOW_REQUEST;
}

void VIEW::SetupGlow(bool on)
{
    // The targets and kernels are sized from the card's screen texture:
    // without it the view has no glow.
    TEXTURE* screen = card && card->screenTextureSlot >= 0 && card->screenTextureSlot < card->TextureArray.count
                          ? card->TextureArray[card->screenTextureSlot]
                          : nullptr;
    if (on && glowTargetA == -1 && screen && screen->width >= 2 && screen->height >= 2) {
        int width = screen->width, height = screen->height;
        for (int32_t* target : {&glowTargetA, &glowTargetB}) {
            int slot = card->TextureArray.Add(1);
            // A quarter of the screen texture each way: the glow is soft, so
            // its passes lose nothing to the small size and their fill is a
            // sixteenth of the screen's. Colour only: the glow added over
            // the picture is not scaled by what the passes leave in alpha.
            TEXTURE_RECORD record;
            record.format = SOURCE_X888;
            record.width = std::max(width / GLOW_TARGET_DIVISOR, 1);
            record.height = std::max(height / GLOW_TARGET_DIVISOR, 1);
            record.flags = TEXTURE_FLAG_RENDER_TARGET;
            if (card->CreateTexture(slot, &record, false)) {
                *target = slot;
            } else {
                card->TextureArray.DeleteRange(slot, 1);
                *target = -1;
            }
        }
        GlowProfiles profiles{float(width), float(height)};
        profiles.BuildKernel(VIEW_GLOW_PROFILE, kernelAWeights, kernelAOffsets, 0);
        profiles.BuildKernel(VIEW_GLOW_PROFILE, kernelBWeights, kernelBOffsets, 1);
        PadToEven(kernelAWeights, kernelAOffsets);
        PadToEven(kernelBWeights, kernelBOffsets);
    }
    glowOn = on;
}

void VIEW::DrawTextureQuad(int slot, float offsetX, float offsetY, float brightness, int blendMode, int layer)
{
    DrawQuad(slot, offsetX, offsetY, COLOUR_ARGB(brightness, brightness, brightness, 1.0f), blendMode, layer);
}

void VIEW::DrawQuad(int slot, float offsetX, float offsetY, COLOUR_ARGB c, int blendMode, int layer)
{
    if (slot < 0) return;
    PRIM* prim = PRIM::SetVertex(PRIM_TEXTURED_2D, 2);
    prim->SetLayer(layer);
    prim->SetTexture(slot, 0, 0, blendMode);
    float x0 = offsetX * ScreenWidth, y0 = offsetY * ScreenHeight;
    float x1 = (offsetX + 1) * ScreenWidth, y1 = (offsetY + 1) * ScreenHeight;
    const VECTOR2 corners[6] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
    const VECTOR2 uvs[6] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 6; ++i) prim->SetVertex2DTex(i, corners[i], c, uvs[i]);
    PRIM::Submit(prim);
}

void VIEW::DrawColourQuad(COLOUR_ARGB colour, int blendMode, int layer)
{
    PRIM* prim = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2);
    prim->SetLayer(layer);
    prim->SetTexture(0, 0, 0, blendMode);
    const VECTOR2 corners[6] = {{0, 0}, {ScreenWidth, 0}, {0, ScreenHeight},
                                {ScreenWidth, 0}, {ScreenWidth, ScreenHeight}, {0, ScreenHeight}};
    for (int i = 0; i < 6; ++i) prim->SetVertex2D(i, corners[i], colour);
    PRIM::Submit(prim);
}

void VIEW::GlowPrePass()
{
    if (glowTargetA < 0 || glowTargetB < 0) return;
    // The source is the finished picture, drawn once: a blurred frame has
    // just copied it, any other frame copies it now.
    if (!blurFrame) {
        if (!MakePictureCopy()) return;
        CopyPicture();
    }

    VIEW t;
    auto start = [&](int slot, uint32_t clear) {
        t.SetRenderTarget(0, slot);
        t.flags = (t.flags & ~(VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL)) | clear;
        t.clearColour = COLOUR_ARGB(0xFF000000);
        t.clearDepth = 1.0f;
        t.clearStencil = 0;
        t.Begin();
    };
    constexpr uint32_t CLEAR_ALL = VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL;
    // The taps of a kernel two at a time: neighbouring taps lie about a
    // texel of the small targets apart, so one filtered sample at their
    // weighted middle stands for both, and the passes draw half the quads.
    // A weight past what a quad's colour holds is drawn in equal parts.
    auto blur = [&](int from, const STRUCT_ARRAY<GLOW_TAP>& weights, const STRUCT_ARRAY<GLOW_TAP>& offsets,
                    float scale) {
        for (int k = 0; k < weights.count; k += 2) {
            float w0 = weights[k].v[0], w1 = k + 1 < weights.count ? weights[k + 1].v[0] : 0.0f;
            float w = w0 + w1;
            if (!(w > 0)) continue;
            const float* o0 = offsets[k].v;
            const float* o1 = k + 1 < offsets.count ? offsets[k + 1].v : o0;
            float x = (o0[0] * w0 + o1[0] * w1) / w, y = (o0[1] * w0 + o1[1] * w1) / w;
            float brightness = w * scale;
            int parts = std::max(1, int(std::ceil(brightness)));
            for (int p = 0; p < parts; ++p) t.DrawTextureQuad(from, x, y, brightness / float(parts), 2, 14);
        }
    };

    // 1. The picture scaled down into A. The threshold: what is not
    // brighter than it drops out of the glow's source, the rest keeps what
    // it passes it by. Depth and stencil are cleared: a target's depth
    // buffer holds nothing defined before its first clear, and some devices
    // then drop the quads drawn over it.
    start(glowTargetA, CLEAR_ALL);
    t.DrawTextureQuad(pictureCopySlot, 0, 0, 1.0f, 2, 15);
    if (glowThreshold > 0)
        VIEW::DrawColourQuad(COLOUR_ARGB(glowThreshold, glowThreshold, glowThreshold, 1.0f), PRIM_BLEND_SUBTRACT, 14);
    t.Render(true);

    // 2. B = the after-glow's share of B's last frame plus A blurred across.
    // B cannot be sampled while it is drawn into, so its last frame is faded
    // in place under a black quad rather than cleared and added back. The
    // blur down is linear, so fading B before it fades the glow shown.
    start(glowTargetB, glowHistoryValid ? VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL : CLEAR_ALL);
    VIEW::DrawColourQuad(COLOUR_ARGB(0.0f, 0.0f, 0.0f, 1.0f - Clamp(afterGlow, 0.0f, 1.0f)), 0, 15);
    blur(glowTargetA, kernelAWeights, kernelAOffsets, glowBrightness);
    t.Render(true);

    // 3. B blurred down into A, with the source's share of 0.7 that the
    // after-glow's sum left out: A is what Render adds over the picture.
    start(glowTargetA, CLEAR_ALL);
    blur(glowTargetB, kernelBWeights, kernelBOffsets, 0.6f * 0.7f);
    t.Render(true);
    glowHistoryValid = true;
}
