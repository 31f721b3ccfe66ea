#pragma once
// The application window: one top-level window with the debug menu, the
// message pump that runs once per presented frame, and the debug switches
// the menu sets and the rendering reads. Losing the focus freezes the
// program inside the pump and stops every timer; closing the window ends the
// program through the "USER EXITED" throw.
#include <cstdint>

namespace platform {
struct WINDOW;
struct MENU;
struct DIALOG;
} // namespace platform

class APP_WINDOW {
public:
    // Sets AppWindow to this object and creates the window.
    APP_WINDOW();
    // Gives the window (if still open) and its menu back to the platform;
    // AppWindow becomes null when it is this object.
    ~APP_WINDOW();

    // Registers the class, creates and shows the window, and runs the pump
    // once. Fatal: "Unable to register class\n", "Unable to create
    // application window".
    platform::WINDOW* Create();

    void Pause();   // focus lost: timers stop counting
    void Resume();  // focus back: the paused span joins TimerPauseOffset

    // Mode 0-3: only that mode's item is checked. Any other mode clears all
    // four marks and is stored anyway.
    void SetRenderMode(int32_t mode);
    void SetDisplayMode(int32_t mode);

    // The debug menu bar; a window shown full screen drops it, a windowed
    // one takes it back.
    platform::MENU* GetDebugMenu() const { return menu; }

    platform::WINDOW* window = nullptr; // null once the window is destroyed

private:
    platform::MENU* menu = nullptr;
};

extern APP_WINDOW* AppWindow;

extern bool WindowActive;       // the window has the focus
extern bool QuitRequested;      // the window was closed or Exit chosen; never cleared
extern int64_t PauseStartCount; // raw counter when the focus was lost; 0 while running
// Whether the window must be drawn again although it has no focus: nothing
// has been shown in it yet, or the window system lost its picture. The
// rendering clears it once a frame is presented.
extern bool RedrawWhileInactive;
extern bool OsIsWin2000;        // set by engine start-up; chooses the window's style

// Whether the debug menu's keyboard shortcuts (Ctrl with a key) work. The
// game binds Control, letters and the F keys to its own actions, so they
// are off unless the program was started with its debug switch ("/d").
extern bool DebugMenuKeys;

// Debug switches set from the debug menu and read by the rendering.
extern int32_t RenderMode;        // 0 point, 1 wireframe, 2 solid, 3 textured
extern int32_t DebugDisplayMode;  // 0 off, 1 culling boxes, 2 collision spheres, 3 collision bounds
extern bool ShowLights;
extern bool ShowCameras;
extern bool EnableLighting;
extern bool EnableFog;
extern bool ShowObjects;
extern bool ShowUserPolygonLists;
extern bool ShowHeightMaps;
extern bool ShowTextureViewer;
extern bool ShowMetricViewer;
extern bool ModelViewerEnabled;

// The game's window-message hook, called first for every message; a
// non-zero result means the message was handled. Null: none installed.
extern int32_t (*WindowMessageCallback)(uint32_t message, uint64_t wparam, int64_t lparam);

// Whether video card 0 exists and is set to full screen. The rendering
// installs it with its video cards; null counts as windowed. It chooses the
// window's style and hides the cursor over a full-screen window.
extern bool (*FullScreenQuery)();

// Dispatches the pending messages and returns while the window has the
// focus; without the focus it waits inside until the focus comes back,
// returning only for one more frame when RedrawWhileInactive says so.
// Throws "USER EXITED" (a plain const char*) once the window is gone.
void PumpMessages();

int64_t WindowProc(platform::WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t AboutDialogProc(platform::DIALOG* dialog, uint32_t message, uint64_t wparam, int64_t lparam);
