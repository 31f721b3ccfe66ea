#include "platform/Process.h"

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

bool IsWritableFolder(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

// The session's runtime folder when it names one we can make the lock in;
// null when it is unset, relative, missing (a session ended under us, a
// variable copied from elsewhere) or not ours to write.
const char* SessionRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' && IsWritableFolder(runtime) ? runtime : nullptr;
}

// The user's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache),
// made 0700 when missing; empty when there is none we can write in. No other
// user can make names there, so a lock kept under it cannot be taken from us.
std::string OwnCacheFolder()
{
    std::string base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = std::string(home) + "/.cache";
    else return "";
    ::mkdir(base.c_str(), 0700);
    return IsWritableFolder(base.c_str()) ? base : "";
}

std::string SharedTemporaryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    return temporary && temporary[0] == '/' ? temporary : "/tmp";
}

thread_local std::string FailureText;

// Says what stands in the lock's way: the caller must not take a second
// copy's lock for it, nor run without one in its place.
int Refuse(const std::string& lock, const std::string& reason)
{
    FailureText = "The single-instance lock " + lock + " cannot be taken: " + reason;
    LastError = LOCK_ERROR_ACCESS_DENIED;
    return -1;
}

// Nothing is in the way, there is only nowhere to make the lock: the one
// copy runs, and the user learns why nothing stops a second.
int CannotMake(const std::string& lock, int error)
{
    std::fprintf(stderr, "The single-instance lock %s cannot be made (%s); a second copy will not be stopped\n",
                 lock.c_str(), std::strerror(error));
    std::fflush(stderr);
    return -1;
}

// Why a folder's status (from lstat, or from fstat of the folder opened
// without following a link) does not make it the user's private folder;
// empty when it does.
std::string NotPrivate(const std::string& folder, const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "its folder " + folder + " is a link";
    if (!S_ISDIR(st.st_mode)) return "its folder " + folder + " is not a folder";
    if (st.st_uid != geteuid())
        return "its folder " + folder + " belongs to another user (user id " + std::to_string(st.st_uid) + ")";
    return "";
}

// The user's own folder for the lock, open, or -1: made
// 0700 when missing, used only when it is a folder of the user's (never a
// link, which another user could point anywhere), and closed to others
// when it was left open to them.
int OpenPrivateFolder(const std::string& folder, const std::string& lock)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return CannotMake(lock, errno);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return CannotMake(lock, errno);
    std::string problem = NotPrivate(folder, st);
    if (!problem.empty()) return Refuse(lock, problem);
    // Checked again on what was opened: the name may have been replaced in
    // between.
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return Refuse(lock, "its folder " + folder + ": " + std::strerror(errno));
    if (fstat(descriptor, &st) != 0) problem = "its folder " + folder + ": " + std::strerror(errno);
    else problem = NotPrivate(folder, st);
    if (problem.empty() && (st.st_mode & 077) != 0 && fchmod(descriptor, 0700) != 0)
        problem = "its folder " + folder + " is open to other users and cannot be closed to them (" +
                  std::strerror(errno) + ")";
    if (problem.empty()) return descriptor;
    close(descriptor);
    return Refuse(lock, problem);
}

// The lock file opened (made when missing) in folder, or -1 with
// LastError and the texts set.
int OpenLockFile(int folder, const std::string& file, const std::string& lock)
{
    int descriptor = openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    const int error = errno;
    if (error == ELOOP) return Refuse(lock, "it is a link, which is not followed");
    if (error == EACCES || error == EPERM || error == EISDIR) return Refuse(lock, std::strerror(error));
    return CannotMake(lock, error);
}

// The lock's file, opened and not yet locked, or -1; lock receives its
// path.
int OpenLock(const char* name, std::string& lock)
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    file += ".lock";
    int folder = -1;
    if (const char* runtime = SessionRuntimeFolder()) {
        lock = std::string(runtime) + "/" + file;
        folder = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return CannotMake(lock, errno);
    } else {
        // The cache folder under the user's home first: in the shared
        // temporary folder another user could take the name of ours first.
        const std::string cache = OwnCacheFolder();
        const std::string own = !cache.empty() ? cache + "/kestrix"
                                               : SharedTemporaryFolder() + "/kestrix-" + std::to_string(geteuid());
        lock = own + "/" + file;
        folder = OpenPrivateFolder(own, lock);
        if (folder < 0) return -1;
    }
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
