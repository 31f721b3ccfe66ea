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
