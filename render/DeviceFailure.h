#pragma once
// A failed device call the engine cannot continue from: fatal with
// "<source> (<line>) : D3DFAIL : <result name>".
#include "platform/Graphics.h"

[[noreturn]] void D3DFail(const char* source, int line, HRESULT result);

// Runs call; any failure is fatal, naming source (".\\VideoCard"...) and the line.
#define D3D_CHECK(source, call)                                    \
    do {                                                           \
        HRESULT d3dResult_ = (call);                               \
        if (FAILED(d3dResult_)) D3DFail(source, __LINE__, d3dResult_); \
    } while (0)
