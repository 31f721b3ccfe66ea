#pragma once
// Sound start-up and shut-down, the device globals and the DirectSound
// result check. SfxInit runs once after the application window exists;
// SfxShutdown once after every sample bank has been unloaded.
#include "platform/Com.h"
#include "platform/Sound.h"

class MIDI_BANK;

extern platform::IDirectSound8* DSound;
extern platform::DSCAPS DSoundCaps;
extern platform::IDirectSoundBuffer* DSoundPrimary;
extern platform::IDirectMusicLoader8* MusicLoader; // created, held, never released
extern MIDI_BANK* MidiBank;

// The window the device is bound to; SfxInit passes it to the device's
// cooperative level. Null until the application window sets it.
extern void* SfxWindowHandle;

void SfxInit();
void SfxShutdown();

// Returns for 0; any other result, success codes included, ends the
// program with "DSound Error: %s".
void DSoundCheck(platform::HRESULT result);
