#include "platform/System.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// Made on first use and never destroyed: usable from the first allocation
// of static initialisation to the very end of the process, by the exit-time
// destructors of global objects and by background threads still waiting
// then. A destroyed condition variable with a thread still waiting on it
// would block the process's exit for good.
std::recursive_timed_mutex& ProcessLock()
{
    static auto* lock = new std::recursive_timed_mutex;
    return *lock;
}

struct COUNTING_SEMAPHORE {
    std::mutex mutex;
    std::condition_variable changed;
    int64_t count = 0;
};

COUNTING_SEMAPHORE& ProcessSemaphore()
{
    static auto* semaphore = new COUNTING_SEMAPHORE;
    return *semaphore;
}

std::atomic<int64_t (*)()> TestClock{nullptr};

int64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

bool LockWait(int32_t milliseconds)
{
    if (milliseconds < 0) {
        ProcessLock().lock();
        return true;
    }
    if (milliseconds == 0) return ProcessLock().try_lock();
    return ProcessLock().try_lock_for(std::chrono::milliseconds(milliseconds));
}

void LockRelease()
{
    ProcessLock().unlock();
}

bool SemaphoreWait(int32_t milliseconds)
{
    COUNTING_SEMAPHORE& s = ProcessSemaphore();
    std::unique_lock<std::mutex> hold(s.mutex);
    auto available = [&s] { return s.count > 0; };
    if (milliseconds < 0)
        s.changed.wait(hold, available);
    else if (!s.changed.wait_for(hold, std::chrono::milliseconds(milliseconds), available))
        return false;
    --s.count;
    return true;
}

void SemaphoreRelease()
{
    COUNTING_SEMAPHORE& s = ProcessSemaphore();
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (s.count < 0x7fffffff) ++s.count;
    }
    s.changed.notify_one();
}

struct THREAD_HANDLE {
    std::thread thread;
    std::atomic<pid_t> tid{0};
};

THREAD_HANDLE* CreateThread(void (*entry)(void*), void* argument)
{
    THREAD_HANDLE* handle = new THREAD_HANDLE;
    try {
        handle->thread = std::thread([handle, entry, argument] {
            handle->tid.store(pid_t(syscall(SYS_gettid)), std::memory_order_release);
            entry(argument);
        });
    } catch (const std::system_error&) {
        delete handle;
        return nullptr;
    }
    return handle;
}

void SetThreadPriority(THREAD_HANDLE* thread, int priority)
{
    // Linux threads take a nice value of their own. Lowering always works;
    // raising above the process's value usually needs privileges, in which
    // case the hint is simply not taken.
    static const int NiceForPriority[5] = {10, 5, 0, -5, -10};
    if (!thread || priority < -2 || priority > 2) return;
    pid_t tid = 0;
    for (int i = 0; i < 500 && (tid = thread->tid.load(std::memory_order_acquire)) == 0; ++i)
        std::this_thread::yield();
    if (tid != 0) setpriority(PRIO_PROCESS, id_t(tid), NiceForPriority[priority + 2]);
}

void JoinThread(THREAD_HANDLE* thread)
{
    if (thread && thread->thread.joinable()) thread->thread.join();
}

void CloseThread(THREAD_HANDLE* thread)
{
    if (!thread) return;
    JoinThread(thread);
    delete thread;
}

int64_t QueryPerformanceCounter()
{
    if (int64_t (*clock)() = TestClock.load(std::memory_order_acquire)) return clock();
    return MonotonicNanoseconds();
}

int64_t QueryPerformanceFrequency()
{
    return 1000000000;
}

void SetTestClock(int64_t (*clock)())
{
    TestClock.store(clock, std::memory_order_release);
}

uint32_t GetTickCount()
{
    return uint32_t(MonotonicNanoseconds() / 1000000);
}

void KeepFreedMemory()
{
    constexpr int KEPT_BYTES = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
}

void Sleep(uint32_t milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string GetModuleFileName()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    path[n] = 0;
    return path;
}

uint32_t GetSystemDefaultLCID()
{
    static const struct {
        const char* code;
        uint32_t primary;
    } Languages[] = {
        {"en", 0x09}, {"fr", 0x0C}, {"de", 0x07}, {"it", 0x10},
        {"es", 0x0A}, {"nl", 0x13}, {"pt", 0x16}, {"ja", 0x11},
    };
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && value[0]) {
            locale = value;
            break;
        }
    }
    if (!locale) return 0;
    // "ll", "ll_CC", "ll_CC.charset", "ll@modifier": the language is the
    // letters before the first separator.
    std::string language;
    for (const char* c = locale; std::isalpha(static_cast<unsigned char>(*c)); ++c)
        language += char(std::tolower(static_cast<unsigned char>(*c)));
    for (const auto& entry : Languages)
        if (language == entry.code) return 1u << 10 | entry.primary;
    return 0;
}

} // namespace platform
