#include "physics/ConfigPhysics.h"

#include <cfloat>

CONFIG_PHYSICS* ConfigPhysics = nullptr;

namespace {

struct GRADE_KEYS {
    const char* friction;
    float frictionDefault;
    const char* restitution;
    float restitutionDefault;
};

// Grades 1 to 5.
constexpr GRADE_KEYS Keys[5] = {
    {"COF_Low", 0.2f, "COR_Low", 0.166666f},
    {"COF_MedLow", 0.4f, "COR_MedLow", 0.333333f},
    {"COF_Med", 0.6f, "COR_Med", 0.5f},
    {"COF_MedHigh", 0.8f, "COR_MedHigh", 0.666666f},
    {"COF_High", 1.0f, "COR_High", 0.833333f},
};

} // namespace

CONFIG_PHYSICS::CONFIG_PHYSICS(const char* sectionName) : CONFIG(sectionName, nullptr)
{
    CONFIG_PHYSICS::Load();
}

CONFIG_PHYSICS::~CONFIG_PHYSICS()
{
    CONFIG_PHYSICS::Save();
}

void CONFIG_PHYSICS::Load()
{
    SETTINGS_BATCH batch;
    friction[0] = 0.0f;
    restitution[0] = 0.0f;
    // The largest float, not an infinity: the contacts take it as ODE's
    // "no slip" friction all the same.
    friction[6] = FLT_MAX;
    restitution[6] = 1.0f;
    for (int grade = 1; grade <= 5; ++grade) {
        const GRADE_KEYS& key = Keys[grade - 1];
        ReadFloat(key.friction, friction[grade], key.frictionDefault, 0.0f, SETTINGS_FLOAT_LIMIT);
        ReadFloat(key.restitution, restitution[grade], key.restitutionDefault, 0.0f, 1.0f);
    }
}

void CONFIG_PHYSICS::Save()
{
    SETTINGS_BATCH batch;
    for (int grade = 1; grade <= 5; ++grade) WriteFloat(Keys[grade - 1].restitution, restitution[grade]);
    for (int grade = 1; grade <= 5; ++grade) WriteFloat(Keys[grade - 1].friction, friction[grade]);
}
