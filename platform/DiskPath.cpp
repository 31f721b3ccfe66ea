#include "platform/DiskPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& part);

std::string Upper(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

struct LISTING {
    timespec modified{};
    // The folder changed shortly before the scan: the file system's clock
    // is coarse, so a change right after the scan may carry the same time.
    bool recent = false;
    // Upper-cased name -> the first spelling in name order.
    std::unordered_map<std::string, std::string> names;
    // Upper-cased names that had more than one spelling.
    std::unordered_set<std::string> spelledTwice;
};

std::mutex ListingLock;
std::unordered_map<std::string, LISTING> Listings; // by folder as given

bool ModifiedTime(const std::string& folder, timespec& out)
{
    struct stat st;
    if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    out = st.st_mtim;
    return true;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The time is taken before the scan: a change during the scan then shows
// as a newer time at the next miss.
bool Scan(const std::string& folder, LISTING& out)
{
    if (!ModifiedTime(folder, out.modified)) return false;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    out.recent = now.tv_sec - out.modified.tv_sec < 2;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    out.names.clear();
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        auto [at, added] = out.names.emplace(Upper(name), name);
        if (added) continue;
        out.spelledTwice.insert(at->first);
        if (name < at->second) at->second = name;
    }
    closedir(dir);
    return true;
}

// The entry of folder that equals name without case, or "" when none does.
std::string FindEntry(const std::string& folder, const std::string& name)
{
    std::string key = Upper(name);
    std::lock_guard<std::mutex> hold(ListingLock);
    auto cached = Listings.find(folder);
    if (cached != Listings.end()) {
        auto found = cached->second.names.find(key);
        // A kept name that has gone (renamed, deleted) is a miss.
        if (found != cached->second.names.end() && Exists(Join(folder, found->second))) return found->second;
        timespec now;
        if (!cached->second.recent && ModifiedTime(folder, now) && SameTime(now, cached->second.modified))
            return "";
    }
    LISTING fresh;
    if (!Scan(folder, fresh)) {
        Listings.erase(folder);
        return "";
    }
    auto found = fresh.names.find(key);
    std::string result = found != fresh.names.end() ? found->second : "";
    Listings[folder] = std::move(fresh);
    return result;
}

std::string Join(const std::string& folder, const std::string& part)
{
    if (folder.empty()) return part;
    if (folder == "/") return folder + part;
    return folder + "/" + part;
}

// Join in place: folder becomes folder/part.
void Append(std::string& folder, std::string_view part)
{
    if (!folder.empty() && folder != "/") folder += '/';
    folder += part;
}

// The walk below in fewer system calls, or "" when it cannot tell. A part is
// taken as written unless its folder's listing has it in one other spelling;
// then one lstat asks whether the written spelling exists too (an exact match
// wins). The whole path must then exist, which also catches listings that
// are out of date. A path met before thus costs one lstat, plus one for each
// part written in another case than on disk, instead of one or two for
// every part; the path is built in one string, since this runs for every
// file the program opens.
std::string ResolveFromListings(const std::string& root, const std::vector<std::string_view>& parts, size_t length)
{
    std::string guess = root, key;
    guess.reserve(length + 1); // the parts' spellings differ in case only
    std::lock_guard<std::mutex> hold(ListingLock);
    for (std::string_view part : parts) {
        auto listing = part == "." || part == ".." ? Listings.end() : Listings.find(guess);
        const size_t folderEnd = guess.size();
        Append(guess, part);
        if (listing == Listings.end()) continue;
        key.assign(part);
        for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
        auto found = listing->second.names.find(key);
        if (found == listing->second.names.end() || listing->second.spelledTwice.count(key)) continue;
        if (found->second == part || Exists(guess)) continue;
        guess.resize(folderEnd);
        Append(guess, found->second);
    }
    return !guess.empty() && Exists(guess) ? guess : "";
}

} // namespace

std::string ResolveDiskPath(const std::string& path)
{
    const std::string root = (!path.empty() && (path[0] == '/')) ? "/" : "";
    std::vector<std::string_view> parts;
    parts.reserve(size_t(std::count_if(path.begin(), path.end(), [](char c) { return c == '/' || c == '\\'; })) + 1);
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back(std::string_view(path).substr(at, end - at));
        at = end + 1;
    }
    std::string listed = ResolveFromListings(root, parts, path.size());
    if (!listed.empty()) return listed;

    std::string resolved = root;
    bool missing = false; // once a part is missing, the rest cannot exist
    for (std::string_view view : parts) {
        const std::string part(view);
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

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

long long ReadableFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return -1;
    return (long long)st.st_size;
}

FILE_PRESENCE ProbeFileToRead(const std::string& path, std::string* reason)
{
    std::string why;
    FILE_PRESENCE presence = FILE_READABLE;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // A part of the path that is a file holds no file either.
        if (errno == ENOENT || errno == ENOTDIR) presence = FILE_MISSING;
        else presence = FILE_UNREADABLE, why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        presence = FILE_UNREADABLE, why = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        presence = FILE_UNREADABLE, why = "it is not a regular file";
    } else if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
        presence = FILE_UNREADABLE, why = std::strerror(errno);
    }
    if (reason) *reason = why;
    return presence;
}

void ClearDiskListingCache()
{
    std::lock_guard<std::mutex> hold(ListingLock);
    Listings.clear();
}

} // namespace platform
