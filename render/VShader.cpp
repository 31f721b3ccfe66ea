/*
 * Deletes a vertex shader's handle and text along with its object, and provides a default that
 * selects a plain vertex format and unbinds stream 1.
 */
#include "render/VShader.h"

#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/VideoCard.h"

VSHADER::~VSHADER()
{
    Release();
    Free(text);
}

void VSHADER::Release()
{
    // Handle 0 means nothing to delete, so repeated calls are harmless.
    if (handle == 0) return;
    D3D_CHECK(".\\VShader", device->DeleteVertexShader(handle));
    handle = 0;
}

VSHADER_DEFAULT::VSHADER_DEFAULT(VIDEO_CARD* card)
{
    device = card->device;
}

void VSHADER_DEFAULT::Set(uint32_t format, INSTANCE* instance, int node)
{
    (void)instance;
    (void)node;
    D3D_CHECK(".\\VShader", device->SetVertexShader(format));
    D3D_CHECK(".\\VShader", GetCurrentViewCard()->device->SetStreamSource(1, nullptr, 0));
}
