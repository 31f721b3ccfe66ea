/*
 * Turns a caster's silhouette into a texture and multiplies that texture onto the instances that
 * receive its shadow. Init has to succeed before Render, since it settles the texture slot that
 * the view and the receiver list's material use. Each Render aims the camera, scales its picture
 * to the caster and leaves a world-to-texture matrix in textureMatrix. While another view draws
 * its instances, DrawReceivedShadows walks that view's shadow list and DrawOnReceiver joins the
 * matrix with the viewing camera to place the texture. The global ShadowPass keeps the two stages
 * apart, so no shadow is received while a silhouette is being drawn.
 */
#include "render/scene/InstanceShadow.h"

#include "core/Maths.h"
#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/model/Object.h"
#include "render/model/SpatialTree.h"
#include "render/scene/UserPolygons.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VECTOR ShadowLightDirection(0, -1, 0);
SHADOW_TRIANGLE_QUERY ShadowTriangleQuery = nullptr;

namespace {

constexpr uint32_t RECEIVER_FLAGS = UPL_POSITION | UPL_UV1;
constexpr int SILHOUETTE_LAYER = 14;
// White is the neutral value here: multiplying the screen by it changes nothing, so texels the
// caster does not cover cast no shadow.
constexpr uint32_t CLEAR_WHITE = 0x00FFFFFF;

// Written straight into the receiver list's buffer through a cast, so the fields must match
// RECEIVER_FLAGS in order and size: position, then one texture coordinate pair.
struct RECEIVER_VERTEX {
    float x, y, z;
    float u, v;
};

ENTITY* EntityAt(int index)
{
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

// Null for a missing card or a slot out of range, including the -1 that textureSlot holds before
// Init.
TEXTURE* TextureOn(VIDEO_CARD* card, int slot)
{
    return card && slot >= 0 && slot < card->TextureArray.count ? card->TextureArray[slot] : nullptr;
}

void SendTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
{
    D3DMATRIX out;
    std::memcpy(&out, matrix.m, sizeof out);
    D3D_CHECK(".\\instance", device->SetTransform(which, &out));
}

void PrepareTargetView(VIEW& view, int slot)
{
    view.SetRenderTarget(0, slot);
    view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
    view.clearColour = COLOUR_ARGB(CLEAR_WHITE);
    view.clearDepth = 1.0f;
}

} // namespace

// With a 90 degree field of view k is 1, so a largest offset of x = 2 at z = 10 gives 0.2 and an x
// scale of 0.95 / 0.2 = 4.75. The axes are fitted separately, so the picture may be stretched; the
// projection matrix carries the same stretch and undoes it on the receiver. Every corner needs a z
// other than zero.
VECTOR2 ShadowFit(const VECTOR corners[8], float fieldOfView)
{
    float k = 1.0f / std::tan(fieldOfView * 0.5f);
    float xMax = 0.0f, yMax = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const VECTOR& q = corners[i];
        xMax = std::max(xMax, std::fabs(q.x * k / q.z));
        yMax = std::max(yMax, std::fabs(q.y * k / q.z));
    }
    // A caster with no extent on an axis keeps that axis unscaled.
    return VECTOR2(xMax > 0.0f ? SHADOW_FILL / xMax : 1.0f, yMax > 0.0f ? SHADOW_FILL / yMax : 1.0f);
}

// The normal is not unit length. For V0 = (0,0,0), V1 = (0,0,1) and V2 = (1,0,0) it is (0,1,0),
// whose dot with light going straight down is -1, so the triangle faces the light. Edge-on
// triangles give 0 and count as facing too.
bool ShadowFacesLight(const VECTOR& v0, const VECTOR& v1, const VECTOR& v2, VECTOR& normal)
{
    normal = (v2 - v0).Cross(v2 - v1);
    return normal.Dot(ShadowLightDirection) <= 0.0f;
}

INSTANCE_SHADOW::INSTANCE_SHADOW()
{
    textureMatrix.Identity();
    receiverList = new UPL_NON_INDEXED(RECEIVER_FLAGS, SHADOW_RECEIVER_CAPACITY);
    // One material is shared by all shadows: the first one creates it, and the destructor leaves
    // it in place for the others.
    if (!ShadowMaterial) ShadowMaterial = new MATERIAL;
    ShadowMaterial->SetAmbient(COLOUR_ARGB(0xFF000000));
    ShadowMaterial->SetDiffuse(COLOUR_ARGB(0xFF000000));
}

INSTANCE_SHADOW::~INSTANCE_SHADOW()
{
    for (int c = 0; c < MAX_VIDEO_CARDS; ++c) {
        VIDEO_CARD* card = VideoCards[c];
        // A fixed-mode slot belongs to the owner and is left alone. The range test skips a slot
        // the card's array no longer has.
        if (!fixedMode && card && addedSlot[c] >= 0 && addedSlot[c] < card->TextureArray.count)
            card->TextureArray.DeleteRange(addedSlot[c], 1);
    }
    delete receiverList;
}

bool INSTANCE_SHADOW::Init(int slot)
{
    if (slot == -1) {
        fixedMode = false;
        description = TEXTURE_RECORD();
        description.format = SOURCE_0565;
        description.width = description.height = RenderTargetSize;
        description.flags = TEXTURE_FLAG_RENDER_TARGET;
        for (int c = 0; c < MAX_VIDEO_CARDS; ++c) {
            VIDEO_CARD* card = VideoCards[c];
            if (!card) continue;
            // The slot is recorded before the texture is created, so the destructor gives it back
            // even when Init returns false here.
            addedSlot[c] = textureSlot = card->TextureArray.Add(1);
            if (!card->CreateTexture(textureSlot, &description, false)) return false;
        }
        camera.aspect = 1.0f;
        PrepareTargetView(view, textureSlot);
        view.SetCamera(&camera);
        // An empty pass clears the new target, so the texture is already white if it is used
        // before the first silhouette.
        view.Begin();
        view.Render(true);
    } else {
        fixedMode = true;
        textureSlot = slot;
    }

    for (VIDEO_CARD* card : VideoCards)
        if (TEXTURE* texture = TextureOn(card, textureSlot)) texture->flags |= TEXTURE_FLAG_CLAMP;
    MATERIAL* material = MaterialArray[receiverList->material];
    // The list's material ends up with this single stage, whatever stages it held before.
    material->stages.Clear();
    TEXTURE_STAGE* stage = material->stages.Add(new TEXTURE_STAGE);
    stage->texture = textureSlot;
    return true;
}

MATRIX INSTANCE_SHADOW::AimCamera(const VECTOR& point)
{
    camera.transform.kind = TRANSFORM::KIND_VECTORS;
    // Stepping back against the light puts the camera upstream of the point: for (3, 2, 5) and
    // light (0, -1, 0) it stands at (3, 12, 5).
    camera.transform.vectors.position = point - ShadowLightDirection * SHADOW_RANGE;
    camera.LookAt(point);
    const TRANSFORM_VECTORS& v = camera.transform.vectors;
    MATRIX viewMatrix;
    // The view matrix is built by hand from the negated rotation and position because Render needs
    // camera-space positions to choose the scale before the camera is used for drawing.
    viewMatrix.ComposeYXZ(v.rotation.Negate(), VECTOR(1, 1, 1), v.position.Negate());
    return viewMatrix;
}

void INSTANCE_SHADOW::Render(INSTANCE* caster)
{
    if (!caster || caster->lods.count == 0 || caster->nodes.count == 0) return;
    int coarsest = caster->lods[caster->lods.count - 1]->entity;
    const ENTITY* entity = EntityAt(coarsest);
    if (!entity) return;
    MATRIX identity;
    identity.Identity();
    int counter = 0;
    // This comes before nodes[0] is read below, so the aim follows the caster's pose for the
    // coarsest level.
    caster->UpdateNodeMatrix(coarsest, counter, identity, false);

    float k = 1.0f / std::tan(camera.fieldOfView * 0.5f);
    MATRIX world = caster->nodes[0]->worldMatrix;
    if (fixedMode) {
        view.SetRenderTarget(0, 0);
        VECTOR centre;
        world.Transform(centre, entity->centre);
        MATRIX toCamera;
        world.Multiply(toCamera, AimCamera(centre));
        // The bounding sphere stands in for the corners: with k = 1, radius 2 and depth 10 the
        // spread is 0.2 and both scales become 4.75. A spread of zero or less keeps the previous
        // scale.
        float spread = k * entity->sphereRadius / toCamera.m[14];
        if (spread > 0.0f) camera.viewScale.x = camera.viewScale.y = SHADOW_FILL / spread;
        camera.Apply(&view);
    } else {
        world.m[14] += 1.0f;
        VECTOR centre;
        world.Transform(centre, entity->centre);
        MATRIX toCamera;
        world.Multiply(toCamera, AimCamera(centre));
        VECTOR corners[8];
        for (int i = 0; i < 8; ++i) toCamera.Transform(corners[i], entity->bounds.corners[i]);
        VECTOR2 fit = ShadowFit(corners, camera.fieldOfView);
        camera.viewScale.x = fit.x;
        camera.viewScale.y = fit.y;
        DrawSilhouette(caster);
    }
    MATRIX clipToTexture, viewProjection;
    clipToTexture.ClipToTexture();
    // Read only after the branch above has applied the camera or drawn with it, as the scale
    // chosen there has to be part of the projection. The product runs world to camera, to clip
    // space, to texture.
    camera.viewMatrix.Multiply(viewProjection, camera.projectionMatrix);
    viewProjection.Multiply(textureMatrix, clipToTexture);
}

void INSTANCE_SHADOW::DrawSilhouette(INSTANCE* caster)
{
    // Stops DrawReceivedShadows, so a caster that also receives shadows does not paint them into
    // its own silhouette.
    ShadowPass = true;
    PrepareTargetView(view, textureSlot);
    view.Begin();
    // Drawn lit, so that the shadow material comes out black, until the
    // view has drawn it.
    uint32_t flags = caster->flags;
    caster->flags &= ~INSTANCE_UNLIT;
    caster->Draw();
    // Two triangles lay translucent white over the picture: black under alpha 0xC0 becomes 255 ×
    // 192 / 255 = 192, while the white background stays white. Without the quad the silhouette
    // stays black.
    if (PRIM* quad = PRIM::SetVertex(PRIM_TRIANGLES_2D, 2)) {
        quad->SetLayer(SILHOUETTE_LAYER);
        quad->blend = 0;
        const float w = ScreenWidth, h = ScreenHeight;
        const VECTOR2 corners[6] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {w, h}, {0, h}};
        for (int i = 0; i < 6; ++i) quad->SetVertex2D(i, corners[i], COLOUR_ARGB(SHADOW_QUAD_COLOUR));
        PRIM::Submit(quad);
    }
    view.Render(true);
    caster->flags = flags;
    ShadowPass = false;
}

// The caller must have found the texture on this card, because the lookup here is used without a
// null test, and must have pushed the render state that these settings replace.
void INSTANCE_SHADOW::SetReceiverState(VIDEO_CARD* card, const MATRIX& cameraToTexture)
{
    IDirect3DDevice8* device = card->device;
    card->SetRenderState(D3DRS_LIGHTING, 0);
    card->SetRenderState(D3DRS_FOGENABLE, 0);
    card->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Points outside the picture repeat its edge texels. The 95% fit leaves a margin of about 2.5%
    // on each side, so those texels are white and the shadow does not smear outwards.
    card->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    card->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    card->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFFFFFFFF);
    D3D_CHECK(".\\instance", device->SetTexture(0, TextureOn(card, textureSlot)->GetBaseTexture(0, 0)));
    SendTransform(device, D3DTS_TEXTURE0, cameraToTexture);
    // Coordinates are generated from the camera-space position and divided by their fourth
    // component, which gives the perspective of the shadow camera. The vertices' own u and v are
    // not used.
    card->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
    card->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    card->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    card->SetRenderState(D3DRS_ZENABLE, 1);
    card->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // The triangles repeat surfaces already drawn, so they test against the depth buffer but leave
    // it unchanged.
    card->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // The screen times the texture.
    card->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    // A screen value of 200 under grey 192 becomes 200 × 192 / 255, about 151; under white it
    // stays 200.
    card->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    card->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    card->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    card->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    card->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    card->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    card->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    card->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    card->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    card->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    card->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    card->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    card->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    D3D_CHECK(".\\instance", device->SetTexture(1, nullptr));
}

void INSTANCE_SHADOW::DrawOnReceiver(INSTANCE* caster, INSTANCE* receiver)
{
    if (!ShadowTriangleQuery || !CurrentView || !CurrentView->camera || caster->nodes.count == 0 ||
        receiver->nodes.count == 0)
        return;
    int indices[SHADOW_MAX_TRIANGLES];
    int count = 0;
    VECTOR centre;
    caster->nodes[0]->worldMatrix.GetTranslation(centre);
    ShadowTriangleQuery(centre, SHADOW_RANGE, &count, indices, receiver, SHADOW_MAX_TRIANGLES);
    // At most 1024 triangles make 3072 vertices, which fits the list's 6144.
    count = std::min(count, SHADOW_MAX_TRIANGLES);
    if (count <= 0) return;
    const ENTITY* entity = EntityAt(receiver->nodes[0]->entity);
    const SPATIALTREE* tree = entity ? entity->tree : nullptr;
    VIDEO_CARD* card = GetCurrentViewCard();
    // All early returns come before PushRenderState, so each push meets its pop.
    if (!tree || !TextureOn(card, textureSlot)) return;

    MATRIX cameraToWorld, cameraToTexture;
    CurrentView->camera->viewMatrix.GetInverse(cameraToWorld);
    // Direct3D generates coordinates from camera space while textureMatrix starts in world space,
    // so the viewing camera's inverse goes first.
    cameraToWorld.Multiply(cameraToTexture, textureMatrix);
    card->PushRenderState();
    SetReceiverState(card, cameraToTexture);

    auto* out = reinterpret_cast<RECEIVER_VERTEX*>(receiverList->GetVertexWritePointer());
    for (int i = 0; i < count; ++i) {
        int index = indices[i];
        if (index < 0 || index >= tree->polygons.count) continue;
        const SPATIAL_POLYGON& polygon = tree->polygons[index];
        VECTOR v[3];
        for (int j = 0; j < 3; ++j) {
            const SPATIAL_VERTEX& p = tree->vertices[polygon.vertex[j]];
            v[j] = VECTOR(p.x, p.y, p.z);
        }
        VECTOR normal;
        if (!ShadowFacesLight(v[0], v[1], v[2], normal)) continue;
        normal.Normalise();
        // Lifting the copy along its unit normal keeps it from fighting in depth with the surface
        // it repeats. The lift is in the tree's own space; worldMatrix places the result.
        VECTOR lift = normal * SHADOW_LIFT;
        for (const VECTOR& corner : v) *out++ = {corner.x + lift.x, corner.y + lift.y, corner.z + lift.z, 0, 0};
    }
    // The vertices bypassed the list, so it has to be told where they end before it draws. Skipped
    // triangles leave no gap, since out moves only when one is written.
    receiverList->SetWritePointer(reinterpret_cast<uint8_t*>(out));
    receiverList->worldMatrix = receiver->nodes[0]->worldMatrix;
    receiverList->Draw();
    receiverList->Clear();
    card->PopRenderState();
}

void INSTANCE::DrawReceivedShadows()
{
    if (ShadowPass || !CurrentView || !(flags & INSTANCE_RECEIVES_SHADOWS)) return;
    for (int i = 0; i < CurrentView->shadowList.count; ++i) {
        VIEW_SHADOW* entry = CurrentView->shadowList[i];
        // An instance never receives the shadow it casts itself, and entries without a shadow
        // object are passed over.
        if (entry->caster != this && entry->shadow) entry->shadow->DrawOnReceiver(entry->caster, this);
    }
}
