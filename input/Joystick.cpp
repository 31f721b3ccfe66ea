#include "input/Controller.h"

#include <algorithm>
#include <cstring>

using namespace platform;

JOYSTICK::JOYSTICK(const DIDEVICEINSTANCEA& instance) : CONTROLLER(instance)
{
    kind = CONTROLLER_JOYSTICK;
}

void JOYSTICK::Acquire()
{
    if (device) Configure(c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    if (device) device->Acquire();
    std::memset(&state, 0, sizeof(state));
    state.lX = state.lY = state.lZ = 32768;
    state.lRx = state.lRy = state.lRz = 32768;
    for (uint32_t& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
}

void JOYSTICK::Unacquire()
{
    if (device) device->Unacquire();
}

void JOYSTICK::Read()
{
    HRESULT result = device->GetDeviceState(sizeof(state), &state);
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) Acquire();
}

namespace {

// Direction bits of a point of view: 1 up, 2 down, 4 right, 8 left. Right
// and left only count exactly; diagonals are up or down.
int PovDirections(uint32_t pov)
{
    if (pov == 0xFFFFFFFF) return 0;
    if (pov < 9000 || pov > 27000) return 1;
    if (pov == 9000) return 4;
    if (pov == 27000) return 8;
    return 2;
}

} // namespace

float JOYSTICK::GetValue(int type, int index)
{
    switch (type) {
    case VALUE_KEY: return KeyValue(index);
    case VALUE_AXIS: {
        if (index < 0 || index > 11) return 0.0f;
        const int32_t axes[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
        float offset = float(axes[index / 2]) - 32768.0f;
        float v = (index % 2 == 0 ? -offset : offset) / 32768.0f;
        return std::min(std::max((v - deadZone) / (1.0f - deadZone), 0.0f), 1.0f);
    }
    case VALUE_BUTTON: return (index >= 0 && index < 32) ? float(state.rgbButtons[index]) : 0.0f;
    case VALUE_POV:
        if (index < 0 || index > 15) return 0.0f;
        return float(PovDirections(state.rgdwPOV[index / 4]) & (1 << (index % 4)));
    default: return 0.0f;
    }
}
