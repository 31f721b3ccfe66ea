#include "core/FileHandle.h"

#include "core/FileKinds.h"
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "platform/DiskPath.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

FILE_HANDLE::~FILE_HANDLE()
{
    FileSystem.Forget(this);
}

void FILE_HANDLE::PadTo(int n)
{
    if (n <= 0) return;
    static const unsigned char zeros[16] = {};
    while (int rest = Tell() % n) {
        int piece = n - rest;
        if (piece > 16) piece = 16;
        if (Write(zeros, piece) != piece) return; // reported by Write
    }
}

void FILE_HANDLE::Release()
{
    FileSystem.Release(this);
}

// ---------------------------------------------------------------------------

FILE_HANDLE_DISK::~FILE_HANDLE_DISK()
{
    // A handle deleted without Close still must not leak its stream; errors
    // cannot be reported from a destructor.
    if (stream) std::fclose(stream);
}

std::string FILE_HANDLE_DISK::DiskPath(const char* name)
{
    char upper[FILE_NAME_LENGTH];
    std::snprintf(upper, sizeof(upper), "%s", name);
    for (char* c = upper; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    Log("File: %s\n", upper);
    return platform::ResolveDiskPath(upper);
}

bool FILE_HANDLE_DISK::Open(const char* name, int mode)
{
    return OpenDiskPath(DiskPath(name), mode, IsStreamedMode(mode) ? LARGEST_STREAMED_FILE : LargestFileOfKind(name));
}

bool FILE_HANDLE_DISK::OpenDiskPath(const std::string& path, int mode, long long largest)
{
    if (stream) Release();
    openFault.clear();
    // Only a regular file is read or written, and the open never waits (a
    // FIFO, a device); one past its bound, or past what 32-bit positions
    // address, is refused. The size is the one the bound was checked on,
    // taken once on the descriptor opened: a file that grows afterwards is
    // read as far as that size.
    long long end = -1;
    if (IsWriteMode(mode)) {
        stream = platform::OpenRegularStreamToWrite(path, openFault, &end);
        // Emptied as it opened; another writer may have written since.
        if (stream && end > INT_MAX) {
            std::fclose(stream);
            stream = nullptr;
            openFault = platform::FileTooLarge(end, INT_MAX);
        }
    } else {
        stream = platform::OpenRegularStream(path, std::min<long long>(largest, INT_MAX), openFault, &end);
    }
    if (!stream) return false;
    size = int(end);
    return true;
}

void FILE_HANDLE_DISK::Seek(int offset, int origin)
{
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!stream || origin < 0 || origin > 2 || std::fseek(stream, offset, whence[origin]) != 0)
        FileSystem.ReportFileError("FILE_HANDLE_DISK::Seek, Unable to seek file");
}

int FILE_HANDLE_DISK::Tell()
{
    long position = stream ? std::ftell(stream) : -1;
    if (position < 0 || position > INT_MAX) {
        FileSystem.ReportFileError("FILE_HANDLE_DISK::Seek, Unable to seek file");
        return -1;
    }
    return int(position);
}

int FILE_HANDLE_DISK::Read(void* buffer, int n)
{
    if (n <= 0) return 0;
    int got = stream ? int(std::fread(buffer, 1, size_t(n), stream)) : 0;
    if (got < n) FileSystem.ReportFileError("FILE_HANDLE_DISK::Read, Unable to read file");
    return got;
}

int FILE_HANDLE_DISK::Write(const void* buffer, int n)
{
    if (n <= 0) return 0;
    int put = stream ? int(std::fwrite(buffer, 1, size_t(n), stream)) : 0;
    if (put < n) FileSystem.ReportFileError("FILE_HANDLE_DISK::Write, Unable to write file");
    return put;
}

void FILE_HANDLE_DISK::Release()
{
    if (!stream) return;
    std::FILE* closing = stream;
    stream = nullptr; // forgotten first: a fatal close error must not close it twice
    if (std::fclose(closing) != 0)
        FileSystem.ReportFileError("FILE_HANDLE_DISK::Close, Unable to close file");
}

void FILE_HANDLE_DISK::Close()
{
    FILE_HANDLE_DISK::Release();
}

// ---------------------------------------------------------------------------

FILE_HANDLE_MEM::~FILE_HANDLE_MEM()
{
    if (!borrowed) Free(data);
}

void FILE_HANDLE_MEM::Close()
{
    if (!borrowed) Free(data);
    data = nullptr;
    size = 0;
    position = 0;
    capacity = 0;
    borrowed = false;
}

void FILE_HANDLE_MEM::Seek(int offset, int origin)
{
    long long to = position;
    if (origin == 0) to = offset;
    else if (origin == 1) to = (long long)position + offset;
    else if (origin == 2) to = (long long)size - offset;
    if (to < 0) to = 0;
    if (to > size) to = size;
    position = int(to);
}

int FILE_HANDLE_MEM::Read(void* buffer, int n)
{
    int count = size - position;
    if (n < count) count = n;
    if (count <= 0) return 0;
    std::memcpy(buffer, data + position, size_t(count));
    position += count;
    return count;
}

int FILE_HANDLE_MEM::Write(const void* buffer, int n)
{
    if (n <= 0) return 0;
    long long end = (long long)position + n;
    if (end > INT_MAX / 2) FatalError("FILE_HANDLE_MEM::Write, File too large (%d)", n);
    if (end > size) {
        if (end > capacity) {
            if (borrowed) {
                // The caller's block cannot be reallocated: grow into our own.
                unsigned char* own = static_cast<unsigned char*>(Malloc(int(2 * end)));
                if (size > 0) std::memcpy(own, data, size_t(size));
                data = own;
                borrowed = false;
            } else {
                data = static_cast<unsigned char*>(Realloc(data, int(2 * end)));
            }
            capacity = int(2 * end);
        }
        size = int(end);
    }
    std::memcpy(data + position, buffer, size_t(n));
    position = int(end);
    return n;
}
