#pragma once
// The game's persisted progress: the options, four profiles, the record
// tables of every game type and the table of bests. One object for the
// whole run, written and read whole through the save storage as 70,624
// bytes in a fixed little-endian layout (SaveLayout.h).
#include "game/save/Profile.h"
#include "game/save/SaveLayout.h"
#include "game/settings/LevelConfig.h"

#include <cstdint>

constexpr int SAVE_VERSION = 14;
constexpr int SAVE_PROFILES = 4;
constexpr int RECORD_GAME_TYPES = 9;
constexpr int RECORD_PLACES = 9;
constexpr int RECORD_NAME_BYTES = 12;

struct RECORD_ENTRY {
    float time;                   // seconds; FLT_MAX = empty
    char name[RECORD_NAME_BYTES]; // a profile name, zero-terminated
};

class SAVE_DATA {
public:
    // Version 14, every profile fresh, every record and best empty, both
    // volumes 1.0, the two further options 0.5, weapons on.
    void Reset();
    // Writes the whole content under the save storage's save name with its
    // checksum: SAVE_DONE or SAVE_FAILED.
    int Save();
    // Reads the save: the storage's result when it fails (SAVE_FAILED for a
    // missing file, a wrong size or checksum), SAVE_FAILED for another
    // version, and in all those cases the data stays exactly as it was.
    // SAVE_DONE once the content has been taken.
    int Load();
    // SAVE_PRESENT when a save exists, SAVE_NO_FILE when not.
    int CheckStorage(int* out1, int* out2);

    // The content as saved: exactly SAVE_CONTENT_BYTES.
    void Write(uint8_t* content) const;
    // Takes a loaded content of SAVE_CONTENT_BYTES: SAVE_FAILED for any
    // other size or version, changing nothing; else takes the profiles,
    // records, bests and the four option floats (not the weapons option)
    // and returns SAVE_DONE.
    int Read(const uint8_t* content, int size);

    // One record entry; null outside the tables (type 0..8, theme 0..7,
    // level 0..5, place 0..8).
    RECORD_ENTRY* GetRecord(int type, int theme, int level, int place);
    // One entry of the table of bests; only class 0 has one.
    RECORD_ENTRY* GetBestRecord(int ballClass, int theme, int level);
    // Places a time in the record table of (type, theme, level) behind every
    // entry not slower, under the profile's name; the place 0..8, or -1
    // when it does not make the table (or the level has none).
    int InsertRecord(const PROFILE& profile, float time, int type, int theme, int level);
    // Keeps a time as the profile's best for the level and, when better, in
    // the table of bests under its name: true when that table changed.
    bool StoreBestTime(PROFILE& profile, float time, int theme, int level);

    // Medals by the profile's best time against the level's objective times
    // for the class; all strict, an empty best earns none.
    bool IsGold(const PROFILE& profile, int ballClass, int theme, int level) const;
    bool IsSilver(const PROFILE& profile, int ballClass, int theme, int level) const;
    bool IsBronze(const PROFILE& profile, int ballClass, int theme, int level) const;
    bool HasMedal(const PROFILE& profile, int ballClass, int theme, int level) const;

    // Questions about the current profile (index from currentProfile).
    PROFILE& GetCurrentProfile();
    bool IsFirstRowUnlocked(int theme);
    bool IsEntryUnlocked(int row, int column);
    bool IsEntryReachable(int row, int column);
    bool IsLevelUnlocked(int theme, int level);
    bool IsBonusUnlocked(int index);
    int GetSpecialCount();
    bool IsSpecialCollected(int theme, int level, int special);
    void CollectSpecial(int theme, int level, int special);
    // Marks the level complete for the current profile: the career flag in
    // game type 3, the ladder cell (arcadeRow, arcadeColumn) in type 4, and
    // then true; false in other game types.
    bool MarkLevelComplete(int gameType, int theme, int level, int arcadeRow, int arcadeColumn);

    int32_t version = SAVE_VERSION;
    float musicVolume = 1.0f;   // 0..1
    float effectsVolume = 1.0f; // 0..1
    float option3 = 0.5f;       // kept, read by nothing
    float option4 = 0.5f;
    uint8_t weapons = 1;
    PROFILE profiles[SAVE_PROFILES];
    RECORD_ENTRY records[RECORD_GAME_TYPES][SAVED_THEMES][LEVELS_PER_THEME][RECORD_PLACES] = {};
    RECORD_ENTRY bests[SAVED_THEMES][LEVELS_PER_THEME] = {}; // class 0

    // The index of the current profile: the players' code points it at the
    // first player's profile. Null means profile 0.
    int (*currentProfile)() = nullptr;
    // Runs after a successful load; start-up points it at the menu
    // controller's music-level reset, so the loaded volume takes effect.
    void (*onLoaded)() = nullptr;
};

extern SAVE_DATA SaveData;
// Set by the cheat menu: every level counts as unlocked.
extern bool AllLevelsUnlocked;
