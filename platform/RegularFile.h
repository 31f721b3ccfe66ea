#pragma once
// Files opened for reading only when a reader can take them: a regular
// file no larger than the bound its kind sets. The check is made on the
// descriptor that was opened, so a file put in the name's place in between
// cannot slip past it, and the open itself never waits (a FIFO without a
// writer, a device). Paths are POSIX paths (see ResolveDiskPath).
#include <cstdio>
#include <string>

namespace platform {

// What OpenRegularFile found.
struct REGULAR_FILE {
    int fd = -1;          // open for reading (blocking, close-on-exec), or -1; the caller closes it
    long long size = -1;  // the file's size when it was opened
    bool missing = false; // nothing of that name (ENOENT): the one fault that is not said by why
    // Why it was not opened, as the end of a sentence after the file's
    // name: "not found", "is a folder", "is not a regular file", "is too
    // large (N bytes; at most M)", or "cannot be read: " and the system's
    // text. Empty when it was opened.
    std::string why;
};

// Opens path for reading when it is a regular file of at most largest
// bytes.
REGULAR_FILE OpenRegularFile(const std::string& path, long long largest);

// OpenRegularFile as a binary stdio stream; null, with why set, when the
// file is not opened.
std::FILE* OpenRegularStream(const std::string& path, long long largest, std::string& why);

// Opens path for writing as a binary stdio stream, made (as fopen's "wb"
// would make it) or emptied, only when it is a regular file: the open never
// waits on a FIFO or a device in the name's place. Null when not opened,
// with why set ("is a folder", "is not a regular file", or "cannot be
// written: " and the system's text) and errno the system's reason (EINVAL
// for a file of another kind that did open).
std::FILE* OpenRegularStreamToWrite(const std::string& path, std::string& why);

// What OpenRegularFile finds at path, without keeping the file open: fd is
// always -1, and why is empty when it would have opened.
REGULAR_FILE CheckRegularFile(const std::string& path, long long largest);

// The fault OpenRegularFile names for a file of size bytes over largest.
std::string FileTooLarge(long long size, long long largest);

// Reads the whole of the regular file at path, of at most largest bytes,
// into text. Returns "" when it did, else why not as OpenRegularFile says
// it (a read error, or a file that grew past largest while read, included).
std::string ReadRegularFile(const std::string& path, long long largest, std::string& text);

} // namespace platform
