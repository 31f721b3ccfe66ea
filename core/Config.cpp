#include "core/Config.h"

#include "core/FileSystem.h"
#include "platform/Profile.h"
#include "platform/System.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>

char IniBasePath[256] = "";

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

} // namespace

CONFIG::CONFIG(const char* sectionName, const char* file)
{
    if (IniBasePath[0] == '\0') CopyText(IniBasePath, sizeof IniBasePath, platform::GetModuleFileName());
    char drive[FILE_NAME_LENGTH], folder[FILE_NAME_LENGTH], name[FILE_NAME_LENGTH];
    SplitPath(IniBasePath, drive, folder, name, nullptr);
    CopyText(section, sizeof section, sectionName);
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

int32_t CONFIG::ReadInt(const char* key, int32_t& field, int32_t defaultValue)
{
    field = platform::GetPrivateProfileIntA(section, key, defaultValue, path);
    return field;
}

bool CONFIG::ReadBool(const char* key, bool& field, bool defaultValue)
{
    field = platform::GetPrivateProfileIntA(section, key, defaultValue ? 1 : 0, path) != 0;
    return field;
}

float CONFIG::ReadFloat(const char* key, float& field, float defaultValue)
{
    C_NUMERIC_LOCALE numeric;
    char defaultText[256];
    char text[256];
    std::snprintf(defaultText, sizeof defaultText, "%f", double(defaultValue));
    platform::GetPrivateProfileStringA(section, key, defaultText, text, sizeof text, path);
    float value;
    if (std::sscanf(DecimalPrefix(text).c_str(), "%f", &value) == 1) field = value;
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
    platform::WritePrivateProfileStringA(section, key, text, path);
}

void CONFIG::WriteBool(const char* key, bool value)
{
    platform::WritePrivateProfileStringA(section, key, value ? "1" : "0", path);
}

void CONFIG::WriteFloat(const char* key, float value)
{
    C_NUMERIC_LOCALE numeric;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    platform::WritePrivateProfileStringA(section, key, text, path);
}

void CONFIG::WriteString(const char* key, const char* text)
{
    platform::WritePrivateProfileStringA(section, key, text, path);
}

CONFIG_GFX::CONFIG_GFX() : CONFIG("Graphics", nullptr) {}

CONFIG_SYS::CONFIG_SYS() : CONFIG("System", nullptr) {}
