#pragma once
// The texture-stage combiner of the OpenGL back end as a generated fragment
// shader (vertex processing: GraphicsGLVertex). It does the stages, bump
// environment mapping, the specular add, fog and the alpha test the way the
// caller's state describes them.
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
    // Table fog of this D3DFOG_* mode per pixel (0: none), on eye depth or,
    // under an affine projection, on the depth-buffer value.
    DWORD fogTableMode = 0;
    bool fogEyeDepth = false;
    bool fogVertex = false; // the vertex shader's interpolated factor
    bool specular = false;

    bool operator==(const COMBINER&) const = default;

    // The key that identifies the shader this combiner generates.
    std::vector<uint32_t> Key() const;
    // GLSL 1.20 source. Uniforms: sampler s0..s7, vec4 tfactor, vec4 fogColour,
    // vec3 fogParams (start, end, density), float alphaRef (0..255), vec4
    // bumpMatrix[8] (00, 01, 10, 11), vec2 bumpLuminance[8] (scale, offset).
    std::string Source() const;
};

} // namespace platform::graphics
