// The input object: enumeration over SDL's devices and the virtual ones, the
// event watch, and the window queries the mouse needs.
#include "platform/Input.h"
#include "platform/InputDevice.h"
#include "platform/WindowInternal.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace platform {

using namespace input_detail;

namespace {

// Lists the machine's input devices and the attached virtual ones, opens them by instance GUID and
// answers two window queries. DirectInput8Create builds a DIRECT_INPUT, whose Refresh rebuilds the
// entry list that EnumDevices reports and CreateDevice searches. Meanwhile WatchEvents notes wheel
// motion, presses and focus changes in atomics shared with the devices. VirtualOnly is read once
// per input object but on every window query, so switch it before creating the object.
std::vector<VIRTUAL_INPUT_DEVICE*> VirtualDevices;
bool VirtualOnly = false;

// The system keyboard's and mouse's instance identities: settings files keep
// the text of the one a player chose.
const GUID SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Read in byte order, so that the identity text shows SDL's GUID string.
GUID GuidFromSdl(const SDL_JoystickGUID& sdl)
{
    // The first byte becomes the top one: bytes 03 00 00 00 give Data1 0x03000000, where a plain
    // memory copy on a little-endian machine would give 0x00000003.
    const Uint8* b = sdl.data;
    GUID guid;
    guid.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    guid.Data2 = uint16_t(b[4] << 8 | b[5]);
    guid.Data3 = uint16_t(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = b[8 + i];
    return guid;
}

// Identical pads share SDL's GUID. A saved controller must name one of them,
// so the instance identity carries the pad's position among identical ones
// in Data3 (zero in SDL's GUIDs of USB and Bluetooth devices): the first
// keeps SDL's GUID unchanged, the second differs by 1, and so on.
GUID InstanceGuid(const GUID& product, std::vector<GUID>& seen)
{
    uint16_t position = 0;
    // seen holds product GUIDs, not the altered instance ones, so a third identical pad matches
    // both earlier ones and gets position 2.
    for (const GUID& earlier : seen)
        if (earlier == product) ++position;
    seen.push_back(product);
    GUID instance = product;
    instance.Data3 = uint16_t(instance.Data3 ^ position);
    return instance;
}

uint8_t TypeOfJoystick(SDL_JoystickType type)
{
    switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
    case SDL_JOYSTICK_TYPE_ARCADE_PAD: return DI8DEVTYPE_GAMEPAD;
    case SDL_JOYSTICK_TYPE_WHEEL: return DI8DEVTYPE_DRIVING;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE: return DI8DEVTYPE_FLIGHT;
    case SDL_JOYSTICK_TYPE_GUITAR:
    case SDL_JOYSTICK_TYPE_DRUM_KIT: return DI8DEVTYPE_SUPPLEMENTAL;
    default: return DI8DEVTYPE_JOYSTICK;
    }
}

DIDEVICEINSTANCEA MakeInstance(const GUID& guid, uint8_t type, const char* instanceName, const char* productName)
{
    DIDEVICEINSTANCEA instance{};
    instance.dwSize = sizeof(instance);
    instance.guidInstance = guid;
    instance.guidProduct = guid;
    instance.dwDevType = type;
    std::snprintf(instance.tszInstanceName, sizeof(instance.tszInstanceName), "%s", instanceName);
    std::snprintf(instance.tszProductName, sizeof(instance.tszProductName), "%s", productName);
    return instance;
}

// The device's button slot of an SDL mouse button, -1 for those it has none for.
int MouseButtonIndex(Uint8 button)
{
    // SDL numbers the middle button before the right one, the device state the other way round, so
    // subtracting one would not do.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// SDL may call a watch from whichever thread queues the event, so the shared state written here is
// atomic.
int WatchEvents(void*, SDL_Event* event)
{
    if (event->type == SDL_MOUSEWHEEL) {
        int32_t notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
        // One notch counts 120 and notches add up: two events with y -1 add -240.
        WheelMotion.fetch_add(notches * 120);
    } else if (event->type == SDL_KEYDOWN && !event->key.repeat) {
        int sc = int(event->key.keysym.scancode);
        // The latch stays set after the key goes up, so a tap between two reads leaves a trace.
        // Scancodes beyond the array are dropped.
        if (sc >= 0 && sc < LATCHED_KEYS) KeyPressedSinceRead[sc].store(true);
    } else if (event->type == SDL_MOUSEBUTTONDOWN) {
        int index = MouseButtonIndex(event->button.button);
        if (index >= 0) ButtonsPressedSinceRead.fetch_or(1u << index);
    } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        WindowFocused.store(false);
        // The count keeps a record that the flag alone would lose once the focus returns.
        FocusLossCount.fetch_add(1);
    } else if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        WindowFocused.store(true);
    }
    return 1;
}

class DIRECT_INPUT final : public IDirectInput8A {
public:
    explicit DIRECT_INPUT(bool usesSdl) : usesSdl(usesSdl)
    {
        if (usesSdl) SDL_AddEventWatch(WatchEvents, nullptr);
    }

    HRESULT EnumDevices(uint32_t deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* context,
                        uint32_t) override
    {
        if (!callback || deviceClass != DI8DEVCLASS_ALL) return DIERR_INVALIDPARAM;
        // Rebuilt on each enumeration, so newly plugged pads appear. The callback gets pointers
        // into this list: it must copy what it keeps and not enumerate again from inside, as
        // Refresh replaces the entries.
        Refresh();
        for (const ENTRY& entry : entries)
            if (callback(&entry.instance, context) != DIENUM_CONTINUE) break;
        return DI_OK;
    }

    HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8A** device, void* outer) override
    {
        if (!device) return E_POINTER;
        *device = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        // Otherwise the list of the last enumeration is searched; a pad plugged in since then
        // needs another EnumDevices first.
        if (entries.empty()) Refresh();
        for (ENTRY& entry : entries) {
            // Skipping opened entries lets a second request for a shared GUID reach the next
            // device carrying it.
            if (entry.opened || !(entry.instance.guidInstance == guid)) continue;
            if (entry.script) {
                if (!Succeeded(entry.script->createResult)) return entry.script->createResult;
                *device = CreateVirtualDevice(entry.script);
            } else if (entry.joystick >= 0) {
                *device = CreateJoystickDevice(entry.joystick, uint8_t(entry.instance.dwDevType));
                if (!*device) return DIERR_DEVICENOTREG;
            } else {
                *device = KindOfType(uint8_t(entry.instance.dwDevType)) == KIND::KEYBOARD ? CreateKeyboardDevice()
                                                                                           : CreateMouseDevice();
            }
            // Reached only on success, so a device whose creation failed can be asked for again.
            entry.opened = true;
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    uint32_t Release() override
    {
        // Goes by the choice made at construction, so the watch and subsystems are undone only if
        // they were set up, whatever VirtualOnly says now.
        if (usesSdl) {
            SDL_DelEventWatch(WatchEvents, nullptr);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        }
        delete this;
        return 0;
    }

private:
    // A set script marks a virtual device, a joystick id of 0 or more a pad; the system keyboard
    // and mouse have neither and are told apart by type.
    struct ENTRY {
        DIDEVICEINSTANCEA instance;
        VIRTUAL_INPUT_DEVICE* script = nullptr;
        int32_t joystick = -1; // SDL instance id
        bool opened = false;
    };

    // Builds a new list, carries the opened marks over, then replaces the old one. An entry is the
    // same device if script, joystick id and instance GUID all agree; the keyboard and mouse
    // differ only in the last.
    void Refresh()
    {
        std::vector<ENTRY> fresh;
        if (usesSdl) {
            fresh.push_back({MakeInstance(SysKeyboard, DI8DEVTYPE_KEYBOARD, "Keyboard", "Keyboard")});
            fresh.push_back({MakeInstance(SysMouse, DI8DEVTYPE_MOUSE, "Mouse", "Mouse")});
            SDL_JoystickUpdate();
            std::vector<GUID> seen;
            for (int index = 0; index < SDL_NumJoysticks(); ++index) {
                const char* name = SDL_JoystickNameForIndex(index);
                GUID product = GuidFromSdl(SDL_JoystickGetDeviceGUID(index));
                uint8_t type = SDL_IsGameController(index) ? uint8_t(DI8DEVTYPE_GAMEPAD)
                                                           : TypeOfJoystick(SDL_JoystickGetDeviceType(index));
                ENTRY entry{MakeInstance(InstanceGuid(product, seen), type, name ? name : "Joystick",
                                         name ? name : "Joystick")};
                // Puts back the GUID that identical pads share; MakeInstance had set it to the
                // instance's own.
                entry.instance.guidProduct = product;
                entry.joystick = SDL_JoystickGetDeviceInstanceID(index);
                fresh.push_back(entry);
            }
        }
        for (VIRTUAL_INPUT_DEVICE* script : VirtualDevices) {
            ENTRY entry{script->instance};
            entry.script = script;
            fresh.push_back(entry);
        }
        // A device opened through this object stays opened.
        for (ENTRY& entry : fresh)
            for (const ENTRY& old : entries)
                if (old.opened && old.script == entry.script && old.joystick == entry.joystick &&
                    old.instance.guidInstance == entry.instance.guidInstance)
                    entry.opened = true;
        entries = fresh;
    }

    bool usesSdl;
    std::vector<ENTRY> entries;
};

} // namespace

HRESULT DirectInput8Create(void*, uint32_t version, IDirectInput8A** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (version < 0x0800) return DIERR_OLDDIRECTINPUTVERSION;
    if (version > 0x0800) return DIERR_BETADIRECTINPUTVERSION;
    // Fixed for this object's lifetime; in virtual-only mode SDL's joystick subsystems are not
    // started.
    bool usesSdl = !VirtualOnly;
    if (usesSdl && SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return DIERR_GENERIC;
    *object = new DIRECT_INPUT(usesSdl);
    return DI_OK;
}

bool GetCursorPos(int32_t* x, int32_t* y)
{
    if (VirtualOnly) {
        *x = VirtualDesktop.cursorX;
        *y = VirtualDesktop.cursorY;
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // Over one of our windows SDL's own position is current; the global
    // query may answer from a cache the X back end refreshes only on some
    // events.
    int gx = 0, gy = 0;
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(focus, &wx, &wy);
        // This position is relative to the window, hence the sum: a window at (100, 50) and the
        // mouse at (20, 30) give (120, 80).
        SDL_GetMouseState(&gx, &gy);
        gx += wx;
        gy += wy;
    } else {
        SDL_GetGlobalMouseState(&gx, &gy);
    }
    *x = gx;
    *y = gy;
    return true;
}

// Converts in place by adding the window's origin, so (0, 0) comes back as that origin. On failure
// the point is unchanged.
bool ClientToScreen(WINDOW* window, int32_t* x, int32_t* y)
{
    if (VirtualOnly) {
        *x += VirtualDesktop.clientX;
        *y += VirtualDesktop.clientY;
        return true;
    }
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sdl, &wx, &wy);
    *x += wx;
    *y += wy;
    return true;
}

void AttachVirtualInputDevice(VIRTUAL_INPUT_DEVICE* device) { VirtualDevices.push_back(device); }
// An existing input object keeps its script pointers until it refreshes, so enumerate again before
// opening anything after a detach.
void DetachVirtualInputDevices() { VirtualDevices.clear(); }
void UseVirtualInputOnly(bool on) { VirtualOnly = on; }

} // namespace platform
