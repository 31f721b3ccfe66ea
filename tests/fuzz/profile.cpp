// The profile reader and writer over any file content: reads never go out
// of bounds, and a write is always read back exactly, whatever the file held.
#include "platform/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = "/tmp/fuzz-profile-" + std::to_string(::getpid()) + ".ini";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    const char* sections[] = {"Graphics", "physics", "A", ""};
    const char* keys[] = {"Width", "gravity", "k", ""};
    char buffer[256];
    for (const char* section : sections)
        for (const char* key : keys) {
            uint32_t count = platform::GetPrivateProfileStringA(section, key, "d", buffer, sizeof buffer, file.c_str());
            if (count > 255 || std::strlen(buffer) > count) std::abort();
            platform::GetPrivateProfileIntA(section, key, 5, file.c_str());
        }
    char small[3];
    platform::GetPrivateProfileStringA("Graphics", "Width", "default", small, sizeof small, file.c_str());

    if (platform::WritePrivateProfileStringA("Graphics", "Width", "640", file.c_str())) {
        platform::GetPrivateProfileStringA("GRAPHICS", "width", "", buffer, sizeof buffer, file.c_str());
        if (std::strcmp(buffer, "640") != 0) std::abort();
    }
    ::unlink(file.c_str());
    return 0;
}
