#pragma once
// Pickups: spinning tokens the ball collects by touching them (cash, the
// career specials, time, power, speed, physics effects, weapons). Each is a
// static sphere trigger that reports contacts but never pushes the ball. A
// collected pickup rises, spins and fades for a second; a weapon comes back
// ten seconds after it was taken. Pickups come from level objects named after
// their kind, or are placed at a position (the career specials) with an
// instance of their own.
#include "core/Containers.h"
#include "core/Vector.h"

#include <cstdint>

class ENTITY_BANK;
class INSTANCE;
class PLAYER;

enum PICKUP_KIND : int32_t {
    PICKUP_CASH = 0,
    PICKUP_SPECIAL = 1,
    PICKUP_TIME = 2,
    PICKUP_POWER = 3,
    PICKUP_SPEED = 4,
    PICKUP_PHYSICS = 5,
    PICKUP_WEAPON = 6,
    PICKUP_KINDS = 7,
};
// Each kind's model in the pickups' bank (physics pickups wear the time
// model).
constexpr const char* PICKUP_MODELS[PICKUP_KINDS] = {"Cash02", "Special02", "Time02",  "Power02",
                                                     "Speed02", "Time02",   "Weapon02"};
constexpr int PICKUP_KIND_SPECIAL = PICKUP_SPECIAL;

enum PICKUP_STATE : int32_t {
    PICKUP_WAITING = 0,
    PICKUP_COLLECTED = 1,
    PICKUP_GONE = 2,
};

// A collected pickup fades for this long; a weapon returns after the second.
constexpr float PICKUP_FADE_TIME = 1.0f;
constexpr float PICKUP_WEAPON_RETURN = 10.0f;

class PICKUP {
public:
    // Waiting again at its start pose, opaque, its animation from the start.
    void Reset();
    // Fading after collection; a weapon comes back after its wait.
    void Update(float dt);
    // Taken by player: the kind's effect on the player and its messages.
    void Collect(PLAYER* player);

    int32_t kind = PICKUP_CASH;
    int32_t state = PICKUP_GONE;
    INSTANCE* instance = nullptr;
    VECTOR startPosition = {0, 0, 0, 1};
    VECTOR startRotation = {0, 0, 0, 0};
    int32_t specialIndex = 0;
    float timer = 0.0f;
};

class PICKUP_LIST {
public:
    PICKUP_LIST();
    ~PICKUP_LIST() { Free(); }
    PICKUP_LIST(const PICKUP_LIST&) = delete;
    PICKUP_LIST& operator=(const PICKUP_LIST&) = delete;

    // A pickup from a level object named after its kind; a name ending
    // "_x" makes it a pickup in level x only. The level then gives the
    // instance its physics object.
    void Add(INSTANCE* instance);
    // A pickup with an instance of its own, in the physics world at once.
    void AddAt(int kind, const VECTOR& position, const VECTOR& rotation, int specialIndex);
    // The last pickup with an instance of its own and its physics object
    // gone; false when there is none.
    bool RemoveLast();
    // The waiting pickup of that instance, null for none.
    PICKUP* Find(const INSTANCE* instance) const;
    // Every pickup waiting again, except the specials already taken.
    void Reset();
    void Update(float dt);
    // The pickups with instances of their own (the scene draws the others).
    void Draw();
    void Free();
    int Count() const { return pickups.count; }
    PICKUP& operator[](int i) const { return *pickups[i]; }

    // The bank of the pickups' models ("Game\\Pickups.3df"); the level sets it.
    const ENTITY_BANK* models = nullptr;
    // The level being played, 0 for a: objects named for another level are
    // no pickups.
    int level = 0;

private:
    // The kind's model as the instance's only level of detail, and the root
    // entity made a static sphere that makes no contact joint.
    void Dress(INSTANCE* instance, int kind) const;

    ARRAY<PICKUP*> pickups;
    ARRAY<INSTANCE*> owned;
};

// The kind of a pickup object's name, -1 for none.
int PickupKind(const char* name);
