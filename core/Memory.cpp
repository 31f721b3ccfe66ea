#include "core/Memory.h"

#include "core/Thread.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

MEMORY_TRACKER MemoryTracker;

namespace {

const HEAP CHeap = {std::malloc, std::realloc, std::free};
std::atomic<const HEAP*> Heap{&CHeap};

std::atomic<void (*)(const char*)> LogSink{nullptr};
std::atomic<void (*)()> FatalCleanup{nullptr};

// Guards the pending background error; a plain flag spin keeps it free of
// allocation and of the shared lock.
std::atomic_flag PendingLock = ATOMIC_FLAG_INIT;
std::atomic<bool> PendingSet{false};
char PendingText[256];

MUTEX& MemoryMutex()
{
    static MUTEX mutex;
    return mutex;
}

size_t AtLeastOne(int size) { return size < 1 ? 1 : size_t(size); }

// Holds the lock only around the heap call itself, never while a fatal error
// is raised.
void* LockedAllocate(size_t size)
{
    MemoryMutex().Wait(-1.0f);
    void* block = Heap.load()->allocate(size);
    MemoryMutex().Release();
    return block;
}

} // namespace

void* Malloc(int size)
{
    void* block = LockedAllocate(AtLeastOne(size));
    if (!block) FatalError("Malloc, Out of memory (%d)\n", size);
    return block;
}

void* MallocFileData(int size)
{
    return Malloc(size);
}

void* Malloc32(int size)
{
    size_t bytes = AtLeastOne(size);
    void* block = LockedAllocate(bytes + 32);
    if (!block) FatalError("Malloc32, Out of memory (%d)\n", int(bytes));
    return block;
}

void* Calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) FatalError("Calloc, Out of memory\n");
    size_t bytes = count * size;
    void* block = LockedAllocate(bytes ? bytes : 1);
    if (!block) FatalError("Calloc, Out of memory\n");
    std::memset(block, 0, bytes);
    return block;
}

void* Malloc(int size, const char* outOfMemory)
{
    void* block = LockedAllocate(AtLeastOne(size));
    if (!block) FatalError("%s", outOfMemory);
    return block;
}

void* Realloc(void* block, int size)
{
    return Realloc(block, size, "Realloc, Out of memory\n");
}

void* Realloc(void* block, int size, const char* outOfMemory)
{
    MemoryMutex().Wait(-1.0f);
    void* grown = Heap.load()->reallocate(block, AtLeastOne(size));
    MemoryMutex().Release();
    if (!grown) FatalError("%s", outOfMemory);
    return grown;
}

void Free(void* block)
{
    if (!block) return;
    MemoryMutex().Wait(-1.0f);
    Heap.load()->release(block);
    MemoryMutex().Release();
}

void SetHeapForTesting(const HEAP* heap)
{
    Heap.store(heap ? heap : &CHeap);
}

void FatalError(const char* format, ...)
{
    // One buffer per thread: the text stays valid while the exception
    // unwinds, and two threads failing at once do not share it.
    static thread_local char text[256];
    if (void (*cleanup)() = FatalCleanup.load()) cleanup();
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args); // bounded: truncates
    va_end(args);
    throw static_cast<const char*>(text);
}

void (*SetFatalErrorCleanup(void (*cleanup)()))()
{
    return FatalCleanup.exchange(cleanup);
}

void Log(const char* format, ...)
{
    void (*sink)(const char*) = LogSink.load();
    if (!sink) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    sink(text);
}

namespace {

void WarnText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return;
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(length));
    Log("%s", text.c_str());
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void Warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WarnText(format, args);
    va_end(args);
}

void WarnOnce(const char* key, const char* format, ...)
{
    static std::mutex lock;
    static std::set<std::string> said;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!said.insert(key ? key : "").second) return;
    }
    va_list args;
    va_start(args, format);
    WarnText(format, args);
    va_end(args);
}

void LogIndent() {}
void LogUnindent() {}

void SetLogSink(void (*sink)(const char*))
{
    LogSink.store(sink);
}

void SetPendingFatalError(const char* text)
{
    while (PendingLock.test_and_set(std::memory_order_acquire)) {}
    if (!PendingSet.load(std::memory_order_relaxed)) {
        std::snprintf(PendingText, sizeof(PendingText), "%s", text ? text : "");
        PendingSet.store(true, std::memory_order_release);
    }
    PendingLock.clear(std::memory_order_release);
}

bool HasPendingFatalError()
{
    return PendingSet.load(std::memory_order_acquire);
}

void RaisePendingFatalError()
{
    if (!HasPendingFatalError()) return;
    char text[256];
    while (PendingLock.test_and_set(std::memory_order_acquire)) {}
    std::memcpy(text, PendingText, sizeof(text));
    PendingSet.store(false, std::memory_order_relaxed);
    PendingLock.clear(std::memory_order_release);
    FatalError("%s", text);
}

void MemoryTrackerInit() {}
