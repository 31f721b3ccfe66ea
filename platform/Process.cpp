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

std::string SharedTemporaryFolder()
{
    const char* temporary = std::getenv("TMPDIR");
    return temporary && temporary[0] == '/' ? temporary : "/tmp";
}

std::string LockPath(const char* name)
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    if (const char* runtime = SessionRuntimeFolder()) return std::string(runtime) + "/" + file + ".lock";
    // The shared temporary folder needs the user in the name: two users
    // each get their own lock.
    return SharedTemporaryFolder() + "/" + file + "-" + std::to_string(getuid()) + ".lock";
}

} // namespace

MUTEX_HANDLE* CreateMutexA(const char* name)
{
    LastError = LOCK_ERROR_NONE;
    const std::string path = LockPath(name);
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        LastError = (error == EACCES || error == EPERM) ? LOCK_ERROR_ACCESS_DENIED : LOCK_ERROR_NONE;
        if (LastError != LOCK_ERROR_NONE) return new MUTEX_HANDLE{};
        // Nothing stops a second copy now: the user learns why.
        std::fprintf(stderr, "The single-instance lock %s cannot be made (%s); a second copy will not be stopped\n",
                     path.c_str(), std::strerror(error));
        std::fflush(stderr);
        return nullptr;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) LastError = LOCK_ERROR_ALREADY_EXISTS;
    if (LastError != LOCK_ERROR_NONE) {
        // The handle still stands for the lock, as the caller closes it.
        close(descriptor);
        descriptor = -1;
    } else {
        Hold(descriptor);
    }
    return new MUTEX_HANDLE{descriptor};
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

void RaiseProcessPriority()
{
    int current = getpriority(PRIO_PROCESS, 0);
    if (current > -20) setpriority(PRIO_PROCESS, 0, current - 1); // refused without the privilege
}

} // namespace platform
