#include "platform/Profile.h"

#include "platform/DiskPath.h"
#include "platform/Shell.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// [begin, end) of text without the blanks at either side.
void Trim(const std::string& text, size_t& begin, size_t& end)
{
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return text;
}

// Where a key stands in the text of a profile file, as far as it was found.
struct LOOKUP {
    bool sectionFound = false;
    size_t insertAt = 0;         // just behind the section's last entry line
    bool keyFound = false;
    size_t valueBegin = 0;       // the value without its surrounding blanks
    size_t valueEnd = 0;
};

LOOKUP Find(const std::string& text, std::string_view section, std::string_view key)
{
    LOOKUP found;
    bool inSection = false;
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; // a byte-order mark some editors write
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        size_t next = newline == std::string::npos ? text.size() : newline + 1;
        size_t begin = at, end = newline == std::string::npos ? text.size() : newline;
        if (end > begin && text[end - 1] == '\r') --end;
        at = next;
        Trim(text, begin, end);
        if (begin == end || text[begin] == ';') continue;
        if (text[begin] == '[') {
            if (found.sectionFound) break; // only the first section of that name counts
            size_t close = text.find(']', begin);
            size_t nameBegin = begin + 1, nameEnd = (close == std::string::npos || close > end) ? end : close;
            Trim(text, nameBegin, nameEnd);
            inSection = EqualNoCase(std::string_view(text).substr(nameBegin, nameEnd - nameBegin), section);
            if (inSection) {
                found.sectionFound = true;
                found.insertAt = next;
            }
            continue;
        }
        if (!inSection) continue;
        found.insertAt = next;
        size_t equals = text.find('=', begin);
        if (equals == std::string::npos || equals >= end) continue;
        size_t keyBegin = begin, keyEnd = equals;
        Trim(text, keyBegin, keyEnd);
        if (!EqualNoCase(std::string_view(text).substr(keyBegin, keyEnd - keyBegin), key)) continue;
        found.keyFound = true;
        found.valueBegin = equals + 1;
        found.valueEnd = end;
        Trim(text, found.valueBegin, found.valueEnd);
        break;
    }
    return found;
}

// Writes text into a new file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    struct stat st;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, mode);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fclose(file) == 0 && written;
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                  char* buffer, uint32_t size, const char* file)
{
    std::string_view value = defaultText ? defaultText : "";
    std::optional<std::string> text;
    if (section && key && file) text = ReadWholeFile(ResolveDiskPath(file));
    if (text) {
        LOOKUP found = Find(*text, section, key);
        if (found.keyFound) {
            value = std::string_view(*text).substr(found.valueBegin, found.valueEnd - found.valueBegin);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
        }
    }
    if (size == 0) return 0;
    size_t count = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return uint32_t(count);
}

int32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file)
{
    char text[256];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, file) == 0) return defaultValue;
    const char* at = text;
    while (IsBlank(*at)) ++at;
    bool negative = false;
    if (*at == '-' || *at == '+') negative = *at++ == '-';
    uint32_t value = 0;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        for (at += 2;; ++at) {
            char c = LowerAscii(*at);
            if (c >= '0' && c <= '9') value = value * 16 + uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') value = value * 16 + uint32_t(c - 'a' + 10);
            else break;
        }
    } else {
        for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + uint32_t(*at - '0');
    }
    return int32_t(negative ? 0u - value : value);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file)
{
    if (!section || !key || !value || !file) return false;
    const std::string path = ResolveDiskPath(file);
    std::optional<std::string> existing = ReadWholeFile(path);
    // A file that is there but cannot be read must not be replaced by one
    // holding nothing but this key.
    if (!existing && ::access(path.c_str(), F_OK) == 0) return false;
    std::string text = existing.value_or("");
    const char* eol = text.find("\r\n") != std::string::npos ? "\r\n"
                      : text.find('\n') != std::string::npos ? "\n" : "\r\n";
    if (!text.empty() && text.back() != '\n') text += eol;

    LOOKUP found = Find(text, section, key);
    if (found.keyFound)
        text.replace(found.valueBegin, found.valueEnd - found.valueBegin, value);
    else if (found.sectionFound)
        text.insert(found.insertAt, std::string(key) + "=" + value + eol);
    else
        text += std::string("[") + section + "]" + eol + key + "=" + value + eol;
    return ReplaceFile(path, text);
}

} // namespace platform
