#pragma once
// The levels' settings: per level the objective times, fog, gravity, water,
// glow, ambient light, camera and steering values, one "Theme%02d%c"
// section each in the main settings file; the bowling lanes are
// "Theme11a" to "Theme11l".
#include "game/settings/SettingsKeys.h"

#include <cstdint>

constexpr int LEVELS_PER_THEME = 6;
constexpr int LEVEL_THEMES = 10;            // "Theme01" to "Theme10"
constexpr int THEME_LEVEL_RECORDS = 60;     // records of themes 0..9, theme * 6 + level
constexpr int BOWLING_LANES = 12;           // "Theme11a" to "Theme11l"
constexpr int BOWLING_FIRST_RECORD = 66;    // lane n uses record 66 + n
constexpr int LEVEL_RECORDS = 78;           // 60..65 are never loaded
constexpr int OBJECTIVE_CLASSES = 3;        // ball classes with objective times
constexpr int OBJECTIVE_TIMES = 3;          // gold, silver, bronze

struct LEVEL_RECORD {
    float cameraPullBackHeight = 0.0f;
    float objectLimitHeight = 0.0f;
    float objectiveTime[OBJECTIVE_TIMES] = {}; // as configured, seconds
    int32_t objectiveManna = 0;
    bool fogOn = false;
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    int32_t fogColour = 0; // red * 65536 + green * 256 + blue
    bool fogAffectSky = false;
    float gravity = 0.0f;
    bool waterOn = false;
    float waterYpos = 0.0f;
    float waterColour[3] = {};     // r, g, b
    float highlightColour[3] = {}; // r, g, b
    int32_t highlightType = 0;
    float waterStrength = 0.0f;
    float waterFalloff = 0.0f;
    float waterScale = 0.0f;
    bool waterSmooth = false;
    float animSpeed = 0.0f;
    bool glowOn = false;
    float glowIntensity = 0.0f;
    float glowBrightness = 0.0f;
    float afterGlow = 0.0f;
    float glowThreshold = 0.0f;
    int32_t ambientRed = 0; // 0..255
    int32_t ambientGreen = 0;
    int32_t ambientBlue = 0;
    float xSensitivity = 0.0f;
    float zSensitivity = 0.0f;
    bool balanceSkateboard = false;
    float xBalanceSensitivity = 0.0f;
    float zBalanceSensitivity = 0.0f;

    // [ball class][k]: 100 %, 90 % and 80 % of the configured times for
    // classes 0, 1 and 2. Derived for records 0..59 only.
    float objectiveTimes[OBJECTIVE_CLASSES][OBJECTIVE_TIMES] = {};

    // A run against the clock ends at the last objective time: the
    // countdown shown, its sounds and the time-out all count to it.
    float TimeLimit() const { return objectiveTime[OBJECTIVE_TIMES - 1]; }
};

// The 39 keys of one level record, in file order.
void VisitLevelRecord(LEVEL_RECORD& record, SETTINGS_VISITOR& visitor);
// "Theme%02d%c" of a record: theme record / 6 + 1, letter 'a' + record % 6;
// the bowling lanes are "Theme11%c". buffer holds 16 characters.
void LevelSectionName(int record, char* buffer);

class LEVEL_CONFIG : public GAME_SETTINGS_CONFIG {
public:
    // The game passes "Level", a section that is never read: Load names each
    // level's section as it goes. Loads at once.
    LEVEL_CONFIG(const char* section, const char* file);
    void Load() override;
    void Save() override {}

    // The record of theme * 6 + level; null outside 0..59.
    const LEVEL_RECORD* GetLevel(int theme, int level) const;
    // The record of a bowling lane; null outside 0..11.
    const LEVEL_RECORD* GetBowlingLane(int lane) const;

    LEVEL_RECORD records[LEVEL_RECORDS];
};

extern LEVEL_CONFIG* LevelConfig;

// The impact sound of every movable prop: section "SFX" of the main
// settings file, one key per prop model name, "Default" for the rest.
class SFX_CONFIG : public GAME_SETTINGS_CONFIG {
public:
    // Reads "Default" at once.
    SFX_CONFIG(const char* section, const char* file);
    void Load() override {}
    void Save() override {}

    // The sound number under the model's name, else defaultSound. A number
    // outside 0..sampleCount - 1 would index past the game's sample bank:
    // it is logged and the default taken instead, and -1 (no sound) comes
    // back when the default is outside too.
    int32_t ReadSound(const char* modelName, int32_t sampleCount);

    int32_t defaultSound = 0;
};

void VisitSfxSettings(int32_t& defaultSound, SETTINGS_VISITOR& visitor);

extern SFX_CONFIG* SfxConfig;
