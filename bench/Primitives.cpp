// 10,000 textured triangles a frame: submitted and drawn through the
// primitive lists on the engine's OpenGL device, beside the same triangles
// drawn by a bare OpenGL loop on the same context. Run under a display
// (xvfb-run). The triangles are 100 strips of 100: the frame's 512 KB vertex
// block holds them (as separate triangles it would hold 7,281).
//
// Each side runs twice. Drawn: both present every frame, and the bare loop
// fails unless it drew exactly the engine's picture; under a software
// renderer rasterisation dominates both. Discarded: rasterisation is turned
// off and each frame ends with glFinish instead of a present, so both sides
// measure what is left, the submission and state cost. A third side draws
// the same strips straight on the device (one DrawPrimitiveUP each, with the
// primitive lists' states): the device's own share, without the lists'
// submission. Repetitions are interleaved and the ratios printed come from
// the medians.
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include "bench/GLWindow.h"
#include "bench/Ratio.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

using bench_gl::Height;
using bench_gl::Width;
using bench_gl::SWITCH;
using bench_gl::Switch;

constexpr int Strips = 100, TrianglesPerStrip = 100, VerticesPerStrip = TrianglesPerStrip + 2;
constexpr int Side = 64;

struct SCENE {
    bool ready = false;
    int slot = -1;
    VIEW view;
    CAMERA camera;
    std::vector<PRIM_VERTEX_TEX> vertices; // every strip, one after the other
    std::vector<uint8_t> textureBlock;

    bool Start()
    {
        if (bench_gl::StartEngine("prim").empty()) return false;
        VIDEO_CARD* card = VideoCards[0];

        // One 64 x 64 32-bit texture from a record, as a bank would give it.
        std::vector<uint32_t> texels(Side * Side);
        for (int i = 0; i < Side * Side; ++i) texels[i] = ((i / Side + i % Side) & 8) ? 0xFFFFFFFFu : 0xFF4080C0u;
        textureBlock.resize(8 + texels.size() * 4);
        uint32_t frame[2] = {8, uint32_t(texels.size() * 4)};
        std::memcpy(textureBlock.data(), frame, 8);
        std::memcpy(textureBlock.data() + 8, texels.data(), texels.size() * 4);
        TEXTURE_RECORD record;
        record.mipLevels = 1;
        record.frames = 1;
        record.format = SOURCE_8888;
        record.frameTable = 0;
        record.width = record.height = Side;
        record.block = textureBlock.data();
        record.blockSize = uint32_t(textureBlock.size());
        slot = card->TextureArray.Add(1);
        if (!card->CreateTexture(slot, &record, false)) return false;

        // World units are pixels of the 640 x 480 back buffer.
        view.card = card;
        view.camera = &camera;
        for (int s = 0; s < Strips; ++s)
            for (int v = 0; v < VerticesPerStrip; ++v) {
                float x = 4.0f + float(v / 2) * 6.0f, y = 4.0f + float(s) * 4.7f + float(v % 2) * 4.0f;
                vertices.push_back({x, y, 0.5f, 0xFFFFFFFFu, float(v / 2) / 8.0f, float(v % 2)});
            }
        return true;
    }

    void Projection()
    {
        D3DXMATRIX ortho;
        D3DXMatrixOrthoOffCenterLH(&ortho, 0, 640, 480, 0, 0, 1);
        VideoCards[0]->device->SetTransform(D3DTS_PROJECTION, &ortho);
    }


    // Rasterisation off for a discarding run; the graphics layer mirrors no
    // such state, so it is switched behind its back and put back after.
    static void Discard(bool on) { on ? glEnable(GL_RASTERIZER_DISCARD) : glDisable(GL_RASTERIZER_DISCARD); }

    void EndFrame(bool discard)
    {
        if (!discard) {
            bench_gl::Present();
            return;
        }
        glFinish();
        PrimBuffer.Flip();
    }

    // The engine's last drawn frame, for the bare loop to match.
    std::vector<uint32_t> enginePicture;
};

void BM_PrimitiveListsTexturedTriangles(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    VIDEO_CARD* card = VideoCards[0];
    const bool discard = state.range(0) != 0;
    SCENE::Discard(discard);
    for (auto _ : state) {
        CurrentView = &scene.view;
        scene.view.primitives.Clear();
        const PRIM_VERTEX_TEX* source = scene.vertices.data();
        for (int s = 0; s < Strips; ++s) {
            PRIM* p = PRIM::SetVertex(PRIM_TEXTURED_STRIP, TrianglesPerStrip);
            p->SetTexture(scene.slot, 0, 0, 0);
            for (int v = 0; v < VerticesPerStrip; ++v, ++source)
                p->SetVertex3DTex(v, VECTOR(source->x, source->y, source->z), COLOUR_ARGB(source->colour),
                                  VECTOR2(source->u, source->v));
            PRIM::Submit(p);
        }
        card->device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        card->device->BeginScene();
        scene.Projection();
        scene.view.primitives.PrepareStages(card);
        scene.view.primitives.Render3D(card);
        scene.view.primitives.Render2D(card);
        card->device->EndScene();
        scene.EndFrame(discard);
        CurrentView = nullptr;
    }
    SCENE::Discard(false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (!discard) scene.enginePicture = bench_gl::Picture();
}

// The states the primitive lists draw these strips with, set through the
// card's cache (put back after) and the device.
void DeviceStates(VIDEO_CARD* card, IDirect3DBaseTexture8* texture)
{
    IDirect3DDevice8* device = card->device;
    const std::pair<D3DRENDERSTATETYPE, uint32_t> states[] = {
        {D3DRS_LIGHTING, 0}, {D3DRS_FOGENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_VERTEXBLEND, D3DVBF_DISABLE}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE},
    };
    for (const auto& [which, value] : states) card->SetRenderState(which, value);
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stage[] = {
        {D3DTSS_ALPHAOP, D3DTOP_MODULATE},  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}, {D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC},
        {D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC}, {D3DTSS_MIPFILTER, D3DTEXF_LINEAR}, {D3DTSS_TEXCOORDINDEX, 0},
    };
    for (const auto& [which, value] : stage) device->SetTextureStageState(0, which, value);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTexture(0, texture);
    device->SetTexture(1, nullptr);
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetVertexShader(PRIM_FVF_TEXTURED);
}

void BM_DeviceTexturedTriangles(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    VIDEO_CARD* card = VideoCards[0];
    IDirect3DDevice8* device = card->device;
    const bool discard = state.range(0) != 0;
    card->PushRenderState();
    DeviceStates(card, card->TextureArray[scene.slot]->GetTexture(0, 0));
    SCENE::Discard(discard);
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        scene.Projection();
        for (int s = 0; s < Strips; ++s)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, TrianglesPerStrip, &scene.vertices[size_t(s) * VerticesPerStrip],
                                    sizeof(PRIM_VERTEX_TEX));
        device->EndScene();
        scene.EndFrame(discard);
    }
    SCENE::Discard(false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    device->SetTexture(0, nullptr);
    card->PopRenderState();
    // Like for like: the primitive lists' picture (once they have drawn a
    // frame in this process).
    if (!discard && !scene.enginePicture.empty() && bench_gl::Picture() != scene.enginePicture)
        state.SkipWithError("the device did not draw the primitive lists' picture");
}

// Every switch the fixed-function pipeline reads while these triangles are
// drawn, as the primitive lists leave it.
const SWITCH BareSwitches[] = {
    {GL_LIGHTING, false, false},     {GL_CULL_FACE, false, false},     {GL_FOG, false, false},
    {GL_ALPHA_TEST, false, false},   {GL_STENCIL_TEST, false, false},  {GL_SCISSOR_TEST, false, false},
    {GL_POLYGON_OFFSET_FILL, false, false}, {GL_COLOR_MATERIAL, false, false}, {GL_TEXTURE_GEN_S, false, false},
    {GL_TEXTURE_GEN_T, false, false}, {GL_TEXTURE_2D, true, false},    {GL_BLEND, true, false},
    {GL_DEPTH_TEST, true, false},    {GL_VERTEX_ARRAY, true, true},    {GL_COLOR_ARRAY, true, true},
    {GL_TEXTURE_COORD_ARRAY, true, true}, {GL_NORMAL_ARRAY, false, true}, {GL_SECONDARY_COLOR_ARRAY, false, true},
};

// The same strips with plain fixed-function OpenGL on the same context, into
// the same back buffer and presented the same way, with what the primitive
// lists ask for: the same texels and filter, modulated by the vertex colour,
// alpha blending, depth test and write, no culling, no lighting, colour
// written without alpha. Pixel centres follow the engine's convention, so
// both draw the same picture; the run fails if they do not.
void BM_BareOpenGLTexturedTriangles(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    constexpr size_t SwitchCount = sizeof BareSwitches / sizeof BareSwitches[0];
    bool wasOn[SwitchCount];
    GLint program = 0, activeTexture = 0, clientTexture = 0, binding = 0, sampler = 0, matrixMode = 0;
    GLint blendSource = 0, blendDestination = 0, depthFunction = 0, shadeModel = 0, polygonMode[2] = {}, envMode = 0;
    GLboolean depthMask = GL_TRUE, colourMask[4];
    GLfloat clearColour[4], projection[16], modelView[16], textureMatrix[16];
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < SwitchCount; ++i) wasOn[i] = glIsEnabled(BareSwitches[i].cap);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    bench_gl::SAVED_ARRAYS savedArrays;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);

    glUseProgram(0);
    glBindSampler(0, 0);
    GLuint texture = bench_gl::BareTexture(Side, Side, scene.textureBlock.data() + 8);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const SWITCH& s : BareSwitches) Switch(s, s.on);
    glShadeModel(GL_SMOOTH);
    bench_gl::BareVertexArrays(scene.vertices.data());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixel centres as the engine places them (just under half a pixel on).
    const double offset = 0.5 - 1.0 / 128.0;
    glOrtho(-offset, Width - offset, Height - offset, -offset, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);

    const bool discard = state.range(0) != 0;
    SCENE::Discard(discard);
    for (auto _ : state) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        for (int s = 0; s < Strips; ++s) glDrawArrays(GL_TRIANGLE_STRIP, s * VerticesPerStrip, VerticesPerStrip);
        scene.EndFrame(discard);
    }
    SCENE::Discard(false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::vector<uint32_t> picture = bench_gl::Picture();

    glDeleteTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(binding));
    glBindSampler(0, GLuint(sampler));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    for (size_t i = 0; i < SwitchCount; ++i) Switch(BareSwitches[i], wasOn[i]);
    glShadeModel(GLenum(shadeModel));
    glPolygonMode(GL_FRONT, GLenum(polygonMode[0]));
    glPolygonMode(GL_BACK, GLenum(polygonMode[1]));
    glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
    glDepthFunc(GLenum(depthFunction));
    glDepthMask(depthMask);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(textureMatrix);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView);
    glMatrixMode(GLenum(matrixMode));
    glActiveTexture(GLenum(activeTexture));
    glClientActiveTexture(GLenum(clientTexture));
    glUseProgram(GLuint(program));

    // Like for like: the same pixels as the primitive lists drew (once the
    // engine has drawn a frame in this process).
    if (!discard && !scene.enginePicture.empty()) {
        size_t differing = 0, drawn = 0;
        for (size_t i = 0; i < picture.size() && i < scene.enginePicture.size(); ++i) {
            differing += picture[i] != scene.enginePicture[i];
            drawn += picture[i] != 0;
        }
        state.counters["pixels_drawn"] = double(drawn);
        state.counters["pixels_differing"] = double(differing);
        if (drawn == 0 || differing > 0) state.SkipWithError("the bare loop did not draw the primitive lists' picture");
    }
}

BENCHMARK(BM_PrimitiveListsTexturedTriangles)->ArgName("discard")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BareOpenGLTexturedTriangles)->ArgName("discard")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_DeviceTexturedTriangles)->ArgName("discard")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"BM_PrimitiveListsTexturedTriangles/discard:0", "BM_BareOpenGLTexturedTriangles/discard:0", true},
                              {"BM_PrimitiveListsTexturedTriangles/discard:1", "BM_BareOpenGLTexturedTriangles/discard:1", true},
                              {"BM_DeviceTexturedTriangles/discard:0", "BM_BareOpenGLTexturedTriangles/discard:0", true},
                              {"BM_DeviceTexturedTriangles/discard:1", "BM_BareOpenGLTexturedTriangles/discard:1", true}});
}
