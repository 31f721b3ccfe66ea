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

// Forgets every kept folder listing.
void ClearDiskListingCache();

} // namespace platform
