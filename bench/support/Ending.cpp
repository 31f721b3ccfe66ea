// The benchmark programs' ending (bench/Ending.h).
#include "bench/Ending.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_end {

namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// A removal that runs while the program still writes into the folder may
// find it filled again.
constexpr int REMOVE_TRIES = 3;

// What the ending reads. The watcher thread outlives main, and a quit
// signal may come while exit destroys the program's static objects: this
// state is never destroyed, so an ending at any moment finds it whole.
struct STATE {
    std::mutex lock; // guards the rest, and the ending's start
    std::mutex ending; // the first ending holds it; another waits on it for the exit
    std::string unfinishedReport;
    pid_t child = 0;
    // Made by ScratchFolder and not yet removed: the only paths an ending
    // removes.
    std::vector<std::filesystem::path> scratch;
    bool ended = false; // from the ending's start: a child started after it is killed at once
    // The standard error the program started with: a benchmark that sends
    // its stderr elsewhere for a while (a run's repeated warnings) still
    // gets why it ended said.
    int startingStderr = -1;
};

STATE& State()
{
    static STATE* const state = new STATE; // never deleted: see STATE
    return *state;
}

sigset_t QuitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : QUIT_SIGNALS) sigaddset(&set, signal);
    return set;
}

void OnUncaught()
{
    std::string why;
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            why = Failure([&] { std::rethrow_exception(thrown); });
        } catch (...) {
        }
    }
    EndNow(why.empty() ? "an exception nobody caught" : why);
}

// Set up before main, so that every thread the program starts (the
// driver's, the audio's) inherits the quit signals blocked and only the
// watcher takes them: the run cannot go on after one, nor end without its
// report and its cleanup.
struct WATCHER {
    WATCHER()
    {
        State().startingStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const sigset_t quit = QuitSignals();
        pthread_sigmask(SIG_BLOCK, &quit, nullptr);
        std::thread([quit] {
            for (;;) {
                int signal = 0;
                if (sigwait(&quit, &signal) == 0) EndNow("stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
            }
        }).detach();
        std::set_terminate(OnUncaught);
        std::atexit(RemoveScratch);
    }
} Watcher;

} // namespace

void SetUnfinishedReport(const std::string& text)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().unfinishedReport = text;
}

void SetChild(pid_t pid)
{
    STATE& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.child = pid;
    // The program goes on while it ends, and may have started its next child.
    if (state.ended && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

void UnblockQuitSignals()
{
    const sigset_t quit = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

std::filesystem::path ScratchFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) throw std::runtime_error("no temporary folder: " + error.message());
    std::string pattern = (folder / ("kestrix-bench-" + name + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    // Made and noted under the lock: an ending either finds it or comes
    // before it, and then no folder is made. Thrown only once the lock is
    // let go: an exception nobody catches ends the program without
    // unwinding, and the ending takes the lock.
    STATE& state = State();
    bool ending = false;
    int failed = 0;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ending = state.ended;
        if (!ending && ::mkdtemp(pattern.data())) state.scratch.emplace_back(pattern);
        else failed = errno;
    }
    if (ending) throw std::runtime_error("no scratch folder: the program is ending");
    if (failed != 0) throw std::runtime_error("no scratch folder in " + folder.string() + ": " + std::strerror(failed));
    return pattern;
}

bool Ending()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().ended;
}

void RemoveScratch()
{
    namespace fs = std::filesystem;
    STATE& state = State();
    // Under the lock throughout: the normal exit's removal and a signal's
    // may run at once, and a path is let go of only once it is gone, so
    // that no later removal reaches a folder of that name made by someone
    // else since.
    std::lock_guard<std::mutex> guard(state.lock);
    for (int attempt = 0; attempt < REMOVE_TRIES && !state.scratch.empty(); ++attempt) {
        std::vector<fs::path> left;
        for (const fs::path& made : state.scratch) {
            std::error_code failed;
            fs::remove_all(made, failed);
            if (failed) left.push_back(made);
        }
        state.scratch = left;
    }
}

void EndNow(const std::string& why)
{
    STATE& state = State();
    state.ending.lock();
    std::string report;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        report = state.unfinishedReport;
        state.ended = true;
        if (state.child > 0) {
            ::kill(state.child, SIGKILL);
            ::waitpid(state.child, nullptr, 0);
        }
    }
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dprintf(state.startingStderr >= 0 ? state.startingStderr : STDERR_FILENO, "%s\n", why.c_str());
    RemoveScratch();
    std::_Exit(1);
}

} // namespace bench_end
