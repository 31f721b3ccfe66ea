// The view's glow: the profiles its blur is built from, the target that
// holds the glow from frame to frame, and the two passes that make it from
// the finished picture and add it over the screen.
//
// The blur runs one way in each pass. The first, into the glow target at a
// quarter of the screen's size, fades what the target holds by the
// after-glow and adds the picture's taps across, each less the threshold.
// The second adds the target's taps down over the screen. A pass on a
// target of its own makes the device finish the one before it, so there are
// only these two; and each draws its taps four at a time, one quad reading
// the same texture in four texture stages, so that its pixels are filled
// once for four taps.
#include "core/Maths.h"
#include "render/DeviceFailure.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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

// One tap as drawn: its weight and how far it reads from the pixel drawn,
// in texture coordinates.
struct GLOW_SAMPLE {
    float weight, du, dv;
};

// The taps of a kernel, weights times scale. Taps whose weights pass
// nothing are dropped; with merge, neighbouring taps lie half a texel or
// a texel of the target apart, so one filtered read at their weighted
// middle stands for both.
std::vector<GLOW_SAMPLE> Samples(const STRUCT_ARRAY<GLOW_TAP>& weights, const STRUCT_ARRAY<GLOW_TAP>& offsets, float scale,
                                 bool merge)
{
    std::vector<GLOW_SAMPLE> out;
    if (!(scale > 0)) return out;
    const int step = merge ? 2 : 1;
    for (int k = 0; k < weights.count && k < offsets.count; k += step) {
        bool pair = merge && k + 1 < weights.count && k + 1 < offsets.count;
        float w0 = weights[k].v[0], w1 = pair ? weights[k + 1].v[0] : 0.0f;
        float w = w0 + w1;
        if (!(w > 0)) continue;
        const float* o0 = offsets[k].v;
        const float* o1 = pair ? offsets[k + 1].v : o0;
        out.push_back({w * scale, (o0[0] * w0 + o1[0] * w1) / w, (o0[1] * w0 + o1[1] * w1) / w});
    }
    return out;
}

struct TAP_VERTEX {
    float x, y, z;
    uint32_t diffuse, specular;
    float uv[4][2];
};
constexpr DWORD TAP_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX4;
constexpr int TAPS_PER_QUAD = 4;

// Where each of a quad's four taps finds its weight: the diffuse colour and
// its alpha, the specular colour, and the texture factor's alpha (its
// colour is the threshold).
const DWORD WeightArgument[TAPS_PER_QUAD] = {D3DTA_DIFFUSE, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_SPECULAR,
                                             D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE};

uint32_t Packed(float grey, float alpha)
{
    auto byte = [](float f) { return uint32_t(std::lround(Clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return byte(alpha) << 24 | byte(grey) << 16 | byte(grey) << 8 | byte(grey);
}

// The glow's quads on the card: states set for them at the start and given
// back at the end. They cover the whole target and neither test nor write
// depth, so the target's depth buffer never matters.
class GLOW_QUADS {
public:
    explicit GLOW_QUADS(VIEW& view) : card(view.card), device(view.card->device)
    {
        card->PushRenderState();
        view.Setup2DTransforms();
        card->SetRenderState(D3DRS_ZENABLE, 0);
        card->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        card->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        card->SetRenderState(D3DRS_LIGHTING, 0);
        card->SetRenderState(D3DRS_FOGENABLE, 0);
        card->SetRenderState(D3DRS_SPECULARENABLE, 0);
        card->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        card->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        card->SetRenderState(D3DRS_COLORWRITEENABLE,
                             D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
        for (int stage = 0; stage < STAGE_COUNT; ++stage) {
            card->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            card->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
            card->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            card->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            card->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
            card->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
        D3D_CHECK("view", device->SetVertexShader(TAP_FVF));
    }

    // The stages as a draw that uses one stage expects them, and the render
    // states as they were.
    ~GLOW_QUADS()
    {
        for (int stage = 0; stage < STAGE_COUNT; ++stage) {
            if (stage > 0) {
                card->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
                card->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            }
            card->SetTextureStageState(stage, D3DTSS_RESULTARG, D3DTA_CURRENT);
            card->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, DWORD(stage));
            D3D_CHECK("view", device->SetTexture(DWORD(stage), nullptr));
        }
        card->PopRenderState();
    }
    GLOW_QUADS(const GLOW_QUADS&) = delete;
    GLOW_QUADS& operator=(const GLOW_QUADS&) = delete;

    // What the target holds times keep.
    void Fade(float keep)
    {
        card->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        card->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        card->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(Clamp(keep, 0.0f, 1.0f), 1.0f));
        Stage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT, nullptr, 0);
        card->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        Draw(0, 0, nullptr, 0);
    }

    // The taps of source added over the target; with threshold > 0 each tap
    // is less the threshold first (never below black). A group whose
    // weights pass what a colour holds is drawn again in equal parts.
    void Taps(IDirect3DBaseTexture8* source, const std::vector<GLOW_SAMPLE>& taps, float threshold)
    {
        card->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        card->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const bool subtract = threshold > 0;
        // Two stages a tap with the threshold, one without, in as many stages
        // as the card combines at once.
        const int stages = std::clamp(card->caps.simultaneousTextures, 1, STAGE_COUNT);
        const int perQuad = std::min(TAPS_PER_QUAD, subtract ? stages / 2 : stages);
        if (perQuad < 1) return;
        for (size_t first = 0; first < taps.size(); first += size_t(perQuad)) {
            int n = int(std::min(taps.size() - first, size_t(perQuad)));
            const GLOW_SAMPLE* group = &taps[first];
            float most = 0;
            for (int i = 0; i < n; ++i) most = std::max(most, group[i].weight);
            int parts = std::max(1, int(std::ceil(most)));
            float w[TAPS_PER_QUAD] = {};
            for (int i = 0; i < n; ++i) w[i] = group[i].weight / float(parts);

            card->SetRenderState(D3DRS_TEXTUREFACTOR, Packed(threshold, w[3]));
            int stage = 0;
            for (int i = 0; i < n; ++i) {
                DWORD tap = D3DTA_TEXTURE;
                if (subtract) {
                    Stage(stage++, D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTA_TEMP, source, i);
                    tap = D3DTA_TEMP;
                }
                // The first tap starts the sum: current is the diffuse
                // colour until a stage writes it.
                if (i == 0)
                    Stage(stage++, D3DTOP_MODULATE, tap, WeightArgument[i], D3DTA_CURRENT, D3DTA_CURRENT,
                          subtract ? nullptr : source, i);
                else
                    Stage(stage++, D3DTOP_MULTIPLYADD, tap, WeightArgument[i], D3DTA_CURRENT, D3DTA_CURRENT,
                          subtract ? nullptr : source, i);
            }
            if (stage < STAGE_COUNT) card->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            for (int p = 0; p < parts; ++p) Draw(Packed(w[0], w[1]), Packed(w[2], 1.0f), group, n);
        }
    }

private:
    // A stage: colour = op (arg1, arg2[, arg0]) into result, alpha passed
    // on; the texture read through coordinate set coordinates.
    void Stage(int stage, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0, DWORD result, IDirect3DBaseTexture8* texture,
               int coordinates)
    {
        card->SetTextureStageState(stage, D3DTSS_COLOROP, op);
        card->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
        card->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
        card->SetTextureStageState(stage, D3DTSS_COLORARG0, arg0);
        card->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        card->SetTextureStageState(stage, D3DTSS_RESULTARG, result);
        card->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, DWORD(coordinates));
        D3D_CHECK("view", device->SetTexture(DWORD(stage), texture));
    }

    // The quad over the whole target; tap i reads at the pixel's texture
    // coordinates less its shift.
    void Draw(uint32_t diffuse, uint32_t specular, const GLOW_SAMPLE* taps, int n)
    {
        TAP_VERTEX v[4];
        for (int c = 0; c < 4; ++c) {
            float u = float(c & 1), t = float(c >> 1);
            v[c] = TAP_VERTEX{u * ScreenWidth, t * ScreenHeight, 0, diffuse, specular, {}};
            for (int i = 0; i < TAPS_PER_QUAD; ++i) {
                v[c].uv[i][0] = u - (i < n ? taps[i].du : 0.0f);
                v[c].uv[i][1] = t - (i < n ? taps[i].dv : 0.0f);
            }
        }
        D3D_CHECK("view", device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TAP_VERTEX)));
    }

    VIDEO_CARD* const card;
    IDirect3DDevice8* const device;
};

IDirect3DBaseTexture8* TextureIn(VIDEO_CARD* card, int slot)
{
    TEXTURE* texture = slot >= 0 && slot < card->TextureArray.count ? card->TextureArray[slot] : nullptr;
    return texture ? texture->GetTexture(0, 0) : nullptr;
}

// What the down pass adds over the screen, of what the target holds: the
// taps across were drawn at full brightness, and the sum of the two
// passes' shares is 0.6 × 0.7.
constexpr float GLOW_SHOWN = 0.6f * 0.7f;

} // namespace

// ---- profiles and kernels -------------------------------------------------------------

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
    // The target and kernels are sized from the card's screen texture:
    // without it the view has no glow.
    TEXTURE* screen = card && card->screenTextureSlot >= 0 && card->screenTextureSlot < card->TextureArray.count
                          ? card->TextureArray[card->screenTextureSlot]
                          : nullptr;
    if (on && glowTarget == -1 && screen && screen->width >= 2 && screen->height >= 2) {
        int width = screen->width, height = screen->height;
        int slot = card->TextureArray.Add(1);
        // A quarter of the screen texture each way: the glow is soft, so it
        // loses nothing to the small size, and its taps fill a sixteenth of
        // the screen. Colour only: the glow added over the picture is not
        // scaled by what the taps leave in alpha.
        TEXTURE_RECORD record;
        record.format = SOURCE_X888;
        record.width = std::max(width / GLOW_TARGET_DIVISOR, 1);
        record.height = std::max(height / GLOW_TARGET_DIVISOR, 1);
        record.flags = TEXTURE_FLAG_RENDER_TARGET;
        if (card->CreateTexture(slot, &record, false)) {
            glowTarget = slot;
        } else {
            card->TextureArray.DeleteRange(slot, 1);
            glowTarget = -1;
        }
        GlowProfiles profiles{float(width), float(height)};
        profiles.BuildKernel(VIEW_GLOW_PROFILE, kernelAWeights, kernelAOffsets, 0);
        profiles.BuildKernel(VIEW_GLOW_PROFILE, kernelBWeights, kernelBOffsets, 1);
        PadToEven(kernelAWeights, kernelAOffsets);
        PadToEven(kernelBWeights, kernelBOffsets);
    }
    glowOn = on;
}

// ---- the passes -----------------------------------------------------------------------

void VIEW::GlowPrePass()
{
    if (glowTarget < 0) return;
    // The source is the finished picture, drawn once: a blurred frame has
    // just copied it, any other frame copies it now.
    if (!blurFrame) {
        if (!MakePictureCopy()) return;
        CopyPicture();
    }
    IDirect3DBaseTexture8* picture = TextureIn(card, pictureCopySlot);
    if (!picture) return;

    // The target: its last frame faded by the after-glow (cleared to black
    // when it holds none), then the picture's taps across added, each less
    // the threshold, so only what is brighter glows, by what it passes it.
    VIEW t;
    t.SetRenderTarget(0, glowTarget);
    t.flags &= ~(VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH | VIEW_CLEAR_STENCIL);
    if (!glowHistoryValid) t.flags |= VIEW_CLEAR_TARGET;
    t.clearColour = COLOUR_ARGB(0xFF000000);
    t.Begin();
    {
        GLOW_QUADS quads(t);
        if (glowHistoryValid) quads.Fade(afterGlow);
        quads.Taps(picture, Samples(kernelAWeights, kernelAOffsets, glowBrightness, false), glowThreshold);
    }
    t.Render(true);
    glowHistoryValid = true;
}

void VIEW::DrawGlow()
{
    IDirect3DBaseTexture8* glow = TextureIn(card, glowTarget);
    if (!glow) return;
    GLOW_QUADS quads(*this);
    quads.Taps(glow, Samples(kernelBWeights, kernelBOffsets, GLOW_SHOWN * glowIntensity, true), 0.0f);
}
