#include "audio/Sfx.h"

#include "audio/AudioStream.h"
#include "audio/ChannelController.h"
#include "audio/MidiBank.h"
#include "core/Memory.h"

#include <cstring>

using namespace platform;

IDirectSound8* DSound = nullptr;
DSCAPS DSoundCaps = {};
IDirectSoundBuffer* DSoundPrimary = nullptr;
IDirectMusicLoader8* MusicLoader = nullptr;
MIDI_BANK* MidiBank = nullptr;
void* SfxWindowHandle = nullptr;

namespace {

struct DSOUND_ERROR {
    uint32_t code;
    const char* text;
};

// Searched in this order; the first row with the code names the error.
const DSOUND_ERROR DSoundErrors[] = {
    {0x0878000A, "The call succeeded, but we had to substitute the 3D algorithm"},
    {0x80070005, "Access is denied"},
    {0x887800B4, "Tried to create a DSBCAPS_CTRLFX buffer shorter than DSBSIZE_FX_MIN milliseconds"},
    {0x887800BE, "Attempt to use DirectSound 8 functionality on an older DirectSound object"},
    {0x887800C8, "A circular loop of send effects was detected"},
    {0x887800D2, "The GUID specified in an audiopath file does not match a valid MIXIN buffer"},
    {0x88781161, "The object requested was not found (numerically equal to DMUS_E_NOT_FOUND)"},
    {0x00000000, "The function completed successfully"},
    {0x8878000A, "The call failed because resources (such as a priority level) were already being used by another caller"},
    {0x8878001E, "The control (vol, pan, etc.) requested by the caller is not available"},
    {0x80070057, "An invalid parameter was passed to the returning function"},
    {0x88780032, "This call is not valid for the current state of this object"},
    {0x80004005, "An undetermined error occurred inside the DirectSound subsystem"},
    {0x88780046, "The caller does not have the priority level required for the function to succeed"},
    {0x8007000E, "Not enough free memory is available to complete the operation"},
    {0x88780064, "The specified WAVE format is not supported"},
    {0x80004001, "The function called is not supported at this time"},
    {0x88780078, "No sound driver is available for use"},
    {0x88780082, "This object is already initialized"},
    {0x80040110, "This object does not support aggregation"},
    {0x88780096, "The buffer memory has been lost, and must be restored"},
    {0x887800A0, "Another app has a higher priority level, preventing this call from succeeding"},
    {0x887800AA, "This object has not been initialized"},
    {0x80004002, "The requested COM interface is not available"},
};

const char* SpeakerText(uint32_t config)
{
    switch (config & 0xFF) {
    case DSSPEAKER_5POINT1: return "5.1\n";
    case DSSPEAKER_7POINT1: return "7.1\n";
    case DSSPEAKER_SURROUND: return "Surround\n";
    case DSSPEAKER_STEREO: return "Stereo\n";
    case DSSPEAKER_QUAD: return "Quad\n";
    case DSSPEAKER_HEADPHONE: return "Headphone\n";
    case DSSPEAKER_MONO: return "Mono\n";
    default: return "SfxInit, Undetermined speaker setup";
    }
}

} // namespace

void DSoundCheck(HRESULT result)
{
    if (result == DS_OK) return;
    for (const DSOUND_ERROR& row : DSoundErrors)
        if (uint32_t(result) == row.code) FatalError("DSound Error: %s", row.text);
    FatalError("DSound Error: Undetermined error encountered");
}

void SfxInit()
{
    DSoundCheck(DirectSoundCreate8(nullptr, &DSound, nullptr));
    DSoundCheck(DSound->SetCooperativeLevel(SfxWindowHandle, DSSCL_EXCLUSIVE));

    std::memset(&DSoundCaps, 0, sizeof(DSoundCaps));
    DSoundCaps.dwSize = DSCAPS_SIZE;
    DSoundCheck(DSound->GetCaps(&DSoundCaps));

    uint32_t speakers = 0;
    DSoundCheck(DSound->GetSpeakerConfig(&speakers));

    // MIDI_BANK::Init: the music loader is created and held, nothing more.
    void* loader = nullptr;
    if (CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                         &loader) < 0)
        FatalError("MIDI_BANK::Init - Unable to create music loader");
    MusicLoader = static_cast<IDirectMusicLoader8*>(loader);

    Log("%s", SpeakerText(speakers));

    DSBUFFERDESC primary = {};
    primary.dwSize = DSBUFFERDESC_SIZE;
    primary.dwFlags = DSBCAPS_PRIMARYBUFFER;
    DSoundCheck(DSound->CreateSoundBuffer(&primary, &DSoundPrimary, nullptr));

    MidiBank = new MIDI_BANK;
    // A shut-down only asks the stream thread to end; a start after it waits
    // until it has, or the thread would be found still running.
    if (AudioStream.StopRequested()) AudioStream.Stop(true);
    AudioStream.Start(2);
    ChannelController.Init(8);
}

void SfxShutdown()
{
    ChannelController.Reset();
    AudioStream.Stop(false);
    AudioStream.Empty();

    delete MidiBank;
    MidiBank = nullptr;
    if (DSoundPrimary) {
        DSoundPrimary->Release();
        DSoundPrimary = nullptr;
    }
    if (DSound) {
        DSound->Release();
        DSound = nullptr;
    }
}
