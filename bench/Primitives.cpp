// 10,000 textured triangles a frame: submitted and drawn through the
// primitive lists on the engine's OpenGL device, beside the same triangles
// drawn by a bare OpenGL loop on the same context. Both present every frame.
// Run under a display (xvfb-run). The triangles are 100 strips of 100: the
// frame's 512 KB vertex block holds them (as separate triangles it would
// hold 7,281).
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "render/Camera.h"
#include "render/Engine.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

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
        if (!std::getenv("DISPLAY")) return false;
        setenv("KESTRIX_HEADLESS", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench-prim-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::string ini = (folder / "KESTRIX.INI").string();
        std::ofstream(ini) << "[Video Card (Adapter 0)]\nActive=1\nFullScreen=0\nWidth=640\nHeight=480\nBitsPerPixel=32\n";
        std::snprintf(IniBasePath, sizeof IniBasePath, "%s", ini.c_str());
        EngineInit();
        GraphicsInit();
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

    // The back buffer as the frame left it, 0x00RRGGBB.
    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> out;
        IDirect3DSurface8* back = nullptr;
        if (VideoCards[0]->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return out;
        D3DLOCKED_RECT locked;
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            out.resize(640 * 480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    uint32_t v;
                    std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                    out[size_t(y) * 640 + x] = v & 0xFFFFFFu;
                }
            back->UnlockRect();
        }
        back->Release();
        if (const char* dump = std::getenv("DUMP")) {
            static int n = 0;
            std::ofstream f(std::string(dump) + std::to_string(n++) + ".ppm", std::ios::binary);
            f << "P6 640 480 255\n";
            for (uint32_t v : out) { char c[3] = {char(v >> 16), char(v >> 8), char(v)}; f.write(c, 3); }
        }
        return out;
    }

    void Present()
    {
        VideoCards[0]->device->Present(nullptr, nullptr, nullptr, nullptr);
        PrimBuffer.Flip();
    }
};

SCENE& Scene()
{
    static SCENE scene;
    if (!scene.ready) scene.ready = scene.Start();
    return scene;
}

void BM_PrimitiveListsTexturedTriangles(benchmark::State& state)
{
    SCENE& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no display");
        return;
    }
    VIDEO_CARD* card = VideoCards[0];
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
        scene.Present();
        CurrentView = nullptr;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.Picture();
}

// The same strips with plain fixed-function OpenGL on the same context, into
// the same back buffer and presented the same way: the same texels, filter,
// blending, depth test and write, and colour mask (alpha is not written) as
// the primitive lists ask for, so that the difference is the engine's own
// work. The state it changes is put back exactly as the graphics layer left
// it, since the layer mirrors the OpenGL state and skips what it believes set.
void BM_BareOpenGLTexturedTriangles(benchmark::State& state)
{
    SCENE& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no display");
        return;
    }
    GLint program = 0, activeTexture = 0, clientTexture = 0, binding = 0, sampler = 0, matrixMode = 0;
    GLint blendSource = 0, blendDestination = 0, depthFunction = 0;
    GLboolean blend = glIsEnabled(GL_BLEND), depthTest = glIsEnabled(GL_DEPTH_TEST), depthMask = GL_TRUE;
    GLboolean colourMask[4];
    GLfloat clearColour[4], projection[16], modelView[16];
    const GLenum arrays[3] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    GLboolean arrayOn[3];
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < 3; ++i) arrayOn[i] = glIsEnabled(arrays[i]);

    glUseProgram(0);
    glBindSampler(0, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint8_t* texels = scene.textureBlock.data() + 8;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Side, Side, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const PRIM_VERTEX_TEX* v = scene.vertices.data();
    glVertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof *v, &v->colour);
    glTexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);

    for (auto _ : state) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        for (int s = 0; s < Strips; ++s) glDrawArrays(GL_TRIANGLE_STRIP, s * VerticesPerStrip, VerticesPerStrip);
        scene.Present();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    scene.Picture();

    for (int i = 0; i < 3; ++i) arrayOn[i] ? glEnableClientState(arrays[i]) : glDisableClientState(arrays[i]);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView);
    glDeleteTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(binding));
    glBindSampler(0, GLuint(sampler));
    glActiveTexture(GLenum(activeTexture));
    glClientActiveTexture(GLenum(clientTexture));
    glMatrixMode(GLenum(matrixMode));
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
    glDepthFunc(GLenum(depthFunction));
    glDepthMask(depthMask);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glUseProgram(GLuint(program));
}

BENCHMARK(BM_PrimitiveListsTexturedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareOpenGLTexturedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PrimitiveListsTexturedTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
