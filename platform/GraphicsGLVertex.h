#pragma once
// Vertex processing of the OpenGL back end as a generated vertex shader:
// transform, Direct3D's lighting (range, attenuation, both spot cones,
// every material colour from its own source), texture-coordinate generation,
// point sizes per vertex and vertex fog. Vertex blending happens on the CPU
// before (the shader then sees world-space positions under the view alone).
#include "platform/Graphics.h"

#include <string>
#include <vector>

namespace platform::graphics {

// Where a material colour comes from when lighting: resolved from the
// D3DMCS_* state and the colours the vertex format has.
enum class COLOUR_SOURCE : uint32_t { MATERIAL, VERTEX_DIFFUSE, VERTEX_SPECULAR };

// Generic vertex attribute that carries a vertex's own point size.
constexpr unsigned POINT_SIZE_ATTRIBUTE = 6;

struct VERTEX_PIPELINE {
    bool lighting = false;
    DWORD lightTypes[8] = {}; // D3DLIGHTTYPE of each enabled light, 0 off
    COLOUR_SOURCE diffuse = COLOUR_SOURCE::MATERIAL, ambient = COLOUR_SOURCE::MATERIAL;
    COLOUR_SOURCE specular = COLOUR_SOURCE::MATERIAL, emissive = COLOUR_SOURCE::MATERIAL;
    bool specularEnable = false, localViewer = true, normalize = false;
    int stageCount = 0;             // texture coordinates written
    DWORD generation[8] = {};       // D3DTSS_TCI_* of each stage, 0 pass-through
    bool transformed[8] = {};       // the stage's texture matrix is in use (else identity)
    bool points = false;            // drawing points: the shader gives their size
    bool vertexPointSize = false;   // the format carries a size per vertex
    bool pointScale = false;
    DWORD fogVertexMode = 0;        // D3DFOG_* computed per vertex; 0 none
    bool rangeFog = false;

    bool operator==(const VERTEX_PIPELINE&) const = default;
    std::vector<uint32_t> Key() const;
    // GLSL 1.20 source. Uniforms (eye space): vec3 lightPosition[8],
    // lightDirection[8]; vec4 lightDiffuse[8], lightSpecular[8],
    // lightAmbient[8]; vec4 lightAttenuation[8] (a0, a1, a2, range); vec3
    // lightSpot[8] (cos θ/2, cos φ/2, falloff); vec4 materialDiffuse,
    // materialAmbient, materialSpecular, materialEmissive, globalAmbient;
    // float materialPower; vec4 pointSize (size, min, max, viewport height);
    // vec3 pointScale (A, B, C); vec3 fogParams (start, end, density).
    // Writes varying float kxFog, the vertex fog factor.
    std::string Source() const;
};

} // namespace platform::graphics
