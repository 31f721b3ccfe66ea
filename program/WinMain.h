#pragma once
// The program's entry: takes the single-instance lock, reads the command
// line, prepares the settings file, starts the engine, runs the game inside
// the one handler for everything thrown (the plain texts of FatalError and
// of the message pump among them), and always shuts down the same way
// afterwards.
#include <string>

// The program proper: returns the process exit code. A second start while
// one runs says "Kestrix is already running." and returns 0; a lock that
// cannot be taken for something else in its way (a file or folder of
// another user's, a link) is said with what and why, and returns 1.
int WinMain(int argc, char** argv);

// The handler around run: on anything thrown it logs "Hopwell has exited on
// an exception: %s\n", shows the text in a box titled "Hopwell::Terminate"
// (not for a closed window, "USER EXITED"), then runs shutdown as after a
// normal exit, then writes the changed settings files. Returns 0 after a
// normal exit or a closed window, 1 after any other failure.
int RunGuarded(void (*run)(), void (*shutdown)());

// Copies a path into IniBasePath (at most 255 characters kept).
void SetIniPath(const char* path);
// Points IniBasePath at the per-user settings file, copying the installation
// folder's ".\\KESTRIX.INI" there first when it does not exist yet. Without a
// per-user folder, when it cannot be made or written, or when the per-user
// file is there but cannot be read (never then copied over), "KESTRIX.INI"
// stays in use, read-only (said once in the log and on stderr).
void ChooseSettingsFile();

// The language number the command line chooses: the digit after its first
// lower-case 'l' (1 English, 2 French, 3 German, 4 Italian, 5 Spanish;
// render/sprites/Language.h gives each number its table), else the
// system's language.
int LanguageFromCommandLine(const std::string& commandLine, int systemLanguage);
// Whether the command line holds the debug switch "/d" (or "/D"), which
// opens the debug menu's keyboard shortcuts.
bool HasDebugSwitch(const std::string& commandLine);

// The start-up after the search paths and the settings file: the engine,
// the first font, the file-error hook, sound, the language, save storage and
// card 0's windowed frame-rate cap.
void StartEngine(const std::string& commandLine);
