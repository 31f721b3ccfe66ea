// The benchmark programs' ending (bench/Ending.h).
#include "bench/Ending.h"

#include <cctype>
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

std::mutex Lock; // guards the report, the child, the scratch folders and the ending's start
std::string UnfinishedReport;
pid_t Child = 0;
std::vector<std::filesystem::path> Scratch; // made by ScratchFolder
bool Ended = false; // from the ending's start: a child started after it is killed at once
// The standard error the program started with: a benchmark that sends its
// stderr elsewhere for a while (a run's repeated warnings) still gets why it
// ended said.
int StartingStderr = -1;

sigset_t QuitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : QUIT_SIGNALS) sigaddset(&set, signal);
    return set;
}

// "bench-…-<pid>…" or "kestrix-bench-…-<pid>…", the pid not followed by
// another digit.
bool OfThisRun(const std::string& name)
{
    if (name.rfind("bench-", 0) != 0 && name.rfind("kestrix-bench-", 0) != 0) return false;
    const std::string pid = "-" + std::to_string(::getpid());
    for (size_t at = name.find(pid); at != std::string::npos; at = name.find(pid, at + 1)) {
        const size_t after = at + pid.size();
        if (after == name.size() || !std::isdigit(static_cast<unsigned char>(name[after]))) return true;
    }
    return false;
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
        StartingStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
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
    std::lock_guard<std::mutex> guard(Lock);
    UnfinishedReport = text;
}

void SetChild(pid_t pid)
{
    std::lock_guard<std::mutex> guard(Lock);
    Child = pid;
    // The program goes on while it ends, and may have started its next child.
    if (Ended && pid > 0) {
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
    // before it, and then no folder is made.
    std::lock_guard<std::mutex> guard(Lock);
    if (Ended) throw std::runtime_error("no scratch folder: the program is ending");
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no scratch folder in " + folder.string() + ": " + std::strerror(errno));
    Scratch.emplace_back(pattern);
    return Scratch.back();
}

bool Ending()
{
    std::lock_guard<std::mutex> guard(Lock);
    return Ended;
}

void RemoveScratch()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> made;
    {
        std::lock_guard<std::mutex> guard(Lock);
        made = Scratch;
    }
    std::error_code noFolder;
    const fs::path folder = fs::temp_directory_path(noFolder);
    for (int attempt = 0; attempt < REMOVE_TRIES; ++attempt) {
        std::vector<fs::path> entries = made;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            if (OfThisRun(entry->path().filename().string())) entries.push_back(entry->path());
        bool left = false;
        for (const fs::path& entry : entries) {
            std::error_code failed;
            fs::remove_all(entry, failed);
            left |= bool(failed);
        }
        if (!left) return;
    }
}

void EndNow(const std::string& why)
{
    static std::mutex ending; // the first ending wins; another waits here for the exit
    ending.lock();
    std::string report;
    {
        std::lock_guard<std::mutex> guard(Lock);
        report = UnfinishedReport;
        Ended = true;
        if (Child > 0) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, nullptr, 0);
        }
    }
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dprintf(StartingStderr >= 0 ? StartingStderr : STDERR_FILENO, "%s\n", why.c_str());
    RemoveScratch();
    std::_Exit(1);
}

} // namespace bench_end
