#include "platform/Shell.h"

#include "platform/DiskPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// fsync on a path opened read-only: enough for both files and folders.
bool SyncPath(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

int ErrorFromErrno(int error)
{
    switch (error) {
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_PATH_NOT_FOUND;
    }
}

} // namespace

bool SHGetFolderPathA(int folder, char* path)
{
    path[0] = '\0';
    if (folder != CSIDL_LOCAL_APPDATA) return false;
    std::string found;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && data[0] == '/') found = data;
    else if (home && home[0] == '/') found = std::string(home) + "/.local/share";
    else return false;
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    if (found.size() >= size_t(MAX_PATH)) return false;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return true;
}

int SHCreateDirectoryExA(const char* path)
{
    const std::string target = ResolveDiskPath(path);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    // Make each missing folder from the top down; a race with another maker
    // of the same folder is not an error.
    size_t at = target[0] == '/' ? 1 : 0;
    while (at <= target.size()) {
        size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(0, end);
        at = end + 1;
        if (IsFolder(part)) continue;
        if (::mkdir(part.c_str(), 0777) != 0 && !(errno == EEXIST && IsFolder(part)))
            return errno == EEXIST || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    }
    return 0;
}

bool PathFileExistsA(const char* path)
{
    struct stat st;
    return ::stat(ResolveDiskPath(path).c_str(), &st) == 0;
}

bool DeleteFileA(const char* path)
{
    const std::string target = ResolveDiskPath(path);
    if (IsFolder(target)) return false;
    return ::unlink(target.c_str()) == 0;
}

bool MoveFileExA(const char* from, const char* to, uint32_t flags)
{
    const std::string source = ResolveDiskPath(from);
    const std::string target = ResolveDiskPath(to);
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::lstat(target.c_str(), &st) == 0) return false;
    if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncPath(source)) return false;
    if (::rename(source.c_str(), target.c_str()) != 0) return false;
    // The rename itself lives in the folder: without this a power cut may
    // bring back the old name.
    if (flags & MOVEFILE_WRITE_THROUGH) SyncPath(ParentOf(target));
    return true;
}

} // namespace platform
