#include "frontend/ScreenRegistry.h"
#include "game/play/Game.h"
#include "program/GameMain.h"
#include "program/WinMain.h"

#ifdef KESTRIX_KEEP_MODULES_LOADED
#include <dlfcn.h>

// The sanitizer build only. Its leak check runs as the program ends and
// counts a block as held when a pointer to it lies in a module still
// loaded. SDL opens the OpenGL driver at run time (EGL, its vendor library,
// the dispatch table and the driver proper) and closes it when video ends:
// the blocks the driver keeps for the life of its module (the dispatch
// table's function names among them) would then be reported as leaked,
// from frames in a module that is gone, which no suppression can name.
// Every module opened at run time stays loaded until the process ends, as
// a library the program is linked with does; nothing is hidden from the
// check, and a block a module truly loses is still reported, with its frames.
extern "C" int dlclose(void*) noexcept
{
    return 0;
}
#endif

int main(int argc, char** argv)
{
    StartScreens = StartFrontendScreens;
    return WinMain(argc, argv);
}
