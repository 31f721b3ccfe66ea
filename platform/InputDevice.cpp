/*
 * Holds the behaviour that input devices share, and the virtual device that plays back a test's
 * script. The constructor builds the object list and capabilities; after that a caller sets the
 * data format and cooperative level, acquires, and reads. INPUT_DEVICE keeps the acquisition state
 * and calls hooks such as OnAcquired, ReadState and WindowHasFocus, which VIRTUAL_DEVICE answers
 * from its script and VirtualDesktop. The atomics are filled by the event watch, while
 * SetVirtualFocus plays that part for virtual devices.
 */
#include "platform/InputDevice.h"

#include <cstdio>
#include <cstring>

namespace platform {

const DIDATAFORMAT c_dfDIKeyboard = {256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIJOYSTATE)};

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

namespace input_detail {

std::atomic<int32_t> WheelMotion{0};
std::atomic<uint32_t> FocusLossCount{0};
std::atomic<bool> WindowFocused{true};
std::atomic<bool> KeyPressedSinceRead[LATCHED_KEYS];
std::atomic<uint32_t> ButtonsPressedSinceRead{0};

KIND KindOfType(uint8_t typeByte)
{
    if (typeByte == DI8DEVTYPE_KEYBOARD) return KIND::KEYBOARD;
    if (typeByte == DI8DEVTYPE_MOUSE) return KIND::MOUSE;
    return KIND::JOYSTICK;
}

namespace {

DIDEVICEOBJECTINSTANCEA MakeObject(uint32_t offset, uint32_t type, const char* name)
{
    DIDEVICEOBJECTINSTANCEA object{};
    object.dwSize = sizeof(object);
    object.dwOfs = offset;
    object.dwType = type;
    std::snprintf(object.tszName, sizeof(object.tszName), "%s", name);
    return object;
}

// In DIJOYSTATE's order, so the index is the offset divided by 4; the first three also name the
// mouse's axes.
const char* const AxisNames[8] = {"X Axis", "Y Axis", "Z Axis", "X Rotation",
                                  "Y Rotation", "Z Rotation", "Slider", "Slider"};

} // namespace

INPUT_DEVICE::INPUT_DEVICE(uint8_t typeByte, uint32_t axes, uint32_t buttons, uint32_t povs, bool polled)
    : kind(KindOfType(typeByte))
{
    for (int i = 0; i < 8; ++i) {
        rangeMin[i] = 0;
        rangeMax[i] = 65535;
    }
    char name[32];
    switch (kind) {
    case KIND::KEYBOARD:
        axes = povs = 0;
        buttons = 0;
        for (uint32_t code = 1; code < 256; ++code) {
            bool known = false;
            // Only codes that some SDL scancode produces are listed. 0 means no scan code, which
            // is why the outer loop starts at 1.
            for (int sc = 0; sc < 512 && !known; ++sc) known = ScanCodeFromScancode(sc) == code;
            if (!known) continue;
            std::snprintf(name, sizeof(name), "Key %u", code);
            objects.push_back(MakeObject(code, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(code), name));
            ++buttons;
        }
        break;
    case KIND::MOUSE:
        axes = 3, buttons = 4, povs = 0;
        for (uint32_t i = 0; i < 3; ++i)
            objects.push_back(MakeObject(i * 4, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(i), AxisNames[i]));
        for (uint32_t i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof(name), "Button %u", i);
            // Buttons follow three 4-byte axes, hence offset 12, and take instance numbers from 3
            // because the axes hold 0 to 2.
            objects.push_back(MakeObject(12 + i, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(3 + i), name));
        }
        break;
    case KIND::JOYSTICK:
        // The counts are cut to what DIJOYSTATE can hold; more would put objects at offsets
        // outside their arrays.
        if (axes > 8) axes = 8;
        if (buttons > 32) buttons = 32;
        if (povs > 4) povs = 4;
        // Listed axes, buttons, then points of view: not in offset order.
        for (uint32_t i = 0; i < axes; ++i)
            objects.push_back(MakeObject(i * 4, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i), AxisNames[i]));
        for (uint32_t i = 0; i < buttons; ++i) {
            std::snprintf(name, sizeof(name), "Button %u", i);
            // Offset 48 is eight 4-byte axes plus four 4-byte points of view, so button 2 sits at
            // 50; hats start at 32, right after the axes.
            objects.push_back(MakeObject(48 + i, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), name));
        }
        for (uint32_t i = 0; i < povs; ++i) {
            std::snprintf(name, sizeof(name), "Hat %u", i);
            objects.push_back(MakeObject(32 + i * 4, DIDFT_POV | DIDFT_MAKEINSTANCE(i), name));
        }
        break;
    }
    caps.dwSize = sizeof(caps);
    caps.dwFlags = DIDC_ATTACHED | (polled ? uint32_t(DIDC_POLLEDDEVICE) : 0u);
    caps.dwDevType = typeByte;
    caps.dwAxes = axes;
    caps.dwButtons = buttons;
    caps.dwPOVs = povs;
}

HRESULT INPUT_DEVICE::GetCapabilities(DIDEVCAPS* out)
{
    if (!out) return E_POINTER;
    if (out->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    *out = caps;
    if (!Attached()) out->dwFlags &= ~DIDC_ATTACHED;
    return DI_OK;
}

HRESULT INPUT_DEVICE::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, uint32_t flags)
{
    if (!callback) return DIERR_INVALIDPARAM;
    if (flags != DIDFT_ALL) return DIERR_INVALIDPARAM;
    for (const DIDEVICEOBJECTINSTANCEA& object : objects)
        if (callback(&object, context) != DIENUM_CONTINUE) break;
    return DI_OK;
}

HRESULT INPUT_DEVICE::SetProperty(DIPROP property, const DIPROPHEADER* header)
{
    if (!header || property != DIPROP_RANGE) return DIERR_UNSUPPORTED;
    if (header->dwSize != sizeof(DIPROPRANGE) || header->dwHeaderSize != sizeof(DIPROPHEADER))
        return DIERR_INVALIDPARAM;
    const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
    // An empty or reversed range is refused, which keeps ScaleAxis's span positive.
    if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
    bool found = false;
    for (const DIDEVICEOBJECTINSTANCEA& object : objects) {
        // By offset, one object is addressed; with any other dwHow, dwObj is ignored and all
        // absolute axes get the range.
        if (header->dwHow == DIPH_BYOFFSET && object.dwOfs != header->dwObj) continue;
        bool absolute = (object.dwType & 0xFF) == DIDFT_ABSAXIS;
        if (header->dwHow == DIPH_BYOFFSET && !absolute) return DIERR_UNSUPPORTED;
        if (!absolute) continue;
        rangeMin[object.dwOfs / 4] = range->lMin;
        rangeMax[object.dwOfs / 4] = range->lMax;
        found = true;
    }
    if (!found) return header->dwHow == DIPH_BYOFFSET ? DIERR_NOTFOUND : DIERR_UNSUPPORTED;
    return DI_OK;
}

HRESULT INPUT_DEVICE::SetDataFormat(const DIDATAFORMAT* wanted)
{
    if (acquired) return DIERR_ACQUIRED;
    const DIDATAFORMAT* own = kind == KIND::KEYBOARD ? &c_dfDIKeyboard
                            : kind == KIND::MOUSE    ? &c_dfDIMouse
                                                     : &c_dfDIJoystick;
    // The size alone identifies a format, which works because 256, 16 and 80 differ. The device
    // keeps its own constant, so the caller's struct need not live on.
    if (!wanted || wanted->dwDataSize != own->dwDataSize) return DIERR_INVALIDPARAM;
    format = own;
    return DI_OK;
}

HRESULT INPUT_DEVICE::SetCooperativeLevel(WINDOW* newWindow, uint32_t flags)
{
    bool exclusiveFlag = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    // Exactly one flag of each pair is required: 0x05 passes this test, 0x07 and 0x01 do not.
    if (exclusiveFlag == shared || foreground == background) return DIERR_INVALIDPARAM;
    if (foreground && !newWindow) return DIERR_INVALIDPARAM;
    if (kind == KIND::KEYBOARD && exclusiveFlag && background) return DIERR_UNSUPPORTED;
    if (acquired) return DIERR_ACQUIRED;
    level = flags;
    window = newWindow;
    return DI_OK;
}

HRESULT INPUT_DEVICE::Acquire()
{
    if (!format) return DIERR_INVALIDPARAM;
    if (!Attached()) return DIERR_UNPLUGGED;
    if (acquired && !LostSinceAcquire()) return DI_OK;
    // The focus was lost and no read has noticed yet: the old acquisition ends first, so that
    // OnAcquired and OnUnacquired stay paired.
    if (acquired) {
        acquired = false;
        OnUnacquired();
    }
    if ((level & DISCL_FOREGROUND) && !WindowHasFocus()) return E_ACCESSDENIED;
    acquired = true;
    lossesAtAcquire = FocusLosses();
    OnAcquired();
    return DI_OK;
}

HRESULT INPUT_DEVICE::Unacquire()
{
    if (!acquired) return DI_OK;
    acquired = false;
    OnUnacquired();
    return DI_OK;
}

HRESULT INPUT_DEVICE::Poll()
{
    if (!acquired) return DIERR_NOTACQUIRED;
    if (caps.dwFlags & DIDC_POLLEDDEVICE) Update();
    return DI_OK;
}

bool INPUT_DEVICE::LostSinceAcquire() const
{
    if (!Attached()) return true;
    if (!(level & DISCL_FOREGROUND)) return false;
    // The count catches a loss already made good: acquired at 3, then lost and regained, it stands
    // at 4 although the window has the focus.
    return FocusLosses() != lossesAtAcquire || !WindowHasFocus();
}

HRESULT INPUT_DEVICE::GetDeviceState(uint32_t size, void* data)
{
    if (!data) return E_POINTER;
    if (!acquired) return DIERR_NOTACQUIRED;
    if (!format || size != format->dwDataSize) return DIERR_INVALIDPARAM;
    // Clearing acquired makes this a one-time answer: further reads stop at DIERR_NOTACQUIRED
    // until Acquire succeeds.
    if (LostSinceAcquire()) {
        acquired = false;
        OnUnacquired();
        return DIERR_INPUTLOST;
    }
    std::memset(data, 0, size);
    ReadState(data);
    return DI_OK;
}

uint32_t INPUT_DEVICE::Release()
{
    // Done before the delete, because in the base destructor OnUnacquired would no longer reach
    // the derived class.
    Unacquire();
    delete this;
    return 0;
}

int32_t INPUT_DEVICE::ScaleAxis(int axis, int32_t centred) const
{
    // Maps -32768..32767 onto the range. With -1000..1000 the span is 2000, and a centred 0 gives
    // -1000 + 32768 * 2000 / 65535 = 0, the division dropping its fraction. The product can exceed
    // 32 bits, hence int64_t.
    int64_t span = int64_t(rangeMax[axis]) - rangeMin[axis];
    return int32_t(rangeMin[axis] + (int64_t(centred) + 32768) * span / 65535);
}

// ---- The virtual device ------------------------------------------------------

namespace {

// Plays a script to the engine and notes in it what the engine did. The script is not owned and
// must outlive the device, whose destructor still writes to it.
class VIRTUAL_DEVICE final : public INPUT_DEVICE {
public:
    explicit VIRTUAL_DEVICE(VIRTUAL_INPUT_DEVICE* script)
        : INPUT_DEVICE(uint8_t(script->instance.dwDevType), script->axes, script->buttons, script->povs,
                       script->polled),
          script(script)
    {
        script->opened = true;
    }
    ~VIRTUAL_DEVICE() override { script->opened = false; }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override
    {
        HRESULT result = INPUT_DEVICE::SetDataFormat(format);
        if (Succeeded(result)) script->dataFormatSize = format->dwDataSize;
        return result;
    }
    HRESULT SetCooperativeLevel(WINDOW* newWindow, uint32_t flags) override
    {
        HRESULT result = INPUT_DEVICE::SetCooperativeLevel(newWindow, flags);
        if (Succeeded(result)) {
            script->cooperativeLevel = flags;
            script->cooperativeWindow = newWindow;
        }
        return result;
    }
    HRESULT SetProperty(DIPROP property, const DIPROPHEADER* header) override
    {
        HRESULT result = INPUT_DEVICE::SetProperty(property, header);
        // Copied whatever the result, so even after a refused first call the script shows the
        // defaults 0 and 65535.
        for (int i = 0; i < 8; ++i) {
            script->rangeMin[i] = rangeMin[i];
            script->rangeMax[i] = rangeMax[i];
        }
        return result;
    }
    HRESULT Acquire() override
    {
        ++script->acquireCalls;
        return INPUT_DEVICE::Acquire();
    }

protected:
    bool WindowHasFocus() const override { return VirtualDesktop.focus; }
    uint32_t FocusLosses() const override { return VirtualDesktop.focusLosses; }
    // Poll gets here only for an acquired device with the polled flag, so other polls are not
    // counted.
    void Update() override { ++script->pollCalls; }
    void OnAcquired() override { script->acquired = true; }
    void OnUnacquired() override { script->acquired = false; }
    // The scripted state is copied as it is: joystick axes are not scaled to the range set, so a
    // test scripts the final values. GetDeviceState has already checked the buffer's size against
    // this kind's format.
    void ReadState(void* data) override
    {
        switch (kind) {
        case KIND::KEYBOARD: std::memcpy(data, script->keys, sizeof(script->keys)); break;
        case KIND::MOUSE: std::memcpy(data, &script->mouse, sizeof(script->mouse)); break;
        case KIND::JOYSTICK: std::memcpy(data, &script->joystick, sizeof(script->joystick)); break;
        }
    }

private:
    VIRTUAL_INPUT_DEVICE* script;
};

} // namespace

IDirectInputDevice8A* CreateVirtualDevice(VIRTUAL_INPUT_DEVICE* script)
{
    return new VIRTUAL_DEVICE(script);
}

} // namespace input_detail

VIRTUAL_DESKTOP VirtualDesktop;

void SetVirtualFocus(bool focus)
{
    // Only a change from focused to unfocused counts: two false calls in a row add one loss. The
    // count outlasts the focus coming back, so a foreground device still loses its acquisition.
    if (VirtualDesktop.focus && !focus) ++VirtualDesktop.focusLosses;
    VirtualDesktop.focus = focus;
}

} // namespace platform
