// 32 live particle effects, the game's cap, each one emitter of point
// sprites with about 30 live particles (the view takes 1024 primitives, one
// per particle, so 32 effects of 32 fill it): their update per frame, and their
// drawing through the view's primitive lists on the engine's OpenGL device
// beside the same particles drawn by a bare OpenGL loop (one draw of all
// points with a small shader) on the same context. Run under a display
// (xvfb-run). Repetitions of the draws run interleaved in random order and
// the ratios (wall time and the main thread's CPU time) come from their
// medians.
#include "core/FileSystem.h"
#include "fixtures/Bytes.h"
#include "fixtures/EffectBanks.h"
#include "fixtures/SpriteBanks.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/effects/EffectBank.h"
#include "render/effects/Emitter.h"
#include "render/sprites/SpriteBank.h"

#include "bench/GLWindow.h"
#include "bench/Ratio.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using bench_gl::Height;
using bench_gl::SWITCH;
using bench_gl::Switch;
using bench_gl::Width;

constexpr int Effects = 32;
constexpr float FrameSeconds = 1.0f / 60.0f;
constexpr int Disc = 16;

// One vertex of the bare loop, 20 bytes with no padding. The colour is 0xAARRGGBB, which lies in
// memory as B, G, R, A on a little-endian machine, hence GL_BGRA in the colour pointer.
struct POINT {
    float x, y, z, size;
    uint32_t colour;
};

// The effects that all three benchmarks share. Update alone moves the particles; Draw leaves them
// where they are, so repeated draws show the same picture. Start returns its success and does not
// set ready itself.
struct SCENE {
    bool ready = false;
    EFFECT_BANK bank;
    SPRITE_BANK sprites;
    std::unique_ptr<INSTANCE> instances[Effects];
    VIEW view;
    CAMERA camera;
    fixtures::TEXTURE_SPEC texture; // the sprite bank's one texture, which every point sprite covers whole

    // The engine starts first, for the sprite and effect files are written to the folder it
    // returns. An empty folder means no engine, and nothing else is built.
    bool Start()
    {
        const std::filesystem::path folder = bench_gl::StartEngine("effects");
        if (folder.empty()) return false;
        FileSystem.Path(folder.c_str());

        // A soft white disc as the one sprite.
        fixtures::SPRITE_IMAGE image;
        image.image = fixtures::RGBA_IMAGE::Filled(Disc, Disc, 0);
        for (int y = 0; y < Disc; ++y)
            for (int x = 0; x < Disc; ++x) {
                // Maps pixel centres to -1..1 over the image: x = 0 gives -0.9375 and x = 8 gives
                // 0.0625, so the disc is centred between the middle pixels.
                float dx = (float(x) + 0.5f) / Disc * 2 - 1, dy = (float(y) + 0.5f) / Disc * 2 - 1;
                // Falls in a straight line from the centre to nothing at radius 1. At pixel (8, 8)
                // the distance is about 0.088, so the alpha is about 0.912, stored as 232; the
                // corners lie beyond the radius and are held at 0.
                float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                image.image.At(x, y) = (uint32_t(a * 255) << 24) | 0xFFFFFFu;
            }
        fixtures::SPRITE_BANK_LAYOUT layout = fixtures::PackSprites({image}, 32);
        // Copied because layout ends with this function, while the bare loop uploads the same
        // pixels later.
        texture = layout.textures[0];
        fixtures::WriteFile((folder / "Spark.spr").string(), fixtures::SpriteBankFile(layout));
        sprites.Load("Spark.spr");
        sprites.Init();

        fixtures::EFFECT_EMITTER sparks;
        sparks.name = "Sparks";
        sparks.spawnBox = {1, 1, 1};
        // With a lifetime of 0.9 seconds, one spark every 0.03 seconds keeps about 30 alive in
        // each effect, about 960 in all, under the view's 1024. Raising the lifetime or shortening
        // the interval can pass that limit.
        sparks.spawnInterval = 0.03f;
        sparks.velocity = {1.5f, 1.5f, 1.5f};
        sparks.drift = {0, 0.5f, 0};
        sparks.acceleration = {0, -0.4f, 0};
        sparks.lifetime = 0.9f;
        sparks.size = 0.4f;
        fixtures::WriteFile((folder / "Sparks.pef").string(), fixtures::EffectFile({"", "", {sparks}}));
        bank.Load("Sparks.pef");
        // The sprite bank is loaded and initialised by now, for the emitters are created with it.
        // FreeData follows only once they exist.
        bank.CreateEmitters(&sprites);
        bank.FreeData();

        for (int i = 0; i < Effects; ++i) {
            instances[i] = std::make_unique<INSTANCE>();
            // All instances share the bank's one emitter entity; the particles belong to each
            // instance's own node.
            instances[i]->AddLOD(bank.firstEntity, 0);
            // Eight columns and four rows, 3 units apart and centred on the origin. Instance 9 is
            // in column 1, row 1, at (-7.5, -1.5).
            instances[i]->SetPos(VECTOR(float(i % 8) * 3 - 10.5f, float(i / 8) * 3 - 4.5f, 0), 0);
        }
        camera.aspect = float(Width) / float(Height);
        camera.SetPos(VECTOR(0, 0, -25));
        view.SetRenderTarget(0, 0);
        view.SetCamera(&camera);
        view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
        view.clearColour = COLOUR_ARGB(0xFF000000);
        // Two seconds of effects: every pool in its steady state.
        for (int f = 0; f < 120; ++f) Update();
        // One frame through the engine, which the bare loop's matrices come
        // from, whichever side runs first.
        Draw();
        VideoCards[0]->device->Present(nullptr, nullptr, nullptr, nullptr);
        return true;
    }

    // Each instance is rendered by the shared entity between Begin and Render. There is no present
    // here, so a caller can still read the back buffer.
    void Draw()
    {
        view.Begin();
        for (auto& instance : instances) EntityArray[bank.firstEntity]->Render(instance.get(), 0);
        view.Render();
    }

    void Update()
    {
        for (auto& instance : instances) {
            instance->UpdateMatrices();
            instance->Animate(FrameSeconds, false);
        }
    }

    int Live() const
    {
        int n = 0;
        // The cast holds because each instance was given the bank's emitter, whose node comes
        // first.
        for (const auto& instance : instances) n += static_cast<EMITTER_INST*>(instance->nodes[0])->liveCount;
        return n;
    }
};

// Pixels of the back buffer that the particles lit, read before the present.
int LitPixels()
{
    std::vector<uint8_t> rgba(size_t(Width) * Height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int lit = 0;
    // Each comparison adds 0 or 1. The threshold leaves out the faintest edges: a pixel of (17, 0,
    // 0) counts, one of (16, 16, 16) does not.
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16;
    return lit;
}

void BM_EffectUpdate32(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    // Nothing may be touched in a scene that did not start, so the run returns before its loop.
    if (bench_gl::Skipped(state, scene.ready)) return;
    for (auto _ : state) scene.Update();
    state.counters["particles"] = double(scene.Live());
}

void BM_EffectDraw32(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    auto draw = [&] { scene.Draw(); };
    for (auto _ : state) {
        draw();
        bench_gl::Present();
    }
    // Drawn once more after the timed loop, since a present leaves the back buffer's contents
    // undefined. The slow read-back stays out of the timing this way.
    draw();
    state.counters["pixels_lit"] = double(LitPixels());
    bench_gl::Present();
    state.counters["particles"] = double(scene.Live());
}

// ---- the bare loop ------------------------------------------------------------------------

const char* VertexShader = R"(#version 120
uniform mat4 viewProjection;
uniform vec3 eye;
uniform float scale;
uniform float viewportHeight;
attribute float size;
void main()
{
    gl_Position = viewProjection * vec4(gl_Vertex.xyz, 1.0);
    float d = distance(gl_Vertex.xyz, eye);
    gl_PointSize = viewportHeight * size / sqrt(scale * scale + d * d);
    gl_FrontColor = gl_Color;
}
)";
// The sprite is laid over the point by gl_PointCoord and multiplied by the particle's colour, so
// the particle's fade scales the disc's alpha.
const char* FragmentShader = R"(#version 120
uniform sampler2D picture;
void main() { gl_FragColor = texture2D(picture, gl_PointCoord) * gl_Color; }
)";
constexpr GLuint SizeAttribute = 7;

// The compile status is not looked at here: a shader that failed to compile also makes the link
// fail, and the link status is checked.
GLuint Compile(GLenum kind, const char* text)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The state the bare draw needs. The last field marks the vertex arrays, which are client state in
// OpenGL and are not switched by glEnable. Arrays the loop gives no data for are turned off, or
// glDrawArrays would read through whatever pointers the engine left.
const SWITCH BareSwitches[] = {
    {GL_BLEND, true, false},         {GL_DEPTH_TEST, true, false},     {GL_ALPHA_TEST, false, false},
    {GL_CULL_FACE, false, false},    {GL_STENCIL_TEST, false, false},  {GL_SCISSOR_TEST, false, false},
    {GL_POINT_SPRITE, true, false},  {GL_VERTEX_PROGRAM_POINT_SIZE, true, false},
    {GL_VERTEX_ARRAY, true, true},   {GL_COLOR_ARRAY, true, true},     {GL_NORMAL_ARRAY, false, true},
    {GL_TEXTURE_COORD_ARRAY, false, true}, {GL_SECONDARY_COLOR_ARRAY, false, true},
};

// The same particles as the engine draws them: position, size and colour
// of every live one with a texture, the emitter's fades applied.
std::vector<POINT> Snapshot(SCENE& scene)
{
    std::vector<POINT> out;
    const EMITTER* e = static_cast<EMITTER*>(EntityArray[scene.bank.firstEntity]);
    for (auto& instance : scene.instances) {
        const EMITTER_INST* node = static_cast<EMITTER_INST*>(instance->nodes[0]);
        // Walks the whole pool rather than liveCount entries, testing each slot, so free slots
        // among the live ones do no harm.
        for (int i = 0; i < node->poolSize; ++i) {
            const PARTICLE& p = node->particles[i];
            if (p.IsFree() || p.texture == -1) continue;
            // The alpha starts from the emitter's value and the size from the particle's own; both
            // are then faded by the particle's age.
            float a = e->FadedAlpha(e->alpha, p.age);
            out.push_back({p.position.x, p.position.y, p.position.z, e->FadedSize(p.size, p.age),
                           0x00FFFFFFu | (uint32_t(a * 255) << 24)});
        }
    }
    return out;
}

// Draws a fixed snapshot on the engine's own context. Because engine and bare runs alternate
// there, the OpenGL state changed here is saved first and put back at the end; a state newly
// changed in this function needs the same treatment.
void BM_BareOpenGLParticles(benchmark::State& state)
{
    SCENE& scene = bench_gl::Scene<SCENE>();
    if (bench_gl::Skipped(state, scene.ready)) return;
    std::vector<POINT> points = Snapshot(scene);
    // The camera's matrices as the engine built them in the last draw.
    MATRIX viewProjection;
    scene.camera.viewMatrix.Multiply(viewProjection, scene.camera.projectionMatrix);
    VECTOR eye;
    scene.camera.worldMatrix.GetTranslation(eye);

    constexpr size_t SwitchCount = sizeof BareSwitches / sizeof BareSwitches[0];
    bool wasOn[SwitchCount];
    GLint program = 0, activeTexture = 0, clientTexture = 0, binding = 0, sampler = 0, arrayBuffer = 0;
    GLint blendSource = 0, blendDestination = 0, depthFunction = 0, spriteOrigin = 0;
    GLboolean depthMask = GL_TRUE;
    // The active units are saved before unit 0 is selected. The texture, sampler and texture
    // coordinate array queries below answer for the selected unit, so they must come after the
    // selection.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < SwitchCount; ++i) wasOn[i] = glIsEnabled(BareSwitches[i].cap);
    bench_gl::SAVED_ARRAYS savedArrays;
    GLint sizeArrayOn = 0;
    glGetVertexAttribiv(SizeAttribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &sizeArrayOn);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_POINT_SPRITE_COORD_ORIGIN, &spriteOrigin);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

    GLuint shaders = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader), fs = Compile(GL_FRAGMENT_SHADER, FragmentShader);
    glAttachShader(shaders, vs);
    glAttachShader(shaders, fs);
    // An attribute binding takes effect at the next link, so it has to come before glLinkProgram.
    // The size pointer below relies on this index.
    glBindAttribLocation(shaders, SizeAttribute, "size");
    glLinkProgram(shaders);
    GLint linked = 0;
    glGetProgramiv(shaders, GL_LINK_STATUS, &linked);
    glUseProgram(shaders);
    // Passed with GL_FALSE, so the 16 floats are taken as they lie in memory, column by column.
    glUniformMatrix4fv(glGetUniformLocation(shaders, "viewProjection"), 1, GL_FALSE, viewProjection.m);
    glUniform3f(glGetUniformLocation(shaders, "eye"), eye.x, eye.y, eye.z);
    // The shader divides by sqrt(scale² + d²): at the eye a point is viewportHeight × size / scale
    // pixels wide, and far away its size falls off as 1 / d.
    glUniform1f(glGetUniformLocation(shaders, "scale"), 2.0f * std::tan(scene.camera.fieldOfView));
    glUniform1f(glGetUniformLocation(shaders, "viewportHeight"), float(Height));
    glUniform1i(glGetUniformLocation(shaders, "picture"), 0);

    // A bound sampler object would override the texture's own filter and wrap settings.
    glBindSampler(0, 0);
    // With a buffer bound, the pointers below would be taken as offsets into it instead of
    // addresses in points.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint texture =
        bench_gl::BareTexture(int(scene.texture.width), int(scene.texture.height), scene.texture.frameData[0].data());
    for (const SWITCH& s : BareSwitches) Switch(s, s.on);
    // Makes gl_PointCoord run downwards from the top of the point.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
    // Adds each particle's colour, scaled by its alpha, to what is there, so the points need no
    // sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthFunc(GL_LEQUAL);
    // OpenGL keeps these addresses and reads them at each draw, so points must not grow or be
    // freed until the last glDrawArrays.
    const POINT* p = points.data();
    glVertexPointer(3, GL_FLOAT, sizeof *p, &p->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof *p, &p->colour);
    glEnableVertexAttribArray(SizeAttribute);
    glVertexAttribPointer(SizeAttribute, 1, GL_FLOAT, GL_FALSE, sizeof *p, &p->size);

    for (auto _ : state) {
        // glClear leaves the depth buffer alone while depth writes are masked, so they are turned
        // on for the clear. They go off again for the draw, so that particles do not hide one
        // another.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_POINTS, 0, GLsizei(points.size()));
        VideoCards[0]->device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["particles"] = double(points.size());
    // The same untimed extra draw as in the engine's benchmark, so the two pixels_lit counters can
    // be compared.
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_POINTS, 0, GLsizei(points.size()));
    state.counters["pixels_lit"] = double(LitPixels());
    VideoCards[0]->device->Present(nullptr, nullptr, nullptr, nullptr);
    // Marks the run as failed without returning, because the state below must be restored in
    // either case.
    if (!linked) state.SkipWithError("the bare loop's shader did not link");

    if (!sizeArrayOn) glDisableVertexAttribArray(SizeAttribute);
    glDeleteTextures(1, &texture);
    // The engine's program is made current again first; a program still in use would only be
    // marked for deletion.
    glUseProgram(GLuint(program));
    glDeleteProgram(shaders);
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Texture and sampler go back to unit 0, which is still selected. The engine's active units
    // are therefore restored last.
    glBindTexture(GL_TEXTURE_2D, GLuint(binding));
    glBindSampler(0, GLuint(sampler));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    for (size_t i = 0; i < SwitchCount; ++i) Switch(BareSwitches[i], wasOn[i]);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, spriteOrigin);
    glBlendFunc(GLenum(blendSource), GLenum(blendDestination));
    glDepthFunc(GLenum(depthFunction));
    glDepthMask(depthMask);
    glActiveTexture(GLenum(activeTexture));
    glClientActiveTexture(GLenum(clientTexture));
}

// UseRealTime makes wall time decide how many iterations fill the half second, so time spent
// waiting in a present counts.
BENCHMARK(BM_EffectUpdate32)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_EffectDraw32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_BareOpenGLParticles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    // The same pair stands twice, differing only in the last field, for the wall time and CPU time
    // ratios. The names must match the benchmark functions registered above.
    return bench_ratio::Main(argc, argv,
                             {{"BM_EffectDraw32", "BM_BareOpenGLParticles", true},
                              {"BM_EffectDraw32", "BM_BareOpenGLParticles", false}});
}
