#pragma once
// The game's settings classes list their keys once, as a walk over their
// fields: the same walk reads the settings file at start-up and produces the
// default sections the shipped settings file is written from, so a key's
// name, section and default are never spelt twice.
#include "core/Config.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a walk over a settings class's keys does with each key.
class SETTINGS_VISITOR {
public:
    virtual ~SETTINGS_VISITOR() = default;
    // The keys that follow belong to this section.
    virtual void Section(const char* name) = 0;
    virtual void Int(const char* key, int32_t& field, int32_t defaultValue) = 0;
    virtual void Bool(const char* key, bool& field, bool defaultValue) = 0;
    // A value outside low..high (or not finite) is not used.
    virtual void Float(const char* key, float& field, float defaultValue, float low = -SETTINGS_FLOAT_LIMIT,
                       float high = SETTINGS_FLOAT_LIMIT) = 0;
    // A positive quantity: a mass, a radius, a distance.
    void Positive(const char* key, float& field, float defaultValue)
    {
        Float(key, field, defaultValue, SETTINGS_POSITIVE_MIN, SETTINGS_FLOAT_LIMIT);
    }
    // field holds 256 characters.
    virtual void String(const char* key, char* field, const char* defaultText) = 0;
};

// A settings class whose walk switches sections as it goes. The CONFIG's
// section name is rewritten for each section read, as the file has one
// section per level rather than one per class.
class GAME_SETTINGS_CONFIG : public CONFIG {
public:
    using CONFIG::CONFIG;

protected:
    void SetSection(const char* name);
    // Reads every key the walk names, each with its default, through the
    // CONFIG readers; a field whose key is missing or unreadable takes the
    // default.
    class READER;
};

class GAME_SETTINGS_CONFIG::READER : public SETTINGS_VISITOR {
public:
    explicit READER(GAME_SETTINGS_CONFIG& config) : config(config) {}
    void Section(const char* name) override { config.SetSection(name); }
    void Int(const char* key, int32_t& field, int32_t defaultValue) override;
    void Bool(const char* key, bool& field, bool defaultValue) override;
    void Float(const char* key, float& field, float defaultValue, float low = -SETTINGS_FLOAT_LIMIT,
               float high = SETTINGS_FLOAT_LIMIT) override;
    void String(const char* key, char* field, const char* defaultText) override;

private:
    GAME_SETTINGS_CONFIG& config;
    SETTINGS_BATCH batch; // a walk reads many keys of one file
};

// One section of a settings file as text: its keys in order, each with its
// value written the way the CONFIG writers write it ("%f" floats, 0 or 1
// for booleans).
struct SETTINGS_SECTION {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

// Collects the defaults of a walk as sections of text. A section named
// again continues the one already collected; a section with no keys is
// left out.
class SETTINGS_DEFAULTS : public SETTINGS_VISITOR {
public:
    void Section(const char* name) override;
    void Int(const char* key, int32_t& field, int32_t defaultValue) override;
    void Bool(const char* key, bool& field, bool defaultValue) override;
    void Float(const char* key, float& field, float defaultValue, float low = -SETTINGS_FLOAT_LIMIT,
               float high = SETTINGS_FLOAT_LIMIT) override;
    void String(const char* key, char* field, const char* defaultText) override;

    std::vector<SETTINGS_SECTION> sections;

private:
    void Add(const char* key, std::string value);
    std::string current;
};

// The sections of the shipped main settings file that belong to the game:
// "SFX", "Settings", "Tuning", "Medals", "ClassExplorer", "ClassMULTI", the
// levels' "Theme%02d%c" sections and the bowling lanes' "Theme11%c", every
// key at its default.
std::vector<SETTINGS_SECTION> DefaultGameSettingsSections();
// The text of sections as an INI file ("[name]" then "key=value" lines).
std::string SettingsSectionsText(const std::vector<SETTINGS_SECTION>& sections);
