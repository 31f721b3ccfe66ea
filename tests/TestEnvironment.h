#pragma once
// The test command (tools/test.sh) installs every outside tool the tests use
// and runs them under a virtual display, and sets KESTRIX_REQUIRE_TOOLS: there
// a missing tool or display is a failure. On a developer's partial machine
// the test is skipped instead.
#include <gtest/gtest.h>

#include <cstdlib>

// The sanitizer options of every test process and of the programs the tests
// start. The leak check's tracking of dynamic thread-local storage, which it
// learns of by intercepting __tls_get_addr, was seen holding a block that
// lies at a small garbage address; its scan at exit then crashes the tracer
// ("LeakSanitizer has encountered a fatal error"), about one run in forty of
// a program under load. Without the tracking those blocks, ordinary heap
// blocks reached from the thread's own storage, are scanned as the heap is.
#define KESTRIX_TEST_ASAN_OPTIONS "intercept_tls_get_addr=0"

#define SKIP_OR_FAIL(message)                                  \
    do {                                                       \
        if (std::getenv("KESTRIX_REQUIRE_TOOLS")) FAIL() << message; \
        GTEST_SKIP() << message;                               \
    } while (0)

#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs check with the rights of an ordinary user and returns its result.
// Root may open every file, so as root the check runs in a child process
// that first hands the given paths to "nobody" and then becomes "nobody".
inline bool AsOrdinaryUser(const std::vector<std::string>& paths, const std::function<bool()>& check)
{
    if (::geteuid() != 0) return check();
    const uid_t nobody = 65534;
    pid_t child = ::fork();
    if (child == 0) {
        for (const std::string& path : paths)
            if (::chown(path.c_str(), nobody, nobody) != 0) ::_exit(2);
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How long a child of InChildWithin may take before it counts as waiting
// for ever. What it tells apart is an answer from none: an answer takes
// milliseconds, seconds on a machine busy with other work under the
// sanitizers; a read of a FIFO without a writer never ends.
constexpr double HANG_SECONDS = 120;

// Runs body in a child process and returns what it returned, or
// "(no answer after N s)" when it had not ended within seconds (the child is
// then killed): a reader that waits for ever fails its test instead of
// stopping the suite. The child ends with _exit, running no exit-time code.
inline std::string InChildWithin(double seconds, const std::function<std::string()>& body)
{
    int ends[2];
    if (::pipe(ends) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        const std::string said = body();
        const bool written = ::write(ends[1], said.data(), said.size()) == ssize_t(said.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(ends[1]);
    // How often the wait looks: the answer is seen at most this late.
    const useconds_t LOOK_MICROSECONDS = 5000;
    int status = 0;
    pid_t ended = 0;
    for (double waited = 0; (ended = ::waitpid(child, &status, WNOHANG)) == 0 && waited < seconds;
         waited += LOOK_MICROSECONDS / 1e6)
        ::usleep(LOOK_MICROSECONDS);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ::close(ends[0]);
        return "(no answer after " + std::to_string(seconds) + " s)";
    }
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
    ::close(ends[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += "(the child ended with status " + std::to_string(status) + ")";
    return said;
}
