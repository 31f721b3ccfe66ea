#pragma once
// The window system failing under the program: its window destroyed from
// outside, or the connection to the display lost. Either ends the program
// the ordinary way with a failure, after one line on stderr.
//
// A window destroyed from outside: the pump closes the main window as a
// quit signal would; the shut-down runs and writes the settings, and
// WindowSystemFailure tells the entry to end with status 1. The connection
// lost: nothing can be drawn or shut down any more; the hook writes what it
// can and the process ends with status 1 at once.
namespace platform {

// The line written when the window system failed, null while it has not.
const char* WindowSystemFailure();

// Why no window could be drawn to: null while a display was found (or not
// yet looked for). Without one SDL would draw into nothing (its off-screen
// or dummy video), which only a headless run (IsHeadless) accepts; windows
// and the OpenGL back end are then refused, and this says why.
const char* NoDisplay();

// What to run when the display connection is lost, just before the process
// ends (the settings already in memory written). Null: nothing.
void SetDisplayLostHook(void (*hook)());

} // namespace platform
