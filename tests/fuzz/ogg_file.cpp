// The Ogg Vorbis reader on arbitrary bytes: header errors end in the
// reader's fatal texts; whatever opens is read to its end, plain and
// looping.
#include "audio/OggFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("input.ogg", data, size);
    if (path.empty()) return 0;
    OGG_FILE ogg;
    try {
        ogg.Open(path.c_str());
        static uint8_t buffer[4096];
        for (int i = 0; i < 256 && ogg.Read(buffer, sizeof(buffer)) > 0; ++i) {
        }
        ogg.Rewind();
        ogg.loop = 1;
        for (int i = 0; i < 8; ++i) ogg.Read(buffer, sizeof(buffer));
    } catch (const char*) {
    }
    return 0;
}
