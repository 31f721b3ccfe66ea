// A card's device over the null device: its settings section, the windowed
// fallback chain, the order in which devices are tried, the window's style
// and menu, resets around live render targets and the screen texture.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "platform/GraphicsNull.h"
#include "platform/Window.h"
#include "render/Texture.h"
#include "render/VBuffer.h"
#include "render/VideoCard.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using render_test::Mode;

// The tests take a card through its life on a null Direct3D: settings are read when it is
// constructed, CreateDevice picks a mode and makes the device, Reset and SetVideoMode remake it,
// and deletion writes the settings back. The settings live in a scratch ini file, so WriteSettings
// has to come before MakeCard. The script describes the adapter and records the calls, and results
// are read from there, from presentParameters and from the card's texture slots. Tests that loop
// delete the card, clear its global slot and then remove the file, so that no case inherits from
// the one before.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.desktop = Mode(1024, 768, D3DFMT_X8R8G8B8);
        a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
        a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
        a.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_R5G6B5)};
        Direct3D = platform::CreateNullDirect3D(&script);
    }

    void TearDown() override
    {
        // Deleting the card saves its settings, so it has to happen while Direct3D and the scratch
        // file are still there. The file lasts because fixture members are destroyed only after
        // TearDown.
        delete card;
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
    }

    void WriteSettings(const std::string& lines) { settings.Write("[Video Card (Adapter 0)]\n" + lines); }
    std::string ReadSettings() { return settings.Read(); }

    // Builds the card without a device, which leaves a test free to change the settings or the
    // script before CreateDevice. It does not delete an earlier card.
    VIDEO_CARD* MakeCard()
    {
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        return card;
    }

    // Returns the behaviour flags of each CreateDevice call in the order made. Probes and failed
    // attempts are recorded too, so the result shows the whole search and not only the device that
    // was kept.
    std::vector<DWORD> CreationAttempts() const
    {
        std::vector<DWORD> attempts;
        for (const platform::GRAPHICS_CALL& call : script.calls)
            if (call.name == "CreateDevice") attempts.push_back(call.b);
        return attempts;
    }

    render_test::SCRATCH_SETTINGS settings{"video", "Kestrix.exe"};
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};

// ---- settings section -------------------------------------------------------------

TEST_F(DeviceTest, SettingsLoadWithDefaultsAndSaveInTheirOrderOnDelete)
{
    WriteSettings("Width=1024\nFullScreen=0\nGamma=1.5\n");
    MakeCard();
    // Width, FullScreen and Gamma come from the file. Height, BitsPerPixel and the others were not
    // written there, so they show the defaults.
    EXPECT_EQ(card->settings->Width, 1024);
    EXPECT_EQ(card->settings->Height, 600);
    EXPECT_FALSE(card->settings->FullScreen);
    EXPECT_FLOAT_EQ(card->settings->Gamma, 1.5f);
    EXPECT_EQ(card->settings->BitsPerPixel, 16);
    EXPECT_TRUE(card->settings->ShadowsOn);
    EXPECT_FALSE(card->settings->Active);

    // A change in memory reaches the file only when the card is deleted. Floats are written with
    // six decimals, so the Gamma read as 1.5 comes back as 1.500000.
    card->settings->LockWindowFrameRate = 30.0f;
    delete card;
    card = nullptr;
    VideoCards[0] = nullptr;
    // The keys already in the file keep their places; new ones are appended
    // in the order Save writes them.
    EXPECT_EQ(ReadSettings(), "[Video Card (Adapter 0)]\n"
                              "Width=1024\nFullScreen=0\nGamma=1.500000\n"
                              "Active=0\nHeight=600\nBitsPerPixel=16\nForceSoftwareTNL=0\nShadowsOn=1\nAntiAlias=0\n"
                              "LockWindowFrameRate=30.000000\n");
}

TEST_F(DeviceTest, SaveWritesEveryKeyInItsOrder)
{
    // With no settings written beforehand every key is new, so the file shows the plain save order
    // along with the default values.
    MakeCard();
    delete card;
    card = nullptr;
    VideoCards[0] = nullptr;
    EXPECT_EQ(ReadSettings(), "[Video Card (Adapter 0)]\n"
                              "Active=0\nWidth=800\nHeight=600\nBitsPerPixel=16\nFullScreen=1\nForceSoftwareTNL=0\n"
                              "Gamma=1.000000\nShadowsOn=1\nAntiAlias=0\nLockWindowFrameRate=0.000000\n");
}

// ---- windowed fallback chain ------------------------------------------------------

struct WINDOWED_CASE {
    const char* name;
    D3DFORMAT desktop;
    std::vector<D3DDISPLAYMODE> modes;
    int width, height;
    UINT expectWidth, expectHeight; // 0: fatal
    D3DFORMAT expectFormat;
    // Null when CreateDevice should succeed; otherwise the exact text of the fatal error, and the
    // expected size and format are not looked at.
    const char* fatal;
};

TEST_F(DeviceTest, WindowedFallbackChain)
{
    // The rows follow the search step by step: the configured size in the desktop's format, the
    // same size in its paired format, then the 640x480 entry in each of the two. The pairs here
    // are X8R8G8B8 with R8G8B8, and R5G6B5 with X1R5G5B5. A borrowed 640x480 entry supplies only
    // the format, so the back buffer keeps 1000x700. BitsPerPixel plays no part: the first row
    // passes over an 800x600 R5G6B5 mode although the setting is 16.
    const WINDOWED_CASE cases[] = {
        {"configured size at the desktop depth", D3DFMT_X8R8G8B8,
         {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X8R8G8B8)},
         800, 600, 800, 600, D3DFMT_X8R8G8B8, nullptr},
        {"configured size at the paired depth", D3DFMT_X8R8G8B8,
         {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R8G8B8)},
         800, 600, 800, 600, D3DFMT_R8G8B8, nullptr},
        {"unknown size borrows the 640 x 480 entry", D3DFMT_X8R8G8B8,
         {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
         1000, 700, 1000, 700, D3DFMT_X8R8G8B8, nullptr},
        {"640 x 480 at the paired depth", D3DFMT_R5G6B5,
         {Mode(640, 480, D3DFMT_X1R5G5B5), Mode(800, 600, D3DFMT_X8R8G8B8)},
         1000, 700, 1000, 700, D3DFMT_X1R5G5B5, nullptr},
        {"nothing at the desktop depth", D3DFMT_R5G6B5,
         {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
         800, 600, 0, 0, D3DFMT_UNKNOWN, "Unable to obtain video mode: 800x600 D16S0"},
    };
    for (const WINDOWED_CASE& c : cases) {
        SCOPED_TRACE(c.name);
        script.adapters[0].desktop = Mode(1024, 768, c.desktop);
        script.adapters[0].modes = c.modes;
        script.adapters[0].depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
        WriteSettings("FullScreen=0\nWidth=" + std::to_string(c.width) + "\nHeight=" + std::to_string(c.height) + "\n");
        MakeCard();
        if (c.fatal) {
            // The last row lists only 32-bit modes for a 16-bit desktop, so each step fails, even
            // though 640x480 and 800x600 are both present.
            EXPECT_EQ(Fatal([&] { card->CreateDevice(); }), c.fatal);
        } else {
            card->CreateDevice();
            EXPECT_EQ(card->presentParameters.BackBufferWidth, c.expectWidth);
            EXPECT_EQ(card->presentParameters.BackBufferHeight, c.expectHeight);
            EXPECT_EQ(card->presentParameters.BackBufferFormat, c.expectFormat);
            EXPECT_TRUE(card->presentParameters.Windowed);
            EXPECT_EQ(card->presentParameters.SwapEffect, D3DSWAPEFFECT_COPY);
            // A window's depth buffer has the desktop's bytes per pixel.
            PIXEL_FORMAT depth;
            depth.Init(card->presentParameters.AutoDepthStencilFormat);
            // Adding 7 rounds up to whole bytes: a desktop of 32 bits needs 4, which D24S8 has,
            // and one of 16 bits needs 2, which leaves D16.
            EXPECT_EQ(depth.depthBytes, (card->desktopBits + 7) / 8);
        }
        delete card;
        card = nullptr;
        VideoCards[0] = nullptr;
        // This must follow the delete, which has just saved the full set of keys; removing the
        // file earlier would let the save bring it back.
        fs::remove(settings.iniPath);
    }
}

// A display that lists a full-screen size but does not take it: the card goes
// into a window the display takes, says so once, and the settings keep the
// player's full screen.
TEST_F(DeviceTest, RefusedFullScreenFallsBackToAWindowAndKeepsTheChoice)
{
    struct CASE {
        const char* name;
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
        // Sizes the adapter lists but will not show full screen. A refused size can still be used
        // for a window, as the first row expects for 800x600.
        std::vector<std::pair<UINT, UINT>> refused;
        UINT expectWidth, expectHeight;
        bool expectWindowed;
    } cases[] = {
        {"the largest listed size inside the desktop", Mode(1024, 768),
         {Mode(640, 480), Mode(800, 600, D3DFMT_R5G6B5), Mode(800, 600), Mode(1024, 768), Mode(1280, 1024)},
         {{800, 600}}, 800, 600, true},
        {"nothing inside the desktop at its depth: the desktop's size", Mode(1024, 768),
         {Mode(800, 600, D3DFMT_R5G6B5), Mode(1024, 768)}, {{800, 600}}, 1024, 768, true},
        {"a refused size the card does not ask for changes nothing", Mode(1024, 768),
         {Mode(640, 480), Mode(800, 600, D3DFMT_R5G6B5), Mode(1024, 768)}, {{1024, 768}}, 800, 600, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        script.adapters[0].desktop = c.desktop;
        script.adapters[0].modes = c.modes;
        script.adapters[0].refusedSizes = c.refused;
        // A bad width: the validated 800 x 600 at 16 bits is what is asked for.
        WriteSettings("FullScreen=1\nWidth=abc\n");
        // The capture covers construction as well as CreateDevice, so the checks below look for
        // the display line within the text and do not compare the whole of it.
        testing::internal::CaptureStderr();
        MakeCard();
        card->CreateDevice();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(card->device, nullptr);
        EXPECT_EQ(bool(card->presentParameters.Windowed), c.expectWindowed);
        EXPECT_EQ(card->presentParameters.BackBufferWidth, c.expectWidth);
        EXPECT_EQ(card->presentParameters.BackBufferHeight, c.expectHeight);
        D3DDISPLAYMODE shown;
        ASSERT_EQ(card->device->GetDisplayMode(&shown), D3D_OK);
        if (c.expectWindowed) {
            // A window leaves the display alone, so the device must report the desktop's width and
            // not that of the back buffer.
            EXPECT_EQ(shown.Width, c.desktop.Width) << "the desktop's mode is kept";
            const std::string line = "Display: full screen at 800x600 is not available; playing in a " +
                                     std::to_string(c.expectWidth) + "x" + std::to_string(c.expectHeight) + " window\n";
            const size_t at = said.find(line);
            EXPECT_NE(at, std::string::npos) << said;
            // The search resumes just past the first match, so a second display line of any
            // wording is caught. If the first search found nothing, npos + 1 is 0 and this one
            // simply starts at the beginning.
            EXPECT_EQ(said.find("Display:", at + 1), std::string::npos) << "said once: " << said;
        } else {
            EXPECT_EQ(said.find("Display:"), std::string::npos) << said;
        }
        delete card;
        card = nullptr;
        VideoCards[0] = nullptr;
        const std::string written = ReadSettings();
        // The card ran in a window in two of the rows, yet full screen must be saved: the fallback
        // may change the present parameters but not the setting. The unreadable width is saved as
        // the 800 that replaced it.
        EXPECT_NE(written.find("FullScreen=1\n"), std::string::npos) << written;
        EXPECT_NE(written.find("Width=800\n"), std::string::npos) << written;
        fs::remove(settings.iniPath);
    }
}

// ---- device creation order --------------------------------------------------------

TEST_F(DeviceTest, DeviceCreationProbesThenMixedElseSoftware)
{
    constexpr DWORD MT = D3DCREATE_MULTITHREADED;
    constexpr DWORD HW = D3DCREATE_HARDWARE_VERTEXPROCESSING | MT;
    constexpr DWORD MIXED = D3DCREATE_MIXED_VERTEXPROCESSING | MT;
    constexpr DWORD SW = D3DCREATE_SOFTWARE_VERTEXPROCESSING | MT;
    struct CASE {
        const char* name;
        bool hardware;
        bool forceSoftware;
        bool failMixed;
        std::vector<DWORD> attempts;
        bool tnl;
    } cases[] = {
        {"hardware T&L card", true, false, false, {HW, MIXED}, true},
        {"probe fails", false, false, false, {HW, SW}, false},
        {"ForceSoftwareTNL", true, true, false, {HW, SW}, false},
        {"mixed creation fails", true, false, true, {HW, MIXED, SW}, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        script.adapters[0].hardwareVertexProcessing = c.hardware;
        // Only the mixed attempt fails, recognised by its flag in b, so the probe before it and
        // the software attempt after it go through. The hook refers to the loop's current case and
        // has to be cleared before that case ends.
        script.fail = [&](const platform::GRAPHICS_CALL& call) -> HRESULT {
            return c.failMixed && call.name == "CreateDevice" && (call.b & D3DCREATE_MIXED_VERTEXPROCESSING)
                       ? D3DERR_NOTAVAILABLE : D3D_OK;
        };
        WriteSettings(std::string("FullScreen=1\nForceSoftwareTNL=") + (c.forceSoftware ? "1" : "0") + "\n");
        MakeCard();
        // Clears the recorded calls but leaves the fail hook in place, which the mixed failure
        // depends on.
        script.Clear();
        card->CreateDevice();
        EXPECT_EQ(CreationAttempts(), c.attempts);
        EXPECT_EQ(card->caps.hardwareTnl, c.tnl);
        ASSERT_NE(card->device, nullptr);
        // The full-screen choice: the nearest mode, one back buffer, discard.
        EXPECT_FALSE(card->presentParameters.Windowed);
        EXPECT_EQ(card->presentParameters.BackBufferCount, 1u);
        // The settings ask for 800x600 at 16 bits, and the adapter has 16 bits only at 1024x768.
        // The nearest mode keeps the size and gives up the depth.
        EXPECT_EQ(card->presentParameters.BackBufferWidth, 800u);
        EXPECT_EQ(card->presentParameters.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
        delete card;
        card = nullptr;
        VideoCards[0] = nullptr;
        script.fail = nullptr;
        fs::remove(settings.iniPath);
    }
}

TEST_F(DeviceTest, CreateDeviceMakesTheSharedResources)
{
    MakeCard();
    card->CreateDevice();
    ASSERT_NE(card->TextureArray[0], nullptr);
    // Slot 0 describes the back buffer and not a loaded texture, so its size is that of the chosen
    // mode. The render target therefore has to be in slot 1 or above.
    EXPECT_EQ(card->TextureArray[0]->width, 800);
    EXPECT_EQ(card->TextureArray[0]->classCode, 7); // X8R8G8B8
    ASSERT_EQ(card->VBufferArray.count, 2);
    EXPECT_EQ(card->VBufferArray[0]->stride, 8 * card->caps.simultaneousTextures);
    EXPECT_EQ(card->VBufferArray[0]->GetCapacity(), 1000);
    ASSERT_GE(card->renderTargetSlot, 1);
    TEXTURE* target = card->TextureArray[card->renderTargetSlot];
    EXPECT_EQ(target->width, RenderTargetSize);
    EXPECT_TRUE(target->flags & TEXTURE_FLAG_CLAMP);
    EXPECT_NE(target->GetTexture(0, 0), nullptr);
    ASSERT_NE(card->GetShader(0), nullptr);
    EXPECT_EQ(card->refreshRate, 60);
}

TEST_F(DeviceTest, ARenderTargetThatCannotBeMadeGivesItsSlotBack)
{
    // Each texture creation fails, yet CreateDevice must still finish. The render target would
    // have taken slot 1, so that slot has to be empty again and renderTargetSlot has to be -1, the
    // value for no target.
    script.fail = [](const platform::GRAPHICS_CALL& call) -> HRESULT {
        return call.name == "CreateTexture" ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    };
    MakeCard();
    card->CreateDevice();
    EXPECT_EQ(card->renderTargetSlot, -1);
    EXPECT_EQ(card->TextureArray[1], nullptr);
}

// ---- resets -----------------------------------------------------------------------

TEST_F(DeviceTest, ResetFailsWithALiveRenderTargetUnlessTexturesInvalidate)
{
    MakeCard();
    card->CreateDevice();
    // The platform refuses while a default-pool object lives...
    D3DPRESENT_PARAMETERS parameters = card->presentParameters;
    // Calls the device directly, past the card. Direct3D 8 refuses a reset while default-pool
    // resources such as a render target exist.
    EXPECT_EQ(card->device->Reset(&parameters), D3DERR_INVALIDCALL);
    // ...so the card's reset drops and remakes them around it.
    card->Reset();
    TEXTURE* target = card->TextureArray[card->renderTargetSlot];
    EXPECT_NE(target->GetTexture(0, 0), nullptr);
    // The depth buffer of the target also has to be released before the reset and made again after
    // it. The cast relies on this slot holding a render target.
    EXPECT_NE(static_cast<TEXTURE_RENDER_TARGET*>(target)->depthStencil, nullptr);

    // A mode change goes through the same reset and re-reads the back buffer.
    card->settings->Width = 640;
    card->settings->Height = 480;
    script.Clear();
    // New settings take effect only through this call. It must reset the device exactly once and
    // then refresh slot 0, or that slot would still describe the old back buffer.
    card->SetVideoMode();
    EXPECT_EQ(script.Count("Reset"), 1);
    EXPECT_EQ(card->TextureArray[0]->width, 640);
}

TEST_F(DeviceTest, ScreenTextureIsThePowerOfTwoCoveringTheBackBuffer)
{
    MakeCard();
    card->CreateDevice();
    card->EnableScreenTexture(true);
    ASSERT_GE(card->screenTextureSlot, 0);
    TEXTURE* screen = card->TextureArray[card->screenTextureSlot];
    // Each side is rounded up on its own to a power of two: 800 gives 1024, and 600 gives 1024 as
    // well because 512 would not cover it.
    EXPECT_EQ(screen->width, 1024);
    EXPECT_EQ(screen->height, 1024);
    EXPECT_TRUE(screen->flags & TEXTURE_FLAG_CLAMP);
    // Turning the screen texture off sets the card's slot number to -1, so it is kept here to
    // check that the entry itself was emptied.
    int slot = card->screenTextureSlot;
    card->EnableScreenTexture(false);
    EXPECT_EQ(card->screenTextureSlot, -1);
    EXPECT_EQ(card->TextureArray[slot], nullptr);
}

// ---- the application window -------------------------------------------------------

TEST_F(DeviceTest, FullScreenDropsTheMenuAndFrameAndWindowedRestoresThem)
{
    // The null windows must be switched on before APP_WINDOW is constructed, because its
    // constructor creates the window. The inner block destroys that window before the window layer
    // is reset below.
    platform::UseNullWindowsForTesting(true);
    {
        APP_WINDOW window;
        MakeCard();
        card->CreateDevice(); // full screen by default
        uint32_t style = platform::GetWindowLongA(window.window, platform::GWL_STYLE);
        EXPECT_TRUE(style & platform::WS_POPUP);
        EXPECT_FALSE(style & platform::WS_CAPTION);
        EXPECT_EQ(platform::GetMenu(window.window), nullptr);
        // The card is never handed the window; CreateDevice finds the application's window by
        // itself and gives it to the device.
        EXPECT_EQ(card->presentParameters.hDeviceWindow, static_cast<HWND>(window.window));

        card->settings->FullScreen = false;
        card->SetVideoMode();
        style = platform::GetWindowLongA(window.window, platform::GWL_STYLE);
        EXPECT_FALSE(style & platform::WS_POPUP);
        // Comparing with the whole mask requires all of its bits to be set; a plain truth test
        // would pass with just one of them.
        EXPECT_EQ(style & 0x00CA0000u, 0x00CA0000u);
        EXPECT_EQ(platform::GetMenu(window.window), window.GetDebugMenu());
        // The card goes before the window, since its device still refers to that window.
        delete card;
        card = nullptr;
        VideoCards[0] = nullptr;
    }
    platform::ResetWindowsForTesting();
    platform::UseNullWindowsForTesting(false);
}

} // namespace
