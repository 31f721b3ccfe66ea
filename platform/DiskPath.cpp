#include "platform/DiskPath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder that equals name without case, or "" when none does.
std::string FindEntry(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return "";
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir))
        if (strcasecmp(entry->d_name, name.c_str()) == 0) matches.push_back(entry->d_name);
    closedir(dir);
    if (matches.empty()) return "";
    return *std::min_element(matches.begin(), matches.end());
}

std::string Join(const std::string& folder, const std::string& part)
{
    if (folder.empty()) return part;
    if (folder == "/") return folder + part;
    return folder + "/" + part;
}

} // namespace

std::string ResolveDiskPath(const std::string& path)
{
    std::string resolved = (!path.empty() && (path[0] == '/')) ? "/" : "";
    bool missing = false; // once a part is missing, the rest cannot exist
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        if (part == "." || part == ".." || missing) {
            resolved = Join(resolved, part);
            continue;
        }
        std::string exact = Join(resolved, part);
        if (Exists(exact)) {
            resolved = exact;
            continue;
        }
        std::string found = FindEntry(resolved, part);
        if (found.empty()) {
            missing = true;
            resolved = exact;
        } else {
            resolved = Join(resolved, found);
        }
    }
    return resolved.empty() ? "." : resolved;
}

} // namespace platform
