// Meshes and bones: vertex formats from the descriptor bits, primitive
// counts, and what a mesh node sends to the null device when it draws.
#include "core/AppWindow.h"
#include "render/Instance.h"
#include "render/VBuffer.h"
#include "render/View.h"
#include "render/model/MeshFormat.h"
#include "render/model/Object.h"
#include "BankTestSupport.h"

#include <algorithm>

namespace {

using namespace bank_test;

// Checks how mesh descriptor bits and primitive kinds translate to Direct3D values, then what a
// mesh object does once it is loaded from a written bank. The first two tests are plain tables.
// The others use a fixture that writes a bank, loads and builds it, and clears the null device's
// call log, so that the log holds only what the test itself triggers. Tests that draw go through
// an instance of two nodes and read the logged calls back by name.
TEST(MeshFormat, DescriptorBitsGiveSizeAndFormat)
{
    struct CASE {
        uint32_t bits;
        int size;
        uint32_t format;
    };
    // Sizes add up by part: position 12 bytes, each blend weight 4, normal 12, diffuse 4, each
    // texture coordinate pair 8. So 0x1 | 0x10 | 0x20 | 0x200 is 12 + 12 + 4 + 16 = 44. With two
    // blend bits set the lower one decides: 0x4 | 0x8 is 12 + 2 * 4 = 20.
    const CASE cases[] = {
        {0x1, 12, D3DFVF_XYZ},
        {0x1 | 0x2, 16, D3DFVF_XYZB1}, // a blend bit wins over plain position
        {0x4 | 0x8, 20, D3DFVF_XYZB2},
        {0x8 | 0x10, 36, D3DFVF_XYZB3 | D3DFVF_NORMAL},
        {0x0, 0, 0},                   // no position part at all
        {0x20 | 0x100, 12, D3DFVF_DIFFUSE | D3DFVF_TEX1},
        {0x1 | 0x10 | 0x20 | 0x200, 44, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2},
        {0x1 | 0x400, 36, D3DFVF_XYZ | D3DFVF_TEX3},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(MeshVertexSize(c.bits), c.size) << std::hex << c.bits;
        EXPECT_EQ(MeshVertexFormat(c.bits), c.format) << std::hex << c.bits;
        // The writer's own reckoning of the same layout.
        EXPECT_EQ(int(BankVertexSize(c.bits)), c.size) << std::hex << c.bits;
    }
}

TEST(MeshFormat, PrimitiveCountsPerKind)
{
    struct CASE {
        int32_t kind;
        int indices;
        int count;
        bool draws;
        D3DPRIMITIVETYPE type;
    };
    // Lists divide and drop the remainder (7 indices make 2 triangles); strips and fans take 2
    // off, so 2 indices make 0 triangles and yet the kind still counts as drawable.
    const CASE cases[] = {
        {0, 6, 2, true, D3DPT_TRIANGLELIST},  {3, 7, 2, true, D3DPT_TRIANGLELIST},
        {1, 5, 3, true, D3DPT_TRIANGLESTRIP}, {1, 2, 0, true, D3DPT_TRIANGLESTRIP},
        {2, 6, 4, true, D3DPT_TRIANGLEFAN},   {4, 6, 3, true, D3DPT_LINELIST},
        {5, 6, 0, false, D3DPT_POINTLIST},    {-1, 6, 0, false, D3DPT_POINTLIST},
    };
    for (const CASE& c : cases) {
        // Preset to the value the table expects for refused kinds, so those rows pass only if a
        // refusal leaves no other type behind.
        D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
        EXPECT_EQ(MeshPrimitiveType(c.kind, &type), c.draws) << c.kind;
        EXPECT_EQ(type, c.type) << c.kind;
        EXPECT_EQ(MeshPrimitiveCount(c.kind, c.indices), c.count) << c.kind;
    }
}

// A bank of one skinned mesh under a root bone, drawn through an instance
// of two nodes on the null device.
class ObjectTest : public BANK_TEST {
protected:
    // Entity 0 is the root bone and entity 1 the mesh, hence firstEntity + 1. The ASSERT leaves
    // only this helper, not the test that called it.
    void Load(const MODEL_BANK& spec)
    {
        bank.Load(Write(WriteModelBank(spec)).c_str(), false);
        bank.Build();
        object = dynamic_cast<OBJECT*>(EntityArray[bank.firstEntity + 1]);
        ASSERT_NE(object, nullptr);
        for (int i = 0; i < 2; ++i) {
            PRS* node = new PRS;
            node->flags |= PRS_VISIBLE;
            instance.nodes.Add(node);
        }
        view.card = card;
        CurrentView = &view;
        card->device->BeginScene();
        // Drops the calls made by loading and BeginScene, which would otherwise be counted with
        // the draws.
        script.Clear();
    }
    void TearDown() override
    {
        // The view is a member of the fixture and dies with it, so the global must not keep
        // pointing at it.
        CurrentView = nullptr;
        bank.Free();
        BANK_TEST::TearDown();
    }

    static MODEL_BANK SkinnedBank(uint32_t format)
    {
        MODEL_BANK spec;
        spec.materials = {PlainMaterial("Skin"), PlainMaterial("Other")};
        BANK_ENTITY root;
        root.name = "Root";
        root.type = BANK_BONE;
        root.children = {1};
        BANK_ENTITY mesh;
        mesh.name = "Mesh";
        mesh.mesh = QuadMesh(BANK_FVF_XYZ);
        mesh.mesh.format = format;
        // Re-lay the quad in the skinned format: position, weights, then 0s.
        mesh.mesh.vertices.clear();
        // One float per 4 bytes of the vertex: for XYZB1 that is 16 / 4 = 4 floats, with vertex 2
        // as 1, 1, 0, 0 and the others all 0. The indices from QuadMesh are kept.
        for (int v = 0; v < 4; ++v)
            for (uint32_t f = 0; f < BankVertexSize(format) / 4; ++f) mesh.mesh.AddVertex({float(v == 2 && f < 2)});
        // Kind 1 makes the second sub-mesh a strip, so its 3 indices are 3 - 2 = 1 triangle.
        mesh.mesh.subMeshes = {{0, 0, 3, {0, 1}, 0}, {1, 0, 3, {1, 9}, 1}};
        spec.entities = {root, mesh};
        return spec;
    }

    // Returns copies in the order of the calls, so a result stays valid after script.Clear().
    std::vector<platform::GRAPHICS_CALL> Calls(const std::string& name) const
    {
        std::vector<platform::GRAPHICS_CALL> out;
        for (const auto& call : script.calls)
            if (call.name == name) out.push_back(call);
        return out;
    }

    ENTITY_BANK bank;
    OBJECT* object = nullptr;
    INSTANCE instance;
    VIEW view;
};

TEST_F(ObjectTest, UnblendedMeshDrawsEverySubMeshWithTheNodeWorldMatrix)
{
    Load(EveryTypeBank());
    object->Render(&instance, 1);
    auto draws = Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].a, uint32_t(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].b, 0u); // first index
    EXPECT_EQ(draws[0].c, 1u); // one triangle
    EXPECT_EQ(draws[1].a, uint32_t(D3DPT_TRIANGLELIST)); // kind 3
    EXPECT_EQ(draws[1].b, 3u);
    EXPECT_EQ(draws[1].c, 1u);
    EXPECT_EQ(Calls("SetTransform").front().a, uint32_t(D3DTS_WORLD));
    EXPECT_EQ(card->cache.renderStates[D3DRS_VERTEXBLEND], 0u);

    // Hidden materials, ShowObjects off and unloaded buffers draw nothing.
    MaterialArray[bank.firstMaterial]->flags |= MATERIAL_HIDDEN;
    script.Clear();
    object->Render(&instance, 1);
    // Just one of the two sub-meshes uses the hidden material, so the other is still drawn.
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);
    ShowObjects = false;
    script.Clear();
    object->Render(&instance, 1);
    // A global switch, put back before the next step so that the zero after Unload is the
    // unloading's doing.
    ShowObjects = true;
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 0u);
    object->Unload();
    EXPECT_FALSE(object->IsLoaded());
    script.Clear();
    object->Render(&instance, 1);
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 0u);
}

TEST_F(ObjectTest, BlendedMeshSendsTheSkinMatricesOfItsBoneNodes)
{
    Load(SkinnedBank(BANK_FVF_XYZB1));
    EXPECT_EQ(object->vertexFormat, uint32_t(D3DFVF_XYZB1));
    EXPECT_EQ(object->subMeshes[1].bones[1], 9);
    object->Render(&instance, 1);
    // One stored weight per vertex; the second matrix gets the remainder, 1 - weight, which is why
    // two matrices are sent.
    EXPECT_EQ(card->cache.renderStates[D3DRS_VERTEXBLEND], 1u);
    std::vector<uint32_t> worlds;
    for (const auto& call : Calls("SetTransform")) worlds.push_back(call.a);
    // Two matrices per sub-mesh; bone byte 9 names no node of the instance
    // and blends with the identity.
    std::vector<uint32_t> expected = {D3DTS_WORLDMATRIX(0), D3DTS_WORLDMATRIX(1), D3DTS_WORLDMATRIX(0),
                                      D3DTS_WORLDMATRIX(1)};
    EXPECT_EQ(worlds, expected);
    auto draws = Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].a, uint32_t(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draws[1].c, 1u);
}

TEST_F(ObjectTest, TransformMovesTheMeshAndItsBounds)
{
    Load(EveryTypeBank());
    MATRIX move;
    move.Identity();
    move.m[12] = 10.0f;
    object->Transform(move);
    VERTEX_BUFFER* buffer = card->VBufferArray[object->vertexBufferSlot];
    uint8_t* vertices = nullptr;
    buffer->Lock(&vertices, nullptr);
    // Vertex 1 stood at x = 1, so the move by m[12] = 10 puts it at 11. The buffer's own contents
    // change, not just a matrix used for drawing.
    EXPECT_FLOAT_EQ(buffer->GetPosition(1).x, 11.0f);
    EXPECT_FLOAT_EQ(buffer->GetPosition(1).y, 0.0f);
    EXPECT_FLOAT_EQ(buffer->GetNormal(1).z, -1.0f); // normals do not move
    buffer->Unlock();
    float lowest = 1e9f;
    for (const VECTOR& corner : object->bounds.corners) lowest = std::min(lowest, corner.x);
    // The quad's lowest x was 0, so the bounds must now start at 10.
    EXPECT_FLOAT_EQ(lowest, 10.0f);
}

TEST_F(ObjectTest, OptionalTextureStagesSwitch)
{
    MODEL_BANK spec = EveryTypeBank();
    // Set before Load, since the bank is written from the spec. Bit 0x100 is the one that
    // switches; bit 0x1, on the second stage alone, marks it as one that can be switched back on.
    spec.materials[0].stages = {{0x100, 0, {}}, {0x101, 1, {}}, {0x100, 1, {}}};
    Load(spec);
    TEXTURE_STAGE** stages = MaterialArray[bank.firstMaterial]->stages.items;
    int count = MaterialArray[bank.firstMaterial]->stages.count;
    ASSERT_GE(count, 3);
    object->EnableTextureStages(false);
    EXPECT_EQ(stages[0]->word & 0x100, 0x100u); // the first stage stays
    EXPECT_EQ(stages[1]->word & 0x100, 0u);
    EXPECT_EQ(stages[2]->word & 0x100, 0u);
    // Off cleared 0x100 on the second and third stages; on restores it only where 0x1 is set, so
    // the third stays off.
    object->EnableTextureStages(true);
    EXPECT_EQ(stages[1]->word & 0x100, 0x100u);
    EXPECT_EQ(stages[2]->word & 0x100, 0u); // not optional
}

} // namespace
