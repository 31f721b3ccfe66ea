#pragma once
// Inside the input facet: the device base that every back end (SDL keyboard,
// SDL mouse, SDL joystick, virtual device) fills in, and the shared state the
// SDL event watch keeps.
#include "platform/Input.h"

#include <atomic>
#include <vector>

namespace platform::input_detail {

enum class KIND { KEYBOARD, MOUSE, JOYSTICK };
KIND KindOfType(uint8_t typeByte);

// Counted by the event watch as SDL queues the events.
extern std::atomic<int32_t> WheelMotion;       // in 120ths of a notch
extern std::atomic<uint32_t> FocusLossCount;   // window focus lost events
// Whether the application window has the focus: a shown window counts as
// focused until SDL says otherwise (a display without a window manager may
// never say it has).
extern std::atomic<bool> WindowFocused;
// Keys (by SDL scancode) and mouse buttons (bit i: button i) pressed since
// the last read of their device. A press and release that fall between two
// reads still count as down for one read: at a low frame rate a quick tap
// would otherwise never be seen.
constexpr int LATCHED_KEYS = 512;
extern std::atomic<bool> KeyPressedSinceRead[LATCHED_KEYS];
extern std::atomic<uint32_t> ButtonsPressedSinceRead;

class INPUT_DEVICE : public IDirectInputDevice8A {
public:
    HRESULT GetCapabilities(DIDEVCAPS* caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, uint32_t flags) override;
    HRESULT SetProperty(DIPROP property, const DIPROPHEADER* header) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(WINDOW* window, uint32_t flags) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT Poll() override;
    HRESULT GetDeviceState(uint32_t size, void* data) override;
    uint32_t Release() override;

protected:
    // Builds the capabilities and the object list of the kind.
    INPUT_DEVICE(uint8_t typeByte, uint32_t axes, uint32_t buttons, uint32_t povs, bool polled);

    // What a back end supplies.
    virtual bool WindowHasFocus() const = 0;
    virtual uint32_t FocusLosses() const = 0;
    virtual bool Attached() const { return true; }
    virtual void Update() {}
    virtual void OnAcquired() {}
    virtual void OnUnacquired() {}
    virtual void ReadState(void* data) = 0; // the format's layout, zeroed first

    KIND kind;
    DIDEVCAPS caps{};
    std::vector<DIDEVICEOBJECTINSTANCEA> objects;
    int32_t rangeMin[8], rangeMax[8];
    uint32_t level = 0;
    WINDOW* window = nullptr;
    bool exclusive() const { return (level & DISCL_EXCLUSIVE) != 0; }
    bool acquired = false;

    // Scales a centred value in -32768..32767 into axis's range.
    int32_t ScaleAxis(int axis, int32_t centred) const;

private:
    bool LostSinceAcquire() const;
    const DIDATAFORMAT* format = nullptr;
    uint32_t lossesAtAcquire = 0;
};

IDirectInputDevice8A* CreateKeyboardDevice();
IDirectInputDevice8A* CreateMouseDevice();
IDirectInputDevice8A* CreateJoystickDevice(int32_t sdlInstanceId, uint8_t typeByte); // null if it cannot open
IDirectInputDevice8A* CreateVirtualDevice(VIRTUAL_INPUT_DEVICE* script);

} // namespace platform::input_detail
