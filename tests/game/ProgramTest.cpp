// The built program under the test's X server: it starts from its
// installation folder, opens its window, presents until the window is closed
// and exits cleanly; a second start exits at once. Each run has its own
// per-user and runtime folders.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = fs::path(KESTRIX_BINARY_DIR) / "kestrix";
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!fs::exists(program)) SKIP_OR_FAIL("the program is not built");
        if (Shell("command -v xdotool").empty()) SKIP_OR_FAIL("no xdotool");
        root = fs::temp_directory_path() / ("program-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : {"install", "data", "runtime"}) fs::create_directories(root / folder);
        fs::copy_file(fs::path(KESTRIX_SOURCE_DIR) / "KESTRIX.INI", root / "install" / "KESTRIX.INI");
        // The X libraries keep a buffer of their own for the life of the process.
        std::ofstream(root / "lsan.supp") << "leak:libdbus-1.so\nleak:libX11.so\n";
    }
    void TearDown() override
    {
        if (!root.empty()) fs::remove_all(root);
    }

    // timed: with the start-up time switch on, stderr to "stderr.txt".
    pid_t Start(bool timed = false)
    {
        pid_t pid = fork();
        if (pid == 0) {
            if (timed) {
                setenv("KESTRIX_STARTUP_TIME", "1", 1);
                if (!std::freopen((root / "stderr.txt").c_str(), "w", stderr)) _exit(102);
            }
            if (chdir((root / "install").c_str()) != 0) _exit(100);
            setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("KESTRIX_HEADLESS", "1", 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(101);
        }
        return pid;
    }

    std::string WindowOf(pid_t pid)
    {
        for (int i = 0; i < 200; ++i) {
            std::string found = Shell("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
            if (!found.empty()) return found.substr(0, found.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }

    // The exit code, or -1 when the process did not end in time (it is killed).
    int WaitFor(pid_t pid, int seconds)
    {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    fs::path program, root;
};

TEST_F(ProgramTest, StartsPresentsAndExitsWhenTheWindowIsClosed)
{
    pid_t first = Start(true);
    std::string window = WindowOf(first);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // frames go by

    // A second start finds the first and leaves at once.
    pid_t second = Start();
    EXPECT_EQ(WaitFor(second, 20), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0); // the first is still running

    Shell("xdotool windowfocus --sync " + window + " key alt+F4");
    EXPECT_EQ(WaitFor(first, 30), 0);

    // The first start copied the installation's settings to the per-user
    // folder, and the shut-down wrote its sections back there.
    std::ifstream in(root / "data" / "harrowdel" / "kestrix" / "KESTRIX.INI");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[Physics]"), std::string::npos);
    EXPECT_NE(text.str().find("FullScreen=0"), std::string::npos);

    // The switch had the first present report its time since the start.
    std::ifstream errors(root / "stderr.txt");
    std::stringstream log;
    log << errors.rdbuf();
    int milliseconds = -1;
    const size_t at = log.str().find("Start-up: ");
    ASSERT_NE(at, std::string::npos) << log.str();
    EXPECT_EQ(std::sscanf(log.str().c_str() + at, "Start-up: %d ms from process start to the first present",
                          &milliseconds), 1);
    EXPECT_GT(milliseconds, 0);
}

} // namespace
