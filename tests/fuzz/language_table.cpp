// A language table file of any content: its count and offsets are checked,
// so every text handed out ends inside the file, or loading ends in the
// system's own fatal text.
#include "core/FileSystem.h"
#include "render/sprites/Language.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = "/tmp/fuzz-language-" + std::to_string(::getpid());
    static const bool made = ::mkdir(folder.c_str(), 0700) == 0 || true;
    (void)made;
    const std::string path = folder + "/table.txf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    FileSystem.ClearPaths();
    FileSystem.Path(folder.c_str());
    STRING_TABLE table;
    try {
        table.Load("table.txf", int(size % 10));
        table.SetLanguage(int(size % 10));
        size_t total = 0;
        for (int id = -1; id < 5000; ++id) total += std::strlen(table.GetString(id));
        if (total == 0) std::abort(); // the fixed texts are never empty
    } catch (const char*) {
    }
    FileSystem.ReleaseAll();
    return 0;
}
