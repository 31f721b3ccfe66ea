#pragma once
// The level's loose props: the sphere and box instances the physics moves.
#include "game/objects/ContactCounter.h"
#include "game/objects/LevelObjectList.h"

class LEVEL_PROP_LIST : public LEVEL_OBJECT_LIST, public CONTACT_COUNTER {};

// How far a prop has been knocked since a player last hit it (metres along
// the ground) and whether it still moves; a crash stunt reads it.
struct PROP_TRAVEL {
    float horizontal = 0;
    bool moving = false;
};
