// Primitive lists over the null device: filing order, the layer depths, the
// limits, the passes' draw calls and the state they leave behind.
#include "core/Memory.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Logged;
void KeepLog(const char* text) { Logged.push_back(text); }

class PrimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16};
        a.textureFormats = {D3DFMT_A8R8G8B8};
        Direct3D = platform::CreateNullDirect3D(&script);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        render_test::CreateBareDevice(card);
        if (HasFatalFailure()) return;
        card->caps.maxPointSize = 64.0f;
        card->ReadRenderState();
        card->device->BeginScene(); // as the view's Begin does
        PrimBuffer.Init();
        view.card = card;
        CurrentView = &view;
        Logged.clear();
        SetLogSink(KeepLog);
        script.Clear();
    }

    void TearDown() override
    {
        SetLogSink(nullptr);
        CurrentView = nullptr;
        PrimBuffer.Free();
        card->device->EndScene();
        delete card;
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
    }

    // A submitted primitive of kind with n elements.
    PRIM* Add(int kind, int n, int layer = 0, int slot = 0, int row = 0, int image = 0, int blend = 0)
    {
        PRIM* p = PRIM::SetVertex(kind, n);
        p->SetLayer(layer);
        p->SetTexture(slot, row, image, blend);
        PRIM::Submit(p);
        return p;
    }

    std::vector<PRIM*> List(int layer, int kind)
    {
        std::vector<PRIM*> out;
        for (PRIM* p = view.primitives.Head(layer, kind); p; p = p->next) out.push_back(p);
        return out;
    }

    // The draw calls in order, as "type:count".
    std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        for (const platform::GRAPHICS_CALL& call : script.calls)
            if (call.name == "DrawPrimitiveUP" || call.name == "DrawIndexedPrimitiveUP")
                out.push_back(std::to_string(call.a) + ":" + std::to_string(call.b));
        return out;
    }

    DWORD DeviceState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        card->device->GetRenderState(state, &value);
        return value;
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    VIEW view;
    CAMERA camera;
};

// ---- filing -------------------------------------------------------------------

TEST_F(PrimTest, FilingOrderOfEachFamily)
{
    struct SUBMISSION { int slot, row, image, blend; };
    struct CASE {
        const char* what;
        int kind;
        std::vector<SUBMISSION> submitted;
        std::vector<int> filed; // submission indices, head first
    };
    const CASE cases[] = {
        {"untextured: additive first, newest first within each", PRIM_TRIANGLES_2D,
         {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 2}}, {3, 1, 2, 0}},
        {"untextured 3D the same", PRIM_LINES_3D, {{0, 0, 0, 0}, {0, 0, 0, 1}}, {1, 0}},
        {"textured: slot ascending whatever the order", PRIM_TEXTURED_2D,
         {{5, 0, 0, 0}, {2, 0, 0, 0}, {9, 0, 0, 0}}, {1, 0, 2}},
        {"textured: equal keys newest first", PRIM_TEXTURED_3D, {{4, 0, 0, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}}, {2, 1, 0}},
        {"textured: row, then image, additive just before normal", PRIM_POINT_SPRITES,
         {{3, 1, 0, 0}, {3, 0, 2, 0}, {3, 0, 1, 0}, {3, 0, 1, 1}}, {3, 2, 1, 0}},
        {"textured: negative slot and row sort below", PRIM_CAMERA_TEXTURED,
         {{0, 0, 0, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}}, {1, 2, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        view.primitives.Clear();
        std::vector<PRIM*> made;
        for (const SUBMISSION& s : c.submitted) made.push_back(Add(c.kind, 1, 3, s.slot, s.row, s.image, s.blend));
        int layer = c.kind <= PRIM_TEXTURED_2D ? 3 : 0;
        std::vector<PRIM*> expected;
        for (int i : c.filed) expected.push_back(made[i]);
        EXPECT_EQ(List(layer, c.kind), expected);
    }
}

TEST_F(PrimTest, ThreeDKindsAreFiledInLayerZeroAndTheirLayerLeavesTheDepthAlone)
{
    PRIM* p = Add(PRIM_TRIANGLES_3D, 1, 5);
    EXPECT_EQ(p->layer, 0);
    EXPECT_EQ(List(0, PRIM_TRIANGLES_3D), std::vector<PRIM*>{p});
    EXPECT_TRUE(List(5, PRIM_TRIANGLES_3D).empty());
}

TEST_F(PrimTest, LayerDepthsAndTheDepthThe2DSettersWrite)
{
    struct { int layer; float depth; } cases[] = {{0, 0.0f}, {1, 0.00001f}, {15, 0.00015f}, {16, 0.99991f}, {23, 0.99998f}};
    for (auto c : cases) EXPECT_FLOAT_EQ(PrimBuffer.LayerDepth(c.layer), c.depth) << c.layer;

    PRIM* first = PRIM::SetVertex(PRIM_TRIANGLES_2D, 1);
    first->SetLayer(16);
    PRIM* second = PRIM::SetVertex(PRIM_TRIANGLES_2D, 1);
    // No SetLayer yet: the depth of the layer selected last, by any primitive.
    second->SetVertex2D(0, VECTOR2(1, 2), COLOUR_ARGB(0xFF00FF00u));
    const PRIM_VERTEX* v = reinterpret_cast<const PRIM_VERTEX*>(second->vertices);
    EXPECT_FLOAT_EQ(v->z, PrimBuffer.LayerDepth(16));
    EXPECT_EQ(v->colour, 0xFF00FF00u);
}

TEST_F(PrimTest, SettersWriteOnlyTheirKindsAndOnlyWithinThePrimitive)
{
    PRIM* p = PRIM::SetVertex(PRIM_TEXTURED_3D, 1);
    std::memset(p->vertices, 0xAB, size_t(p->byteSize));
    p->SetVertex3D(0, VECTOR(1, 2, 3), COLOUR_ARGB(0u));
    p->SetPointSprite(0, VECTOR(1, 2, 3), COLOUR_ARGB(0u), 1.0f);
    EXPECT_EQ(p->vertices[0], 0xAB);

    // Vertex 3 of a one-triangle primitive would be the next primitive's.
    PRIM* next = PRIM::SetVertex(PRIM_TEXTURED_3D, 1);
    std::memset(next->vertices, 0xCD, size_t(next->byteSize));
    p->SetVertex3DTex(3, VECTOR(1, 2, 3), COLOUR_ARGB(0u), VECTOR2(0, 0));
    p->SetVertex3DTex(-1, VECTOR(1, 2, 3), COLOUR_ARGB(0u), VECTOR2(0, 0));
    EXPECT_EQ(next->vertices[0], 0xCD);
    p->SetVertex3DTex(2, VECTOR(1, 2, 3), COLOUR_ARGB(0x11223344u), VECTOR2(0.5f, 0.25f));
    const PRIM_VERTEX_TEX* v = reinterpret_cast<const PRIM_VERTEX_TEX*>(p->vertices) + 2;
    EXPECT_EQ(v->colour, 0x11223344u);
    EXPECT_FLOAT_EQ(v->v, 0.25f);
}

TEST_F(PrimTest, AllocationSizesAndFlags)
{
    struct { int kind, n, vertices, bytes; } cases[] = {
        {0, 3, 6, 96}, {1, 2, 6, 96}, {2, 1, 3, 72}, {3, 4, 8, 128}, {6, 5, 5, 100}, {7, 3, 5, 120}, {11, 2, 2, 40},
    };
    for (auto c : cases) {
        PRIM* p = PRIM::SetVertex(c.kind, c.n);
        EXPECT_EQ(p->vertexCount, c.vertices) << c.kind;
        EXPECT_EQ(p->byteSize, c.bytes) << c.kind;
    }
    int used = PrimBuffer.Used();
    EXPECT_EQ(used, 96 + 96 + 72 + 128 + 100 + 120 + 40);

    // Reused records: bits 20-31 of the flags and the additive bit start clear.
    view.primitives.Clear();
    PRIM* p = PRIM::SetVertex(PRIM_TEXTURED_2D, 1);
    p->renderFlags = 0xFFFFFFFFu;
    p->SetTexture(7, 0, 0, 2);
    PRIM::Submit(p);
    EXPECT_TRUE(p->IsAdditive());
    view.primitives.Clear();
    PRIM* again = PRIM::SetVertex(PRIM_TEXTURED_2D, 1);
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->renderFlags, 0x000FFFFFu | PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE);
    EXPECT_FALSE(again->IsAdditive());
    EXPECT_EQ(again->TextureSlot(), 7); // the caller sets it again
    EXPECT_EQ(again->blend, 0);
}

TEST_F(PrimTest, TextureWordFields)
{
    PRIM* p = PRIM::SetVertex(PRIM_TEXTURED_2D, 1);
    p->SetTexture(-2, -3, -4, 0);
    EXPECT_EQ(p->TextureSlot(), -2);
    EXPECT_EQ(p->ImageRow(), -3);
    EXPECT_EQ(p->ImageIndex(), -4);
    p->SetTexture(300, 127, 63, 0);
    EXPECT_EQ(p->TextureSlot(), 300);
    EXPECT_EQ(p->ImageRow(), 127);
    EXPECT_EQ(p->ImageIndex(), 63);
    EXPECT_EQ(p->SortKey(), 300 * 65536 + 127 * 256 + 63 * 2);
}

// ---- limits -------------------------------------------------------------------

TEST_F(PrimTest, TheRecordAfterTheLastIsRefusedAndNeverFiled)
{
    for (int i = 0; i < PRIM_RECORDS; ++i) Add(PRIM_TRIANGLES_2D, 1);
    PRIM* extra = Add(PRIM_TRIANGLES_2D, 1);
    EXPECT_TRUE(view.primitives.IsScratch(extra));
    EXPECT_EQ(extra->vertexCount, 0);
    extra->SetVertex2D(0, VECTOR2(0, 0), COLOUR_ARGB(0u)); // writes nothing
    Add(PRIM_TRIANGLES_2D, 1);
    EXPECT_EQ(view.primitives.Count(), PRIM_RECORDS);
    EXPECT_EQ(List(0, PRIM_TRIANGLES_2D).size(), size_t(PRIM_RECORDS));
    EXPECT_EQ(Logged.size(), 1u); // once
}

TEST_F(PrimTest, VertexBlockAndPrimitiveSizeLimits)
{
    // An indexed kind beyond 8192 vertices; a non-indexed one may be larger.
    EXPECT_TRUE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_TRIANGLES_3D, 2731)));
    EXPECT_FALSE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_TRIANGLES_3D, 2730)));
    EXPECT_FALSE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_TRIANGLES_2D, 3000)));
    EXPECT_TRUE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_TRIANGLES_2D, -1)));
    EXPECT_TRUE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_TRIANGLES_2D, 0x7FFFFFFF)));

    // Fill the block exactly, then one byte more is refused.
    view.primitives.Clear();
    PrimBuffer.Flip();
    int points = PRIM_BLOCK_SIZE / 20;
    PRIM* big = PRIM::SetVertex(PRIM_POINT_SPRITES, points);
    ASSERT_FALSE(view.primitives.IsScratch(big));
    int left = PRIM_BLOCK_SIZE - PrimBuffer.Used();
    EXPECT_EQ(left, PRIM_BLOCK_SIZE % 20);
    EXPECT_TRUE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_LINES_2D, 1)));
    // Flip gives the whole other block back.
    PrimBuffer.Flip();
    EXPECT_FALSE(view.primitives.IsScratch(PRIM::SetVertex(PRIM_LINES_2D, 1)));
}

TEST_F(PrimTest, KindAndLayerBounds)
{
    EXPECT_EQ(Fatal([] { PRIM::SetVertex(12, 1); }), "PRIM_LIST::Alloc, Invalid primitive kind 12");
    EXPECT_EQ(Fatal([] { PRIM::SetVertex(-1, 1); }), "PRIM_LIST::Alloc, Invalid primitive kind -1");
    PRIM* p = PRIM::SetVertex(PRIM_TRIANGLES_2D, 1);
    p->kind = 40;
    EXPECT_EQ(Fatal([&] { PRIM::Submit(p); }), "PRIM_LIST::Insert, Invalid primitive kind 40");

    float depth = PrimBuffer.currentLayerDepth;
    for (int layer : {24, -1}) {
        PRIM* q = PRIM::SetVertex(PRIM_TEXTURED_2D, 1);
        q->SetLayer(layer);
        EXPECT_EQ(PrimBuffer.currentLayerDepth, depth);
        PRIM::Submit(q);
    }
    for (int layer = 0; layer < PRIM_LAYERS; ++layer) EXPECT_TRUE(List(layer, PRIM_TEXTURED_2D).empty());
}

TEST_F(PrimTest, NoCurrentViewIsFatal)
{
    CurrentView = nullptr;
    EXPECT_EQ(Fatal([] { PRIM::SetVertex(1, 1); }), "PRIM::SetVertex, View not set up");
    EXPECT_EQ(Fatal([] { PRIM::Submit(nullptr); }), "PRIM::SetVertex, View not set up");
}

// ---- passes -------------------------------------------------------------------

TEST_F(PrimTest, TwoDPassDrawsLayersBackToFrontWithLinesAsLineLists)
{
    Add(PRIM_TRIANGLES_2D, 1, 0);
    Add(PRIM_TRIANGLES_2D, 2, 23);
    Add(PRIM_LINES_2D, 3, 5);
    Add(PRIM_TRIANGLES_2D, 4, 5);
    Add(PRIM_TRIANGLES_3D, 5); // no camera: not drawn, and not by the 2D pass
    view.primitives.Render3D(card);
    view.primitives.Render2D(card);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"4:2", "4:4", "2:3", "4:1"}));
}

TEST_F(PrimTest, TwoDTrianglesChangeBlendingOncePerRunOfAdditiveBit)
{
    Add(PRIM_TRIANGLES_2D, 1, 2, 0, 0, 0, 0);
    Add(PRIM_TRIANGLES_2D, 2, 2, 0, 0, 0, 0);
    Add(PRIM_TRIANGLES_2D, 3, 2, 0, 0, 0, 1);
    Add(PRIM_TRIANGLES_2D, 4, 2, 0, 0, 0, 1);
    card->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    script.Clear();
    view.primitives.Render2D(card);
    // Additive first (drawn before the normal ones), one switch to ONE and
    // one back.
    std::vector<std::string> order;
    for (const platform::GRAPHICS_CALL& call : script.calls) {
        if (call.name == "SetRenderState" && call.a == D3DRS_DESTBLEND) order.push_back("dest" + std::to_string(call.b));
        if (call.name == "DrawPrimitiveUP") order.push_back("draw" + std::to_string(call.b));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"dest2", "draw4", "draw3", "dest6", "draw2", "draw1"}));
}

TEST_F(PrimTest, ThreeDPassNeedsACameraAndSkipsDegeneratePrimitives)
{
    Add(PRIM_LINES_3D, 2);
    Add(PRIM_TRIANGLES_3D, 1);
    PRIM* empty = Add(PRIM_TRIANGLES_3D, 0);
    (void)empty;
    Add(PRIM_CAMERA_LINES, 1);     // filed, never drawn
    Add(PRIM_CAMERA_TRIANGLES, 1); // filed, never drawn
    view.primitives.Render3D(card);
    EXPECT_TRUE(Draws().empty());

    view.camera = &camera;
    script.Clear();
    view.primitives.Render3D(card);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"2:2", "4:1"}));
}

TEST_F(PrimTest, PointSpriteStatesFollowTheCamera)
{
    view.camera = &camera;
    camera.fieldOfView = 0.5f;
    Add(PRIM_POINT_SPRITES, 3, 0, 1);
    float one = 1.0f;
    DWORD oneBits;
    std::memcpy(&oneBits, &one, 4);
    card->SetRenderState(D3DRS_POINTSIZE_MAX, oneBits);
    script.Clear();
    view.primitives.Render3D(card);
    // The states the pass set for the sprites, as the device saw them.
    // The first of each is the pass's own; the pop puts the old values back.
    float scaleA = 0, maxSize = 0;
    for (auto it = script.calls.rbegin(); it != script.calls.rend(); ++it) {
        if (it->name != "SetRenderState") continue;
        if (it->a == D3DRS_POINTSCALE_A) std::memcpy(&scaleA, &it->b, 4);
        if (it->a == D3DRS_POINTSIZE_MAX) std::memcpy(&maxSize, &it->b, 4);
    }
    float expected = 2.0f * std::tan(0.5f);
    EXPECT_FLOAT_EQ(scaleA, expected * expected);
    EXPECT_FLOAT_EQ(maxSize, 64.0f);
    // Restored afterwards.
    EXPECT_EQ(DeviceState(D3DRS_POINTSPRITEENABLE), 0u);
}

TEST_F(PrimTest, PassesLeaveRenderStatesAsTheyFoundThemAndTheCacheTrue)
{
    view.camera = &camera;
    Add(PRIM_TRIANGLES_3D, 1, 0, 0, 0, 0, 1);
    Add(PRIM_TRIANGLES_2D, 1, 4, 0, 0, 0, 1);
    card->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    card->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    card->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    card->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
    view.primitives.PrepareStages(card);
    view.primitives.Render3D(card);
    view.primitives.Render2D(card);

    EXPECT_EQ(DeviceState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(card->cache.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CW));
    // The stage states the passes write stay on the device, and the cache
    // no longer claims the old values.
    DWORD value = 0;
    card->device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    card->device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(card->cache.stageStates[0 * STAGE_STATE_COUNT + D3DTSS_ADDRESSU], RENDER_STATE_UNKNOWN);
    EXPECT_EQ(card->cache.stageStates[1 * STAGE_STATE_COUNT + D3DTSS_COLOROP], RENDER_STATE_UNKNOWN);
    EXPECT_EQ(card->cache.stageStates[2 * STAGE_STATE_COUNT + D3DTSS_COLOROP], DWORD(D3DTOP_ADD));

    // So the next write of the old value through the cache reaches the device.
    card->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    card->device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
    EXPECT_EQ(card->stackDepth, 0);
}

TEST_F(PrimTest, TriangleKindsTakeTheirTexturesAddressingPointsOnlyTheTexture)
{
    view.camera = &camera;
    card->presentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    int slot = card->TextureArray.Add(1);
    TEXTURE_RECORD target;
    target.flags = TEXTURE_FLAG_RENDER_TARGET | TEXTURE_FLAG_CLAMP;
    target.width = target.height = 16;
    ASSERT_TRUE(card->CreateTexture(slot, &target, false));
    struct CASE {
        int kind;
        DWORD addressing; // stage 0 after the pass
    };
    const CASE cases[] = {
        {PRIM_TEXTURED_3D, D3DTADDRESS_CLAMP},
        {PRIM_TEXTURED_STRIP, D3DTADDRESS_CLAMP},
        {PRIM_CAMERA_TEXTURED, D3DTADDRESS_CLAMP},
        {PRIM_POINT_SPRITES, D3DTADDRESS_WRAP},
        {PRIM_CAMERA_POINTS, D3DTADDRESS_WRAP},
    };
    for (const CASE& c : cases) {
        view.primitives.Clear();
        Add(c.kind, 1, 0, slot);
        script.Clear();
        view.primitives.Render3D(card);
        EXPECT_EQ(Draws().size(), 1u) << c.kind;
        DWORD value = 0;
        card->device->GetTextureStageState(0, D3DTSS_ADDRESSV, &value);
        EXPECT_EQ(value, c.addressing) << c.kind;
    }
}

TEST_F(PrimTest, TexturedPrimitivesWithoutATextureDrawNothing)
{
    view.camera = &camera;
    Add(PRIM_TEXTURED_2D, 1, 0, -1);
    Add(PRIM_TEXTURED_2D, 1, 0, 999);
    Add(PRIM_TEXTURED_3D, 1, 0, -5);
    Add(PRIM_POINT_SPRITES, 1, 0, 500);
    Add(PRIM_CAMERA_POINTS, 1, 0, -1);
    view.primitives.Render3D(card);
    view.primitives.Render2D(card);
    EXPECT_TRUE(Draws().empty());
}

} // namespace
