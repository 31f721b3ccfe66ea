// A whole per-user settings file, as the program starts with it: its
// damaged lines are dropped and the sections and keys it lacks are taken
// from the installation's file, then every settings section read at start
// checks its keys. The input is the per-user file, or the per-user file and
// the installation's after a line "%%installation%%" (without it, the
// fixed installation file tests/fuzz/installation.ini). Whatever the files
// held: no read goes out of bounds, no NUL byte is left, a second repair
// finds nothing to do (so every section and key the repair takes from the
// installation's file is there), and reading everything a second time finds
// nothing to reject, as each rejected value was replaced by the value in
// use. With the fixed installation file every section and key of it, as
// the profile reader lists them, is there afterwards. Inputs reach the
// largest settings file read (tests/fuzz/settings.options): a repair whose
// cost grows faster than the file shows as a time-out.
#include "fuzz/FuzzSupport.h"
#include "core/Config.h"
#include "game/settings/GameConfig.h"
#include "game/settings/LevelConfig.h"
#include "physics/ConfigPhysics.h"
#include "platform/Profile.h"
#include "render/VideoCard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "settings fuzz: %s\n", what);
    std::abort();
}

// The installation's settings file, copied once into the scratch folder.
const std::string& InstallationFile()
{
    static const std::string path = [] {
        std::ifstream in(KESTRIX_INSTALLATION_INI, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.empty()) {
            std::fprintf(stderr, "settings fuzz: cannot read %s\n", KESTRIX_INSTALLATION_INI);
            std::abort();
        }
        return fuzz::WriteScratchFile("install.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }();
    return path;
}

// The names of the file's sections (only those that hold a key, when
// withKeys), in lower case.
std::vector<std::string> LowerSectionNames(const char* file, bool withKeys)
{
    std::vector<std::string> names;
    for (platform::PROFILE_SECTION& section : platform::GetPrivateProfileSectionsA(file)) {
        if (withKeys && section.entries.empty()) continue;
        std::transform(section.name.begin(), section.name.end(), section.name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        names.push_back(std::move(section.name));
    }
    return names;
}

// Every section the program reads from the shared settings file at start,
// each saving what it keeps on the way out as the program does.
void ReadEverySection()
{
    CONFIG_VID video("Video Card (Adapter 0)");
    CONFIG_PHYSICS physics("Physics");
    GAME_CONFIG game("Settings", nullptr);
    LEVEL_CONFIG levels("Level", nullptr);
    SFX_CONFIG sounds("SFX", nullptr);
    sounds.ReadSound("Crate", 8);
}

// Between the per-user file and the installation's in an input.
constexpr std::string_view INSTALLATION_LINE = "\n%%installation%%\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(INSTALLATION_LINE);
    const bool fixed = split == std::string_view::npos;
    const std::string_view user = fixed ? input : input.substr(0, split + 1);
    std::string installation = InstallationFile();
    if (!fixed) {
        const std::string_view text = input.substr(split + INSTALLATION_LINE.size());
        installation = fuzz::WriteScratchFile("install-input.ini", reinterpret_cast<const uint8_t*>(text.data()),
                                              text.size());
    }
    if (installation.empty()) return 0;
    const std::string file =
        fuzz::WriteScratchFile("KESTRIX.INI", reinterpret_cast<const uint8_t*>(user.data()), user.size());
    if (file.empty()) return 0;
    platform::ForgetPrivateProfiles();
    SetSettingsReadOnly(false);
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", file.c_str());

    try {
        fuzz::Said([&] { RepairSettingsFile(file.c_str(), installation.c_str()); });
        const std::optional<std::string> repaired = platform::GetPrivateProfileText(file.c_str());
        Check(!repaired || repaired->find('\0') == std::string::npos, "a NUL byte was kept");
        // The profile reader's list of the fixed file's sections and keys is
        // what the repair takes from it; a file of any content may hold lines
        // the reader lists and the repair drops as damaged.
        if (fixed && repaired) {
            const std::vector<std::string> have = LowerSectionNames(file.c_str(), false);
            for (const std::string& section : LowerSectionNames(installation.c_str(), true))
                Check(std::find(have.begin(), have.end(), section) != have.end(), "a section was not restored");
            for (const platform::PROFILE_SECTION& section : platform::GetPrivateProfileSectionsA(installation.c_str()))
                for (const auto& entry : section.entries) {
                    char value[256];
                    Check(platform::FindPrivateProfileString(section.name.c_str(), entry.first.c_str(), value,
                                                             sizeof value, file.c_str()),
                          "a key was not restored");
                }
        }
        // Repaired once, the file needs nothing more.
        const std::string again = fuzz::Said([&] { RepairSettingsFile(file.c_str(), installation.c_str()); });
        if (!again.empty()) std::fprintf(stderr, "%s", again.c_str());
        Check(again.empty(), "a second repair");
        fuzz::Said(ReadEverySection);
        const std::string second = fuzz::Said(ReadEverySection);
        if (!second.empty()) std::fprintf(stderr, "%s", second.c_str());
        Check(second.empty(), "a value written back is rejected when read again");
    } catch (const char*) {
        // A fatal error is a clean end of the program, not a fault here.
    }
    platform::ForgetPrivateProfiles();
    ::unlink(file.c_str());
    ::unlink((file + ".before-repair").c_str()); // the text a repair kept: the next input's is its own
    if (!fixed) ::unlink(installation.c_str());
    return 0;
}
