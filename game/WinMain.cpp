#include "game/WinMain.h"

#include "audio/ChannelController.h"
#include "audio/Sfx.h"
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "engine/Engine.h"
#include "input/Controller.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"

#include <cstdio>
#include <cstring>

namespace {

// Until the game's own loop exists the program shows empty frames until
// the window is closed (which throws "USER EXITED" out of the pump).
void RunGame()
{
    FileSystem.ClearPaths();
    FileSystem.Path(".");
    ChooseSettingsFile();
    StartEngine();
    for (;;) {
        VIDEO_CARD* card = VideoCards[0];
        card->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        EndFrame();
    }
}

// The whole installation copy, read and written through the file system.
bool CopySettingsFile(const char* to)
{
    FILE_HANDLE* in = FileSystem.Open(".\\KESTRIX.INI", FILE_MODE_READ, 0);
    if (!in) return false;
    int size = in->size;
    char* buffer = static_cast<char*>(Malloc(size + 10));
    int got = in->Read(buffer, size);
    in->Release();
    FILE_HANDLE* out = FileSystem.Open(to, FILE_MODE_WRITE, 0);
    bool written = false;
    if (out) {
        written = got == size && out->Write(buffer, size) == size;
        out->Release();
    }
    Free(buffer);
    return written;
}

} // namespace

void SetIniPath(const char* path)
{
    size_t length = strnlen(path, sizeof IniBasePath - 1);
    std::memcpy(IniBasePath, path, length);
    IniBasePath[length] = '\0';
}

void ChooseSettingsFile()
{
    SetIniPath("KESTRIX.INI");
    char local[platform::MAX_PATH];
    if (!platform::SHGetFolderPathA(platform::CSIDL_LOCAL_APPDATA, local)) return;
    char folder[platform::MAX_PATH + 32], file[platform::MAX_PATH + 48];
    std::snprintf(folder, sizeof folder, "%s\\harrowdel\\kestrix", local);
    std::snprintf(file, sizeof file, "%s\\KESTRIX.INI", folder);
    if (FileSystem.Exists(file)) {
        SetIniPath(file);
        return;
    }
    if (platform::PathFileExistsA(folder) || platform::SHCreateDirectoryExA(folder) == 0) {
        // A copy that fails leaves the installation's file in use.
        if (CopySettingsFile(file)) SetIniPath(file);
    }
}

void StartEngine()
{
    RenderTargetSize = 256;
    EngineInit();
    GraphicsInit();
    SfxWindowHandle = AppWindow->window;
    SfxInit();
    SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
    VideoCards[0]->settings->LockWindowFrameRate = 30.0f;
}

void EndFrame()
{
    ChannelController.Update();
    UpdateControllers();
    for (VIDEO_CARD* card : VideoCards)
        if (card) card->Present();
}

void ShutdownGame()
{
    SfxShutdown();
    GraphicsShutdown();
    EngineShutdown();
}

int RunGuarded(void (*run)(), void (*shutdown)())
{
    int exitCode = 0;
    try {
        run();
    } catch (const char* text) {
        Log("Hopwell has exited on an exception: %s\n", text);
        platform::ShowMessageBox("Hopwell::Terminate", text);
        if (std::strcmp(text, "USER EXITED") != 0) exitCode = 1;
    }
    try {
        shutdown();
    } catch (const char* text) {
        // A fatal error during shut-down has nowhere further to go.
        Log("Hopwell has exited on an exception: %s\n", text);
        platform::ShowMessageBox("Hopwell::Terminate", text);
        exitCode = 1;
    }
    return exitCode;
}

int WinMain(int argc, char** argv)
{
    (void)argc;
    (void)argv; // the language choice reads it once the language tables exist
    platform::MUTEX_HANDLE* instance = platform::CreateMutexA("Kestrix_PC");
    uint32_t error = platform::GetLastError();
    if (error == platform::LOCK_ERROR_ALREADY_EXISTS || error == platform::LOCK_ERROR_ACCESS_DENIED) {
        platform::CloseHandle(instance);
        return 0;
    }
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
    Log("Starting Game\n");
    int exitCode = RunGuarded(RunGame, ShutdownGame);
    platform::CloseHandle(instance);
    return exitCode;
}
