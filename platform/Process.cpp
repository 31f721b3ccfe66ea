#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct MUTEX_HANDLE {
    int descriptor = -1;
};

namespace {

thread_local uint32_t LastError = LOCK_ERROR_NONE;

// The descriptors of the locks this process holds. A child (the window
// system's message box runs in one) must neither keep a lock once this
// process is gone nor outlive it.
constexpr int MAX_HELD_LOCKS = 8;
int HeldLocks[MAX_HELD_LOCKS] = {-1, -1, -1, -1, -1, -1, -1, -1};

void InChild()
{
    for (int& descriptor : HeldLocks)
        if (descriptor >= 0) {
            close(descriptor); // only the child's copy: the parent keeps its lock
            descriptor = -1;
        }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void Hold(int descriptor)
{
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, InChild); });
    for (int& slot : HeldLocks)
        if (slot < 0) {
            slot = descriptor;
            return;
        }
}

void Release(int descriptor)
{
    for (int& slot : HeldLocks)
        if (slot == descriptor) slot = -1;
}

uint32_t TestVersion = 0;

thread_local std::string FailureText;

// Says what stands in the lock's way: the caller must not take a second
// copy's lock for it, nor run without one in its place. Only what lies in a
// folder of the player's own is refused, so the player can always clear it.
int Refuse(const std::string& lock, const std::string& reason)
{
    FailureText = "The single-instance lock " + lock + " cannot be taken: " + reason;
    LastError = LOCK_ERROR_ACCESS_DENIED;
    return -1;
}

// There is no place left to make the lock in (or the last one is held by
// someone else): the one copy runs, and the user learns why nothing stops a
// second.
int CannotMake(const std::string& lock, const std::string& reason)
{
    std::fprintf(stderr, "The single-instance lock %s cannot be made (%s); a second copy will not be stopped\n",
                 lock.c_str(), reason.c_str());
    std::fflush(stderr);
    return -1;
}

// Why a folder's status does not make it a folder of the user's with none of
// the forbidden mode bits; empty when it does.
std::string NotOwnFolder(const std::string& folder, const struct stat& st, mode_t forbidden)
{
    if (S_ISLNK(st.st_mode)) return "its folder " + folder + " is a link";
    if (!S_ISDIR(st.st_mode)) return "its folder " + folder + " is not a folder";
    if (st.st_uid != geteuid())
        return "its folder " + folder + " belongs to another user (user id " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & forbidden) != 0) return "its folder " + folder + " is open to other users";
    return "";
}

// Other users may make no names in a folder without these bits, and may not
// even look into one without those.
constexpr mode_t WRITABLE_BY_OTHERS = S_IWGRP | S_IWOTH;
constexpr mode_t OPEN_TO_OTHERS = S_IRWXG | S_IRWXO;

// The folder at path, open, when it is the user's own, lacks the forbidden
// mode bits and the user may make files in it; else -1. A link to such a
// folder will do: only what it leads to is looked at.
int OpenOwnFolder(const std::string& path, mode_t forbidden)
{
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    struct stat st;
    if (fstat(folder, &st) == 0 && NotOwnFolder(path, st, forbidden).empty() &&
        faccessat(folder, ".", W_OK | X_OK, 0) == 0)
        return folder;
    close(folder);
    return -1;
}

// The session's runtime folder, open, when it is absolute and the user's
// own, closed to everyone else (a runtime folder must be); else -1: one
// others may write in or look into is passed over, as is one that is gone
// (a session ended under us, a variable copied from elsewhere).
int OpenRuntimeFolder(std::string& path)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return -1;
    path = runtime;
    return OpenOwnFolder(path, OPEN_TO_OTHERS);
}

// The user's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache),
// open, when it is the user's own and no other user may write in it; else
// -1. A missing one is made 0700, but only in a folder of the user's: a run
// with other rights must not leave the player a cache folder that is not
// theirs.
int OpenCacheFolder(std::string& path)
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') path = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') path = std::string(home) + "/.cache";
    else return -1;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string parent = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    struct stat st;
    if (::stat(parent.c_str(), &st) == 0 && st.st_uid == geteuid()) ::mkdir(path.c_str(), 0700);
    return OpenOwnFolder(path, WRITABLE_BY_OTHERS);
}

std::string SharedTemporaryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    return temporary && temporary[0] == '/' ? temporary : "/tmp";
}

// The lock's own folder name in the folder open at base (path), made 0700
// when missing, open; or -1 with problem saying why not. It is used only
// when it is a folder of the user's (never a link, which another user could
// point anywhere), and closed to others when it was left open to them.
int OpenPrivateFolder(int base, const std::string& name, const std::string& path, std::string& problem)
{
    if (mkdirat(base, name.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
        return -1;
    }
    // Only what was opened is checked: the name may be replaced between a
    // look at it and the open. A name that did not open is looked at only to
    // say what stands there (a link or a file fail alike, as no folder).
    struct stat st;
    const int folder = openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        const int error = errno;
        problem.clear();
        if (fstatat(base, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) problem = NotOwnFolder(path, st, 0);
        if (problem.empty()) problem = "its folder " + path + ": " + std::strerror(error);
        return -1;
    }
    if (fstat(folder, &st) != 0) problem = "its folder " + path + ": " + std::strerror(errno);
    else problem = NotOwnFolder(path, st, 0);
    if (problem.empty() && (st.st_mode & OPEN_TO_OTHERS) != 0 && fchmod(folder, 0700) != 0)
        problem = "its folder " + path + " is open to other users and cannot be closed to them (" +
                  std::strerror(errno) + ")";
    if (problem.empty()) return folder;
    close(folder);
    return -1;
}

// The lock file opened (made when missing) in folder, or -1 with
// LastError and the texts set. Only the user's own file is a lock: another
// user's, left in a folder of the player's that was once open to others,
// would be taken for a second copy whenever its owner holds it. Its owner is
// read from the descriptor opened, not looked up by name.
int OpenLockFile(int folder, const std::string& file, const std::string& lock)
{
    int descriptor = openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        struct stat st;
        if (fstat(descriptor, &st) != 0) {
            const int error = errno;
            close(descriptor);
            return Refuse(lock, std::strerror(error));
        }
        if (st.st_uid == geteuid()) return descriptor;
        close(descriptor);
        return Refuse(lock, "it belongs to another user (user id " + std::to_string(st.st_uid) + ")");
    }
    const int error = errno;
    if (error == ELOOP) return Refuse(lock, "it is a link, which is not followed");
    if (error == EACCES || error == EPERM || error == EISDIR) return Refuse(lock, std::strerror(error));
    return CannotMake(lock, std::strerror(error));
}

// The folder to make the lock in, open, or -1 (said on stderr); lock
// receives the lock's path. The first of these places that is the user's
// own: the session's runtime folder; a folder of ours in the cache folder;
// a folder of ours in the shared temporary folder, where another user may
// have taken its name first. No place left: no lock.
int OpenLockFolder(const std::string& file, std::string& lock)
{
    std::string base;
    int folder = OpenRuntimeFolder(base);
    if (folder >= 0) {
        lock = base + "/" + file;
        return folder;
    }
    std::string problem;
    if (const int cache = OpenCacheFolder(base); cache >= 0) {
        folder = OpenPrivateFolder(cache, "kestrix", base + "/kestrix", problem);
        close(cache);
        if (folder >= 0) {
            lock = base + "/kestrix/" + file;
            return folder;
        }
    }
    const std::string own = "kestrix-" + std::to_string(geteuid());
    base = SharedTemporaryFolder();
    lock = base + "/" + own + "/" + file;
    const int temporary = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temporary < 0) return CannotMake(lock, std::strerror(errno));
    folder = OpenPrivateFolder(temporary, own, base + "/" + own, problem);
    close(temporary);
    return folder >= 0 ? folder : CannotMake(lock, problem);
}

// The lock's file, opened and not yet locked, or -1; lock receives its
// path.
int OpenLock(const char* name, std::string& lock)
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    file += ".lock";
    const int folder = OpenLockFolder(file, lock);
    if (folder < 0) return -1;
    const int descriptor = OpenLockFile(folder, file, lock);
    close(folder);
    return descriptor;
}

} // namespace

MUTEX_HANDLE* CreateMutexA(const char* name)
{
    LastError = LOCK_ERROR_NONE;
    FailureText.clear();
    std::string lock;
    int descriptor = OpenLock(name, lock);
    if (descriptor < 0) return LastError == LOCK_ERROR_NONE ? nullptr : new MUTEX_HANDLE{};
    // Only a lock another handle holds is a second copy.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) LastError = LOCK_ERROR_ALREADY_EXISTS;
        else Refuse(lock, std::strerror(errno));
    }
    if (LastError != LOCK_ERROR_NONE) {
        // The handle still stands for the lock, as the caller closes it.
        close(descriptor);
        descriptor = -1;
    } else {
        Hold(descriptor);
    }
    return new MUTEX_HANDLE{descriptor};
}

const char* LockFailureText()
{
    return FailureText.c_str();
}

uint32_t GetLastError()
{
    return LastError;
}

void CloseHandle(MUTEX_HANDLE* handle)
{
    if (!handle) return;
    if (handle->descriptor >= 0) {
        Release(handle->descriptor);
        close(handle->descriptor); // drops the lock
    }
    delete handle;
}

uint32_t GetVersion()
{
    return TestVersion ? TestVersion : 0x00000105u; // NT family, 5.1
}

void SetVersionForTesting(uint32_t version)
{
    TestVersion = version;
}

void IgnoreFileSizeSignal()
{
    signal(SIGXFSZ, SIG_IGN);
}

void RaiseProcessPriority()
{
    int current = getpriority(PRIO_PROCESS, 0);
    if (current > -20) setpriority(PRIO_PROCESS, 0, current - 1); // refused without the privilege
}

} // namespace platform
