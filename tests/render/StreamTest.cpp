// The streaming manager: its queues, the choice between a mesh and a
// texture, the budget with least-recently-used eviction, and its thread,
// which hands every step to the main thread's frame presentation.
#include "core/FileHandle.h"
#include "core/Thread.h"
#include "fixtures/ModelBank.h"
#include "fixtures/TextureRecords.h"
#include "render/Entity.h"
#include "render/Texture.h"
#include "render/effects/Stream.h"
#include "render/model/EntityBank.h"
#include "SpriteTestSupport.h"

#include <chrono>
#include <functional>

namespace {

// A mesh whose data "loads" by a flag, remembering what it was read from.
class STREAMED_MESH : public ENTITY {
public:
    explicit STREAMED_MESH(int bytes)
    {
        type = ENTITY_OBJECT;
        memorySize = bytes;
    }
    bool IsLoaded() override { return loaded; }
    void Stream(FILE_HANDLE* file) override
    {
        loaded = true;
        ++streams;
        readFrom = file;
    }
    void Unload() override
    {
        loaded = false;
        ++unloads;
    }
    void Reset() override { ++resets; }

    bool loaded = false;
    int streams = 0, unloads = 0, resets = 0;
    FILE_HANDLE* readFrom = nullptr;
};

// Polls condition (the main thread's frame step between polls) until it
// holds or seconds pass; false on time-out.
bool WaitUntil(const std::function<bool()>& condition, float seconds, const char* what)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        StreamManager.FrameStep();
        THREAD::Sleep(0.001f);
    }
    return true;
}

// A streaming thread's step takes at most a few sleeps of the thread,
// seconds on a busy machine under the sanitizers: a bound that only tells
// a step that never comes from a slow one.
constexpr float THREAD_STEP_SECONDS = 60.0f;

class StreamTest : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        sprite_test::SpriteTest::SetUp();
        StreamManager.Shutdown();
        StreamManager.budget = STREAM_BUDGET;
        StreamManager.entityBytes = 0;
        StreamManager.textureBytes = 0;
    }
    void TearDown() override
    {
        StreamManager.Shutdown();
        for (ENTITY_BANK& b : banks) {
            b.file = nullptr; // the test's own memory handles
            b.textureCount = b.firstTexture = 0;
            b.firstTexture = -1;
        }
        FreeEntities();
        sprite_test::SpriteTest::TearDown();
    }

    // Meshes of the given sizes as bank b's entities.
    std::vector<STREAMED_MESH*> Meshes(int b, std::vector<int> sizes)
    {
        int first = EntityArray.Add(int(sizes.size()));
        std::vector<STREAMED_MESH*> out;
        for (size_t i = 0; i < sizes.size(); ++i) {
            out.push_back(new STREAMED_MESH(sizes[i]));
            EntityArray[first + int(i)] = out.back();
        }
        banks[b].firstEntity = first;
        banks[b].entityCount = int(sizes.size());
        banks[b].file = &files[b];
        return out;
    }
    // count 1 × 1 textures kept for streaming as bank b's, their data in
    // the bank's file.
    int Textures(int b, int count)
    {
        std::vector<fixtures::TEXTURE_SPEC> specs(static_cast<size_t>(count));
        for (auto& s : specs) s.frameData = {{1, 2, 3, 0xFF}};
        textureFile = fixtures::TextureData(specs);
        files[b].data = textureFile.data();
        files[b].size = int(textureFile.size());
        files[b].borrowed = true;
        card->modes[card->modeIndex].textureMap[2] = CLASS_8888;
        int first = card->TextureArray.Add(count);
        for (int i = 0; i < count; ++i) {
            TEXTURE_RECORD record = TEXTURE_RECORD::Read(textureFile.data() + 32 * i, nullptr, 0);
            EXPECT_FALSE(card->CreateTexture(first + i, &record, true));
        }
        banks[b].firstTexture = first;
        banks[b].textureCount = count;
        banks[b].file = &files[b];
        return first;
    }
    TEXTURE* Texture(int slot) { return card->TextureArray[slot]; }

    ENTITY_BANK banks[2];
    FILE_HANDLE_MEM files[2];
    std::vector<uint8_t> textureFile;
};

TEST_F(StreamTest, RequestsAreQueuedOnceAndMeshesAskForTheirTextures)
{
    auto mesh = Meshes(0, {10});
    int e = banks[0].firstEntity;
    StreamManager.RequestEntity(e);
    StreamManager.RequestEntity(e);
    StreamManager.RequestTexture(3);
    StreamManager.RequestTexture(3);
    EXPECT_EQ(StreamManager.QueuedEntities(), 1);
    EXPECT_EQ(StreamManager.QueuedTextures(), 1);
    EXPECT_EQ(mesh[0]->resets, 2);
    // Without a registered bank a step only empties the queues.
    EXPECT_TRUE(StreamManager.Step());
    EXPECT_EQ(StreamManager.QueuedEntities(), 0);
    EXPECT_EQ(mesh[0]->streams, 0);
}

TEST_F(StreamTest, RequestingABanksMeshRequestsTheTexturesOfItsMaterials)
{
    Write("bank.3df", fixtures::WriteModelBank(fixtures::EveryTypeBank()));
    ENTITY_BANK bank;
    bank.Load("bank.3df", false);
    bank.Build();
    StreamManager.RequestEntity(bank.firstEntity + 1); // "Quad": materials "Red" and "Blue"
    EXPECT_EQ(StreamManager.QueuedTextures(), 2);      // their stages' textures 1 and 0
    StreamManager.Shutdown();
    bank.Free();
}

TEST_F(StreamTest, OneItemPerStepOldestRequestFirstAndLoadedOnesOnlyStamped)
{
    auto mesh = Meshes(0, {10, 10});
    int e = banks[0].firstEntity;
    StreamManager.AddBank(&banks[0]);
    StreamManager.RequestEntity(e + 1);
    StreamManager.RequestEntity(e);
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_EQ(mesh[1]->streams, 1);
    EXPECT_EQ(mesh[0]->streams, 0);
    EXPECT_EQ(mesh[1]->readFrom, &files[0]);
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_EQ(mesh[0]->streams, 1);
    EXPECT_TRUE(StreamManager.Step());
    EXPECT_EQ(StreamManager.entityBytes.load(), 20);

    uint64_t before = mesh[1]->lastUse;
    StreamManager.RequestEntity(e + 1);
    EXPECT_TRUE(StreamManager.Step()); // already loaded: stamped, nothing read
    EXPECT_GT(mesh[1]->lastUse, before);
    EXPECT_EQ(mesh[1]->streams, 1);
}

TEST_F(StreamTest, TheItemUsedLongerAgoIsServedFirstAndTexturesWinTies)
{
    auto mesh = Meshes(0, {10});
    int e = banks[0].firstEntity;
    int t = Textures(0, 1);
    StreamManager.AddBank(&banks[0]);

    StreamManager.RequestEntity(e);
    StreamManager.RequestTexture(t);
    ASSERT_EQ(mesh[0]->lastUse, Texture(t)->lastUse); // both 0
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_NE(Texture(t)->GetTexture(0, 0), nullptr);
    EXPECT_EQ(mesh[0]->streams, 0);
    EXPECT_EQ(StreamManager.QueuedEntities(), 1); // the mesh waits its turn
    EXPECT_EQ(StreamManager.textureBytes.load(), 4);
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_EQ(mesh[0]->streams, 1);

    // Now the texture was used more recently than the mesh.
    Texture(t)->ReleaseImages();
    mesh[0]->loaded = false;
    StreamManager.RequestTexture(t);
    StreamManager.RequestEntity(e);
    Texture(t)->lastUse = mesh[0]->lastUse + 1;
    EXPECT_FALSE(StreamManager.Step());
    EXPECT_EQ(mesh[0]->streams, 2);
    EXPECT_EQ(Texture(t)->GetTexture(0, 0), nullptr);
}

TEST_F(StreamTest, OverBudgetTheLeastRecentlyUsedItemOfEarlierFramesGoes)
{
    auto mesh = Meshes(0, {40, 40, 40});
    int e = banks[0].firstEntity;
    StreamManager.AddBank(&banks[0]);
    StreamManager.budget = 80;
    auto load = [&](int i) {
        StreamManager.RequestEntity(e + i);
        StreamManager.Step();
    };
    load(0);
    load(1);
    EXPECT_EQ(mesh[0]->unloads + mesh[1]->unloads, 0); // exactly at the budget
    for (int f = 0; f < 3; ++f) StreamManager.FrameStep();

    load(2); // one over: the oldest, mesh 0, goes
    EXPECT_EQ(mesh[0]->unloads, 1);
    EXPECT_TRUE(mesh[1]->loaded && mesh[2]->loaded);
    EXPECT_EQ(StreamManager.entityBytes.load(), 80);

    load(0); // mesh 2 was used this frame: mesh 1 goes instead
    EXPECT_EQ(mesh[1]->unloads, 1);
    EXPECT_EQ(mesh[2]->unloads, 0);

    // Everything loaded was used within two frames: nothing can go, and
    // the mesh is loaded over the budget rather than the step never ending.
    load(1);
    EXPECT_TRUE(mesh[1]->loaded);
    EXPECT_EQ(StreamManager.entityBytes.load(), 120);
}

TEST_F(StreamTest, EachBanksItemsAreReadFromItsOwnFile)
{
    auto first = Meshes(0, {10});
    auto second = Meshes(1, {10});
    StreamManager.AddBank(&banks[0]);
    StreamManager.AddBank(&banks[1]);
    StreamManager.RequestEntity(banks[1].firstEntity);
    StreamManager.Step();
    EXPECT_EQ(second[0]->readFrom, &files[1]);
}

TEST_F(StreamTest, TheThreadServesRequestsThroughTheFramePresentationAndStopsWithItsBank)
{
    auto mesh = Meshes(0, {10, 10});
    int e = banks[0].firstEntity;
    StreamManager.AddBank(&banks[0]);
    EXPECT_TRUE(StreamManager.IsRunning());
    StreamManager.RequestEntity(e);
    EXPECT_TRUE(WaitUntil([&] { return mesh[0]->loaded; }, THREAD_STEP_SECONDS, "the first mesh"));
    // Without the main thread's frames nothing is loaded.
    StreamManager.RequestEntity(e + 1);
    THREAD::Sleep(0.05f);
    EXPECT_FALSE(mesh[1]->loaded);
    EXPECT_TRUE(WaitUntil([&] { return mesh[1]->loaded; }, THREAD_STEP_SECONDS, "the second mesh"));

    StreamManager.RemoveBank(&banks[0]);
    EXPECT_FALSE(StreamManager.IsRunning());
    mesh[0]->loaded = false;
    StreamManager.RequestEntity(e);
    for (int f = 0; f < 5; ++f) StreamManager.FrameStep();
    EXPECT_EQ(StreamManager.QueuedEntities(), 1); // stays queued with no bank
    EXPECT_FALSE(mesh[0]->loaded);

    StreamManager.AddBank(&banks[0]); // starts again
    EXPECT_TRUE(WaitUntil([&] { return mesh[0]->loaded; }, THREAD_STEP_SECONDS, "the mesh after a restart"));
    StreamManager.Shutdown();
    EXPECT_EQ(StreamManager.QueuedEntities(), 0);
    StreamManager.Shutdown(); // a second shut-down changes nothing
}

TEST_F(StreamTest, FrameStepsMoveTheStampsOnePlace)
{
    StreamManager.useCounter = 7;
    StreamManager.FrameStep();
    StreamManager.useCounter = 9;
    StreamManager.FrameStep();
    EXPECT_EQ(StreamManager.frameStamps[0], 9u);
    EXPECT_EQ(StreamManager.frameStamps[1], 7u);
    EXPECT_EQ(StreamManager.Threshold(), 0u);
    StreamManager.FrameStep();
    EXPECT_EQ(StreamManager.Threshold(), 7u);
}

} // namespace
