#pragma once
// The level's loose props: the sphere and box instances the physics moves.
#include "game/objects/ContactCounter.h"
#include "game/objects/LevelObjectList.h"

class LEVEL_PROP_LIST : public LEVEL_OBJECT_LIST, public CONTACT_COUNTER {};
