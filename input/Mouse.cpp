#include "input/Controller.h"

#include <cmath>
#include <cstring>

using namespace platform;

MOUSE::MOUSE(const DIDEVICEINSTANCEA& instance) : CONTROLLER(instance)
{
    kind = CONTROLLER_MOUSE;
    cursorX = cursorY = 0.0f;
    sensitivity = 1.0f;
}

void MOUSE::Clear()
{
    std::memset(&current, 0, sizeof(current));
    std::memset(&previous, 0, sizeof(previous));
}

void MOUSE::Acquire()
{
    if (device && ControllerHost().window) {
        bool fullScreen = ControllerHost().fullScreen;
        Configure(c_dfDIMouse, (fullScreen ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) | DISCL_FOREGROUND);
        exclusive = fullScreen;
        CurrentMouse = this;
    }
    Clear();
    if (device) device->Acquire();
}

void MOUSE::Unacquire()
{
    if (device) device->Unacquire();
    CurrentMouse = nullptr;
}

void MOUSE::SetExclusive(bool wanted)
{
    if (!device || exclusive == wanted) return;
    device->Unacquire();
    Configure(c_dfDIMouse, (wanted ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE) | DISCL_FOREGROUND);
    exclusive = wanted;
    Clear();
    device->Acquire();
}

void MOUSE::Read()
{
    previous = current;
    DIMOUSESTATE sample{};
    HRESULT result = device->GetDeviceState(sizeof(sample), &sample);
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        std::memset(&sample, 0, sizeof(sample));
        Acquire();
    }
    int32_t x = 0, y = 0;
    if (GetCursorPos(&x, &y)) {
        cursorX = float(x);
        cursorY = float(y);
    }
    // Motion is averaged with the previous frame's (in 64 bits: a wild
    // sample must not overflow).
    current.lX = int32_t((int64_t(previous.lX) + sample.lX) / 2);
    current.lY = int32_t((int64_t(previous.lY) + sample.lY) / 2);
    current.lZ = int32_t((int64_t(previous.lZ) + sample.lZ) / 2);

    CONTROLLER_HOST host = ControllerHost();
    if (!host.fullScreen && !exclusive) {
        int32_t originX = 0, originY = 0;
        ClientToScreen(host.window, &originX, &originY);
        // A shared mouse outside the client area belongs to someone else.
        if (cursorX < float(originX) || cursorX >= float(originX + host.width) || cursorY < float(originY) ||
            cursorY >= float(originY + host.height)) {
            Clear();
            return;
        }
    }
    for (int i = 0; i < 4; ++i)
        current.rgbButtons[i] = sample.rgbButtons[i] ? uint8_t(current.rgbButtons[i] | sample.rgbButtons[i]) : 0;
}

float MOUSE::GetValue(int type, int index)
{
    switch (type) {
    case VALUE_KEY: return KeyValue(index);
    case VALUE_AXIS: {
        if (index < 0 || index > 5) return 0.0f;
        const int32_t motion[3] = {current.lX, current.lY, current.lZ};
        float value = float(motion[index / 2]);
        if (index % 2 == 0) value = -value;
        float result = sensitivity * (1.0f / 256.0f) * value;
        return (result < 0.0f || std::isnan(result)) ? 0.0f : result;
    }
    case VALUE_BUTTON: return (index >= 0 && index < 4) ? float(current.rgbButtons[index]) : 0.0f;
    default: return 0.0f;
    }
}
