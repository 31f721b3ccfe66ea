// The profile reader and writer over any file content: reads never go out
// of bounds, and a write is always read back exactly, whatever the file held.
#include "fuzz/FuzzSupport.h"
#include "platform/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzz::WriteScratchFile("input.ini", data, size);
    if (file.empty()) return 0;

    const char* sections[] = {"Video Card (Adapter 0)", "physics", "Settings", ""};
    const char* keys[] = {"Width", "COF_High", "Version", ""};
    char buffer[256];
    for (const char* section : sections)
        for (const char* key : keys) {
            uint32_t count = platform::GetPrivateProfileStringA(section, key, "d", buffer, sizeof buffer, file.c_str());
            if (count > 255 || std::strlen(buffer) > count) std::abort();
            platform::GetPrivateProfileIntA(section, key, 5, file.c_str());
        }
    char small[3];
    platform::GetPrivateProfileStringA("Video Card (Adapter 0)", "Width", "default", small, sizeof small, file.c_str());

    if (platform::WritePrivateProfileStringA("Video Card (Adapter 0)", "Width", "640", file.c_str())) {
        platform::GetPrivateProfileStringA("VIDEO CARD (ADAPTER 0)", "width", "", buffer, sizeof buffer, file.c_str());
        if (std::strcmp(buffer, "640") != 0) std::abort();
    }
    ::unlink(file.c_str());
    return 0;
}
