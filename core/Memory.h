#pragma once
// The allocator family, the fatal-error path and the debug log.
//
// Every allocation holds the process-wide lock around the heap call and never
// returns null: running out of memory is fatal. FatalError closes the open
// files, formats its message into 256 characters and throws the text as a
// plain `const char*`; only the program's entry point catches it.
#include <cstddef>

void* Malloc(int size);          // at least max(size, 1) bytes
void* MallocFileData(int size);  // as Malloc; used for whole-file buffers
void* Malloc32(int size);        // max(size, 1) + 32 bytes of slack behind
void* Calloc(size_t count, size_t size); // count * size zeroed bytes; overflow is fatal
void* Realloc(void* block, int size);    // max(size, 1) bytes, old contents kept
void Free(void* block);                  // null is ignored
// As Malloc and Realloc, with the fatal error's text naming what ran out.
void* Malloc(int size, const char* outOfMemory);
void* Realloc(void* block, int size, const char* outOfMemory);

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug log writes nothing; every call keeps its text for a sink a test
// or a debugging session installs.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogIndent();
void LogUnindent();
void SetLogSink(void (*sink)(const char* text)); // null: back to writing nothing

// What the program says and plays on after (a damaged file it can do
// without, a repair, a failed write): to the debug log and to stderr, at
// once. WarnOnce says it only the first time for its key in a run, for a
// file that is loaded again every level.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WarnOnce(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A fatal error raised on a background thread cannot unwind into the entry
// point. The thread stores its text here (the first one wins) and ends; the
// main thread raises it with RaisePendingFatalError at a safe point.
void SetPendingFatalError(const char* text);
bool HasPendingFatalError();
void RaisePendingFatalError(); // FatalError with the stored text, if any

// Called by FatalError before it throws, to close every open file handle.
// The file system installs it; null while there is none. Returns the one it
// replaces.
void (*SetFatalErrorCleanup(void (*cleanup)()))();

// The heap under the allocator family. Tests put one in that refuses
// requests, to reach the out-of-memory paths.
struct HEAP {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*release)(void* block);
};
void SetHeapForTesting(const HEAP* heap); // null restores the C heap

// Allocation bookkeeping; nothing reads it, so every operation is empty.
class MEMORY_TRACKER {
public:
    void SetTag(const char* format, ...) {(void)format;}
    void TagObject(const void* object, const char* name) {(void)object; (void)name;}
    void Shutdown() {}
};
extern MEMORY_TRACKER MemoryTracker;
void MemoryTrackerInit();
