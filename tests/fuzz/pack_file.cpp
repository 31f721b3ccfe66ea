// A pack file of any content behind a search path, and the same bytes as one
// packed block: lookups, loads and unpacking end in a result, a file error
// or the system's own fatal text, never outside their blocks.
#include "core/FileSystem.h"
#include "core/Memory.h"
#include "core/PackFile.h"
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

void IgnoreFileError(int, const char*) {}

const std::string& PackName()
{
    static const std::string name = std::string(fuzz::ScratchFolder()) + "input.bra";
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz::WriteScratchFile("input.bra", data, size).empty()) return 0;

    FileSystem.FileErrorCallback = IgnoreFileError;
    try {
        FileSystem.ClearPaths();
        FileSystem.Path((PackName() + "\\Levels").c_str());
        FileSystem.Path(PackName().c_str());
        for (const char* name : {"a.txt", "B.BIN", "levels\\b.bin", "c"}) {
            if (!FileSystem.Exists(name)) continue;
            int length = FileSystem.GetSize(name);
            if (length > (64 << 20)) continue;
            Free(FileSystem.Load(name, nullptr));
        }
    } catch (const char*) {
    }
    FileSystem.ClearPaths();
    FileSystem.ReleaseAll();
    FileSystem.FileErrorCallback = nullptr;

    // The same bytes as one packed block, with room for its unpacked size.
    if (size >= 16) {
        uint32_t unpacked = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
        if (unpacked <= (1u << 20)) {
            std::unique_ptr<uint8_t[]> out(new uint8_t[unpacked ? unpacked : 1]);
            try {
                UnpackBlock(out.get(), data, int(size));
            } catch (const char*) {
            }
        }
    }
    return 0;
}
