#include "audio/ChannelController.h"

#include "core/Lifetime.h"

#include "audio/AudioStream.h"
#include "audio/Listener.h"
#include "audio/Sample.h"
#include "core/Memory.h"
#include "platform/Sound.h"

#include <cmath>

CHANNEL_CONTROLLER ChannelController LIFETIME_ENGINE_STORE;

// --- CHANNEL ---

CHANNEL::~CHANNEL()
{
    if (ownsSample) delete sample;
    ResetToIdle();
}

void CHANNEL::ResetToIdle()
{
    priority = 0;
    active = 0;
    age = 0.0f;
    volume = 1.0f;
    ownsSample = 0;
    sample = nullptr;
}

void CHANNEL::Play(SAMPLE* source, int loop, int newPriority)
{
    if (active) FatalError("CHANNEL::Play, Channel already playing");

    if (source->inUse) {
        sample = source->type == 1 ? new STREAMED_SAMPLE(*static_cast<STREAMED_SAMPLE*>(source))
                                   : new SAMPLE(*source);
        ownsSample = 1;
    } else {
        sample = source;
        sample->inUse = 1;
        ownsSample = 0;
    }
    sample->loop = loop != 0;
    age = 0.0f;
    priority = newPriority;
    active = 1;

    // A streamed replay first waits for the fills still queued from its last
    // play; that wait must come before the mixer is held, as each fill takes
    // the mixer to write its half.
    if (sample->type == 1)
        AudioStream.WaitUntilDone(static_cast<STREAMED_SAMPLE*>(sample), 1);

    // The buffer starts before its volume is set: hold the mixer so that no
    // block is mixed at whatever volume the buffer had before.
    platform::SOUND_MIXER_LOCK hold;
    sample->Play();
    sample->SetFrequency(1.0f);
    sample->SetPan(0.0f);
    SetVolume(0.0f);
}

void CHANNEL::Stop()
{
    if (!active) return;
    active = 0;
    sample->Stop();
    if (ownsSample) {
        sample->Release();
        delete sample;
        ownsSample = 0;
    } else {
        sample->inUse = 0;
    }
    sample = nullptr;
}

void CHANNEL::SetVolume(float v)
{
    if (!(v > 0.0f)) v = 0.0f; // NaN too
    if (v > 1.0f) v = 1.0f;
    volume = v;
    sample->SetVolume(v);
}

void CHANNEL::Update(float step)
{
    if (!active) return;
    sample->Update();
    age += step;
    if (age >= CHANNEL_MIN_AGE && !sample->IsPlaying()) Stop();
}

// --- CHANNEL_CONTROLLER ---

CHANNEL_CONTROLLER::CHANNEL_CONTROLLER()
{
    std::snprintf(listeners.name, sizeof(listeners.name), "CHANNEL_CONTROLLER::ListenerList");
    std::snprintf(sounds.name, sizeof(sounds.name), "CHANNEL_CONTROLLER::Sound3DList");
    timer.Reset();
}

CHANNEL_CONTROLLER::~CHANNEL_CONTROLLER()
{
    // At process exit the device may be gone already; only the records go.
    listeners.Clear();
    for (int i = 0; i < sounds.count; ++i) sounds[i]->channel = -1;
    sounds.Clear();
}

void CHANNEL_CONTROLLER::Init(int n)
{
    if (n > CHANNEL_COUNT) FatalError("CHANNEL_CONTROLLER::Init, Too many 3D channels requested");
    firstPositioned = CHANNEL_COUNT - n;
    positionedCount = n;
    Reset();
    step = 0.0f;
    timer.Reset();
    if (n > 0) {
        sounds.Allocate(256);
        listeners.Allocate(2);
    }
}

void CHANNEL_CONTROLLER::Reset()
{
    StopAll();
    listeners.Clear();
    // Every channel is idle now; a sound's destructor has nothing to stop.
    for (int i = 0; i < sounds.count; ++i) sounds[i]->channel = -1;
    sounds.Clear();
}

void CHANNEL_CONTROLLER::Update()
{
    // A fill on the audio-stream thread cannot end the program there; its
    // error surfaces here, on the main thread.
    RaisePendingFatalError();

    float elapsed = timer.Step(true);
    step = elapsed < CHANNEL_STEP_CAP ? elapsed : CHANNEL_STEP_CAP; // NaN: the cap
    Update3D();
    for (CHANNEL& channel : channels) channel.Update(step);
}

int CHANNEL_CONTROLLER::Play(SAMPLE* sample, int loop, int priority)
{
    int victim = -1;
    for (int i = 0; i < firstPositioned; ++i) {
        if (!channels[i].active) {
            channels[i].Play(sample, loop, priority);
            return i;
        }
        if (victim == -1 && channels[i].priority < priority) victim = i;
    }
    if (victim == -1) return -1;
    channels[victim].Stop();
    channels[victim].Play(sample, loop, priority);
    return victim;
}

int CHANNEL_CONTROLLER::GetFreeChannelCount() const
{
    int free = 0;
    for (int i = 0; i < firstPositioned; ++i)
        if (!channels[i].active) ++free;
    return free;
}

bool CHANNEL_CONTROLLER::IsActive(int index) const
{
    return index >= 0 && index < CHANNEL_COUNT && channels[index].active;
}

CHANNEL* CHANNEL_CONTROLLER::Live(int index)
{
    if (index < 0 || index >= CHANNEL_COUNT || !channels[index].active) return nullptr;
    return &channels[index];
}

void CHANNEL_CONTROLLER::Stop(int index)
{
    if (CHANNEL* channel = Live(index)) channel->Stop();
}

void CHANNEL_CONTROLLER::SetVolume(int index, float volume)
{
    if (CHANNEL* channel = Live(index)) channel->SetVolume(volume);
}

void CHANNEL_CONTROLLER::SetFrequency(int index, float factor)
{
    if (CHANNEL* channel = Live(index)) channel->sample->SetFrequency(factor);
}

bool CHANNEL_CONTROLLER::Pause(int index)
{
    CHANNEL* channel = Live(index);
    return channel ? channel->sample->Pause() : true;
}

void CHANNEL_CONTROLLER::Resume(int index)
{
    if (CHANNEL* channel = Live(index)) channel->sample->Resume();
}

void CHANNEL_CONTROLLER::StopSample(SAMPLE* sample)
{
    for (CHANNEL& channel : channels) {
        if (channel.sample != sample) continue;
        channel.Stop();
        channel.ResetToIdle();
    }
}

void CHANNEL_CONTROLLER::StopAll()
{
    for (CHANNEL& channel : channels) {
        channel.Stop();
        channel.ResetToIdle();
    }
}
