#pragma once
// For the platform layer only (window, graphics and input facets): the SDL side of a
// window. Nothing above platform/ includes this header.
#include "platform/Window.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// The SDL window under a window; null for a null window or one that is gone.
SDL_Window* GetSdlWindow(const WINDOW* window);
// The SDL window of the first live window OpenGL can draw to; null if none.
SDL_Window* FirstOpenGLWindow();

// The message pump takes every event off SDL's queue. An observer sees each
// one first, before it becomes a message (the input facet follows keys and
// mouse here). Null removes it.
void SetSdlEventObserver(void (*observer)(const SDL_Event& event));

// Installs the window system's error handlers and follows window (the
// program's main window) for WindowSystemFailure; ForgetWatchedWindow stops
// following it before the program destroys it itself.
void WatchWindowSystem(SDL_Window* window);
void ForgetWatchedWindow(SDL_Window* window);
// Every SDL event passes here first: the main window destroyed from outside.
void NoteWindowSystemEvent(const SDL_Event& event);

// SDL_InitSubSystem(SDL_INIT_VIDEO) for the window and graphics facets,
// refusing a video driver that shows nothing unless the run is headless
// (see NoDisplay). False, with SDL's video not started, when refused or
// when SDL fails.
bool StartVideo();

} // namespace platform
