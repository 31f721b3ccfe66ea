#include "game/settings/SettingsKeys.h"

#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"

#include <cstdio>

void GAME_SETTINGS_CONFIG::SetSection(const char* name)
{
    std::snprintf(section, sizeof section, "%s", name);
}

// A field starts at its default: the float reader leaves a field as it was
// when the file's text is not a number.
void GAME_SETTINGS_CONFIG::READER::Int(const char* key, int32_t& field, int32_t defaultValue)
{
    config.ReadInt(key, field, defaultValue);
}

void GAME_SETTINGS_CONFIG::READER::Bool(const char* key, bool& field, bool defaultValue)
{
    config.ReadBool(key, field, defaultValue);
}

void GAME_SETTINGS_CONFIG::READER::Float(const char* key, float& field, float defaultValue, float low, float high)
{
    field = defaultValue;
    config.ReadFloat(key, field, defaultValue, low, high);
}

void GAME_SETTINGS_CONFIG::READER::String(const char* key, char* field, const char* defaultText)
{
    config.ReadString(key, field, defaultText);
}

void SETTINGS_DEFAULTS::Section(const char* name)
{
    current = name;
}

void SETTINGS_DEFAULTS::Add(const char* key, std::string value)
{
    SETTINGS_SECTION* target = nullptr;
    for (SETTINGS_SECTION& section : sections)
        if (section.name == current) target = &section;
    if (!target) target = &sections.emplace_back(SETTINGS_SECTION{current, {}});
    target->keys.emplace_back(key, std::move(value));
}

void SETTINGS_DEFAULTS::Int(const char* key, int32_t& field, int32_t defaultValue)
{
    field = defaultValue;
    Add(key, std::to_string(defaultValue));
}

void SETTINGS_DEFAULTS::Bool(const char* key, bool& field, bool defaultValue)
{
    field = defaultValue;
    Add(key, defaultValue ? "1" : "0");
}

void SETTINGS_DEFAULTS::Float(const char* key, float& field, float defaultValue, float, float)
{
    field = defaultValue;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(defaultValue));
    Add(key, text);
}

void SETTINGS_DEFAULTS::String(const char* key, char* field, const char* defaultText)
{
    std::snprintf(field, 256, "%s", defaultText);
    Add(key, defaultText);
}

std::vector<SETTINGS_SECTION> DefaultGameSettingsSections()
{
    SETTINGS_DEFAULTS defaults;
    int32_t defaultSound = 0;
    VisitSfxSettings(defaultSound, defaults);
    GAME_SETTINGS settings;
    VisitGameSettings(settings, defaults);
    LEVEL_RECORD record;
    char name[16];
    for (int r = 0; r < LEVEL_RECORDS; ++r) {
        if (r >= THEME_LEVEL_RECORDS && r < BOWLING_FIRST_RECORD) continue;
        LevelSectionName(r, name);
        defaults.Section(name);
        VisitLevelRecord(record, defaults);
    }
    return defaults.sections;
}

std::string SettingsSectionsText(const std::vector<SETTINGS_SECTION>& sections)
{
    std::string text;
    for (const SETTINGS_SECTION& section : sections) {
        text += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.keys) text += key + "=" + value + "\n";
    }
    return text;
}
