#include "platform/Window.h"

#include "platform/Graphics.h"
#include "platform/MessageBox.h"
#include "platform/WindowIcon.h"
#include "platform/WindowInternal.h"
#include "platform/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace platform {

struct CURSOR {};

struct WINDOW {
    WNDCLASS windowClass;
    std::string className;
    SDL_Window* sdl = nullptr;
    uint32_t style = 0;
    MENU* menu = nullptr;       // the window's own menu once SetMenu ran
    bool menuSet = false;
    bool visible = false;
    bool focused = false;
};

struct DIALOG {
    bool ended = false;
    int64_t result = 0;
};

namespace {

CURSOR Arrow;

struct REGISTERED_CLASS {
    WNDCLASS windowClass;
    std::string name;
};

// The window state lives on the main thread; only the queue is shared with
// threads that post.
std::map<std::string, REGISTERED_CLASS> Classes;
std::vector<WINDOW*> Windows;
bool NullWindows = false;
CURSOR* CurrentCursor = &Arrow;
void (*EventObserver)(const SDL_Event&) = nullptr;

std::atomic<bool> QuitSignalled{false};

// Before the main loop nothing looks at the message queue for long
// stretches (the settings' repair, the window, the device, the loading),
// and a call blocked in the window system never would: a request to end
// then ends the program at once, with the status of the player's close:
// 0, or 1 once the run has failed (a missing data file on the screen).
constexpr int ENDED_ON_REQUEST = 0;
constexpr int ENDED_ON_REQUEST_AFTER_FAILURE = 1;
std::atomic<bool> EndAtOnce{false};
std::atomic<int> EndingHeld{0};       // steps under way that must not be cut (QUIT_SIGNALS_HELD)
std::atomic<bool> EndingWaits{false}; // a request came during one of them
std::atomic<bool> RunFailed{false};   // QuitSignalsEndAsFailure

[[noreturn]] void EndOnRequest()
{
    ::_exit(RunFailed.load() ? ENDED_ON_REQUEST_AFTER_FAILURE : ENDED_ON_REQUEST);
}

void OnQuitSignal(int)
{
    if (!EndAtOnce.load()) {
        QuitSignalled.store(true);
        return;
    }
    EndingWaits.store(true); // first: a hold that ends now sees it
    if (EndingHeld.load() == 0) EndOnRequest();
}

std::mutex QueueLock;
std::condition_variable QueueChanged;
std::deque<MSG> Queue;

bool IsAlive(const WINDOW* window)
{
    return window && std::find(Windows.begin(), Windows.end(), window) != Windows.end();
}

bool SdlVideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void Post(const MSG& message)
{
    {
        std::lock_guard<std::mutex> hold(QueueLock);
        Queue.push_back(message);
    }
    QueueChanged.notify_all();
}

void DropMessagesFor(const WINDOW* window)
{
    std::lock_guard<std::mutex> hold(QueueLock);
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(),
                               [window](const MSG& m) { return m.window == window; }),
                Queue.end());
}

WINDOW* FindSdlWindow(uint32_t windowId)
{
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    for (WINDOW* window : Windows)
        if (window->sdl && window->sdl == sdl) return window;
    return nullptr;
}

// The first live window: where an event without a window (a quit request
// from the terminal) is sent.
WINDOW* MainWindow()
{
    return Windows.empty() ? nullptr : Windows.front();
}

uint32_t VirtualKey(SDL_Keycode key)
{
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + uint32_t(key - SDLK_F1);
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t('0' + (key - SDLK_0));
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    return 0;
}

uint32_t Modifiers(uint16_t mod)
{
    uint32_t bits = 0;
    if (mod & KMOD_ALT) bits |= MOD_ALT;
    if (mod & KMOD_CTRL) bits |= MOD_CONTROL;
    if (mod & KMOD_SHIFT) bits |= MOD_SHIFT;
    return bits;
}

void SetFocus(WINDOW* window, bool focused)
{
    if (!window || window->focused == focused) return;
    window->focused = focused;
    Post({window, focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0});
}

void Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        if (WINDOW* window = MainWindow()) Post({window, WM_CLOSE, 0, 0});
        break;
    case SDL_WINDOWEVENT: {
        WINDOW* window = FindSdlWindow(event.window.windowID);
        if (!window) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(window, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetFocus(window, false); break;
        case SDL_WINDOWEVENT_CLOSE: Post({window, WM_CLOSE, 0, 0}); break;
        case SDL_WINDOWEVENT_ENTER: Post({window, WM_SETCURSOR, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED: Post({window, WM_PAINT, 0, 0}); break;
        default: break;
        }
        break;
    }
    case SDL_MOUSEMOTION:
        if (WINDOW* window = FindSdlWindow(event.motion.windowID)) Post({window, WM_SETCURSOR, 0, 0});
        break;
    case SDL_KEYDOWN: {
        WINDOW* window = FindSdlWindow(event.key.windowID);
        uint32_t key = VirtualKey(event.key.keysym.sym);
        if (!window || key == 0 || event.key.repeat) break;
        uint32_t modifiers = Modifiers(event.key.keysym.mod);
        Post({window, (modifiers & MOD_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, int64_t(modifiers)});
        break;
    }
    default:
        break;
    }
}

void PumpSdlEvents()
{
    // The main window destroyed from outside ends the program as a quit
    // signal does; the entry learns of the failure from WindowSystemFailure.
    static bool lossSeen = false;
    if (!lossSeen && WindowSystemFailure()) {
        lossSeen = true;
        RunFailed.store(true);
        QuitSignalled.store(true);
    }
    if (QuitSignalled.exchange(false)) {
        if (WINDOW* window = MainWindow()) Post({window, WM_CLOSE, 0, 0});
        else Post({nullptr, WM_QUIT, 0, 0});
    }
    if (!SdlVideoRunning()) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        NoteWindowSystemEvent(event);
        if (EventObserver) EventObserver(event);
        Translate(event);
    }
}

bool QueueEmpty()
{
    std::lock_guard<std::mutex> hold(QueueLock);
    return Queue.empty();
}

// Every window shows the program's icon; SDL copies the pixels.
void SetIcon(SDL_Window* sdl)
{
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(WindowIconPixels), WindowIconSize,
                                                           WindowIconSize, 32, WindowIconSize * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(sdl, icon);
    SDL_FreeSurface(icon);
}

void ApplyCursor()
{
    if (SdlVideoRunning()) SDL_ShowCursor(CurrentCursor ? SDL_ENABLE : SDL_DISABLE);
}

void CloseWindow(WINDOW* window)
{
    Windows.erase(std::find(Windows.begin(), Windows.end(), window));
    DropMessagesFor(window);
    if (window->sdl) {
        ForgetWatchedWindow(window->sdl);
        SDL_DestroyWindow(window->sdl);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    delete window;
}

} // namespace

bool RegisterClassA(const WNDCLASS& windowClass)
{
    if (!windowClass.proc || !windowClass.className) return false;
    const std::string name = windowClass.className;
    for (const WINDOW* window : Windows)
        if (window->className == name) return false;
    Classes[name] = REGISTERED_CLASS{windowClass, name};
    Classes[name].windowClass.className = Classes[name].name.c_str();
    return true;
}

WINDOW* CreateWindowA(const char* className, const char* title, uint32_t style,
                      int x, int y, int width, int height)
{
    auto found = Classes.find(className ? className : "");
    if (found == Classes.end()) return nullptr;
    WINDOW* window = new WINDOW;
    window->windowClass = found->second.windowClass;
    window->className = found->second.name;
    window->style = style;
    if (!NullWindows) {
        if (!StartVideo()) {
            delete window;
            return nullptr;
        }
        uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
        window->sdl = SDL_CreateWindow(title ? title : "", x, y, std::max(width, 1), std::max(height, 1), flags);
        if (!window->sdl) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            delete window;
            return nullptr;
        }
        SetIcon(window->sdl);
        ApplyCursor();
        if (Windows.empty()) WatchWindowSystem(window->sdl);
    }
    Windows.push_back(window);
    return window;
}

bool ShowWindow(WINDOW* window, int show)
{
    (void)show;
    if (!IsAlive(window)) return false;
    bool wasVisible = window->visible;
    window->visible = true;
    if (window->sdl) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    SetFocus(window, true);
    return wasVisible;
}

bool UpdateWindow(WINDOW* window)
{
    return IsAlive(window);
}

bool DestroyWindow(WINDOW* window)
{
    if (!IsAlive(window)) return false;
    window->windowClass.proc(window, WM_DESTROY, 0, 0);
    if (IsAlive(window)) CloseWindow(window); // the procedure may not destroy it twice
    return true;
}

bool IsWindow(const WINDOW* window)
{
    return IsAlive(window);
}

MENU* GetMenu(const WINDOW* window)
{
    if (!IsAlive(window)) return nullptr;
    return window->menuSet ? window->menu : window->windowClass.menu;
}

bool SetMenu(WINDOW* window, MENU* menu)
{
    if (!IsAlive(window)) return false;
    window->menu = menu;
    window->menuSet = true;
    return true;
}

WINDOW* GetParent(const WINDOW* window)
{
    (void)window;
    return nullptr;
}

uint32_t GetWindowLongA(const WINDOW* window, int index)
{
    return IsAlive(window) && index == GWL_STYLE ? window->style : 0;
}

uint32_t SetWindowLongA(WINDOW* window, int index, uint32_t value)
{
    if (!IsAlive(window) || index != GWL_STYLE) return 0;
    uint32_t previous = window->style;
    window->style = value;
    return previous;
}

bool AdjustWindowRect(::RECT* rect, uint32_t style, bool hasMenu)
{
    (void)style; (void)hasMenu;
    return rect != nullptr;
}

bool SetWindowPos(WINDOW* window, WINDOW* insertAfter, int x, int y, int width, int height, uint32_t flags)
{
    (void)insertAfter;
    if (!IsAlive(window)) return false;
    if (!window->sdl) return true;
    if (flags & SWP_FRAMECHANGED) SDL_SetWindowBordered(window->sdl, (window->style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(window->sdl, std::max(width, 1), std::max(height, 1));
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(window->sdl, x, y);
    if (flags & SWP_SHOWWINDOW) {
        SDL_ShowWindow(window->sdl);
        window->visible = true;
    }
    return true;
}

int GetSystemMetrics(int index)
{
    SDL_DisplayMode desktop = {};
    if (!SdlVideoRunning() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = 1024, desktop.h = 768;
    if (index == SM_CXSCREEN) return desktop.w;
    if (index == SM_CYSCREEN) return desktop.h;
    return 0;
}

bool PeekMessageA(MSG* message, bool remove)
{
    PumpSdlEvents();
    std::lock_guard<std::mutex> hold(QueueLock);
    if (Queue.empty()) return false;
    *message = Queue.front();
    if (remove) Queue.pop_front();
    return true;
}

bool GetMessageA(MSG* message)
{
    while (!PeekMessageA(message, true)) WaitMessage();
    return message->message != WM_QUIT;
}

void WaitMessage()
{
    for (;;) {
        PumpSdlEvents();
        if (SdlVideoRunning()) {
            if (!QueueEmpty()) return;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 10)) {
                NoteWindowSystemEvent(event);
                if (EventObserver) EventObserver(event);
                Translate(event);
            }
        } else {
            std::unique_lock<std::mutex> hold(QueueLock);
            if (QueueChanged.wait_for(hold, std::chrono::milliseconds(50), [] { return !Queue.empty(); })) return;
        }
    }
}

bool TranslateMessage(const MSG* message)
{
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return false;
    uint16_t id = FindMenuShortcut(GetMenu(message->window), uint32_t(message->wparam),
                                   uint32_t(message->lparam) & (MOD_ALT | MOD_CONTROL | MOD_SHIFT));
    if (id == 0) return false;
    Post({message->window, WM_COMMAND, id, 0});
    return true;
}

int64_t DispatchMessageA(const MSG* message)
{
    if (message->message == WM_QUIT || !IsAlive(message->window)) return 0;
    return message->window->windowClass.proc(message->window, message->message, message->wparam, message->lparam);
}

void PostQuitMessage(int exitCode)
{
    Post({nullptr, WM_QUIT, uint64_t(exitCode), 0});
}

bool PostMessageA(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    // Other threads must not walk the window list, so liveness is checked
    // when the message is dispatched.
    Post({window, message, wparam, lparam});
    return true;
}

int64_t DefWindowProcA(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4 && (lparam & MOD_ALT)) Post({window, WM_CLOSE, 0, 0});
        return 0;
    case WM_SETCURSOR:
        if (IsAlive(window)) SetCursor(window->windowClass.cursor);
        return 0;
    default:
        return 0;
    }
}

CURSOR* LoadCursorA(int id)
{
    return id == IDC_ARROW ? &Arrow : nullptr;
}

CURSOR* SetCursor(CURSOR* cursor)
{
    CURSOR* previous = CurrentCursor;
    if (cursor != CurrentCursor) {
        CurrentCursor = cursor;
        ApplyCursor();
    }
    return previous;
}

CURSOR* GetCursor()
{
    return CurrentCursor;
}

int64_t DialogBoxA(WINDOW* owner, const char* title, const char* text, DLGPROC proc)
{
    (void)owner;
    DIALOG dialog;
    proc(&dialog, WM_INITDIALOG, 0, 0);
    if (!dialog.ended) {
        // A request to end that came while the box was up ends the program
        // once the box is gone, as it would have without the box.
        if (ShowMessageBox(title ? title : "", text ? text : "") == BOX_INTERRUPTED) QuitSignalled.store(true);
        proc(&dialog, WM_COMMAND, IDOK, 0);
    }
    return dialog.ended ? dialog.result : int64_t(IDOK);
}

bool EndDialog(DIALOG* dialog, int64_t result)
{
    if (!dialog) return false;
    dialog->ended = true;
    dialog->result = result;
    return true;
}

QUIT_SIGNALS_HELD::QUIT_SIGNALS_HELD()
{
    EndingHeld.fetch_add(1);
}

QUIT_SIGNALS_HELD::~QUIT_SIGNALS_HELD()
{
    if (EndingHeld.fetch_sub(1) == 1 && EndAtOnce.load() && EndingWaits.load()) EndOnRequest();
}

void QuitSignalsEndAsFailure()
{
    RunFailed.store(true);
}

void QuitSignalsCloseTheWindow()
{
    EndAtOnce.store(false);
    if (EndingWaits.exchange(false)) QuitSignalled.store(true);
}

void CatchQuitSignals()
{
    EndingWaits.store(false);
    EndAtOnce.store(true);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void UseNullWindowsForTesting(bool useNull)
{
    NullWindows = useNull;
}

void ResetWindowsForTesting()
{
    while (!Windows.empty()) CloseWindow(Windows.back());
    Classes.clear();
    {
        std::lock_guard<std::mutex> hold(QueueLock);
        Queue.clear();
    }
    SetCursor(&Arrow);
}

SDL_Window* GetSdlWindow(const WINDOW* window)
{
    return IsAlive(window) ? window->sdl : nullptr;
}

SDL_Window* FirstOpenGLWindow()
{
    for (WINDOW* window : Windows)
        if (window->sdl && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL)) return window->sdl;
    return nullptr;
}

void SetSdlEventObserver(void (*observer)(const SDL_Event& event))
{
    EventObserver = observer;
}

} // namespace platform
