#pragma once
// What the fuzz targets share: a scratch folder of their own for the readers
// that can only open files by name.
//
// The folder lives on a memory-backed file system (/dev/shm where there is
// one) and holds nothing but the target's own file, so each run costs a
// write to memory and a lookup in a one-entry folder instead of a disk write
// and a scan of a crowded /tmp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

// "<memory fs>/kestrix-fuzz-<pid>/", made on first use and removed at a
// normal exit. libFuzzer ends every other way (a finding, a time-out, a
// signal) without the exit handlers: tools/fuzz.sh removes the folder then.
// Kept in a plain array: the exit handler runs after static strings die.
inline const char* ScratchFolder()
{
    static char folder[128];
    if (!folder[0]) {
        struct stat info {};
        const bool shm = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0;
        std::snprintf(folder, sizeof folder, "%s/kestrix-fuzz-%d/", shm ? "/dev/shm" : "/tmp", int(::getpid()));
        ::mkdir(folder, 0700);
        std::atexit([] {
            char command[160];
            std::snprintf(command, sizeof command, "rm -rf '%s'", folder);
            if (std::system(command) != 0) std::fprintf(stderr, "could not remove %s\n", folder);
        });
    }
    return folder;
}

// Writes the bytes to name in the scratch folder; its full path, or "" when
// the write failed (the run is then skipped).
inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = std::string(ScratchFolder()) + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "";
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written ? path : "";
}

// The C library's stderr stream sent to memory while it lives (the C
// library lets a program assign the stream), put back however the code
// under it ends: a fatal error thrown through it must not leave the
// stream swapped for every later run. Only the stream is swapped: the
// sanitizers and libFuzzer write their reports to the process's own error
// output, which stays the target's log, so a fault under it is reported
// there with its stack.
class STDERR_IN_MEMORY {
public:
    STDERR_IN_MEMORY() : memory(::open_memstream(&text, &length)), saved(stderr)
    {
        if (!memory) std::abort();
        stderr = memory;
    }
    ~STDERR_IN_MEMORY()
    {
        stderr = saved;
        std::fclose(memory);
        std::free(text);
    }
    STDERR_IN_MEMORY(const STDERR_IN_MEMORY&) = delete;
    STDERR_IN_MEMORY& operator=(const STDERR_IN_MEMORY&) = delete;

    std::string Said()
    {
        std::fflush(memory);
        return std::string(text, length);
    }

private:
    char* text = nullptr;
    size_t length = 0;
    std::FILE* memory;
    std::FILE* saved;
};

// Runs read with stderr kept in memory; what it said.
template <typename READ> std::string Said(READ read)
{
    STDERR_IN_MEMORY said;
    read();
    return said.Said();
}

} // namespace fuzz
