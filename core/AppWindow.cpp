#include "core/AppWindow.h"

#include "core/Memory.h"
#include "core/Timer.h"
#include "core/WindowResources.h"
#include "platform/Sound.h"
#include "platform/System.h"
#include "platform/Window.h"

using namespace platform;

APP_WINDOW* AppWindow = nullptr;
bool WindowActive = false;
bool QuitRequested = false;
int64_t PauseStartCount = 0;
bool RedrawWhileInactive = true;
bool OsIsWin2000 = false;

bool DebugMenuKeys = false;

int32_t RenderMode = 3;
int32_t DebugDisplayMode = 0;
bool ShowLights = false;
bool ShowCameras = false;
bool EnableLighting = true;
bool EnableFog = true;
bool ShowObjects = true;
bool ShowUserPolygonLists = true;
bool ShowHeightMaps = true;
bool ShowTextureViewer = false;
bool ShowMetricViewer = false;
bool ModelViewerEnabled = false;

int32_t (*WindowMessageCallback)(uint32_t, uint64_t, int64_t) = nullptr;
bool (*FullScreenQuery)() = nullptr;

namespace {

constexpr uint32_t WM_APP_RESERVED = 0x8001; // swallowed without a default

const uint16_t RenderModeItems[4] = {ID_RENDER_POINT, ID_RENDER_LINE, ID_RENDER_SOLID, ID_RENDER_TEXTURED};
const uint16_t DisplayModeItems[4] = {ID_DISPLAY_OFF, ID_DISPLAY_CULLING_BOXES, ID_DISPLAY_COLLISION_SPHERES,
                                      ID_DISPLAY_COLLISION_BOUNDS};

[[noreturn]] void ThrowUserExited()
{
    throw "USER EXITED";
}

bool IsFullScreen()
{
    return FullScreenQuery && FullScreenQuery();
}

// Checks the item of mode among four (none when mode is outside 0-3).
void CheckOneOf(MENU* menu, const uint16_t (&items)[4], int32_t mode)
{
    for (int32_t i = 0; i < 4; ++i) CheckMenuItem(menu, items[i], i == mode ? MF_CHECKED : MF_UNCHECKED);
}

void Toggle(MENU* menu, uint16_t id, bool& flag)
{
    flag = !flag;
    CheckMenuItem(menu, id, flag ? MF_CHECKED : MF_UNCHECKED);
}

// Runs a debug-menu command; false for one it does not know.
bool RunMenuCommand(WINDOW* window, uint16_t id)
{
    MENU* menu = GetMenu(window);
    switch (id) {
    case ID_FILE_EXIT:
        DestroyWindow(window);
        if (AppWindow) AppWindow->window = nullptr;
        QuitRequested = true;
        return true;
    case ID_RENDER_POINT:
        if (AppWindow) AppWindow->SetRenderMode(0);
        return true;
    case ID_RENDER_LINE:
        if (AppWindow) AppWindow->SetRenderMode(1);
        return true;
    case ID_RENDER_SOLID:
        CheckOneOf(menu, RenderModeItems, 2);
        RenderMode = 2;
        return true;
    case ID_RENDER_TEXTURED:
        CheckOneOf(menu, RenderModeItems, 3);
        RenderMode = 3;
        return true;
    case ID_DISPLAY_OFF:
        if (AppWindow) AppWindow->SetDisplayMode(0);
        return true;
    case ID_DISPLAY_CULLING_BOXES:
        if (AppWindow) AppWindow->SetDisplayMode(1);
        return true;
    case ID_DISPLAY_COLLISION_SPHERES:
        CheckOneOf(menu, DisplayModeItems, 2);
        DebugDisplayMode = 2;
        return true;
    case ID_DISPLAY_COLLISION_BOUNDS:
        CheckOneOf(menu, DisplayModeItems, 3);
        DebugDisplayMode = 3;
        return true;
    case ID_VIEW_LIGHTS: Toggle(menu, id, ShowLights); return true;
    case ID_VIEW_CAMERAS: Toggle(menu, id, ShowCameras); return true;
    case ID_VIEW_ENABLE_LIGHTING: Toggle(menu, id, EnableLighting); return true;
    case ID_VIEW_ENABLE_FOG: Toggle(menu, id, EnableFog); return true;
    case ID_VIEW_OBJECTS: Toggle(menu, id, ShowObjects); return true;
    case ID_VIEW_USER_POLYGON_LISTS:
        // Height maps draw through the user polygon lists: switching those
        // always takes the height maps down with them.
        Toggle(menu, id, ShowUserPolygonLists);
        ShowHeightMaps = false;
        CheckMenuItem(menu, ID_VIEW_HEIGHT_MAPS, MF_UNCHECKED);
        return true;
    case ID_VIEW_HEIGHT_MAPS:
        if (ShowUserPolygonLists) Toggle(menu, id, ShowHeightMaps);
        return true;
    case ID_VIEW_TEXTURE_VIEWER: Toggle(menu, id, ShowTextureViewer); return true;
    case ID_VIEW_METRIC_VIEWER: Toggle(menu, id, ShowMetricViewer); return true;
    case ID_VIEW_MODEL_VIEWER: Toggle(menu, id, ModelViewerEnabled); return true;
    case ID_HELP_ABOUT:
        DialogBoxA(window, AboutTitle(), AboutText(), AboutDialogProc);
        return true;
    default:
        return false; // "Pathfinder Obsticles" among them
    }
}

} // namespace

APP_WINDOW::APP_WINDOW()
{
    AppWindow = this;
    Create();
}

APP_WINDOW::~APP_WINDOW()
{
    if (IsWindow(window)) DestroyWindow(window);
    DestroyMenu(menu);
    // Nothing may reach a window object that is gone.
    if (AppWindow == this) AppWindow = nullptr;
}

WINDOW* APP_WINDOW::Create()
{
    char title[100];
    char className[100];
    LoadStringA(IDS_TITLE, title, sizeof title);
    LoadStringA(IDS_CLASS_NAME, className, sizeof className);

    menu = LoadDebugMenu();
    WNDCLASS windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.proc = WindowProc;
    windowClass.cursor = LoadCursorA(IDC_ARROW);
    windowClass.menu = menu;
    windowClass.className = className;
    if (!RegisterClassA(windowClass)) FatalError("Unable to register class\n");

    // Before Windows 2000 a full-screen window also starts off screen.
    uint32_t style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    int x = -100, y = -100, width = 64, height = 64;
    if (IsFullScreen()) {
        style = OsIsWin2000 ? 0x80000008 : WS_POPUP;
        if (OsIsWin2000) x = 0, y = 0, width = 800, height = 600;
    }
    window = CreateWindowA(className, title, style, x, y, width, height);
    if (!window) FatalError("Unable to create application window");

    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    PumpMessages();
    return window;
}

void APP_WINDOW::Pause()
{
    WindowActive = false;
    SetSoundFocus(false); // a window in the background is silent
    if (PauseStartCount == 0) PauseStartCount = QueryPerformanceCounter();
}

void APP_WINDOW::Resume()
{
    WindowActive = true;
    SetSoundFocus(true);
    if (PauseStartCount != 0) {
        TimerPauseOffset += QueryPerformanceCounter() - PauseStartCount;
        PauseStartCount = 0;
    }
}

void APP_WINDOW::SetRenderMode(int32_t mode)
{
    CheckOneOf(GetMenu(window), RenderModeItems, mode);
    RenderMode = mode;
}

void APP_WINDOW::SetDisplayMode(int32_t mode)
{
    CheckOneOf(GetMenu(window), DisplayModeItems, mode);
    DebugDisplayMode = mode;
}

void PumpMessages()
{
    if (QuitRequested) ThrowUserExited();
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, false)) {
            GetMessageA(&message);
            if (message.message == WM_QUIT && WindowActive) return;
            if (DebugMenuKeys) TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            if (WindowActive || RedrawWhileInactive) {
                if (QuitRequested) ThrowUserExited();
                return;
            }
            WaitMessage();
        }
        if (QuitRequested) ThrowUserExited();
    }
}

int64_t WindowProc(WINDOW* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    if (WindowMessageCallback && WindowMessageCallback(message, wparam, lparam) != 0) return 0;
    switch (message) {
    case WM_DESTROY:
        if (AppWindow) AppWindow->window = nullptr;
        PostQuitMessage(0);
        QuitRequested = true;
        return 0;
    case WM_ACTIVATE:
        return 0;
    case WM_PAINT:
        RedrawWhileInactive = true;
        return 0;
    case WM_SETFOCUS:
        if (AppWindow) AppWindow->Resume();
        return 0;
    case WM_KILLFOCUS:
        if (AppWindow) AppWindow->Pause();
        return 0;
    case WM_SETCURSOR:
        if (IsFullScreen()) {
            SetCursor(nullptr);
            return 1;
        }
        break;
    case WM_COMMAND:
        if (RunMenuCommand(window, uint16_t(wparam & 0xFFFF))) return 0;
        break;
    case WM_APP_RESERVED:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

int64_t AboutDialogProc(DIALOG* dialog, uint32_t message, uint64_t wparam, int64_t lparam)
{
    (void)lparam;
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        if (wparam == IDOK || wparam == IDCANCEL) {
            EndDialog(dialog, int64_t(wparam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
