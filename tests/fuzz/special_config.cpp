// The career specials' file Special.ini as the game reads it from the
// working folder (and from the player's folder after a save): whatever it
// holds, every level's count lies between 0 and what the level may hold
// (the levels of the save's packed area within its bytes), the counts sum
// to the total, each level has that many positions, every position is
// finite and within the settings' bounds with w = 1, and what it lacks is
// said in at most one line (each value not used has its own). Saved and read again, the levels are the same and
// nothing is said. A fatal error ends a run cleanly; a crash, a sanitizer
// report or a run that takes far longer than the file's size calls for is
// a finding. Inputs reach the largest settings file read
// (tests/fuzz/special_config.options).
#include "fuzz/FuzzSupport.h"
#include "core/Config.h"
#include "game/settings/SpecialConfig.h"
#include "platform/Profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "special_config fuzz: %s\n", what);
    std::abort();
}

// The game names the file by its bare name, relative to the working folder:
// the run reads it in the scratch folder and goes back after, however it
// ends.
class IN_FOLDER {
public:
    explicit IN_FOLDER(const char* folder) : back(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        Check(back >= 0 && ::chdir(folder) == 0, "cannot enter the scratch folder");
    }
    ~IN_FOLDER()
    {
        if (::fchdir(back) != 0) std::abort();
        ::close(back);
    }
    IN_FOLDER(const IN_FOLDER&) = delete;
    IN_FOLDER& operator=(const IN_FOLDER&) = delete;

private:
    int back;
};

void CheckLevels(const SPECIAL_CONFIG& config)
{
    int32_t sum = 0;
    int packed = 0;
    for (int r = 0; r < SPECIAL_RECORDS; ++r) {
        const SPECIAL_RECORD& record = config.records[r];
        Check(record.count == record.positions.count, "a level's count differs from its positions");
        Check(record.count >= 0 && record.count <= SPECIAL_MAX_PER_LEVEL, "a level's count out of bounds");
        Check(r < SPECIAL_LOADED_RECORDS || record.count == 0, "a level past the loaded ones holds specials");
        if (r < SPECIAL_SAVED_LEVELS) packed += (record.count + 7) / 8;
        sum += record.count;
        for (int s = 0; s < record.count; ++s) {
            const VECTOR& p = record.positions[s];
            for (float axis : {p.x, p.y, p.z})
                Check(std::isfinite(axis) && std::fabs(axis) <= SETTINGS_FLOAT_LIMIT, "a position out of bounds");
            Check(p.w == 1.0f, "a position's w is not 1");
        }
    }
    Check(packed <= SPECIAL_PACKED_BYTES, "the saved levels overflow the save's packed area");
    Check(sum == config.total, "the total differs from the counts");
}

// Whether "%f" text of a read back reads as b: six digits after the point.
bool SameAsWritten(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f + std::fabs(a) * 1e-6f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzz::WriteScratchFile("Special.ini", data, size);
    if (file.empty()) return 0;
    platform::ForgetPrivateProfiles();
    SetSettingsReadOnly(false);
    try {
        IN_FOLDER scratch(fuzz::ScratchFolder());
        std::unique_ptr<SPECIAL_CONFIG> read;
        const std::string said = fuzz::Said([&] { read = std::make_unique<SPECIAL_CONFIG>("SPECIALS", "Special.ini"); });
        SPECIAL_CONFIG& config = *read;
        // The file's own summary starts a line; a level's line names the
        // level in brackets, and a value quoted in another line may hold
        // any text, the summary's words among them.
        size_t named = 0;
        for (size_t line = 0; line < said.size(); line = said.find('\n', line) + 1) {
            if (said.compare(line, 13, "Special.ini: ") == 0 && said.compare(line + 13, 1, "[") != 0) ++named;
            if (said.find('\n', line) == std::string::npos) break;
        }
        Check(named <= 1, "the file is named more than once");
        CheckLevels(config);
        // Saved (in memory: nothing is flushed) and read again.
        config.Save();
        std::unique_ptr<SPECIAL_CONFIG> again;
        const std::string saidAgain =
            fuzz::Said([&] { again = std::make_unique<SPECIAL_CONFIG>("SPECIALS", "Special.ini"); });
        if (!saidAgain.empty()) std::fprintf(stderr, "%s", saidAgain.c_str());
        // By the name the settings use: the kept copy of the file is found
        // by its name as given, and "Special.ini" would read it afresh.
        const bool readable = platform::WhyPrivateProfileUnreadable(again->GetPath()).empty();
        Check(saidAgain.empty() || !readable, "a saved file is named when read again");
        CheckLevels(*again);
        for (int r = 0; r < SPECIAL_LOADED_RECORDS && readable; ++r) {
            const SPECIAL_RECORD &before = config.records[r], &after = again->records[r];
            Check(before.count == after.count, "a level's count changed when saved");
            for (int s = 0; s < before.count; ++s)
                Check(SameAsWritten(before.positions[s].x, after.positions[s].x) &&
                          SameAsWritten(before.positions[s].y, after.positions[s].y) &&
                          SameAsWritten(before.positions[s].z, after.positions[s].z),
                      "a position changed when saved");
        }
    } catch (const char*) {
        // A fatal error is a clean end of the program, not a fault here.
    }
    platform::ForgetPrivateProfiles();
    ::unlink(file.c_str());
    return 0;
}
