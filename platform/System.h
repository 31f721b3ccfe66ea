#pragma once
// The system facet: the process-wide lock and semaphore, threads, the
// high-resolution clock and sleeping. Nothing above platform/ sees the
// operating system's own calls.
#include <cstdint>
#include <string>

namespace platform {

// The one re-entrant lock of the process. Wait: milliseconds < 0 waits
// without limit, 0 only tests. Returns true exactly when the caller now holds
// the lock (once more, if it held it already).
bool LockWait(int32_t milliseconds);
// Releases one hold of the lock. The caller must hold it.
void LockRelease();

// The one counting semaphore of the process (starts at 0, at most 0x7fffffff).
// Wait: as LockWait; true when one count was taken.
bool SemaphoreWait(int32_t milliseconds);
// Adds one to the count; a count at its maximum stays there.
void SemaphoreRelease();

// A platform thread. CreateThread starts entry(argument) at once and returns
// null only when the system cannot make another thread.
struct THREAD_HANDLE;
THREAD_HANDLE* CreateThread(void (*entry)(void*), void* argument);
// Priority hint -2 (lowest) .. 2 (highest); other values leave it unchanged.
// Raising above normal needs privileges the process may lack: then a no-op.
void SetThreadPriority(THREAD_HANDLE* thread, int priority);
// Waits until the thread's entry has returned. Never kills a thread.
void JoinThread(THREAD_HANDLE* thread);
// Joins (if not joined yet) and frees the handle. Null is ignored.
void CloseThread(THREAD_HANDLE* thread);

// The performance counter: a monotonic count and its fixed frequency
// (counts per second). Tests may put a clock of their own in its place.
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Replaces the counter with clock() (same frequency); null restores the real one.
void SetTestClock(int64_t (*clock)());

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();
// Sleeps at least the given milliseconds (0 yields).
void Sleep(uint32_t milliseconds);

// Freed memory at the top of the heap stays with the process (up to a bound)
// instead of going back to the system at once: the graphics driver frees and
// takes again megabytes every frame, and every page given back would be
// faulted in afresh the next frame.
void KeepFreedMemory();

// The full path of the running program, or "" when it cannot be found.
std::string GetModuleFileName();

// The system's default locale as a locale identifier: the primary language
// in the low 10 bits (0x09 English, 0x0C French, 0x07 German, 0x10 Italian,
// 0x0A Spanish, 0x13 Dutch, 0x16 Portuguese, 0x11 Japanese), the default
// sublanguage (1) above them. Read from the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty ("fr_FR.UTF-8" gives 0x040C); 0 when none
// is, for "C" and "POSIX", and for a language outside that list.
uint32_t GetSystemDefaultLCID();

} // namespace platform
