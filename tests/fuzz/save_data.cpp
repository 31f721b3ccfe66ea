// The game's save loader over any save file: a load either fails and leaves
// the data exactly as it was, or takes a content whose names are terminated
// and whose table indices are in range, and which writes back unchanged.
//
// The first input byte picks the file. Even: the rest is the file itself.
// Odd: the file is a populated save made by the game's own writer with the
// rest applied as patches (three bytes of offset, one of value, each), its
// checksum fixed when bit 1 is set, so the fuzzer reaches past the checksum
// without having to find sums.
#include "core/SaveStorage.h"
#include "fuzz/FuzzSupport.h"
#include "game/save/SaveData.h"
#include "game/settings/SpecialConfig.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using BYTES = std::vector<uint8_t>;

// Makes the save folder and the specials sizes once: a few levels with
// specials, including one whose bits end inside its last byte.
std::string SaveFilePath()
{
    static const std::string path = [] {
        const std::string appData = std::string(fuzz::ScratchFolder()) + "data";
        ::setenv("XDG_DATA_HOME", appData.c_str(), 1);
        SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
        SaveStorage.CreateFolder();
        SpecialConfig = new SPECIAL_CONFIG("SPECIALS", "fuzz-no-specials.ini");
        const int counts[][2] = {{0, 10}, {5, 8}, {17, 1}, {47, 30}};
        for (const auto& c : counts) SpecialConfig->records[c[0]].count = c[1];
        return appData + "/harrowdel/kestrix/KESTRIX";
    }();
    return path;
}

BYTES Content(const SAVE_DATA& data)
{
    BYTES content(SAVE_CONTENT_BYTES);
    data.Write(content.data());
    return content;
}

// A save with something in every part: options, names, progress, specials,
// records and bests.
BYTES PopulatedContent()
{
    auto data = std::make_unique<SAVE_DATA>();
    data->Reset();
    data->musicVolume = 0.3f;
    data->weapons = 0;
    for (int n = 0; n < SAVE_PROFILES; ++n) {
        PROFILE& p = data->profiles[n];
        p.SetName(n == 0 ? "ABCDEFGHIJK" : "Zed");
        p.arcadeCompleted[n][0] = 1;
        p.careerCompleted[n * 5] = 1;
        p.bestTime[n] = 30.0f + float(n);
        p.credits = 100 * n;
        p.arcadeRow = n;
        p.specials[0].SetAt(n, true);
        p.specials[47].SetAt(29 - n, true);
        p.specialsCollected = 2;
        data->InsertRecord(p, 40.0f - float(n), n % RECORD_GAME_TYPES, n, n);
        data->StoreBestTime(p, 20.0f + float(n), 7, 5);
    }
    return Content(*data);
}

BYTES SaveFile(const uint8_t* data, size_t size)
{
    if (size == 0 || (data[0] & 1) == 0) return BYTES(data + (size ? 1 : 0), data + size);
    static const BYTES base = PopulatedContent();
    static const uint32_t baseSum = [] {
        uint32_t sum = 0;
        for (uint8_t b : base) sum += b;
        return sum;
    }();
    // The sum follows the patches instead of being taken again over the
    // whole content for every input.
    BYTES content = base;
    uint32_t sum = baseSum;
    for (size_t i = 1; i + 4 <= size; i += 4) {
        const size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % content.size();
        sum += uint32_t(data[i + 3]) - content[offset];
        content[offset] = data[i + 3];
    }
    if (!(data[0] & 2)) sum += 1;
    BYTES file = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
    file.insert(file.end(), content.begin(), content.end());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = SaveFilePath();
    const BYTES file = SaveFile(data, size);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    static SAVE_DATA* saveData = [] {
        SAVE_DATA* d = new SAVE_DATA;
        d->Reset();
        return d;
    }();
    // The data as every load finds it: a refused load leaves it as it was
    // (checked below) and a taken one is followed by a reset, after which it
    // is taken anew.
    static BYTES before = Content(*saveData);
    try {
        const int result = saveData->Load();
        const BYTES after = Content(*saveData);
        if (result != SAVE_DONE) {
            if (after != before) std::abort(); // a refused save changed the data
            return 0;
        }
        for (const PROFILE& p : saveData->profiles) {
            if (std::strlen(p.name) > size_t(PROFILE_NAME_LENGTH)) std::abort();
            if (p.ballClass != 0 || p.arcadeRow < 0 || p.arcadeRow >= ARCADE_ROWS) std::abort();
            if (p.arcadeColumn < 0 || p.arcadeColumn > p.arcadeRow) std::abort();
            // Only what the game writes itself is taken.
            if (p.credits < 0 || p.specialsCollected < 0) std::abort();
            for (int i = 0; i < PROFILE_PARTS; ++i)
                if (p.parts[i] < 0 || p.parts[i] >= PROFILE_PART_VALUES[i]) std::abort();
            for (float a : p.attributes)
                if (!(a >= 0.0f && a <= 1.0f)) std::abort();
            for (float t : p.bestTime)
                if (!std::isfinite(t) || t < 0.0f) std::abort();
        }
        for (float v : {saveData->musicVolume, saveData->effectsVolume})
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
        for (int t = 0; t < RECORD_GAME_TYPES; ++t)
            if (std::strlen(saveData->GetRecord(t, 7, 5, 8)->name) >= size_t(RECORD_NAME_BYTES)) std::abort();
        // Every record taken is a time from 0 up (the largest float when empty).
        for (int t = 0; t < RECORD_GAME_TYPES; ++t)
            for (int theme = 0; theme < SAVED_THEMES; ++theme)
                for (int level = 0; level < LEVELS_PER_THEME; ++level) {
                    for (int place = 0; place < RECORD_PLACES; ++place) {
                        const float time = saveData->GetRecord(t, theme, level, place)->time;
                        if (!std::isfinite(time) || time < 0.0f) std::abort();
                    }
                    const float best = saveData->GetBestRecord(0, theme, level)->time;
                    if (t == 0 && (!std::isfinite(best) || best < 0.0f)) std::abort();
                }
        // What was taken reads back to itself.
        auto again = std::make_unique<SAVE_DATA>();
        again->Reset();
        if (again->Read(after.data(), int(after.size())) != SAVE_DONE) std::abort();
        again->weapons = saveData->weapons;
        for (int n = 0; n < SAVE_PROFILES; ++n) again->profiles[n].arcadeColumn = saveData->profiles[n].arcadeColumn;
        if (Content(*again) != after) std::abort();
        saveData->Reset();
        before = Content(*saveData);
    } catch (const char*) {
        std::abort(); // nothing in a save file may be fatal
    }
    return 0;
}
