#include "audio/MidiBank.h"

#include "audio/ChannelController.h"

MIDI_BANK::MIDI_BANK()
{
    bank.CreateBuffers();
    ready = 1;
}

MIDI_BANK::~MIDI_BANK()
{
    if (channel != -1) ChannelController.Stop(channel);
    bank.Unload();
    ready = 0;
}
