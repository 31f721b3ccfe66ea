#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    const char* temporary = std::getenv("TMPDIR");
    return temporary && temporary[0] == '/' ? temporary : "/tmp";
}

std::string LockPath(const char* name)
{
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    std::string folder = RuntimeFolder();
    // The shared temporary folder needs the user in the name: two users
    // each get their own lock.
    if (!std::getenv("XDG_RUNTIME_DIR") || std::getenv("XDG_RUNTIME_DIR")[0] != '/')
        file += "-" + std::to_string(getuid());
    return folder + "/" + file + ".lock";
}

} // namespace

MUTEX_HANDLE* CreateMutexA(const char* name)
{
    LastError = LOCK_ERROR_NONE;
    int descriptor = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        LastError = (errno == EACCES || errno == EPERM) ? LOCK_ERROR_ACCESS_DENIED : LOCK_ERROR_NONE;
        return LastError == LOCK_ERROR_NONE ? nullptr : new MUTEX_HANDLE{};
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
