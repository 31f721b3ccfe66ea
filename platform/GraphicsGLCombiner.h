#pragma once
// The texture-stage combiner of the OpenGL back end as a generated fragment
// shader. Vertex processing stays fixed-function; the fragment shader does
// the stages, specular add, fog and the alpha test the way the caller's state
// describes them.
#include "platform/Graphics.h"

#include <string>
#include <vector>

namespace platform::graphics {

struct COMBINER {
    int stageCount = 0; // stages before the first disabled one
    DWORD stages[D3D_MAX_TEXTURE_STAGES][7] = {}; // colour op, args 1, 2, 0; alpha op, args 1, 2
    DWORD alphaArg0[D3D_MAX_TEXTURE_STAGES] = {};
    DWORD resultArg[D3D_MAX_TEXTURE_STAGES] = {};
    bool hasTexture[D3D_MAX_TEXTURE_STAGES] = {};
    bool projected[D3D_MAX_TEXTURE_STAGES] = {};
    DWORD alphaFunc = 0; // 0: no alpha test
    DWORD fogMode = 0;   // D3DFOG_*; 0: no fog
    bool specular = false;

    bool operator==(const COMBINER&) const = default;

    // The key that identifies the shader this combiner generates.
    std::vector<uint32_t> Key() const;
    // GLSL 1.20 source. Uniforms: sampler s0..s7, vec4 tfactor, vec4 fogColour,
    // vec3 fogParams (start, end, density), float alphaRef (0..255).
    std::string Source() const;
};

} // namespace platform::graphics
