#pragma once
// The test command (tools/test.sh) installs every outside tool the tests use
// and runs them under a virtual display, and sets KESTRIX_REQUIRE_TOOLS: there
// a missing tool or display is a failure. On a developer's partial machine
// the test is skipped instead.
#include <gtest/gtest.h>

#include <cstdlib>

#define SKIP_OR_FAIL(message)                                  \
    do {                                                       \
        if (std::getenv("KESTRIX_REQUIRE_TOOLS")) FAIL() << message; \
        GTEST_SKIP() << message;                               \
    } while (0)

#include <functional>
#include <string>
#include <vector>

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
