#include "render/Instance.h"

#include "render/Entity.h"
#include "render/model/Object.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int NODE_NAME_LENGTH = 15; // instance node lookups compare this much
constexpr uint8_t PLAY_ONCE = 1;     // the object's play-once mode that starts still

ENTITY* EntityAt(int index)
{
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

// Hierarchies come from files: a child list that leads back to an ancestor
// would recurse for ever, so no walk goes deeper than the table has slots.
bool TooDeep(int depth)
{
    return depth > EntityArray.count;
}

} // namespace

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
    currentLOD = -1;
    lods.Clear();
    while (nodes.count > 0) nodes.DeleteRange(nodes.count - 1, 1); // last first
    gameTag = 0;
}

void INSTANCE::AddLOD(int entity, float distance)
{
    if (distance != 0) {
        float squared = distance * distance;
        int at = 0;
        while (at < lods.count && lods[at]->distanceSquared < squared) ++at;
        lods.Allocate(1);
        std::memmove(lods.items + at + 1, lods.items + at, size_t(lods.count - at) * sizeof(INSTANCE_LOD*));
        lods.items[at] = new INSTANCE_LOD{entity, squared};
        ++lods.count;
        return;
    }

    Clear();
    lods.Add(new INSTANCE_LOD{entity, 0});
    currentLOD = 0;
    flags &= ~INSTANCE_TRANSPARENT;
    BuildNodes(entity, 0);
    for (int i = 0; i < nodes.count; ++i) {
        const ENTITY* e = EntityAt(nodes[i]->entity);
        if (e && e->type == ENTITY_EMITTER) flags |= INSTANCE_HAS_EMITTER;
    }

    auto* root = dynamic_cast<OBJECT*>(EntityAt(entity));
    playOnceMode = root ? root->playOnceMode : 0;
    playOnceFlags = root ? root->playOnceFlags : 0;
    if (root && playOnceMode == PLAY_ONCE)
        for (int i = 0; i < nodes.count; ++i) nodes[i]->flags &= ~PRS_ANIMATING;
}

void INSTANCE::BuildNodes(int entity, int depth)
{
    ENTITY* e = EntityAt(entity);
    if (!e || TooDeep(depth)) return;
    PRS* node = nodes.Add(e->CreatePRS());
    if (e->IsTransparent()) flags |= INSTANCE_TRANSPARENT;
    if (e->HasGlow()) flags |= INSTANCE_GLOW;
    node->entity = entity;
    int cursor = -1;
    node->SetAnimation(-1, 0);
    node->Evaluate(0, 0, 0, cursor);
    for (int i = 0; i < e->childCount; ++i) {
        if (!EntityAt(e->children[i])) continue;
        node->children.Push(e->children[i]);
        BuildNodes(e->children[i], depth + 1);
    }
}

template <typename CHANGE>
int INSTANCE::ForSubtree(int node, int depth, CHANGE change)
{
    if (node < 0 || node >= nodes.count) return node + 1;
    change(*nodes[node]);
    int next = node + 1;
    if (TooDeep(depth)) return next;
    const STRUCT_ARRAY<int32_t>& children = nodes[node]->children;
    for (int i = 0; i < children.count && next < nodes.count; ++i) next = ForSubtree(next, depth + 1, change);
    return next;
}

int INSTANCE::ShowNode(int node)
{
    return ForSubtree(node, 0, [](PRS& n) { n.flags &= ~PRS_HIDDEN; });
}

int INSTANCE::HideNode(int node)
{
    return ForSubtree(node, 0, [](PRS& n) { n.flags |= PRS_HIDDEN; });
}

int INSTANCE::StopAnimating(int node)
{
    return ForSubtree(node, 0, [](PRS& n) { n.flags &= ~PRS_ANIMATING; });
}

namespace {

// A node that drives itself again from its transform.
void Moved(PRS& node)
{
    node.flags = (node.flags & ~PRS_WORLD_GIVEN) | PRS_DIRTY;
}

} // namespace

void INSTANCE::SetPos(const VECTOR& position, int node)
{
    nodes[node]->transform.SetPos(position);
    Moved(*nodes[node]);
}

void INSTANCE::SetRot(const VECTOR& rotation, int node)
{
    nodes[node]->transform.SetRot(rotation);
    Moved(*nodes[node]);
}

void INSTANCE::SetScale(const VECTOR& scale, int node)
{
    nodes[node]->transform.SetScale(scale);
    Moved(*nodes[node]);
}

void INSTANCE::AddPos(const VECTOR& offset, int node)
{
    VECTOR position;
    nodes[node]->transform.GetPos(position);
    SetPos(position + offset, node);
}

void INSTANCE::AddRot(const VECTOR& offset, int node)
{
    VECTOR rotation;
    nodes[node]->transform.GetRot(rotation);
    SetRot(rotation + offset, node);
}

VECTOR INSTANCE::GetPos(int node) const
{
    const PRS& n = *nodes[node];
    VECTOR position;
    if (n.flags & PRS_WORLD_GIVEN) n.worldMatrix.GetTranslation(position);
    else n.transform.GetPos(position);
    return position;
}

VECTOR INSTANCE::GetRot(int node) const
{
    VECTOR rotation;
    nodes[node]->transform.GetRot(rotation);
    return rotation;
}

void INSTANCE::SetMatrix(const MATRIX& m, int node)
{
    nodes[node]->worldMatrix = m;
    nodes[node]->flags |= PRS_WORLD_GIVEN | PRS_DIRTY;
}

MATRIX INSTANCE::GetWorldMatrix(int node) const
{
    return nodes[node]->worldMatrix;
}

MATRIX INSTANCE::GetMatrix(int node, bool withoutTranslation) const
{
    MATRIX m = nodes[node]->worldMatrix;
    if (withoutTranslation) m.m[12] = m.m[13] = m.m[14] = 0;
    return m;
}

int INSTANCE::FindNode(const char* name) const
{
    for (int i = 0; i < nodes.count; ++i) {
        const ENTITY* e = EntityAt(nodes[i]->entity);
        if (e && strncasecmp(e->name, name, NODE_NAME_LENGTH) == 0) return i;
    }
    return -1;
}

void INSTANCE::EnableTextureStages(bool on)
{
    for (int i = 0; i < nodes.count; ++i)
        if (auto* object = dynamic_cast<OBJECT*>(EntityAt(nodes[i]->entity))) object->EnableTextureStages(on);
}

void INSTANCE::SetColour(uint32_t argb)
{
    colour.FromARGB(COLOUR_ARGB{argb});
}

void INSTANCE::SetColourVector(float r, float g, float b, float a)
{
    colour = COLOUR(r, g, b, a);
}

void INSTANCE::SetFadeRange(float nearDistance, float farDistance)
{
    fadeNearSquared = nearDistance * nearDistance;
    fadeFarSquared = farDistance * farDistance;
}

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
    if (nodes.count == 0) return 0;
    const PRS& n = *nodes[node];
    return n.blendDuration != 0 ? n.blendTime : n.time;
}

float INSTANCE::GetMaxTime() const
{
    float longest = 0;
    for (int i = 0; i < nodes.count; ++i) longest = std::max(longest, LongestAnimation(*nodes[i]));
    return longest;
}
