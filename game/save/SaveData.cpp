#include "game/save/SaveData.h"

#include "core/Memory.h"
#include "core/SaveStorage.h"
#include "game/save/ArcadeLadder.h"
#include "game/save/SaveBytes.h"
#include "game/settings/SpecialConfig.h"
#include "ui/MenuHooks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

SAVE_DATA SaveData;

namespace {

// The screens play at the player's volumes.
const bool MenuVolumesInstalled = [] {
    MenuEffectsVolumeHook = [] { return SaveData.effectsVolume; };
    MenuMusicVolumeHook = [] { return SaveData.musicVolume; };
    return true;
}();

} // namespace
bool AllLevelsUnlocked = false;

static_assert(SAVE_PROFILES_AT + SAVE_PROFILES * PROFILE_BYTES == SAVE_RECORDS_AT);
static_assert(SAVE_RECORDS_AT +
                  RECORD_GAME_TYPES * SAVED_THEMES * LEVELS_PER_THEME * RECORD_PLACES * SAVE_ENTRY_BYTES ==
              SAVE_BESTS_AT);
static_assert(SAVE_BESTS_AT + SAVED_THEMES * LEVELS_PER_THEME * SAVE_ENTRY_BYTES == SAVE_RESERVED_AT);
static_assert(SAVE_RESERVED_AT + 24 == SAVE_CONTENT_BYTES);
static_assert(PROFILE_PACKED_SPECIALS_AT + SPECIAL_PACKED_BYTES == PROFILE_BIT_ARRAYS_AT);
static_assert(PROFILE_BIT_ARRAYS_AT + SAVED_LEVELS * PROFILE_BIT_ARRAY_BYTES == PROFILE_SPECIALS_COLLECTED_AT);
static_assert(SPECIAL_SAVED_LEVELS == SAVED_LEVELS);

namespace {

enum : int { GAME_TYPE_CAREER = 3, GAME_TYPE_ARCADE = 4 };

bool IsSavedLevel(int theme, int level)
{
    return theme >= 0 && theme < SAVED_THEMES && level >= 0 && level < LEVELS_PER_THEME;
}

void EmptyEntry(RECORD_ENTRY& entry)
{
    entry.time = FLT_MAX;
    std::memset(entry.name, 0, sizeof entry.name);
}

void SetEntryName(RECORD_ENTRY& entry, const char* name)
{
    PutText(reinterpret_cast<uint8_t*>(entry.name), RECORD_NAME_BYTES, name);
}

void WriteEntry(uint8_t* at, const RECORD_ENTRY& entry)
{
    PutFloat(at, entry.time);
    PutText(at + 4, RECORD_NAME_BYTES, entry.name);
}

// An entry as stored; one that cannot be a record (a time that is not a
// finite number of seconds from 0 up, FLT_MAX being the empty row, or a
// name that fills its field without an end) comes back as an empty row:
// false then.
bool ReadEntry(RECORD_ENTRY& entry, const uint8_t* at)
{
    entry.time = GetFloat(at);
    GetText(entry.name, RECORD_NAME_BYTES, at + 4);
    const bool sound = std::isfinite(entry.time) && entry.time >= 0.0f &&
                       std::memchr(at + 4, 0, RECORD_NAME_BYTES) != nullptr;
    if (!sound) EmptyEntry(entry);
    return sound;
}

// The places of a table keep their order with the empty rows last, so that
// a row emptied on loading leaves no gap above the times behind it.
void CloseGaps(RECORD_ENTRY* table, int places)
{
    std::stable_partition(table, table + places, [](const RECORD_ENTRY& e) { return e.time != FLT_MAX; });
}

// The level's objective time k (0 gold, 1 silver, 2 bronze) for a class;
// none without the level settings or for a class without times.
bool ObjectiveTime(int ballClass, int theme, int level, int k, float* time)
{
    if (!LevelConfig || ballClass < 0 || ballClass >= OBJECTIVE_CLASSES) return false;
    const LEVEL_RECORD* record = LevelConfig->GetLevel(theme, level);
    if (!record) return false;
    *time = record->objectiveTimes[ballClass][k];
    return true;
}

bool BeatsObjective(const PROFILE& profile, int ballClass, int theme, int level, int k)
{
    float objective;
    if (!IsSavedLevel(theme, level) || !ObjectiveTime(ballClass, theme, level, k, &objective)) return false;
    return profile.bestTime[theme * LEVELS_PER_THEME + level] < objective;
}

// A volume as stored; one outside 0..1 (not a number included), which no
// volume control writes, comes back as the fresh full volume.
float LoadedVolume(const uint8_t* at, const char* kind, REPAIRED_FIELDS& repaired)
{
    const float volume = GetFloat(at);
    if (volume >= 0.0f && volume <= 1.0f) return volume;
    repaired.Add(kind);
    return 1.0f;
}

bool IsArcadeCell(int row, int column) { return row >= 0 && row < ARCADE_ROWS && column >= 0 && column <= row; }

} // namespace

void SAVE_DATA::Reset()
{
    version = SAVE_VERSION;
    for (int n = 0; n < SAVE_PROFILES; ++n) profiles[n].Reset(n);
    for (auto& type : records)
        for (auto& theme : type)
            for (auto& level : theme)
                for (RECORD_ENTRY& entry : level) EmptyEntry(entry);
    for (auto& theme : bests)
        for (RECORD_ENTRY& entry : theme) EmptyEntry(entry);
    musicVolume = effectsVolume = 1.0f;
    option3 = option4 = 0.5f;
    weapons = 1;
}

void SAVE_DATA::Write(uint8_t* content) const
{
    std::memset(content, 0, SAVE_CONTENT_BYTES);
    PutInt32(content + SAVE_VERSION_AT, version);
    PutFloat(content + SAVE_MUSIC_VOLUME_AT, musicVolume);
    PutFloat(content + SAVE_EFFECTS_VOLUME_AT, effectsVolume);
    PutFloat(content + SAVE_OPTION3_AT, option3);
    PutFloat(content + SAVE_OPTION4_AT, option4);
    content[SAVE_WEAPONS_AT] = weapons;
    for (int n = 0; n < SAVE_PROFILES; ++n) profiles[n].Write(content + SAVE_PROFILES_AT + PROFILE_BYTES * n);
    uint8_t* at = content + SAVE_RECORDS_AT;
    for (const auto& type : records)
        for (const auto& theme : type)
            for (const auto& level : theme)
                for (const RECORD_ENTRY& entry : level) {
                    WriteEntry(at, entry);
                    at += SAVE_ENTRY_BYTES;
                }
    at = content + SAVE_BESTS_AT;
    for (const auto& theme : bests)
        for (const RECORD_ENTRY& entry : theme) {
            WriteEntry(at, entry);
            at += SAVE_ENTRY_BYTES;
        }
}

int SAVE_DATA::Read(const uint8_t* content, int size)
{
    if (size != SAVE_CONTENT_BYTES || GetInt32(content + SAVE_VERSION_AT) != SAVE_VERSION) return SAVE_FAILED;
    REPAIRED_FIELDS repaired;
    for (int n = 0; n < SAVE_PROFILES; ++n)
        profiles[n].Copy(content + SAVE_PROFILES_AT + PROFILE_BYTES * n, &repaired);
    const uint8_t* at = content + SAVE_RECORDS_AT;
    int emptied = 0;
    for (auto& type : records)
        for (auto& theme : type)
            for (auto& level : theme) {
                int before = emptied;
                for (RECORD_ENTRY& entry : level) {
                    if (!ReadEntry(entry, at)) ++emptied;
                    at += SAVE_ENTRY_BYTES;
                }
                if (emptied != before) CloseGaps(level, RECORD_PLACES);
            }
    at = content + SAVE_BESTS_AT;
    for (auto& theme : bests)
        for (RECORD_ENTRY& entry : theme) {
            if (!ReadEntry(entry, at)) ++emptied;
            at += SAVE_ENTRY_BYTES;
        }
    if (emptied > 0) Warn("SAVE_DATA: the save's records were repaired: %d damaged entries emptied\n", emptied);
    musicVolume = LoadedVolume(content + SAVE_MUSIC_VOLUME_AT, "music volume", repaired);
    effectsVolume = LoadedVolume(content + SAVE_EFFECTS_VOLUME_AT, "effects volume", repaired);
    if (repaired.count > 0)
        Warn("SAVE_DATA: the save's profiles and volumes were repaired: %d damaged fields set back to their "
             "defaults (%s)\n", repaired.count, repaired.kinds.c_str());
    option3 = GetFloat(content + SAVE_OPTION3_AT);
    option4 = GetFloat(content + SAVE_OPTION4_AT);
    return SAVE_DONE;
}

int SAVE_DATA::Save()
{
    std::vector<uint8_t> content(SAVE_CONTENT_BYTES);
    Write(content.data());
    return SaveStorage.Save(SaveStorage.GetSaveName(), content.data(), SAVE_CONTENT_BYTES);
}

int SAVE_DATA::Load()
{
    // Read whole into a scratch buffer first: a save that fails anywhere
    // leaves every field as it was.
    std::vector<uint8_t> content(SAVE_CONTENT_BYTES);
    const int result = SaveStorage.Load(SaveStorage.GetSaveName(), content.data(), SAVE_CONTENT_BYTES);
    if (result != SAVE_DONE) return result;
    if (Read(content.data(), SAVE_CONTENT_BYTES) != SAVE_DONE) return SAVE_FAILED;
    if (onLoaded) onLoaded();
    return SAVE_DONE;
}

int SAVE_DATA::CheckStorage(int* out1, int* out2)
{
    return SaveStorage.Check(SaveStorage.GetSaveName(), SAVE_CONTENT_BYTES, out1, out2);
}

RECORD_ENTRY* SAVE_DATA::GetRecord(int type, int theme, int level, int place)
{
    if (type < 0 || type >= RECORD_GAME_TYPES || !IsSavedLevel(theme, level) || place < 0 || place >= RECORD_PLACES)
        return nullptr;
    return &records[type][theme][level][place];
}

RECORD_ENTRY* SAVE_DATA::GetBestRecord(int ballClass, int theme, int level)
{
    if (ballClass != 0 || !IsSavedLevel(theme, level)) return nullptr;
    return &bests[theme][level];
}

int SAVE_DATA::InsertRecord(const PROFILE& profile, float time, int type, int theme, int level)
{
    if (!GetRecord(type, theme, level, 0)) return -1;
    RECORD_ENTRY* table = records[type][theme][level];
    int place = RECORD_PLACES;
    while (place > 0 && table[place - 1].time > time) --place;
    if (place == RECORD_PLACES) return -1;
    std::memmove(table + place + 1, table + place, sizeof(RECORD_ENTRY) * size_t(RECORD_PLACES - 1 - place));
    table[place].time = time;
    SetEntryName(table[place], profile.name);
    return place;
}

bool SAVE_DATA::StoreBestTime(PROFILE& profile, float time, int theme, int level)
{
    if (!IsSavedLevel(theme, level)) return false;
    float& best = profile.bestTime[theme * LEVELS_PER_THEME + level];
    if (best > time) best = time;
    RECORD_ENTRY* entry = GetBestRecord(profile.ballClass, theme, level);
    if (!entry || !(entry->time > time)) return false;
    entry->time = time;
    SetEntryName(*entry, profile.name);
    return true;
}

bool SAVE_DATA::IsGold(const PROFILE& profile, int ballClass, int theme, int level) const
{
    return BeatsObjective(profile, ballClass, theme, level, 0);
}

bool SAVE_DATA::IsSilver(const PROFILE& profile, int ballClass, int theme, int level) const
{
    return !IsGold(profile, ballClass, theme, level) && BeatsObjective(profile, ballClass, theme, level, 1);
}

bool SAVE_DATA::IsBronze(const PROFILE& profile, int ballClass, int theme, int level) const
{
    return !IsGold(profile, ballClass, theme, level) && !IsSilver(profile, ballClass, theme, level) &&
           BeatsObjective(profile, ballClass, theme, level, 2);
}

bool SAVE_DATA::HasMedal(const PROFILE& profile, int ballClass, int theme, int level) const
{
    return BeatsObjective(profile, ballClass, theme, level, 2);
}

PROFILE& SAVE_DATA::GetCurrentProfile()
{
    int index = currentProfile ? currentProfile() : 0;
    if (index < 0 || index >= SAVE_PROFILES) {
        Log("SAVE_DATA: no profile %d, profile 0 used\n", index);
        index = 0;
    }
    return profiles[index];
}

bool SAVE_DATA::IsFirstRowUnlocked(int theme)
{
    return theme >= 0 && theme < SAVED_THEMES && GetCurrentProfile().planetUnlocked[theme] != 0;
}

bool SAVE_DATA::IsEntryUnlocked(int row, int column)
{
    return IsArcadeCell(row, column) && GetCurrentProfile().arcadeCompleted[row][column] != 0;
}

bool SAVE_DATA::IsEntryReachable(int row, int column)
{
    if (!IsArcadeCell(row, column)) return false;
    if (row == 0) return true;
    return (column >= 1 && IsEntryUnlocked(row - 1, column - 1)) || (column < row && IsEntryUnlocked(row - 1, column));
}

bool SAVE_DATA::IsLevelUnlocked(int theme, int level)
{
    if (AllLevelsUnlocked) return true;
    for (int row = 0; row < ARCADE_ROWS; ++row)
        for (int column = 0; column <= row; ++column)
            if (ArcadeLadder[row][column].theme == theme && ArcadeLadder[row][column].level == level)
                return IsEntryUnlocked(row, column);
    return true;
}

bool SAVE_DATA::IsBonusUnlocked(int index)
{
    return GetCurrentProfile().IsBonusByteSet(index);
}

int SAVE_DATA::GetSpecialCount()
{
    return GetCurrentProfile().specialsCollected;
}

bool SAVE_DATA::IsSpecialCollected(int theme, int level, int special)
{
    if (!IsSavedLevel(theme, level)) return false;
    return GetCurrentProfile().specials[theme * LEVELS_PER_THEME + level].GetAt(special);
}

void SAVE_DATA::CollectSpecial(int theme, int level, int special)
{
    if (!IsSavedLevel(theme, level)) return;
    PROFILE& profile = GetCurrentProfile();
    profile.specials[theme * LEVELS_PER_THEME + level].SetAt(special, true);
    ++profile.specialsCollected;
}

bool SAVE_DATA::MarkLevelComplete(int gameType, int theme, int level, int arcadeRow, int arcadeColumn)
{
    PROFILE& profile = GetCurrentProfile();
    if (gameType == GAME_TYPE_CAREER) {
        if (!IsSavedLevel(theme, level)) return false;
        profile.careerCompleted[theme * LEVELS_PER_THEME + level] = 1;
        return true;
    }
    if (gameType == GAME_TYPE_ARCADE) {
        if (!IsArcadeCell(arcadeRow, arcadeColumn)) return false;
        profile.arcadeCompleted[arcadeRow][arcadeColumn] = 1;
        return true;
    }
    return false;
}
