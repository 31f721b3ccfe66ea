// The per-frame side of instances: node matrices, level of detail, fade and
// culling, queueing into the current view, and drawing when the view renders
// its lists.
#include "core/AppWindow.h"
#include "render/Camera.h"
#include "render/DeviceFailure.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/scene/InstanceShadow.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/model/Object.h"

#include <cstring>

namespace {

ENTITY* EntityAt(int index)
{
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

CAMERA* ViewCamera()
{
    return CurrentView ? CurrentView->camera : nullptr;
}

VECTOR CameraPosition(const CAMERA* camera)
{
    VECTOR p;
    camera->transform.GetPos(p);
    return p;
}

float DistanceSquared(const VECTOR& a, const VECTOR& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The fade below which an instance is not drawn at all.
constexpr float FADE_CUT = 0.01f;

} // namespace

// Level of detail and fade from the squared camera distance; a root whose
// fade is too small is not visible this frame.
void INSTANCE::ChooseDetailAndFade(float d2)
{
    // Levels must stand in order of rising distance. With squared distances 0, 100 and 400, a d2
    // of 250 passes 100 but not 400 and picks level 1; exactly 100 stays at level 0.
    if (lods.count > 1) {
        currentLOD = 0;
        while (currentLOD + 1 < lods.count && d2 > lods[currentLOD + 1]->distanceSquared) ++currentLOD;
    }
    // The fade falls linearly in squared distance: with limits 100 and 400, d2 = 250 gives 150 /
    // 300 = 0.5. From the far limit on neither branch assigns, and the 0 that EnterNode stored for
    // the root remains.
    if (d2 < fadeNearSquared) fade = 1.0f;
    else if (d2 < fadeFarSquared) fade = (fadeFarSquared - d2) / (fadeFarSquared - fadeNearSquared);
    // The flag is cleared here but not set, so a root that was culled earlier stays culled when
    // AddToView chooses again.
    if (fade <= FADE_CUT && nodes.count > 0) nodes[0]->flags &= ~PRS_VISIBLE;
}

void INSTANCE::UpdateMatrices()
{
    if (lods.count == 0 || nodes.count == 0) return;
    currentLOD = 0;
    MATRIX identity;
    identity.Identity();
    int counter = 0;
    // The dirty flag tells of changes to a node, not to the camera, so an instance placed relative
    // to the camera has to be recomputed on each update.
    bool force = (flags & (INSTANCE_FOLLOWS_CAMERA | INSTANCE_HAS_EMITTER)) != 0;
    UpdateNodeMatrix(lods[0]->entity, counter, identity, force);
}

PRS* INSTANCE::EnterNode(int index, int& counter, bool usable)
{
    int k = counter;
    if (k == 0) fade = 0.0f;
    if (!usable || k < 0 || k >= nodes.count || !EntityAt(index)) {
        ++counter;
        return nullptr;
    }
    PRS* node = nodes[k];
    if (node->flags & PRS_HIDDEN) {
        node->flags &= ~PRS_VISIBLE;
        // Jumping over the whole subtree keeps counter in step with the depth-first node order, so
        // the next sibling still finds its own node.
        counter = SubtreeEnd(k);
        return nullptr;
    }
    return node;
}

void INSTANCE::UpdateNodeMatrix(int index, int& counter, const MATRIX& parent, bool force)
{
    int k = counter;
    PRS* node = EnterNode(index, counter, true);
    if (!node) return;
    ENTITY* entity = EntityAt(index);

    CAMERA* camera = ViewCamera();
    bool followsCamera = k == 0 && (flags & INSTANCE_FOLLOWS_CAMERA) && camera;
    if ((node->flags & PRS_DIRTY) || force || (entity->flags & ENTITY_FACES_CAMERA)) {
        MATRIX local, world;
        const TRANSFORM& t = node->transform;
        const TRANSFORM_VECTORS& v = t.vectors;
        bool given = (node->flags & PRS_WORLD_GIVEN) != 0;
        if (given) {
            // The product goes to local and not back into worldMatrix; stored there, it would be
            // multiplied by the camera's matrix again on the next update.
            if (followsCamera) node->worldMatrix.Multiply(local, camera->worldMatrix);
            else local = node->worldMatrix;
        } else if (entity->flags & ENTITY_COMPOSE_XYZ) {
            if (followsCamera) {
                local.ComposeXYZ(v.rotation, v.scale, CameraPosition(camera));
            } else if (entity->flags & ENTITY_FACES_CAMERA) {
                local.ComposeXYZ(VECTOR(0, camera ? camera->yaw : 0.0f, 0), v.scale, v.position);
            } else if (t.kind == TRANSFORM::KIND_MATRIX) {
                local = t.matrix;
            } else {
                local.ComposeXYZ(v.rotation, v.scale, v.position);
            }
        } else {
            if (followsCamera) {
                t.GetMatrix(local);
                VECTOR c = CameraPosition(camera);
                // The node's own position acts as an offset from the camera here, whereas the XYZ
                // branch above puts the camera's position in its place. Neither applies the
                // camera's rotation.
                local.m[12] += c.x;
                local.m[13] += c.y;
                local.m[14] += c.z;
            } else if (entity->flags & ENTITY_FACES_CAMERA) {
                VECTOR turn(0, 0, 0);
                if (camera && camera->transform.kind == TRANSFORM::KIND_VECTORS)
                    turn.y = camera->transform.vectors.rotation.y;
                local.ComposeZXY(turn, v.scale, v.position);
            } else {
                t.GetMatrix(local);
            }
        }
        if (given) {
            world = local;
        } else {
            local.Multiply(world, parent);
            node->worldMatrix = world;
        }
        // Skinned sub-meshes blend in world space.
        auto* bone = entity->type == ENTITY_BONE ? dynamic_cast<BONE*>(entity) : nullptr;
        if (bone) bone->offsetMatrix.Multiply(node->skinMatrix, world);
        else node->skinMatrix = world;
        // The children's matrices build on this one, so they must be recomputed even when none of
        // them is dirty.
        force = true;
    }

    // Set before the root's tests, which may clear it again; the other order would undo the
    // culling.
    node->flags |= PRS_VISIBLE;
    if (k == 0 && camera) {
        VECTOR origin;
        node->worldMatrix.GetTranslation(origin);
        ChooseDetailAndFade(DistanceSquared(origin, CameraPosition(camera)));
        if (entity->type != ENTITY_LIGHT && !entity->IsVisible(this, 0)) node->flags &= ~PRS_VISIBLE;
    }
    // Only a root can lose the flag above, so this skips a culled instance whose root did not
    // change; a dirty child keeps its flag for a later update. After a forced change the walk goes
    // on unseen, because the root's dirty flag is cleared below and the children would miss the
    // change.
    if (!force && !(node->flags & PRS_VISIBLE)) {
        counter = SubtreeEnd(k);
        return;
    }
    node->flags &= ~PRS_DIRTY;
    // Each child call moves counter past its own subtree: if node 1 has one child, that child is
    // node 2 and the next sibling of node 1 is node 3.
    counter = k + 1;
    for (int i = 0; i < node->children.count; ++i)
        UpdateNodeMatrix(node->children[i], counter, node->worldMatrix, force);
}

void INSTANCE::AddToView(int index, int& counter)
{
    int k = counter;
    PRS* node = EnterNode(index, counter, CurrentView != nullptr);
    if (!node) return;
    ENTITY* entity = EntityAt(index);
    float d2 = 0.0f;
    if (k == 0) {
        VECTOR centre;
        node->worldMatrix.Transform(centre, VECTOR(entity->centre.x, entity->centre.y, entity->centre.z));
        if (CAMERA* camera = ViewCamera()) d2 = DistanceSquared(centre, CameraPosition(camera));
        ChooseDetailAndFade(d2);
        // Queued ahead of the visibility test, so a caster outside the view can still throw its
        // shadow into it.
        if (shadow && (flags & INSTANCE_HAS_SHADOW) && fade > FADE_CUT)
            CurrentView->shadowList.Add(new VIEW_SHADOW{shadow, this});
        if (flags & INSTANCE_RECEIVES_SHADOWS) CurrentView->receiverList.Add(new VIEW_RECEIVER{this});
    }
    if (!(node->flags & PRS_VISIBLE)) {
        counter = SubtreeEnd(k);
        return;
    }
    if (entity->type == ENTITY_LIGHT && (flags & INSTANCE_LIGHTS)) {
        if (auto* light = dynamic_cast<LIGHT*>(entity)) {
            light->UpdateFromNode(this, k);
            CurrentView->AddLight(light);
        }
    }
    if (k == 0) CurrentView->Add(this, d2);
    node->flags &= ~PRS_DIRTY;
    counter = k + 1;
    for (int i = 0; i < node->children.count; ++i) AddToView(node->children[i], counter);
}

void INSTANCE::Draw()
{
    // The matrices come first: AddToView reads them and the visible flags, and it clears dirty
    // flags, so a node moved since the last update would otherwise keep its old matrix.
    UpdateMatrices();
    if (currentLOD < 0 || currentLOD >= lods.count) return;
    int counter = 0;
    AddToView(lods[currentLOD]->entity, counter);
}

void INSTANCE::PostUpdate()
{
    if (nodes.count == 0) return;
    if (shadow) shadow->Render(this);
    if (playOnceMode != 1 || !(playOnceFlags & 0x1)) return;
    float time = GetAnimationTime(0);
    // A time of 0 means not started or already rewound by the lines below, which must not stop the
    // nodes again. With a longest time of 2.0, a time of 2.03 ends the run.
    if (time != 0 && GetMaxTime() <= time) {
        for (int i = 0; i < nodes.count; ++i) nodes[i]->flags &= ~PRS_ANIMATING;
        SetAnimationTime(0);
    }
}

void INSTANCE::Render()
{
    COLOUR multiplier = CurrentView ? CurrentView->colourMultiplier : COLOUR(1, 1, 1, 1);
    DrawColour = COLOUR(colour.r * multiplier.r, colour.g * multiplier.g, colour.b * multiplier.b,
                        colour.a * fade * multiplier.a);
    DrawAmbient = ambient;
    DrawDepthWrite = !(flags & INSTANCE_NO_DEPTH_WRITE);
    DrawDepthTest = !(flags & INSTANCE_NO_DEPTH_TEST);
    DrawLighting = !(flags & INSTANCE_UNLIT);
    DrawMirrored = (flags & INSTANCE_REVERSED_CULLING) != 0;
    DrawFog = !(flags & INSTANCE_NO_FOG);

    if (VIDEO_CARD* card = GetCurrentViewCard()) {
        if (flags & INSTANCE_NORMALISE_NORMALS) card->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
        SetRenderModeFillMode(card);
    }

    int level = ShadowPass ? lods.count - 1 : currentLOD;
    // Without levels a shadow pass asks for level -1, and currentLOD is -1 until the first update,
    // so both ends are tested.
    if (level >= 0 && level < lods.count) {
        if (ENTITY* entity = EntityAt(lods[level]->entity)) {
            int counter = 0;
            entity->RenderTree(this, counter);
        }
    }
    DrawColour = COLOUR(1, 1, 1, 1);
    DrawAmbient = COLOUR(1, 1, 1, 1);
    DrawFog = true;
}

void INSTANCE::SetWorldTransform(int node)
{
    VIDEO_CARD* card = GetCurrentViewCard();
    D3DMATRIX out;
    std::memcpy(&out, nodes[node]->worldMatrix.m, sizeof out);
    D3D_CHECK("instance", card->device->SetTransform(D3DTS_WORLD, &out));
}
