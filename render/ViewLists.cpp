// The view's lists: filing instances and lights, drawing the lists, the
// glare of lights, and the screen quads the effects draw with.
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
    // The ranges overlap, so memmove is needed, and the added pointer is saved first because the
    // shift overwrites the last slot. With four records and at = 1, records 1 and 2 move to 2 and
    // 3 and the added one lands in slot 1.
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
    // Kept as an index, not a pointer, so that it still holds if Add moves the storage. An empty
    // list gives 0, and MoveLastTo then has nothing to move.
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

// Ranks lights for AddLight, a higher key being placed ahead of a lower one; a spot light falls to
// the default and ranks last.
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
    // The ramp is linear, from 0 where t equals co to 1 where it equals ci: with co 0.5, ci 0.9
    // and t 0.7, f is 0.5. The clamp below bounds what falls outside that span.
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

// Each instance draws between its own push and pop, so its render states don't reach the next one.
// Received shadows wait for a second loop, when the whole list is drawn and none of its instances
// can paint over them.
template <typename RECORD> void DrawItems(VIDEO_CARD* card, ARRAY<RECORD*>& list, bool receivers)
{
    for (int i = 0; i < list.count; ++i) {
        card->PushRenderState();
        list[i]->instance->Render();
        card->PopRenderState();
    }
    if (!receivers) return;
    for (int i = 0; i < list.count; ++i) list[i]->instance->DrawReceivedShadows();
}

} // namespace

// ---- filing ---------------------------------------------------------------------------

void VIEW::Add(INSTANCE* instance, float depth)
{
    // The order of the tests matters: a view alpha other than 1 sends even unsorted instances to
    // the transparent list. That list is then filed near to far, otherwise far to near, and both
    // inserts need it sorted their own way, so colourMultiplier.a must not change between 1 and
    // another value while the list holds records.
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
    // The first eight places all hold lights of at least this key. The new light is turned away
    // before the code below, so it draws no glare and cannot become SunLight either.
    if (at >= MAX_VIEW_LIGHTS) return;

    lightList.Add(new VIEW_LIGHT{key, light, light->light});
    int last = lightList.count - 1;
    // The new light swaps with the one in its place, which goes to the end and is dropped if the
    // list has passed eight. With eight point lights filed, a directional one takes place 0 and
    // the former first leaves from place 8.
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
    // Files into CurrentView; a call made while there is none is dropped silently.
    if (!CurrentView) return;
    CurrentView->viewEffectList.Add(new VIEW_EFFECT_ITEM{effect});
}

// ---- drawing --------------------------------------------------------------------------

void VIEW::RenderLists()
{
    // Transparent instances come after the sorted ones so that they blend over a finished
    // background. Effects, unlike instances, get no push and pop of their own, so an effect must
    // leave render states that suit the lists drawn after it.
    card->PushRenderState();
    DrawItems(card, renderList, true);
    for (int i = 0; i < viewEffectList.count; ++i)
        if (VIEW_EFFECT* effect = viewEffectList[i]->effect) effect->Render();
    DrawItems(card, renderSortList, true);
    DrawItems(card, renderTransList, true);
    DrawItems(card, renderGlowList, false);
    card->PopRenderState();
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
    // Offsets count in whole screens and the quad keeps the screen's size: at a width of 640, an
    // offsetX of 0.5 spans x from 320 to 960.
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
