#pragma once
// The level's fans: the sucking and the blowing ones.
#include "game/objects/LevelObjectList.h"

class FAN_LIST : public LEVEL_OBJECT_LIST {};
