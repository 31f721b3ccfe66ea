#pragma once
// The level's pickups: the instances the level gives them and the career
// specials placed without an instance.
#include "core/Containers.h"
#include "core/Vector.h"
#include "game/objects/LevelObjectList.h"

#include <cstdint>

constexpr int PICKUP_KIND_SPECIAL = 1;

class PICKUP_LIST : public LEVEL_OBJECT_LIST {
public:
    struct PLACED {
        int32_t kind;
        VECTOR position;
        VECTOR rotation;
        int32_t index;
    };
    // A pickup with no instance of the level: the career specials.
    void AddAt(int kind, const VECTOR& position, const VECTOR& rotation, int index)
    {
        placed.Push(PLACED{kind, position, rotation, index});
    }
    void Free()
    {
        LEVEL_OBJECT_LIST::Free();
        placed.count = 0;
    }
    STRUCT_ARRAY<PLACED> placed;
};
