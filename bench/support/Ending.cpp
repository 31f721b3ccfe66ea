// The benchmark programs' ending (bench/Ending.h).
#include "bench/Ending.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_end {

namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// A removal that runs while the program still writes into the folder may
// find it filled again.
constexpr int REMOVE_TRIES = 3;

std::mutex Lock; // guards the report and the child
std::string UnfinishedReport;
pid_t Child = 0;
bool Ending = false; // from the ending's start: a child started after it is killed at once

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
    if (Ending && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

void UnblockQuitSignals()
{
    const sigset_t quit = QuitSignals();
    pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

void RemoveScratch()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) return;
    for (int attempt = 0; attempt < REMOVE_TRIES; ++attempt) {
        bool left = false;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            if (!OfThisRun(entry->path().filename().string())) continue;
            std::error_code failed;
            fs::remove_all(entry->path(), failed);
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
        Ending = true;
        if (Child > 0) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, nullptr, 0);
        }
    }
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    RemoveScratch();
    std::_Exit(1);
}

} // namespace bench_end
