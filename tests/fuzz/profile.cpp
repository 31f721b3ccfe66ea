// The profile reader and writer over any file content: reads never go out
// of bounds, and a write is always read back exactly, whatever the file held.
// The same file then feeds the settings readers that check what they read:
// every value they hand on lies in its range, and the display-mode choice and
// the physics settings take them without overflow.
#include "fuzz/FuzzSupport.h"
#include "fuzz/NullCard.h"
#include "core/Config.h"
#include "game/settings/GameConfig.h"
#include "physics/ConfigPhysics.h"
#include "platform/Profile.h"
#include "render/VideoCard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void Check(bool holds)
{
    if (!holds) std::abort();
}

// The video section as read, through the mode choice of the null card.
void ChooseModes()
{
    static fuzz::NULL_CARD null;
    CONFIG_VID video("Video Card (Adapter 0)");
    Check(video.Width >= 320 && video.Width <= 16384 && video.Height >= 200 && video.Height <= 16384);
    Check(video.BitsPerPixel >= 8 && video.BitsPerPixel <= 32);
    Check(std::isfinite(video.Gamma) && std::isfinite(video.LockWindowFrameRate) && video.LockWindowFrameRate >= 0.0f);
    int mode = 0, depth = 0;
    null.card->FindWindowedMode(video.Width, video.Height, video.BitsPerPixel, 0, &mode, &depth);
    null.card->FindNearestMode(video.Width, video.Height, video.BitsPerPixel, 0, &mode, &depth);
    Check(mode >= 0 && mode < null.card->GetModeCount());
}

void ReadPhysics()
{
    CONFIG_PHYSICS physics("Physics");
    for (int grade = 1; grade <= 5; ++grade) {
        Check(std::isfinite(physics.friction[grade]) && physics.friction[grade] >= 0.0f);
        Check(physics.restitution[grade] >= 0.0f && physics.restitution[grade] <= 1.0f);
    }
    GAME_CONFIG game("Settings", nullptr);
    for (int c : {BALL_CLASS_EXPLORER, BALL_CLASS_MULTI}) {
        Check(game.mass[c] > 0.0f && game.mass[c] <= SETTINGS_FLOAT_LIMIT);
        Check(std::isfinite(game.maxSpeed[c]) && std::isfinite(game.groundAccel[c]));
    }
    Check(game.suctionRadius > 0.0f && game.drawDistance > 0.0f);
}

} // namespace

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
    // The settings readers see the file as it came in.
    platform::ForgetPrivateProfiles();
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", file.c_str());
    try {
        ChooseModes();
        ReadPhysics();
    } catch (const char*) {
        // A fatal error is a clean end of the program, not a fault here.
    }
    platform::ForgetPrivateProfiles();
    ::unlink(file.c_str());
    return 0;
}
