#include "audio/Listener.h"

#include "audio/ChannelController.h"
#include "audio/Sample.h"
#include "audio/SampleBank.h"
#include "core/Memory.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// --- LISTENER ---

LISTENER::LISTENER()
{
    worldToListener.Identity();
}

void LISTENER::SetPosRot(const VECTOR& p, const VECTOR& r)
{
    placement.kind = TRANSFORM::KIND_VECTORS;
    placement.vectors.Set(p, r, VECTOR(1, 1, 1));
}

void LISTENER::SetTransform(const TRANSFORM& transform)
{
    placement.Copy(transform);
}

void LISTENER::Update()
{
    placement.GetInverse(worldToListener);
}

// --- SOUND3D ---

SOUND3D::SOUND3D(SAMPLE_BANK* b, int index, int l)
    : loop(uint8_t(l != 0)), sampleIndex(index), bank(b), position(0, 0, 0, 1)
{
}

SOUND3D::~SOUND3D()
{
    // A sound deleted by anyone but the controller's list must not stay in
    // that list; the list's own deletions clear the entry first.
    ARRAY<SOUND3D*>& list = ChannelController.sounds;
    for (int i = 0; i < list.count; ++i) {
        if (list[i] != this) continue;
        std::memmove(&list[i], &list[i + 1], size_t(list.count - i - 1) * sizeof(SOUND3D*));
        --list.count;
        break;
    }
    if (channel != -1) ChannelController.Stop(channel);
}

void SOUND3D::SetVolume(float v)
{
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    volume = v;
}

// --- The controller's listeners and positioned sounds ---

LISTENER* CHANNEL_CONTROLLER::AddListener()
{
    MemoryTracker.SetTag("ChannelController");
    return listeners.Add(new LISTENER);
}

void CHANNEL_CONTROLLER::RemoveListener(LISTENER* listener)
{
    for (int i = 0; i < listeners.count; ++i) {
        if (listeners[i] == listener) {
            listeners.DeleteRange(i, 1);
            return;
        }
    }
}

SOUND3D* CHANNEL_CONTROLLER::AddSound3D(SAMPLE_BANK* bank, int sampleIndex, int loop)
{
    MemoryTracker.SetTag("ChannelController");
    return sounds.Add(new SOUND3D(bank, sampleIndex, loop));
}

void CHANNEL_CONTROLLER::RemoveSound3D(SOUND3D* sound)
{
    for (int i = 0; i < sounds.count; ++i) {
        if (sounds[i] == sound) {
            sounds.DeleteRange(i, 1);
            return;
        }
    }
}

void CHANNEL_CONTROLLER::Update3D()
{
    for (int i = 0; i < listeners.count; ++i) listeners[i]->Update();

    // A positioned channel is free only when it is inactive and no sound
    // still holds its index: a one-shot whose sample ended keeps the index
    // until its turn in this pass, and handing the channel to an earlier
    // sound would let the stale holder steer or stop that sound.
    bool held[CHANNEL_COUNT] = {};
    for (int i = 0; i < sounds.count; ++i) {
        const int c = sounds[i]->channel;
        if (c >= 0 && c < CHANNEL_COUNT) held[c] = true;
    }

    for (int i = 0; i < sounds.count; ++i) {
        SOUND3D& sound = *sounds[i];

        float best = FLT_MAX;
        float pan = 0.0f;
        for (int l = 0; l < listeners.count; ++l) {
            VECTOR local;
            listeners[l]->worldToListener.Transform(local, sound.position);
            const float d = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
            if (d < best) {
                best = d;
                pan = d == 0.0f ? 0.0f : std::fmax(-1.0f, std::fmin(1.0f, local.x / d));
            }
        }

        if (best < sound.maxRange) {
            if (sound.channel == -1 && sound.sampleIndex != -1) {
                SAMPLE* sample = sound.bank ? sound.bank->Get(sound.sampleIndex) : nullptr;
                for (int c = firstPositioned; c < CHANNEL_COUNT && sample; ++c) {
                    if (channels[c].active || held[c]) continue;
                    channels[c].Play(sample, sound.loop, 2);
                    sound.channel = c;
                    held[c] = true;
                    break;
                }
            }
            if (sound.channel != -1) {
                CHANNEL& channel = channels[sound.channel];
                if (!channel.active) {
                    held[sound.channel] = false;
                    sound.channel = -1;
                } else {
                    channel.sample->SetPan(pan);
                    // Equal ranges divide by 0: +inf clamps to 1, and NaN
                    // (a silent source) to 0.
                    const float range = sound.maxRange - sound.minRange;
                    channel.SetVolume((sound.maxRange - best) * sound.volume / range);
                    channel.sample->SetFrequency(1.0f);
                }
            }
        } else {
            if (sound.channel != -1) {
                if (channels[sound.channel].active) channels[sound.channel].Stop();
                held[sound.channel] = false;
            }
            sound.channel = -1;
        }
    }

    for (int i = sounds.count - 1; i >= 0; --i)
        if (sounds[i]->channel == -1 && !sounds[i]->loop) sounds.DeleteRange(i, 1);
}
