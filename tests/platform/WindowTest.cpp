#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include "TestEnvironment.h"

using namespace platform;

namespace {

std::vector<uint32_t> Received;

int64_t RecordingProc(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    Received.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wparam, lparam);
}

} // namespace

// One real SDL window on the X display: the graphics facet will make its
// OpenGL context on it.
TEST(WindowTest, RealWindowCarriesOpenGLAndReportsShowAndClose)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no X display");
    Received.clear();
    WNDCLASS windowClass;
    windowClass.proc = RecordingProc;
    windowClass.className = "WindowTest";
    ASSERT_TRUE(RegisterClassA(windowClass));
    WINDOW* window = CreateWindowA("WindowTest", "test", WS_CAPTION, 10, 10, 64, 64);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(RegisterClassA(windowClass)) << "a class in use is not replaced";
    SDL_Window* sdl = GetSdlWindow(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);

    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    PostMessageA(window, WM_CLOSE, 0, 0);
    MSG message;
    while (GetMessageA(&message)) DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(window)); // WM_CLOSE -> DestroyWindow -> WM_DESTROY -> WM_QUIT
    ASSERT_GE(Received.size(), 2u);
    EXPECT_EQ(Received.front(), WM_SETFOCUS); // shown counts as focused
    EXPECT_EQ(Received.back(), WM_DESTROY);
    ResetWindowsForTesting();
}
