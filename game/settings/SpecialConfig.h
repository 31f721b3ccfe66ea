#pragma once
// The positions of the career specials of every level, in "Special.ini" in
// the working folder: one "Theme%02d%c" section per level with
// "NumberOfSpecials" and "PosX%03d", "PosY%03d", "PosZ%03d" per special.
// The one settings file the game writes back (the designer's placing keys
// save it).
#include "core/Containers.h"
#include "core/Vector.h"
#include "game/settings/SettingsKeys.h"

#include <cstdint>

constexpr int SPECIAL_RECORDS = 66;        // theme * 6 + level; 60..65 stay empty
constexpr int SPECIAL_LOADED_RECORDS = 60; // themes 0..9
// Each profile keeps which specials it collected as one bit per special
// of themes 0..7, packed level after level into a fixed area of the
// save: the counts of those 48 levels share its bytes.
constexpr int SPECIAL_SAVED_LEVELS = 48;
constexpr int SPECIAL_PACKED_BYTES = 600;
// The keys carry the special's number in three digits.
constexpr int SPECIAL_MAX_PER_LEVEL = 1000;

struct SPECIAL_RECORD {
    int32_t count = 0;             // "NumberOfSpecials"
    STRUCT_ARRAY<VECTOR> positions; // count of them, w = 1
};

class SPECIAL_CONFIG : public GAME_SETTINGS_CONFIG {
public:
    // The game passes "SPECIALS" and "Special.ini"; Load names each level's
    // section as it goes. Loads at once.
    SPECIAL_CONFIG(const char* section, const char* file);
    // Reads the 60 levels' counts and positions and sums them into total.
    // A negative count reads as 0; a count beyond what the level can hold
    // (SPECIAL_MAX_PER_LEVEL, and for themes 0..7 what is left of the
    // save's packed area after the levels before it) is cut to fit with a
    // log line, and the specials past it are ignored.
    void Load() override;
    // Writes each of the 60 levels' positions, the count taken from the
    // list, keys numbered from PosX000. The total is not recomputed.
    void Save() override;

    // How many specials the level may hold with the other levels' counts as
    // they stand; 0 for a record outside 0..59.
    int Capacity(int record) const;
    // Appends a special to a level when it has room; false when not.
    bool AddPosition(int record, const VECTOR& position);
    // Writes the specials to "Special.ini" in the folder of settingsFile
    // (the per-user settings file) at once, and reads and writes that copy
    // from then on: the installation's copy is never written. False, with
    // a log line, when the settings are read-only, settingsFile names no
    // folder, or the file could not be written.
    bool SaveBeside(const char* settingsFile);
    // Drops the specials from the end of a level's list until it holds
    // count; a record outside 0..59 has none.
    void Truncate(int record, int count);

    SPECIAL_RECORD records[SPECIAL_RECORDS];
    int32_t total = 0; // the sum of the loaded counts
};

extern SPECIAL_CONFIG* SpecialConfig;
