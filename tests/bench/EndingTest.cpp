// The benchmarks' ending (bench/support/Ending.cpp), in a stand-in benchmark
// program of its own (bench/support/EndingProbe.cpp), since it takes the
// quit signals of whatever program links it: however a run ends, the
// scratch folder it made goes, and nothing else in the temporary folder
// does, whatever its name; a quit signal that comes while the exit destroys
// the program's static objects still ends the run cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Not a process id the probe can have (pid_max is at most 2^22).
constexpr int OTHER_RUN = 4242;
// A probe says its line and ends each in well under a second; one that
// has done neither after a minute is stuck.
constexpr int STUCK_SECONDS = 60;
constexpr int WAIT_TICKS_PER_SECOND = 20;
// Longer than a file name may be (255 bytes).
constexpr size_t TOO_LONG_NAME = 300;

std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The probe started with its own temporary folder, until it said its
// process id and its scratch folder.
struct PROBE {
    pid_t pid = -1;
    fs::path scratch;
    int input = -1; // the probe's stdin
    int output = -1; // the probe's stdout, past its first line
};

class BenchEndingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "bench-ending-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        temporary = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
    }

    PROBE Start(const std::string& name = "probe")
    {
        PROBE probe;
        int toProbe[2], fromProbe[2];
        if (::pipe2(toProbe, O_CLOEXEC) != 0 || ::pipe2(fromProbe, O_CLOEXEC) != 0) return probe;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(toProbe[0], STDIN_FILENO);
            ::dup2(fromProbe[1], STDOUT_FILENO);
            const int errors = ::open((temporary / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(errors, STDERR_FILENO);
            ::setenv("TMPDIR", temporary.c_str(), 1);
            ::execl(KESTRIX_ENDING_PROBE, KESTRIX_ENDING_PROBE, name.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toProbe[0]);
        ::close(fromProbe[1]);
        probe.pid = pid;
        probe.input = toProbe[1];
        probe.output = fromProbe[0];
        // A probe stuck before its line is left to Finish.
        std::string line;
        char c = 0;
        pollfd said{probe.output, POLLIN, 0};
        while (::poll(&said, 1, STUCK_SECONDS * 1000) == 1 && ::read(probe.output, &c, 1) == 1 && c != '\n') line += c;
        std::istringstream words(line);
        int shown = 0;
        words >> shown >> probe.scratch;
        if (shown != pid) probe.scratch.clear();
        return probe;
    }

    // Folders of others in the temporary folder whose names hold the
    // probe's id: another run's whose random part starts with it, anyone's
    // "bench-…-<pid>", and one named as the probe names its own but not made
    // by it. Each holds a file.
    std::vector<fs::path> PlantOthers(pid_t pid)
    {
        const std::string id = std::to_string(pid);
        std::vector<fs::path> planted = {
            temporary / ("kestrix-bench-Startup-" + std::to_string(OTHER_RUN) + "-" + id + "Zz"),
            temporary / ("bench-GameFrame-" + id),
            temporary / ("kestrix-bench-probe-" + id + "-Theirs"),
        };
        for (const fs::path& folder : planted) {
            fs::create_directories(folder);
            std::ofstream(folder / "keep.txt") << "not the benchmark's\n";
        }
        return planted;
    }

    // The probe's status once it has ended by itself; -1 when a signal
    // ended it, or when it was stuck and had to be killed.
    static int WaitForEnd(pid_t pid)
    {
        for (int tick = 0; tick < STUCK_SECONDS * WAIT_TICKS_PER_SECOND; ++tick) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ::usleep(1000000 / WAIT_TICKS_PER_SECOND);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }

    // The probe's status (as WaitForEnd) and what it wrote on stdout after
    // its first line. Its stdin is closed only once it has ended: the end of
    // its input would let it return from main, and a signal sent before
    // would race that normal exit.
    static int Finish(PROBE& probe, std::string& output)
    {
        const int status = WaitForEnd(probe.pid);
        char buffer[4096];
        for (ssize_t got; (got = ::read(probe.output, buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(got));
        ::close(probe.output);
        ::close(probe.input);
        return status;
    }

    fs::path temporary;
};

struct ENDING {
    const char* what;
    const char* line; // to the probe's stdin, or none
    bool signalNow;   // a quit signal while it waits
    int status;
};

TEST_F(BenchEndingTest, EveryEndingRemovesTheRunsOwnScratchAndNothingElse)
{
    const ENDING endings[] = {
        {"the normal exit", "exit\n", false, 0},
        {"a quit signal while it runs", nullptr, true, 1},
        {"a quit signal while the exit destroys the static objects", "exit with a signal\n", false, 1},
    };
    for (const ENDING& ending : endings) {
        SCOPED_TRACE(ending.what);
        PROBE probe = Start();
        ASSERT_GT(probe.pid, 0);
        ASSERT_FALSE(probe.scratch.empty()) << "the probe did not say its scratch folder";
        ASSERT_TRUE(fs::is_directory(probe.scratch));
        const std::vector<fs::path> others = PlantOthers(probe.pid);
        if (ending.line) {
            const std::string line = ending.line;
            ASSERT_EQ(::write(probe.input, line.data(), line.size()), ssize_t(line.size()));
        }
        if (ending.signalNow) ::kill(probe.pid, SIGTERM);
        std::string output;
        EXPECT_EQ(Finish(probe, output), ending.status);
        const std::string errors = Read(temporary / "stderr.txt");
        EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
        if (ending.status == 1) {
            EXPECT_NE(errors.find("stopped by signal 15"), std::string::npos) << errors;
            EXPECT_EQ(output, std::string(200, 'r') + "\n") << "the unfinished report, whole";
        }
        EXPECT_FALSE(fs::exists(probe.scratch)) << probe.scratch;
        for (const fs::path& other : others) {
            EXPECT_EQ(Read(other / "keep.txt"), "not the benchmark's\n") << other;
            fs::remove_all(other);
        }
    }
}

// A folder that cannot be made, in a benchmark that does not catch the
// failure: the program ends with status 1 and says why, never waiting for
// ever on a lock it held as it threw.
TEST_F(BenchEndingTest, AFolderThatCannotBeMadeEndsTheRunWithWhy)
{
    PROBE probe = Start(std::string(TOO_LONG_NAME, 'n'));
    ASSERT_GT(probe.pid, 0);
    std::string output;
    EXPECT_EQ(Finish(probe, output), 1);
    const std::string errors = Read(temporary / "stderr.txt");
    EXPECT_NE(errors.find("no scratch folder in " + temporary.string()), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

} // namespace
