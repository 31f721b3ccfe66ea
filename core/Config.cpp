#include "core/Config.h"

#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/DiskPath.h"
#include "platform/Profile.h"
#include "platform/System.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <utility>
#include <vector>

char IniBasePath[256] = "";

namespace {
bool ReadOnly = false;
}

void SetSettingsReadOnly(bool readOnly)
{
    ReadOnly = readOnly;
}

bool SettingsReadOnly()
{
    return ReadOnly;
}

bool SaveSettingsFiles()
{
    bool saved = true;
    for (const platform::PROFILE_WRITE_FAILURE& failure : platform::FlushPrivateProfiles()) {
        Log("The settings could not be saved to %s: %s\n", failure.path.c_str(), std::strerror(failure.error));
        std::fprintf(stderr, "The settings could not be saved to %s: %s\n", failure.path.c_str(),
                     std::strerror(failure.error));
        saved = false;
    }
    std::fflush(stderr);
    return saved;
}

SETTINGS_BATCH::SETTINGS_BATCH()
{
    platform::BeginProfileBatch();
}

SETTINGS_BATCH::~SETTINGS_BATCH()
{
    platform::EndProfileBatch();
}

int RestoreMissingSections(const char* file, const char* from)
{
    const std::vector<platform::PROFILE_SECTION> have = platform::GetPrivateProfileSectionsA(file);
    // Whole names, as the settings file matches them: a damaged header such
    // as "[Physics" followed by NUL bytes and more text names another
    // section, not "Physics".
    auto sameName = [](const std::string& a, const std::string& b) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
    };
    auto present = [&](const std::string& name) {
        return std::any_of(have.begin(), have.end(),
                           [&](const platform::PROFILE_SECTION& s) { return sameName(s.name, name); });
    };
    std::vector<platform::PROFILE_SECTION> missing;
    size_t wanted = 0;
    for (platform::PROFILE_SECTION& section : platform::GetPrivateProfileSectionsA(from)) {
        if (section.entries.empty()) continue; // nothing in it to lose
        ++wanted;
        if (!present(section.name)) missing.push_back(std::move(section));
    }
    if (missing.empty()) return 0;
    const std::string path = platform::ResolveDiskPath(file), source = platform::ResolveDiskPath(from);
    char text[1024];
    if (missing.size() == wanted)
        std::snprintf(text, sizeof text, "Settings: %s cannot be read as a settings file; its settings are taken from %s again\n",
                      path.c_str(), source.c_str());
    else
        std::snprintf(text, sizeof text, "Settings: %s lacks %d of the %d sections of %s; they are taken from there again\n",
                      path.c_str(), int(missing.size()), int(wanted), source.c_str());
    Log("%s", text);
    std::fputs(text, stderr);
    std::fflush(stderr);
    SETTINGS_BATCH batch;
    if (!ReadOnly)
        for (const platform::PROFILE_SECTION& section : missing)
            for (const auto& [key, value] : section.entries)
                platform::WritePrivateProfileStringA(section.name.c_str(), key.c_str(), value.c_str(), file);
    return int(missing.size());
}

namespace {

// "%f" must read and write '.' whatever locale the process runs in, or a
// comma-decimal locale would rewrite every float in the settings file.
class C_NUMERIC_LOCALE {
public:
    C_NUMERIC_LOCALE() : previous(uselocale(Locale())) {}
    ~C_NUMERIC_LOCALE() { uselocale(previous); }

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous;
};

void CopyText(char* to, size_t size, const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The part of text that reads as a decimal number: blanks, a sign, digits
// with at most one point, and an exponent with digits. This C library's
// "%f" would also take "inf", "nan" and hexadecimal numbers; a hand-edited
// "nan" must leave a setting as it was, not poison it.
std::string DecimalPrefix(const char* text)
{
    const char* end = text;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end == '+' || *end == '-') ++end;
    int digits = 0;
    for (; IsDigit(*end); ++end) ++digits;
    if (*end == '.') ++end;
    for (; IsDigit(*end); ++end) ++digits;
    if (digits == 0) return "";
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (IsDigit(*exponent)) {
            while (IsDigit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    return std::string(text, end);
}

// Why an integer's text cannot be used, or null when it reads as value: the
// digits GetPrivateProfileIntA would read (with sign, or 0x and up to 8 hex
// digits), followed by nothing but blanks.
const char* ParseInt(const char* text, int32_t& value)
{
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    uint64_t magnitude = 0;
    constexpr uint64_t HEX_LIMIT = 0xFFFFFFFFull;
    constexpr uint64_t DECIMAL_LIMIT = 0x80000000ull; // -2^31 still fits
    const char* tooFar = negative ? "too small" : "too large";
    const char* digits;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        for (at += 2, digits = at;; ++at) {
            char c = *at;
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0) break;
            magnitude = magnitude * 16 + uint64_t(digit);
            if (magnitude > HEX_LIMIT) return tooFar;
        }
        uint32_t bits = uint32_t(magnitude);
        value = int32_t(negative ? 0u - bits : bits);
    } else {
        for (digits = at; IsDigit(*at); ++at) {
            magnitude = magnitude * 10 + uint64_t(*at - '0');
            if (magnitude > DECIMAL_LIMIT) return tooFar;
        }
        if (!negative && magnitude == DECIMAL_LIMIT) return tooFar;
        value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    }
    if (at == digits) return "not a number";
    while (*at == ' ' || *at == '\t') ++at;
    return *at ? "not a whole number" : nullptr;
}

} // namespace

CONFIG::CONFIG(const char* sectionName, const char* file)
{
    if (IniBasePath[0] == '\0') CopyText(IniBasePath, sizeof IniBasePath, platform::GetModuleFileName());
    char drive[FILE_NAME_LENGTH], folder[FILE_NAME_LENGTH], name[FILE_NAME_LENGTH];
    SplitPath(IniBasePath, drive, folder, name, nullptr);
    CopyText(section, sizeof section, sectionName);
    ownFile = file != nullptr;
    if (file) {
        char ownName[FILE_NAME_LENGTH];
        SplitPath(file, nullptr, nullptr, ownName, nullptr);
        CopyText(path, sizeof path, std::string(".\\") + ownName + ".ini");
    } else if (drive[0] || folder[0]) {
        // A base without a drive letter keeps its folder: on this platform
        // the per-user settings file is an absolute path with no drive.
        CopyText(path, sizeof path, std::string(drive) + folder + name + ".ini");
    } else {
        CopyText(path, sizeof path, std::string(".\\") + name + ".ini");
    }
}

void CONFIG::SetSection(const char* name)
{
    CopyText(section, sizeof section, name);
}

bool CONFIG::ReadValue(const char* key, char (&text)[256]) const
{
    return platform::FindPrivateProfileString(section, key, text, sizeof text, path);
}

void CONFIG::Reject(const char* key, const char* text, const char* why, const char* used)
{
    // The debug log may go nowhere: the player who edited the file reads
    // stderr, and needs the file's real name to find it.
    const std::string file = platform::ResolveDiskPath(path);
    Log("Settings: %s [%s] %s=%s is %s; using %s\n", file.c_str(), section, key, text, why, used);
    std::fprintf(stderr, "Settings: %s [%s] %s=%s is %s; using %s\n", file.c_str(), section, key, text, why, used);
    // The value in use goes back into the file, so that the same warning
    // does not return at every start. A section with a file of its own
    // lives in the installation, which is never written.
    if (!ownFile) WriteString(key, used);
}

int32_t CONFIG::ReadInt(const char* key, int32_t& field, int32_t defaultValue, int32_t low, int32_t high)
{
    char text[256];
    int32_t value = defaultValue;
    if (ReadValue(key, text)) {
        char why[64] = "";
        if (const char* bad = text[0] ? ParseInt(text, value) : "empty") std::snprintf(why, sizeof why, "%s", bad);
        else if (value < low || value > high) std::snprintf(why, sizeof why, "outside %d to %d", low, high);
        if (why[0]) {
            value = defaultValue;
            char used[16];
            std::snprintf(used, sizeof used, "%d", value);
            Reject(key, text, why, used);
        }
    }
    field = value;
    return field;
}

bool CONFIG::ReadBool(const char* key, bool& field, bool defaultValue)
{
    int32_t value = defaultValue ? 1 : 0;
    char text[256];
    if (ReadValue(key, text)) {
        const char* bad = text[0] ? ParseInt(text, value) : "empty";
        if (!bad && value != 0 && value != 1) bad = "neither 0 nor 1";
        if (bad) {
            value = defaultValue ? 1 : 0;
            Reject(key, text, bad, value ? "1" : "0");
        }
    }
    field = value != 0;
    return field;
}

float CONFIG::ReadFloat(const char* key, float& field, float defaultValue, float low, float high)
{
    C_NUMERIC_LOCALE numeric;
    char defaultText[256];
    char text[256];
    std::snprintf(defaultText, sizeof defaultText, "%f", double(defaultValue));
    if (!ReadValue(key, text))
        std::snprintf(text, sizeof text, "%s", defaultText);
    float value;
    if (std::sscanf(DecimalPrefix(text).c_str(), "%f", &value) != 1) {
        // The field keeps the value it had; the file gets that value back.
        char used[64];
        std::snprintf(used, sizeof used, "%f", double(field));
        Reject(key, text, text[0] ? "not a number" : "empty", std::isfinite(field) ? used : defaultText);
        if (!std::isfinite(field)) field = defaultValue;
        return field;
    }
    if (!std::isfinite(value) || value < low || value > high) {
        char why[64];
        if (std::isfinite(value)) std::snprintf(why, sizeof why, "outside %g to %g", double(low), double(high));
        else std::snprintf(why, sizeof why, value < 0 ? "too small" : "too large");
        Reject(key, text, why, defaultText);
        value = defaultValue;
    }
    field = value;
    return field;
}

void CONFIG::ReadString(const char* key, char* buffer, const char* defaultText)
{
    platform::GetPrivateProfileStringA(section, key, defaultText, buffer, 256, path);
}

void CONFIG::WriteInt(const char* key, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    if (ReadOnly) return;
    platform::WritePrivateProfileStringA(section, key, text, path);
}

void CONFIG::WriteBool(const char* key, bool value)
{
    if (ReadOnly) return;
    platform::WritePrivateProfileStringA(section, key, value ? "1" : "0", path);
}

void CONFIG::WriteFloat(const char* key, float value)
{
    if (ReadOnly || !std::isfinite(value)) return;
    C_NUMERIC_LOCALE numeric;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    platform::WritePrivateProfileStringA(section, key, text, path);
}

void CONFIG::WriteString(const char* key, const char* text)
{
    if (ReadOnly) return;
    platform::WritePrivateProfileStringA(section, key, text, path);
}

CONFIG_GFX::CONFIG_GFX() : CONFIG("Graphics", nullptr) {}

CONFIG_SYS::CONFIG_SYS() : CONFIG("System", nullptr) {}
