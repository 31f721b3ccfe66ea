#include "core/Memory.h"
#include "core/Thread.h"
#include "core/Timer.h"

#include "FatalText.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs body on another std::thread and fails the test instead of hanging
// when it does not finish in time. A body here takes milliseconds, seconds
// on a busy machine: the bound only tells a hang from a slow run.
constexpr double WATCHDOG_SECONDS = 60;
template <class F>
void WithWatchdog(double seconds, F body)
{
    auto done = std::async(std::launch::async, body);
    ASSERT_EQ(done.wait_for(std::chrono::duration<double>(seconds)), std::future_status::ready)
        << "did not finish within " << seconds << " s";
    done.get();
}

// How long a latch may stay shut before the test takes it for a hang: what
// it waits for takes milliseconds.
constexpr double LATCH_HANG_SECONDS = 60;

// A gate one side opens and the other waits at.
class LATCH {
public:
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        opened.notify_all();
    }
    // True once open; false when it stayed shut for the hang limit.
    bool Wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        return opened.wait_for(hold, std::chrono::duration<double>(LATCH_HANG_SECONDS), [this] { return open; });
    }

private:
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

// What the log sink was given, and the gate it opens at the line the stop
// of a stubborn body writes.
std::string LastLog;
LATCH* TimeOutLogged = nullptr;
void CaptureLog(const char* text)
{
    LastLog = text;
    if (TimeOutLogged && LastLog.rfind("THREAD::Stop - time-out", 0) == 0) TimeOutLogged->Open();
}

class COUNTING_THREAD : public THREAD {
public:
    ~COUNTING_THREAD() override { Stop(true); }
    std::atomic<int> passes{0};
protected:
    void Run() override
    {
        while (!StopRequested()) {
            ++passes;
            Sleep(0.001f);
        }
    }
};

// A body that ignores the stop request until the gate opens, then returns.
class STUBBORN_THREAD : public THREAD {
public:
    explicit STUBBORN_THREAD(LATCH& gate) : gate(gate) {}
    ~STUBBORN_THREAD() override { Stop(true); }
    std::atomic<bool> returned{false};
    std::atomic<bool> gateOpened{false};
protected:
    void Run() override
    {
        gateOpened = gate.Wait();
        returned = true;
    }
private:
    LATCH& gate;
};

class FAILING_THREAD : public THREAD {
public:
    explicit FAILING_THREAD(void (*fail)()) : fail(fail) {}
    ~FAILING_THREAD() override { Stop(true); }
protected:
    void Run() override { fail(); }
private:
    void (*fail)();
};

// A body that waits on the semaphore for work until it is asked to stop, as
// the sound streaming thread does.
class WAITING_THREAD : public THREAD {
public:
    ~WAITING_THREAD() override { Stop(true); }
protected:
    void Run() override
    {
        while (!StopRequested()) semaphore.Wait(-1.0f);
    }
private:
    SEMAPHORE semaphore;
};

} // namespace

TEST(Mutex, TwoObjectsAreOneReentrantLockAcrossThreads)
{
    MUTEX a, b;
    ASSERT_TRUE(a.Wait(-1.0f));
    ASSERT_TRUE(b.Wait(0.0f)); // re-entrant through another object
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = b.Wait(0.0f); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    a.Release();
    b.Release();
    std::thread again([&] {
        otherGotIt = b.Wait(0.0f);
        if (otherGotIt) b.Release();
    });
    again.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(Mutex, WaitTimesOutWaitsForeverOrTestsAtOnce)
{
    MUTEX lock;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        lock.Wait(-1.0f);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.Release();
    });
    while (!held) std::this_thread::yield();

    // Only a test: a wait for the lock would never return, as the holder
    // lets go only after the waits below.
    EXPECT_FALSE(lock.Wait(0.0f));
    auto start = Clock::now();
    EXPECT_FALSE(lock.Wait(0.1f));
    EXPECT_GE(SecondsSince(start), 0.09);

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    EXPECT_TRUE(lock.Wait(-1.0f));
    lock.Release();
    releaser.join();
    holder.join();
}

TEST(Semaphore, CountsReleasesAndTimesOut)
{
    SEMAPHORE one, other;
    auto start = Clock::now();
    EXPECT_FALSE(one.Wait(0.5f));
    EXPECT_GE(SecondsSince(start), 0.45);
    other.Release(); // the same semaphore
    EXPECT_TRUE(one.Wait(0.5f));
    EXPECT_FALSE(one.Wait(0.0f));
}

TEST(Thread, StartsRunsAndStopsAtItsNextPass)
{
    WithWatchdog(WATCHDOG_SECONDS, [] {
        COUNTING_THREAD thread;
        thread.Start(0);
        EXPECT_TRUE(thread.IsRunning());
        while (thread.passes < 3) std::this_thread::yield();
        thread.Stop(true);
        EXPECT_TRUE(thread.IsFinished());
        int after = thread.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(thread.passes, after);
        thread.Start(-2); // a finished thread may run again
        while (thread.passes <= after) std::this_thread::yield();
    });
}

TEST(Thread, StartWhileRunningIsFatal)
{
    WithWatchdog(WATCHDOG_SECONDS, [] {
        COUNTING_THREAD thread;
        thread.Start(2);
        EXPECT_EQ(Fatal([&] { thread.Start(0); }), "THREAD::Start - Already running");
    });
}

TEST(Thread, StopOfABodyThatIgnoresTheFlagLogsAndWaitsNeverKills)
{
    // The body returns only once the stop has said it timed out: however
    // slowly either runs, the stop must log, then wait for the body.
    WithWatchdog(2 * LATCH_HANG_SECONDS, [] {
        LATCH logged;
        TimeOutLogged = &logged;
        SetLogSink(CaptureLog);
        LastLog.clear();
        STUBBORN_THREAD thread(logged);
        thread.Start(0);
        thread.Stop(true);
        SetLogSink(nullptr);
        TimeOutLogged = nullptr;
        EXPECT_EQ(LastLog, "THREAD::Stop - time-out, terminating\n");
        EXPECT_TRUE(thread.gateOpened) << "the body returned on the hang limit, not on the log line";
        EXPECT_TRUE(thread.returned) << "the body must run to its end, not be cut off";
        EXPECT_TRUE(thread.IsFinished());
    });
}

TEST(Thread, StopWithoutWaitOnlyAsks)
{
    WithWatchdog(WATCHDOG_SECONDS, [] {
        COUNTING_THREAD thread;
        thread.Start(1);
        thread.Stop(false);
        EXPECT_TRUE(thread.StopRequested());
        while (!thread.IsFinished()) std::this_thread::yield();
    });
}

TEST(Thread, AnythingThrownInABodyIsHandedToTheMainThreadAsAFatalError)
{
    struct CASE {
        void (*fail)();
        const char* text;
    };
    const CASE cases[] = {
        {[] { FatalError("STREAM - bad block %d", 3); }, "STREAM - bad block 3"},
        {[] { throw std::bad_alloc(); }, "THREAD::Run, Unexpected exception: std::bad_alloc"},
        {[] { throw 42; }, "THREAD::Run, Unexpected exception"},
    };
    for (const CASE& c : cases) {
        WithWatchdog(WATCHDOG_SECONDS, [&] {
            FAILING_THREAD thread(c.fail);
            thread.Start(0);
            while (!thread.IsFinished()) std::this_thread::yield();
            ASSERT_TRUE(HasPendingFatalError());
            EXPECT_EQ(Fatal(RaisePendingFatalError), c.text);
        });
    }
}

// A shut-down cut short leaves a body waiting on the semaphore; the process
// must still end when it exits (in a child process, whose exit-time
// destructors run while the body waits).
TEST(Thread, TheProcessEndsWhileABodyStillWaitsOnTheSemaphore)
{
    // An exit takes milliseconds, seconds on a busy machine under the
    // sanitizers: this bound only trips when it hangs.
    constexpr double EXIT_SECONDS = 60;
    pid_t child = ::fork();
    if (child == 0) {
        static WAITING_THREAD* left = new WAITING_THREAD; // never stopped
        left->Start(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // into its wait
        std::exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t ended = 0;
    auto start = Clock::now();
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && SecondsSince(start) < EXIT_SECONDS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_EQ(ended, child) << "the process did not end within " << EXIT_SECONDS << " s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
