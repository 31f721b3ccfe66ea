#pragma once
// The input facet: DirectInput-8-shaped devices over SDL2, plus virtual
// devices a test scripts.
//
// SDL has one logical keyboard and one mouse, so enumeration lists one of
// each, then every joystick and gamepad SDL knows, then the attached virtual
// devices. Reads are immediate: GetDeviceState copies the device's state as
// of SDL's last event pump. The facet never takes events off SDL's queue; it
// watches them as they are queued (mouse wheel, focus loss), so the window's
// message pump stays the only reader of the queue.
//
// Device state layouts and data offsets follow the standard keyboard (256
// bytes by scan code), mouse (16 bytes) and joystick (80 bytes) formats.
//
// A pad SDL recognises as a game controller is a gamepad with one fixed
// layout (the one the game's default pad bindings name): axes lX/lY the
// left stick, lZ/lRx the right stick, lRy/lRz the triggers (centred at
// rest); buttons 0-3 the top, right, bottom and left face buttons, 4/5 the
// triggers, 6/7 the shoulders, 8 back, 9 start, 10/11 the stick clicks,
// 12-15 the d-pad up, right, down, left; the d-pad is also point of view 0.
// Other joysticks keep SDL's own numbering. The product
// GUID is SDL's; the instance GUID is SDL's with its Data3 xor the device's
// position among devices of the same product GUID, so identical pads have
// identities of their own and a single pad keeps SDL's GUID.
// Result codes are our own numbers; callers compare them by name only.
#include <cstdint>

namespace platform {

struct WINDOW; // the window facet's window

using HRESULT = int32_t;
inline bool Succeeded(HRESULT result) { return result >= 0; }

enum : HRESULT {
    DI_OK = 0,
    DI_BUFFEROVERFLOW = 1,
    DI_DOWNLOADSKIPPED = 2,
    DI_EFFECTRESTARTED = 3,
    DI_POLLEDDEVICE = 4,
    DI_SETTINGSNOTSAVED = 5,
    DI_TRUNCATED = 6,
    DI_TRUNCATEDANDRESTARTED = 7,
    DI_WRITEPROTECT = 8,
    DIERR_ACQUIRED = -1,
    DIERR_ALREADYINITIALIZED = -2,
    DIERR_BADDRIVERVER = -3,
    DIERR_BETADIRECTINPUTVERSION = -4,
    DIERR_DEVICEFULL = -5,
    DIERR_DEVICENOTREG = -6,
    DIERR_EFFECTPLAYING = -7,
    DIERR_GENERIC = -8,
    DIERR_HANDLEEXISTS = -9,
    DIERR_HASEFFECTS = -10,
    DIERR_INCOMPLETEEFFECT = -11,
    DIERR_INPUTLOST = -12,
    DIERR_INVALIDPARAM = -13,
    DIERR_MAPFILEFAIL = -14,
    DIERR_MOREDATA = -15,
    DIERR_NOAGGREGATION = -16,
    DIERR_NOINTERFACE = -17,
    DIERR_NOTACQUIRED = -18,
    DIERR_NOTBUFFERED = -19,
    DIERR_NOTDOWNLOADED = -20,
    DIERR_NOTEXCLUSIVEACQUIRED = -21,
    DIERR_NOTFOUND = -22,
    DIERR_NOTINITIALIZED = -23,
    DIERR_OLDDIRECTINPUTVERSION = -24,
    DIERR_OUTOFMEMORY = -25,
    DIERR_REPORTFULL = -26,
    DIERR_UNPLUGGED = -27,
    DIERR_UNSUPPORTED = -28,
    E_HANDLE = -29,
    E_PENDING = -30,
    E_POINTER = -31,
    // Also what a foreground device answers to Acquire while its window is
    // in the background (another application has priority).
    E_ACCESSDENIED = -32,
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);

// Device types: the low byte of dwDevType.
enum : uint8_t {
    DI8DEVTYPE_DEVICE = 0x11,
    DI8DEVTYPE_MOUSE = 0x12,
    DI8DEVTYPE_KEYBOARD = 0x13,
    DI8DEVTYPE_JOYSTICK = 0x14,
    DI8DEVTYPE_GAMEPAD = 0x15,
    DI8DEVTYPE_DRIVING = 0x16,
    DI8DEVTYPE_FLIGHT = 0x17,
    DI8DEVTYPE_1STPERSON = 0x18,
    DI8DEVTYPE_DEVICECTRL = 0x19,
    DI8DEVTYPE_SCREENPOINTER = 0x1A,
    DI8DEVTYPE_REMOTE = 0x1B,
    DI8DEVTYPE_SUPPLEMENTAL = 0x1C,
};

struct DIDEVICEINSTANCEA {
    uint32_t dwSize;
    GUID guidInstance;
    GUID guidProduct;
    uint32_t dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
    GUID guidFFDriver;
    uint16_t wUsagePage;
    uint16_t wUsage;
};

enum : uint32_t { DIDC_ATTACHED = 0x01, DIDC_POLLEDDEVICE = 0x02 };

struct DIDEVCAPS {
    uint32_t dwSize; // must be 44
    uint32_t dwFlags;
    uint32_t dwDevType;
    uint32_t dwAxes;
    uint32_t dwButtons;
    uint32_t dwPOVs;
    uint32_t dwFFSamplePeriod;
    uint32_t dwFFMinTimeResolution;
    uint32_t dwFirmwareRevision;
    uint32_t dwHardwareRevision;
    uint32_t dwFFDriverVersion;
};
static_assert(sizeof(DIDEVCAPS) == 44);

// Object types: the low byte of dwType; the instance number sits above it.
enum : uint32_t {
    DIDFT_ALL = 0,
    DIDFT_RELAXIS = 0x01,
    DIDFT_ABSAXIS = 0x02,
    DIDFT_PSHBUTTON = 0x04,
    DIDFT_TGLBUTTON = 0x08,
    DIDFT_POV = 0x10,
    DIDFT_COLLECTION = 0x40,
    DIDFT_NODATA = 0x80,
};
inline uint32_t DIDFT_MAKEINSTANCE(uint32_t n) { return (n & 0xFFFF) << 8; }

struct DIDEVICEOBJECTINSTANCEA {
    uint32_t dwSize;
    GUID guidType;
    uint32_t dwOfs; // data offset within the device state
    uint32_t dwType;
    uint32_t dwFlags;
    char tszName[260];
};

struct DIMOUSESTATE {
    int32_t lX, lY, lZ;
    uint8_t rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

struct DIJOYSTATE {
    int32_t lX, lY, lZ;
    int32_t lRx, lRy, lRz;
    int32_t rglSlider[2];
    uint32_t rgdwPOV[4]; // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

struct DIDATAFORMAT {
    uint32_t dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard; // 256 bytes
extern const DIDATAFORMAT c_dfDIMouse;    // DIMOUSESTATE
extern const DIDATAFORMAT c_dfDIJoystick; // DIJOYSTATE

enum : uint32_t { DIPH_DEVICE = 0, DIPH_BYOFFSET = 1 };
struct DIPROPHEADER {
    uint32_t dwSize;
    uint32_t dwHeaderSize;
    uint32_t dwObj;
    uint32_t dwHow;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    int32_t lMin;
    int32_t lMax;
};
enum DIPROP { DIPROP_RANGE = 4 };

enum : uint32_t {
    DISCL_EXCLUSIVE = 0x01,
    DISCL_NONEXCLUSIVE = 0x02,
    DISCL_FOREGROUND = 0x04,
    DISCL_BACKGROUND = 0x08,
};

enum : int { DIENUM_STOP = 0, DIENUM_CONTINUE = 1 };
using LPDIENUMDEVICESCALLBACKA = int (*)(const DIDEVICEINSTANCEA* instance, void* context);
using LPDIENUMDEVICEOBJECTSCALLBACKA = int (*)(const DIDEVICEOBJECTINSTANCEA* object, void* context);

enum : uint32_t { DI8DEVCLASS_ALL = 0, DIEDFL_ATTACHEDONLY = 1 };

// One opened device. A foreground device loses its acquisition when its
// window loses the focus (or is unfocused and refocused between two reads):
// the next GetDeviceState answers DIERR_INPUTLOST, later ones
// DIERR_NOTACQUIRED, and Acquire answers E_ACCESSDENIED until the window has
// the focus again. A fresh acquisition starts from a cleared state.
class IDirectInputDevice8A {
public:
    // Fills caps (whose dwSize must be 44): DIERR_INVALIDPARAM otherwise.
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    // Calls back once per axis, button and point of view while it answers
    // DIENUM_CONTINUE. Only DIDFT_ALL is understood.
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* context, uint32_t flags) = 0;
    // DIPROP_RANGE by offset on an absolute axis; DIERR_UNSUPPORTED for other
    // objects, DIERR_NOTFOUND for an offset with no object. Axes read within
    // the range set, 0..65535 until then.
    virtual HRESULT SetProperty(DIPROP property, const DIPROPHEADER* header) = 0;
    // DIERR_ACQUIRED while acquired; DIERR_INVALIDPARAM for a format that is
    // not this kind of device's.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    // window: the application window's handle. Foreground needs a window
    // (DIERR_INVALIDPARAM without one); an exclusive mouse runs in relative
    // mode with the cursor hidden while acquired.
    virtual HRESULT SetCooperativeLevel(WINDOW* window, uint32_t flags) = 0;
    // DIERR_INVALIDPARAM before SetDataFormat; E_ACCESSDENIED for a
    // foreground device whose window has no focus; DIERR_UNPLUGGED for a
    // device that is gone.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Brings a polled device's state up to date.
    virtual HRESULT Poll() = 0;
    // Copies the state (size must equal the data format's) into data.
    virtual HRESULT GetDeviceState(uint32_t size, void* data) = 0;
    // Frees the device; returns the remaining reference count, 0.
    virtual uint32_t Release() = 0;

protected:
    virtual ~IDirectInputDevice8A() = default;
};

class IDirectInput8A {
public:
    // Calls back once per device while it answers DIENUM_CONTINUE: the
    // keyboard, the mouse, the joysticks, then the virtual devices (only the
    // virtual ones while UseVirtualInputOnly is on).
    virtual HRESULT EnumDevices(uint32_t deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context,
                                uint32_t flags) = 0;
    // Opens the device with that instance GUID (among devices sharing one,
    // the first not yet opened); DIERR_DEVICENOTREG when there is none.
    virtual HRESULT CreateDevice(const GUID& instance, IDirectInputDevice8A** device, void* outer) = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IDirectInput8A() = default;
};

// Starts SDL's joystick subsystem and returns the input object.
// DIERR_OLDDIRECTINPUTVERSION for a version below 0x0800,
// DIERR_BETADIRECTINPUTVERSION above it, DIERR_GENERIC when SDL cannot start.
HRESULT DirectInput8Create(void* moduleInstance, uint32_t version, IDirectInput8A** object);

// The window queries the mouse needs, in screen pixels. (The window facet's
// GetParent finds the top-level window a device cooperates with.)
bool GetCursorPos(int32_t* x, int32_t* y);
bool ClientToScreen(WINDOW* window, int32_t* x, int32_t* y);

// The scan code (set 1, extended keys with bit 7) of an SDL scancode, 0 for
// keys without one.
uint8_t ScanCodeFromScancode(int sdlScancode);

// ---- Test double -----------------------------------------------------------

// A device a test attaches and scripts. Enumeration reports `instance` (the
// type byte in the low byte of dwDevType); the counts shape its capabilities
// and objects (a keyboard has a button per key, a mouse three axes and four
// buttons, anything else `axes` absolute axes, `povs` points of view and
// `buttons` buttons). Reads return the scripted state for the device's kind.
struct VIRTUAL_INPUT_DEVICE {
    DIDEVICEINSTANCEA instance{};
    uint32_t axes = 0, buttons = 0, povs = 0;
    HRESULT createResult = DI_OK;  // CreateDevice's answer
    bool polled = false;           // capabilities carry DIDC_POLLEDDEVICE

    uint8_t keys[256]{};
    DIMOUSESTATE mouse{};
    DIJOYSTATE joystick{};

    // What the engine did to it.
    bool opened = false;
    bool acquired = false;
    uint32_t cooperativeLevel = 0;
    WINDOW* cooperativeWindow = nullptr;
    uint32_t dataFormatSize = 0;
    int acquireCalls = 0;
    int pollCalls = 0;
    int32_t rangeMin[8]{}, rangeMax[8]{}; // per axis, in object order
};

// Attached devices are listed after the real ones, in attach order. The test
// owns them and detaches them before they go; detaching closes nothing, so
// release the engine's devices first.
void AttachVirtualInputDevice(VIRTUAL_INPUT_DEVICE* device);
void DetachVirtualInputDevices();

// While on, enumeration lists only the virtual devices and the window
// queries answer from VirtualDesktop: tests see nothing of the machine.
void UseVirtualInputOnly(bool on);

struct VIRTUAL_DESKTOP {
    int32_t cursorX = 0, cursorY = 0;
    int32_t clientX = 0, clientY = 0; // the window's client origin on screen
    bool focus = true;                // whether the application window has it
    // A loss the devices have not seen yet; set by SetVirtualFocus(false).
    uint32_t focusLosses = 0;
};
extern VIRTUAL_DESKTOP VirtualDesktop;
void SetVirtualFocus(bool focus);

} // namespace platform
