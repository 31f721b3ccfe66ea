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

std::FILE* OpenRegularStream(const std::string& path, long long largest, std::string& why)
{
    REGULAR_FILE file = OpenRegularFile(path, largest);
    why = file.why;
    if (file.fd < 0) return nullptr;
    DESCRIPTOR opened(file.fd);
    std::FILE* stream = ::fdopen(opened.Get(), "rb");
    if (!stream) {
        why = SystemFault(errno);
        return nullptr;
    }
    opened.Release(); // the stream's now
    return stream;
}

std::FILE* OpenRegularStreamToWrite(const std::string& path, std::string& why)
{
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) rather than
    // waiting for one; with a reader, or a device, it is refused below.
    DESCRIPTOR opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat st {};
    if (opened.Get() < 0) {
        const int error = errno;
        why = error == EISDIR ? "is a folder"
              : error == ENXIO ? "is not a regular file"
                               : std::string("cannot be written: ") + std::strerror(error);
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
    return stream;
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

} // namespace platform
