#include "render/DeviceFailure.h"

#include "core/Memory.h"

void D3DFail(const char* source, int line, HRESULT result)
{
    char name[128];
    D3DXGetErrorStringA(result, name, sizeof name);
    FatalError("%s (%d) : D3DFAIL : %s", source, line, name);
}
