#include "core/Thread.h"

#include "core/Memory.h"
#include "platform/System.h"

#include <cstdio>
#include <exception>

namespace {

// Seconds to whole milliseconds, truncated; negative means no limit.
int32_t WaitMilliseconds(float seconds)
{
    if (seconds < 0.0f) return -1;
    float ms = seconds * 1000.0f;
    return ms >= 2147483647.0f ? 2147483647 : int32_t(ms);
}

} // namespace

bool MUTEX::Wait(float seconds)
{
    return platform::LockWait(WaitMilliseconds(seconds));
}

void MUTEX::Release()
{
    platform::LockRelease();
}

bool SEMAPHORE::Wait(float seconds)
{
    return platform::SemaphoreWait(WaitMilliseconds(seconds));
}

void SEMAPHORE::Release()
{
    platform::SemaphoreRelease();
}

THREAD::~THREAD()
{
    // A subclass has stopped its thread already; this only catches a thread
    // left running by mistake, and waits for it rather than kill it.
    Stop(true);
    platform::CloseThread(handle);
    handle = nullptr;
}

void THREAD::Start(int priority)
{
    if (running.load() && !finished.load()) FatalError("THREAD::Start - Already running");
    stopRequested.store(false);
    finished.store(false);
    running.store(false);
    platform::CloseThread(handle);
    handle = platform::CreateThread(&THREAD::ThreadEntry, this);
    if (!handle) FatalError("THREAD::Start - Failed to start thread");
    platform::SetThreadPriority(handle, priority);
    while (!running.load()) platform::Sleep(2);
}

void THREAD::Stop(bool wait)
{
    if (!running.load() || finished.load()) return;
    stopRequested.store(true);
    if (!wait) return;
    for (int i = 0; i < 20 && !finished.load(); ++i) platform::Sleep(4);
    if (finished.load()) return;
    // The body has not reached its stop test. Killing it could leave the
    // shared lock owned or the heap half-updated, so wait for it instead.
    Log("THREAD::Stop - time-out, terminating\n");
    platform::JoinThread(handle);
}

void THREAD::Sleep(float seconds)
{
    platform::Sleep(uint32_t(WaitMilliseconds(seconds < 0.0f ? 0.0f : seconds)));
}

void THREAD::ThreadEntry(void* argument)
{
    THREAD* thread = static_cast<THREAD*>(argument);
    thread->running.store(true);
    try {
        thread->Run();
    } catch (const char* text) {
        // No entry point to catch it on this thread: hand it to the main thread.
        SetPendingFatalError(text);
    } catch (const std::exception& error) {
        // Anything else escaping a body would end the process at once.
        char text[256];
        std::snprintf(text, sizeof text, "THREAD::Run, Unexpected exception: %s", error.what());
        SetPendingFatalError(text);
    } catch (...) {
        SetPendingFatalError("THREAD::Run, Unexpected exception");
    }
    thread->finished.store(true);
}
