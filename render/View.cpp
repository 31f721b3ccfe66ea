#include "render/View.h"

#include "render/D3DFail.h"
#include "render/VideoCard.h"

#include <cstring>

VIEW* CurrentView = nullptr;

void VIEW::Setup2DTransforms()
{
    VIDEO_CARD* target = card ? card : GetCurrentViewCard();
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, ScreenWidth, ScreenHeight, 0.0f, 0.0f, 1.0f);
    MATRIX projection, product;
    std::memcpy(projection.m, &ortho, sizeof projection.m);
    projection.Multiply(product, matrix2D);
    MATRIX identity;
    identity.Identity();
    D3DMATRIX out;
    std::memcpy(&out, identity.m, sizeof out);
    D3D_CHECK("View", target->device->SetTransform(D3DTS_WORLD, &out));
    D3D_CHECK("View", target->device->SetTransform(D3DTS_VIEW, &out));
    std::memcpy(&out, product.m, sizeof out);
    D3D_CHECK("View", target->device->SetTransform(D3DTS_PROJECTION, &out));
}
