// Linked into every test program: tests never open a modal dialog and use
// SDL's dummy audio driver unless a test chooses another.
#include "TestEnvironment.h"

#include <cstdlib>

namespace {

struct TEST_ENVIRONMENT {
    TEST_ENVIRONMENT()
    {
        setenv("KESTRIX_HEADLESS", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} TestEnvironment;

} // namespace

#ifdef KESTRIX_NO_LEAK_CHECK
// The OpenGL pixel-test programs: see tests/CMakeLists.txt.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:" KESTRIX_TEST_ASAN_OPTIONS; }
#else
extern "C" const char* __asan_default_options() { return "detect_leaks=1:" KESTRIX_TEST_ASAN_OPTIONS; }
#endif
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// SDL's X11 video back end starts D-Bus for the input method, and libdbus
// keeps its buffers for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
