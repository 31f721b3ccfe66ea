// 500 instances of a 48-triangle textured tile (24,000 triangles a frame)
// from a model bank: each frame every instance updates its node, culls
// itself, is filed into the view's sorted list and drawn through its
// entity, material and vertex buffer on the engine's OpenGL device. Beside
// it, the same tiles drawn by a bare OpenGL loop on the same context: one
// matrix load and one indexed draw of the same vertices per tile, with the
// same texture, depth test and blending. Both present every frame. Run
// under a display (xvfb-run). Repetitions of the two run interleaved in
// random order and the ratios (wall time and the main thread's CPU time)
// come from their medians; the bare loop fails unless it covered the same
// pixels as the engine's last frame.
#include "core/Config.h"
#include "fixtures/ModelBank.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/model/EntityBank.h"

#include "bench/GLWindow.h"
#include "bench/Ratio.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace fixtures;
using bench_gl::Height;
using bench_gl::Width;

constexpr int Columns = 25, Rows = 20, Count = Columns * Rows;
constexpr int CellsX = 6, CellsY = 4; // quads per tile: 48 triangles
constexpr int Side = 32;

struct TILE_VERTEX {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

struct SCENE {
    bool ready = false;
    std::filesystem::path folder;
    ENTITY_BANK bank;
    std::unique_ptr<VIEW> view;
    CAMERA camera;
    std::vector<std::unique_ptr<INSTANCE>> instances;
    std::vector<TILE_VERTEX> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> texels;

    bool Start()
    {
        // As the game does: the 2D screen space is set before the cards are.
        ScreenWidth = float(Width);
        ScreenHeight = float(Height);
        folder = bench_gl::StartEngine("instances");
        if (folder.empty()) return false;

        // The tile: a slightly bumpy grid, 0.8 units square, facing -z.
        for (int y = 0; y <= CellsY; ++y)
            for (int x = 0; x <= CellsX; ++x) {
                float u = float(x) / CellsX, v = float(y) / CellsY;
                vertices.push_back({u * 0.8f, v * 0.8f, ((x + y) & 1) ? -0.02f : 0.0f, 0, 0, -1, 0xFFFFFFFFu, u, v});
            }
        for (int y = 0; y < CellsY; ++y)
            for (int x = 0; x < CellsX; ++x) {
                uint16_t a = uint16_t(y * (CellsX + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + CellsX + 1),
                         d = uint16_t(c + 1);
                for (uint16_t i : {a, b, d, a, d, c}) indices.push_back(i);
            }
        for (int i = 0; i < Side * Side; ++i) texels.push_back(((i / Side + i % Side) & 4) ? 0xFFFFFFFFu : 0xFF4080C0u);

        MODEL_BANK spec;
        BANK_TEXTURE texture;
        texture.width = texture.height = Side;
        texture.frameData = {std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(texels.data()),
                                                  reinterpret_cast<const uint8_t*>(texels.data() + texels.size()))};
        spec.textures = {texture};
        BANK_MATERIAL material;
        material.name = "Tile";
        material.flags = 0x1; // two-sided
        material.stages = {{0, 0, {}}};
        spec.materials = {material};
        BANK_ENTITY tile;
        tile.name = "Tile";
        tile.type = BANK_OBJECT;
        tile.mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL | BANK_FVF_DIFFUSE | BANK_FVF_TEX1;
        for (const TILE_VERTEX& v : vertices)
            tile.mesh.AddVertex({v.x, v.y, v.z, v.nx, v.ny, v.nz, DiffuseBits(v.colour), v.u, v.v});
        tile.mesh.indices = indices;
        BANK_SUBMESH sub;
        sub.indexCount = uint16_t(indices.size());
        tile.mesh.subMeshes = {sub};
        tile.hasCorners = true;
        tile.corners = {{{0, 0, -0.02f}, {0.8f, 0, -0.02f}, {0.8f, 0.8f, -0.02f}, {0, 0.8f, -0.02f},
                         {0, 0, 0}, {0.8f, 0, 0}, {0.8f, 0.8f, 0}, {0, 0.8f, 0}}};
        spec.entities = {tile};
        std::string path = (folder / "tiles.3df").string();
        if (!WriteFile(path, WriteModelBank(spec))) return false;
        bank.Load(path.c_str(), false);
        bank.Build();

        for (int i = 0; i < Count; ++i) {
            auto instance = std::make_unique<INSTANCE>();
            instance->AddLOD(bank.firstEntity, 0);
            instance->flags |= INSTANCE_UNLIT;
            instance->SetPos(VECTOR(float(i % Columns) - Columns / 2.0f, float(i / Columns) - Rows / 2.0f, 0), 0);
            instances.push_back(std::move(instance));
        }
        view = std::make_unique<VIEW>();
        view->SetRenderTarget(0, 0);
        view->flags |= VIEW_CLEAR_TARGET;
        view->clearColour = COLOUR_ARGB(0xFF000000);
        camera.SetPos(VECTOR(0, 0, -20));
        view->SetCamera(&camera);
        // One frame through the engine, which the bare loop's matrices come
        // from, whichever side runs first.
        Frame();
        bench_gl::Present();
        return true;
    }

    void Frame()
    {
        view->Begin();
        for (auto& instance : instances) instance->Draw();
        view->Render();
    }

    std::vector<uint32_t> enginePicture;
};

size_t Covered(const std::vector<uint32_t>& picture)
{
    size_t n = 0;
    for (uint32_t p : picture) n += p != 0;
    return n;
}

void BM_InstancesThroughViewLists(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    for (auto _ : state) {
        scene.Frame();
        bench_gl::Present();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(Count * scene.indices.size() / 3);
    scene.enginePicture = bench_gl::Picture();
}

// The same tiles with fixed-function OpenGL on the engine's context: the
// camera's matrices (depth range mapped from 0..1 to -1..1, pixel centres
// moved to the engine's), one model
// matrix and one indexed draw from the same vertex memory per tile. Every
// piece of state it touches is pushed first and popped afterwards, since
// the graphics layer mirrors the OpenGL state.
void BM_BareOpenGLInstances(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    // The camera's matrices as the engine's last frame applied them.
    MATRIX projection = scene.camera.projectionMatrix, depthRange, glProjection;
    depthRange.Identity();
    depthRange.m[10] = 2.0f;
    depthRange.m[14] = -1.0f;
    // Pixel centres as the engine places them (just under half a pixel on,
    // right and down).
    const float offset = 0.5f - 1.0f / 128.0f;
    depthRange.m[12] = 2.0f * offset / Width;
    depthRange.m[13] = -2.0f * offset / Height;
    projection.Multiply(glProjection, depthRange);

    GLint program = 0, activeTexture = 0, clientTexture = 0, sampler = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    bench_gl::SAVED_ARRAYS savedArrays;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glPushMatrix();
    }
    GLint binding = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);

    glUseProgram(0);
    glBindSampler(0, 0);
    GLuint texture = bench_gl::BareTexture(Side, Side, scene.texels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum off : {GL_LIGHTING, GL_CULL_FACE, GL_FOG, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                       GL_COLOR_MATERIAL, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(off);
    for (GLenum on : {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST}) glEnable(on);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glViewport(0, 0, Width, Height);
    bench_gl::BareVertexArrays(scene.vertices.data());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(glProjection.m);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    const MATRIX viewMatrix = scene.camera.viewMatrix;
    const GLsizei indexCount = GLsizei(scene.indices.size());

    for (auto _ : state) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        for (auto& instance : scene.instances) {
            MATRIX modelView;
            instance->nodes[0]->worldMatrix.Multiply(modelView, viewMatrix);
            glLoadMatrixf(modelView.m);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, scene.indices.data());
        }
        bench_gl::Present();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    std::vector<uint32_t> picture = bench_gl::Picture();

    glDeleteTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, GLuint(binding));
    for (GLenum mode : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glPopClientAttrib();
    glPopAttrib();
    glBindSampler(0, GLuint(sampler));
    glActiveTexture(GLenum(activeTexture));
    glClientActiveTexture(GLenum(clientTexture));
    glUseProgram(GLuint(program));

    // Like for like: the tiles cover the same pixels as the engine's.
    if (!scene.enginePicture.empty()) {
        size_t engine = Covered(scene.enginePicture), bare = Covered(picture), differing = 0, exact = 0;
        for (size_t i = 0; i < picture.size() && i < scene.enginePicture.size(); ++i) {
            differing += (picture[i] != 0) != (scene.enginePicture[i] != 0);
            exact += picture[i] != scene.enginePicture[i];
        }
        state.counters["pixels_covered"] = double(bare);
        state.counters["coverage_differing"] = double(differing);
        // Filtering may round a texel differently here and there; the tiles
        // themselves must land on exactly the same pixels.
        state.counters["colour_differing"] = double(exact);
        if (engine == 0 || bare != engine || differing > 0 || exact > engine / 100)
            state.SkipWithError("the bare loop did not draw the engine's picture");
    }
}

BENCHMARK(BM_InstancesThroughViewLists)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BareOpenGLInstances)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    return bench_ratio::Main(argc, argv,
                             {{"BM_InstancesThroughViewLists", "BM_BareOpenGLInstances", true},
                              {"BM_InstancesThroughViewLists", "BM_BareOpenGLInstances", false}});
}
