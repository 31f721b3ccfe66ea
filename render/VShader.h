#pragma once
// Vertex shaders: drawing code asks its card's shader list for one and sets
// it with the vertex format it is about to draw. The default shader selects
// the fixed-function pipeline.
#include "platform/Graphics.h"

#include <cstdint>

class INSTANCE;
class VIDEO_CARD;

// Owners run Release and then delete.
class VSHADER {
public:
    virtual ~VSHADER();
    virtual void Set(uint32_t fvf, INSTANCE* instance, int node) = 0;
    virtual void Reserved() {}
    virtual void Release();

    uint32_t handle = 0;
    uint32_t fvf = 0;
    char* text = nullptr;
    int32_t textLength = 0;
    IDirect3DDevice8* device = nullptr;
};

class VSHADER_DEFAULT final : public VSHADER {
public:
    explicit VSHADER_DEFAULT(VIDEO_CARD* card);
    ~VSHADER_DEFAULT() override { Release(); }
    // Fixed-function processing of fvf; stream 1 is left empty.
    void Set(uint32_t fvf, INSTANCE* instance, int node) override;

    int32_t reserved[3] = {};
    char name[256] = "NO NAME";
};
