// Start-up to the first picture: the program, run from the generated data
// tree, beside a minimal program that only opens an SDL window with an
// OpenGL context and presents once (bench/minimal), under the same display
// (xvfb-run). The two are started alternately, ten times each by default
// (--runs=N), so that a busy machine weighs on both alike; each time is
// taken here, from just before the start to the moment the child says it
// presented (the program does with KESTRIX_STARTUP_TIME set). Prints every
// time, both medians and the ratio of the medians.
//
// A start counts only when its program goes on as it should after the
// present: the minimal one ends by itself with status 0; the program runs on
// for a while (the first, uncounted start for longer: what the title screen
// loads after its first frame is met there), is asked to end with SIGTERM
// and ends with status 0. Any other end (a status, a signal, no present
// within a minute) gives no ratio and says what happened, with the last
// lines the program wrote on stderr (its fatal text).
#include "bench/Ending.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using CLOCK = std::chrono::steady_clock;

constexpr int DefaultRuns = 10;
constexpr int TimeoutSeconds = 60;
// How long the program runs on after its first present before it is asked
// to end: in the first start, and in each counted one.
constexpr double FirstSettleSeconds = 10.0, SettleSeconds = 1.0;
constexpr size_t SaidLines = 3; // of the program's stderr, when it failed
constexpr const char* NO_RATIO = "\nRatio of medians (program / minimal): no ratio\n";

struct START {
    double ms = -1;      // to the marker; negative: it never came
    std::string failure; // what went wrong; empty when nothing did
};

std::string Seconds(CLOCK::duration span)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(span).count());
    return text;
}

// "status N" or "signal N (name)".
std::string EndOf(int status)
{
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

// The last lines of the child's stderr but the marker's, or "".
std::string LastLines(const std::string& said, const char* marker)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < said.size()) {
        size_t end = said.find('\n', at);
        if (end == std::string::npos) end = said.size();
        const std::string line = said.substr(at, end - at);
        if (!line.empty() && line.rfind(marker, 0) != 0) lines.push_back(line.substr(0, 300));
        at = end + 1;
    }
    std::string text;
    for (size_t i = lines.size() > SaidLines ? lines.size() - SaidLines : 0; i < lines.size(); ++i)
        text += "\n    " + lines[i];
    return text.empty() ? "" : "; it said:" + text;
}

// Starts program in folder and times it to the line on its stderr that
// begins with marker. A program that ends by itself is waited for; another
// runs on for settle seconds after the marker, then gets SIGTERM. Either
// must then end with status 0.
START Start(const fs::path& program, const fs::path& folder, const fs::path& home, const char* marker,
            bool endsItself, double settle)
{
    START result;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result.failure = std::string("no pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t parent = getpid();
    const CLOCK::time_point start = CLOCK::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Signals to the benchmark's terminal or group are the benchmark's:
        // it ends the child itself, and the child never outlives it.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(102);
        bench_end::UnblockQuitSignals();
        dup2(pipeEnds[1], STDERR_FILENO);
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(100);
        setenv("KESTRIX_STARTUP_TIME", "1", 1);
        setenv("KESTRIX_HEADLESS", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        result.failure = std::string("no process: ") + std::strerror(errno);
        return result;
    }
    bench_end::SetChild(pid);
    const int from = pipeEnds[0];
    std::string said;   // all the child wrote on stderr
    size_t scanned = 0; // of said, the whole lines looked at for the marker
    bool reading = true; // its stderr, until it closes
    bool presented = false, asked = false, ended = false;
    int status = 0;
    CLOCK::time_point presentedAt{}, askedAt{};
    while (!ended) {
        // Killed by the benchmark's own ending, which says why.
        if (bench_end::Ending())
            for (;;) pause();
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const CLOCK::time_point now = CLOCK::now();
        if (!presented && now - start > std::chrono::seconds(TimeoutSeconds)) {
            result.failure = "did not present within " + std::to_string(TimeoutSeconds) + " s";
            break;
        }
        if (presented && !endsItself && !asked && now - presentedAt > std::chrono::duration<double>(settle)) {
            kill(pid, SIGTERM);
            asked = true;
            askedAt = now;
        }
        if (presented && (asked ? now - askedAt : now - presentedAt) > std::chrono::seconds(TimeoutSeconds)) {
            result.failure = std::string("did not end within ") + std::to_string(TimeoutSeconds) + " s of " +
                             (asked ? "SIGTERM" : "its present");
            break;
        }
        pollfd ready{from, POLLIN, 0};
        if (!reading || poll(&ready, 1, 20) <= 0) {
            if (!reading) usleep(20000);
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0) {
            reading = got < 0 && errno == EINTR;
            continue;
        }
        said.append(buffer, size_t(got));
        for (size_t end; !presented && (end = said.find('\n', scanned)) != std::string::npos; scanned = end + 1)
            if (said.compare(scanned, std::strlen(marker), marker) == 0) {
                presentedAt = CLOCK::now();
                presented = true;
                result.ms = std::chrono::duration<double, std::milli>(presentedAt - start).count();
            }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    bench_end::SetChild(0);
    // What it wrote last, up to its end.
    fcntl(from, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t got; (got = read(from, buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
    close(from);
    if (bench_end::Ending())
        for (;;) pause();
    if (result.failure.empty() && ended) {
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!presented) result.failure = "ended with " + EndOf(status) + " before its first present";
        else if (!clean)
            result.failure = "ended with " + EndOf(status) + ", " + Seconds(CLOCK::now() - presentedAt) +
                             " after its first present" + (asked ? ", asked to end with SIGTERM" : "");
    }
    if (!result.failure.empty()) {
        result.failure = program.filename().string() + " " + result.failure + LastLines(said, marker);
        result.ms = -1;
    }
    return result;
}

// The start's time, or "-" when it has none.
std::string Ms(const START& start)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", start.ms);
    return start.ms < 0 ? "-" : text;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Load()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int NoRatio(const std::string& why)
{
    std::fputs(NO_RATIO, stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = DefaultRuns;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    bench_end::SetUnfinishedReport(NO_RATIO);
    if (!std::getenv("DISPLAY")) return NoRatio("No display: run under xvfb-run.");
    const fs::path binary = KESTRIX_BINARY_DIR;
    const fs::path game = binary / "kestrix", data = binary / "data";
    const fs::path minimal = fs::read_symlink("/proc/self/exe").parent_path() / "bench_startup_minimal";
    // The per-user folder of a returning player: made by a first run that is
    // not counted.
    const fs::path home = bench_end::ScratchFolder("startup");
    const START first = Start(game, data, home, "Start-up:", false, FirstSettleSeconds);
    if (!first.failure.empty()) return NoRatio("The first, uncounted start: " + first.failure + ".");

    std::vector<double> ours, bare;
    std::printf("%-4s %12s %12s   load (1, 5, 15 min)\n", "run", "program ms", "minimal ms");
    for (int run = 0; run < runs; ++run) {
        const START a = Start(game, data, home, "Start-up:", false, SettleSeconds);
        const START b = a.failure.empty() ? Start(minimal, data, home, "Presented", true, 0) : START{};
        std::printf("%-4d %12s %12s   %s\n", run + 1, Ms(a).c_str(), Ms(b).c_str(), Load().c_str());
        if (!a.failure.empty() || !b.failure.empty())
            return NoRatio("Run " + std::to_string(run + 1) + ": " + (a.failure.empty() ? b.failure : a.failure) + ".");
        ours.push_back(a.ms);
        bare.push_back(b.ms);
    }
    bench_end::SetUnfinishedReport("");
    const double a = Median(ours), b = Median(bare);
    std::printf("\nMedians: program %.1f ms, minimal %.1f ms\n", a, b);
    std::printf("Ratio of medians (program / minimal): %.3f\n", b > 0 ? a / b : 0.0);
    return 0;
}
