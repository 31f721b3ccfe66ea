// The controller list: start-up, the per-frame poll and shut-down.
#include "core/Memory.h"
#include "core/Timer.h"
#include "input/Controller.h"
#include "input/ExchangeSort.h"

using namespace platform;

IDirectInput8A* DirectInputObject = nullptr;
ARRAY<CONTROLLER*> Controllers;
KEYBOARD* CurrentKeyboard = nullptr;
MOUSE* CurrentMouse = nullptr;

namespace {

const char* const SourceName = "controller";

} // namespace

const char* DirectInputErrorName(HRESULT result)
{
    switch (result) {
    case DI_OK: return "DI_OK";
    case DI_BUFFEROVERFLOW: return "DI_BUFFEROVERFLOW";
    case DI_DOWNLOADSKIPPED: return "DI_DOWNLOADSKIPPED";
    case DI_EFFECTRESTARTED: return "DI_EFFECTRESTARTED";
    case DI_POLLEDDEVICE: return "DI_POLLEDDEVICE";
    case DI_SETTINGSNOTSAVED: return "DI_SETTINGSNOTSAVED";
    case DI_TRUNCATED: return "DI_TRUNCATED";
    case DI_TRUNCATEDANDRESTARTED: return "DI_TRUNCATEDANDRESTARTED";
    case DI_WRITEPROTECT: return "DI_WRITEPROTECT";
    case DIERR_ACQUIRED: return "DIERR_ACQUIRED";
    case DIERR_ALREADYINITIALIZED: return "DIERR_ALREADYINITIALIZED";
    case DIERR_BADDRIVERVER: return "DIERR_BADDRIVERVER";
    case DIERR_BETADIRECTINPUTVERSION: return "DIERR_BETADIRECTINPUTVERSION";
    case DIERR_DEVICEFULL: return "DIERR_DEVICEFULL";
    case DIERR_DEVICENOTREG: return "DIERR_DEVICENOTREG";
    case DIERR_EFFECTPLAYING: return "DIERR_EFFECTPLAYING";
    case DIERR_GENERIC: return "DIERR_GENERIC";
    case DIERR_HANDLEEXISTS: return "DIERR_HANDLEEXISTS";
    case DIERR_HASEFFECTS: return "DIERR_HASEFFECTS";
    case DIERR_INCOMPLETEEFFECT: return "DIERR_INCOMPLETEEFFECT";
    case DIERR_INPUTLOST: return "DIERR_INPUTLOST";
    case DIERR_INVALIDPARAM: return "DIERR_INVALIDPARAM";
    case DIERR_MAPFILEFAIL: return "DIERR_MAPFILEFAIL";
    case DIERR_MOREDATA: return "DIERR_MOREDATA";
    case DIERR_NOAGGREGATION: return "DIERR_NOAGGREGATION";
    case DIERR_NOINTERFACE: return "DIERR_NOINTERFACE";
    case DIERR_NOTACQUIRED: return "DIERR_NOTACQUIRED";
    case DIERR_NOTBUFFERED: return "DIERR_NOTBUFFERED";
    case DIERR_NOTDOWNLOADED: return "DIERR_NOTDOWNLOADED";
    case DIERR_NOTEXCLUSIVEACQUIRED: return "DIERR_NOTEXCLUSIVEACQUIRED";
    case DIERR_NOTFOUND: return "DIERR_NOTFOUND";
    case DIERR_NOTINITIALIZED: return "DIERR_NOTINITIALIZED";
    case DIERR_OLDDIRECTINPUTVERSION: return "DIERR_OLDDIRECTINPUTVERSION";
    case DIERR_OUTOFMEMORY: return "DIERR_OUTOFMEMORY";
    case DIERR_REPORTFULL: return "DIERR_REPORTFULL";
    case DIERR_UNPLUGGED: return "DIERR_UNPLUGGED";
    case DIERR_UNSUPPORTED: return "DIERR_UNSUPPORTED";
    case E_HANDLE: return "E_HANDLE";
    case E_PENDING: return "E_PENDING";
    case E_POINTER: return "E_POINTER";
    default: return "Unknown";
    }
}

void LogDirectInputError(HRESULT result, const char* file, int line)
{
    Log("%s(%d) : %s\n", file, line, DirectInputErrorName(result));
}

void DirectInputFatal(HRESULT result, int line)
{
    LogDirectInputError(result, SourceName, line);
    FatalError("Fatal DirectInput Error\n");
}

int EnumDevicesCallback(const DIDEVICEINSTANCEA* instance, void*)
{
    uint8_t type = uint8_t(instance->dwDevType);
    switch (type) {
    case DI8DEVTYPE_MOUSE: Controllers.Add(new MOUSE(*instance)); break;
    case DI8DEVTYPE_KEYBOARD: Controllers.Add(new KEYBOARD(*instance)); break;
    case DI8DEVTYPE_JOYSTICK:
    case DI8DEVTYPE_GAMEPAD:
    case DI8DEVTYPE_1STPERSON: Controllers.Add(new JOYSTICK(*instance)); break;
    default:
        if (type >= DI8DEVTYPE_DEVICE && type <= DI8DEVTYPE_SUPPLEMENTAL) Log("Unknown controller type %d\n", type);
        break;
    }
    return DIENUM_CONTINUE;
}

void SortControllers(ARRAY<CONTROLLER*>& list, bool ascending)
{
    ExchangeSort(list, ascending, [](const CONTROLLER* controller) { return controller->sortKey; });
}

void InitControllers()
{
    HRESULT result = DirectInput8Create(nullptr, 0x0800, &DirectInputObject);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);
    result = DirectInputObject->EnumDevices(DI8DEVCLASS_ALL, EnumDevicesCallback, nullptr, DIEDFL_ATTACHEDONLY);
    if (!Succeeded(result)) DirectInputFatal(result, __LINE__);

    // Devices that could not be opened leave the list; the rest close up.
    for (int i = 0; i < Controllers.count;) {
        if (!Controllers[i]->created || !Controllers[i]->device)
            Controllers.DeleteRange(i, 1);
        else
            ++i;
    }
    SortControllers(Controllers, false);
    for (int i = 0; i < Controllers.count; ++i) Controllers[i]->Acquire();
}

void UpdateControllers()
{
    static TIMER timer;
    float dt = timer.Step(true);
    for (int i = 0; i < Controllers.count; ++i) Controllers[i]->Update(dt);
}

void ShutdownControllers()
{
    for (int i = 0; i < Controllers.count; ++i) Controllers[i]->Unacquire();
    Controllers.Clear();
    if (DirectInputObject) DirectInputObject->Release();
    DirectInputObject = nullptr;
}
