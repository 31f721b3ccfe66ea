#pragma once
// Teleport destinations: hidden markers named "TELE…". The ball that touches
// a portal is carried to the destination the portal names, facing the way
// the marker faces.
#include "core/Containers.h"
#include "core/Vector.h"
#include "render/Entity.h"

class INSTANCE;
class PLAYER;

class TELEPORT {
public:
    // Puts player at the marker's position and rotation (with the player's
    // own code, game/player/PlayerObjects.cpp).
    void MovePlayer(PLAYER* player) const;

    char name[ENTITY_NAME_SIZE + 1] = {};
    VECTOR position = {0, 0, 0, 1};
    VECTOR rotation = {0, 0, 0, 0};
};

class TELEPORT_LIST {
public:
    TELEPORT_LIST();
    // A record of the marker's name, world position and rotation; the
    // marker is hidden.
    void Add(INSTANCE* instance);
    // The first record (in scene order) named name, whole and in any case;
    // null for a name that does not begin "TELE" or that matches nothing.
    TELEPORT* Find(const char* name) const;
    void Free() { records.Clear(); }
    void Start() {}
    int Count() const { return records.count; }
    const TELEPORT& operator[](int i) const { return *records[i]; }

private:
    ARRAY<TELEPORT*> records;
};
