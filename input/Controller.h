#pragma once
// Controllers: the keyboard, the mouse and the joysticks (gamepads too) the
// engine opened, and the one list that holds them, most capable first.
//
// Layers above read a controller through GetValue (0 at rest, positive when
// used); the game also reads and marks CurrentKeyboard's key bytes, reads a
// controller's kind and identity text, and switches mice between exclusive
// and shared use.
#include "core/Containers.h"
#include "platform/Input.h"

// Value types of CONTROLLER::GetValue.
enum : int { VALUE_KEY = 1, VALUE_AXIS = 2, VALUE_BUTTON = 3, VALUE_POV = 4 };
enum : int { CONTROLLER_KEYBOARD = 0, CONTROLLER_MOUSE = 1, CONTROLLER_JOYSTICK = 2 };

// What controllers need of the application window and the first video card,
// which live in layers input cannot include. Engine start-up installs the
// query before InitControllers; without one there is no window and the
// screen is a 640 x 480 window.
struct CONTROLLER_HOST {
    platform::WINDOW* window; // the application window; null when there is none
    bool fullScreen; // the first video card's FullScreen setting
    int width;       // its configured Width and Height
    int height;
};
extern CONTROLLER_HOST (*ControllerHost)();

class CONTROLLER_OBJECT {
public:
    explicit CONTROLLER_OBJECT(const platform::DIDEVICEOBJECTINSTANCEA& instance) : instance(instance) {}
    virtual ~CONTROLLER_OBJECT() = default;
    virtual void Setup(platform::IDirectInputDevice8A* device);

    platform::DIDEVICEOBJECTINSTANCEA instance;
};

class CONTROLLER_OBJECT_AXIS : public CONTROLLER_OBJECT {
public:
    using CONTROLLER_OBJECT::CONTROLLER_OBJECT;
    // Sets the axis range to 0..65536.
    void Setup(platform::IDirectInputDevice8A* device) override;
};

class CONTROLLER_OBJECT_BUTTON : public CONTROLLER_OBJECT {
public:
    using CONTROLLER_OBJECT::CONTROLLER_OBJECT;
};

class CONTROLLER_OBJECT_POV : public CONTROLLER_OBJECT {
public:
    using CONTROLLER_OBJECT::CONTROLLER_OBJECT;
};

class CONTROLLER {
public:
    // Opens the device; one that cannot be created leaves created false.
    explicit CONTROLLER(const platform::DIDEVICEINSTANCEA& instance);
    virtual ~CONTROLLER();
    CONTROLLER(const CONTROLLER&) = delete;
    CONTROLLER& operator=(const CONTROLLER&) = delete;

    virtual void Acquire() {}
    virtual void Unacquire() {}
    // Polls a polled device, then reads it. dt is not used.
    void Update(float dt);
    virtual void Read() {}
    // 0 at rest, positive when used; 0 for an unknown type or index.
    virtual float GetValue(int type, int index);

    void AddObject(const platform::DIDEVICEOBJECTINSTANCEA& object);
    void SortObjects(bool ascending);

    platform::IDirectInputDevice8A* device = nullptr;
    bool created = false;
    int sortKey = 0;
    int kind = 0;
    float deadZone = 0.0f;
    platform::DIDEVICEINSTANCEA instance;
    platform::DIDEVCAPS capabilities;
    char name[256];
    char identity[64];
    ARRAY<CONTROLLER_OBJECT*> objects;

protected:
    void SetupObjects();
    // SetDataFormat and SetCooperativeLevel on the top-level window; a
    // failure is fatal.
    void Configure(const platform::DIDATAFORMAT& format, uint32_t level);
    float KeyValue(int index) const;
};

class KEYBOARD : public CONTROLLER {
public:
    explicit KEYBOARD(const platform::DIDEVICEINSTANCEA& instance);
    void Acquire() override;
    void Unacquire() override;
    void Read() override;
    float GetValue(int type, int index) override;

    // Bit 7 while the key is down; a reader's marks in bits 0-6 stay while
    // it is held.
    uint8_t keys[256] = {};
};

class MOUSE : public CONTROLLER {
public:
    explicit MOUSE(const platform::DIDEVICEINSTANCEA& instance);
    void Acquire() override;
    void Unacquire() override;
    void Read() override;
    float GetValue(int type, int index) override;
    void SetExclusive(bool wanted);

    platform::DIMOUSESTATE current = {};
    platform::DIMOUSESTATE previous = {};
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    float sensitivity = 1.0f;
    bool exclusive = false;

private:
    void Clear();
};

class JOYSTICK : public CONTROLLER {
public:
    explicit JOYSTICK(const platform::DIDEVICEINSTANCEA& instance);
    void Acquire() override;
    void Unacquire() override;
    void Read() override;
    float GetValue(int type, int index) override;

    platform::DIJOYSTATE state = {};
};

// ---- The controller list ---------------------------------------------------

extern platform::IDirectInput8A* DirectInputObject;
extern ARRAY<CONTROLLER*> Controllers;
extern KEYBOARD* CurrentKeyboard; // the keyboard acquired last; null when none
extern MOUSE* CurrentMouse;       // the mouse acquired last; null when none

// Opens every attached device the engine understands, orders the list and
// acquires each controller. A failure of the input system is fatal.
void InitControllers();
int EnumDevicesCallback(const platform::DIDEVICEINSTANCEA* instance, void* context);
void ShutdownControllers();
// The per-frame poll.
void UpdateControllers();
// Exchange sort by sort key, descending unless ascending.
void SortControllers(ARRAY<CONTROLLER*>& list, bool ascending);

void LogDirectInputError(platform::HRESULT result, const char* file, int line);
const char* DirectInputErrorName(platform::HRESULT result);
// Logs the result, then FatalError("Fatal DirectInput Error\n").
[[noreturn]] void DirectInputFatal(platform::HRESULT result, int line);
