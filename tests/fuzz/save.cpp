// Save loading over any file content: a load either fails with its code or
// delivers exactly what the sum vouches for, and a save of any data loads
// back unchanged.
#include "core/FileSystem.h"
#include "core/SaveStorage.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string SaveFileName()
{
    static const std::string folder = [] {
        const std::string appData = std::string(fuzz::ScratchFolder()) + "data";
        ::setenv("XDG_DATA_HOME", appData.c_str(), 1);
        SaveStorage.Init("Kestrix", "harrowdel", "kestrix", "Kestrix", "Kestrix", "");
        SaveStorage.CreateFolder();
        return appData + "/harrowdel/kestrix/KESTRIX";
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = SaveFileName();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    try {
        const int length = size >= 4 ? int(size - 4) : 0;
        std::vector<uint8_t> buffer(size_t(length) + 1);
        int result = SaveStorage.Load("Kestrix", buffer.data(), length);
        if (result == SAVE_DONE && (size < 4 || std::memcmp(buffer.data(), data + 4, size_t(length)) != 0)) std::abort();
        uint8_t fixed[16];
        SaveStorage.Load("Kestrix", fixed, sizeof fixed);
        SaveStorage.Check("Kestrix", 0, nullptr, nullptr);

        if (SaveStorage.Save("Kestrix", data, int(size)) != SAVE_DONE) std::abort();
        std::vector<uint8_t> back(size + 1);
        if (SaveStorage.Load("Kestrix", back.data(), int(size)) != SAVE_DONE) std::abort();
        if (size && std::memcmp(back.data(), data, size) != 0) std::abort();
    } catch (const char*) {
        // a disk error without a file-error callback: the system's own fatal path
    }
    return 0;
}
