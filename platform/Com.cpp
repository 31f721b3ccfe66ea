#include "platform/Com.h"

#include <atomic>
#include <cstring>

namespace platform {

// Identifiers of our own: nothing outside this program reads them.
const COM_ID CLSID_DirectMusicLoader = {0x4b657301, 0x0001, 0x0001, {0x4d, 0x55, 0x53, 0x49, 0x43, 0x4c, 0x44, 0x52}};
const COM_ID IID_IDirectMusicLoader8 = {0x4b657301, 0x0001, 0x0008, {0x4d, 0x55, 0x53, 0x49, 0x43, 0x4c, 0x44, 0x52}};

bool operator==(const COM_ID& a, const COM_ID& b)
{
    return std::memcmp(&a, &b, sizeof(COM_ID)) == 0;
}

namespace {
std::atomic<int> Initialised{0};
}

// The placeholder holds nothing, so one object serves every request and
// outlives them all: a loader that is never released leaks nothing.
uint32_t IDirectMusicLoader8::Release()
{
    return 1;
}

HRESULT CoInitialize(void*)
{
    return Initialised++ == 0 ? 0 : 1;
}

void CoUninitialize()
{
    if (Initialised > 0) --Initialised;
}

HRESULT CoCreateInstance(const COM_ID& classId, void* outer, uint32_t, const COM_ID& interfaceId,
                         void** object)
{
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!(classId == CLSID_DirectMusicLoader)) return REGDB_E_CLASSNOTREG;
    if (!(interfaceId == IID_IDirectMusicLoader8)) return E_NOINTERFACE;
    static IDirectMusicLoader8 loader;
    *object = &loader;
    return 0;
}

} // namespace platform
