#include "program/WinMain.h"

#include "audio/Sfx.h"
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "engine/Engine.h"
#include "game/settings/SettingsKeys.h"
#include "program/GameMain.h"
#include "platform/DiskPath.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/sprites/Language.h"
#include "ui/Loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr float WINDOWED_FRAME_RATE_CAP = 30.0f;
constexpr const char* INSTALLATION_SETTINGS = ".\\KESTRIX.INI";
// The texts the game looks up are ids 0 to 497: the key mappings' labels
// (482 to 497) are the last.
constexpr int GAME_TEXTS_USED = 498;
constexpr D3DCOLOR BLANK_FRAME_COLOUR = 0xFF000000u; // opaque black

std::string CommandLine;

void RunGame()
{
    RenderTargetSize = 256;
    FileSystem.ClearPaths();
    FileSystem.Path(".");
    ChooseSettingsFile();
    StartEngine(CommandLine);
    GameMain();
}

// What went wrong in the first start's copy: it runs before the game's
// message hook is installed, where a file error would end the program
// before the part copy could be deleted.
char CopyFailure[256];
void KeepCopyFailure(int, const char* text)
{
    const int error = errno;
    if (CopyFailure[0]) return;
    if (error != 0) std::snprintf(CopyFailure, sizeof CopyFailure, "%s", std::strerror(error));
    else std::snprintf(CopyFailure, sizeof CopyFailure, "%s", text);
}

// The whole installation copy, read and written through the file system in
// pieces of a fixed size: exactly the bytes read go out, and no block as
// large as the file (which may be near the 2 GiB a handle can address) is
// ever needed. A copy that fails is deleted (a part copy would be taken for
// the player's own file at the next start) and said on stderr.
bool CopySettingsFile(const char* to)
{
    constexpr int PIECE = 64 * 1024;
    FILE_HANDLE* in = FileSystem.Open(INSTALLATION_SETTINGS, FILE_MODE_READ);
    if (!in) return false;
    // Written in place: a request to end waits for the whole copy, which
    // the next start would otherwise take for the player's own file.
    platform::QUIT_SIGNALS_HELD whole;
    CopyFailure[0] = '\0';
    const FILE_ERROR_CALLBACK previous = FILE_SYSTEM::SetThreadErrorCallback(KeepCopyFailure);
    errno = 0;
    std::string standing;
    FILE_HANDLE* out = FileSystem.OpenToWrite(to, FILE_MODE_WRITE, standing);
    // What stands at the name (a link, a folder, a FIFO) is said as such,
    // as every file the program writes says it; a reason of the system's
    // as the system words it.
    if (!out && !standing.empty() && standing.rfind("cannot be written", 0) != 0)
        std::snprintf(CopyFailure, sizeof CopyFailure, "it %s", standing.c_str());
    if (!out) KeepCopyFailure(6, "it cannot be created");
    char* buffer = static_cast<char*>(Malloc(PIECE));
    for (int left = in->size; out && !CopyFailure[0] && left > 0;) {
        const int want = left < PIECE ? left : PIECE;
        errno = 0;
        if (in->Read(buffer, want) != want) KeepCopyFailure(6, "the installation's file changed while read");
        else if (out->Write(buffer, want) != want) KeepCopyFailure(6, "a short write");
        left -= want;
    }
    Free(buffer);
    delete in;
    if (out) {
        // Buffered bytes go out here: a full disk may show only now.
        errno = 0;
        out->Close();
        delete out;
    }
    FILE_SYSTEM::SetThreadErrorCallback(previous);
    if (!CopyFailure[0]) return true;
    if (out) platform::DeleteFileA(to);
    const std::string path = platform::ResolveDiskPath(to);
    Log("Settings: the installation's settings could not be copied to %s: %s; using the installation's settings, "
        "changes will not be saved\n", path.c_str(), CopyFailure);
    std::fprintf(stderr, "Settings: the installation's settings could not be copied to %s: %s; using the "
                         "installation's settings, changes will not be saved\n", path.c_str(), CopyFailure);
    return false;
}

// What the program reads from the shared settings file: the engine's two
// sections (their keys are the engine's own business) and every section and
// key of the game's. The installation's file is checked against it.
std::vector<platform::PROFILE_SECTION> SettingsRead()
{
    std::vector<platform::PROFILE_SECTION> read = {{"Video Card (Adapter 0)", {}}, {"Physics", {}}};
    for (SETTINGS_SECTION& section : DefaultGameSettingsSections())
        read.push_back({std::move(section.name), std::move(section.keys)});
    return read;
}

// The window shows black from the moment it opens, instead of nothing,
// while the fonts, the sounds and the first screen load. Only the picture:
// messages wait for the first frame of the loading screen.
void ShowBlankFrame()
{
    VIDEO_CARD* card = VideoCards[0];
    if (!card || !card->device) return;
    card->device->Clear(0, nullptr, D3DCLEAR_TARGET, BLANK_FRAME_COLOUR, 1.0f, 0);
    card->device->Present(nullptr, nullptr, nullptr, nullptr);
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
    SetSettingsReadOnly(false);
    char local[platform::MAX_PATH];
    char folder[platform::MAX_PATH + 32], file[platform::MAX_PATH + 48];
    if (platform::SHGetFolderPathA(platform::CSIDL_LOCAL_APPDATA, local)) {
        std::snprintf(folder, sizeof folder, "%s\\harrowdel\\kestrix", local);
        std::snprintf(file, sizeof file, "%s\\KESTRIX.INI", folder);
        // Something there that cannot be read (a FIFO, a folder, a device,
        // a file without rights) is the player's: said, and never copied
        // over.
        const std::string unreadable = platform::WhyPrivateProfileUnreadable(file);
        if (!unreadable.empty()) {
            Warn("Settings: %s %s; using the installation's settings, changes will not be saved\n",
                 platform::ResolveDiskPath(file).c_str(), unreadable.c_str());
            CheckInstallationSettings(INSTALLATION_SETTINGS, SettingsRead());
            SetSettingsReadOnly(true);
            return;
        }
        if (FileSystem.Exists(file)) {
            SetIniPath(file);
            if (RepairSettingsFile(file, INSTALLATION_SETTINGS) > 0)
                CheckInstallationSettings(INSTALLATION_SETTINGS, SettingsRead());
            return;
        }
        if (platform::PathFileExistsA(folder) || platform::SHCreateDirectoryExA(folder) == 0) {
            // A damaged installation file is said before it is copied; its
            // copy then loses the lines that cannot be read.
            CheckInstallationSettings(INSTALLATION_SETTINGS, SettingsRead());
            if (CopySettingsFile(file)) {
                SetIniPath(file);
                RepairSettingsFile(file, INSTALLATION_SETTINGS, true);
                return;
            }
            SetSettingsReadOnly(true);
            return;
        }
    }
    // The installation's own file is read, never written: it is shared by
    // every user and may be read-only.
    CheckInstallationSettings(INSTALLATION_SETTINGS, SettingsRead());
    SetSettingsReadOnly(true);
    Log("No per-user folder for the settings: using the installation's settings; changes will not be saved\n");
    std::fprintf(stderr, "No per-user folder for the settings: using the installation's settings; changes will "
                         "not be saved\n");
}

int LanguageFromCommandLine(const std::string& commandLine, int systemLanguage)
{
    size_t l = commandLine.find('l');
    if (l == std::string::npos) return systemLanguage;
    // The code of the character after it minus the code of '0' (of the
    // terminating zero when there is none).
    return (l + 1 < commandLine.size() ? commandLine[l + 1] : 0) - '0';
}

bool HasDebugSwitch(const std::string& commandLine)
{
    for (size_t at = commandLine.find('/'); at != std::string::npos; at = commandLine.find('/', at + 1)) {
        bool starts = at == 0 || commandLine[at - 1] == ' ';
        char letter = at + 1 < commandLine.size() ? commandLine[at + 1] : 0;
        bool ends = at + 2 >= commandLine.size() || commandLine[at + 2] == ' ';
        if (starts && ends && (letter == 'd' || letter == 'D')) return true;
    }
    return false;
}

void StartEngine(const std::string& commandLine)
{
    platform::KeepFreedMemory();
    WindowMessageCallback = OnWindowMessage;
    EngineInit();
    GraphicsInit();
    ShowBlankFrame();
    LoadSystemFont(SystemFont, "Menus\\Font22.spr");
    FileErrorCallback = ShowErrorMessage;
    SfxWindowHandle = AppWindow->window;
    SfxInit();
    LoadLanguage(LanguageFromCommandLine(commandLine, GetSystemLanguage()), GAME_TEXTS_USED);
    SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
    VideoCards[0]->settings->LockWindowFrameRate = WINDOWED_FRAME_RATE_CAP;
}

namespace {

constexpr const char* USER_EXITED = "USER EXITED";

void ShowExit(const char* text)
{
    Log("Hopwell has exited on an exception: %s\n", text);
    // The player closing the window is how the program ends, not a failure
    // to report.
    if (std::strcmp(text, USER_EXITED) == 0) return;
    // On stderr too, so that a run without a screen, or its log, says why
    // it stopped; a request to end while the box is up takes the box down
    // and the shut-down follows.
    platform::ShowMessageBox("Hopwell::Terminate", text, true);
}

// Runs step; anything it throws is shown as the program's end. Returns the
// text shown, or null when step returned normally.
template <typename STEP>
const char* Guard(STEP step, char (&text)[256])
{
    try {
        step();
        return nullptr;
    } catch (const char* thrown) {
        std::snprintf(text, sizeof text, "%s", thrown);
    } catch (const std::exception& error) {
        // Out of memory from new, a system error: not the engine's own text,
        // but the program still ends through the same shut-down.
        std::snprintf(text, sizeof text, "Unexpected exception: %s", error.what());
    } catch (...) {
        std::snprintf(text, sizeof text, "Unexpected exception");
    }
    // A request to end while the text is said (before the main loop, where
    // it ends the program at once) ends it as the failure it is.
    if (std::strcmp(text, USER_EXITED) != 0) platform::QuitSignalsEndAsFailure();
    ShowExit(text);
    return text;
}

} // namespace

int RunGuarded(void (*run)(), void (*shutdown)())
{
    char text[256];
    const char* failure = Guard(run, text);
    // The run is over, however it ended: a request to end no longer cuts the
    // shut-down short.
    platform::QuitSignalsCloseTheWindow();
    int exitCode = failure && std::strcmp(failure, USER_EXITED) != 0 ? 1 : 0;
    // The window destroyed from outside, or closed on a missing data file,
    // ends the run as the player's close would, and still as a failure.
    if (platform::WindowSystemFailure() || FileSystem.StoppedOnMissingFile()) exitCode = 1;
    // A failure during shut-down has nowhere further to go.
    if (Guard(shutdown, text)) exitCode = 1;
    // The settings objects wrote their sections while shutting down; the
    // files go to the disk once each, whatever ended the run.
    SaveSettingsFiles();
    return exitCode;
}

int WinMain(int argc, char** argv)
{
    platform::MUTEX_HANDLE* instance = platform::CreateMutexA("Kestrix_PC");
    const uint32_t error = platform::GetLastError();
    if (error == platform::LOCK_ERROR_ALREADY_EXISTS) {
        platform::CloseHandle(instance);
        std::fprintf(stderr, "Kestrix is already running.\n");
        return 0;
    }
    if (error == platform::LOCK_ERROR_ACCESS_DENIED) {
        // Nothing says another copy runs: what is in the lock's way is
        // named, and the player can clear it.
        const std::string text = std::string(platform::LockFailureText()) + ". Kestrix does not start.";
        platform::CloseHandle(instance);
        platform::ShowMessageBox("Kestrix", text, true);
        return 1;
    }
    // A null handle without an error: no place of the player's was left for
    // the lock (the lock said why on stderr). The game still runs; only a
    // second copy is not kept out.

    // A write past the user's file-size limit fails and is said, rather
    // than ending the program with its settings half written.
    platform::IgnoreFileSizeSignal();
    // A request to end from outside (the session ending, Ctrl+C in the
    // terminal) ends the start-up at once, and later closes the window as
    // the player would.
    platform::CatchQuitSignals();
    // The display gone: no shut-down can run, but what the settings hold
    // in memory still reaches the disk.
    platform::SetDisplayLostHook([] { SaveSettingsFiles(); });
    CommandLine.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) CommandLine += ' ';
        CommandLine += argv[i];
    }
    DebugMenuKeys = HasDebugSwitch(CommandLine);
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
    Log("Starting Game\n");
    int exitCode = RunGuarded(RunGame, ShutdownGame);
    platform::CloseHandle(instance);
    return exitCode;
}
