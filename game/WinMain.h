#pragma once
// The program's entry: takes the single-instance lock, prepares the settings
// file, starts the engine, runs the game inside the one handler for the
// plain text exceptions that FatalError and the message pump throw, and
// always shuts down the same way afterwards.

// The program proper: returns the process exit code.
int WinMain(int argc, char** argv);

// The handler around run: on a thrown text it logs "Hopwell has exited on an
// exception: %s\n", shows the text in a box titled "Hopwell::Terminate", then
// runs shutdown as after a normal exit. Returns 0 after a normal exit or a
// closed window ("USER EXITED"), 1 after any other fatal error.
int RunGuarded(void (*run)(), void (*shutdown)());

// Copies a path into IniBasePath (at most 255 characters kept).
void SetIniPath(const char* path);
// Points IniBasePath at the per-user settings file, copying the installation
// folder's ".\\KESTRIX.INI" there first when it does not exist yet. Without a
// per-user folder, or when it cannot be made, "KESTRIX.INI" stays in use.
void ChooseSettingsFile();

// The start-up of the engine in the entry's order, after the search paths
// and the settings file: EngineInit, GraphicsInit, sound, save storage and
// card 0's windowed frame-rate cap.
void StartEngine();
// The end of every frame: sound, input, then a present on every card.
void EndFrame();
// Sound, graphics and engine down, in that order; safe after a start-up cut
// short by a fatal error.
void ShutdownGame();
