#include "VirtualInput.h"

#include <cmath>

using namespace test_input;
using namespace platform;

namespace {

class ControllerValueTest : public VirtualInputTest {
protected:
    void Start()
    {
        keyboard = &Attach(DI8DEVTYPE_KEYBOARD, 0, 0, 0, "keyboard");
        mouse = &Attach(DI8DEVTYPE_MOUSE, 0, 0, 0, "mouse");
        pad = &Attach(DI8DEVTYPE_GAMEPAD, 6, 32, 4, "pad");
        InitControllers();
        ASSERT_EQ(Controllers.count, 3);
        padController = static_cast<JOYSTICK*>(Controllers[0]);
        ASSERT_NE(CurrentMouse, nullptr);
        ASSERT_NE(CurrentKeyboard, nullptr);
    }
    VIRTUAL_INPUT_DEVICE* keyboard = nullptr;
    VIRTUAL_INPUT_DEVICE* mouse = nullptr;
    VIRTUAL_INPUT_DEVICE* pad = nullptr;
    JOYSTICK* padController = nullptr;
};

} // namespace

TEST_F(ControllerValueTest, MouseMotionIsAveragedAndScaledBySensitivity)
{
    Start();
    VirtualDesktop.cursorX = 100;
    VirtualDesktop.cursorY = 100;
    struct FRAME {
        int32_t x, z;
        float sensitivity;
        int32_t currentX;
        float right, left, wheelUp;
    };
    const FRAME frames[] = {
        {10, 0, 1.0f, 5, 5.0f / 256, 0, 0},
        {0, 0, 1.0f, 2, 2.0f / 256, 0, 0},
        {-20, 120, 2.0f, -9, 0, 2 * 9.0f / 256, 2 * 60.0f / 256},
        {-1, 0, 1.0f, -5, 0, 5.0f / 256, 30.0f / 256},
    };
    for (const FRAME& f : frames) {
        mouse->mouse.lX = f.x;
        mouse->mouse.lZ = f.z;
        CurrentMouse->sensitivity = f.sensitivity;
        UpdateControllers();
        EXPECT_EQ(CurrentMouse->current.lX, f.currentX);
        EXPECT_FLOAT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 1), f.right);
        EXPECT_FLOAT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 0), f.left);
        EXPECT_FLOAT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 5), f.wheelUp);
        EXPECT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 4), 0.0f);
    }
    CurrentMouse->sensitivity = std::nanf("");
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_AXIS, 0), 0.0f);
}

TEST_F(ControllerValueTest, MouseButtonsReadTheirByteAndIndicesOutOfRangeReadZero)
{
    Start();
    VirtualDesktop.cursorX = 10;
    mouse->mouse.rgbButtons[0] = 0x80;
    mouse->mouse.rgbButtons[3] = 0x80;
    mouse->mouse.lY = 512;
    UpdateControllers();
    const struct {
        int type, index;
        float value;
    } cases[] = {{VALUE_BUTTON, 0, 128}, {VALUE_BUTTON, 1, 0},  {VALUE_BUTTON, 3, 128}, {VALUE_BUTTON, 4, 0},
                 {VALUE_BUTTON, -1, 0},  {VALUE_BUTTON, 255, 0}, {VALUE_AXIS, 3, 1.0f},  {VALUE_AXIS, 6, 0},
                 {VALUE_AXIS, -1, 0},    {VALUE_POV, 0, 0},      {7, 0, 0},              {VALUE_KEY, 256, 0},
                 {VALUE_KEY, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CurrentMouse->GetValue(c.type, c.index), c.value) << c.type << "/" << c.index;
}

TEST_F(ControllerValueTest, SharedMouseOutsideTheClientAreaReadsNothing)
{
    Start();
    VirtualDesktop.clientX = 200;
    VirtualDesktop.clientY = 100;
    const struct {
        int32_t x, y;
        bool fullScreen;
        bool reads;
    } cases[] = {
        {200, 100, false, true},       {200 + 639, 100 + 479, false, true}, {200 + 640, 150, false, false},
        {199, 150, false, false},      {250, 100 + 480, false, false},      {250, 99, false, false},
        {200 + 640, 150, true, true}, // an exclusive mouse is never outside
    };
    for (const auto& c : cases) {
        Host.fullScreen = c.fullScreen;
        CurrentMouse->SetExclusive(c.fullScreen);
        VirtualDesktop.cursorX = c.x;
        VirtualDesktop.cursorY = c.y;
        mouse->mouse = {40, 0, 0, {0x80, 0, 0, 0}};
        UpdateControllers();
        UpdateControllers();
        SCOPED_TRACE(c.x);
        EXPECT_EQ(CurrentMouse->GetValue(VALUE_BUTTON, 0), c.reads ? 128.0f : 0.0f);
        EXPECT_EQ(CurrentMouse->current.lX != 0, c.reads);
        EXPECT_EQ(CurrentMouse->previous.lX != 0, c.reads);
    }
    EXPECT_EQ(mouse->cooperativeLevel, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
}

TEST_F(ControllerValueTest, JoystickAxesPassTheDeadZone)
{
    Start();
    const struct {
        int32_t axis;
        int index;
        float value;
    } cases[] = {
        {0, 0, 1.0f},         {0, 1, 0.0f},          {65536, 1, 1.0f},      {65536, 0, 0.0f},
        {42598, 1, 0.0f},     {32768, 0, 0.0f},      {32768, 1, 0.0f},      {49152, 1, 0.2f / 0.7f},
        {16384, 0, 0.2f / 0.7f}, {100000, 1, 1.0f}, // beyond the range is clamped
    };
    for (int axis = 0; axis < 6; ++axis) {
        for (const auto& c : cases) {
            pad->joystick = {};
            (&pad->joystick.lX)[axis] = c.axis;
            UpdateControllers();
            EXPECT_NEAR(padController->GetValue(VALUE_AXIS, axis * 2 + c.index), c.value, 1e-6)
                << "axis " << axis << " at " << c.axis;
        }
    }
    EXPECT_EQ(padController->GetValue(VALUE_AXIS, 12), 0.0f);
    EXPECT_EQ(padController->GetValue(VALUE_AXIS, -1), 0.0f);
}

TEST_F(ControllerValueTest, PointOfViewDirections)
{
    Start();
    const struct {
        uint32_t pov;
        float up, down, right, left;
    } cases[] = {
        {0xFFFFFFFF, 0, 0, 0, 0}, {0, 1, 0, 0, 0},     {4500, 1, 0, 0, 0},   {8999, 1, 0, 0, 0},
        {9000, 0, 0, 4, 0},       {9001, 0, 2, 0, 0},  {18000, 0, 2, 0, 0},  {26999, 0, 2, 0, 0},
        {27000, 0, 0, 0, 8},      {27001, 1, 0, 0, 0}, {31500, 1, 0, 0, 0},
    };
    for (int hat = 0; hat < 4; ++hat) {
        for (const auto& c : cases) {
            for (uint32_t& pov : pad->joystick.rgdwPOV) pov = 0xFFFFFFFF;
            pad->joystick.rgdwPOV[hat] = c.pov;
            UpdateControllers();
            SCOPED_TRACE(c.pov);
            EXPECT_EQ(padController->GetValue(VALUE_POV, hat * 4 + 0), c.up);
            EXPECT_EQ(padController->GetValue(VALUE_POV, hat * 4 + 1), c.down);
            EXPECT_EQ(padController->GetValue(VALUE_POV, hat * 4 + 2), c.right);
            EXPECT_EQ(padController->GetValue(VALUE_POV, hat * 4 + 3), c.left);
        }
    }
    EXPECT_EQ(padController->GetValue(VALUE_POV, 16), 0.0f);
    EXPECT_EQ(padController->GetValue(VALUE_POV, -1), 0.0f);
}

TEST_F(ControllerValueTest, JoystickButtonsAndKeysThroughTheCurrentKeyboard)
{
    Start();
    pad->joystick.rgbButtons[31] = 0x80;
    keyboard->keys[0x39] = 0x80;
    UpdateControllers();
    EXPECT_EQ(padController->GetValue(VALUE_BUTTON, 31), 128.0f);
    EXPECT_EQ(padController->GetValue(VALUE_BUTTON, 32), 0.0f);
    EXPECT_EQ(padController->GetValue(VALUE_BUTTON, -1), 0.0f);
    EXPECT_EQ(padController->GetValue(VALUE_KEY, 0x39), 1.0f);
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_KEY, 0x39), 1.0f);
    EXPECT_EQ(CurrentKeyboard->GetValue(VALUE_KEY, 0x39), 1.0f);
    EXPECT_EQ(CurrentKeyboard->GetValue(VALUE_AXIS, 0), 0.0f);
    EXPECT_EQ(CurrentKeyboard->GetValue(VALUE_KEY, 0x39 + 256), 0.0f);
    CurrentKeyboard->Unacquire();
    EXPECT_EQ(padController->GetValue(VALUE_KEY, 0x39), 0.0f); // no current keyboard
}

TEST_F(ControllerValueTest, KeyboardMarksStayWhileTheKeyIsHeld)
{
    Start();
    keyboard->keys[0x1E] = 0x80;
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0x80);
    CurrentKeyboard->keys[0x1E] |= 1; // the game handled it
    for (int frame = 0; frame < 3; ++frame) {
        UpdateControllers();
        EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0x81);
    }
    CurrentKeyboard->keys[0x20] |= 1; // a mark on a key that is up goes at once
    keyboard->keys[0x1E] = 0;
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0);
    EXPECT_EQ(CurrentKeyboard->keys[0x20], 0);
}

TEST_F(ControllerValueTest, FocusLossReadsAsLostInputUntilTheFocusReturns)
{
    Start();
    keyboard->keys[0x1E] = 0x80;
    pad->joystick.lX = 0;
    mouse->mouse = {30, 0, 0, {0x80, 0, 0, 0}};
    UpdateControllers();
    ASSERT_EQ(CurrentKeyboard->keys[0x1E], 0x80);
    ASSERT_EQ(padController->GetValue(VALUE_AXIS, 0), 1.0f);

    SetVirtualFocus(false);
    LogText.clear();
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0);
    EXPECT_EQ(padController->state.lX, 32768); // re-centred
    EXPECT_EQ(padController->state.rgdwPOV[0], 0xFFFFFFFFu);
    EXPECT_EQ(CurrentMouse->GetValue(VALUE_BUTTON, 0), 0.0f);
    EXPECT_EQ(CurrentMouse->current.lX, 0);
    EXPECT_EQ(LogText, "Acquire FAILED : Access Denied\n");
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0);
    EXPECT_FALSE(keyboard->acquired);

    SetVirtualFocus(true);
    UpdateControllers(); // the read finds the device unacquired and acquires it
    UpdateControllers();
    EXPECT_TRUE(keyboard->acquired);
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0x80);
    EXPECT_EQ(padController->GetValue(VALUE_AXIS, 0), 1.0f);

    // Lost and regained between two reads still counts as lost once.
    SetVirtualFocus(false);
    SetVirtualFocus(true);
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0);
    UpdateControllers();
    EXPECT_EQ(CurrentKeyboard->keys[0x1E], 0x80);
}
