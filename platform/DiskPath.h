#pragma once
// Disk names in this system are case-insensitive and may use '\' or '/'
// between their parts. Every disk open, existence and size query goes
// through ResolveDiskPath, so "DATA\\LEVELS\\A.BIN" finds data/levels/a.bin.
#include <string>

namespace platform {

// Maps path to a POSIX path, matching each part without case against what is
// on disk (an exact match wins; otherwise the first match in name order).
// The parts that do not exist yet keep their spelling, so the result also
// names a file or folder to create. "/" starts an absolute path; "." and ".."
// keep their meaning; empty parts (doubled separators) are dropped.
std::string ResolveDiskPath(const std::string& path);

} // namespace platform
