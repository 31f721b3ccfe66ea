#include "render/Entity.h"

#include "core/Lifetime.h"

#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Keyframe.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/model/SpatialTree.h"
#include "render/View.h"

#include <algorithm>
#include <exception>
#include <new>
#include <strings.h>

SPARSE_ARRAY<ENTITY*> EntityArray LIFETIME_RENDER_STORE;

namespace {

// Offsets inside an entity record.
constexpr uint32_t RECORD_NAME = 0, RECORD_FLAGS = 20, RECORD_CENTRE = 40, RECORD_RADIUS = 64,
                   RECORD_CORNERS = 68, RECORD_TRACK_COUNT = 72, RECORD_TRACKS = 76, RECORD_TRANSFORM_KIND = 80,
                   RECORD_TRANSFORM = 84, RECORD_COLLISION = 132, RECORD_MASS = 136, RECORD_BOX_MIN = 140,
                   RECORD_BOX_MAX = 152;

VECTOR ReadPoint(const BANK_BLOCK& block, uint64_t offset)
{
    return VECTOR(block.F32(offset), block.F32(offset + 4), block.F32(offset + 8));
}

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

void SkipTree(const ENTITY* entity, int& counter, int depth)
{
    ++counter;
    if (TooDeep(depth)) return;
    for (int i = 0; i < entity->childCount; ++i)
        if (const ENTITY* child = EntityAt(entity->children[i])) SkipTree(child, counter, depth + 1);
}

void RenderTreeAt(ENTITY* entity, INSTANCE* instance, int& counter, int depth)
{
    if (counter < 0 || counter >= instance->nodes.count) {
        SkipTree(entity, counter, depth);
        return;
    }
    const PRS* node = instance->nodes[counter];
    bool hidden = (node->flags & PRS_HIDDEN) != 0;
    bool unseen = !(node->flags & PRS_VISIBLE) && !ShadowPass;
    if (hidden || unseen || TooDeep(depth)) {
        SkipTree(entity, counter, depth);
        return;
    }
    entity->Render(instance, counter);
    ++counter;
    for (int i = 0; i < entity->childCount; ++i)
        if (ENTITY* child = EntityAt(entity->children[i])) RenderTreeAt(child, instance, counter, depth + 1);
}

} // namespace

// ---- tracks -------------------------------------------------------------------

KEYFRAME_TRACK* ReadTracks(const BANK_BLOCK& block, int32_t count, uint32_t offset)
{
    if (count < 0) FatalError("Invalid bank data: %s", "keyframe track count");
    if (count == 0) return nullptr;
    block.Check(offset, uint32_t(count), KEYFRAME_TRACK::RECORD_SIZE, "keyframe tracks");
    // A damaged record further on ends the reading with a fatal error: the
    // tracks built so far go with it.
    struct PARTIAL {
        KEYFRAME_TRACK* tracks;
        int32_t built = 0;
        ~PARTIAL() { FreeTracks(tracks, built); }
    } partial{static_cast<KEYFRAME_TRACK*>(Malloc(int(size_t(count) * sizeof(KEYFRAME_TRACK))))};
    for (; partial.built < count; ++partial.built)
        new (&partial.tracks[partial.built])
            KEYFRAME_TRACK(block, offset + uint32_t(partial.built) * KEYFRAME_TRACK::RECORD_SIZE);
    KEYFRAME_TRACK* tracks = partial.tracks;
    partial.tracks = nullptr;
    return tracks;
}

void FreeTracks(KEYFRAME_TRACK*& tracks, int32_t& count)
{
    if (tracks)
        for (int i = 0; i < count; ++i) tracks[i].~KEYFRAME_TRACK();
    Free(tracks);
    tracks = nullptr;
    count = 0;
}

// ---- ENTITY -------------------------------------------------------------------

ENTITY::ENTITY() = default;

ENTITY::ENTITY(const BANK_BLOCK* block, uint32_t offset, int firstMaterial)
{
    if (!block) return;
    // A damaged record ends the construction with a fatal error; what was
    // read up to there is freed on the way out.
    struct RELEASE_ON_FAILURE {
        ENTITY* entity;
        int pending = std::uncaught_exceptions();
        ~RELEASE_ON_FAILURE()
        {
            if (std::uncaught_exceptions() > pending) entity->ENTITY::Release();
        }
    } guard{this};
    block->Check(offset, 1, ENTITY_RECORD_SIZE, "entity record");
    // A name may fill all 16 characters: every use of it is bounded.
    std::memcpy(name, block->data + offset + RECORD_NAME, ENTITY_NAME_SIZE);
    flags = block->U32(offset + RECORD_FLAGS);

    int32_t kind = block->I32(offset + RECORD_TRANSFORM_KIND);
    if (kind == TRANSFORM::KIND_VECTORS) {
        transform.vectors.Set(ReadPoint(*block, offset + RECORD_TRANSFORM), ReadPoint(*block, offset + RECORD_TRANSFORM + 12),
                              ReadPoint(*block, offset + RECORD_TRANSFORM + 24));
    } else if (kind == TRANSFORM::KIND_MATRIX) {
        MATRIX m;
        m.Identity();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                m.m[row * 4 + column] = block->F32(offset + RECORD_TRANSFORM + uint32_t(row * 12 + column * 4));
        transform.kind = TRANSFORM::KIND_MATRIX;
        transform.matrix = m;
    } else {
        FatalError("Unknown transform type");
    }

    int32_t count = block->I32(offset + RECORD_TRACK_COUNT);
    tracks = ReadTracks(*block, count, block->U32(offset + RECORD_TRACKS));
    trackCount = tracks ? count : 0;

    if (uint32_t corners = block->U32(offset + RECORD_CORNERS)) {
        block->Check(corners, 8, 12, "entity corners");
        VECTOR points[8];
        for (uint32_t i = 0; i < 8; ++i) points[i] = ReadPoint(*block, corners + i * 12);
        bounds.SetCorners(points);
    }
    extents = ReadPoint(*block, offset + RECORD_BOX_MAX) - ReadPoint(*block, offset + RECORD_BOX_MIN);
    sphereRadius = block->F32(offset + RECORD_RADIUS);
    centre = ReadPoint(*block, offset + RECORD_CENTRE);
    collisionType = block->I32(offset + RECORD_COLLISION);
    mass = block->F32(offset + RECORD_MASS);
    if (SPATIALTREE::InRecord(*block, offset)) tree = new SPATIALTREE(*block, offset, firstMaterial);
}

ENTITY::~ENTITY()
{
    ENTITY::Release();
}

PRS* ENTITY::CreatePRS()
{
    return new PRS();
}

void ENTITY::Render(INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
}

void ENTITY::DrawMarker(INSTANCE* instance, int node, const VECTOR* vertices, const int (*edges)[2], int edgeCount,
                        uint32_t colour)
{
    MATRIX m;
    if (instance && node >= 0 && node < instance->nodes.count) {
        m = instance->nodes[node]->worldMatrix;
    } else if (transform.kind == TRANSFORM::KIND_VECTORS) {
        m.ComposeZXY(transform.vectors.rotation, VECTOR(0.5f, 0.5f, 0.5f), transform.vectors.position);
    } else {
        MATRIX half;
        half.ScalingXYZ(0.5f, 0.5f, 0.5f);
        half.Multiply(m, transform.matrix);
    }
    for (int i = 0; i < edgeCount; ++i) {
        VECTOR a, b;
        m.Transform(a, vertices[edges[i][0]]);
        m.Transform(b, vertices[edges[i][1]]);
        PRIM* line = PRIM::SetVertex(PRIM_LINES_3D, 1);
        line->SetVertex3D(0, a, COLOUR_ARGB(colour));
        line->SetVertex3D(1, b, COLOUR_ARGB(colour));
        PRIM::Submit(line);
    }
}

void ENTITY::Release()
{
    FreeTracks(tracks, trackCount);
    Free(children);
    children = nullptr;
    childCount = 0;
    delete tree;
    tree = nullptr;
    Free(streamDescriptor);
    streamDescriptor = nullptr;
}

bool ENTITY::IsVisible(INSTANCE* instance, int node)
{
    if (instance && (instance->flags & INSTANCE_ALWAYS_VISIBLE)) return true;
    if (!instance || node < 0 || node >= instance->nodes.count) return false;
    if (!CurrentView || !CurrentView->camera) return false;
    MATRIX m;
    instance->nodes[node]->worldMatrix.Multiply(m, CurrentView->camera->worldToScreenMatrix);

    uint32_t all = 0x3F;
    for (const VECTOR& corner : bounds.corners) {
        VECTOR p;
        m.Transform(p, corner);
        uint32_t code = 0;
        if (p.x < 0) code |= 0x02;
        if (p.w - p.x < 0) code |= 0x01;
        if (p.y < 0) code |= 0x08;
        if (p.w - p.y < 0) code |= 0x04;
        if (p.z < 0) code |= 0x20;
        if (p.w - p.z < 0) code |= 0x10;
        all &= code;
    }
    return all == 0;
}

void ENTITY::Transform(const MATRIX& matrix)
{
    VECTOR moved[8];
    for (int i = 0; i < 8; ++i) matrix.Transform(moved[i], bounds.corners[i]);
    bounds.SetCorners(moved);
    VECTOR low = moved[0], high = moved[0];
    for (const VECTOR& p : moved) {
        low = VECTOR(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = VECTOR(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    extents = high - low;
}

int ENTITY::TableIndex() const
{
    for (int i = 0; i < EntityArray.count; ++i)
        if (EntityArray[i] == this) return i;
    return -1;
}

int ENTITY::FindChild(const char* wanted)
{
    return FindInSubtree(wanted, TableIndex(), 0);
}

int ENTITY::FindInSubtree(const char* wanted, int index, int depth)
{
    if (strncasecmp(name, wanted, ENTITY_NAME_SIZE) == 0) return index;
    if (TooDeep(depth)) return -1;
    for (int i = 0; i < childCount; ++i) {
        ENTITY* child = EntityAt(children[i]);
        if (!child) continue;
        int found = child->FindInSubtree(wanted, children[i], depth + 1);
        if (found != -1) return found;
    }
    return -1;
}

void ENTITY::RenderTree(INSTANCE* instance, int& counter)
{
    RenderTreeAt(this, instance, counter, 0);
}

void ENTITY::SetPos(const VECTOR& position)
{
    transform.SetPos(position);
    flags &= ~ENTITY_NODE_DRIVEN;
}

void ENTITY::SetRot(const VECTOR& rotation)
{
    transform.SetRot(rotation);
    flags &= ~ENTITY_NODE_DRIVEN;
}

void FreeEntities()
{
    EntityArray.DeleteRange(0, EntityArray.count);
    Free(EntityArray.items);
    EntityArray.items = nullptr;
    EntityArray.count = 0;
}
