#pragma once
// The physics settings: the "Physics" section of the shared settings file,
// which turns the coarse friction and bounce grades (0..6) of surface
// materials into numbers for the contacts. Engine start-up creates it and
// engine shut-down deletes it, so the section is written back at every
// exit, a fatal one included.
//
// The class is complete in this header: the engine start-up that owns it
// lives in the rendering library, below physics in the link order, and the
// settings are the one thing it needs from here.
#include "core/Config.h"

#include <cfloat>

class CONFIG_PHYSICS : public CONFIG {
public:
    static constexpr int GRADES = 7;

    // Loads the section at once.
    explicit CONFIG_PHYSICS(const char* sectionName) : CONFIG(sectionName, nullptr) { CONFIG_PHYSICS::Load(); }
    // Writes the section back.
    ~CONFIG_PHYSICS() override { CONFIG_PHYSICS::Save(); }

    // Grades 0 and 6 are fixed (no friction and no bounce; infinite friction
    // and full bounce); grades 1 to 5 come from the ten keys.
    void Load() override
    {
        friction[0] = 0.0f;
        restitution[0] = 0.0f;
        friction[6] = FLT_MAX;
        restitution[6] = 1.0f;
        for (int grade = 1; grade <= 5; ++grade) {
            const KEY& key = Keys[grade - 1];
            ReadFloat(key.friction, friction[grade], key.frictionDefault);
            ReadFloat(key.restitution, restitution[grade], key.restitutionDefault);
        }
    }

    // The ten keys only, the bounce keys first.
    void Save() override
    {
        for (int grade = 1; grade <= 5; ++grade) WriteFloat(Keys[grade - 1].restitution, restitution[grade]);
        for (int grade = 1; grade <= 5; ++grade) WriteFloat(Keys[grade - 1].friction, friction[grade]);
    }

    float friction[GRADES] = {};    // mu by grade
    float restitution[GRADES] = {}; // bounce by grade

private:
    struct KEY {
        const char* friction;
        float frictionDefault;
        const char* restitution;
        float restitutionDefault;
    };
    static constexpr KEY Keys[5] = {
        {"COF_Low", 0.2f, "COR_Low", 0.166666f},
        {"COF_MedLow", 0.4f, "COR_MedLow", 0.333333f},
        {"COF_Med", 0.6f, "COR_Med", 0.5f},
        {"COF_MedHigh", 0.8f, "COR_MedHigh", 0.666666f},
        {"COF_High", 1.0f, "COR_High", 0.833333f},
    };
};

// Null outside the engine's start-up and shut-down.
inline CONFIG_PHYSICS* ConfigPhysics = nullptr;
// The name the physics world reads it by.
inline CONFIG_PHYSICS*& PhysicsConfig = ConfigPhysics;
