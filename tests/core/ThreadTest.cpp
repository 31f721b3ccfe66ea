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
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs body on another std::thread and fails the test instead of hanging
// when it does not finish in time.
template <class F>
void WithWatchdog(double seconds, F body)
{
    auto done = std::async(std::launch::async, body);
    ASSERT_EQ(done.wait_for(std::chrono::duration<double>(seconds)), std::future_status::ready)
        << "did not finish within " << seconds << " s";
    done.get();
}

std::string LastLog;
void CaptureLog(const char* text) { LastLog = text; }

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

// A body that ignores the stop request for a while, then returns.
class STUBBORN_THREAD : public THREAD {
public:
    explicit STUBBORN_THREAD(int ms) : busyMs(ms) {}
    ~STUBBORN_THREAD() override { Stop(true); }
    std::atomic<bool> returned{false};
protected:
    void Run() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        returned = true;
    }
private:
    int busyMs;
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

    auto start = Clock::now();
    EXPECT_FALSE(lock.Wait(0.0f));
    EXPECT_LT(SecondsSince(start), 0.09); // at once: less than the shortest wait below
    start = Clock::now();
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
    WithWatchdog(10, [] {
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
    WithWatchdog(10, [] {
        COUNTING_THREAD thread;
        thread.Start(2);
        EXPECT_EQ(Fatal([&] { thread.Start(0); }), "THREAD::Start - Already running");
    });
}

TEST(Thread, StopOfABodyThatIgnoresTheFlagLogsAndWaitsNeverKills)
{
    WithWatchdog(10, [] {
        SetLogSink(CaptureLog);
        LastLog.clear();
        STUBBORN_THREAD thread(300);
        thread.Start(0);
        auto start = Clock::now();
        thread.Stop(true);
        double waited = SecondsSince(start);
        SetLogSink(nullptr);
        EXPECT_EQ(LastLog, "THREAD::Stop - time-out, terminating\n");
        EXPECT_TRUE(thread.returned) << "the body must run to its end, not be cut off";
        EXPECT_TRUE(thread.IsFinished());
        EXPECT_GE(waited, 0.2);
    });
}

TEST(Thread, StopWithoutWaitOnlyAsks)
{
    WithWatchdog(10, [] {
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
        WithWatchdog(10, [&] {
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
    // An exit takes milliseconds: this bound only trips when it hangs.
    constexpr double EXIT_SECONDS = 10;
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
