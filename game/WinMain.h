#pragma once
// The program's entry: runs the game inside the one handler for the plain
// text exceptions that FatalError and the message pump throw, and always
// shuts down the same way afterwards.

// The program proper: returns the process exit code.
int WinMain(int argc, char** argv);

// The handler around run: on a thrown text it logs "Hopwell has exited on an
// exception: %s\n", shows the text in a box titled "Hopwell::Terminate", then
// runs shutdown as after a normal exit. Returns 0 after a normal exit or a
// closed window ("USER EXITED"), 1 after any other fatal error.
int RunGuarded(void (*run)(), void (*shutdown)());
