#pragma once
// What the benchmarks on the engine's OpenGL device share: the engine
// started in a 640 × 480 window (under a display, e.g. xvfb-run) from a
// settings file in a scratch folder, the scene made once per program, the
// back buffer read back for the like-for-like checks, and the timing and
// state helpers of the bare OpenGL loops beside them.
#include "bench/Ending.h"
#include "core/Config.h"
#include "engine/Engine.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench_gl {

constexpr int Width = 640, Height = 480;

// Starts the engine and its graphics in a window of its own, with settings
// in a fresh scratch folder (bench/Ending.h), removed when the run ends; the
// folder, or an empty path when there is no display.
inline std::filesystem::path StartEngine(const char* name)
{
    if (!std::getenv("DISPLAY")) return {};
    setenv("KESTRIX_HEADLESS", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder = bench_end::ScratchFolder(name);
    std::string ini = (folder / "KESTRIX.INI").string();
    std::ofstream(ini) << "[Video Card (Adapter 0)]\nActive=1\nFullScreen=0\nWidth=" << Width << "\nHeight=" << Height
                       << "\nBitsPerPixel=32\n";
    std::snprintf(IniBasePath, sizeof IniBasePath, "%s", ini.c_str());
    EngineInit();
    GraphicsInit();
    return folder;
}

// The program's scene, started on its first use (SCENE has `bool ready`
// and `bool Start()`).
template <typename SCENE>
SCENE& Scene()
{
    static SCENE scene;
    if (!scene.ready) scene.ready = scene.Start();
    return scene;
}

// True, with the benchmark skipped, when the scene could not start.
inline bool Skipped(benchmark::State& state, bool ready)
{
    if (!ready) state.SkipWithError("no display");
    return !ready;
}

// The back buffer as the frame left it, 0x00RRGGBB, row by row.
inline std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> out;
    IDirect3DSurface8* back = nullptr;
    if (VideoCards[0]->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return out;
    D3DLOCKED_RECT locked;
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        out.resize(size_t(Width) * Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                out[size_t(y) * Width + x] = v & 0xFFFFFFu;
            }
        back->UnlockRect();
    }
    back->Release();
    return out;
}

// The engine's end of a frame: the present, then the primitive blocks
// turned over.
inline void Present()
{
    VideoCards[0]->device->Present(nullptr, nullptr, nullptr, nullptr);
    PrimBuffer.Flip();
}

inline double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A new texture of 32-bit BGRA texels (no mip levels, linearly filtered),
// bound to texture unit 0's 2D target, for a bare loop to draw with.
inline GLuint BareTexture(int width, int height, const void* texels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// A switch of the fixed-function pipeline that a bare loop sets and puts
// back afterwards, since the graphics layer mirrors the OpenGL state and
// skips what it believes set.
struct SWITCH {
    GLenum cap;
    bool on;
    bool client;
};

inline void Switch(const SWITCH& s, bool on)
{
    if (s.client) on ? glEnableClientState(s.cap) : glDisableClientState(s.cap);
    else on ? glEnable(s.cap) : glDisable(s.cap);
}

// The vertex arrays, their switches and the buffer bindings as the
// graphics layer left them, put back when a bare loop ends (the layer keeps
// its array pointers from draw to draw). Meanwhile no buffer is bound, so
// that the bare loop's arrays and indices are in its own memory.
class SAVED_ARRAYS {
public:
    SAVED_ARRAYS()
    {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~SAVED_ARRAYS()
    {
        glPopClientAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    }
    SAVED_ARRAYS(const SAVED_ARRAYS&) = delete;
    SAVED_ARRAYS& operator=(const SAVED_ARRAYS&) = delete;

private:
    GLint arrayBuffer = 0, elementBuffer = 0;
};

// What a bare loop over vertices with a position, a BGRA colour and texture
// coordinates (x, colour, u) draws with: filled polygons blended by source
// alpha, depths passing when less or equal, the arrays at the vertices and
// the texture matrix cleared (left the current matrix).
template <typename VERTEX>
void BareVertexArrays(const VERTEX* v)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glVertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof *v, &v->colour);
    glTexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
}

} // namespace bench_gl
