// Model banks loaded in streaming mode: what the load keeps and checks, the
// streaming manager reading meshes and textures from the bank's file on
// request (stepped by hand, and by its own thread), eviction under a small
// budget and streaming again, and a bank freed with requests still queued.
#include "core/Thread.h"
#include "render/Instance.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/View.h"
#include "render/effects/Stream.h"
#include "render/model/Object.h"
#include "tests/core/FatalText.h"
#include "BankTestSupport.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace {

using namespace bank_test;

void Put32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) file.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& file, size_t at)
{
    uint32_t value;
    std::memcpy(&value, &file.at(at), 4);
    return value;
}

float VertexFloat(const BANK_MESH& mesh, int vertex, int component)
{
    float value;
    std::memcpy(&value, &mesh.vertices.at(size_t(vertex) * BankVertexSize(mesh.format) + 4 * size_t(component)), 4);
    return value;
}

// Vertex v's position in a buffer, read under its lock.
VECTOR PositionOf(VERTEX_BUFFER* buffer, int v)
{
    uint8_t* vertices = nullptr;
    buffer->Lock(&vertices, nullptr);
    VECTOR p = buffer->GetPosition(v);
    buffer->Unlock();
    return p;
}

// Three quads of plain materials, each its own root.
MODEL_BANK ThreeQuads()
{
    MODEL_BANK spec;
    spec.materials = {PlainMaterial("Plain")};
    for (int i = 0; i < 3; ++i) {
        BANK_ENTITY quad;
        quad.name = "Quad" + std::to_string(i);
        quad.mesh = QuadMesh(BANK_FVF_XYZ, float(i + 1));
        quad.mesh.subMeshes = {{0, 0, 6, {}, 0}};
        spec.entities.push_back(quad);
    }
    return spec;
}

class BankStreamTest : public BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        card->modes[card->modeIndex].textureMap[2] = CLASS_8888;
        StreamManager.Shutdown();
        StreamManager.budget = STREAM_BUDGET;
        StreamManager.entityBytes = 0;
        StreamManager.textureBytes = 0;
    }
    void TearDown() override
    {
        CurrentView = nullptr;
        bank.Free();
        StreamManager.Shutdown();
        StreamManager.budget = STREAM_BUDGET;
        BANK_TEST::TearDown();
    }

    void LoadStreaming(const MODEL_BANK& spec)
    {
        bank.Load(Write(WriteModelBank(spec, {}, &layout)).c_str(), true);
        bank.Build();
    }
    OBJECT* Object(int j) { return dynamic_cast<OBJECT*>(EntityArray[bank.firstEntity + j]); }
    TEXTURE* Texture(int i) { return card->TextureArray[bank.firstTexture + i]; }
    static bool HasImages(const TEXTURE* t) { return t->images && t->images[0]; }

    // Steps until both queues are empty (at most limit steps).
    void StepAll(int limit = 20)
    {
        for (int i = 0; i < limit && !StreamManager.Step(); ++i) {
        }
    }

    ENTITY_BANK bank;
    BANK_LAYOUT layout;
};

TEST_F(BankStreamTest, AStreamingBankKeepsOnlyItsRecordsAndRegisters)
{
    MODEL_BANK spec = EveryTypeBank();
    LoadStreaming(spec);

    EXPECT_TRUE(bank.streaming);
    EXPECT_NE(bank.file, nullptr);
    ASSERT_EQ(StreamManager.banks.count, 1);
    EXPECT_EQ(StreamManager.banks[0], &bank);
    EXPECT_TRUE(StreamManager.IsRunning());
    // Only the descriptors and the texture records were read.
    EXPECT_EQ(bank.vertexSize, 7u * 20u);
    EXPECT_EQ(bank.textureSize, 2u * 32u);
    EXPECT_EQ(size_t(bank.vertexDataPosition), layout.vertexBlockAt);
    EXPECT_EQ(size_t(bank.textureDataPosition), layout.textureBlockAt);

    // The mesh keeps its descriptor, with the data offsets as file positions.
    OBJECT* quad = Object(1);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->streamed, 1);
    ASSERT_NE(quad->streamDescriptor, nullptr);
    EXPECT_EQ(Get32(std::vector<uint8_t>(quad->streamDescriptor, quad->streamDescriptor + 20), 12),
              layout.verticesAt[1]);
    EXPECT_FALSE(quad->IsLoaded());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Texture(i)->kept) << i;
        EXPECT_FALSE(HasImages(Texture(i))) << i;
        ASSERT_NE(Texture(i)->keptRecord, nullptr);
        EXPECT_EQ(Texture(i)->keptRecord->frameTable, layout.frameTableAt[size_t(i)]) << i;
    }

    // Requesting the mesh requests its materials' textures; the oldest item
    // goes first, one per step, the mesh's data read from the file.
    StreamManager.RequestEntity(bank.firstEntity + 1);
    StepAll();
    ASSERT_TRUE(quad->IsLoaded());
    EXPECT_TRUE(HasImages(Texture(0)));
    EXPECT_TRUE(HasImages(Texture(1)));
    EXPECT_EQ(StreamManager.entityBytes.load(), quad->memorySize);
    EXPECT_EQ(StreamManager.textureBytes.load(), 2 * 2 * 4 + 1 * 1 * 4);
    VERTEX_BUFFER* buffer = card->VBufferArray[quad->vertexBufferSlot];
    const BANK_MESH& mesh = spec.entities[1].mesh;
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(PositionOf(buffer, v).x, VertexFloat(mesh, v, 0)) << v;
        EXPECT_EQ(PositionOf(buffer, v).y, VertexFloat(mesh, v, 1)) << v;
    }
    for (int s = 0; s < quad->subMeshCount; ++s) EXPECT_GT(quad->subMeshes[s].vertexSpan, 0) << s;

    // Free takes the bank off the manager, stops the thread, closes the file.
    bank.Free();
    EXPECT_EQ(StreamManager.banks.count, 0);
    EXPECT_FALSE(StreamManager.IsRunning());
    EXPECT_EQ(bank.file, nullptr);
}

TEST_F(BankStreamTest, APackedFileThatAsksToStreamIsLoadedWhole)
{
    for (PACKING packing : {PACKING::STORED, PACKING::DEFLATED}) {
        SCOPED_TRACE(int(packing));
        ENTITY_BANK packed;
        packed.Load(Write(WriteModelBank(EveryTypeBank(), Packing(packing))).c_str(), true);
        packed.Build();
        EXPECT_FALSE(packed.streaming);
        EXPECT_EQ(packed.file, nullptr);
        EXPECT_EQ(StreamManager.banks.count, 0);
        OBJECT* quad = dynamic_cast<OBJECT*>(EntityArray[packed.firstEntity + 1]);
        EXPECT_EQ(quad->streamed, 0);
        EXPECT_TRUE(quad->IsLoaded());
        EXPECT_FALSE(card->TextureArray[packed.firstTexture]->kept);
    }
}

TEST_F(BankStreamTest, AnObjectDrawsNothingUntilStreamedThenDraws)
{
    LoadStreaming(ThreeQuads());
    OBJECT* quad = Object(0);
    INSTANCE instance;
    PRS* node = new PRS;
    node->flags |= PRS_VISIBLE;
    node->entity = bank.firstEntity;
    instance.nodes.Add(node);
    VIEW view;
    view.card = card;
    CurrentView = &view;
    card->device->BeginScene();
    auto draws = [&] {
        script.Clear();
        quad->Render(&instance, 0);
        int n = 0;
        for (const auto& call : script.calls) n += call.name == "DrawIndexedPrimitive";
        return n;
    };

    EXPECT_EQ(draws(), 0);
    StreamManager.RequestInstance(&instance);
    EXPECT_EQ(StreamManager.QueuedEntities(), 1);
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(quad->subMeshes[0].lowestVertex, 0);
    EXPECT_EQ(quad->subMeshes[0].vertexSpan, 4);
}

TEST_F(BankStreamTest, UnderASmallBudgetTheLeastRecentlyUsedMeshGoesAndStreamsAgain)
{
    MODEL_BANK spec = ThreeQuads();
    LoadStreaming(spec);
    OBJECT* m[3] = {Object(0), Object(1), Object(2)};
    const int size = m[0]->memorySize;
    ASSERT_EQ(size, 4 * 12 + 6 * 2);
    StreamManager.budget = 2 * size;
    auto stream = [&](int j) {
        StreamManager.RequestEntity(bank.firstEntity + j);
        StepAll();
    };
    // Frames pass between uses, so the earlier uses fall below the threshold.
    auto frames = [] {
        for (int f = 0; f < 3; ++f) StreamManager.FrameStep();
    };

    stream(0);
    stream(1);
    EXPECT_EQ(StreamManager.entityBytes.load(), 2 * size); // exactly the budget: nothing goes
    EXPECT_TRUE(m[0]->IsLoaded() && m[1]->IsLoaded());
    frames();
    stream(2);
    EXPECT_FALSE(m[0]->IsLoaded());
    EXPECT_TRUE(m[1]->IsLoaded() && m[2]->IsLoaded());
    EXPECT_EQ(StreamManager.entityBytes.load(), 2 * size);

    frames();
    stream(0); // streamed again from the file; mesh 1 is now the oldest
    EXPECT_TRUE(m[0]->IsLoaded());
    EXPECT_FALSE(m[1]->IsLoaded());
    EXPECT_TRUE(m[2]->IsLoaded());
    VERTEX_BUFFER* buffer = card->VBufferArray[m[0]->vertexBufferSlot];
    EXPECT_EQ(PositionOf(buffer, 2).x, VertexFloat(spec.entities[0].mesh, 2, 0));
    EXPECT_EQ(PositionOf(buffer, 2).y, VertexFloat(spec.entities[0].mesh, 2, 1));

    // Textures go by the same rule: the one used longest ago first, as
    // far as needed.
    bank.Free();
    StreamManager.entityBytes = 0;
    spec.textures = {SolidTexture(2, 2, 0xFF102030), SolidTexture(1, 1, 0xFFFFFFFF)};
    LoadStreaming(spec);
    StreamManager.budget = 1 << 20;
    StreamManager.RequestTexture(bank.firstTexture);
    StreamManager.RequestTexture(bank.firstTexture + 1);
    StepAll();
    ASSERT_TRUE(HasImages(Texture(0)) && HasImages(Texture(1)));
    EXPECT_EQ(StreamManager.textureBytes.load(), 16 + 4);
    frames();
    StreamManager.budget = 16 + 4 + size - 1;
    stream(0);
    EXPECT_TRUE(Object(0)->IsLoaded());
    EXPECT_FALSE(HasImages(Texture(0)));
    EXPECT_TRUE(HasImages(Texture(1)));
    EXPECT_EQ(StreamManager.textureBytes.load(), 4);
    StreamManager.budget = 1 << 20;
    StreamManager.RequestTexture(bank.firstTexture);
    StepAll();
    EXPECT_TRUE(HasImages(Texture(0)));
}

TEST_F(BankStreamTest, ABankFreedWithRequestsQueuedLeavesNothingToRead)
{
    LoadStreaming(EveryTypeBank());
    int quad = bank.firstEntity + 1;
    StreamManager.RequestEntity(quad);
    EXPECT_EQ(StreamManager.QueuedEntities(), 1);
    EXPECT_EQ(StreamManager.QueuedTextures(), 2);
    bank.Free();
    EXPECT_FALSE(StreamManager.IsRunning());
    // The requests stay queued; a step with no bank empties the queues.
    EXPECT_EQ(StreamManager.QueuedEntities(), 1);
    for (int f = 0; f < 3; ++f) StreamManager.FrameStep();
    EXPECT_TRUE(StreamManager.Step());
    EXPECT_EQ(StreamManager.QueuedEntities(), 0);
    EXPECT_EQ(StreamManager.QueuedTextures(), 0);

    // The manager serves the next streaming bank as usual.
    {
        ENTITY_BANK other;
        other.Load(Write(WriteModelBank(ThreeQuads()), "other.3df").c_str(), true);
        other.Build();
        StreamManager.RequestEntity(other.firstEntity + 2);
        StepAll();
        EXPECT_TRUE(EntityArray[other.firstEntity + 2]->IsLoaded());
    }
    EXPECT_EQ(StreamManager.banks.count, 0);
}

// A streamed load takes milliseconds, seconds on a busy machine under the
// sanitizers: a bound that only tells a load that never comes from a slow one.
constexpr float STREAM_HANG_SECONDS = 60.0f;

// Polls condition with the main thread's frame presentation between polls.
bool WaitUntil(const std::function<bool()>& condition, float seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        StreamManager.FrameStep();
        THREAD::Sleep(0.001f);
    }
    return true;
}

TEST_F(BankStreamTest, TheThreadStreamsARequestedMeshAndItsTextures)
{
    LoadStreaming(EveryTypeBank());
    ASSERT_TRUE(StreamManager.IsRunning());
    OBJECT* quad = Object(1);
    StreamManager.RequestEntity(bank.firstEntity + 1);
    EXPECT_TRUE(WaitUntil([&] { return quad->IsLoaded() && HasImages(Texture(0)) && HasImages(Texture(1)); },
                          STREAM_HANG_SECONDS));
    EXPECT_TRUE(WaitUntil([&] { return StreamManager.QueuedEntities() + StreamManager.QueuedTextures() == 0; },
                          STREAM_HANG_SECONDS));
    bank.Free();
    EXPECT_FALSE(StreamManager.IsRunning());
}

// Every offset and size a streamed read will use is checked at load.
TEST_F(BankStreamTest, StreamDescriptorsOutsideTheirBlocksAreCorrupt)
{
    MODEL_BANK spec = EveryTypeBank();
    std::vector<uint8_t> good = WriteModelBank(spec, {}, &layout);
    const size_t descriptor = layout.descriptorAt[1], texture = layout.textureAt[0];
    const uint32_t vertexBlock = uint32_t(layout.textureBlockAt - layout.vertexBlockAt);
    const uint32_t textureBlock = uint32_t(layout.end - layout.textureBlockAt);
    const uint32_t dataSize = Get32(good, texture + 28);
    struct CASE {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"vertices absent", descriptor + 12, 0},
        {"vertices past the block", descriptor + 12, vertexBlock - 8},
        {"indices past the block", descriptor + 16, vertexBlock - 2},
        {"indices far away", descriptor + 16, 0xFFFFFFF0u},
        {"frame table past the block", texture + 8, textureBlock},
        {"data past the block", texture + 28, textureBlock},
        {"frame sizes beyond the data size", layout.frameTableAt[0] + 4, dataSize + 1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        Put32(file, c.at, c.value);
        std::string path = Write(file, "bad.3df");
        ENTITY_BANK bad;
        EXPECT_EQ(Fatal([&] { bad.Load(path.c_str(), true); }), "ENTITY_BANK::Load(" + path + ") - corrupt file");
        EXPECT_EQ(StreamManager.banks.count, 0);
        FileSystem.ReleaseAll();
    }
    // The untouched file streams.
    std::string path = Write(good, "good.3df");
    ENTITY_BANK fine;
    fine.Load(path.c_str(), true);
    EXPECT_EQ(StreamManager.banks.count, 1);
}

// Indices are in memory only once streamed: one that names no vertex of
// the mesh is refused then, before any buffer is filled with it.
TEST_F(BankStreamTest, AStreamedIndexBeyondTheVerticesIsFatal)
{
    MODEL_BANK spec = ThreeQuads();
    std::vector<uint8_t> file = WriteModelBank(spec, {}, &layout);
    file.at(layout.indicesAt[0] + 2) = 200;
    bank.Load(Write(file).c_str(), true);
    bank.Build();
    StreamManager.RequestEntity(bank.firstEntity);
    EXPECT_EQ(Fatal([&] { StreamManager.Step(); }), "Invalid bank data: indices");
    EXPECT_FALSE(Object(0)->IsLoaded());
}

} // namespace
