#pragma once
// The window facet: one top-level window over SDL2 with a window procedure
// and a message queue, so that the engine's window code reads as a window
// procedure and a message pump. SDL's events become the messages below;
// PostMessageA adds messages of the caller's own.
//
// Real back end: an SDL window created with OpenGL support (the graphics
// facet makes its context on it). Null back end (tests): no SDL at all, the
// messages come from PostMessageA only.
#include "platform/Menu.h"

#include <cstdint>

struct RECT; // platform/Graphics.h

namespace platform {

struct WINDOW;
struct DIALOG;
struct CURSOR;

// Messages.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_PAINT = 0x000F;        // the window system lost the window's picture
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;      // wparam: virtual key; lparam: MOD_* bits held
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;   // as WM_KEYDOWN, with Alt held
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;      // wparam low 16 bits: the menu command identifier

constexpr uint64_t IDOK = 1;
constexpr uint64_t IDCANCEL = 2;

// Window styles that change the SDL window (the others are kept, not used).
constexpr uint32_t WS_POPUP = 0x80000000;       // no frame or caption
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;

constexpr uint32_t CS_VREDRAW = 0x1;
constexpr uint32_t CS_HREDRAW = 0x2;

constexpr int SW_SHOWNORMAL = 1;
constexpr int IDC_ARROW = 32512;

struct MSG {
    WINDOW* window = nullptr;   // null for WM_QUIT
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

using WNDPROC = int64_t (*)(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam);
using DLGPROC = int64_t (*)(DIALOG* dialog, uint32_t message, uint64_t wparam, int64_t lparam);

struct WNDCLASS {
    uint32_t style = 0;
    WNDPROC proc = nullptr;
    CURSOR* cursor = nullptr;   // shown over the window by DefWindowProcA
    MENU* menu = nullptr;       // shared by the class's windows; the class does not own it
    const char* className = nullptr;
};

// Registers a window class. False when proc or className is missing, or a
// window of an earlier class of that name is still alive (a class whose
// windows are all gone is replaced).
bool RegisterClassA(const WNDCLASS& windowClass);

// Creates a hidden window of a registered class. Null when the class is not
// registered or the window system refuses (no display, for example).
WINDOW* CreateWindowA(const char* className, const char* title, uint32_t style,
                      int x, int y, int width, int height);
// Shows the window and asks the window system to give it the focus. A shown
// window counts as having the focus: a WM_SETFOCUS is queued for it, as a
// window system with no window manager may never send one. Returns whether
// it was visible before.
bool ShowWindow(WINDOW* window, int show);
bool UpdateWindow(WINDOW* window);    // nothing to repaint: true for a live window
// Sends WM_DESTROY to the window procedure, then closes the window and drops
// its queued messages. False for a window that is not alive.
bool DestroyWindow(WINDOW* window);
bool IsWindow(const WINDOW* window);  // alive (created, not destroyed)
// The window's own menu once SetMenu gave it one, else the class's; null
// for a window that is gone. SetMenu (null removes the menu) does not own it.
MENU* GetMenu(const WINDOW* window);
bool SetMenu(WINDOW* window, MENU* menu);
WINDOW* GetParent(const WINDOW* window); // always null: every window is top-level

// The style (index GWL_STYLE only; other indices read 0 and change nothing).
// SetWindowLongA returns the previous style; the window's frame follows it
// at the next SetWindowPos with SWP_FRAMECHANGED.
constexpr int GWL_STYLE = -16;
uint32_t GetWindowLongA(const WINDOW* window, int index);
uint32_t SetWindowLongA(WINDOW* window, int index, uint32_t value);
// The window system draws the frame outside the client area, so the window
// rectangle of a client rectangle is the client rectangle itself. False only
// for a null rect.
bool AdjustWindowRect(::RECT* rect, uint32_t style, bool hasMenu);
constexpr uint32_t SWP_NOSIZE = 0x1;
constexpr uint32_t SWP_NOMOVE = 0x2;
constexpr uint32_t SWP_NOZORDER = 0x4;
constexpr uint32_t SWP_FRAMECHANGED = 0x20;
constexpr uint32_t SWP_SHOWWINDOW = 0x40;
// Moves, sizes (client size), re-frames and shows as the flags say. False
// for a window that is gone.
bool SetWindowPos(WINDOW* window, WINDOW* insertAfter, int x, int y, int width, int height, uint32_t flags);
// The desktop size of display 0 (1024 × 768 without a display).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// The message queue. PeekMessageA looks at the first message (removing it
// with remove) and returns false when there is none. GetMessageA waits for
// one, removes it and returns false exactly for WM_QUIT. WaitMessage returns
// once a message is queued.
bool PeekMessageA(MSG* message, bool remove);
bool GetMessageA(MSG* message);
void WaitMessage();
// Turns a key press that is a menu shortcut into a queued WM_COMMAND. True
// when it did.
bool TranslateMessage(const MSG* message);
// Calls the window procedure of message->window; 0 for WM_QUIT or a window
// that is gone.
int64_t DispatchMessageA(const MSG* message);
void PostQuitMessage(int exitCode);
// Queues a message; may be called from any thread. A message for a window
// that is gone by then is dropped when dispatched. Always true.
bool PostMessageA(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam);
// The default handling: WM_CLOSE destroys the window; Alt+F4 queues
// WM_CLOSE; WM_SETCURSOR shows the class cursor. Everything else returns 0.
int64_t DefWindowProcA(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam);

// The cursor over our windows: LoadCursorA(IDC_ARROW) is the arrow (other
// identifiers give null); SetCursor(null) hides it. SetCursor returns the
// previous cursor; GetCursor the current one.
CURSOR* LoadCursorA(int id);
CURSOR* SetCursor(CURSOR* cursor);
CURSOR* GetCursor();

// A modal box with title, text and an OK button, driven by proc: it gets
// WM_INITDIALOG, then WM_COMMAND IDOK when the box is answered, and ends the
// box with EndDialog. Unattended, the text goes to stderr and the box counts
// as answered at once. Returns the value given to EndDialog (IDOK when proc
// never called it).
int64_t DialogBoxA(WINDOW* owner, const char* title, const char* text, DLGPROC proc);
bool EndDialog(DIALOG* dialog, int64_t result);

// From now on SIGTERM, SIGINT and SIGHUP end the program at once, with the
// status of the player's close (0, or 1 after QuitSignalsEndAsFailure),
// until QuitSignalsCloseTheWindow: the start-up holds nothing of the
// player's in memory (its repairs and checks are made again at the next
// start), and the files it writes replace the old ones whole, except inside
// a QUIT_SIGNALS_HELD.
void CatchQuitSignals();
// From the main loop on, those signals end nothing at once: the next look at
// the message queue finds a WM_CLOSE for the first window (a WM_QUIT when
// there is none), as if the player had closed it, and the shut-down keeps
// what the run changed.
void QuitSignalsCloseTheWindow();
// The run has failed (a data file missing, its text on the screen until the
// window is closed; a fatal error): a signal that ends the program at once
// ends it with status 1 from now on, as the window's close would.
void QuitSignalsEndAsFailure();
// While one is alive (a file written in place), a signal that would end the
// program at once ends it when the last one goes instead.
class QUIT_SIGNALS_HELD {
public:
    QUIT_SIGNALS_HELD();
    ~QUIT_SIGNALS_HELD();
    QUIT_SIGNALS_HELD(const QUIT_SIGNALS_HELD&) = delete;
    QUIT_SIGNALS_HELD& operator=(const QUIT_SIGNALS_HELD&) = delete;
};

// Tests: with true, windows made afterwards have no SDL window under them.
void UseNullWindowsForTesting(bool useNull);
// Tests: destroys every window (without messages), forgets the classes and
// the queued messages, shows the cursor.
void ResetWindowsForTesting();

} // namespace platform
