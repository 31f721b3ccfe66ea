#pragma once
// Engine start-up and shut-down around the game. The entry calls EngineInit
// and then GraphicsInit once, after it has chosen the settings file; its
// shut-down calls GraphicsShutdown and then EngineShutdown last, after a
// normal exit and after a fatal error alike. The shut-down functions test
// every global before they take it down, so they also run safely after a
// start-up that a fatal error cut short.
class CONFIG_GFX;
class CONFIG_SYS;

extern CONFIG_GFX* ConfigGfx;
extern CONFIG_SYS* ConfigSys;
extern bool OsIsWinNT;
extern bool OsIsWin9x;

// COM, the system check ("Unsupported Operating System Encountered\n" is
// fatal), the "Graphics", "System" and "Physics" sections, the process
// priority, the search path "." and the save folder's defaults.
void EngineInit();
// Direct3D ("Unable to create Direct3D interface" is fatal), one video card
// per adapter up to four, the application window, a device on every active
// card (card 0 is always one of them), the primitive vertex blocks and the
// input devices.
void GraphicsInit();
void GraphicsShutdown();
// Ends with the changed settings files written back, once each.
void EngineShutdown();
