#include "core/Config.h"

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

struct PATH_PARTS {
    std::string drive, folder, name;
};

// Drive ("C:"), folder (up to and including the last separator) and name
// (without its extension) of a file name.
PATH_PARTS SplitFileName(const char* file)
{
    PATH_PARTS parts;
    std::string rest = file;
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    size_t slash = rest.find_last_of("/\\");
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    parts.folder = rest.substr(0, nameAt);
    parts.name = rest.substr(nameAt);
    size_t dot = parts.name.find_last_of('.');
    if (dot != std::string::npos) parts.name.erase(dot);
    return parts;
}

void CopyText(char* to, size_t size, const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

} // namespace

CONFIG::CONFIG(const char* sectionName, const char* file)
{
    if (IniBasePath[0] == '\0') CopyText(IniBasePath, sizeof IniBasePath, platform::GetModuleFileName());
    const PATH_PARTS base = SplitFileName(IniBasePath);
    CopyText(section, sizeof section, sectionName);
    if (file) {
        CopyText(path, sizeof path, ".\\" + SplitFileName(file).name + ".ini");
    } else if (!base.drive.empty() || !base.folder.empty()) {
        // A base without a drive letter keeps its folder: on this platform
        // the per-user settings file is an absolute path with no drive.
        CopyText(path, sizeof path, base.drive + base.folder + base.name + ".ini");
    } else {
        CopyText(path, sizeof path, ".\\" + base.name + ".ini");
    }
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
    if (std::sscanf(text, "%f", &value) == 1) field = value;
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
