#pragma once
// The level's fans: invisible wind zones that push the ball ("BLOW_s_L") or
// pull it back ("SUCK_s_L"). A zone is a cylinder along the object's own z
// axis, L long, as wide as the fan radius setting; its force is the same
// everywhere inside. One looping fan sound plays while the ball is near a
// fan's axis, louder the nearer it is.
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Vector.h"

class INSTANCE;

// The fan sound's zone, whatever the fan's own size: 250 units along the
// axis, 50 units around it.
constexpr float FAN_SOUND_LENGTH = 250.0f;
constexpr float FAN_SOUND_RADIUS_SQUARED = 2500.0f;
constexpr int FAN_NO_CHANNEL = -1;

class FAN {
public:
    // Hides the fan, takes its strength and length from its name and its
    // placement from its root node.
    void Init(INSTANCE* fan);
    // The force at point: the fan's inside its zone, else zero.
    VECTOR GetForce(const VECTOR& point) const;
    // The squared distance from the axis inside the sound zone, else -1.
    float GetSoundDistance(const VECTOR& point) const;

    INSTANCE* instance = nullptr;
    MATRIX inverseWorld;
    float length = 0.0f;
    VECTOR farPoint = {0, 0, 0, 1};
    VECTOR force = {0, 0, 0, 1};
    float radius = 0.0f; // the fan radius setting when the fan was made

private:
    VECTOR Local(const VECTOR& point) const;
};

class FAN_LIST {
public:
    FAN_LIST();
    // A fan for an instance whose root entity is named "SUCK…" or "BLOW…"
    // (any case); null for any other.
    FAN* Add(INSTANCE* instance);
    // The summed force of every fan at point, and the fan sound's upkeep.
    VECTOR GetForce(const VECTOR& point);
    // Every fan gone and the fan sound stopped.
    void Free();
    void Reset() {}
    int Count() const { return fans.count; }
    const FAN& operator[](int i) const { return *fans[i]; }

    int32_t soundChannel = FAN_NO_CHANNEL;

private:
    ARRAY<FAN*> fans;
};
