#pragma once
// What the rendering tests share: the fatal-text helper, display modes of the
// null graphics layer, a bare device on a card, and a settings file in a
// scratch folder of the test's own.
#include "core/Config.h"
#include "platform/Profile.h"
#include "fixtures/TextureRecords.h"
#include "NullDeviceCard.h"
#include "platform/GraphicsNull.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "tests/TestEnvironment.h"
#include "tests/core/FatalText.h"
#include "tests/platform/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// Each of the red, green and blue channels of two 0x..RRGGBB colours within
// tolerance steps of each other (what filtering and lighting round apart).
inline testing::AssertionResult ChannelsNear(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "%06X is not near %06X", actual & 0xFFFFFFu, expected & 0xFFFFFFu);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

// A card 0 on the null device with a bare device, its render-state cache
// loaded and a back-buffer texture in slot 0: what views, cameras and
// materials draw on in the tests. Removes everything again at the end.
class NULL_CARD {
public:
    NULL_CARD()
    {
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16};
        a.textureFormats = {D3DFMT_A8R8G8B8};
        Direct3D = platform::CreateNullDirect3D(&script);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        CreateBareDevice(card);
        card->presentParameters.BackBufferWidth = 640;
        card->presentParameters.BackBufferHeight = 480;
        card->presentParameters.AutoDepthStencilFormat = D3DFMT_D16;
        card->TextureArray[0] = new TEXTURE_SCREEN;
        card->TextureArray[0]->Create(nullptr, card, false);
        card->hasDepthBuffer = true;
        card->ReadRenderState();
        script.Clear();
    }
    ~NULL_CARD() { RemoveNullCard(card); }
    NULL_CARD(const NULL_CARD&) = delete;
    NULL_CARD& operator=(const NULL_CARD&) = delete;

    DWORD State(D3DRENDERSTATETYPE state) const
    {
        DWORD value = 0;
        card->device->GetRenderState(state, &value);
        return value;
    }
    DWORD StageState(int stage, D3DTEXTURESTAGESTATETYPE type) const
    {
        DWORD value = 0;
        card->device->GetTextureStageState(DWORD(stage), type, &value);
        return value;
    }
    D3DMATRIX Transform(D3DTRANSFORMSTATETYPE which) const
    {
        D3DMATRIX m = {};
        card->device->GetTransform(which, &m);
        return m;
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};

// A 4 × 4 texture in a new slot of card whose 2 × 2 quadrants are red,
// green (top) and blue, white (bottom): sampled anywhere near a quadrant's
// middle, filtered or not, it gives that quadrant's colour. block keeps the
// bank block the record was read from.
inline int QuadrantTexture(VIDEO_CARD* card, std::vector<uint8_t>& block)
{
    card->GetAdapterModes();
    card->modeIndex = 0;
    card->modes[0].textureMap[SOURCE_8888] = CLASS_8888;
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    fixtures::TEXTURE_SPEC spec;
    spec.format = SOURCE_8888;
    spec.width = spec.height = 4;
    spec.frameData = {std::vector<uint8_t>(4 * 4 * 4)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(&spec.frameData[0][size_t(y * 4 + x) * 4], &colours[(y / 2) * 2 + x / 2], 4);
    block = fixtures::TextureBlock(spec);
    TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), block.data(), uint32_t(block.size()));
    int slot = card->TextureArray.Add(1);
    EXPECT_TRUE(card->CreateTexture(slot, &record, false));
    return slot;
}

// The 2D screen space for the length of a test (the game's 640 × 480 by
// default); the old size comes back at the end.
class SCREEN_SIZE {
public:
    explicit SCREEN_SIZE(float width = 640, float height = 480) : oldWidth(ScreenWidth), oldHeight(ScreenHeight)
    {
        ScreenWidth = width;
        ScreenHeight = height;
    }
    ~SCREEN_SIZE()
    {
        ScreenWidth = oldWidth;
        ScreenHeight = oldHeight;
    }
    SCREEN_SIZE(const SCREEN_SIZE&) = delete;
    SCREEN_SIZE& operator=(const SCREEN_SIZE&) = delete;

private:
    float oldWidth, oldHeight;
};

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
        platform::ForgetPrivateProfiles();
        std::filesystem::remove_all(root);
    }
    SCRATCH_SETTINGS(const SCRATCH_SETTINGS&) = delete;
    SCRATCH_SETTINGS& operator=(const SCRATCH_SETTINGS&) = delete;

    // A new file, as at a fresh start: writes of earlier runs not yet on
    // disk are forgotten.
    void Write(const std::string& text) const
    {
        platform::ForgetPrivateProfiles();
        std::ofstream(iniPath) << text;
    }
    // The file's text once the kept changes are written, with its line ends
    // as "\n" (the profile writer's are its own business).
    std::string Read() const
    {
        SaveSettingsFiles();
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

// Card 0 on the OpenGL device (a display is needed): an off-screen side ×
// side back buffer (with depth and stencil unless depth is false), its caps and render state read,
// the screen texture in slot 0, 32-bit source textures kept 32-bit, the
// default shader and the primitive blocks. Removes all of it at the end.
class GL_CARD {
public:
    explicit GL_CARD(UINT side, bool depth = true) : side(int(side))
    {
        Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        if (!Direct3D) return;
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(side, depth);
        if (Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &card->device) !=
            D3D_OK) {
            ADD_FAILURE() << "no OpenGL device";
            delete card;
            card = nullptr;
            VideoCards[0] = nullptr;
            return;
        }
        card->presentParameters = p;
        card->hasDepthBuffer = card->hasStencil = depth;
        card->ReadDeviceCaps(card->device);
        card->ReadRenderState();
        card->TextureArray[0] = new TEXTURE_SCREEN;
        card->TextureArray[0]->Create(nullptr, card, false);
        card->GetAdapterModes();
        card->modeIndex = 0;
        card->modes[0].textureMap[SOURCE_8888] = CLASS_8888;
        card->SetShader(0, new VSHADER_DEFAULT(card));
        PrimBuffer.Init();
    }
    ~GL_CARD()
    {
        PrimBuffer.Free();
        CurrentView = nullptr;
        delete card;
        VideoCards[0] = nullptr;
        if (Direct3D) Direct3D->Release();
        Direct3D = nullptr;
    }
    GL_CARD(const GL_CARD&) = delete;
    GL_CARD& operator=(const GL_CARD&) = delete;

    uint32_t Pixel(int x, int y) const { return graphics_test::BackBufferPixel(card->device, x, y); }
    // A scene begun on the back buffer cleared to black at depth 1. With
    // pixelSpace, world units are its pixels and z 0..1 goes straight to
    // depth: the projection a camera would set, for drawing without one.
    void BeginFrame(bool pixelSpace) const
    {
        if (pixelSpace) {
            D3DXMATRIX ortho;
            D3DXMatrixOrthoOffCenterLH(&ortho, 0, float(side), float(side), 0, 0, 1);
            card->device->SetTransform(D3DTS_PROJECTION, &ortho);
        }
        card->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        card->device->BeginScene();
    }
    // The view's primitive lists drawn and the scene ended.
    void EndFrame(VIEW& view) const
    {
        view.primitives.PrepareStages(card);
        view.primitives.Render3D(card);
        view.primitives.Render2D(card);
        card->device->EndScene();
    }
    // The whole back buffer as 0xRRGGBB, row by row.
    std::vector<uint32_t> Pixels() const { return graphics_test::ReadBackBuffer(card->device, side, side); }

    const int side;
    VIDEO_CARD* card = nullptr;
};

// A GL_CARD whose 2D screen space is its side × side back buffer while it
// lasts; the space is set first, since the screen texture takes its size
// from it.
class GL_SCREEN_CARD : private SCREEN_SIZE, public GL_CARD {
public:
    explicit GL_SCREEN_CARD(UINT side) : SCREEN_SIZE(float(side), float(side)), GL_CARD(side) {}
};

// A test drawing on a GL_SCREEN_CARD of side × side: skipped (failed where
// the tools are required) without a display. A derived SetUp goes on only
// when this one made the card.
template <UINT side>
class GL_SCREEN_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        gl = std::make_unique<GL_SCREEN_CARD>(side);
        card = gl->card;
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override
    {
        if (!card) return;
        CurrentView = nullptr;
        gl.reset();
    }
    bool Ready() const { return card != nullptr; }
    uint32_t Pixel(int x, int y) { return gl->Pixel(x, y); }

    std::unique_ptr<GL_SCREEN_CARD> gl;
    VIDEO_CARD* card = nullptr;
};

} // namespace render_test
