// Pads SDL knows as game controllers, through the input facet: SDL's own
// virtual joysticks stand in for two identical real pads.
#include "platform/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct GamepadTest : ::testing::Test {
    IDirectInput8A* input = nullptr;
    std::vector<int> virtualPads; // SDL device indexes
    std::vector<SDL_Joystick*> sticks;

    void SetUp() override
    {
        ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, &input), DI_OK);
        SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        SDL_VirtualJoystickDesc pad;
        SDL_zero(pad);
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = SDL_CONTROLLER_AXIS_MAX;
        pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        pad.vendor_id = 0x1234;
        pad.product_id = 0x5678;
        pad.name = "Test Pad";
        for (int i = 0; i < 2; ++i) {
            int index = SDL_JoystickAttachVirtualEx(&pad);
            ASSERT_GE(index, 0) << SDL_GetError();
            virtualPads.push_back(index);
            sticks.push_back(SDL_JoystickOpen(index));
        }
    }
    void TearDown() override
    {
        for (SDL_Joystick* stick : sticks) SDL_JoystickClose(stick);
        for (int i = int(virtualPads.size()) - 1; i >= 0; --i) SDL_JoystickDetachVirtual(virtualPads[size_t(i)]);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        if (input) input->Release();
    }

    static int Collect(const DIDEVICEINSTANCEA* instance, void* context)
    {
        static_cast<std::vector<DIDEVICEINSTANCEA>*>(context)->push_back(*instance);
        return DIENUM_CONTINUE;
    }
    std::vector<DIDEVICEINSTANCEA> Pads()
    {
        std::vector<DIDEVICEINSTANCEA> all, pads;
        input->EnumDevices(DI8DEVCLASS_ALL, Collect, &all, DIEDFL_ATTACHEDONLY);
        for (const DIDEVICEINSTANCEA& device : all)
            if (std::string(device.tszProductName) == "Test Pad") pads.push_back(device);
        return pads;
    }
};

} // namespace

TEST_F(GamepadTest, IdenticalPadsHaveIdentitiesOfTheirOwn)
{
    std::vector<DIDEVICEINSTANCEA> pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0].dwDevType & 0xFF, DI8DEVTYPE_GAMEPAD);
    EXPECT_TRUE(pads[0].guidProduct == pads[1].guidProduct);
    EXPECT_FALSE(pads[0].guidInstance == pads[1].guidInstance);
    // The first keeps SDL's GUID, the second differs only in its position.
    EXPECT_TRUE(pads[0].guidInstance == pads[0].guidProduct);
    EXPECT_EQ(pads[1].guidInstance.Data3, pads[1].guidProduct.Data3 ^ 1);
    // The same two on the next enumeration: a saved identity finds its pad.
    std::vector<DIDEVICEINSTANCEA> again = Pads();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(again[1].guidInstance == pads[1].guidInstance);
}

TEST_F(GamepadTest, PadsReadInTheFixedLayout)
{
    std::vector<DIDEVICEINSTANCEA> pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(input->CreateDevice(pads[1].guidInstance, &device, nullptr), DI_OK);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    device->GetCapabilities(&caps);
    EXPECT_EQ(caps.dwAxes, 6u);
    EXPECT_EQ(caps.dwButtons, 16u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(device->Acquire(), DI_OK);

    // The second pad's driver numbers differ from the layout (start is its
    // button 6, the left shoulder its 9): the layout is what the game sees.
    // The default pad bindings: accept 2, back 0, pause 9, d-pad 12-15.
    SDL_Joystick* stick = sticks[1];
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    ASSERT_EQ(device->Poll(), DI_OK);
    DIJOYSTATE state{};
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_LT(state.lY, 1000);          // left stick up
    EXPECT_GT(state.lZ, 65000);         // right stick right
    EXPECT_NEAR(state.lX, 32768, 2);    // untouched: centred
    EXPECT_NEAR(state.lRx, 32768, 2);
    EXPECT_NEAR(state.lRy, 32768, 2);   // a trigger at rest holds no direction
    EXPECT_EQ(state.rgdwPOV[0], 27000u); // the d-pad is the hat
    std::vector<int> down;
    for (int i = 0; i < 32; ++i)
        if (state.rgbButtons[i]) down.push_back(i);
    EXPECT_EQ(down, (std::vector<int>{6, 9, 15})); // left shoulder, start, d-pad left

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    device->Poll();
    device->GetDeviceState(sizeof state, &state);
    EXPECT_GT(state.lRz, 65000);
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
    down.clear();
    for (int i = 0; i < 32; ++i)
        if (state.rgbButtons[i]) down.push_back(i);
    EXPECT_EQ(down, (std::vector<int>{0, 2, 5})); // top face, bottom face, right trigger
    device->Release();
}
