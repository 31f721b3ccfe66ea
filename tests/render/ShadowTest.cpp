// Projected shadows: the fit of the caster into the picture, the facing
// test, the camera's placement in both modes, the texture slots a shadow
// takes and gives back, and the receiver pass with a triangle query double.
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/model/Object.h"
#include "render/model/SpatialTree.h"
#include "render/scene/InstanceShadow.h"
#include "render/scene/UserPolygons.h"
#include "InstanceTestSupport.h"

#include <cmath>
#include <vector>

namespace {

using instance_test::Draws;

TEST(ShadowGeometry, FitScalesTheWidestCornerTo95Percent)
{
    struct CASE {
        float fieldOfView, halfX, halfY, nearZ;
        float scaleX, scaleY;
    };
    const float k60 = 1.0f / std::tan(1.0471976f * 0.5f);
    const CASE cases[] = {
        {1.5707964f, 1, 2, 9, 0.95f * 9, 0.95f * 9 / 2},
        {1.0471976f, 1, 1, 4, 0.95f * 4 / k60, 0.95f * 4 / k60},
        {1.5707964f, 0, 1, 5, 1.0f, 0.95f * 5}, // no width: x stays unscaled
    };
    for (const CASE& c : cases) {
        VECTOR corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = VECTOR(i & 1 ? c.halfX : -c.halfX, i & 2 ? c.halfY : -c.halfY, i & 4 ? c.nearZ + 2 : c.nearZ);
        VECTOR2 fit = ShadowFit(corners, c.fieldOfView);
        EXPECT_NEAR(fit.x, c.scaleX, 1e-4f) << c.nearZ;
        EXPECT_NEAR(fit.y, c.scaleY, 1e-4f) << c.nearZ;
    }
}

TEST(ShadowGeometry, OnlyTrianglesFacingTheLightReceive)
{
    struct CASE {
        VECTOR v0, v1, v2;
        bool faces;
    };
    const CASE cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, true},   // normal up
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, false},  // normal down
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true},   // upright: perpendicular to the light
        {{0, 0, 0}, {1, 0.5f, 0}, {0, 0, 1}, false},
    };
    for (const CASE& c : cases) {
        VECTOR n;
        EXPECT_EQ(ShadowFacesLight(c.v0, c.v1, c.v2, n), c.faces) << c.v1.x << c.v2.x;
    }
}

// What the receiver query double was asked and answers.
struct QUERY_DOUBLE {
    std::vector<int> answer;
    int calls = 0;
    VECTOR centre;
    float radius = 0;
    int max = 0;
};
QUERY_DOUBLE Query;

void AnswerQuery(const VECTOR& centre, float radius, int* count, int* indices, INSTANCE* receiver, int maxIndices)
{
    (void)receiver;
    ++Query.calls;
    Query.centre = centre;
    Query.radius = radius;
    Query.max = maxIndices;
    *count = int(Query.answer.size());
    for (size_t i = 0; i < Query.answer.size(); ++i) indices[i] = Query.answer[i];
}

class ShadowTest : public instance_test::SCENE {
protected:
    ShadowTest()
    {
        card->SetShader(0, new VSHADER_DEFAULT(card));
        Query = QUERY_DOUBLE();
        ShadowTriangleQuery = AnswerQuery;
    }

    // A caster probe with a box of half-size (1, 0.5, 2) round its centre
    // (0, 1, 0) and radius 2, placed at position.
    INSTANCE* Caster(const VECTOR& position, uint32_t entityFlags = 0)
    {
        int e = Probe("Caster", {}, entityFlags);
        ENTITY* entity = EntityArray[e];
        entity->centre = VECTOR(0, 1, 0);
        entity->sphereRadius = 2.0f;
        for (int i = 0; i < 8; ++i)
            entity->bounds.corners[i] = VECTOR(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.5f : 0.5f, i & 4 ? 2.0f : -2.0f);
        auto* instance = new INSTANCE;
        instance->AddLOD(e, 0);
        instance->SetPos(position, 0);
        instance->UpdateMatrices();
        kept.push_back(instance);
        return instance;
    }
    // A receiver whose tree holds a triangle facing up at y = 0, one facing
    // down and an upright one.
    INSTANCE* Receiver()
    {
        int e = Probe("Floor");
        static uint8_t zeros[ENTITY_RECORD_SIZE] = {};
        auto* tree = new SPATIALTREE(BANK_BLOCK{zeros, ENTITY_RECORD_SIZE}, 0);
        for (const VECTOR& v : {VECTOR(0, 0, 0), VECTOR(0, 0, 1), VECTOR(1, 0, 0), VECTOR(0, 1, 0)})
            tree->vertices.Push({v.x, v.y, v.z});
        for (const SPATIAL_POLYGON& p : {SPATIAL_POLYGON{{0, 1, 2}, 0, 0, 0}, SPATIAL_POLYGON{{0, 2, 1}, 0, 0, 0},
                                         SPATIAL_POLYGON{{0, 2, 3}, 0, 0, 0}})
            tree->polygons.Push(p);
        EntityArray[e]->tree = tree;
        auto* instance = new INSTANCE;
        instance->AddLOD(e, 0);
        instance->flags |= INSTANCE_RECEIVES_SHADOWS;
        instance->UpdateMatrices();
        kept.push_back(instance);
        return instance;
    }
    ~ShadowTest() override
    {
        for (INSTANCE* instance : kept) delete instance;
        ShadowTriangleQuery = nullptr;
    }

    std::vector<platform::GRAPHICS_CALL> Calls(const std::string& name) const
    {
        std::vector<platform::GRAPHICS_CALL> out;
        for (const auto& call : null.script.calls)
            if (call.name == name) out.push_back(call);
        return out;
    }

    VIDEO_CARD* card = null.card;
    std::vector<INSTANCE*> kept;
};

TEST_F(ShadowTest, RenderAimsFromAboveAndFitsTheCaster)
{
    INSTANCE* caster = Caster(VECTOR(3, 0, 4), ENTITY_UNLIT);
    caster->flags |= INSTANCE_UNLIT;
    caster->SetShadow(0, 50, -1);
    INSTANCE_SHADOW* shadow = caster->shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->fixedMode);
    Draws().clear();
    shadow->Render(caster);

    // Ten above the centre, which sits one unit further along z.
    const TRANSFORM_VECTORS& v = shadow->camera.transform.vectors;
    EXPECT_NEAR(v.position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(v.position.y, 11.0f, 1e-5f);
    EXPECT_NEAR(v.position.z, 5.0f, 1e-5f);
    EXPECT_NEAR(v.rotation.x, 1.5707964f, 1e-5f); // straight down
    // The box's top corners at depth 9.5 are the widest: half-widths 1 and 2
    // (x and z) over the field of view's k.
    float k = 1.0f / std::tan(shadow->camera.fieldOfView * 0.5f);
    EXPECT_NEAR(shadow->camera.viewScale.x, 0.95f / (1.0f * k / 9.5f), 1e-3f);
    EXPECT_NEAR(shadow->camera.viewScale.y, 0.95f / (2.0f * k / 9.5f), 1e-3f);

    // The caster drew lit in the shadow pass, which is over again.
    ASSERT_FALSE(Draws().empty());
    EXPECT_TRUE(Draws().back().lighting);
    EXPECT_FALSE(ShadowPass);
    EXPECT_NE(caster->flags & INSTANCE_UNLIT, 0u);
    EXPECT_EQ(CurrentView, nullptr);

    // The caster's centre lands in the middle of the texture.
    VECTOR centre(3, 1, 5), t;
    shadow->textureMatrix.Transform(t, centre);
    EXPECT_NEAR(t.x / t.w, 0.5f, 1e-4f);
    EXPECT_NEAR(t.y / t.w, 0.5f, 1e-4f);
}

TEST_F(ShadowTest, FixedModeAimsOnlyAndZoomsOnTheBoundingSphere)
{
    INSTANCE* caster = Caster(VECTOR(0, 0, 0));
    int before = card->TextureArray.count;
    caster->SetShadow(0, 50, 7);
    INSTANCE_SHADOW* shadow = caster->shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->fixedMode);
    EXPECT_EQ(shadow->textureSlot, 7);
    EXPECT_EQ(card->TextureArray.count, before); // nothing made
    MATERIAL* material = MaterialArray[shadow->receiverList->material];
    ASSERT_EQ(material->stages.count, 1);
    EXPECT_EQ(material->stages[0]->texture, 7);

    Draws().clear();
    shadow->Render(caster);
    EXPECT_TRUE(Draws().empty());
    float k = 1.0f / std::tan(shadow->camera.fieldOfView * 0.5f);
    // The node's origin is 11 below the camera.
    EXPECT_NEAR(shadow->camera.viewScale.x, 0.95f / (k * 2.0f / 11.0f), 1e-3f);
    EXPECT_NEAR(shadow->camera.viewScale.y, shadow->camera.viewScale.x, 1e-6f);
}

TEST_F(ShadowTest, ATargetPerCardAndOnlyTheSlotsAddedGoBack)
{
    INSTANCE_SHADOW shadow;
    ASSERT_TRUE(shadow.Init(-1));
    int slot = shadow.textureSlot;
    ASSERT_GE(slot, 0);
    ASSERT_NE(card->TextureArray[slot], nullptr);
    EXPECT_NE(card->TextureArray[slot]->flags & TEXTURE_FLAG_CLAMP, 0u);
    EXPECT_EQ(card->TextureArray[slot]->width, RenderTargetSize);
    EXPECT_EQ(MaterialArray[shadow.receiverList->material]->stages[0]->texture, slot);

    // With a second card, a target that cannot be made on the first card
    // refuses the shadow before the second card gets a slot; the slot
    // number given back there belongs to someone else.
    null.script.adapters.push_back(platform::NULL_ADAPTER());
    auto* second = new VIDEO_CARD(1);
    render_test::CreateBareDevice(second);
    second->ReadRenderState();
    VideoCards[1] = second;
    null.script.fail = [](const platform::GRAPHICS_CALL& call) -> HRESULT {
        return call.name == "CreateTexture" ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    };
    auto* refused = new INSTANCE_SHADOW;
    EXPECT_FALSE(refused->Init(-1));
    null.script.fail = nullptr;
    int taken = refused->textureSlot;
    while (second->TextureArray.count <= taken) {
        int slot = second->TextureArray.Add(1);
        if (!second->TextureArray[slot]) second->TextureArray[slot] = new TEXTURE_SCREEN;
    }
    if (!second->TextureArray[taken]) second->TextureArray[taken] = new TEXTURE_SCREEN;
    delete refused;
    EXPECT_EQ(card->TextureArray[taken], nullptr);
    EXPECT_NE(second->TextureArray[taken], nullptr);

    VideoCards[1] = nullptr;
    delete second;
}

TEST_F(ShadowTest, ReceiversGetTheFacingTrianglesLiftedOffTheirSurface)
{
    INSTANCE* caster = Caster(VECTOR(0, 2, 0));
    caster->SetShadow(0, 50, -1);
    INSTANCE* floor = Receiver();
    Query.answer = {0, 1, 2, 99}; // up, down, upright, no such polygon
    view.camera->viewMatrix.Identity();
    CurrentView = &view;
    card->device->BeginScene();
    null.script.Clear();
    caster->shadow->DrawOnReceiver(caster, floor);

    EXPECT_EQ(Query.calls, 1);
    EXPECT_FLOAT_EQ(Query.centre.y, 2.0f);
    EXPECT_EQ(Query.radius, 10.0f);
    EXPECT_EQ(Query.max, 1024);
    auto draws = Calls("DrawPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].c, 2u);
    // The screen is multiplied by the texture, projected from camera space.
    bool multiplies = false, projected = false;
    for (const auto& call : null.script.calls) {
        if (call.name == "SetRenderState" && call.a == D3DRS_DESTBLEND) multiplies |= call.b == D3DBLEND_SRCCOLOR;
        if (call.name == "SetTextureStageState" && call.b == D3DTSS_TEXCOORDINDEX && call.a == 0)
            projected |= call.c == D3DTSS_TCI_CAMERASPACEPOSITION;
    }
    EXPECT_TRUE(multiplies);
    EXPECT_TRUE(projected);
    // The states are put back afterwards.
    EXPECT_NE(card->cache.renderStates[D3DRS_DESTBLEND], uint32_t(D3DBLEND_SRCCOLOR));

    // The first triangle, lifted 0.007 along its normal; the list is empty again.
    EXPECT_EQ(caster->shadow->receiverList->GetVertexCount(), 0);
    VERTEX_BUFFER* buffer = card->VBufferArray[caster->shadow->receiverList->bufferSlot];
    uint8_t* vertices = nullptr;
    buffer->Lock(&vertices, nullptr);
    EXPECT_NEAR(buffer->GetPosition(0).y, 0.007f, 1e-6f);
    EXPECT_NEAR(buffer->GetPosition(4).z, 0.007f, 1e-6f); // the upright one, lifted along +z
    buffer->Unlock();

    // No triangles: nothing drawn.
    Query.answer.clear();
    null.script.Clear();
    caster->shadow->DrawOnReceiver(caster, floor);
    EXPECT_EQ(Calls("DrawPrimitive").size(), 0u);
}

TEST_F(ShadowTest, TheReceiverPassFiltersReceiversAndCasters)
{
    INSTANCE* caster = Caster(VECTOR(0, 2, 0));
    caster->SetShadow(0, 50, -1);
    caster->flags |= INSTANCE_RECEIVES_SHADOWS;
    INSTANCE* floor = Receiver();
    Query.answer = {0};
    CurrentView = &view;
    card->device->BeginScene();
    view.shadowList.Add(new VIEW_SHADOW{caster->shadow, caster});

    caster->DrawReceivedShadows(); // a caster never receives its own shadow
    EXPECT_EQ(Query.calls, 0);
    floor->flags &= ~INSTANCE_RECEIVES_SHADOWS;
    floor->DrawReceivedShadows();
    EXPECT_EQ(Query.calls, 0);
    floor->flags |= INSTANCE_RECEIVES_SHADOWS;
    ShadowPass = true;
    floor->DrawReceivedShadows();
    EXPECT_EQ(Query.calls, 0);
    ShadowPass = false;
    floor->DrawReceivedShadows();
    EXPECT_EQ(Query.calls, 1);
    view.shadowList.Clear();
}

} // namespace
