#include "render/Instance.h"

#include "core/Memory.h"
#include "render/Entity.h"
#include "render/scene/InstanceShadow.h"
#include "render/model/Object.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

ENTITY* EntityAt(int index)
{
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

// Bank hierarchies are checked to be forests, but user entities are not: no
// walk goes deeper than the table has slots.
bool TooDeep(int depth)
{
    return depth > EntityArray.count;
}

// Number of nodes the hierarchy of entity makes.
int HierarchySize(int index, int depth)
{
    ENTITY* entity = EntityAt(index);
    if (!entity || TooDeep(depth)) return 0;
    int size = 1;
    for (int i = 0; i < entity->childCount; ++i) size += HierarchySize(entity->children[i], depth + 1);
    return size;
}

// Two hierarchies can share one set of nodes when every entity has as many
// children as its counterpart, all the way down.
bool SameShape(int a, int b, int depth)
{
    ENTITY* x = EntityAt(a);
    ENTITY* y = EntityAt(b);
    if (!x || !y) return !x && !y;
    if (TooDeep(depth) || x->childCount != y->childCount) return false;
    for (int i = 0; i < x->childCount; ++i)
        if (!SameShape(x->children[i], y->children[i], depth + 1)) return false;
    return true;
}

} // namespace

// ---- life cycle -------------------------------------------------------------------

INSTANCE::INSTANCE()
{
    std::strcpy(lods.name, "INSTANCE::LOD");
    std::strcpy(nodes.name, "INSTANCE::ChildPRS");
}

INSTANCE::~INSTANCE()
{
    Clear();
}

void INSTANCE::Clear()
{
    delete shadow;
    shadow = nullptr;
    currentLOD = -1;
    lods.Clear();
    // Last first: a node's release may still look at the nodes before it.
    for (int i = nodes.count - 1; i >= 0; --i) {
        if (nodes[i]) nodes[i]->Release();
        nodes.DeleteRange(i, 1);
    }
    nodes.Clear();
    gameTag = 0;
}

void INSTANCE::AddLOD(int entity, float distance)
{
    if (!EntityAt(entity)) {
        Log("INSTANCE::AddLOD - entity %d does not exist\n", entity);
        return;
    }
    if (distance != 0) {
        // Every level draws with the nodes of level 0: a hierarchy of another
        // shape would walk past them or place its parts on the wrong nodes.
        if (lods.count == 0 || !SameShape(lods[0]->entity, entity, 0)) {
            Log("INSTANCE::AddLOD - entity %d does not match the hierarchy of level 0\n", entity);
            return;
        }
        float squared = distance * distance;
        int at = 0;
        while (at < lods.count && lods[at]->distanceSquared < squared) ++at;
        lods.Add(new INSTANCE_LOD{entity, squared});
        if (at != lods.count - 1) {
            INSTANCE_LOD* added = lods[lods.count - 1];
            std::memmove(&lods.items[at + 1], &lods.items[at], size_t(lods.count - 1 - at) * sizeof(INSTANCE_LOD*));
            lods[at] = added;
        }
        return;
    }

    Clear();
    lods.Add(new INSTANCE_LOD{entity, 0.0f});
    currentLOD = 0;
    flags &= ~INSTANCE_TRANSPARENT;
    nodes.Allocate(HierarchySize(entity, 0));
    BuildNodes(entity, 0);

    for (int i = 0; i < nodes.count; ++i)
        if (ENTITY* e = EntityAt(nodes[i]->entity); e && e->type == ENTITY_EMITTER) flags |= INSTANCE_HAS_EMITTER;

    playOnceMode = 0;
    playOnceFlags = 0;
    if (ENTITY* root = EntityAt(entity); root->type == ENTITY_OBJECT) {
        auto* object = static_cast<OBJECT*>(root);
        playOnceMode = object->playOnceMode;
        playOnceFlags = object->playOnceFlags;
        if (playOnceMode == 1) StopAnimating(0);
    }
}

void INSTANCE::BuildNodes(int index, int depth)
{
    ENTITY* entity = EntityAt(index);
    if (!entity || TooDeep(depth)) return;
    PRS* node = entity->CreatePRS();
    nodes.Add(node);
    if (entity->IsTransparent()) flags |= INSTANCE_TRANSPARENT;
    if (entity->HasGlow()) flags |= INSTANCE_GLOW;
    node->entity = index;
    int cursor = -1;
    node->SetAnimation(-1, 0);
    node->Evaluate(0, 0, 0, cursor);
    for (int i = 0; i < entity->childCount; ++i) {
        int child = entity->children[i];
        if (!EntityAt(child)) continue;
        *node->children.Add(1) = child;
        BuildNodes(child, depth + 1);
    }
}

// ---- nodes --------------------------------------------------------------------------

PRS* INSTANCE::Placeable(int node)
{
    PRS* prs = nodes[node];
    prs->flags = (prs->flags & ~PRS_WORLD_GIVEN) | PRS_DIRTY;
    return prs;
}

void INSTANCE::SetPos(const VECTOR& position, int node)
{
    nodes[node]->transform.SetPos(position);
    Placeable(node);
}

void INSTANCE::SetRot(const VECTOR& rotation, int node)
{
    nodes[node]->transform.SetRot(rotation);
    Placeable(node);
}

void INSTANCE::SetScale(const VECTOR& scale, int node)
{
    nodes[node]->transform.SetScale(scale);
    Placeable(node);
}

void INSTANCE::AddPos(const VECTOR& offset, int node)
{
    VECTOR p;
    nodes[node]->transform.GetPos(p);
    nodes[node]->transform.SetPos(p + offset);
    Placeable(node);
}

void INSTANCE::AddRot(const VECTOR& offset, int node)
{
    VECTOR r;
    nodes[node]->transform.GetRot(r);
    nodes[node]->transform.SetRot(r + offset);
    Placeable(node);
}

VECTOR INSTANCE::GetPos(int node) const
{
    const PRS* prs = nodes[node];
    VECTOR p;
    if (prs->flags & PRS_WORLD_GIVEN) prs->worldMatrix.GetTranslation(p);
    else prs->transform.GetPos(p);
    p.w = 1.0f;
    return p;
}

VECTOR INSTANCE::GetRot(int node) const
{
    VECTOR r;
    nodes[node]->transform.GetRot(r);
    return r;
}

void INSTANCE::SetMatrix(const MATRIX& matrix, int node)
{
    nodes[node]->worldMatrix = matrix;
    nodes[node]->flags |= PRS_WORLD_GIVEN | PRS_DIRTY;
}

MATRIX INSTANCE::GetMatrix(int node, bool withoutTranslation) const
{
    MATRIX m = nodes[node]->worldMatrix;
    if (withoutTranslation) m.m[12] = m.m[13] = m.m[14] = 0.0f;
    return m;
}

int INSTANCE::SubtreeEnd(int node) const
{
    if (node < 0 || node >= nodes.count) return node + 1;
    int next = node + 1;
    const PRS* prs = nodes[node];
    for (int i = 0; i < prs->children.count && next < nodes.count; ++i) next = SubtreeEnd(next);
    return next;
}

int INSTANCE::SetSubtreeFlags(int node, uint32_t set, uint32_t clear)
{
    int end = SubtreeEnd(node);
    for (int i = node; i < end && i < nodes.count; ++i) nodes[i]->flags = (nodes[i]->flags & ~clear) | set;
    return end;
}

int INSTANCE::ShowNode(int node)
{
    return SetSubtreeFlags(node, 0, PRS_HIDDEN);
}

int INSTANCE::HideNode(int node)
{
    return SetSubtreeFlags(node, PRS_HIDDEN, 0);
}

int INSTANCE::StopAnimating(int node)
{
    return SetSubtreeFlags(node, 0, PRS_ANIMATING);
}

int INSTANCE::FindNode(const char* name) const
{
    for (int i = 0; i < nodes.count; ++i)
        if (ENTITY* e = EntityAt(nodes[i]->entity); e && strncasecmp(e->name, name, 15) == 0) return i;
    return -1;
}

void INSTANCE::EnableTextureStages(bool on)
{
    for (int i = 0; i < nodes.count; ++i)
        if (ENTITY* e = EntityAt(nodes[i]->entity); e && e->type == ENTITY_OBJECT)
            static_cast<OBJECT*>(e)->EnableTextureStages(on);
}

// ---- appearance ------------------------------------------------------------------------

void INSTANCE::SetColour(uint32_t argb)
{
    colour = COLOUR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                    float(argb & 0xFF) / 255.0f, float((argb >> 24) & 0xFF) / 255.0f);
}

void INSTANCE::SetFadeRange(float nearDistance, float farDistance)
{
    fadeNearSquared = nearDistance * nearDistance;
    fadeFarSquared = farDistance * farDistance;
}

void INSTANCE::SetShadow(float nearDistance, float farDistance, int textureSlot)
{
    if (nearDistance == 0 && farDistance == 0) {
        delete shadow;
        shadow = nullptr;
        return;
    }
    if (shadow) return;
    shadow = new INSTANCE_SHADOW();
    if (shadow->Init(textureSlot)) {
        flags |= INSTANCE_HAS_SHADOW;
    } else {
        delete shadow;
        shadow = nullptr;
    }
}

// ---- animation ---------------------------------------------------------------------------

void INSTANCE::SetAnimation(int entity, float blendDuration)
{
    for (int i = 0; i < nodes.count; ++i) nodes[i]->SetAnimation(entity, blendDuration);
}

void INSTANCE::SetAnimationTime(float seconds)
{
    int cursor = -1;
    for (int i = 0; i < nodes.count; ++i) nodes[i]->SetTime(seconds, cursor);
}

void INSTANCE::Animate(float seconds, bool force)
{
    int cursor = -1;
    for (int i = 0; i < nodes.count; ++i) nodes[i]->Advance(seconds, cursor, force);
}

float INSTANCE::GetAnimationTime(int node) const
{
    if (nodes.count == 0) return 0.0f;
    const PRS* prs = nodes[node];
    return prs->blendDuration != 0 ? prs->blendTime : prs->time;
}

float INSTANCE::GetMaxTime() const
{
    float longest = 0.0f;
    for (int i = 0; i < nodes.count; ++i) longest = std::max(longest, LongestAnimation(*nodes[i]));
    return longest;
}
