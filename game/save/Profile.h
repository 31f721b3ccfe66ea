#pragma once
// One player profile of the save: the name, what it has opened and
// completed, its best times, its XOrb's parts and tuning, credits, the
// arcade cursor and the career specials it collected. Held as typed fields;
// the save writes and reads it field by field in its fixed 1900-byte layout.
#include "core/BoolArray.h"

#include <cstdint>
#include <string>

constexpr int PROFILE_BYTES = 1900;
constexpr int PROFILE_NAME_BYTES = 22;
constexpr int PROFILE_NAME_LENGTH = 11; // characters a name may have
constexpr int SAVED_THEMES = 8;
constexpr int SAVED_LEVELS = 48;        // theme * 6 + level, themes 0..7
constexpr int ARCADE_ROWS = 8;          // row r has columns 0..r
constexpr int PROFILE_PARTS = 5;        // shell, bodywork, hatch, trim, light
constexpr int PROFILE_ATTRIBUTES = 6;   // acceleration, brake, air control, traction, maximum speed, maximum boost speed
constexpr int RESERVED_BLOCKS = 5;
constexpr int RESERVED_BLOCK_BYTES = 64;
// The values the paint shop can give each part: shells 0..12, and for each
// other part its own skins followed by six from each of the ten bonus sets.
constexpr int PROFILE_PART_VALUES[PROFILE_PARTS] = {13, 73, 67, 67, 67};

// The fields a load found holding what the game never writes and put back
// to their defaults: how many, and the kinds met, each named once.
struct REPAIRED_FIELDS {
    int count = 0;
    std::string kinds; // "credits, best time"
    void Add(const char* kind);
};

class PROFILE {
public:
    // 48 empty bit arrays; every other field zero.
    PROFILE() = default;

    // The fresh profile index (0..3): named by language text 30 + index,
    // planets 0 and 1 open, bonus flag 0 set, each level's specials array
    // sized from the specials settings (none when they are not loaded) and
    // cleared, every best time empty.
    void Reset(int index);
    // Takes a profile from its 1900 bytes in a loaded save. The specials
    // arrays keep their sizes and take their bits from the packed area, each
    // as many bytes as it holds. The arcade column is not taken. The name is
    // cut to fit; a ball class other than 0 and an arcade row outside the
    // ladder are put back in range with a log line, since both index tables.
    // A field holding what the game never writes (credits or a count of
    // specials below 0, a part outside PROFILE_PART_VALUES, an attribute
    // outside 0..1, a best time that is not a finite number from 0 up, not
    // a number included) goes back to its fresh value, the rest is kept; each
    // such field, and the class and row, is counted in repaired when given.
    void Copy(const uint8_t* image, REPAIRED_FIELDS* repaired = nullptr);
    // The 1900 bytes of the profile as saved.
    void Write(uint8_t* image) const;

    // Copies a name, cutting it to PROFILE_NAME_LENGTH characters.
    void SetName(const char* text);
    // The fresh name of profile index (0..3): language text 30 + index.
    void SetDefaultName(int index);
    // The byte at bonus flag 0 + index, as the profile screen reads it: 0 is
    // the bonus flag, 1..48 the career flags; false past them.
    bool IsBonusByteSet(int index) const;

    char name[PROFILE_NAME_BYTES] = "";
    uint8_t planetUnlocked[SAVED_THEMES] = {};
    uint8_t arcadeCompleted[ARCADE_ROWS][ARCADE_ROWS] = {};
    uint8_t bonus = 0;
    uint8_t careerCompleted[SAVED_LEVELS] = {};
    float bestTime[SAVED_LEVELS] = {}; // FLT_MAX = none
    int32_t parts[PROFILE_PARTS] = {};
    float attributes[PROFILE_ATTRIBUTES] = {}; // 0..1 each
    uint8_t reservedTable[RESERVED_BLOCKS][RESERVED_BLOCK_BYTES] = {};
    int32_t reserved = 0;
    int32_t ballClass = 0;
    int32_t credits = 0;
    int32_t arcadeColumn = 0;
    int32_t arcadeRow = 0;
    CBoolArray specials[SAVED_LEVELS]; // bit s: special s of the level collected
    int32_t specialsCollected = 0;
};

// The language table's text of an id; start-up installs it once the table
// is loaded. While it is null the fresh profiles are named "PLAYER 1" to
// "PLAYER 4".
extern const char* (*ProfileNameText)(int textId);
