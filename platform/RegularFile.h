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
// file is not opened. size, where given, receives the size checked against
// largest (the file may grow afterwards; that size is what is read).
std::FILE* OpenRegularStream(const std::string& path, long long largest, std::string& why,
                             long long* size = nullptr);

// Opens path for writing as a binary stdio stream, made (as fopen's "wb"
// would make it) or emptied, only when it is a regular file: the open never
// waits on a FIFO or a device in the name's place, and never writes through
// a link there (whoever may write in the folder could aim it at any file of
// ours). Null when not opened, with why set ("is a folder", "is a link",
// "is not a regular file", or "cannot be written: " and the system's text)
// and errno the system's reason (ELOOP for a link, EINVAL for a file of
// another kind that did open). size, where given, receives the file's size
// once opened (emptied, unless another writer wrote meanwhile).
std::FILE* OpenRegularStreamToWrite(const std::string& path, std::string& why, long long* size = nullptr);

// The name, beside target, that a new file meant to replace target is
// written under: "." + target's file name + ".kestrix-new". A leading dot
// and the program's own tag make a name no one gives a copy of theirs, so a
// file there can be taken for a leftover of ours; a file of any other name
// never is. Writers that need a unique name add "-" and a random part.
std::string FreshFileName(const std::string& target);

// A file written afresh under a name of its own and then renamed over the
// file it replaces, so that the old file stays whole until the new one is.
// Nothing that already stands at the new file's name is ever written
// through: the file is made by an exclusive create that follows no link.
// Until Replace has put it in place, the guard removes the file it made
// (only while the name still holds that very file).
class FRESH_FILE {
public:
    FRESH_FILE() = default;
    ~FRESH_FILE();
    FRESH_FILE(const FRESH_FILE&) = delete;
    FRESH_FILE& operator=(const FRESH_FILE&) = delete;

    // Makes path (a FreshFileName) afresh and opens it for writing. A
    // regular file of this user's left at a FreshFileName (by a write cut
    // off midway) is removed first; anything else there, and any file at a
    // name of another form, is left as it is, and Blocker says what it is.
    bool Create(const std::string& path);
    // Writes all n bytes.
    bool Write(const void* data, size_t n);
    // Puts the written bytes on disk and renames the file over target in
    // one step, and the rename on disk too. Refused when the name no longer
    // holds the file written (something was put in its place meanwhile).
    bool Replace(const std::string& target);

    // After a failure: what stands at the name, as the end of a sentence
    // after it ("is a link", "is a folder", "is not a regular file",
    // "belongs to another user", "is not a leftover of ours", "cannot be
    // removed: " and the system's text, "was removed or replaced while it
    // was written"); empty when the failure is the system's alone, said by
    // Error.
    const std::string& Blocker() const { return blocker; }
    // The system's reason for the failed call (errno there), or 0.
    int Error() const { return error; }

private:
    bool Fail(int systemError, const std::string& what = "");
    bool StillOurs() const;

    std::string path;
    int fd = -1;
    unsigned long long device = 0, inode = 0; // the file made, once made
    bool made = false, placed = false;
    std::string blocker;
    int error = 0;
};

// What OpenRegularFile finds at path, without keeping the file open: fd is
// always -1, and why is empty when it would have opened.
REGULAR_FILE CheckRegularFile(const std::string& path, long long largest);

// The fault OpenRegularFile names for a file of size bytes over largest.
std::string FileTooLarge(long long size, long long largest);

// Reads the whole of the regular file at path, of at most largest bytes,
// into text. Returns "" when it did, else why not as OpenRegularFile says
// it (a read error, or a file that grew past largest while read, included).
std::string ReadRegularFile(const std::string& path, long long largest, std::string& text);

// Makes path as a new regular file holding the n bytes of data, put on
// disk: only where nothing stands at the name (an exclusive create that
// follows no link), so no file there is ever written over or removed.
// False when it was not made whole, with why set ("is there already" when
// the name is taken, else "cannot be written: " and the system's text) and
// errno the system's reason (EEXIST for a taken name); what it made of a
// file it could not write whole is removed again.
bool WriteNewFile(const std::string& path, const void* data, size_t n, std::string& why);

} // namespace platform
