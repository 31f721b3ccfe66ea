#pragma once
// Disk names in this system are case-insensitive and may use '\' or '/'
// between their parts. Every disk open, existence and size query goes
// through ResolveDiskPath, so "DATA\\LEVELS\\A.BIN" finds data/levels/a.bin.
//
// Each folder's listing is kept after its first scan, keyed by the names
// without case. A lookup that misses scans again only when the folder's
// modification time has changed since, so repeated lookups (level loads,
// streaming, names that are not there) do not rescan a large folder. Safe
// to call from any thread.
#include <cstdio>
#include <string>

namespace platform {

// Maps path to a POSIX path, matching each part without case against what is
// on disk (an exact match wins; otherwise the first match in name order).
// The parts that do not exist yet keep their spelling, so the result also
// names a file or folder to create. "/" starts an absolute path; "." and ".."
// keep their meaning; empty parts (doubled separators) are dropped.
std::string ResolveDiskPath(const std::string& path);

// True when path (a POSIX path) names a regular file, following links.
bool IsRegularFile(const std::string& path);
// The size of the regular file that path names when this process may read
// it, else -1: what opening it for reading would find, without opening it.
long long ReadableFileSize(const std::string& path);
// What path (a POSIX path) holds for a file this process means to read,
// following links.
enum FILE_PRESENCE {
    FILE_READABLE,   // a regular file that opening for reading would find
    FILE_MISSING,    // nothing there: no such file, a link that leads nowhere
    FILE_UNREADABLE, // something there that cannot be read; reason says why
};
// reason, where given, receives the system's text for what stands in the way
// ("Permission denied" for a file or a folder on the way closed to us, "Too
// many levels of symbolic links"), or "it is a folder", "it is not a
// regular file"; it is emptied otherwise.
FILE_PRESENCE ProbeFileToRead(const std::string& path, std::string* reason);

// Forgets every kept folder listing.
void ClearDiskListingCache();

} // namespace platform
