#pragma once
// What a stand-in for a not-yet-built contact owner does with the contacts
// the physics world hands it: counts them, so the routing can be checked.
#include <cstdint>

class INSTANCE;
struct PHYSICS_CONTACT;

class CONTACT_COUNTER {
public:
    void ImpactHandler(INSTANCE*, int, PHYSICS_CONTACT*) { ++impacts; }
    int32_t impacts = 0;
};
