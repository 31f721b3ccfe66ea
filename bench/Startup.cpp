// Start-up to the first picture: the program, run from the generated data
// tree, beside a minimal program that only opens an SDL window with an
// OpenGL context and presents once (bench/minimal), under the same display
// (xvfb-run). The two are started alternately, ten times each by default
// (--runs=N), so that a busy machine weighs on both alike; each time is
// taken here, from just before the start to the moment the child says it
// presented (the program does with KESTRIX_STARTUP_TIME set). Prints every
// time, both medians and the ratio of the medians; a run that cannot finish
// says it has none and fails.
#include "bench/Ending.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int DefaultRuns = 10;
constexpr int TimeoutSeconds = 60;
constexpr const char* NO_RATIO = "\nRatio of medians (program / minimal): no ratio\n";

// Milliseconds from the start of the program to the line on its stderr that
// begins with marker; negative when it ended or timed out without one.
double TimeToLine(const fs::path& program, const fs::path& folder, const fs::path& home, const char* marker)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        bench_end::UnblockQuitSignals();
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDERR_FILENO);
        int quiet = fileno(std::fopen("/dev/null", "w"));
        dup2(quiet, STDOUT_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(100);
        setenv("KESTRIX_STARTUP_TIME", "1", 1);
        setenv("KESTRIX_HEADLESS", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(101);
    }
    bench_end::SetChild(pid);
    close(pipeEnds[1]);
    std::FILE* lines = fdopen(pipeEnds[0], "r");
    double elapsed = -1;
    char line[1024];
    alarm(TimeoutSeconds);
    while (std::fgets(line, sizeof line, lines)) {
        if (std::strncmp(line, marker, std::strlen(marker)) == 0) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    alarm(0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    bench_end::SetChild(0);
    std::fclose(lines);
    return elapsed;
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

} // namespace

int main(int argc, char** argv)
{
    int runs = DefaultRuns;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    bench_end::SetUnfinishedReport(NO_RATIO);
    if (!std::getenv("DISPLAY")) {
        std::fputs(NO_RATIO, stdout);
        std::fprintf(stderr, "No display: run under xvfb-run.\n");
        return 1;
    }
    signal(SIGALRM, [](int) {}); // a read that waits too long returns
    const fs::path binary = KESTRIX_BINARY_DIR;
    const fs::path game = binary / "kestrix", data = binary / "data";
    const fs::path minimal = fs::read_symlink("/proc/self/exe").parent_path() / "bench_startup_minimal";
    // The per-user folder of a returning player: made by a first run that is
    // not counted.
    const fs::path home = fs::temp_directory_path() / ("bench-startup-" + std::to_string(getpid()));
    fs::create_directories(home);
    TimeToLine(game, data, home, "Start-up:");

    std::vector<double> ours, bare;
    std::printf("%-4s %12s %12s   load (1, 5, 15 min)\n", "run", "program ms", "minimal ms");
    for (int run = 0; run < runs; ++run) {
        const double a = TimeToLine(game, data, home, "Start-up:");
        const double b = TimeToLine(minimal, data, home, "Presented");
        std::printf("%-4d %12.1f %12.1f   %s\n", run + 1, a, b, Load().c_str());
        if (a < 0 || b < 0) {
            std::fputs(NO_RATIO, stdout);
            std::fprintf(stderr, "A run did not present within %d s.\n", TimeoutSeconds);
            fs::remove_all(home);
            return 1;
        }
        ours.push_back(a);
        bare.push_back(b);
    }
    fs::remove_all(home);
    bench_end::SetUnfinishedReport("");
    const double a = Median(ours), b = Median(bare);
    std::printf("\nMedians: program %.1f ms, minimal %.1f ms\n", a, b);
    std::printf("Ratio of medians (program / minimal): %.3f\n", b > 0 ? a / b : 0.0);
    return 0;
}
