// The SDL back ends: SDL's one logical keyboard and mouse, and its joysticks.
// State comes from SDL's own tables as of the last event pump, plus the keys
// and buttons the event watch saw go down since the last read; nothing here
// takes events off the queue.
#include "platform/InputDevice.h"

#include <SDL.h>

#include <cstring>

namespace platform::input_detail {

namespace {

class SDL_DEVICE : public INPUT_DEVICE {
protected:
    using INPUT_DEVICE::INPUT_DEVICE;
    bool WindowHasFocus() const override
    {
        return window && WindowFocused.load();
    }
    uint32_t FocusLosses() const override { return FocusLossCount.load(); }
};

class SDL_KEYBOARD final : public SDL_DEVICE {
public:
    SDL_KEYBOARD() : SDL_DEVICE(DI8DEVTYPE_KEYBOARD, 0, 0, 0, false)
    {
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
            if (uint8_t code = ScanCodeFromScancode(sc)) scancodeOf[code] = SDL_Scancode(sc);
    }

protected:
    // Taps from before the acquisition are stale.
    void OnAcquired() override
    {
        for (std::atomic<bool>& key : KeyPressedSinceRead) key.store(false);
    }
    void ReadState(void* data) override
    {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        uint8_t* keys = static_cast<uint8_t*>(data);
        for (int code = 1; code < 256; ++code) {
            int sc = scancodeOf[code];
            if (sc == SDL_SCANCODE_UNKNOWN) continue;
            bool tapped = sc < LATCHED_KEYS && KeyPressedSinceRead[sc].exchange(false);
            if ((sc < count && state[sc]) || tapped) keys[code] = 0x80;
        }
    }

private:
    SDL_Scancode scancodeOf[256] = {};
};

class SDL_MOUSE final : public SDL_DEVICE {
public:
    SDL_MOUSE() : SDL_DEVICE(DI8DEVTYPE_MOUSE, 3, 4, 0, false) {}

protected:
    void OnAcquired() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        // Motion and wheel turns from before the acquisition are stale.
        SDL_GetRelativeMouseState(nullptr, nullptr);
        WheelMotion.store(0);
        ButtonsPressedSinceRead.store(0);
        if (exclusive()) SDL_SetRelativeMouseMode(SDL_TRUE);
    }
    void OnUnacquired() override
    {
        if (exclusive() && SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    void ReadState(void* data) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        DIMOUSESTATE* state = static_cast<DIMOUSESTATE*>(data);
        int x = 0, y = 0;
        Uint32 buttons = SDL_GetRelativeMouseState(&x, &y);
        state->lX = x;
        state->lY = y;
        state->lZ = WheelMotion.exchange(0);
        const Uint32 masks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
        uint32_t tapped = ButtonsPressedSinceRead.exchange(0);
        for (int i = 0; i < 4; ++i)
            state->rgbButtons[i] = ((buttons & masks[i]) || (tapped >> i & 1)) ? 0x80 : 0;
    }
};

uint32_t HatToHundredths(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFF;
    }
}

class SDL_JOYSTICK final : public SDL_DEVICE {
public:
    SDL_JOYSTICK(SDL_Joystick* joystick, uint8_t typeByte)
        : SDL_DEVICE(typeByte, uint32_t(SDL_JoystickNumAxes(joystick)), uint32_t(SDL_JoystickNumButtons(joystick)),
                     uint32_t(SDL_JoystickNumHats(joystick)), true),
          joystick(joystick)
    {
        // A pad's trigger rests at the bottom of its travel; read it as a
        // half axis from the centre so that at rest it holds no direction.
        for (uint32_t i = 0; i < caps.dwAxes; ++i) {
            Sint16 initial = 0;
            trigger[i] = SDL_JoystickGetAxisInitialState(joystick, int(i), &initial) && initial <= -32767;
        }
    }
    ~SDL_JOYSTICK() override { SDL_JoystickClose(joystick); }

protected:
    bool Attached() const override { return SDL_JoystickGetAttached(joystick); }
    void Update() override { SDL_JoystickUpdate(); }
    void ReadState(void* data) override
    {
        DIJOYSTATE* state = static_cast<DIJOYSTATE*>(data);
        int32_t* axes = &state->lX; // x, y, z, three rotations, two sliders in a row
        for (int i = 0; i < 8; ++i) {
            int32_t centred = 0; // an axis the device lacks reads centred
            if (uint32_t(i) < caps.dwAxes) {
                centred = SDL_JoystickGetAxis(joystick, i);
                if (trigger[i]) centred = (centred + 32768) / 2;
            }
            axes[i] = ScaleAxis(i, centred);
        }
        for (uint32_t i = 0; i < 4; ++i)
            state->rgdwPOV[i] = i < caps.dwPOVs ? HatToHundredths(SDL_JoystickGetHat(joystick, int(i))) : 0xFFFFFFFF;
        for (uint32_t i = 0; i < caps.dwButtons; ++i)
            state->rgbButtons[i] = SDL_JoystickGetButton(joystick, int(i)) ? 0x80 : 0;
    }

private:
    SDL_Joystick* joystick;
    bool trigger[8] = {};
};

// A pad SDL knows as a game controller, presented in one fixed layout
// whatever its driver numbers, the layout the game's default pad bindings
// and saved key mappings name:
//   axes     lX, lY left stick; lZ, lRx right stick; lRy, lRz left and right
//            trigger (centred at rest, so that a trigger at rest holds no
//            direction)
//   buttons  0 top face (Y), 1 right face (B), 2 bottom face (A), 3 left face
//            (X), 4 left trigger, 5 right trigger, 6 left shoulder, 7 right
//            shoulder, 8 back, 9 start, 10 left stick, 11 right stick,
//            12-15 d-pad up, right, down, left
//   hat 0    the d-pad
class SDL_GAMEPAD final : public SDL_DEVICE {
public:
    explicit SDL_GAMEPAD(SDL_GameController* pad)
        : SDL_DEVICE(DI8DEVTYPE_GAMEPAD, GAMEPAD_AXES, GAMEPAD_BUTTONS, 1, true), pad(pad)
    {
    }
    ~SDL_GAMEPAD() override { SDL_GameControllerClose(pad); }

protected:
    bool Attached() const override { return SDL_GameControllerGetAttached(pad); }
    void Update() override { SDL_GameControllerUpdate(); }
    void ReadState(void* data) override
    {
        DIJOYSTATE* state = static_cast<DIJOYSTATE*>(data);
        int32_t* axes = &state->lX;
        for (int i = 0; i < 8; ++i) {
            int32_t centred = i < int(GAMEPAD_AXES) ? SDL_GameControllerGetAxis(pad, AxisAt[i]) : 0;
            axes[i] = ScaleAxis(i, centred);
        }
        for (uint32_t i = 0; i < GAMEPAD_BUTTONS; ++i) state->rgbButtons[i] = IsDown(ButtonAt[i]) ? 0x80 : 0;
        state->rgdwPOV[0] = DpadToHundredths();
        for (uint32_t i = 1; i < 4; ++i) state->rgdwPOV[i] = 0xFFFFFFFF;
    }

private:
    static constexpr SDL_GameControllerAxis AxisAt[] = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
    };
    // A button of the layout: an SDL button, or a trigger pulled past half.
    struct SOURCE {
        SDL_GameControllerButton button;
        SDL_GameControllerAxis trigger;
    };
    static constexpr SDL_GameControllerButton NO_BUTTON = SDL_CONTROLLER_BUTTON_INVALID;
    static constexpr SDL_GameControllerAxis NO_AXIS = SDL_CONTROLLER_AXIS_INVALID;
    static constexpr SOURCE ButtonAt[] = {
        {SDL_CONTROLLER_BUTTON_Y, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_B, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_A, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_X, NO_AXIS},
        {NO_BUTTON, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
        {NO_BUTTON, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_BACK, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_START, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, NO_AXIS},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, NO_AXIS},
    };
    static constexpr uint32_t GAMEPAD_AXES = sizeof AxisAt / sizeof AxisAt[0];
    static constexpr uint32_t GAMEPAD_BUTTONS = sizeof ButtonAt / sizeof ButtonAt[0];

    bool IsDown(const SOURCE& source) const
    {
        if (source.button != NO_BUTTON) return SDL_GameControllerGetButton(pad, source.button) != 0;
        return SDL_GameControllerGetAxis(pad, source.trigger) > 16384;
    }
    uint32_t DpadToHundredths() const
    {
        Uint8 hat = SDL_HAT_CENTERED;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
        return HatToHundredths(hat);
    }

    SDL_GameController* pad;
};

} // namespace

IDirectInputDevice8A* CreateKeyboardDevice() { return new SDL_KEYBOARD(); }
IDirectInputDevice8A* CreateMouseDevice() { return new SDL_MOUSE(); }

IDirectInputDevice8A* CreateJoystickDevice(int32_t sdlInstanceId, uint8_t typeByte)
{
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) != sdlInstanceId) continue;
        if (SDL_IsGameController(index)) {
            SDL_GameController* pad = SDL_GameControllerOpen(index);
            return pad ? new SDL_GAMEPAD(pad) : nullptr;
        }
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        return joystick ? new SDL_JOYSTICK(joystick, typeByte) : nullptr;
    }
    return nullptr;
}

} // namespace platform::input_detail
