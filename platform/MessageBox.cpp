#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

bool IsUnattended()
{
    const char* headless = std::getenv("KESTRIX_HEADLESS");
    if (headless && *headless && *headless != '0') return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void ShowMessageBox(const std::string& title, const std::string& text)
{
    if (!IsUnattended() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace platform
