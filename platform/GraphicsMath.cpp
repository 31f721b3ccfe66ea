// The two utility calls the engine makes beside the device: result names for
// its failure messages and the orthographic projection of its 2D pass.
#include "platform/Graphics.h"

#include <cstdio>

HRESULT D3DXGetErrorStringA(HRESULT result, char* buffer, UINT size)
{
    const char* name;
    switch (result) {
    case D3D_OK: name = "D3D_OK"; break;
    case D3DERR_WRONGTEXTUREFORMAT: name = "D3DERR_WRONGTEXTUREFORMAT"; break;
    case D3DERR_OUTOFVIDEOMEMORY: name = "D3DERR_OUTOFVIDEOMEMORY"; break;
    case D3DERR_DEVICELOST: name = "D3DERR_DEVICELOST"; break;
    case D3DERR_DEVICENOTRESET: name = "D3DERR_DEVICENOTRESET"; break;
    case D3DERR_NOTAVAILABLE: name = "D3DERR_NOTAVAILABLE"; break;
    case D3DERR_INVALIDCALL: name = "D3DERR_INVALIDCALL"; break;
    case E_OUTOFMEMORY: name = "E_OUTOFMEMORY"; break;
    case E_FAIL: name = "E_FAIL"; break;
    default: name = "Unknown error"; break;
    }
    if (!buffer || size == 0) return D3DERR_INVALIDCALL;
    std::snprintf(buffer, size, "%s", name);
    return D3D_OK;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf)
{
    *out = {};
    out->_11 = 2.0f / (r - l);
    out->_22 = 2.0f / (t - b);
    out->_33 = 1.0f / (zf - zn);
    out->_41 = (l + r) / (l - r);
    out->_42 = (t + b) / (b - t);
    out->_43 = zn / (zn - zf);
    out->_44 = 1.0f;
    return out;
}
