#pragma once
// Background streaming: a model bank loaded in streaming mode keeps its file
// open and holds only the descriptors of its meshes and textures; the
// streaming manager loads their data on demand, within a memory budget,
// evicting what has not been used for a while. Requests come from the
// scene (the entities of the instances it is about to draw) and from
// materials (their textures); the first card's presentation advances the
// manager's measure of recent use once per frame.
//
// Threads. Under OpenGL the device belongs to the main thread, so device
// objects are made and freed there only: the streaming thread paces the
// work (one step at a time, a short sleep when there is nothing to do) and
// hands each step to the main thread, which runs it during the first
// card's presentation (FrameStep) while the streaming thread waits. Every
// look at the entity and texture tables therefore happens on the main
// thread too; the streaming thread touches only the handover.
//
// Each item is read from the file of the bank it belongs to, and eviction
// looks at the items of every registered bank.
#include "core/Containers.h"
#include "core/Thread.h"

#include <atomic>
#include <cstdint>

class ENTITY_BANK;
class INSTANCE;
class STREAM;

class STREAM_THREAD : public THREAD {
public:
    explicit STREAM_THREAD(STREAM* owner) : owner(owner) {}
    ~STREAM_THREAD() override { Stop(true); }

protected:
    // Until stopped: a step; when there was nothing to do, a short sleep.
    void Run() override;

private:
    STREAM* owner;
};

// How long the thread sleeps when both queues are empty.
constexpr float STREAM_IDLE_SECONDS = 0.01f;
constexpr int32_t STREAM_BUDGET = 0x500000;

class STREAM {
public:
    STREAM();
    // Shutdown.
    ~STREAM();
    STREAM(const STREAM&) = delete;
    STREAM& operator=(const STREAM&) = delete;

    // ---- main thread
    // Resets the use counter and the frame stamps, registers the bank and
    // starts the thread.
    void AddBank(ENTITY_BANK* bank);
    // A registered bank: the thread stops (waiting for it) and the bank
    // leaves the list; requests stay queued.
    void RemoveBank(ENTITY_BANK* bank);
    // Once per frame: the frame stamps move one place and the newest takes
    // the use counter; then the step the streaming thread handed over, if
    // any, runs.
    void FrameStep();
    // Queued once however often asked; the entity's Reset follows (a mesh
    // requests its materials' textures).
    void RequestEntity(int index);
    // The entity of every node, in node order.
    void RequestInstance(INSTANCE* instance);
    void RequestTexture(int slot);
    // Stops the thread and empties the bank list and both queues. Harmless
    // when already shut down.
    void Shutdown();

    // ---- the work of one step (main thread; the thread hands it over)
    // True when there was nothing to do.
    bool Step();
    // Evicts the least recently used mesh or texture that was not used in
    // the last two frames; false when there is none.
    bool Unload();

    // The next value of the use counter.
    uint64_t Stamp() { return useCounter.fetch_add(1); }
    // The stamp two frames back, below which items may be evicted.
    uint64_t Threshold();
    bool IsRunning() const { return thread.IsRunning() && !thread.IsFinished(); }
    int QueuedEntities();
    int QueuedTextures();

    std::atomic<int32_t> entityBytes{0};
    std::atomic<int32_t> textureBytes{0};
    int32_t budget = STREAM_BUDGET;
    MUTEX frameLock;
    uint64_t frameStamps[4] = {}; // newest first
    MUTEX bankLock;
    STRUCT_ARRAY<ENTITY_BANK*> banks;
    MUTEX entityQueueLock;
    STRUCT_ARRAY<int32_t> entityQueue;   // EntityArray indices, oldest first
    MUTEX textureQueueLock;
    STRUCT_ARRAY<int32_t> textureQueue;  // texture slots of the first card, oldest first
    std::atomic<uint64_t> useCounter{0};

private:
    friend class STREAM_THREAD;
    // Streaming thread: hands one step to the main thread and waits for its
    // result; true (nothing to do) when stopped before it ran.
    bool HandOverStep();
    // Main thread: runs the step handed over, if any.
    void ServeStep();

    int BankCount();
    // The registered bank holding the entity index or texture slot, or null.
    ENTITY_BANK* BankOfEntity(int index);
    ENTITY_BANK* BankOfTexture(int slot);
    // Removes loaded entries (stamping them) and takes the oldest other one.
    int TakeEntityCandidate();
    int TakeTextureCandidate();
    bool LoadTexture(int slot);
    bool LoadEntity(int index);
    // Evicts until the bytes in use fit the budget; when nothing can go,
    // the item is loaded over budget.
    void MakeRoom();
    void EmptyQueues();

    // The handover: 0 idle, 1 posted by the thread, 2 taken by the main
    // thread, 3 done.
    enum : int { HANDOVER_IDLE, HANDOVER_POSTED, HANDOVER_TAKEN, HANDOVER_DONE };
    std::atomic<int> handover{HANDOVER_IDLE};
    bool handoverResult = true;

    STREAM_THREAD thread{this};
};

extern STREAM StreamManager;
