#pragma once
// The level's teleports.
#include "game/objects/LevelObjectList.h"

class TELEPORT_LIST : public LEVEL_OBJECT_LIST {
public:
    void Start() {}
};
