#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes a descriptor on every path out unless it is handed on.
class DESCRIPTOR {
public:
    explicit DESCRIPTOR(int fd) : fd(fd) {}
    ~DESCRIPTOR()
    {
        if (fd >= 0) ::close(fd);
    }
    DESCRIPTOR(const DESCRIPTOR&) = delete;
    DESCRIPTOR& operator=(const DESCRIPTOR&) = delete;
    int Get() const { return fd; }
    int Release()
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }

private:
    int fd;
};

std::string SystemFault(int error)
{
    return std::string("cannot be read: ") + std::strerror(error);
}

} // namespace

std::string FileTooLarge(long long size, long long largest)
{
    return "is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(largest) + ")";
}

REGULAR_FILE OpenRegularFile(const std::string& path, long long largest)
{
    REGULAR_FILE file;
    // O_NONBLOCK: opening a FIFO without a writer, or a device that waits
    // for a carrier, returns at once instead of waiting for ever; O_NOCTTY:
    // a terminal in the name's place never becomes ours.
    DESCRIPTOR opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.Get() < 0) {
        file.missing = errno == ENOENT;
        file.why = file.missing ? "not found" : SystemFault(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(opened.Get(), &st) != 0) {
        file.why = SystemFault(errno);
        return file;
    }
    if (S_ISDIR(st.st_mode)) file.why = "is a folder";
    else if (!S_ISREG(st.st_mode)) file.why = "is not a regular file";
    else if (st.st_size > largest) file.why = FileTooLarge(st.st_size, largest);
    if (!file.why.empty()) return file;
    // Reads of a regular file never wait either way, but a caller may hand
    // the descriptor on (to a stream) and expects an ordinary one.
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.why = SystemFault(errno);
        return file;
    }
    file.size = st.st_size;
    file.fd = opened.Release();
    return file;
}

std::FILE* OpenRegularStream(const std::string& path, long long largest, std::string& why, long long* size)
{
    REGULAR_FILE file = OpenRegularFile(path, largest);
    why = file.why;
    if (file.fd < 0) return nullptr;
    if (size) *size = file.size;
    DESCRIPTOR opened(file.fd);
    std::FILE* stream = ::fdopen(opened.Get(), "rb");
    if (!stream) {
        why = SystemFault(errno);
        return nullptr;
    }
    opened.Release(); // the stream's now
    return stream;
}

std::FILE* OpenRegularStreamToWrite(const std::string& path, std::string& why, long long* size)
{
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) rather than
    // waiting for one; with a reader, or a device, it is refused below.
    // O_NOFOLLOW: a link in the name's place is refused (ELOOP), never
    // written through.
    DESCRIPTOR opened(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0666));
    struct stat st {};
    if (opened.Get() < 0) {
        const int error = errno;
        if (error == EISDIR) why = "is a folder";
        else if (error == ENXIO) why = "is not a regular file";
        else if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) why = "is a link";
        else why = std::string("cannot be written: ") + std::strerror(error);
        errno = error;
        return nullptr;
    }
    if (::fstat(opened.Get(), &st) != 0) {
        const int error = errno;
        why = std::string("cannot be written: ") + std::strerror(error);
        errno = error;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        errno = EINVAL;
        return nullptr;
    }
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    std::FILE* stream = flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0
                            ? nullptr
                            : ::fdopen(opened.Get(), "wb");
    if (!stream) {
        const int error = errno;
        why = std::string("cannot be written: ") + std::strerror(error);
        errno = error;
        return nullptr;
    }
    opened.Release(); // the stream's now
    why.clear();
    if (size) *size = (long long)st.st_size;
    return stream;
}

namespace {

// Ends the name of every file written to replace another.
const char FRESH_TAG[] = ".kestrix-new";

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the file name of path has the form FreshFileName gives.
bool HasFreshFileName(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t tag = sizeof FRESH_TAG - 1;
    return name.size() > tag + 1 && name[0] == '.' && name.compare(name.size() - tag, tag, FRESH_TAG) == 0;
}

// What stands at a name a new file is to be made under, when it is not a
// leftover of ours that may go: "" for a regular file of this user's at a
// name only this program gives.
std::string InTheWay(const std::string& path, const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "is a link";
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if (!HasFreshFileName(path)) return "is not a leftover of ours";
    return "";
}

// Writes all n bytes to fd: 0, or the errno value of the failure.
int WriteAll(int fd, const void* data, size_t n)
{
    const char* at = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t put = ::write(fd, at, n);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO; // a regular file that takes nothing will take nothing later either
        at += put;
        n -= size_t(put);
    }
    return 0;
}

// The folder a rename took place in: fsync'd so that a power cut does not
// bring back the old name. Best effort: the file's own bytes are on disk.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    DESCRIPTOR opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.Get() >= 0) ::fsync(opened.Get());
}

} // namespace

std::string FreshFileName(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return folder + "." + FileNameOf(target) + FRESH_TAG;
}

FRESH_FILE::~FRESH_FILE()
{
    if (fd >= 0) ::close(fd);
    if (made && !placed && StillOurs()) ::unlink(path.c_str());
}

bool FRESH_FILE::Fail(int systemError, const std::string& what)
{
    error = systemError;
    blocker = what;
    return false;
}

bool FRESH_FILE::StillOurs() const
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (unsigned long long)(st.st_dev) == device &&
           (unsigned long long)(st.st_ino) == inode;
}

bool FRESH_FILE::Create(const std::string& name)
{
    path = name;
    blocker.clear();
    error = 0;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Only our own regular file goes: a link, or another user's file,
        // may have been put there to have us write over what it leads to or
        // to make us remove it, and a file at a name of another form may be
        // one the player made.
        const std::string standing = InTheWay(path, st);
        if (!standing.empty()) return Fail(EEXIST, standing);
        if (::unlink(path.c_str()) != 0) {
            const int removeError = errno;
            return Fail(removeError, std::string("cannot be removed: ") + std::strerror(removeError));
        }
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int openError = errno;
        // Something was put at the name after it was looked at.
        if (openError == EEXIST && ::lstat(path.c_str(), &st) == 0) {
            const std::string standing = InTheWay(path, st);
            return Fail(openError, standing.empty() ? "was made by another writer meanwhile" : standing);
        }
        return Fail(openError);
    }
    if (::fstat(fd, &st) != 0) return Fail(errno);
    made = true;
    device = (unsigned long long)(st.st_dev);
    inode = (unsigned long long)(st.st_ino);
    return true;
}

bool FRESH_FILE::Write(const void* data, size_t n)
{
    if (fd < 0) return Fail(EBADF);
    const int error = WriteAll(fd, data, n);
    return error == 0 || Fail(error);
}

bool FRESH_FILE::Replace(const std::string& target)
{
    if (fd < 0) return Fail(EBADF);
    if (::fsync(fd) != 0) return Fail(errno);
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return Fail(errno);
    // The rename moves whatever the name holds: a link put there now would
    // become the target.
    if (!StillOurs()) return Fail(0, "was removed or replaced while it was written");
    if (::rename(path.c_str(), target.c_str()) != 0) return Fail(errno);
    placed = true;
    SyncFolderOf(target);
    return true;
}

REGULAR_FILE CheckRegularFile(const std::string& path, long long largest)
{
    REGULAR_FILE file = OpenRegularFile(path, largest);
    DESCRIPTOR opened(file.fd);
    file.fd = -1;
    return file;
}

std::string ReadRegularFile(const std::string& path, long long largest, std::string& text)
{
    text.clear();
    REGULAR_FILE file = OpenRegularFile(path, largest);
    if (file.fd < 0) return file.why;
    DESCRIPTOR opened(file.fd);
    text.reserve(size_t(file.size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(opened.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            text.clear();
            return SystemFault(error);
        }
        if (got == 0) return "";
        // A file that grows while it is read is held to the same bound.
        if ((long long)(text.size()) + got > largest) {
            const long long seen = (long long)text.size() + got;
            text.clear();
            return FileTooLarge(seen, largest);
        }
        text.append(chunk, size_t(got));
    }
}

bool WriteNewFile(const std::string& path, const void* data, size_t n, std::string& why)
{
    why.clear();
    const auto fail = [&why](int error) {
        why = error == EEXIST ? "is there already" : std::string("cannot be written: ") + std::strerror(error);
        errno = error;
        return false;
    };
    // O_EXCL with O_CREAT: a name taken by anything, a link included, fails.
    DESCRIPTOR opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (opened.Get() < 0) return fail(errno);
    struct stat made {};
    if (::fstat(opened.Get(), &made) != 0) return fail(errno);
    int error = WriteAll(opened.Get(), data, n);
    if (!error && ::fsync(opened.Get()) != 0) error = errno;
    const int closing = opened.Release();
    if (::close(closing) != 0 && !error) error = errno;
    if (error) {
        // Removed only while the name still holds the file made here.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && st.st_dev == made.st_dev && st.st_ino == made.st_ino)
            ::unlink(path.c_str());
        return fail(error);
    }
    SyncFolderOf(path);
    return true;
}

} // namespace platform
