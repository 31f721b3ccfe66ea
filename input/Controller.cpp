#include "input/Controller.h"

#include "input/ExchangeSort.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace platform;

namespace {

CONTROLLER_HOST NoHost() { return {nullptr, false, 640, 480}; }

int EnumObjectsCallback(const DIDEVICEOBJECTINSTANCEA* object, void* context)
{
    static_cast<CONTROLLER*>(context)->AddObject(*object);
    return DIENUM_CONTINUE;
}

int SortKeyOf(uint8_t typeByte, const DIDEVCAPS& caps)
{
    switch (typeByte) {
    case DI8DEVTYPE_MOUSE: return 0;
    case DI8DEVTYPE_KEYBOARD: return 10;
    case DI8DEVTYPE_JOYSTICK:
    case DI8DEVTYPE_GAMEPAD: return 50 + 2 * int(4 * caps.dwAxes + caps.dwButtons + caps.dwPOVs);
    default: return -1;
    }
}

} // namespace

CONTROLLER_HOST (*ControllerHost)() = NoHost;

void CONTROLLER_OBJECT::Setup(IDirectInputDevice8A*) {}

void CONTROLLER_OBJECT_AXIS::Setup(IDirectInputDevice8A* device)
{
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwObj = instance.dwOfs;
    range.diph.dwHow = DIPH_BYOFFSET;
    range.lMin = 0;
    range.lMax = 65536;
    device->SetProperty(DIPROP_RANGE, &range.diph);
}

CONTROLLER::CONTROLLER(const DIDEVICEINSTANCEA& from) : instance(from), capabilities{}
{
    capabilities.dwSize = sizeof(DIDEVCAPS);
    // Both names may be 259 characters long: the joined text is cut to fit.
    std::string instanceName(instance.tszInstanceName, strnlen(instance.tszInstanceName, sizeof(instance.tszInstanceName)));
    std::string productName(instance.tszProductName, strnlen(instance.tszProductName, sizeof(instance.tszProductName)));
    std::snprintf(name, sizeof(name), "%s (%s)", instanceName.c_str(), productName.c_str());
    const GUID& g = instance.guidInstance;
    std::snprintf(identity, sizeof(identity), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);

    if (!DirectInputObject || DirectInputObject->CreateDevice(instance.guidInstance, &device, nullptr) != DI_OK) {
        device = nullptr;
        return;
    }
    deadZone = 0.3f;
    created = true;
    HRESULT result = device->GetCapabilities(&capabilities);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);
    result = device->EnumObjects(EnumObjectsCallback, this, DIDFT_ALL);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);
    SortObjects(true);
    sortKey = SortKeyOf(uint8_t(instance.dwDevType), capabilities);
}

CONTROLLER::~CONTROLLER()
{
    if (device) device->Release();
    device = nullptr;
    objects.Clear();
}

void CONTROLLER::AddObject(const DIDEVICEOBJECTINSTANCEA& object)
{
    switch (object.dwType & 0xFF) {
    case DIDFT_RELAXIS:
    case DIDFT_ABSAXIS:
    case DIDFT_RELAXIS | DIDFT_ABSAXIS: objects.Add(new CONTROLLER_OBJECT_AXIS(object)); break;
    case DIDFT_PSHBUTTON:
    case DIDFT_TGLBUTTON:
    case DIDFT_PSHBUTTON | DIDFT_TGLBUTTON: objects.Add(new CONTROLLER_OBJECT_BUTTON(object)); break;
    case DIDFT_POV:
    case DIDFT_COLLECTION:
    case DIDFT_NODATA: objects.Add(new CONTROLLER_OBJECT_POV(object)); break;
    default: break;
    }
}

void CONTROLLER::SortObjects(bool ascending)
{
    ExchangeSort(objects, ascending, [](const CONTROLLER_OBJECT* object) { return object->instance.dwOfs; });
}

void CONTROLLER::Update(float)
{
    if (!created) return;
    if (capabilities.dwFlags & DIDC_POLLEDDEVICE) device->Poll();
    Read();
}

float CONTROLLER::GetValue(int, int) { return 0.0f; }

float CONTROLLER::KeyValue(int index) const
{
    if (!CurrentKeyboard || index < 0 || index > 255) return 0.0f;
    return (CurrentKeyboard->keys[index] & 0x80) ? 1.0f : 0.0f;
}

void CONTROLLER::SetupObjects()
{
    for (int i = 0; i < objects.count; ++i) objects[i]->Setup(device);
}

void CONTROLLER::Configure(const DIDATAFORMAT& format, uint32_t level)
{
    HRESULT result = device->SetDataFormat(&format);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);
    SetupObjects();
    WINDOW* top = ControllerHost().window;
    while (WINDOW* parent = top ? GetParent(top) : nullptr) top = parent;
    result = device->SetCooperativeLevel(top, level);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);
}
