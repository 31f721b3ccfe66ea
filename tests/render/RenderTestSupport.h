#pragma once
// What the rendering tests share: the fatal-text helper, display modes of the
// null graphics layer, a bare device on a card, and a settings file in a
// scratch folder of the test's own.
#include "core/Config.h"
#include "platform/GraphicsNull.h"
#include "render/VideoCard.h"
#include "tests/core/FatalText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace render_test {

inline D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8, UINT hz = 60)
{
    return {width, height, hz, format};
}

// A windowed 640 × 480 device with a 16-bit depth buffer, made straight on
// Direct3D for tests that need a device but not the card's choice of mode.
inline void CreateBareDevice(VIDEO_CARD* card)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                     &card->device), D3D_OK);
}

// Points IniBasePath at baseName in a fresh scratch folder, so that every
// settings section lands in the folder's settings file; removes the folder
// and clears IniBasePath again at the end.
class SCRATCH_SETTINGS {
public:
    SCRATCH_SETTINGS(const char* prefix, const char* baseName)
        : root(std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root);
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", (root / baseName).c_str());
        iniPath = (root / std::filesystem::path(baseName).stem()).string() + ".ini";
    }
    ~SCRATCH_SETTINGS()
    {
        IniBasePath[0] = '\0';
        std::filesystem::remove_all(root);
    }
    SCRATCH_SETTINGS(const SCRATCH_SETTINGS&) = delete;
    SCRATCH_SETTINGS& operator=(const SCRATCH_SETTINGS&) = delete;

    void Write(const std::string& text) const { std::ofstream(iniPath) << text; }
    // The file's text with its line ends as "\n" (the profile writer's are
    // its own business).
    std::string Read() const
    {
        std::ifstream in(iniPath);
        std::stringstream text;
        text << in.rdbuf();
        std::string lines = text.str();
        std::erase(lines, '\r');
        return lines;
    }

    const std::filesystem::path root;
    std::string iniPath; // the settings file the sections use
};

} // namespace render_test
