// User polygon lists: vertex formats, the write-pointer cycle, the capacity
// checks of each kind, what each kind sends to the null device, and the
// slots a list gives back.
#include "core/AppWindow.h"
#include "render/Material.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/scene/UserPolygons.h"
#include "RenderTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace render_test;

// The flags add up to the stride. Bits 8 and 16 give one or two texture sets of 8 bytes, and bits
// 4, 2, 1 and 32 give position (12), normal (12), diffuse (4) and point size (4). For example, 22
// is 16 + 4 + 2, so 16 + 12 + 12 = 40 bytes. 0x18 sets both texture bits and still yields 8.
TEST(UplFormat, FlagsGiveStrideAndVertexFormat)
{
    struct CASE {
        uint32_t flags;
        int stride;
        uint32_t fvf;
    };
    const CASE cases[] = {
        {12, 20, D3DFVF_XYZ | D3DFVF_TEX1},                                   // shadow receivers
        {13, 24, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1},                  // particle trails
        {15, 36, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},  // water
        {22, 40, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2},                   // height maps
        {37, 20, D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE},                 // point sprites
        {0x18, 8, D3DFVF_TEX1},                                               // one set wins over two
        {0, 0, 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(UplStride(c.flags), c.stride) << c.flags;
        EXPECT_EQ(UplVertexFormat(c.flags), c.fvf) << c.flags;
    }
}

// Runs each list against a null device whose script records the calls it receives, so tests judge
// drawing by reading that record. The card and view are installed through globals, which the lists
// reach without being handed them.
class UserPolygonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card->SetShader(0, new VSHADER_DEFAULT(card));
        view.card = card;
        CurrentView = &view;
        CurrentViewCard = card;
        card->device->BeginScene();
        // Comes last so that the calls made by the set-up itself are not counted by a test.
        nullCard.script.Clear();
    }
    // These globals outlive the fixture: CurrentView would be left pointing at a destroyed member,
    // and a test that switches list drawing off would silence the tests after it.
    void TearDown() override
    {
        CurrentView = nullptr;
        CurrentViewCard = nullptr;
        ShowUserPolygonLists = true;
    }

    // Returns copies in recorded order, so back() is the last call of that name and the result
    // stays usable after the script is cleared.
    std::vector<platform::GRAPHICS_CALL> Calls(const std::string& name) const
    {
        std::vector<platform::GRAPHICS_CALL> out;
        for (const auto& call : nullCard.script.calls)
            if (call.name == name) out.push_back(call);
        return out;
    }

    // Writes n receiver vertices (flags 12) through the write pointer.
    static void WriteVertices(UPL& list, int n)
    {
        // Starts at the current write pointer, so a second call appends. Five floats make 20
        // bytes, which fits flags 12 and also flags 37, whose size and colour fall on the last two
        // floats. A list of any other stride would end up with a wrong count.
        float* out = reinterpret_cast<float*>(list.GetVertexWritePointer());
        for (int i = 0; i < n; ++i, out += 5) {
            out[0] = float(i % 3);
            out[1] = float(i % 2);
            out[2] = 1.0f;
            out[3] = out[4] = 0.0f;
        }
        // The list derives its vertex count from this pointer; without handing it back the
        // vertices written would not be counted.
        list.SetWritePointer(reinterpret_cast<uint8_t*>(out));
    }
    static void WriteIndices(UPL_INDEXED& list, std::vector<uint16_t> indices)
    {
        uint16_t* out = list.GetIndexWritePointer();
        for (uint16_t i : indices) *out++ = i;
        list.SetIndexWritePointer(out);
    }

    // Must stay declared before card, which is initialised from it.
    NULL_CARD nullCard;
    VIDEO_CARD* card = nullCard.card;
    VIEW view;
};

TEST_F(UserPolygonsTest, WritePointerCycle)
{
    UPL_NON_INDEXED list(12, 6);
    EXPECT_EQ(list.vertexBase, nullptr); // nothing locked before the first write pointer
    VERTEX_BUFFER* buffer = card->VBufferArray[list.bufferSlot];
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetCapacity(), 6);

    uint8_t* base = list.GetVertexWritePointer();
    EXPECT_TRUE(buffer->verticesLocked);
    EXPECT_EQ(base, list.vertexBase);
    WriteVertices(list, 3);
    EXPECT_EQ(list.GetVertexCount(), 3);
    EXPECT_EQ(list.GetVertexWritePointer(), base + 3 * 20);
    // A partial vertex does not count.
    list.SetWritePointer(base + 2 * 20 + 7);
    // 47 bytes divided by the stride of 20 leaves 2 whole vertices.
    EXPECT_EQ(list.GetVertexCount(), 2);
    list.SetWritePointer(base);
    EXPECT_EQ(list.GetVertexCount(), 0);

    // The range is half open: with six vertices of 20 bytes, offsets 0 to 119 are inside and 120
    // is not.
    EXPECT_TRUE(list.IsInBuffer(base));
    EXPECT_TRUE(list.IsInBuffer(base + 6 * 20 - 1));
    EXPECT_FALSE(list.IsInBuffer(base + 6 * 20));
    EXPECT_FALSE(list.IsInBuffer(base - 1));

    // Drawing unlocks and keeps the count; Clear keeps the lock state and
    // empties the count; the next write pointer locks again.
    WriteVertices(list, 3);
    list.Draw();
    EXPECT_FALSE(buffer->verticesLocked);
    EXPECT_EQ(list.GetVertexCount(), 3);
    list.Clear();
    EXPECT_EQ(list.GetVertexCount(), 0);
    // Compared with the list's present vertexBase and not with base, which was obtained under the
    // earlier lock.
    EXPECT_EQ(list.GetVertexWritePointer(), list.vertexBase);
    EXPECT_TRUE(buffer->verticesLocked);

    UPL_INDEXED indexed(12, 4, 6);
    uint16_t* indexBase = indexed.GetIndexWritePointer();
    EXPECT_TRUE(card->VBufferArray[indexed.bufferSlot]->indicesLocked);
    WriteIndices(indexed, {0, 1, 2});
    EXPECT_EQ(indexed.GetIndexCount(), 3);
    EXPECT_EQ(indexed.GetIndexWritePointer(), indexBase + 3);
    WriteVertices(indexed, 2);
    indexed.Clear();
    EXPECT_EQ(indexed.GetIndexCount(), 0);
    EXPECT_EQ(indexed.GetVertexCount(), 0);
}

TEST_F(UserPolygonsTest, CapacityChecksOfEachKind)
{
    UPL_NON_INDEXED plain(12, 3);
    UPL_SPRITES sprites(37, 3);
    UPL_INDEXED indexed(12, 4, 6);
    // The capacity checks take a count to add and a position to add it to, so each buffer's start
    // is needed to build positions inside it.
    uint8_t* plainBase = plain.GetVertexBase();
    uint8_t* spriteBase = sprites.GetVertexBase();
    uint8_t* indexedBase = indexed.GetVertexBase();
    uint16_t* indexBase = indexed.GetIndexWritePointer();
    const std::string ok = "(nothing thrown)";
    const std::string plainFull = "UPL_NON_INDEXED::CheckOverflow, Too many vertices\n";
    const std::string spritesFull = "UPL_SPRITES::CheckOverflow, Too many vertices\n";
    const std::string verticesFull = "UPL_INDEXED::CheckOverflow, Too many vertices\n";
    const std::string indicesFull = "UPL_INDEXED::CheckOverflow, Too many indices\n";

    // The non-indexed kinds stay strictly below their capacity.
    EXPECT_EQ(Fatal([&] { plain.CheckOverflow(0, plainBase + 2 * 20); }), ok);
    // The position already stands at vertex 3, so even adding none gives 3, which is not below the
    // capacity of 3.
    EXPECT_EQ(Fatal([&] { plain.CheckOverflow(0, plainBase + 3 * 20); }), plainFull);
    EXPECT_EQ(Fatal([&] { plain.CheckOverflow(3, plainBase); }), plainFull);
    EXPECT_EQ(Fatal([&] { sprites.CheckOverflow(2, spriteBase); }), ok);
    // Position and count are summed: 2 + 1 reaches 3, although neither does so alone.
    EXPECT_EQ(Fatal([&] { sprites.CheckOverflow(1, spriteBase + 2 * 20); }), spritesFull);
    // The indexed kinds may reach theirs, and skip a null pointer.
    EXPECT_EQ(Fatal([&] { indexed.CheckOverflow(4, indexedBase, 6, indexBase); }), ok);
    // 4 vertices in place plus 1 makes 5, over the capacity of 4.
    EXPECT_EQ(Fatal([&] { indexed.CheckOverflow(1, indexedBase + 4 * 20, 0, nullptr); }), verticesFull);
    EXPECT_EQ(Fatal([&] { indexed.CheckOverflow(0, nullptr, 7, indexBase); }), indicesFull);
    // The null vertex pointer makes the count of 99 irrelevant, and 5 + 1 indices exactly fill the
    // 6 available.
    EXPECT_EQ(Fatal([&] { indexed.CheckOverflow(99, nullptr, 1, indexBase + 5); }), ok);

    // Asking these kinds for an index count is fatal instead of giving zero, so code handling
    // mixed lists has to know the kind first.
    EXPECT_EQ(Fatal([&] { plain.GetIndexCount(); }), "Indices not handling by UPL_NON_INDEXED");
    EXPECT_EQ(Fatal([&] { sprites.GetIndexCount(); }), "Indices not handling by UPL_SPRITES");
}

TEST_F(UserPolygonsTest, EachKindDrawsItsPrimitives)
{
    struct CASE {
        const char* what;
        // A factory and not a finished list, so that a list takes its slots only while its own row
        // runs.
        std::function<UPL*()> make;
        int vertices;
        std::vector<uint16_t> indices;
        const char* call;             // the draw call, or "" for none
        D3DPRIMITIVETYPE type;
        uint32_t count;
    };
    // Counts are in primitives: 7 vertices give 2 triangles with one left over, 6 indices give 2,
    // and a strip gives its indices less 2, so 4 give 2 and two give nothing.
    const CASE cases[] = {
        {"triangles", [] { return new UPL_NON_INDEXED(12, 12); }, 7, {}, "DrawPrimitive", D3DPT_TRIANGLELIST, 2},
        {"no triangles", [] { return new UPL_NON_INDEXED(12, 12); }, 0, {}, "", D3DPT_TRIANGLELIST, 0},
        {"points", [] { return new UPL_SPRITES(12, 12); }, 5, {}, "DrawPrimitive", D3DPT_POINTLIST, 5},
        {"indexed", [] { return new UPL_INDEXED(12, 12, 12); }, 4, {0, 1, 2, 2, 1, 3}, "DrawIndexedPrimitive",
         D3DPT_TRIANGLELIST, 2},
        {"vertices without indices", [] { return new UPL_INDEXED(12, 12, 12); }, 4, {}, "", D3DPT_TRIANGLELIST, 0},
        {"strip", [] { return new UPL_INDEXED_STRIP(12, 12, 12); }, 4, {0, 1, 2, 3}, "DrawIndexedPrimitive",
         D3DPT_TRIANGLESTRIP, 2},
        {"strip of two indices", [] { return new UPL_INDEXED_STRIP(12, 12, 12); }, 4, {0, 1}, "",
         D3DPT_TRIANGLESTRIP, 0},
        {"empty strip", [] { return new UPL_INDEXED_STRIP(12, 12, 12); }, 4, {}, "", D3DPT_TRIANGLESTRIP, 0},
    };
    for (const CASE& c : cases) {
        std::unique_ptr<UPL> list(c.make());
        WriteVertices(*list, c.vertices);
        // The cast also succeeds for strips. Rows without indices never ask for an index write
        // pointer, so they cover drawing with that buffer untouched.
        if (auto* indexed = dynamic_cast<UPL_INDEXED*>(list.get()); indexed && !c.indices.empty())
            WriteIndices(*indexed, c.indices);
        nullCard.script.Clear();
        list->Render(nullptr, 0);
        // Both kinds of draw are added up, so a row expecting none also fails on a call of the
        // other kind.
        size_t draws = Calls("DrawPrimitive").size() + Calls("DrawIndexedPrimitive").size();
        if (*c.call == '\0') {
            EXPECT_EQ(draws, 0u) << c.what;
            continue;
        }
        auto made = Calls(c.call);
        // Has to stop the test on failure, because the lines below index made[0].
        ASSERT_EQ(made.size(), 1u) << c.what;
        EXPECT_EQ(made[0].a, uint32_t(c.type)) << c.what;
        EXPECT_EQ(made[0].c, c.count) << c.what;
        EXPECT_EQ(card->cache.renderStates[D3DRS_VERTEXBLEND], 0u) << c.what;
        // With no shader object in use, the vertex format itself is passed as the shader handle.
        EXPECT_EQ(Calls("SetVertexShader").back().a, list->fvf) << c.what;
    }
}

TEST_F(UserPolygonsTest, SwitchOffSuppressesDrawingButNotTheWorldMatrix)
{
    UPL_NON_INDEXED plain(12, 6);
    UPL_INDEXED indexed(12, 6, 6);
    UPL_SPRITES sprites(37, 6);
    for (UPL* list : {static_cast<UPL*>(&plain), static_cast<UPL*>(&indexed), static_cast<UPL*>(&sprites)})
        WriteVertices(*list, 3);
    WriteIndices(indexed, {0, 1, 2});
    // Element 12 is row 3, column 0, the x translation read back below as m[3][0].
    indexed.worldMatrix.m[12] = 4.0f;
    ShowUserPolygonLists = false;

    plain.Draw();
    EXPECT_EQ(Calls("SetTransform").size(), 0u);
    for (UPL* list : {static_cast<UPL*>(&indexed), static_cast<UPL*>(&sprites)}) {
        nullCard.script.Clear();
        list->Draw();
        EXPECT_EQ(Calls("SetTransform").size(), 1u);
        EXPECT_EQ(Calls("DrawPrimitive").size() + Calls("DrawIndexedPrimitive").size(), 0u);
    }
    // Depends on the loop order: a zero here shows the sprites replaced the 4 that the indexed
    // list had sent.
    EXPECT_FLOAT_EQ(nullCard.Transform(D3DTS_WORLD).m[3][0], 0.0f); // the sprites' identity came last
    nullCard.script.Clear();
    indexed.Draw();
    EXPECT_FLOAT_EQ(nullCard.Transform(D3DTS_WORLD).m[3][0], 4.0f);
}

TEST_F(UserPolygonsTest, SpritesUseTheCardsVertexProcessingAndEmptyTheSecondStream)
{
    UPL_SPRITES sprites(37, 6);
    WriteVertices(sprites, 2);
    // Going from true to false makes the cached state change from 0 to 1, so a value left over
    // from the first pass would fail.
    for (bool hardware : {true, false}) {
        card->caps.hardwareTnl = hardware;
        nullCard.script.Clear();
        sprites.Draw();
        EXPECT_EQ(card->cache.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING], hardware ? 0u : 1u);
        auto streams = Calls("SetStreamSource");
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(streams.back().a, 1u);
        EXPECT_EQ(streams.back().b, 0u); // no buffer
    }
}

TEST_F(UserPolygonsTest, DeletingAListGivesBothSlotsBack)
{
    auto* list = new UPL_INDEXED_STRIP(15, 8, 8);
    // Both slot numbers are copied first, so the checks after Release do not depend on the list's
    // own fields.
    int slot = list->bufferSlot;
    int material = list->material;
    ASSERT_NE(MaterialArray[material], nullptr);
    list->Release();
    EXPECT_EQ(MaterialArray[material], nullptr);
    EXPECT_EQ(card->VBufferArray[slot], nullptr);

    // The slots are handed out again; a second release and the destructor
    // leave the new owners alone.
    UPL_NON_INDEXED other(12, 3);
    // Getting the same numbers back matters: only then could a repeated release hit another list's
    // slots.
    EXPECT_EQ(other.bufferSlot, slot);
    EXPECT_EQ(other.material, material);
    list->Release();
    delete list;
    EXPECT_NE(card->VBufferArray[slot], nullptr);
    EXPECT_NE(MaterialArray[material], nullptr);
}

TEST_F(UserPolygonsTest, AListDrawsOnlyThroughTheFirstCard)
{
    nullCard.script.adapters.push_back(platform::NULL_ADAPTER());
    auto* second = new VIDEO_CARD(1);
    CreateBareDevice(second);
    second->ReadRenderState();
    VideoCards[1] = second;
    UPL_NON_INDEXED list(12, 6);
    WriteVertices(list, 3);
    // The same slot on the second card holds something else.
    while (second->VBufferArray.count <= list.bufferSlot) second->VBufferArray.Add(1);
    // A list that looked up its slot on the current card would find a real buffer here and draw
    // from it, which the test would catch.
    second->VBufferArray[list.bufferSlot] = new VERTEX_BUFFER;
    second->VBufferArray[list.bufferSlot]->Create(1, 3, 0, D3DFVF_XYZ, 12, false);
    view.card = second;
    CurrentViewCard = second;
    second->device->BeginScene();
    nullCard.script.Clear();
    list.Render(nullptr, 0);
    EXPECT_EQ(Calls("DrawPrimitive").size(), 0u);
    // The draw is skipped, yet the list's own buffer on the first card must still be unlocked.
    EXPECT_FALSE(card->VBufferArray[list.bufferSlot]->verticesLocked);

    // The globals go back to the first card before the second is deleted. The list is destroyed
    // only at the end of the test, after that deletion, so nothing may still refer to the second
    // card by then.
    CurrentViewCard = card;
    view.card = card;
    VideoCards[1] = nullptr;
    delete second;
}

} // namespace
