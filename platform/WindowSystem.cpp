#include "platform/WindowSystem.h"

#include "platform/MessageBox.h"
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

// Written on the thread that talks to the display, read by the pump.
std::atomic<bool> Lost{false};
char LostText[256] = "";
std::atomic<unsigned long> WatchedWindow{0};
std::atomic<void (*)()> DisplayLostHook{nullptr};

// A child process (the window system's message box) shares the handlers
// but not the program: it neither reports nor saves anything.
bool InChildProcess = false;

void NoteLost(const char* text)
{
    if (InChildProcess) return;
    if (Lost.exchange(true)) return;
    std::snprintf(LostText, sizeof LostText, "%s", text);
    // One line: the player (or the log of a run without a screen) learns
    // why the program ends.
    std::fprintf(stderr, "%s\n", LostText);
    std::fflush(stderr);
}

// Xlib's own handler ends the process from inside the event pump. An error
// about our window (destroyed from outside) means it is gone: the program
// ends the ordinary way from the pump. Others are answers to requests the
// drawing or SDL can live without.
int OnXError(Display* display, XErrorEvent* error)
{
    const unsigned long window = WatchedWindow.load();
    const bool ours = window != 0 && error->resourceid == window;
    if (ours && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        char name[80] = "";
        XGetErrorText(display, error->error_code, name, sizeof name);
        char text[200];
        std::snprintf(text, sizeof text, "The window was closed by the window system (%s); the program ends", name);
        NoteLost(text);
    }
    return 0;
}

// The connection to the display is gone: nothing more can be drawn or read,
// and Xlib ends the process when this returns. What can still be saved is,
// and the process ends with a failure, without running the destructors of
// objects that talk to the display.
int OnXIoError(Display*)
{
    NoteLost("The connection to the display was lost; the program ends");
    if (void (*hook)() = DisplayLostHook.load(); hook && !InChildProcess) hook();
    std::fflush(nullptr);
    _exit(1);
}

} // namespace

void WatchWindowSystem(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { InChildProcess = true; }); });
    WatchedWindow.store(static_cast<unsigned long>(info.info.x11.window));
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIoError);
    // The window destroyed from outside tells us so even while nothing is
    // drawn (the program paused without the focus).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void ForgetWatchedWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        WatchedWindow.load() == static_cast<unsigned long>(info.info.x11.window))
        WatchedWindow.store(0);
}

void NoteWindowSystemEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    const unsigned long window = WatchedWindow.load();
    if (x.type == DestroyNotify && window != 0 && x.xdestroywindow.window == window)
        NoteLost("The window was closed by the window system (destroyed); the program ends");
}

const char* WindowSystemFailure()
{
    return Lost.load() ? LostText : nullptr;
}

namespace {

char NoDisplayText[200] = "";

// SDL falls back to these when it finds no display: they draw into nothing.
bool ShowsNothing(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

} // namespace

bool StartVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::snprintf(NoDisplayText, sizeof NoDisplayText, "No display could be opened (%s)", SDL_GetError());
        return false;
    }
    if (!ShowsNothing(SDL_GetCurrentVideoDriver()) || IsHeadless()) {
        NoDisplayText[0] = '\0';
        return true;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        std::snprintf(NoDisplayText, sizeof NoDisplayText, "No display could be opened (DISPLAY=%s does not answer)",
                      display);
    else
        std::snprintf(NoDisplayText, sizeof NoDisplayText, "No display could be opened (DISPLAY is not set)");
    return false;
}

const char* NoDisplay()
{
    return NoDisplayText[0] ? NoDisplayText : nullptr;
}

void SetDisplayLostHook(void (*hook)())
{
    DisplayLostHook.store(hook);
}

} // namespace platform
