#pragma once
// The physics settings: the "Physics" section of the shared settings file,
// which turns the coarse friction and bounce grades (0..6) of surface
// materials into numbers for the contacts. Engine start-up creates it and
// engine shut-down deletes it, so the section is written back at every
// exit, a fatal one included.
#include "core/Config.h"

class CONFIG_PHYSICS : public CONFIG {
public:
    static constexpr int GRADES = 7;

    // Loads the section at once.
    explicit CONFIG_PHYSICS(const char* sectionName);
    // Writes the section back.
    ~CONFIG_PHYSICS() override;

    // Grades 0 and 6 are fixed (no friction and no bounce; infinite friction
    // and full bounce); grades 1 to 5 come from the ten keys.
    void Load() override;
    // The ten keys only, the bounce keys first.
    void Save() override;

    float friction[GRADES] = {};    // mu by grade
    float restitution[GRADES] = {}; // bounce by grade
};

// Set by the engine start-up, null outside its start-up and shut-down.
extern CONFIG_PHYSICS* ConfigPhysics;
// The name the physics world reads it by.
inline CONFIG_PHYSICS*& PhysicsConfig = ConfigPhysics;
