#include "platform/GraphicsGLCombiner.h"

#include <cstdio>

namespace platform::graphics {

std::vector<uint32_t> COMBINER::Key() const
{
    std::vector<uint32_t> key = {uint32_t(stageCount), alphaFunc, fogTableMode,
                                 (specular ? 1u : 0u) | (fogEyeDepth ? 2u : 0u) | (fogVertex ? 4u : 0u)};
    for (int i = 0; i < stageCount; ++i) {
        key.insert(key.end(), stages[i], stages[i] + 7);
        key.push_back(alphaArg0[i]);
        key.push_back(resultArg[i]);
        key.push_back((hasTexture[i] ? 1u : 0u) | (projected[i] ? 2u : 0u));
    }
    return key;
}

namespace {

std::string Argument(DWORD arg, int stage)
{
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_CURRENT: base = "current"; break;
    case D3DTA_TEXTURE: base = "t" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "tfactor"; break;
    case D3DTA_SPECULAR: base = "specular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    default: base = "vec4(0.0)"; break;
    }
    if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
    if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
    return base;
}

bool UsesTexture(DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

bool IsBump(DWORD op) { return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE; }

// The operation on four-component arguments; the caller keeps .rgb or .a.
std::string Operation(DWORD op, const std::string& a1, const std::string& a2, const std::string& a0, int stage)
{
    std::string t = "t" + std::to_string(stage);
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", tfactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_PREMODULATE: return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return a1 + " + (1.0 - " + a1 + ".a) * " + a2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
    case D3DTOP_DOTPRODUCT3:
        return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return "current"; // a bump stage moves the next stage's coordinates; the colour passes
    }
}

const char* Comparison(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < ref";
    case D3DCMP_EQUAL: return "a == ref";
    case D3DCMP_LESSEQUAL: return "a <= ref";
    case D3DCMP_GREATER: return "a > ref";
    case D3DCMP_NOTEQUAL: return "a != ref";
    case D3DCMP_GREATEREQUAL: return "a >= ref";
    default: return "true";
    }
}

} // namespace

std::string COMBINER::Source() const
{
    std::string s = "#version 120\n";
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) s += "uniform sampler2D s" + std::to_string(i) + ";\n";
    s += "uniform vec4 tfactor;\nuniform vec4 fogColour;\nuniform vec3 fogParams;\nuniform float alphaRef;\n"
         "uniform vec4 bumpMatrix[8];\nuniform vec2 bumpLuminance[8];\n"
         "varying float kxFog;\n"
         "void main()\n{\n"
         "    vec4 diffuse = gl_Color;\n"
         "    vec4 specular = vec4(gl_SecondaryColor.rgb, 1.0);\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n"
         "    vec4 result;\n"
         "    vec2 bump = vec2(0.0);\n"
         "    float luminance = 1.0;\n";
    bool bumped = false; // the stage before perturbs this one's coordinates
    for (int i = 0; i < stageCount; ++i) {
        const DWORD* st = stages[i];
        std::string n = std::to_string(i);
        auto blendsByTexture = [](DWORD op) {
            return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM;
        };
        // Only the arguments an operation reads count: a disabled alpha
        // operation reads none, and only the three-argument ones read arg0.
        auto readsArg0 = [](DWORD op) { return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP; };
        bool alphaOn = st[4] != D3DTOP_DISABLE;
        bool textureUsed = UsesTexture(st[1]) || UsesTexture(st[2]) || (readsArg0(st[0]) && UsesTexture(st[3])) ||
                           (alphaOn && (UsesTexture(st[5]) || UsesTexture(st[6]) ||
                                        (readsArg0(st[4]) && UsesTexture(alphaArg0[i])))) ||
                           blendsByTexture(st[0]) || (alphaOn && blendsByTexture(st[4])) || IsBump(st[0]);
        bool bumpsNext = false;
        // A stage that reads a texture none is bound to passes the colour on.
        if (textureUsed && !hasTexture[i]) {
            bumped = false;
            continue;
        }
        if (textureUsed) {
            std::string coordinate = projected[i] ? "gl_TexCoord[" + n + "].xy / gl_TexCoord[" + n + "].w"
                                                  : "gl_TexCoord[" + n + "].xy";
            if (bumped) coordinate += " + bump";
            s += "    vec4 t" + n + " = texture2D(s" + n + ", " + coordinate + ");\n";
            if (bumped) s += "    t" + n + ".rgb *= luminance;\n";
        } else {
            s += "    vec4 t" + n + " = vec4(1.0);\n";
        }
        if (IsBump(st[0])) {
            // (du, dv) of the bump texture through the stage's 2 × 2 matrix:
            // u += 00·du + 10·dv, v += 01·du + 11·dv. A bump format without
            // luminance counts as full luminance.
            s += "    bump = vec2(dot(bumpMatrix[" + n + "].xz, t" + n + ".rg), dot(bumpMatrix[" + n + "].yw, t" + n +
                 ".rg));\n";
            s += st[0] == D3DTOP_BUMPENVMAPLUMINANCE
                     ? "    luminance = clamp(bumpLuminance[" + n + "].x + bumpLuminance[" + n + "].y, 0.0, 1.0);\n"
                     : "    luminance = 1.0;\n";
            bumpsNext = true;
        }
        std::string colour = Operation(st[0], Argument(st[1], i), Argument(st[2], i), Argument(st[3], i), i);
        std::string alpha = st[4] == D3DTOP_DISABLE
                                ? "current"
                                : Operation(st[4], Argument(st[5], i), Argument(st[6], i), Argument(alphaArg0[i], i), i);
        s += "    result.rgb = clamp((" + colour + ").rgb, 0.0, 1.0);\n";
        s += "    result.a = clamp((" + alpha + ").a, 0.0, 1.0);\n";
        s += (resultArg[i] & D3DTA_SELECTMASK) == D3DTA_TEMP ? "    temp = result;\n" : "    current = result;\n";
        bumped = bumpsNext;
    }
    if (specular) s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (fogTableMode) {
        s += fogEyeDepth ? "    float z = 1.0 / gl_FragCoord.w;\n" : "    float z = gl_FragCoord.z;\n";
        if (fogTableMode == D3DFOG_LINEAR)
            s += "    float f = clamp((fogParams.y - z) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);\n";
        else if (fogTableMode == D3DFOG_EXP)
            s += "    float f = clamp(exp(-fogParams.z * z), 0.0, 1.0);\n";
        else
            s += "    float f = clamp(exp(-(fogParams.z * z) * (fogParams.z * z)), 0.0, 1.0);\n";
        s += "    current.rgb = mix(fogColour.rgb, current.rgb, f);\n";
    } else if (fogVertex) {
        s += "    current.rgb = mix(fogColour.rgb, current.rgb, clamp(kxFog, 0.0, 1.0));\n";
    }
    if (alphaFunc) {
        // Eight-bit alpha against the integer reference, exactly.
        s += "    float a = floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5);\n"
             "    float ref = alphaRef;\n";
        s += std::string("    if (!(") + Comparison(alphaFunc) + ")) discard;\n";
    }
    s += "    gl_FragColor = current;\n}\n";
    return s;
}

} // namespace platform::graphics
