// A whole per-user settings file, as the program starts with it: its
// damaged lines are dropped and the sections and keys it lacks are taken
// from the installation's file, then every
// settings section read at start checks its keys. Whatever the file held:
// no read goes out of bounds, every section and key of the installation's
// file is there afterwards with no NUL byte left, a second repair finds
// nothing to do, and reading everything a second time finds nothing to
// reject, as each rejected value was replaced by the value in use.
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

// The C library's stderr stream sent to memory while it lives (the C
// library lets a program assign the stream), put back however the code
// under it ends: a fatal error thrown through it must not leave the
// stream swapped for every later run. Only the stream is swapped: the
// sanitizers and libFuzzer write their reports to the process's own error
// output, which stays the target's log, so a fault under it is reported
// there with its stack.
class STDERR_IN_MEMORY {
public:
    STDERR_IN_MEMORY() : memory(::open_memstream(&text, &length)), saved(stderr)
    {
        if (!memory) std::abort();
        stderr = memory;
    }
    ~STDERR_IN_MEMORY()
    {
        stderr = saved;
        std::fclose(memory);
        std::free(text);
    }
    STDERR_IN_MEMORY(const STDERR_IN_MEMORY&) = delete;
    STDERR_IN_MEMORY& operator=(const STDERR_IN_MEMORY&) = delete;

    std::string Said()
    {
        std::fflush(memory);
        return std::string(text, length);
    }

private:
    char* text = nullptr;
    size_t length = 0;
    std::FILE* memory;
    std::FILE* saved;
};

// Runs read with stderr kept in memory; what it said.
template <typename READ> std::string Said(READ read)
{
    STDERR_IN_MEMORY said;
    read();
    return said.Said();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& installation = InstallationFile();
    if (installation.empty()) return 0;
    const std::string file = fuzz::WriteScratchFile("KESTRIX.INI", data, size);
    if (file.empty()) return 0;
    platform::ForgetPrivateProfiles();
    SetSettingsReadOnly(false);
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", file.c_str());

    try {
        Said([&] { RepairSettingsFile(file.c_str(), installation.c_str()); });
        const std::vector<std::string> have = LowerSectionNames(file.c_str(), false);
        for (const std::string& section : LowerSectionNames(installation.c_str(), true))
            Check(std::find(have.begin(), have.end(), section) != have.end(), "a section was not restored");
        const std::optional<std::string> repaired = platform::GetPrivateProfileText(file.c_str());
        Check(repaired && repaired->find('\0') == std::string::npos, "a NUL byte was kept");
        for (const platform::PROFILE_SECTION& section : platform::GetPrivateProfileSectionsA(installation.c_str()))
            for (const auto& entry : section.entries) {
                char value[256];
                Check(platform::FindPrivateProfileString(section.name.c_str(), entry.first.c_str(), value, sizeof value,
                                                         file.c_str()),
                      "a key was not restored");
            }
        // Repaired once, the file needs nothing more.
        const std::string again = Said([&] { RepairSettingsFile(file.c_str(), installation.c_str()); });
        if (!again.empty()) std::fprintf(stderr, "%s", again.c_str());
        Check(again.empty(), "a second repair");
        Said(ReadEverySection);
        const std::string second = Said(ReadEverySection);
        if (!second.empty()) std::fprintf(stderr, "%s", second.c_str());
        Check(second.empty(), "a value written back is rejected when read again");
    } catch (const char*) {
        // A fatal error is a clean end of the program, not a fault here.
    }
    platform::ForgetPrivateProfiles();
    ::unlink(file.c_str());
    return 0;
}
