/*
 * Loads queued meshes and textures within a byte budget and evicts old ones to make room. The
 * request calls fill two queues; the streaming thread posts one step at a time and waits, and
 * FrameStep runs that step on the thread that calls it. A step drops entries that are already
 * loaded, picks one candidate, charges its size, evicts until the total fits and then streams it
 * from its bank's file. The use counter ties this together: items are stamped from it, and the
 * frame stamps copied from it decide what is old enough to evict.
 */
#include "render/effects/Stream.h"

#include "core/Lifetime.h"

#include "core/Memory.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/model/EntityBank.h"

STREAM StreamManager LIFETIME_ENGINE_STORE;

namespace {

// How often the streaming thread looks whether the main thread has run the
// step it handed over.
constexpr float HANDOVER_POLL_SECONDS = 0.001f;

// The lock of one queue or list for the length of a scope.
class LOCKED {
public:
    explicit LOCKED(MUTEX& mutex) : mutex(mutex) { mutex.Wait(-1.0f); }
    ~LOCKED() { mutex.Release(); }
    LOCKED(const LOCKED&) = delete;
    LOCKED& operator=(const LOCKED&) = delete;

private:
    MUTEX& mutex;
};

bool Queued(const STRUCT_ARRAY<int32_t>& queue, int value)
{
    // The scan and the push that follows it must happen under one hold of the queue's lock, or two
    // requests could both miss each other and queue the value twice.
    for (int i = 0; i < queue.count; ++i)
        if (queue[i] == value) return true;
    return false;
}

ENTITY* EntityAt(int index)
{
    // The -1 a queue returns when it has no candidate gives null here, so Step can pass it on
    // unchecked.
    return index >= 0 && index < EntityArray.count ? EntityArray[index] : nullptr;
}

TEXTURE* TextureAt(int slot)
{
    VIDEO_CARD* card = VideoCards[0];
    return card && slot >= 0 && slot < card->TextureArray.count ? card->TextureArray[slot] : nullptr;
}

// A texture counts as loaded once its first image exists.
bool TextureLoaded(const TEXTURE* texture)
{
    return texture && texture->images && texture->images[0];
}

} // namespace

// ---- the thread ----------------------------------------------------------------------

void STREAM_THREAD::Run()
{
    while (!StopRequested()) {
        // The second stop check skips the idle sleep when the step was withdrawn because the
        // thread is stopping.
        if (owner->HandOverStep() && !StopRequested()) Sleep(STREAM_IDLE_SECONDS);
    }
}

bool STREAM::HandOverStep()
{
    handover.store(HANDOVER_POSTED);
    for (;;) {
        if (handover.load() == HANDOVER_DONE) {
            bool result = handoverResult;
            handover.store(HANDOVER_IDLE);
            return result;
        }
        // Stopping: a step the main thread has not taken is withdrawn; one
        // it is running is waited for.
        int posted = HANDOVER_POSTED;
        // The exchange succeeds only while the step is still posted, so a step can't be both
        // withdrawn and run. A failed exchange overwrites posted, which is why it is set afresh on
        // every pass.
        if (thread.StopRequested() && handover.compare_exchange_strong(posted, HANDOVER_IDLE)) return true;
        THREAD::Sleep(HANDOVER_POLL_SECONDS);
    }
}

void STREAM::ServeStep()
{
    int posted = HANDOVER_POSTED;
    if (!handover.compare_exchange_strong(posted, HANDOVER_TAKEN)) return;
    // The result is a plain bool, so it has to be written before the state becomes done; the
    // waiting thread reads it only after seeing that state.
    handoverResult = Step();
    handover.store(HANDOVER_DONE);
}

// ---- main thread -----------------------------------------------------------------------

STREAM::STREAM() = default;

STREAM::~STREAM()
{
    Shutdown();
}

void STREAM::AddBank(ENTITY_BANK* bank)
{
    {
        LOCKED lock(bankLock);
        useCounter.store(0);
        {
            // With all stamps at zero the threshold is zero too, and no unsigned lastUse lies
            // below it, so nothing can be evicted until later frames have moved a newer stamp into
            // place.
            LOCKED frames(frameLock);
            for (uint64_t& stamp : frameStamps) stamp = 0;
        }
        banks.Push(bank);
    }
    // A thread that is already running is left alone; one that RemoveBank or Shutdown stopped is
    // started again.
    if (!thread.IsRunning() || thread.IsFinished()) thread.Start(0);
}

void STREAM::RemoveBank(ENTITY_BANK* bank)
{
    LOCKED lock(bankLock);
    for (int i = 0; i < banks.count; ++i) {
        if (banks[i] != bank) continue;
        // The thread waits for the main thread to run its steps, so the lock
        // must not be held while it is stopped.
        bankLock.Release();
        thread.Stop(true);
        bankLock.Wait(-1.0f);
        // The list may have changed while the lock was released, so the bank is looked up again
        // instead of relying on i.
        for (int j = 0; j < banks.count; ++j)
            if (banks[j] == bank) banks.RemoveAt(j, 1);
        return;
    }
}

void STREAM::FrameStep()
{
    {
        LOCKED lock(frameLock);
        // Copies from the oldest place down, so that no stamp is overwritten before it has moved
        // on. The shift comes before ServeStep, so an eviction in this frame's step uses the new
        // threshold.
        for (int i = 3; i > 0; --i) frameStamps[i] = frameStamps[i - 1];
        frameStamps[0] = useCounter.load();
    }
    ServeStep();
}

void STREAM::RequestEntity(int index)
{
    {
        LOCKED lock(entityQueueLock);
        if (!Queued(entityQueue, index)) entityQueue.Push(index);
    }
    // Runs after the queue lock is dropped, because Reset may make further requests.
    if (ENTITY* e = EntityAt(index)) e->Reset();
}

void STREAM::RequestInstance(INSTANCE* instance)
{
    for (int i = 0; i < instance->nodes.count; ++i) RequestEntity(instance->nodes[i]->entity);
}

void STREAM::RequestTexture(int slot)
{
    LOCKED lock(textureQueueLock);
    if (!Queued(textureQueue, slot)) textureQueue.Push(slot);
}

void STREAM::Shutdown()
{
    thread.Stop(true);
    {
        LOCKED lock(bankLock);
        banks.Free();
    }
    EmptyQueues();
    LOCKED lock(readBufferLock);
    Free(readBuffer);
    readBuffer = nullptr;
    readBufferSize = 0;
}

// Returns with the buffer lock held, so each successful call needs a matching GiveReadBuffer. The
// buffer only grows, and growing discards its old contents.
uint8_t* STREAM::TakeReadBuffer(int size)
{
    readBufferLock.Wait(-1.0f);
    if (size > readBufferSize) {
        // The old buffer goes first, so both never exist at once. Pointer and size are cleared
        // before the allocation, so a throw leaves an empty buffer and not a dangling one.
        Free(readBuffer);
        readBuffer = nullptr;
        readBufferSize = 0;
        try {
            readBuffer = static_cast<uint8_t*>(Malloc(size));
        } catch (...) {
            readBufferLock.Release();
            throw;
        }
        readBufferSize = size;
    }
    return readBuffer;
}

void STREAM::GiveReadBuffer()
{
    readBufferLock.Release();
}

void STREAM::EmptyQueues()
{
    {
        LOCKED lock(entityQueueLock);
        entityQueue.Free();
    }
    LOCKED lock(textureQueueLock);
    textureQueue.Free();
}

int STREAM::QueuedEntities()
{
    LOCKED lock(entityQueueLock);
    return entityQueue.count;
}

int STREAM::QueuedTextures()
{
    LOCKED lock(textureQueueLock);
    return textureQueue.count;
}

uint64_t STREAM::Threshold()
{
    LOCKED lock(frameLock);
    // If the counter is 5 at one FrameStep, that 5 reaches place 2 two calls later; items stamped
    // 0 to 4 may then be evicted, while 5 and above stay.
    return frameStamps[2];
}

// ---- one step ---------------------------------------------------------------------------

int STREAM::BankCount()
{
    LOCKED lock(bankLock);
    return banks.count;
}

ENTITY_BANK* STREAM::BankOfEntity(int index)
{
    LOCKED lock(bankLock);
    for (int i = 0; i < banks.count; ++i) {
        ENTITY_BANK* b = banks[i];
        // The range is half open: a first entity of 100 with a count of 20 covers 100 to 119.
        if (b->firstEntity >= 0 && index >= b->firstEntity && index < b->firstEntity + b->entityCount) return b;
    }
    return nullptr;
}

ENTITY_BANK* STREAM::BankOfTexture(int slot)
{
    LOCKED lock(bankLock);
    for (int i = 0; i < banks.count; ++i) {
        ENTITY_BANK* b = banks[i];
        if (b->firstTexture >= 0 && slot >= b->firstTexture && slot < b->firstTexture + b->textureCount) return b;
    }
    return nullptr;
}

int STREAM::TakeEntityCandidate()
{
    LOCKED lock(entityQueueLock);
    // The index advances only past kept entries, since a removal moves the next entry into place
    // i.
    for (int i = 0; i < entityQueue.count;) {
        ENTITY* e = EntityAt(entityQueue[i]);
        if (e && e->IsLoaded()) {
            e->lastUse = Stamp();
            entityQueue.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
    if (entityQueue.count == 0) return -1;
    int index = entityQueue[0];
    entityQueue.RemoveAt(0, 1);
    return index;
}

int STREAM::TakeTextureCandidate()
{
    LOCKED lock(textureQueueLock);
    for (int i = 0; i < textureQueue.count;) {
        TEXTURE* t = TextureAt(textureQueue[i]);
        if (TextureLoaded(t)) {
            t->lastUse = Stamp();
            textureQueue.RemoveAt(i, 1);
        } else {
            ++i;
        }
    }
    if (textureQueue.count == 0) return -1;
    int slot = textureQueue[0];
    textureQueue.RemoveAt(0, 1);
    return slot;
}

bool STREAM::Step()
{
    if (BankCount() == 0) {
        EmptyQueues();
        return true;
    }
    int entity = TakeEntityCandidate();
    int texture = TakeTextureCandidate();
    ENTITY* e = EntityAt(entity);
    TEXTURE* t = TextureAt(texture);
    // A candidate whose slot is empty by now has nothing to load.
    if (!e) entity = -1;
    if (!t) texture = -1;
    if (entity < 0 && texture < 0) return true;

    // The item used longer ago goes first; ties go to the texture. The
    // other candidate was taken off its queue and goes back to its front.
    bool useTexture = texture >= 0 && (entity < 0 || t->lastUse <= e->lastUse);
    // With the texture last used at 7 and the entity at 9, the texture loads now and the entity
    // waits at the front for the next step.
    if (useTexture && entity >= 0) {
        LOCKED lock(entityQueueLock);
        *entityQueue.InsertAt(0, 1) = entity;
    } else if (!useTexture && texture >= 0) {
        LOCKED lock(textureQueueLock);
        *textureQueue.InsertAt(0, 1) = texture;
    }
    return useTexture ? LoadTexture(texture) : LoadEntity(entity);
}

void STREAM::MakeRoom()
{
    // The caller has already added the new item's size. With a budget of 5242880, 5000000 bytes in
    // use and an item of 400000, the total is 5400000; evicting 200000 bytes brings it to 5200000
    // and ends the loop.
    while (entityBytes.load() + textureBytes.load() > budget) {
        if (!Unload()) {
            Log("STREAM::Unload - Unable to find enough memory\n");
            return;
        }
    }
}

bool STREAM::LoadTexture(int slot)
{
    TEXTURE* t = TextureAt(slot);
    t->lastUse = Stamp();
    if (TextureLoaded(t)) return false;
    ENTITY_BANK* bank = BankOfTexture(slot);
    // The request is already off the queue, so it is dropped here. The false result makes the
    // thread post its next step without sleeping.
    if (!bank) return false; // no registered bank holds its data
    textureBytes += t->dataSize;
    MakeRoom();
    Log("STREAM - Loading texture %d\n", slot);
    t->Stream(bank->file);
    return false;
}

bool STREAM::LoadEntity(int index)
{
    ENTITY* e = EntityAt(index);
    e->lastUse = Stamp();
    if (e->IsLoaded()) return false;
    ENTITY_BANK* bank = BankOfEntity(index);
    if (!bank) return false;
    // Charged before making room, so the evictions account for this entity. It can't be chosen
    // itself, because Unload skips entities that aren't loaded.
    entityBytes += e->memorySize;
    MakeRoom();
    Log("STREAM - Loading entity %d\n", index);
    e->Stream(bank->file);
    return false;
}

bool STREAM::Unload()
{
    // Read once, so every item in the scan is measured against the same limit.
    uint64_t threshold = Threshold();
    ENTITY* mesh = nullptr;
    TEXTURE* picture = nullptr;
    LOCKED lock(bankLock);
    for (int b = 0; b < banks.count; ++b) {
        const ENTITY_BANK* bank = banks[b];
        for (int i = 0; i < bank->entityCount; ++i) {
            ENTITY* e = EntityAt(bank->firstEntity + i);
            if (!e || e->type != ENTITY_OBJECT || e->lastUse >= threshold || !e->IsLoaded()) continue;
            if (!mesh || e->lastUse < mesh->lastUse) mesh = e;
        }
        for (int i = 0; i < bank->textureCount; ++i) {
            TEXTURE* t = TextureAt(bank->firstTexture + i);
            if (!TextureLoaded(t) || t->lastUse >= threshold) continue;
            if (!picture || t->lastUse < picture->lastUse) picture = t;
        }
    }
    // The mesh goes only when strictly older: with both last used at 12, the texture is evicted.
    if (mesh && (!picture || mesh->lastUse < picture->lastUse)) {
        mesh->Unload();
        // Takes back the same field LoadEntity added, so memorySize has to stay unchanged while
        // the mesh is loaded, or the total drifts.
        entityBytes -= mesh->memorySize;
        return true;
    }
    if (picture) {
        picture->ReleaseImages();
        textureBytes -= picture->dataSize;
        return true;
    }
    return false;
}
