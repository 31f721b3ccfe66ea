/*
 * Loads the settings of every level and bowling lane into one flat array of records, and looks up
 * impact sounds by model name. For each record, Load builds the section name, selects that section
 * and runs the shared key list over the record. Shorter objective times for the further ball
 * classes are then derived from the configured ones. The getters turn theme and level, or a lane,
 * into an index in that array.
 */
#include "game/settings/LevelConfig.h"

#include "core/Memory.h"

#include <cstdio>

LEVEL_CONFIG* LevelConfig = nullptr;
SFX_CONFIG* SfxConfig = nullptr;

void VisitLevelRecord(LEVEL_RECORD& r, SETTINGS_VISITOR& v)
{
    v.Float("CameraPullBackHeight", r.cameraPullBackHeight, 500.0f);
    v.Float("ObjectLimitHeight", r.objectLimitHeight, -100.0f);
    v.Float("ObjectiveTime1", r.objectiveTime[0], 60.0f);
    v.Float("ObjectiveTime2", r.objectiveTime[1], 120.0f);
    v.Float("ObjectiveTime3", r.objectiveTime[2], 180.0f);
    v.Int("ObjectiveManna", r.objectiveManna, 3580);
    v.Bool("FogOn", r.fogOn, false);
    v.Float("FogNear", r.fogNear, 500.0f);
    v.Float("FogFar", r.fogFar, 800.0f);
    // The default is white: 255 * 65536 + 255 * 256 + 255 = 16777215.
    v.Int("FogColour", r.fogColour, 16777215);
    v.Bool("FogAffectSky", r.fogAffectSky, true);
    v.Float("Gravity", r.gravity, 24.0f);
    v.Bool("WaterOn", r.waterOn, false);
    v.Float("WaterYpos", r.waterYpos, 0.0f);
    v.Float("WaterColourR", r.waterColour[0], 0.1f);
    v.Float("WaterColourG", r.waterColour[1], 0.5f);
    v.Float("WaterColourB", r.waterColour[2], 0.6f);
    v.Float("HighlightColourR", r.highlightColour[0], 0.5f);
    v.Float("HighlightColourG", r.highlightColour[1], 0.5f);
    v.Float("HighlightColourB", r.highlightColour[2], 0.5f);
    v.Int("HighlightType", r.highlightType, 1);
    v.Float("WaterStrength", r.waterStrength, 2.0f);
    v.Float("WaterFalloff", r.waterFalloff, 1.0f);
    v.Float("WaterScale", r.waterScale, 0.35f);
    v.Bool("WaterSmooth", r.waterSmooth, false);
    v.Float("AnimSpeed", r.animSpeed, 1.5f);
    v.Bool("GlowOn", r.glowOn, true);
    v.Float("GlowIntensity", r.glowIntensity, 0.7f);
    v.Float("GlowBrightness", r.glowBrightness, 0.4f);
    v.Float("AfterGlow", r.afterGlow, 0.2f);
    v.Float("GlowThreshold", r.glowThreshold, 0.8f);
    v.Int("AmbientRed", r.ambientRed, 50);
    v.Int("AmbientGreen", r.ambientGreen, 50);
    v.Int("AmbientBlue", r.ambientBlue, 40);
    v.Float("XSensitivity", r.xSensitivity, 4.0f);
    v.Float("ZSensitivity", r.zSensitivity, 1.7f);
    v.Bool("BalanceSkateboar", r.balanceSkateboard, false);
    v.Float("XBalanceSensitivity", r.xBalanceSensitivity, 6.0f);
    v.Float("ZBalanceSensitivity", r.zBalanceSensitivity, 6.0f);
}

void LevelSectionName(int record, char* buffer)
{
    // Record 13 gives 13 / 6 + 1 = 3 and 13 % 6 = 1, so "Theme03b"; record 66 gives "Theme11a" and
    // 77 "Theme11l".
    if (record >= BOWLING_FIRST_RECORD)
        std::snprintf(buffer, 16, "Theme11%c", 'a' + (record - BOWLING_FIRST_RECORD) % BOWLING_LANES);
    else
        std::snprintf(buffer, 16, "Theme%02d%c", record / LEVELS_PER_THEME % 100 + 1,
                      'a' + record % LEVELS_PER_THEME);
}

LEVEL_CONFIG::LEVEL_CONFIG(const char* sectionName, const char* file) : GAME_SETTINGS_CONFIG(sectionName, file)
{
    Load();
}

void LEVEL_CONFIG::Load()
{
    READER reader(*this);
    char name[16];
    for (int r = 0; r < THEME_LEVEL_RECORDS; ++r) {
        LevelSectionName(r, name);
        // VisitLevelRecord selects no section itself, so this must come first or the record would
        // be filled from the previous level's section.
        SetSection(name);
        VisitLevelRecord(records[r], reader);
    }
    // Each class below the first has a tenth less time per class.
    for (int r = 0; r < THEME_LEVEL_RECORDS; ++r)
        for (int c = 0; c < OBJECTIVE_CLASSES; ++c)
            for (int k = 0; k < OBJECTIVE_TIMES; ++k) {
                // A configured 60 seconds becomes 60, 54 and 48 for classes 0, 1 and 2. The
                // configured value itself stays unchanged, as TimeLimit reads it.
                const float time = records[r].objectiveTime[k];
                records[r].objectiveTimes[c][k] = time - time / 100.0f * float(10 * c);
            }
    for (int r = BOWLING_FIRST_RECORD; r < LEVEL_RECORDS; ++r) {
        LevelSectionName(r, name);
        SetSection(name);
        VisitLevelRecord(records[r], reader);
    }
}

const LEVEL_RECORD* LEVEL_CONFIG::GetLevel(int theme, int level) const
{
    // Both indexes are checked on their own, since theme 0 with level 7 would otherwise land on
    // record 7, which is theme 1, level 1.
    if (theme < 0 || theme >= LEVEL_THEMES || level < 0 || level >= LEVELS_PER_THEME) return nullptr;
    return &records[theme * LEVELS_PER_THEME + level];
}

const LEVEL_RECORD* LEVEL_CONFIG::GetBowlingLane(int lane) const
{
    if (lane < 0 || lane >= BOWLING_LANES) return nullptr;
    return &records[BOWLING_FIRST_RECORD + lane];
}

void VisitSfxSettings(int32_t& defaultSound, SETTINGS_VISITOR& v)
{
    v.Section("SFX");
    v.Int("Default", defaultSound, 4);
}

SFX_CONFIG::SFX_CONFIG(const char* sectionName, const char* file) : GAME_SETTINGS_CONFIG(sectionName, file)
{
    READER reader(*this);
    // Called directly because Load is empty in this class; it also selects "SFX" ahead of the
    // lookups in ReadSound.
    VisitSfxSettings(defaultSound, reader);
}

int32_t SFX_CONFIG::ReadSound(const char* modelName, int32_t sampleCount)
{
    int32_t sound = 0;
    // A model without a key gets defaultSound, which is range-checked like a configured number:
    // with a default of 4 and 3 samples the result is -1.
    ReadInt(modelName, sound, defaultSound);
    if (sound >= 0 && sound < sampleCount) return sound;
    Log("SFX: sound %d of \"%s\" is not in the sample bank of %d\n", sound, modelName, sampleCount);
    if (defaultSound >= 0 && defaultSound < sampleCount) return defaultSound;
    return -1;
}
