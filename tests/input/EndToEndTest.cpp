// Real X input (xdotool) and an SDL virtual joystick, through the SDL back
// end and the controllers. Needs a display; skipped without one.
#include "core/Memory.h"
#include "input/Controller.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include "TestEnvironment.h"


namespace {

CONTROLLER_HOST Host;
CONTROLLER_HOST ScriptedHost() { return Host; }

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// What xdotool sends reaches SDL's queue in milliseconds, in seconds when the
// machine is busy with other work: the bound only tells an event that never
// comes from a slow one.
constexpr Uint32 EVENT_HANG_MILLISECONDS = 120 * 1000;

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        if (!Shell("command -v xdotool")) SKIP_OR_FAIL("xdotool is not installed");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        platform::WNDCLASS windowClass;
        windowClass.proc = platform::DefWindowProcA;
        windowClass.className = "input test";
        ASSERT_TRUE(platform::RegisterClassA(windowClass));
        appWindow = platform::CreateWindowA("input test", "input", platform::WS_POPUP, 0, 0, 640, 480);
        ASSERT_NE(appWindow, nullptr);
        platform::ShowWindow(appWindow, platform::SW_SHOWNORMAL);
        window = platform::GetSdlWindow(appWindow);
        ASSERT_NE(window, nullptr);
        Focus();
        saved = ControllerHost;
        Host = {appWindow, false, 640, 480};
        ControllerHost = ScriptedHost;
    }
    void TearDown() override
    {
        ShutdownControllers();
        if (saved) ControllerHost = saved;
        if (joystick) SDL_JoystickClose(joystick);
        if (virtualIndex >= 0) SDL_JoystickDetachVirtual(virtualIndex);
        platform::ResetWindowsForTesting();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        SDL_Quit(); // also shuts down the D-Bus connection SDL opened for the video system
    }
    // What the window's message pump does: take every event off the queue.
    void Pump(int milliseconds)
    {
        Uint32 end = SDL_GetTicks() + Uint32(milliseconds);
        SDL_Event event;
        do {
            while (SDL_PollEvent(&event)) {}
            SDL_Delay(5);
        } while (SDL_GetTicks() < end);
    }
    // Pumps until an event of the given type has been taken off the queue, or
    // the hang bound has passed.
    bool PumpUntilEvent(Uint32 type)
    {
        const Uint32 end = SDL_GetTicks() + EVENT_HANG_MILLISECONDS;
        SDL_Event event;
        do {
            bool seen = false;
            while (SDL_PollEvent(&event)) seen = seen || event.type == type;
            if (seen) return true;
            SDL_Delay(5);
        } while (SDL_GetTicks() < end);
        return false;
    }
    // Takes the X focus and raises the window, in case something else on
    // the display took them.
    void Focus()
    {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        Pump(100);
    }
    // Pumps and polls until done() holds, or the hang bound has passed.
    template <typename DONE>
    bool Until(DONE done)
    {
        const Uint32 end = SDL_GetTicks() + EVENT_HANG_MILLISECONDS;
        do {
            Pump(10);
            UpdateControllers();
            if (done()) return true;
        } while (SDL_GetTicks() < end);
        return false;
    }

    void KeysAndMouse();
    void VirtualJoystick();

    platform::WINDOW* appWindow = nullptr;
    SDL_Window* window = nullptr; // the SDL window under it
    SDL_Joystick* joystick = nullptr;
    int virtualIndex = -1;
    CONTROLLER_HOST (*saved)() = nullptr;
};

} // namespace

void EndToEndTest::KeysAndMouse()
{
    InitControllers();
    ASSERT_NE(CurrentKeyboard, nullptr);
    ASSERT_NE(CurrentMouse, nullptr);
    EXPECT_STREQ(CurrentKeyboard->identity, "{6f1d2b61-d5a0-11cf-bfc7-444553540000}");
    EXPECT_STREQ(CurrentKeyboard->name, "Keyboard (Keyboard)");

    // Keys by position: the scan codes of A, right Ctrl and keypad Enter.
    const struct {
        const char* key;
        int code;
    } keys[] = {{"a", 0x1E}, {"Control_R", 0x9D}, {"KP_Enter", 0x9C}, {"Left", 0xCB}};
    for (const auto& k : keys) {
        Focus();
        ASSERT_TRUE(Shell(std::string("xdotool keydown ") + k.key));
        EXPECT_TRUE(Until([&] { return CurrentKeyboard->keys[k.code] == 0x80; })) << k.key;
        EXPECT_EQ(CurrentKeyboard->GetValue(VALUE_KEY, k.code), 1.0f);
        ASSERT_TRUE(Shell(std::string("xdotool keyup ") + k.key));
        EXPECT_TRUE(Until([&] { return CurrentKeyboard->keys[k.code] == 0; })) << k.key;
    }

    // A tap that goes down and up between two reads still reads as down
    // once: at a low frame rate a quick press is otherwise lost.
    Focus();
    ASSERT_TRUE(Shell("xdotool key b"));
    ASSERT_TRUE(PumpUntilEvent(SDL_KEYUP));
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x30], 0x80);
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x30], 0);

    // Motion inside the client area, averaged with the previous frame.
    Focus();
    ASSERT_TRUE(Shell("xdotool mousemove 100 100"));
    Pump(1000);
    ASSERT_TRUE(Shell("xdotool mousemove 164 100"));
    EXPECT_TRUE(Until([] { return CurrentMouse->current.lX == 32; })) << CurrentMouse->current.lX << " at " << CurrentMouse->cursorX << "," << CurrentMouse->cursorY;
    EXPECT_FLOAT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 1), 32.0f / 256);

    ASSERT_TRUE(Shell("xdotool mousedown 3"));
    EXPECT_TRUE(Until([] { return CurrentMouse->GetValue(VALUE_BUTTON, 1) == 128.0f; }));
    ASSERT_TRUE(Shell("xdotool mouseup 3"));
    EXPECT_TRUE(Until([] { return CurrentMouse->GetValue(VALUE_BUTTON, 1) == 0.0f; }));

    ASSERT_TRUE(Shell("xdotool click 3"));
    ASSERT_TRUE(PumpUntilEvent(SDL_MOUSEBUTTONUP));
    UpdateControllers();
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_BUTTON, 1), 128.0f);
    UpdateControllers();
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_BUTTON, 1), 0.0f);

    ASSERT_TRUE(Shell("xdotool click 4")); // one wheel notch away from the user
    EXPECT_TRUE(Until([] { return CurrentMouse->current.lZ == 60; })) << CurrentMouse->current.lZ;

    // Outside the client area a shared mouse reads nothing.
    ASSERT_TRUE(Shell("xdotool mousemove 700 100 mousedown 1"));
    Pump(1000);
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_BUTTON, 0), 0.0f);
    Shell("xdotool mouseup 1");
}

void EndToEndTest::VirtualJoystick()
{
    // A joystick SDL has no game-controller mapping for keeps its own numbering.
    virtualIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 12, 1);
    ASSERT_GE(virtualIndex, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(virtualIndex);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickUpdate();

    InitControllers();
    JOYSTICK* pad = nullptr;
    for (int i = 0; i < Controllers.count; ++i)
        if (Controllers[i]->kind == CONTROLLER_JOYSTICK) pad = static_cast<JOYSTICK*>(Controllers[i]);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(Controllers[0], pad); // 50 + 2 * (24 + 12 + 1) sorts first
    EXPECT_EQ(pad->sortKey, 124);
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof(guid));
    std::string expected = std::string("{") + std::string(guid, 8) + "-" + std::string(guid + 8, 4) + "-" +
                           std::string(guid + 12, 4) + "-" + std::string(guid + 16, 4) + "-" + std::string(guid + 20, 12) + "}";
    EXPECT_EQ(pad->identity, expected);

    UpdateControllers();
    for (int index = 0; index < 12; ++index) EXPECT_EQ(pad->GetValue(VALUE_AXIS, index), 0.0f) << index;

    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    SDL_JoystickSetVirtualAxis(joystick, 5, 32767);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualButton(joystick, 3, SDL_PRESSED);
    UpdateControllers();
    EXPECT_EQ(pad->state.lX, 65536);
    EXPECT_EQ(pad->state.lY, 0);
    EXPECT_EQ(pad->GetValue(VALUE_AXIS, 1), 1.0f);
    EXPECT_EQ(pad->GetValue(VALUE_AXIS, 2), 1.0f);
    EXPECT_EQ(pad->GetValue(VALUE_AXIS, 11), 1.0f);
    EXPECT_EQ(pad->GetValue(VALUE_AXIS, 10), 0.0f);
    EXPECT_EQ(pad->GetValue(VALUE_POV, 2), 4.0f);
    EXPECT_EQ(pad->GetValue(VALUE_BUTTON, 3), 128.0f);
    EXPECT_EQ(pad->GetValue(VALUE_BUTTON, 2), 0.0f);

    SDL_JoystickSetVirtualAxis(joystick, 0, 0);
    SDL_JoystickSetVirtualHat(joystick, 0, SDL_HAT_LEFTUP);
    UpdateControllers();
    EXPECT_EQ(pad->state.lX, 32768);
    EXPECT_EQ(pad->state.rgdwPOV[0], 31500u);
    EXPECT_EQ(pad->GetValue(VALUE_POV, 0), 1.0f);
    EXPECT_EQ(pad->GetValue(VALUE_POV, 3), 0.0f);
}

// One test, so that its two halves never run side by side on the display and
// take each other's focus.
TEST_F(EndToEndTest, XInputAndAVirtualJoystickReachTheControllers)
{
    KeysAndMouse();
    ShutdownControllers();
    VirtualJoystick();
}
