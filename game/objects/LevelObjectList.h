#pragma once
// What every level-object list starts from. Until a kind's own behaviour is
// built its list only keeps what the level gave it (so the sorting of a
// level can be checked) and does nothing with it: nothing drawn, nothing
// scored.
#include "core/Containers.h"

class INSTANCE;

// The instances a list was given, in order.
class LEVEL_OBJECT_LIST {
public:
    void Add(INSTANCE* instance) { items.Push(instance); }
    void Free() { items.count = 0; }
    void Reset() {}
    void Update(float dt) { (void)dt; }
    void Draw() {}
    int Count() const { return items.count; }
    INSTANCE* operator[](int i) const { return items[i]; }

    STRUCT_ARRAY<INSTANCE*> items;
};
