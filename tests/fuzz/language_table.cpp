// A language table file of any content: its count and offsets are checked,
// so every text handed out ends inside the file, or loading ends in the
// system's own fatal text.
#include "core/FileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "render/sprites/Language.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz::WriteScratchFile("table.txf", data, size).empty()) return 0;
    FileSystem.ClearPaths();
    FileSystem.Path(fuzz::ScratchFolder());
    STRING_TABLE table;
    try {
        table.Load("table.txf", int(size % STRING_TABLE_SLOTS));
        table.SetLanguage(int(size % STRING_TABLE_SLOTS));
        size_t total = 0;
        for (int id = -1; id < 5000; ++id) total += std::strlen(table.GetString(id));
        if (total == 0) std::abort(); // the fixed texts are never empty
    } catch (const char*) {
    }
    FileSystem.ReleaseAll();
    return 0;
}
