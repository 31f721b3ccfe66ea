// The water surface and a projected shadow drawn by the OpenGL device
// through views and cameras, read back from the back buffer.
#include "core/AppWindow.h"
#include "render/Camera.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/model/Object.h"
#include "render/model/SpatialTree.h"
#include "render/scene/InstanceShadow.h"
#include "render/scene/Water.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT Size = 64;

testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    return render_test::ChannelsNear(actual, expected, 4);
}

void SendMatrix(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE which, const MATRIX& matrix)
{
    D3DMATRIX out;
    std::memcpy(&out, matrix.m, sizeof out);
    device->SetTransform(which, &out);
}

// A flat 2 × 2 plate round its node: drawn with the shadow material in a
// shadow pass, and not otherwise.
class PLATE : public ENTITY {
public:
    void Render(INSTANCE* instance, int node) override
    {
        if (!ShadowPass || !ShadowMaterial) return;
        ShadowMaterial->Apply(-1);
        VIDEO_CARD* card = GetCurrentViewCard();
        card->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        SendMatrix(card->device, D3DTS_WORLD, instance->nodes[node]->worldMatrix);
        card->device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        const float v[6][6] = {{-1, 0, -1, 0, 1, 0}, {-1, 0, 1, 0, 1, 0}, {1, 0, -1, 0, 1, 0},
                               {1, 0, -1, 0, 1, 0},  {-1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0}};
        card->device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]);
    }
};

// The floor of the shadow test: a coloured square at y = 0 drawn where the
// view draws its lists, then the shadows queued in the view drawn onto it.
class FLOOR_VIEW : public VIEW {
public:
    void RenderLists() override
    {
        MATRIX identity;
        identity.Identity();
        SendMatrix(card->device, D3DTS_WORLD, identity);
        DrawLighting = false;
        material.flags = MATERIAL_TWO_SIDED;
        material.Apply(-1);
        card->device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        struct VERTEX {
            float x, y, z;
            uint32_t colour;
        };
        const VERTEX v[6] = {{-5, 0, -5, colour}, {-5, 0, 5, colour}, {5, 0, -5, colour},
                             {5, 0, -5, colour},  {-5, 0, 5, colour}, {5, 0, 5, colour}};
        card->device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]);
        receiver->DrawReceivedShadows();
    }
    MATERIAL material;
    uint32_t colour = 0;
    INSTANCE* receiver = nullptr;
};

// The floor's two triangles, both facing up.
void FloorTriangles(const VECTOR& centre, float radius, int* count, int* indices, INSTANCE* receiver, int maxIndices)
{
    (void)centre;
    (void)radius;
    (void)receiver;
    (void)maxIndices;
    indices[0] = 0;
    indices[1] = 1;
    *count = 2;
}

class SceneGL : public render_test::GL_SCREEN_TEST<Size> {
protected:
    void SetUp() override
    {
        GL_SCREEN_TEST::SetUp();
        if (!Ready()) return;
        camera.aspect = 1;
        camera.fieldOfView = 1.5707964f;
    }

    void TearDown() override
    {
        if (!card) return;
        CurrentView = nullptr;
        ShadowTriangleQuery = nullptr;
        DrawLighting = true;
        FreeEntities();
        GL_SCREEN_TEST::TearDown();
    }

    void Look(const VECTOR& from, const VECTOR& at)
    {
        camera.transform.vectors.position = from;
        camera.LookAt(at);
    }
    void Frame(VIEW& view, uint32_t clear)
    {
        view.SetRenderTarget(0, 0);
        view.SetCamera(&camera);
        view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
        view.clearColour = COLOUR_ARGB(clear);
    }

    CAMERA camera;
};

// Straight down onto the water: the grid covers the whole picture in the
// water colour (no crest highlight), behind nothing but the clear colour.
TEST_F(SceneGL, WaterSurfaceFillsTheViewInTheWaterColour)
{
    const float size[2] = {16, 16};
    WaterWaveEffect water(VECTOR(0, 0, 0), VECTOR(0, 1, 0), size);
    water.highlightColour[0] = 0.0f;
    Look(VECTOR(0, 60, 0), VECTOR(0, 0, 0));
    VIEW view;
    Frame(view, 0xFF000000);
    view.Begin();
    VIEW::AddViewEffect(&water);
    view.Render();

    EXPECT_TRUE(water.visible);
    const uint32_t colour = COLOUR_ARGB(0.07f, 0.51f, 0.51f, 1.0f).argb;
    for (const auto& probe : {std::pair{32, 32}, std::pair{2, 2}, std::pair{61, 5}, std::pair{8, 60}})
        EXPECT_TRUE(Near(Pixel(probe.first, probe.second), colour)) << probe.first << "," << probe.second;
}

// A 2 × 2 plate 2 above a coloured floor: below the plate the floor is
// multiplied by the silhouette's grey 0xC0; beside it the floor shows as it is.
TEST_F(SceneGL, ShadowDarkensTheReceiverUnderTheCaster)
{
    int plate = EntityArray.Add(1);
    EntityArray[plate] = new PLATE;
    ENTITY* e = EntityArray[plate];
    e->sphereRadius = 1.5f;
    for (int i = 0; i < 8; ++i)
        e->bounds.corners[i] = VECTOR(i & 1 ? 1.0f : -1.0f, i & 2 ? 0.1f : -0.1f, i & 4 ? 1.0f : -1.0f);
    INSTANCE caster;
    caster.AddLOD(plate, 0);
    caster.SetPos(VECTOR(0, 2, 0), 0);
    caster.UpdateMatrices();

    int floorEntity = EntityArray.Add(1);
    EntityArray[floorEntity] = new ENTITY;
    static uint8_t zeros[ENTITY_RECORD_SIZE] = {};
    auto* tree = new SPATIALTREE(BANK_BLOCK{zeros, ENTITY_RECORD_SIZE}, 0);
    for (const VECTOR& v : {VECTOR(-5, 0, -5), VECTOR(-5, 0, 5), VECTOR(5, 0, -5), VECTOR(5, 0, 5)})
        tree->vertices.Push({v.x, v.y, v.z});
    tree->polygons.Push(SPATIAL_POLYGON{{0, 1, 2}, 0, 0, 0});
    tree->polygons.Push(SPATIAL_POLYGON{{3, 2, 1}, 0, 0, 0});
    EntityArray[floorEntity]->tree = tree;
    INSTANCE floor;
    floor.AddLOD(floorEntity, 0);
    floor.flags |= INSTANCE_RECEIVES_SHADOWS;
    floor.UpdateMatrices();
    ShadowTriangleQuery = FloorTriangles;

    caster.SetShadow(0, 50, -1);
    ASSERT_NE(caster.shadow, nullptr);
    caster.PostUpdate(); // the silhouette for this frame

    // From 6 above, the picture spans 12 units: about 5.3 pixels a unit.
    Look(VECTOR(0, 6, 0.5f), VECTOR(0, 0, 0.5f));
    FLOOR_VIEW view;
    view.colour = 0xFF40C0FF;
    view.receiver = &floor;
    Frame(view, 0xFF000000);
    view.Begin();
    view.shadowList.Add(new VIEW_SHADOW{caster.shadow, &caster});
    view.Render();

    const uint32_t shadowed = 0xFF000000u | (0x40 * 0xC0 / 255) << 16 | (0xC0 * 0xC0 / 255) << 8 | 0xC0;
    EXPECT_TRUE(Near(Pixel(32, 32), shadowed));
    EXPECT_TRUE(Near(Pixel(31, 30), shadowed));
    EXPECT_TRUE(Near(Pixel(50, 32), 0xFF40C0FFu)); // 3.4 units to the side
    EXPECT_TRUE(Near(Pixel(14, 32), 0xFF40C0FFu));
}

} // namespace
