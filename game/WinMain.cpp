#include "game/WinMain.h"

#include "core/Memory.h"
#include "platform/MessageBox.h"

#include <cstring>

namespace {

void RunGame()
{
    // The engine and the game's main routine start here as they land.
}

void ShutdownGame()
{
}

} // namespace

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
    (void)argv;
    return RunGuarded(RunGame, ShutdownGame);
}
