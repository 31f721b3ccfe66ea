#include "game/save/Profile.h"

#include "core/Memory.h"
#include "game/save/SaveBytes.h"
#include "game/save/SaveLayout.h"
#include "game/settings/SpecialConfig.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* (*ProfileNameText)(int textId) = nullptr;

namespace {

enum : int { FIRST_PROFILE_NAME_TEXT = 30 };

void Repaired(REPAIRED_FIELDS* repaired, const char* kind)
{
    if (repaired) repaired->Add(kind);
}

// Puts a field back to its fresh value when it holds what the game never
// writes.
template <typename T, typename SOUND>
void KeepSound(T& field, T fresh, SOUND sound, const char* kind, REPAIRED_FIELDS* repaired)
{
    if (sound(field)) return;
    field = fresh;
    Repaired(repaired, kind);
}

bool IsFraction(float v) { return v >= 0.0f && v <= 1.0f; } // false for not a number
bool IsTime(float v) { return std::isfinite(v) && v >= 0.0f; } // FLT_MAX, the empty best, is finite
bool IsCount(int32_t v) { return v >= 0; }

void RepairFields(PROFILE& p, REPAIRED_FIELDS* repaired)
{
    KeepSound(p.credits, 0, IsCount, "credits", repaired);
    KeepSound(p.specialsCollected, 0, IsCount, "specials collected", repaired);
    for (int i = 0; i < PROFILE_PARTS; ++i)
        KeepSound(p.parts[i], 0, [i](int32_t v) { return v >= 0 && v < PROFILE_PART_VALUES[i]; }, "part", repaired);
    for (float& attribute : p.attributes) KeepSound(attribute, 0.0f, IsFraction, "attribute", repaired);
    for (float& best : p.bestTime) KeepSound(best, FLT_MAX, IsTime, "best time", repaired);
}

} // namespace

void REPAIRED_FIELDS::Add(const char* kind)
{
    ++count;
    const std::string name = kind;
    // Each kind once: the list is searched as whole names between commas.
    if ((", " + kinds + ",").find(", " + name + ",") != std::string::npos) return;
    kinds += (kinds.empty() ? "" : ", ") + name;
}

void PROFILE::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    for (int i = 0; i < PROFILE_NAME_LENGTH && text && text[i]; ++i) name[i] = text[i];
}

void PROFILE::SetDefaultName(int index)
{
    if (ProfileNameText) {
        SetName(ProfileNameText(FIRST_PROFILE_NAME_TEXT + index));
        return;
    }
    char fallback[24];
    std::snprintf(fallback, sizeof fallback, "PLAYER %d", index + 1);
    SetName(fallback);
}

void PROFILE::Reset(int index)
{
    std::memset(name, 0, sizeof name);
    std::memset(planetUnlocked, 0, sizeof planetUnlocked);
    std::memset(arcadeCompleted, 0, sizeof arcadeCompleted);
    std::memset(careerCompleted, 0, sizeof careerCompleted);
    std::memset(parts, 0, sizeof parts);
    std::memset(attributes, 0, sizeof attributes);
    std::memset(reservedTable, 0, sizeof reservedTable);
    reserved = ballClass = credits = arcadeColumn = arcadeRow = 0;

    SetDefaultName(index);
    planetUnlocked[0] = planetUnlocked[1] = 1;
    bonus = 1;
    for (auto& block : reservedTable) block[0] = 1;
    for (int k = 0; k < SAVED_LEVELS; ++k) {
        specials[k].Resize(SpecialConfig ? SpecialConfig->records[k].count : 0);
        specials[k].Clear();
        bestTime[k] = FLT_MAX;
    }
    specialsCollected = 0;
}

bool PROFILE::IsBonusByteSet(int index) const
{
    if (index == 0) return bonus != 0;
    if (index >= 1 && index <= SAVED_LEVELS) return careerCompleted[index - 1] != 0;
    return false;
}

void PROFILE::Write(uint8_t* image) const
{
    std::memset(image, 0, PROFILE_BYTES);
    PutText(image + PROFILE_NAME_AT, PROFILE_NAME_BYTES, name);
    std::memcpy(image + PROFILE_PLANETS_AT, planetUnlocked, sizeof planetUnlocked);
    std::memcpy(image + PROFILE_ARCADE_AT, arcadeCompleted, sizeof arcadeCompleted);
    image[PROFILE_BONUS_AT] = bonus;
    std::memcpy(image + PROFILE_CAREER_AT, careerCompleted, sizeof careerCompleted);
    for (int k = 0; k < SAVED_LEVELS; ++k) PutFloat(image + PROFILE_BEST_TIMES_AT + 4 * k, bestTime[k]);
    for (int i = 0; i < PROFILE_PARTS; ++i) PutInt32(image + PROFILE_PARTS_AT + 4 * i, parts[i]);
    for (int i = 0; i < PROFILE_ATTRIBUTES; ++i) PutFloat(image + PROFILE_ATTRIBUTES_AT + 4 * i, attributes[i]);
    std::memcpy(image + PROFILE_RESERVED_TABLE_AT, reservedTable, sizeof reservedTable);
    PutInt32(image + PROFILE_RESERVED_AT, reserved);
    PutInt32(image + PROFILE_CLASS_AT, ballClass);
    PutInt32(image + PROFILE_CREDITS_AT, credits);
    PutInt32(image + PROFILE_ARCADE_COLUMN_AT, arcadeColumn);
    PutInt32(image + PROFILE_ARCADE_ROW_AT, arcadeRow);

    // The arrays' bytes one after another; an array that would run past the
    // area (only when the specials settings grew after the reset) is left
    // out rather than overrun the next field.
    int packed = 0;
    for (int k = 0; k < SAVED_LEVELS; ++k) {
        const CBoolArray& a = specials[k];
        if (packed + a.bytes > SPECIAL_PACKED_BYTES) {
            Log("PROFILE::Write: the specials of level %d do not fit the save\n", k);
            break;
        }
        a.Save(image + PROFILE_PACKED_SPECIALS_AT + packed);
        packed += a.bytes;
    }
    // The in-memory records of the arrays; the data address has no meaning
    // on disk and is written as 0.
    for (int k = 0; k < SAVED_LEVELS; ++k) {
        uint8_t* record = image + PROFILE_BIT_ARRAYS_AT + PROFILE_BIT_ARRAY_BYTES * k;
        PutInt32(record, specials[k].bytes);
        PutInt32(record + 4, specials[k].bits);
        PutInt32(record + 8, 0);
    }
    PutInt32(image + PROFILE_SPECIALS_COLLECTED_AT, specialsCollected);
}

void PROFILE::Copy(const uint8_t* image, REPAIRED_FIELDS* repaired)
{
    GetText(name, PROFILE_NAME_BYTES, image + PROFILE_NAME_AT);
    if (std::strlen(name) > size_t(PROFILE_NAME_LENGTH)) name[PROFILE_NAME_LENGTH] = '\0';
    std::memcpy(reservedTable, image + PROFILE_RESERVED_TABLE_AT, sizeof reservedTable);
    for (int i = 0; i < PROFILE_ATTRIBUTES; ++i) attributes[i] = GetFloat(image + PROFILE_ATTRIBUTES_AT + 4 * i);
    for (int i = 0; i < PROFILE_PARTS; ++i) parts[i] = GetInt32(image + PROFILE_PARTS_AT + 4 * i);
    bonus = image[PROFILE_BONUS_AT];
    std::memcpy(careerCompleted, image + PROFILE_CAREER_AT, sizeof careerCompleted);
    std::memcpy(planetUnlocked, image + PROFILE_PLANETS_AT, sizeof planetUnlocked);
    std::memcpy(arcadeCompleted, image + PROFILE_ARCADE_AT, sizeof arcadeCompleted);
    for (int k = 0; k < SAVED_LEVELS; ++k) bestTime[k] = GetFloat(image + PROFILE_BEST_TIMES_AT + 4 * k);
    specialsCollected = GetInt32(image + PROFILE_SPECIALS_COLLECTED_AT);

    // The arrays keep their sizes (the specials settings of this run rule);
    // one that would reach past the area keeps its bits cleared.
    int packed = 0;
    for (int k = 0; k < SAVED_LEVELS; ++k) {
        CBoolArray& a = specials[k];
        if (packed + a.bytes > SPECIAL_PACKED_BYTES) {
            Log("PROFILE::Copy: the specials of level %d are not in the save\n", k);
            a.Clear();
            continue;
        }
        a.Load(image + PROFILE_PACKED_SPECIALS_AT + packed);
        packed += a.bytes;
    }

    reserved = GetInt32(image + PROFILE_RESERVED_AT);
    ballClass = GetInt32(image + PROFILE_CLASS_AT);
    credits = GetInt32(image + PROFILE_CREDITS_AT);
    arcadeRow = GetInt32(image + PROFILE_ARCADE_ROW_AT);
    // Both index tables: the class the per-class settings, objective times
    // and bests (of which only class 0 is saved), the row the arcade ladder.
    if (ballClass != 0) {
        Log("PROFILE::Copy: ball class %d taken as 0\n", ballClass);
        ballClass = 0;
        Repaired(repaired, "ball class");
    }
    if (arcadeRow < 0 || arcadeRow >= ARCADE_ROWS) {
        Log("PROFILE::Copy: arcade row %d taken as 0\n", arcadeRow);
        arcadeRow = 0;
        Repaired(repaired, "arcade row");
    }
    if (arcadeColumn < 0 || arcadeColumn > arcadeRow) arcadeColumn = 0;
    RepairFields(*this, repaired);
}
