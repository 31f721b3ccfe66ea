#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

struct MUTEX_HANDLE {
    int descriptor = -1;
};

namespace {

thread_local uint32_t LastError = LOCK_ERROR_NONE;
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
    if (handle->descriptor >= 0) close(handle->descriptor); // drops the lock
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
