#pragma once
// What the level's objects need of the game they sit in: sounds, the player
// whose ball touched them, the stunt a knocked prop earns and the spark
// burst of a prop knocked out of play. The game installs its own host when
// it starts (play/); until then, and in tests that install none, a host that
// does nothing stands in.
#include "core/Vector.h"

class INSTANCE;

class OBJECT_HOST {
public:
    virtual ~OBJECT_HOST() = default;

    // A game sample on a plain channel: the channel, -1 when none played.
    virtual int PlaySound(int sample, float volume, bool loop) { (void)sample, (void)volume, (void)loop; return -1; }
    virtual void SetChannelVolume(int channel, float volume) { (void)channel, (void)volume; }
    virtual void StopChannel(int channel) { (void)channel; }
    // Whether a plain channel is free for a one-shot sound.
    virtual bool FreePlainChannel() const { return false; }
    // A game sample placed in the world at point.
    virtual void PlayPositionedSound(int sample, float volume, const VECTOR& point)
    {
        (void)sample, (void)volume, (void)point;
    }
    // How many samples the game's bank holds.
    virtual int SampleCount() const { return 0; }
    // The index of the player whose ball is instance, -1 for none.
    virtual int PlayerOfBall(const INSTANCE* instance) const { (void)instance; return -1; }
    // The player earns a crash stunt for knocking prop far enough.
    virtual void CrashStunt(int player, INSTANCE* prop) { (void)player, (void)prop; }
    // A particle effect (its number, as the particle manager numbers them).
    virtual void SpawnEffect(int effect, const VECTOR& position) { (void)effect, (void)position; }
    // The spark burst where something breaks up.
    virtual void SparkBurst(const VECTOR& position, float size) { (void)position, (void)size; }
};

// The host the objects talk to; never null.
OBJECT_HOST& ObjectHost();
// Installs host (null: the stand-in that does nothing again).
void SetObjectHost(OBJECT_HOST* host);
