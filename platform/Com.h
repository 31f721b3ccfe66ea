#pragma once
// The COM facet: initialise and uninitialise, and creation of the one class
// the engine asks for, the music loader, which is only created and held.
#include "platform/Sound.h"

#include <cstdint>

namespace platform {

struct COM_ID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
bool operator==(const COM_ID& a, const COM_ID& b);

extern const COM_ID CLSID_DirectMusicLoader;
extern const COM_ID IID_IDirectMusicLoader8;

constexpr uint32_t CLSCTX_INPROC = 3;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);

// The loader placeholder: one object that holds nothing; Release keeps it.
class IDirectMusicLoader8 {
public:
    uint32_t Release();
};

// S_OK (0); a second call returns S_FALSE (1) as the real call does.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Only CLSID_DirectMusicLoader with IID_IDirectMusicLoader8 is known:
// another class is REGDB_E_CLASSNOTREG, another interface E_NOINTERFACE.
HRESULT CoCreateInstance(const COM_ID& classId, void* outer, uint32_t context,
                         const COM_ID& interfaceId, void** object);

} // namespace platform
