#include "core/Memory.h"
#include "core/SteppedFrames.h"
#include "input/Controller.h"

#include <cstring>

using namespace platform;

KEYBOARD::KEYBOARD(const DIDEVICEINSTANCEA& instance) : CONTROLLER(instance)
{
    kind = CONTROLLER_KEYBOARD;
}

void KEYBOARD::Acquire()
{
    if (device && ControllerHost().window) {
        Configure(c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        CurrentKeyboard = this;
    }
    std::memset(keys, 0, sizeof(keys));
    if (!device) return;
    HRESULT result = device->Acquire();
    if (Succeeded(result)) return;
    // Not fatal: the next read tries again.
    if (result == E_ACCESSDENIED)
        Log("Acquire FAILED : Access Denied\n");
    else if (result == DIERR_NOTINITIALIZED)
        Log("The object has not been initialized\n");
    else if (result == DIERR_INVALIDPARAM)
        Log("Invalid parameter \n");
    else
        Log("Acquire FAILED : Unknow Error");
}

void KEYBOARD::Unacquire()
{
    if (device) device->Unacquire();
    CurrentKeyboard = nullptr;
}

void KEYBOARD::Read()
{
    uint8_t buffer[256] = {};
    HRESULT result = device->GetDeviceState(sizeof(buffer), buffer);
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        std::memset(buffer, 0, sizeof(buffer));
        Acquire();
    }
    // A reader's marks live in the low bits and stay while the key is held.
    for (int i = 0; i < 256; ++i) {
        if (bool(buffer[i]) != bool(keys[i] & 0x80) && SteppedFrames()) ReportKeyChange(i, buffer[i] != 0);
        keys[i] = buffer[i] ? uint8_t(keys[i] | buffer[i]) : 0;
    }
}

float KEYBOARD::GetValue(int type, int index)
{
    return type == VALUE_KEY ? KeyValue(index) : 0.0f;
}
