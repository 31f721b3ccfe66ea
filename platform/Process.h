#pragma once
// The process facet: the named single-instance lock, the system version and
// the process priority.
//
// The single-instance lock is an exclusive lock on a per-user file in the
// first of these places that is the user's own:
// - $XDG_RUNTIME_DIR/<name>.lock, when that variable is an absolute path
//   naming a folder of the user's that is closed to everyone else (mode
//   0700), as a runtime folder must be;
// - <cache folder>/kestrix/<name>.lock ($XDG_CACHE_HOME when it is an
//   absolute path, else ~/.cache), when the cache folder is the user's and
//   no other user may write in it; a missing one is made 0700, and only in
//   a folder of the user's;
// - <temporary folder>/kestrix-<user id>/<name>.lock ($TMPDIR when it is an
//   absolute path, else /tmp).
// The lock's own folder (kestrix, kestrix-<user id>) is made 0700 and used
// only when it is a real folder (not a link) that the user owns; a folder of
// ours open to others is closed to them first. One in the cache folder that
// is not is passed over for the temporary folder; one in the temporary
// folder that is not (another user may make that name first) leaves the
// program without the lock, which a line on stderr says. The lock file
// itself is never reached through a link, and is only ever the user's own
// (its owner read on the descriptor opened): another user's file there is
// refused, not taken for a second copy.
// The system drops the lock with the process that holds it, so a crashed
// run never leaves it taken; a child process does not inherit it (and is
// ended with its parent); a test gives each run its own runtime folder.
#include <cstdint>

namespace platform {

struct MUTEX_HANDLE;

// GetLastError after CreateMutexA.
constexpr uint32_t LOCK_ERROR_NONE = 0;
constexpr uint32_t LOCK_ERROR_ACCESS_DENIED = 5;
constexpr uint32_t LOCK_ERROR_ALREADY_EXISTS = 183;

// Takes the named lock. The handle is null only when the lock file cannot be
// made at all, for want of a folder of the user's to make it in (a line on
// stderr then says so). GetLastError then tells LOCK_ERROR_ALREADY_EXISTS
// when another handle (in any process) holds the lock,
// LOCK_ERROR_ACCESS_DENIED when something stands in the lock file's place in
// the user's own folder (a file we may not open, another user's file, a
// link: LockFailureText says which), else LOCK_ERROR_NONE.
MUTEX_HANDLE* CreateMutexA(const char* name);
uint32_t GetLastError();
// After LOCK_ERROR_ACCESS_DENIED: the file or folder in the lock's way and
// why, in one line without its end ("The single-instance lock ... cannot be
// taken: ..."); empty after any other outcome.
const char* LockFailureText();
// Releases the lock if held and frees the handle. Null is ignored.
void CloseHandle(MUTEX_HANDLE* handle);

// The system version as the engine reads it: bit 31 clear for the NT family,
// the major version in the low byte, the minor in the next. This platform
// reports NT 5.1. Tests put another value in with SetVersionForTesting
// (0 restores the real one).
uint32_t GetVersion();
void SetVersionForTesting(uint32_t version);

// A write past the file-size limit (ulimit -f) then fails with EFBIG, to be
// said like any other failed write, rather than ending the process by
// SIGXFSZ with its file half written.
void IgnoreFileSizeSignal();

// Asks for a higher scheduling priority; without the privilege it stays as
// it was. A hint only: nothing depends on the outcome.
void RaiseProcessPriority();

} // namespace platform
