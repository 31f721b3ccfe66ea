// Drawing an emitter node's live particles into the current view: one point
// sprite per particle, or one textured quad per trail segment.
#include "core/Colour.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/VBuffer.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/effects/Emitter.h"
#include "render/scene/UserPolygons.h"

#include <cstring>

namespace {

// A trail vertex in the store: position, colour, uv.
struct TRAIL_VERTEX {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// 12 + 4 + 8 bytes. RenderTrails writes through a cast pointer, so any padding would misplace
// every vertex after the first.
static_assert(sizeof(TRAIL_VERTEX) == 24, "the store's vertex layout for position, colour and one uv set");

EMITTER_INST* EmitterNode(INSTANCE* instance, int node)
{
    if (!instance || node < 0 || node >= instance->nodes.count) return nullptr;
    return dynamic_cast<EMITTER_INST*>(instance->nodes[node]);
}

// The instance's root decides the blend of effect instances; an emitter
// below an entity of another kind uses its own.
uint32_t BlendFlags(const EMITTER& own, INSTANCE* instance)
{
    if (instance->nodes.count > 0) {
        int root = instance->nodes[0]->entity;
        if (root >= 0 && root < EntityArray.count && EntityArray[root] && EntityArray[root]->type == ENTITY_EMITTER)
            return static_cast<EMITTER*>(EntityArray[root])->blendFlags;
    }
    return own.blendFlags;
}

// The all-channel flag wins when both bits are set. The additive bit is or-ed into the texture
// word, so SetTexture has to come first.
void SetBlend(PRIM* prim, int texture, uint32_t blend)
{
    prim->SetTexture(texture, 0, 0, 0);
    if (blend & EMITTER_BLEND_ADD_ALL) prim->renderFlags |= PRIM_ADD_ALL_CHANNELS;
    else if (blend & EMITTER_BLEND_ADDITIVE) prim->texture |= PRIM_ADDITIVE;
}

uint32_t WhiteWithAlpha(float alpha)
{
    // Needs an alpha from 0 to 1, which FadedAlpha guarantees: 0.5 becomes 127, giving 0x7FFFFFFF.
    return 0x00FFFFFFu | (uint32_t(alpha * 255.0f) << 24);
}

} // namespace

void EMITTER::Render(INSTANCE* instance, int node)
{
    if (mode == EMITTER_POINTS) RenderPointSprites(instance, node);
    else if (mode == EMITTER_TRAILS) RenderTrails(instance, node);
}

void EMITTER::RenderPointSprites(INSTANCE* instance, int node)
{
    EMITTER_INST* inst = EmitterNode(instance, node);
    if (!inst) return;
    float A = alpha * instance->GetColour().a;
    uint32_t blend = BlendFlags(*this, instance);
    for (int i = 0; i < inst->poolSize; ++i) {
        const PARTICLE& p = inst->particles[i];
        if (p.IsFree() || p.texture == -1) continue;
        PRIM* prim = PRIM::SetVertex(PRIM_POINT_SPRITES, 1);
        SetBlend(prim, p.texture, blend);
        // Without depth writes a blended sprite does not hide others drawn later behind it.
        prim->renderFlags &= ~PRIM_DEPTH_WRITE;
        prim->SetPointSprite(0, p.position, COLOUR_ARGB(WhiteWithAlpha(FadedAlpha(A, p.age))), FadedSize(p.size, p.age));
        PRIM::Submit(prim);
    }
}

void EMITTER::RenderTrails(INSTANCE* instance, int node)
{
    EMITTER_INST* inst = EmitterNode(instance, node);
    if (!inst || !inst->vertexStore) return;
    UPL* store = inst->vertexStore;
    float A = alpha * instance->GetColour().a;
    uint32_t blend = BlendFlags(*this, instance);
    VECTOR eye;
    if (CurrentView && CurrentView->camera) CurrentView->camera->worldMatrix.GetTranslation(eye);

    store->Clear();
    auto* vertices = reinterpret_cast<TRAIL_VERTEX*>(store->GetVertexWritePointer());
    if (!vertices) return;
    // Each live particle takes two vertices and the store was made for two per pool entry, so the
    // counter stays within it.
    int counter = 0;
    PARTICLE* pool = inst->particles;
    for (int i = 0; i < inst->poolSize; ++i) {
        PARTICLE& p = pool[i];
        if (p.IsFree()) continue;
        float width = FadedSize(p.size, p.age);
        // An unborn segment has collapsed to zero width, so the ribbon narrows to a line there
        // instead of turning inside out.
        if (p.age < sizeFadeIn && width < 0) width = 0;
        uint32_t colour = WhiteWithAlpha(FadedAlpha(A, p.age));
        VECTOR side = p.side;
        if (p.link >= 0) {
            PARTICLE& q = pool[p.link];
            // The cross product of the line of sight and the segment's direction lies across both,
            // which turns the ribbon's flat face to the camera.
            side = (p.position - eye).Cross(q.position - p.position);
            side.Normalise();
            // The tail has no next particle to aim at, so it takes the side left here by the one
            // before it. GrowTrail hands out rising pool indices, so this is written before the
            // loop reaches the tail.
            q.side = side;
        }
        p.vertexIndex = counter;
        VECTOR half = side * (width * 0.5f);
        VECTOR a = p.position + half, b = p.position - half;
        vertices[counter++] = {a.x, a.y, a.z, colour, p.trailU, 0};
        vertices[counter++] = {b.x, b.y, b.z, colour, p.trailU, 1};
    }
    store->SetWritePointer(reinterpret_cast<uint8_t*>(vertices + counter));

    // A second pass is needed because the linked particle lies later in the pool, and its
    // vertexIndex is only known once the first pass is done.
    for (int i = 0; i < inst->poolSize; ++i) {
        const PARTICLE& p = pool[i];
        // The tail starts no quad, so a trail of 5 particles draws 4.
        if (p.IsFree() || p.link < 0 || p.texture == -1) continue;
        const PARTICLE& q = pool[p.link];
        // A link to an entry that died this frame has no vertices of its own.
        if (q.IsFree()) continue;
        PRIM* prim = PRIM::SetVertex(PRIM_TEXTURED_3D, 2);
        SetBlend(prim, p.texture, blend);
        // With p at vertex 4 and q at 6 the triangles are 4, 5, 6 and 5, 7, 6, which share the
        // diagonal from 5 to 6.
        int at[6] = {p.vertexIndex, p.vertexIndex + 1, q.vertexIndex, p.vertexIndex + 1, q.vertexIndex + 1,
                     q.vertexIndex};
        for (int k = 0; k < 6; ++k) {
            const TRAIL_VERTEX& v = vertices[at[k]];
            prim->SetVertex3DTex(k, VECTOR(v.x, v.y, v.z), COLOUR_ARGB(v.colour), VECTOR2(v.u, v.v));
        }
        PRIM::Submit(prim);
    }
    // Unlocking comes last because the quads above still read their corners through the vertices
    // pointer.
    if (VIDEO_CARD* card = VideoCards[0]; card && store->bufferSlot >= 0 && store->bufferSlot < card->VBufferArray.count)
        if (VERTEX_BUFFER* buffer = card->VBufferArray[store->bufferSlot]) buffer->Unlock();
}
