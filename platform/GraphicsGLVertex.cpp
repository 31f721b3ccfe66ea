#include "platform/GraphicsGLVertex.h"

namespace platform::graphics {

std::vector<uint32_t> VERTEX_PIPELINE::Key() const
{
    std::vector<uint32_t> key = {lighting ? 1u : 0u,
                                 uint32_t(diffuse), uint32_t(ambient), uint32_t(specular), uint32_t(emissive),
                                 (specularEnable ? 1u : 0u) | (localViewer ? 2u : 0u) | (normalize ? 4u : 0u) |
                                     (vertexPointSize ? 8u : 0u) | (pointScale ? 16u : 0u) | (rangeFog ? 32u : 0u) |
                                     (points ? 64u : 0u),
                                 uint32_t(stageCount), fogVertexMode};
    key.insert(key.end(), lightTypes, lightTypes + 8);
    key.insert(key.end(), generation, generation + stageCount);
    for (int i = 0; i < stageCount; ++i) key.push_back(transformed[i] ? 1u : 0u);
    return key;
}

namespace {

const char* Colour(COLOUR_SOURCE source, const char* material)
{
    switch (source) {
    case COLOUR_SOURCE::VERTEX_DIFFUSE: return "gl_Color";
    case COLOUR_SOURCE::VERTEX_SPECULAR: return "gl_SecondaryColor";
    default: return material;
    }
}

// One light's share, as Direct3D lights a vertex: no light beyond the range,
// 1 / (a0 + a1·d + a2·d²) within it; a spot light's factor is 1 inside the
// inner cone, 0 outside the outer one and ((ρ − cos φ/2) / (cos θ/2 − cos φ/2))
// to the falloff between.
std::string Light(int i, DWORD type, bool specular)
{
    std::string n = std::to_string(i);
    std::string s = "    {\n        vec3 L;\n        float f = 1.0;\n";
    if (type == D3DLIGHT_DIRECTIONAL) {
        s += "        L = normalize(-lightDirection[" + n + "]);\n";
    } else {
        s += "        vec3 toLight = lightPosition[" + n + "] - eye.xyz;\n"
             "        float d = length(toLight);\n"
             "        L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, -1.0);\n"
             "        vec4 a = lightAttenuation[" + n + "];\n"
             "        float falloff = a.x + a.y * d + a.z * d * d;\n"
             "        f = d > a.w ? 0.0 : falloff > 0.0 ? 1.0 / falloff : 1.0;\n";
        if (type == D3DLIGHT_SPOT) {
            s += "        vec3 cone = lightSpot[" + n + "];\n"
                 "        float rho = dot(normalize(lightDirection[" + n + "]), -L);\n"
                 "        f *= rho > cone.x ? 1.0 : rho <= cone.y ? 0.0\n"
                 "             : pow(clamp((rho - cone.y) / max(cone.x - cone.y, 1e-6), 0.0, 1.0), cone.z);\n";
        }
    }
    s += "        ambient += f * lightAmbient[" + n + "].rgb;\n"
         "        float nl = dot(normal, L);\n"
         "        if (nl > 0.0) {\n"
         "            diffuse += f * nl * lightDiffuse[" + n + "].rgb;\n";
    if (specular)
        s += "            float nh = max(dot(normal, normalize(L + toViewer)), 0.0);\n"
             "            specular += f * pow(max(nh, 1e-30), materialPower) * lightSpecular[" + n + "].rgb;\n";
    s += "        }\n    }\n";
    return s;
}

} // namespace

std::string VERTEX_PIPELINE::Source() const
{
    std::string s =
        "#version 120\n"
        "uniform vec3 lightPosition[8];\nuniform vec3 lightDirection[8];\n"
        "uniform vec4 lightDiffuse[8];\nuniform vec4 lightSpecular[8];\nuniform vec4 lightAmbient[8];\n"
        "uniform vec4 lightAttenuation[8];\nuniform vec3 lightSpot[8];\n"
        "uniform vec4 materialDiffuse;\nuniform vec4 materialAmbient;\nuniform vec4 materialSpecular;\n"
        "uniform vec4 materialEmissive;\nuniform float materialPower;\nuniform vec4 globalAmbient;\n"
        "uniform vec4 pointSize;\nuniform vec3 pointScale;\nuniform vec3 fogParams;\n"
        "attribute float kxPointSize;\n"
        "varying float kxFog;\n"
        "void main()\n{\n"
        "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
        "    gl_Position = gl_ProjectionMatrix * eye;\n";
    s += normalize ? "    vec3 normal = normalize(gl_NormalMatrix * gl_Normal);\n"
                   : "    vec3 normal = gl_NormalMatrix * gl_Normal;\n";
    // Camera space looks along +z: the viewer lies towards −z.
    s += localViewer ? "    vec3 toViewer = -normalize(eye.xyz);\n" : "    vec3 toViewer = vec3(0.0, 0.0, -1.0);\n";

    if (lighting) {
        s += std::string("    vec4 md = ") + Colour(diffuse, "materialDiffuse") + ";\n" +
             "    vec4 ma = " + Colour(ambient, "materialAmbient") + ";\n" +
             "    vec4 ms = " + Colour(specular, "materialSpecular") + ";\n" +
             "    vec4 me = " + Colour(emissive, "materialEmissive") + ";\n";
        s += "    vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);\n";
        for (int i = 0; i < 8; ++i)
            if (lightTypes[i]) s += Light(i, lightTypes[i], specularEnable);
        s += "    gl_FrontColor = vec4(me.rgb + ma.rgb * (globalAmbient.rgb + ambient) + md.rgb * diffuse, md.a);\n"
             "    gl_FrontSecondaryColor = vec4(ms.rgb * specular, 1.0);\n";
    } else {
        s += "    gl_FrontColor = gl_Color;\n    gl_FrontSecondaryColor = gl_SecondaryColor;\n";
    }

    for (int i = 0; i < stageCount; ++i) {
        std::string n = std::to_string(i);
        std::string coordinate;
        switch (generation[i]) {
        case D3DTSS_TCI_CAMERASPACENORMAL: coordinate = "vec4(normal, 1.0)"; break;
        case D3DTSS_TCI_CAMERASPACEPOSITION: coordinate = "vec4(eye.xyz, 1.0)"; break;
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
            coordinate = "vec4(reflect(-toViewer, normalize(normal)), 1.0)";
            break;
        default: coordinate = "gl_MultiTexCoord" + n; break;
        }
        s += "    gl_TexCoord[" + n + "] = " + (transformed[i] ? "gl_TextureMatrix[" + n + "] * " : "") + coordinate +
             ";\n";
    }

    // Scaled sizes: size × viewport height × sqrt(1 / (A + B·De + C·De²)).
    // Only points read a size.
    if (points) {
        s += vertexPointSize ? "    float size = kxPointSize;\n" : "    float size = pointSize.x;\n";
        if (pointScale)
            s += "    float de = length(eye.xyz);\n"
                 "    size = pointSize.w * size * inversesqrt(max(pointScale.x + pointScale.y * de +"
                 " pointScale.z * de * de, 1e-30));\n";
        s += "    gl_PointSize = max(clamp(size, pointSize.y, pointSize.z), 1e-6);\n";
    }

    if (fogVertexMode) {
        s += rangeFog ? "    float z = length(eye.xyz);\n" : "    float z = abs(eye.z);\n";
        if (fogVertexMode == D3DFOG_LINEAR)
            s += "    kxFog = (fogParams.y - z) / max(fogParams.y - fogParams.x, 1e-6);\n";
        else if (fogVertexMode == D3DFOG_EXP)
            s += "    kxFog = exp(-fogParams.z * z);\n";
        else
            s += "    kxFog = exp(-(fogParams.z * z) * (fogParams.z * z));\n";
    } else {
        s += "    kxFog = 1.0;\n";
    }
    s += "}\n";
    return s;
}

} // namespace platform::graphics
