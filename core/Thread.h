#pragma once
// MUTEX, SEMAPHORE and THREAD over the platform's kernel objects.
//
// Every MUTEX is the same process-wide re-entrant lock and every SEMAPHORE
// the same counting semaphore, so the allocator, the streaming manager and
// the audio queue share one lock: a thread that holds any of them holds all.
#include <atomic>

namespace platform { struct THREAD_HANDLE; }

class MUTEX {
public:
    MUTEX() = default;
    // seconds < 0 waits without limit; 0 only tests. True exactly when the
    // lock was acquired.
    bool Wait(float seconds);
    void Release();
};

class SEMAPHORE {
public:
    SEMAPHORE() = default;
    // As MUTEX::Wait; true when a count was taken.
    bool Wait(float seconds);
    // Adds one to the count.
    void Release();
};

// Base of the background threads. A subclass supplies Run, which must test
// StopRequested() on every pass and return once it is set, and must call
// Stop(true) in its own destructor, before its members are destroyed.
class THREAD {
public:
    THREAD() = default;
    virtual ~THREAD();
    THREAD(const THREAD&) = delete;
    THREAD& operator=(const THREAD&) = delete;

    // priority -2..2; returns once the new thread runs.
    void Start(int priority);
    // Asks the body to stop; with wait, also waits until it has returned.
    void Stop(bool wait);
    static void Sleep(float seconds);

    bool IsRunning() const { return running.load(); }
    bool IsFinished() const { return finished.load(); }
    bool StopRequested() const { return stopRequested.load(); }

protected:
    virtual void Run() = 0;

private:
    static void ThreadEntry(void* argument);

    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> stopRequested{false};
    platform::THREAD_HANDLE* handle = nullptr;
};
