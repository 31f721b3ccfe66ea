// The fixed-function features the scene code stands on, one row each: every
// row draws a tiny scene through the OpenGL device and compares probe pixels
// with values worked out here from Direct3D 8's documented formulas (fog
// factors, the lighting equations, coordinate generation, blending), not with
// what the device happened to draw before.
#include "platform/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "TestEnvironment.h"
#include "tests/platform/GraphicsTestSupport.h"

namespace {

using platform::graphics::FloatBits;

constexpr UINT Size = 64;
constexpr D3DCOLOR Black = 0xFF000000u, Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu,
                   White = 0xFFFFFFFFu;
// Tolerance of a probe, in 8-bit levels: rounding of interpolated colours.
constexpr int Levels = 3;

// ---- Direct3D's formulas ----------------------------------------------------

struct RGB {
    float r, g, b;
};
RGB Of(D3DCOLOR c) { return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f}; }
RGB Of(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b}; }
RGB operator*(RGB a, RGB b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
RGB operator*(float f, RGB a) { return {f * a.r, f * a.g, f * a.b}; }
RGB operator+(RGB a, RGB b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
RGB Saturate(RGB a) { return {std::clamp(a.r, 0.0f, 1.0f), std::clamp(a.g, 0.0f, 1.0f), std::clamp(a.b, 0.0f, 1.0f)}; }

struct VEC {
    float x, y, z;
};
VEC operator-(VEC a, VEC b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
VEC operator+(VEC a, VEC b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
VEC operator*(float f, VEC a) { return {f * a.x, f * a.y, f * a.z}; }
float Dot(VEC a, VEC b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(VEC a) { return std::sqrt(Dot(a, a)); }
VEC Norm(VEC a) { return (1.0f / Length(a)) * a; }
VEC Of(const D3DVECTOR& v) { return {v.x, v.y, v.z}; }

// Fog factor f (1: no fog) of a depth; the pixel is f·colour + (1 − f)·fog.
float FogFactor(DWORD mode, float z, float start, float end, float density)
{
    switch (mode) {
    case D3DFOG_LINEAR: return std::clamp((end - z) / (end - start), 0.0f, 1.0f);
    case D3DFOG_EXP: return std::exp(-density * z);
    default: return std::exp(-(density * z) * (density * z));
    }
}

// The colours lighting gives a vertex at p with normal n (camera space):
// diffuse = Ce + Ca·(Ga + Σ Atten·Spot·La) + Cd·Σ Ld·(N·L)·Atten·Spot and
// specular = Cs·Σ Ls·(N·H)^P·Atten·Spot, each clamped after the sum.
struct MATERIAL_COLOURS {
    RGB diffuse, ambient, specular, emissive;
    float power;
};
struct LIT {
    RGB diffuse, specular;
};
LIT LightVertex(VEC p, VEC n, const std::vector<D3DLIGHT8>& lights, const MATERIAL_COLOURS& m, RGB global,
                bool localViewer)
{
    RGB ambient = {0, 0, 0}, diffuse = {0, 0, 0}, specular = {0, 0, 0};
    VEC toViewer = localViewer ? Norm(-1.0f * p) : VEC{0, 0, -1};
    for (const D3DLIGHT8& l : lights) {
        VEC toLight;
        float atten = 1.0f, spot = 1.0f;
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            toLight = Norm(-1.0f * Of(l.Direction));
        } else {
            VEC v = Of(l.Position) - p;
            float d = Length(v);
            toLight = (1.0f / d) * v;
            atten = d > l.Range ? 0.0f : 1.0f / (l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d);
            if (l.Type == D3DLIGHT_SPOT) {
                float rho = Dot(Norm(Of(l.Direction)), -1.0f * toLight);
                float inner = std::cos(l.Theta / 2), outer = std::cos(l.Phi / 2);
                spot = rho > inner ? 1.0f : rho <= outer ? 0.0f : std::pow((rho - outer) / (inner - outer), l.Falloff);
            }
        }
        ambient = ambient + (atten * spot) * Of(l.Ambient);
        float nl = Dot(n, toLight);
        if (nl <= 0) continue;
        diffuse = diffuse + (atten * spot * nl) * Of(l.Diffuse);
        float nh = std::max(Dot(n, Norm(toLight + toViewer)), 0.0f);
        specular = specular + (atten * spot * std::pow(nh, m.power)) * Of(l.Specular);
    }
    return {Saturate(m.emissive + m.ambient * (global + ambient) + m.diffuse * diffuse), Saturate(m.specular * specular)};
}

// ---- the scene ----------------------------------------------------------------

struct COLOURED { float x, y, z; D3DCOLOR colour; };
struct TEXTURED { float x, y, z; D3DCOLOR colour; float u, v; };
struct NORMAL_VERTEX { float x, y, z, nx, ny, nz; };
struct LIT_VERTEX { float x, y, z, nx, ny, nz; D3DCOLOR diffuse, specular; };

// A device with a Size × Size back buffer under a pixel-space projection
// (x right, y down, z 0..1 as given: camera space is pixel space), lighting
// and culling off, cleared to black, inside a scene.
class SCENE {
public:
    explicit SCENE(D3DFORMAT format = D3DFMT_X8R8G8B8, D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE)
    {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!d3d) return;
        D3DPRESENT_PARAMETERS p = graphics_test::OffscreenParameters(Size);
        p.BackBufferFormat = format;
        p.MultiSampleType = multiSample;
        result = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device);
        if (!device) return;
        D3DXMATRIX ortho, identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        D3DXMatrixOrthoOffCenterLH(&ortho, 0, float(Size), float(Size), 0, 0, 1);
        device->SetTransform(D3DTS_PROJECTION, &ortho);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Black, 1.0f, 0);
        device->BeginScene();
    }
    ~SCENE()
    {
        for (IDirect3DTexture8* texture : textures) texture->Release();
        if (device) {
            device->EndScene();
            device->Release();
        }
        if (d3d) d3d->Release();
    }
    SCENE(const SCENE&) = delete;
    SCENE& operator=(const SCENE&) = delete;

    // A rectangle as two triangles of any vertex type, from its corners.
    template <typename VERTEX>
    void Rect(DWORD fvf, VERTEX v00, VERTEX v10, VERTEX v11, VERTEX v01)
    {
        VERTEX v[6] = {v00, v10, v11, v00, v11, v01};
        device->SetVertexShader(fvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
    }
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f)
    {
        Rect<COLOURED>(D3DFVF_XYZ | D3DFVF_DIFFUSE, {x0, y0, z, colour}, {x1, y0, z, colour}, {x1, y1, z, colour},
                       {x0, y1, z, colour});
    }
    void TexturedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                      D3DCOLOR colour = White)
    {
        Rect<TEXTURED>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, {x0, y0, 0.5f, colour, u0, v0},
                       {x1, y0, 0.5f, colour, u1, v0}, {x1, y1, 0.5f, colour, u1, v1}, {x0, y1, 0.5f, colour, u0, v1});
    }

    IDirect3DTexture8* Texture(UINT width, UINT height, D3DFORMAT format, const void* texels)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        size_t row = size_t(width) * size_t(platform::graphics::FormatBytes(format));
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        static_cast<const uint8_t*>(texels) + y * row, row);
        texture->UnlockRect(0);
        textures.push_back(texture);
        return texture;
    }
    // Red Green / Blue White, sampled at texel centres.
    IDirect3DTexture8* Checker()
    {
        static const D3DCOLOR texels[4] = {Red, Green, Blue, White};
        return Texture(2, 2, D3DFMT_A8R8G8B8, texels);
    }

    // ARGB of a back-buffer pixel whatever the format (16-bit channels
    // widened by repeating their top bits); formats without alpha read 0xFF.
    D3DCOLOR Pixel(int x, int y)
    {
        IDirect3DSurface8* back = nullptr;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        D3DCOLOR out = 0;
        if (platform::graphics::FormatBytes(desc.Format) == 4) {
            std::memcpy(&out, row + x * 4, 4);
            if (desc.Format == D3DFMT_X8R8G8B8) out |= 0xFF000000u;
        } else {
            uint16_t v;
            std::memcpy(&v, row + x * 2, 2);
            auto widen = [](unsigned value, int bits) { return (value << (8 - bits)) | (value >> (2 * bits - 8)); };
            if (desc.Format == D3DFMT_R5G6B5)
                out = 0xFF000000u | widen(v >> 11, 5) << 16 | widen((v >> 5) & 63, 6) << 8 | widen(v & 31, 5);
            else
                out = (v & 0x8000 ? 0xFF000000u : 0u) | widen((v >> 10) & 31, 5) << 16 | widen((v >> 5) & 31, 5) << 8 |
                      widen(v & 31, 5);
        }
        back->UnlockRect();
        back->Release();
        return out;
    }

    void ExpectColour(int x, int y, RGB expected, const std::string& what)
    {
        D3DCOLOR got = Pixel(x, y);
        int channels[3] = {int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
        float want[3] = {expected.r, expected.g, expected.b};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(channels[c], want[c] * 255.0f, Levels)
                << what << ": channel " << "RGB"[c] << " at " << x << "," << y << std::hex << " got 0x" << got;
    }
    void ExpectColour(int x, int y, D3DCOLOR expected, const std::string& what) { ExpectColour(x, y, Of(expected), what); }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    HRESULT result = D3DERR_NOTAVAILABLE;
    std::vector<IDirect3DTexture8*> textures;
};

// ---- the rows ----------------------------------------------------------------

// Fog of a red quad at depth 0.5 towards blue: the three modes per vertex and
// per pixel, and per pixel on eye depth under a perspective projection.
void Fog(SCENE& s)
{
    const float start = 0.25f, end = 1.0f, density = 1.5f;
    s.device->SetRenderState(D3DRS_FOGENABLE, 1);
    s.device->SetRenderState(D3DRS_FOGCOLOR, Blue);
    s.device->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
    s.device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
    s.device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(density));
    int x = 0;
    for (DWORD table : {0, 1})
        for (DWORD mode : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
            s.device->SetRenderState(D3DRS_FOGTABLEMODE, table ? mode : D3DFOG_NONE);
            s.device->SetRenderState(D3DRS_FOGVERTEXMODE, table ? D3DFOG_NONE : mode);
            s.Quad(float(x), 0, float(x + 8), 8, Red);
            float f = FogFactor(mode, 0.5f, start, end, density);
            s.ExpectColour(x + 4, 4, f * Of(Red) + (1 - f) * Of(Blue),
                           std::string(table ? "table" : "vertex") + " fog mode " + std::to_string(mode));
            x += 10;
        }

    // Under a projection that is not affine, table fog runs on eye depth:
    // w = z with this perspective, and the quad lies at z = 5.
    D3DMATRIX perspective = {};
    perspective._11 = perspective._22 = 1.0f;
    perspective._33 = 1.0f;
    perspective._34 = 1.0f;
    perspective._43 = -1.0f;
    s.device->SetTransform(D3DTS_PROJECTION, &perspective);
    s.device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    s.device->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    s.device->SetRenderState(D3DRS_FOGEND, FloatBits(10.0f));
    s.Quad(-5, -5, 5, 5, Red, 5.0f); // covers the whole picture
    float f = FogFactor(D3DFOG_LINEAR, 5.0f, 0.0f, 10.0f, density);
    s.ExpectColour(32, 40, f * Of(Red) + (1 - f) * Of(Blue), "table fog on eye depth");
}

// A lit square whose corners all see the light alike (the light on the axis
// through its centre), so that its colour is the equation's at any corner.
struct LIT_SQUARE {
    float cx, cy, z, half;
    void Draw(SCENE& s) const
    {
        s.Rect<NORMAL_VERTEX>(D3DFVF_XYZ | D3DFVF_NORMAL, {cx - half, cy - half, z, 0, 0, -1},
                              {cx + half, cy - half, z, 0, 0, -1}, {cx + half, cy + half, z, 0, 0, -1},
                              {cx - half, cy + half, z, 0, 0, -1});
    }
    VEC Corner() const { return {cx - half, cy - half, z}; }
};

void LightOnly(SCENE& s, const D3DLIGHT8& light)
{
    s.device->SetLight(0, &light);
    s.device->LightEnable(0, 1);
}

// Directional, point and spot lights with range, attenuation and both cones
// on a white material, under no ambient light.
void Lights(SCENE& s)
{
    s.device->SetRenderState(D3DRS_LIGHTING, 1);
    s.device->SetRenderState(D3DRS_AMBIENT, 0);
    D3DMATERIAL8 material = {};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    s.device->SetMaterial(&material);
    MATERIAL_COLOURS m = {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0};

    D3DLIGHT8 base = {};
    base.Diffuse = {0.9f, 0.6f, 0.3f, 1};
    base.Ambient = {0.1f, 0.1f, 0.1f, 1};
    base.Attenuation0 = 0.5f;
    base.Attenuation1 = 0.1f;
    base.Attenuation2 = 0.01f;
    base.Falloff = 2.0f;
    const float degrees = 3.14159265f / 180.0f;
    struct CASE {
        const char* name;
        D3DLIGHTTYPE type;
        float rangeBeyondCorner; // range = corner distance + this
        float theta, phi;        // degrees, whole cones
    };
    // The corners lie 54.7° off the spot axis.
    const CASE cases[] = {
        {"directional", D3DLIGHT_DIRECTIONAL, 0, 0, 0},
        {"point within range", D3DLIGHT_POINT, 1, 0, 0},
        {"point beyond range", D3DLIGHT_POINT, -1, 0, 0},
        {"spot, inside the inner cone", D3DLIGHT_SPOT, 1, 140, 160},
        {"spot, between the cones", D3DLIGHT_SPOT, 1, 80, 140},
        {"spot, outside the outer cone", D3DLIGHT_SPOT, 1, 40, 80},
        {"spot beyond range", D3DLIGHT_SPOT, -1, 140, 160},
    };
    int x = 6;
    for (const CASE& c : cases) {
        LIT_SQUARE square = {float(x), 6, 0.5f, 4};
        D3DLIGHT8 light = base;
        light.Type = c.type;
        if (c.type == D3DLIGHT_DIRECTIONAL) {
            light.Direction = {0, 0.6f, 0.8f};
        } else {
            light.Position = {square.cx, square.cy, square.z - 4};
            light.Direction = {0, 0, 1};
            light.Range = Length(square.Corner() - Of(light.Position)) + c.rangeBeyondCorner;
            light.Theta = c.theta * degrees;
            light.Phi = c.phi * degrees;
        }
        LightOnly(s, light);
        square.Draw(s);
        LIT lit = LightVertex(square.Corner(), {0, 0, -1}, {light}, m, {0, 0, 0}, true);
        s.ExpectColour(x, 6, lit.diffuse, c.name);
        x += 9;
    }
}

// Every material colour from the material, from the vertex colours (all four
// at once: diffuse and ambient from the first, specular and emissive from the
// second) and from the material again when vertex colours are off.
void Materials(SCENE& s)
{
    s.device->SetRenderState(D3DRS_LIGHTING, 1);
    s.device->SetRenderState(D3DRS_SPECULARENABLE, 1);
    s.device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    const D3DCOLOR global = 0xFF1A1A1Au, vertexDiffuse = 0xFF336699u, vertexSpecular = 0xFF402010u;
    s.device->SetRenderState(D3DRS_AMBIENT, global);
    D3DMATERIAL8 material = {{0.6f, 0.4f, 0.2f, 1}, {0.5f, 0.3f, 0.1f, 1}, {0.2f, 0.4f, 0.6f, 1}, {0.05f, 0.1f, 0.0f, 1},
                             4.0f};
    s.device->SetMaterial(&material);
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, 0.6f, 0.8f};
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    light.Specular = {0.4f, 0.4f, 0.4f, 1};
    light.Ambient = {0.2f, 0.2f, 0.2f, 1};
    LightOnly(s, light);

    struct CASE {
        const char* name;
        DWORD colourVertex, diffuse, ambient, specular, emissive;
    };
    const CASE cases[] = {
        {"all from the material", 1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL},
        {"all four from the vertex", 1, D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_COLOR2},
        {"vertex colours off", 0, D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_COLOR2, D3DMCS_COLOR2},
    };
    int x = 0;
    for (const CASE& c : cases) {
        s.device->SetRenderState(D3DRS_COLORVERTEX, c.colourVertex);
        s.device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuse);
        s.device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambient);
        s.device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, c.specular);
        s.device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissive);
        float x0 = float(x), x1 = float(x + 8);
        s.Rect<LIT_VERTEX>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
                           {x0, 0, 0.5f, 0, 0, -1, vertexDiffuse, vertexSpecular},
                           {x1, 0, 0.5f, 0, 0, -1, vertexDiffuse, vertexSpecular},
                           {x1, 8, 0.5f, 0, 0, -1, vertexDiffuse, vertexSpecular},
                           {x0, 8, 0.5f, 0, 0, -1, vertexDiffuse, vertexSpecular});
        auto pick = [&](DWORD source, const D3DCOLORVALUE& own) {
            if (!c.colourVertex || source == D3DMCS_MATERIAL) return Of(own);
            return Of(source == D3DMCS_COLOR1 ? vertexDiffuse : vertexSpecular);
        };
        MATERIAL_COLOURS m = {pick(c.diffuse, material.Diffuse), pick(c.ambient, material.Ambient),
                              pick(c.specular, material.Specular), pick(c.emissive, material.Emissive), material.Power};
        LIT lit = LightVertex({x0 + 4, 4, 0.5f}, {0, 0, -1}, {light}, m, Of(global), false);
        s.ExpectColour(x + 4, 4, Saturate(lit.diffuse + lit.specular), c.name);
        x += 10;
    }
}

// Coordinates generated from the camera-space normal, position and
// reflection vector, and a projected transform, each picking a texel of the
// red-green / blue-white checker.
void TextureCoordinates(SCENE& s)
{
    s.device->SetTexture(0, s.Checker());
    s.device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    s.device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    s.device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    auto texel = [](float u, float v) {
        static const D3DCOLOR texels[4] = {Red, Green, Blue, White};
        return texels[(v >= 0.5f ? 2 : 0) + (u >= 0.5f ? 1 : 0)];
    };
    auto normalSquare = [&](float x, float y, VEC n) {
        s.Rect<NORMAL_VERTEX>(D3DFVF_XYZ | D3DFVF_NORMAL, {x, y, 0.5f, n.x, n.y, n.z}, {x + 8, y, 0.5f, n.x, n.y, n.z},
                              {x + 8, y + 8, 0.5f, n.x, n.y, n.z}, {x, y + 8, 0.5f, n.x, n.y, n.z});
    };

    s.device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    for (VEC n : {VEC{0.75f, 0.25f, -0.6f}, VEC{0.25f, 0.75f, -0.6f}}) {
        float x = n.x > 0.5f ? 0.0f : 10.0f;
        normalSquare(x, 0, n);
        s.ExpectColour(int(x) + 4, 4, texel(n.x, n.y), "camera-space normal");
    }

    // Position: (x, y, z, 1) scaled by 1/64 in the texture transform.
    s.device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    s.device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX scale = {};
    scale._11 = scale._22 = 1.0f / 64;
    scale._33 = scale._44 = 1.0f;
    s.device->SetTransform(D3DTS_TEXTURE0, &scale);
    normalSquare(0, 16, {0, 0, -1});
    normalSquare(40, 16, {0, 0, -1});
    s.ExpectColour(4, 20, texel(4.0f / 64, 20.0f / 64), "camera-space position, left");
    s.ExpectColour(44, 20, texel(44.0f / 64, 20.0f / 64), "camera-space position, right");

    // Reflection of the view direction (0, 0, 1) about the normal, moved
    // down by 0.6 in v through the transform's translation row.
    s.device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    D3DMATRIX shift = {};
    shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
    shift._42 = 0.6f;
    s.device->SetTransform(D3DTS_TEXTURE0, &shift);
    for (VEC n : {VEC{0.6f, 0, -0.8f}, VEC{0, 0, -1}}) {
        float x = n.x > 0 ? 0.0f : 10.0f;
        normalSquare(x, 30, n);
        VEC e = {0, 0, -1}; // vertex to viewer
        VEC r = 2 * Dot(e, n) * n - e;
        s.ExpectColour(int(x) + 4, 34, texel(r.x, r.y + 0.6f), "camera-space reflection");
    }

    // Projected: (u, v, 1, 0) through a matrix that makes the third
    // component 2, which then divides: (u / 2, v / 2). Its fourth row meets
    // the 0 and must not count.
    s.device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    s.device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    D3DMATRIX halve = {};
    halve._11 = halve._22 = halve._44 = 1.0f;
    halve._33 = 2.0f;
    halve._43 = 1.0f;
    s.device->SetTransform(D3DTS_TEXTURE0, &halve);
    s.TexturedQuad(0, 44, 16, 60, 0.75f, 0.75f, 0.75f, 0.75f);
    s.ExpectColour(8, 52, texel(0.75f / 2, 0.75f / 2), "projected");
}

// A stage that writes the temporary register leaves current alone; a later
// MULTIPLYADD gives arg0 + arg1 × arg2.
void MultiplyAddAndTemp(SCENE& s)
{
    const D3DCOLOR diffuse = 0xFF331A00u, factor = 0xFF808080u;
    s.device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    s.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    s.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    s.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    s.device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    s.Quad(0, 0, 8, 8, diffuse);
    s.ExpectColour(4, 4, diffuse, "temporary register only");

    s.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    s.device->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
    s.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    s.device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEMP);
    s.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    s.device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    s.Quad(10, 0, 18, 8, diffuse);
    s.ExpectColour(14, 4, Saturate(Of(diffuse) + Of(factor) * Of(factor)), "current + temp × temp");

    // Arguments an operation does not read name no texture: a stage whose
    // alpha is off, with its alpha argument left on the texture and none
    // bound, still does its colour operation.
    s.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    s.device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    s.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    s.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    s.device->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TEXTURE);
    s.Quad(20, 0, 28, 8, diffuse);
    s.ExpectColour(24, 4, factor, "alpha off, texture named by unread arguments only");
}

// Outside 0..1 a BORDER stage reads its border colour; inside, the texels.
void BorderAddressing(SCENE& s)
{
    s.device->SetTexture(0, s.Checker());
    s.device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    s.device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    s.device->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF808000u);
    s.TexturedQuad(0, 0, 32, 32, -1, -1, 3, 3); // 8 pixels per unit
    s.ExpectColour(4, 4, 0xFF808000u, "left of and above the texture");
    s.ExpectColour(28, 12, 0xFF808000u, "right of the texture");
    s.ExpectColour(9, 9, Red, "first texel");
    s.ExpectColour(14, 14, White, "last texel");
}

// Blending of 1, 2 and 3 weights over four world matrices that each move the
// picture: the last matrix takes 1 − the sum of the weights.
void VertexBlending(SCENE& s)
{
    D3DMATRIX worlds[4] = {};
    const float moves[4][2] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    for (int k = 0; k < 4; ++k) {
        worlds[k]._11 = worlds[k]._22 = worlds[k]._33 = worlds[k]._44 = 1.0f;
        worlds[k]._41 = moves[k][0];
        worlds[k]._42 = moves[k][1];
        s.device->SetTransform(D3DTS_WORLDMATRIX(k), &worlds[k]);
    }
    struct BLENDED { float x, y, z, w[3]; D3DCOLOR colour; };
    const struct {
        DWORD position, blend;
        float weights[3];
        D3DCOLOR colour;
    } cases[] = {
        {D3DFVF_XYZB1, D3DVBF_1WEIGHTS, {0.25f}, Red},
        {D3DFVF_XYZB2, D3DVBF_2WEIGHTS, {0.5f, 0.25f}, Green},
        {D3DFVF_XYZB3, D3DVBF_3WEIGHTS, {0.25f, 0.25f, 0.25f}, Blue},
    };
    for (const auto& c : cases) {
        int count = int(c.blend);
        float last = 1.0f, dx = 0, dy = 0;
        for (int k = 0; k <= count; ++k) {
            float w = k < count ? c.weights[k] : last;
            last -= k < count ? w : 0;
            dx += w * moves[k][0];
            dy += w * moves[k][1];
        }
        s.device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        // The weights sit packed after the position; the colour follows them.
        std::vector<uint8_t> vertices;
        UINT stride = 12 + 4 * UINT(count) + 4;
        float corners[6][2] = {{2, 2}, {6, 2}, {6, 6}, {2, 2}, {6, 6}, {2, 6}};
        for (const auto& corner : corners) {
            float values[6] = {corner[0], corner[1], 0.5f, c.weights[0], c.weights[1], c.weights[2]};
            size_t at = vertices.size();
            vertices.resize(at + stride);
            std::memcpy(&vertices[at], values, 12 + 4 * size_t(count));
            std::memcpy(&vertices[at + stride - 4], &c.colour, 4);
        }
        s.device->SetVertexShader(c.position | D3DFVF_DIFFUSE);
        ASSERT_EQ(s.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices.data(), stride), D3D_OK);
        s.ExpectColour(int(4 + dx), int(4 + dy), c.colour, std::to_string(count) + " weights");
    }
    s.ExpectColour(4, 4, Black, "nothing left where the vertices were given");
}

// Point, wireframe and solid fill of one square each.
void FillModes(SCENE& s)
{
    const struct {
        DWORD mode;
        int x;
    } cases[] = {{D3DFILL_POINT, 2}, {D3DFILL_WIREFRAME, 22}, {D3DFILL_SOLID, 42}};
    for (const auto& c : cases) {
        s.device->SetRenderState(D3DRS_FILLMODE, c.mode);
        s.Quad(float(c.x), 2, float(c.x + 16), 18, Green);
        std::string name = "fill mode " + std::to_string(c.mode);
        s.ExpectColour(c.x, 2, Green, name + ": corner");
        s.ExpectColour(c.x + 8, 2, c.mode == D3DFILL_POINT ? Black : Green, name + ": middle of the top edge");
        s.ExpectColour(c.x + 3, 12, c.mode == D3DFILL_SOLID ? Green : Black, name + ": inside");
    }
}

// The multiply blend: either form gives source × destination.
void MultiplyBlend(SCENE& s)
{
    const D3DCOLOR below = 0xFF80C0FFu, above = 0xFFFF8040u;
    s.Quad(0, 0, 20, 8, below);
    s.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    const DWORD forms[2][2] = {{D3DBLEND_ZERO, D3DBLEND_SRCCOLOR}, {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO}};
    for (int i = 0; i < 2; ++i) {
        s.device->SetRenderState(D3DRS_SRCBLEND, forms[i][0]);
        s.device->SetRenderState(D3DRS_DESTBLEND, forms[i][1]);
        s.Quad(float(i * 10), 0, float(i * 10 + 8), 8, above);
        s.ExpectColour(i * 10 + 4, 4, Of(above) * Of(below), "multiply form " + std::to_string(i));
    }
}

// DESTALPHA / ONE and INVDESTALPHA / ONE over a clear with alpha 0x40: a
// back buffer without alpha reads destination alpha as 1, one with alpha
// reads what the clear left, at 16 and 32 bits.
void DestinationAlpha(SCENE& s)
{
    (void)s;
    const D3DCOLOR clear = 0x40000000u;
    const struct {
        D3DFORMAT format;
        float alpha; // destination alpha as read
    } cases[] = {{D3DFMT_X8R8G8B8, 1}, {D3DFMT_A8R8G8B8, 0x40 / 255.0f}, {D3DFMT_R5G6B5, 1}, {D3DFMT_A1R5G5B5, 0}};
    for (const auto& c : cases) {
        SCENE target(c.format);
        ASSERT_NE(target.device, nullptr) << c.format;
        target.device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        target.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        target.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        target.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
        target.Quad(0, 0, 8, 8, Red);
        target.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTALPHA);
        target.Quad(10, 0, 18, 8, Green);
        std::string name = "format " + std::to_string(c.format);
        // 16-bit channels hold 5 or 6 bits: a few levels more of tolerance.
        RGB red = c.alpha * Of(Red), green = (1 - c.alpha) * Of(Green);
        if (c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8) {
            target.ExpectColour(4, 4, red, name + ": DESTALPHA");
            target.ExpectColour(14, 4, green, name + ": INVDESTALPHA");
        } else {
            D3DCOLOR a = target.Pixel(4, 4), b = target.Pixel(14, 4);
            EXPECT_NEAR(int((a >> 16) & 0xFF), red.r * 255, 8) << name;
            EXPECT_NEAR(int((b >> 8) & 0xFF), green.g * 255, 8) << name;
        }
    }

    // A 16-bit back buffer keeps 5 bits of red between draws: 12/255 is
    // stored as 1/31, and adding 12/255 again gives 2/31 where 8 bits would
    // keep 24/255.
    SCENE sixteen(D3DFMT_R5G6B5);
    ASSERT_NE(sixteen.device, nullptr);
    auto quantise = [](float value) { return std::round(value * 31.0f) / 31.0f; };
    sixteen.Quad(20, 0, 28, 8, 0xFF0C0000u);
    sixteen.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    sixteen.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    sixteen.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    sixteen.Quad(20, 0, 28, 8, 0xFF0C0000u);
    float stored = quantise(quantise(12.0f / 255) + 12.0f / 255);
    int level = int(std::lround(stored * 31));
    EXPECT_EQ(int((sixteen.Pixel(24, 4) >> 16) & 0xFF), level << 3 | level >> 2)
        << "16-bit precision";
}

// Stage 0 bump-maps with a V8U8 texture of (du, dv); stage 1 samples a
// red | green texture at u + 00·du + 10·dv, v + 01·du + 11·dv, scaled by the
// luminance scale and offset under BUMPENVMAPLUMINANCE.
void BumpEnvironmentMapping(SCENE& s)
{
    D3DCAPS8 caps;
    s.device->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    static const D3DCOLOR sides[2] = {Red, Green};
    s.device->SetTexture(1, s.Texture(2, 1, D3DFMT_A8R8G8B8, sides));
    s.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    s.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    s.device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    s.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    const struct {
        const char* name;
        DWORD op;
        int8_t du, dv;
        float m00, m01, m10, m11, scale, offset;
    } cases[] = {
        {"no perturbation", D3DTOP_BUMPENVMAP, 64, 0, 0, 0, 0, 0, 1, 0},
        {"du through 00", D3DTOP_BUMPENVMAP, 64, 0, 1, 0, 0, 0, 1, 0},
        {"dv through 10", D3DTOP_BUMPENVMAP, 0, 64, 0, 0, 1, 0, 1, 0},
        {"du through 01 moves v only", D3DTOP_BUMPENVMAP, 64, 0, 0, 1, 0, 0, 1, 0},
        {"luminance", D3DTOP_BUMPENVMAPLUMINANCE, 64, 0, 1, 0, 0, 0, 0.25f, 0.25f},
    };
    int x = 0;
    for (const auto& c : cases) {
        int8_t bump[2] = {c.du, c.dv}; // U in the low byte
        s.device->SetTexture(0, s.Texture(1, 1, D3DFMT_V8U8, bump));
        s.device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(c.m00));
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(c.m01));
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(c.m10));
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(c.m11));
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(c.scale));
        s.device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(c.offset));
        s.TexturedQuad(float(x), 0, float(x + 8), 8, 0.25f, 0.25f, 0.25f, 0.25f);
        float du = float(c.du) / 127.0f, dv = float(c.dv) / 127.0f;
        float u = 0.25f + c.m00 * du + c.m10 * dv;
        float luminance = c.op == D3DTOP_BUMPENVMAPLUMINANCE ? std::clamp(1.0f * c.scale + c.offset, 0.0f, 1.0f) : 1.0f;
        s.ExpectColour(x + 4, 4, luminance * Of(sides[u >= 0.5f ? 1 : 0]), c.name);
        x += 10;
    }
}

// A point list whose points carry sizes 2, 4 and 6 of their own: each covers
// the pixels whose centres lie within size / 2 of its own centre.
void PointSizes(SCENE& s)
{
    struct SIZED { float x, y, z, size; D3DCOLOR colour; };
    SIZED points[3] = {{8, 8, 0.5f, 2, White}, {24, 8, 0.5f, 4, White}, {40, 8, 0.5f, 6, White}};
    s.device->SetVertexShader(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
    ASSERT_EQ(s.device->DrawPrimitiveUP(D3DPT_POINTLIST, 3, points, sizeof points[0]), D3D_OK);
    for (const SIZED& p : points) {
        int x = int(p.x), half = int(p.size) / 2;
        std::string name = "size " + std::to_string(int(p.size));
        s.ExpectColour(x - half, 8, White, name + ": first pixel");
        s.ExpectColour(x + half - 1, 8, White, name + ": last pixel");
        s.ExpectColour(x - half - 1, 8, Black, name + ": before");
        s.ExpectColour(x + half, 8, Black, name + ": after");
    }
}

// A red square whose right edge runs through the centres of column 10: with
// multisampling on, those pixels are a share of red set by the covered
// samples (half of a symmetric pattern, within one sample); off, or without
// a multisampled buffer, the centre alone decides (not covered).
void Multisampling(SCENE& s)
{
    HRESULT offered = s.d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1, D3DMULTISAMPLE_4_SAMPLES);
    s.Quad(0, 0, 10, 8, Red);
    s.ExpectColour(9, 4, Red, "single-sample inside");
    s.ExpectColour(10, 4, Black, "single-sample on the edge");
    if (offered != D3D_OK) {
        EXPECT_EQ(offered, D3DERR_NOTAVAILABLE);
        GTEST_SKIP() << "the driver offers no multisampling";
    }
    SCENE multi(D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES);
    ASSERT_NE(multi.device, nullptr);
    multi.Quad(0, 0, 10, 8, Red);
    int red = int((multi.Pixel(10, 4) >> 16) & 0xFF);
    EXPECT_GE(red, 255 / 4) << "multisampled edge";
    EXPECT_LE(red, 255 * 3 / 4 + 1) << "multisampled edge";
    multi.ExpectColour(9, 4, Red, "multisampled inside");
    multi.device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
    multi.Quad(0, 10, 10, 18, Red);
    multi.ExpectColour(10, 14, Black, "multisampling off: on the edge");
    multi.ExpectColour(9, 14, Red, "multisampling off: inside");

    // A depth surface goes with targets of its own sample type, and tests
    // depth in a multisampled picture.
    IDirect3DSurface8 *back = nullptr, *matching = nullptr, *single = nullptr;
    multi.device->GetRenderTarget(&back);
    ASSERT_EQ(multi.device->CreateDepthStencilSurface(Size, Size, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, &matching),
              D3D_OK);
    ASSERT_EQ(multi.device->CreateDepthStencilSurface(Size, Size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &single), D3D_OK);
    EXPECT_EQ(multi.device->SetRenderTarget(back, single), D3DERR_INVALIDCALL);
    EXPECT_EQ(multi.device->SetRenderTarget(back, matching), D3D_OK);
    multi.device->SetRenderState(D3DRS_ZENABLE, 1);
    multi.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    multi.Quad(20, 0, 30, 8, Green, 0.2f);
    multi.Quad(20, 0, 30, 8, Red, 0.8f);
    multi.ExpectColour(25, 4, Green, "multisampled depth test");
    single->Release();
    matching->Release();
    back->Release();
}

struct FEATURE_ROW {
    const char* name;
    std::function<void(SCENE&)> run;
};

const FEATURE_ROW Rows[] = {
    {"Fog", Fog},
    {"Lights", Lights},
    {"Materials", Materials},
    {"TextureCoordinates", TextureCoordinates},
    {"MultiplyAddAndTemp", MultiplyAddAndTemp},
    {"BorderAddressing", BorderAddressing},
    {"VertexBlending", VertexBlending},
    {"FillModes", FillModes},
    {"MultiplyBlend", MultiplyBlend},
    {"DestinationAlpha", DestinationAlpha},
    {"BumpEnvironmentMapping", BumpEnvironmentMapping},
    {"PointSizes", PointSizes},
    {"Multisampling", Multisampling},
};

void PrintTo(const FEATURE_ROW& row, std::ostream* out)
{
    *out << row.name;
}

class FeaturePixels : public ::testing::TestWithParam<FEATURE_ROW> {};

TEST_P(FeaturePixels, MatchDirect3DFormulas)
{
    if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
    SCENE scene;
    ASSERT_NE(scene.device, nullptr);
    GetParam().run(scene);
}

INSTANTIATE_TEST_SUITE_P(GraphicsGL, FeaturePixels, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<FEATURE_ROW>& info) { return std::string(info.param.name); });

} // namespace
