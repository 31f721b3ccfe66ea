// The options' display mode on the OpenGL device and a real window under
// the test's X server: a resolution chosen with the keys and accepted gives
// the window its new size, and the device presents at it pixel for pixel,
// larger and then smaller again. (A mode the device refuses is the null
// device's test.)
#include "ScreenDriver.h"
#include "TestEnvironment.h"

#include "core/AppWindow.h"
#include "frontend/Options.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"
#include "render/VideoCard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
// The X headers define names (None) that others use.
#undef None

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

using namespace frontend_test;

namespace {

constexpr DWORD BLUE = 0xFF0000FFu, RED = 0xFFFF0000u;

class OptionsDisplayGLTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        ScreenDriverTest::SetUp();
        started = true;
        SaveWanted = false; // accept goes straight back
        display = XOpenDisplay(nullptr);
        if (!display) SKIP_OR_FAIL("cannot open the display");
        new APP_WINDOW();
        Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(Direct3D, nullptr);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        card->settings->FullScreen = false;
        card->settings->Width = 800;
        card->settings->Height = 600;
        card->settings->BitsPerPixel = 32;
        card->CreateDevice();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(platform::GetSdlWindow(AppWindow->window), &info));
        window = info.info.x11.window;
    }
    void TearDown() override
    {
        if (!started) return;
        ScreenDriverTest::TearDown();
        delete card;
        VideoCards[0] = nullptr;
        delete AppWindow;
        AppWindow = nullptr;
        if (Direct3D) Direct3D->Release();
        Direct3D = nullptr;
        if (display) XCloseDisplay(display);
    }

    // The window's size as the X server has it.
    std::pair<int, int> WindowSize()
    {
        XSync(display, False);
        XWindowAttributes attributes = {};
        XGetWindowAttributes(display, window, &attributes);
        return {attributes.width, attributes.height};
    }
    // What the window shows at (x, y), as 0xRRGGBB.
    unsigned long Shown(int x, int y)
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
        return pixel;
    }
    // Blue all over and the bottom right pixel red, presented.
    void PresentMarkedCorner(int width, int height)
    {
        IDirect3DDevice8* device = card->device;
        D3DVIEWPORT8 whole = {0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
        D3DVIEWPORT8 corner = {DWORD(width - 1), DWORD(height - 1), 1, 1, 0.0f, 1.0f};
        device->SetViewport(&whole);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, BLUE, 1.0f, 0);
        device->SetViewport(&corner);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, RED, 1.0f, 0);
        device->SetViewport(&whole);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    bool started = false;
    Display* display = nullptr;
    Window window = 0;
    VIDEO_CARD* card = nullptr;
};

} // namespace

TEST_F(OptionsDisplayGLTest, AnAcceptedResolutionSizesTheWindowAndTheDevicePresentsAtIt)
{
    ASSERT_EQ(WindowSize(), std::make_pair(800, 600));
    const std::pair<int, int> sizes[] = {{1024, 768}, {640, 480}};
    for (const auto& [width, height] : sizes) {
        auto* options = Open(new MENU_OPTIONS);
        Press(KEY_DOWN);
        Press(KEY_DOWN); // resolution
        const int key = width > int(card->GetDisplayMode(card->modeIndex).Width) ? KEY_RIGHT : KEY_LEFT;
        for (int i = 0; i < 8 && int(card->GetDisplayMode(int(options->values[OPTIONS_ITEM_RESOLUTION])).Width) != width;
             ++i)
            Press(key);
        Press(KEY_RETURN);
        Settle();
        ASSERT_EQ(MenuController.Count(), 0) << width;
        const D3DDISPLAYMODE& mode = card->GetDisplayMode(card->modeIndex);
        EXPECT_EQ(int(mode.Width), width);
        EXPECT_EQ(int(mode.Height), height);
        EXPECT_EQ(card->settings->Width, width);
        EXPECT_EQ(card->settings->Height, height);
        EXPECT_EQ(WindowSize(), std::make_pair(width, height)) << "the window itself";
        EXPECT_EQ(int(card->presentParameters.BackBufferWidth), width);
        EXPECT_EQ(int(card->presentParameters.BackBufferHeight), height);
        // One pixel for one pixel: the corner the device marks is the
        // window's own corner.
        // The server shows a presented frame in milliseconds, seconds on a
        // busy machine: the bound only tells a frame never shown from a slow one.
        constexpr int HANG_ATTEMPTS = 60 * 1000 / 20;
        bool shown = false;
        for (int attempt = 0; attempt < HANG_ATTEMPTS && !shown; ++attempt) {
            PresentMarkedCorner(width, height);
            XSync(display, False);
            shown = Shown(width - 1, height - 1) == (RED & 0xFFFFFFu) &&
                    Shown(width - 2, height - 2) == (BLUE & 0xFFFFFFu) && Shown(0, 0) == (BLUE & 0xFFFFFFu);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(shown) << width << "x" << height << ": " << std::hex << Shown(width - 1, height - 1) << " "
                           << Shown(width - 2, height - 2) << " " << Shown(0, 0);
    }
}
