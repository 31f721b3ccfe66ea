#include "game/settings/SpecialConfig.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "game/settings/LevelConfig.h"

#include <cstdio>
#include <cstring>
#include <string>

SPECIAL_CONFIG* SpecialConfig = nullptr;

namespace {

int PackedBytes(int specials) { return (specials + 7) / 8; }

void PositionKey(char* key, char axis, int special) { std::snprintf(key, 16, "Pos%c%03d", axis, special); }

} // namespace

SPECIAL_CONFIG::SPECIAL_CONFIG(const char* sectionName, const char* file) : GAME_SETTINGS_CONFIG(sectionName, file)
{
    Load();
}

int SPECIAL_CONFIG::Capacity(int record) const
{
    if (record < 0 || record >= SPECIAL_LOADED_RECORDS) return 0;
    if (record >= SPECIAL_SAVED_LEVELS) return SPECIAL_MAX_PER_LEVEL;
    int othersBytes = 0;
    for (int r = 0; r < SPECIAL_SAVED_LEVELS; ++r)
        if (r != record) othersBytes += PackedBytes(records[r].positions.count);
    const int room = (SPECIAL_PACKED_BYTES - othersBytes) * 8;
    return room < SPECIAL_MAX_PER_LEVEL ? (room > 0 ? room : 0) : SPECIAL_MAX_PER_LEVEL;
}

void SPECIAL_CONFIG::Load()
{
    // Thousands of keys: the file is looked up and checked once, not per key.
    SETTINGS_BATCH batch;
    total = 0;
    for (SPECIAL_RECORD& record : records) record.positions.Free();
    char name[16], key[16], text[256];
    // The game and the content both write every level's section with its
    // count and every position whole: a file that lacks one was cut or
    // damaged. What it holds is read all the same (a missing key takes its
    // default) and the file is named once.
    int missingSections = 0, cutLevels = 0;
    char firstMissing[16] = "", firstCut[16] = "";
    // A count the save or the keys cannot hold is cut to what they can,
    // level by level on the log and once for the file on stderr.
    int cutToFit = 0;
    char firstCutToFit[64] = "";
    for (int r = 0; r < SPECIAL_LOADED_RECORDS; ++r) {
        LevelSectionName(r, name);
        SetSection(name);
        SPECIAL_RECORD& record = records[r];
        if (!ReadValue("NumberOfSpecials", text) && missingSections++ == 0)
            std::snprintf(firstMissing, sizeof firstMissing, "%s", name);
        ReadInt("NumberOfSpecials", record.count, 0);
        // The levels before this one are loaded, the ones after still empty:
        // the capacity is what the earlier levels left.
        const int capacity = Capacity(r);
        if (record.count < 0 || record.count > capacity) {
            const int32_t kept = record.count < 0 ? 0 : capacity;
            Log("Special.ini: [%s] NumberOfSpecials %d does not fit, %d kept\n", name, record.count, kept);
            if (cutToFit++ == 0)
                std::snprintf(firstCutToFit, sizeof firstCutToFit, "[%s] with %d, %d kept", name, record.count, kept);
            record.count = kept;
        }
        total += record.count;
        VECTOR* positions = record.positions.Add(record.count);
        bool whole = true;
        for (int s = 0; s < record.count; ++s) {
            VECTOR& p = positions[s];
            p = VECTOR(0.0f, 0.0f, 0.0f, 1.0f);
            float* axes[3] = {&p.x, &p.y, &p.z};
            for (int axis = 0; axis < 3; ++axis) {
                PositionKey(key, "XYZ"[axis], s);
                whole = ReadValue(key, text) && whole;
                ReadFloat(key, *axes[axis], 0.0f);
            }
        }
        if (!whole && cutLevels++ == 0) std::snprintf(firstCut, sizeof firstCut, "%s", name);
    }
    // One line for the file, whatever is wrong with it.
    const std::string path = GetPath();
    std::string said;
    // A file there that the reader refuses (too large, not a regular file)
    // is named with the reason, not as one without specials.
    const std::string unreadable =
        missingSections == SPECIAL_LOADED_RECORDS ? WhyUnreadable() : "";
    if (!unreadable.empty()) {
        said = path + " " + unreadable + ": the career has none";
    } else if (missingSections == SPECIAL_LOADED_RECORDS) {
        said = path + " holds no level's specials (missing, empty or zeroed): the career has none";
    } else {
        if (missingSections > 0 || cutLevels > 0) {
            std::string parts;
            if (missingSections > 0)
                parts = std::to_string(missingSections) + " levels without a section, the first [" + firstMissing + "]";
            if (cutLevels > 0)
                parts += (parts.empty() ? "" : "; ") + std::to_string(cutLevels) +
                         " levels short of positions, the first [" + firstCut + "]";
            said = path + " is cut or damaged (" + parts + "): what it holds is kept, the rest at 0";
        }
        if (cutToFit > 0)
            said += (said.empty() ? path + " is" : "; it is also") + std::string(" cut to fit (") +
                    std::to_string(cutToFit) + " levels whose NumberOfSpecials does not fit, the first " +
                    firstCutToFit + "): the specials past what fits are left out";
    }
    if (!said.empty()) Warn("Special.ini: %s\n", said.c_str());
}

void SPECIAL_CONFIG::Save()
{
    // Thousands of keys: written one by one, each would move the rest of
    // a large file.
    GatherWrites();
    char name[16], key[16];
    for (int r = 0; r < SPECIAL_LOADED_RECORDS; ++r) {
        LevelSectionName(r, name);
        SetSection(name);
        SPECIAL_RECORD& record = records[r];
        record.count = record.positions.count;
        WriteInt("NumberOfSpecials", record.count);
        for (int s = 0; s < record.count; ++s) {
            const VECTOR& p = record.positions[s];
            PositionKey(key, 'X', s);
            WriteFloat(key, p.x);
            PositionKey(key, 'Y', s);
            WriteFloat(key, p.y);
            PositionKey(key, 'Z', s);
            WriteFloat(key, p.z);
        }
    }
    WriteGathered();
}

bool SPECIAL_CONFIG::AddPosition(int record, const VECTOR& position)
{
    if (record < 0 || record >= SPECIAL_LOADED_RECORDS) return false;
    if (records[record].positions.count >= Capacity(record)) {
        Log("Special.ini: [level %d] holds no more specials\n", record);
        return false;
    }
    VECTOR p = position;
    p.w = 1.0f;
    records[record].positions.Push(p);
    return true;
}

bool SPECIAL_CONFIG::SaveBeside(const char* settingsFile)
{
    char drive[FILE_NAME_LENGTH], folder[FILE_NAME_LENGTH];
    SplitPath(settingsFile, drive, folder, nullptr, nullptr);
    if (SettingsReadOnly() || (!drive[0] && !folder[0])) {
        Log("Special.ini: no per-user folder to save the specials in\n");
        return false;
    }
    const std::string file = std::string(drive) + folder + "Special.ini";
    if (file.size() >= sizeof path) {
        Log("Special.ini: the per-user folder's name is too long\n");
        return false;
    }
    std::memcpy(path, file.c_str(), file.size() + 1);
    Save();
    return SaveSettingsFiles();
}

void SPECIAL_CONFIG::Truncate(int record, int count)
{
    if (record < 0 || record >= SPECIAL_LOADED_RECORDS || count < 0) return;
    STRUCT_ARRAY<VECTOR>& positions = records[record].positions;
    if (count < positions.count) positions.RemoveLast(positions.count - count);
}
