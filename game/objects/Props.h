#pragma once
// The level's props: the movable sphere and box objects the ball knocks
// about. Each sounds on impact (its own sound by model name, at most once
// per half second), remembers the player who hit it last and rewards that
// player with a crash stunt once it has been knocked far enough; a sphere
// rolls to a stop, and a prop hit harder than the break-up speed bursts and
// leaves play until the level restarts.
#include "core/Containers.h"
#include "core/Vector.h"

#include <cstdint>

class INSTANCE;
class PHYSICS_OBJECT;
struct PHYSICS_CONTACT;

// The game samples of the props' sounds start here.
constexpr int PROP_SOUND_BASE = 21;
constexpr float PROP_SOUND_COOLDOWN = 0.5f;
// The distance a knocked prop travels before its crash stunt.
constexpr float PROP_CRASH_DISTANCE = 5.0f;
// 200 km/h in units per second: faster than this a prop breaks up.
constexpr float PROP_BREAK_SPEED = 55.555557f;
constexpr int PROP_NO_PLAYER = -1;

class LEVEL_PROP {
public:
    void Init(INSTANCE* prop);
    // Back to its start pose, asleep, with no player.
    void Reset();
    void Update(float dt);
    // A contact on this prop, inside the physics step.
    void ImpactHandler(PHYSICS_CONTACT* contact);
    bool IsSphere() const;

    uint8_t moving = 0;
    int32_t sound = -1;
    float cooldown = 0.0f;
    INSTANCE* instance = nullptr;
    VECTOR startPosition = {0, 0, 0, 1};
    VECTOR startRotation = {0, 0, 0, 0};
    VECTOR previousPosition = {0, 0, 0, 1};
    float distance = 0.0f;
    int32_t lastPlayer = PROP_NO_PLAYER;

private:
    void BreakUp(PHYSICS_OBJECT& object, const VECTOR& position);
};

class LEVEL_PROP_LIST {
public:
    LEVEL_PROP_LIST();
    void Add(INSTANCE* instance);
    // Every prop back to its start, then the world settles for 50 frames.
    void Reset();
    void Update(float dt);
    void Draw() {}
    // The contact of the prop whose instance is self; nothing for none.
    void ImpactHandler(INSTANCE* self, int part, PHYSICS_CONTACT* contact);
    void Free() { props.Clear(); }
    int Count() const { return props.count; }
    LEVEL_PROP& operator[](int i) const { return *props[i]; }

private:
    ARRAY<LEVEL_PROP*> props;
};
