// The OpenGL device of the graphics facet (the Direct3D object, adapters and
// display modes: GraphicsGLAdapter.cpp).
//
// How the Direct3D conventions are kept:
// - Everything is drawn into an off-screen back buffer whose first memory row
//   is the top of the picture; glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE)
//   makes clip space match (y up in clip space lands at row 0, z in 0..w) and
//   Present flips the picture onto the window. Viewports, scissors, texture
//   rows and read-backs therefore all count from the top, as Direct3D does.
//   The flip is a draw of the picture's texture through a small program of
//   our own: a blit would have the driver compile its own, slower to build,
//   shaders on the first present (a software renderer's compiler spends tens
//   of milliseconds there). A window of another size than the back buffer
//   still gets a scaled blit.
// - The back buffer keeps its format's precision (16-bit modes draw into a
//   16-bit buffer). A multisampled one is resolved into a single-sample copy
//   at Present and when it is read back.
// - A target without alpha reads destination alpha as 1: the blend factors
//   that read it are replaced by their values at alpha 1.
// - Matrices are row-major for row vectors; that memory is exactly what
//   glLoadMatrixf expects for column vectors, so they load unchanged.
// - Direct3D samples pixel centres at integer coordinates, OpenGL at +0.5:
//   the projection is followed by a shift of just under half a pixel.
// - Render states are applied to OpenGL when set outside a scene, and all of
//   them at creation and after Reset; within a scene, at the next draw or
//   clear and at its end, and only those whose value differs from what
//   OpenGL holds (a state set and put back between two draws costs nothing).
//   Outside a scene the state the caller believes in is the state OpenGL
//   holds. States that the shaders read go to them as uniforms when drawing.
// - Vertex processing (lighting, coordinate generation, point sizes, vertex
//   fog) and the texture stages are generated shaders (GraphicsGLVertex,
//   GraphicsGLCombiner) that follow Direct3D's formulas; vertex blending is
//   done here on the CPU.
// - OpenGL calls happen on the thread that made the device; resources filled
//   on another thread are uploaded when they are first drawn.
// - Draws from the caller's memory that follow one another with nothing
//   changed between them are gathered and issued as one call (a software
//   renderer spends more on a call than on a few vertices). Anything that
//   changes OpenGL's state, reads the picture or ends the scene issues the
//   gathered draws first, so the order of the pixels is as drawn.
#include "platform/GraphicsGL.h"

#include "platform/GraphicsGLCombiner.h"
#include "platform/GraphicsGLVertex.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <map>
#include <mutex>
#include <thread>

namespace platform::graphics {
namespace {

// When the program's own code first ran (its start-up time counts from
// here): before main and the other static objects, once the program and its
// shared libraries are loaded. The process's start time is no measure: it
// is when the process was forked, and a launcher that builds the program and
// then replaces itself with it would count the build.
__attribute__((init_priority(101))) const std::chrono::steady_clock::time_point ProgramStart =
    std::chrono::steady_clock::now();

// With KESTRIX_STARTUP_TIME set, the first present of the process logs how
// long after the program started it came.
void ReportFirstPresent()
{
    static bool reported = false;
    if (reported) return;
    reported = true;
    const char* wanted = std::getenv("KESTRIX_STARTUP_TIME");
    if (!wanted || !*wanted) return;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ProgramStart).count();
    std::fprintf(stderr, "Start-up: %.0f ms from program start to the first present\n", elapsed);
}

void ColourOf(D3DCOLOR colour, float out[4])
{
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
    out[3] = float(colour >> 24) / 255.0f;
}

// Bitwise, so that a forgotten value (NaN) never matches.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// A point (w = 1) or a direction (w = 0) through a row-vector matrix.
void Transform(const D3DVECTOR& v, float w, const D3DMATRIX& m, float out[3])
{
    for (int j = 0; j < 3; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + w * m.m[3][j];
}

GLenum Comparison(DWORD func)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func <= 8 ? table[func] : GL_ALWAYS;
}

// Without destination alpha the factors that read it take their values at
// alpha 1: DESTALPHA is one, INVDESTALPHA zero, SRCALPHASAT min(As, 0) zero.
GLenum BlendFactor(DWORD blend, bool destinationAlpha)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return destinationAlpha ? GL_DST_ALPHA : GL_ONE;
    case D3DBLEND_INVDESTALPHA: return destinationAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return destinationAlpha ? GL_SRC_ALPHA_SATURATE : GL_ZERO;
    default: return GL_ONE;
    }
}

GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum Primitive(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

GLenum Address(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Where lighting takes a material colour from: the vertex colour the state
// names when the format has it and vertex colours are on, else the material.
COLOUR_SOURCE SourceOf(DWORD source, DWORD fvf, bool colourVertex)
{
    if (!colourVertex) return COLOUR_SOURCE::MATERIAL;
    if (source == D3DMCS_COLOR1 && (fvf & D3DFVF_DIFFUSE)) return COLOUR_SOURCE::VERTEX_DIFFUSE;
    if (source == D3DMCS_COLOR2 && (fvf & D3DFVF_SPECULAR)) return COLOUR_SOURCE::VERTEX_SPECULAR;
    return COLOUR_SOURCE::MATERIAL;
}

// The uniforms of the generated shaders, each with its name and its shape.
enum UNIFORM {
    U_TFACTOR, U_FOG_COLOUR, U_FOG_PARAMS, U_ALPHA_REF, U_BUMP_MATRIX, U_BUMP_LUMINANCE,
    U_LIGHT_POSITION, U_LIGHT_DIRECTION, U_LIGHT_DIFFUSE, U_LIGHT_SPECULAR, U_LIGHT_AMBIENT,
    U_LIGHT_ATTENUATION, U_LIGHT_SPOT, U_MATERIAL_DIFFUSE, U_MATERIAL_AMBIENT, U_MATERIAL_SPECULAR,
    U_MATERIAL_EMISSIVE, U_MATERIAL_POWER, U_GLOBAL_AMBIENT, U_POINT_SIZE, U_POINT_SCALE, UNIFORM_COUNT,
};
struct UNIFORM_SHAPE {
    const char* name;
    int components, count;
};
const UNIFORM_SHAPE Uniforms[UNIFORM_COUNT] = {
    {"tfactor", 4, 1}, {"fogColour", 4, 1}, {"fogParams", 3, 1}, {"alphaRef", 1, 1},
    {"bumpMatrix", 4, 8}, {"bumpLuminance", 2, 8},
    {"lightPosition", 3, 8}, {"lightDirection", 3, 8}, {"lightDiffuse", 4, 8}, {"lightSpecular", 4, 8},
    {"lightAmbient", 4, 8}, {"lightAttenuation", 4, 8}, {"lightSpot", 3, 8},
    {"materialDiffuse", 4, 1}, {"materialAmbient", 4, 1}, {"materialSpecular", 4, 1}, {"materialEmissive", 4, 1},
    {"materialPower", 1, 1}, {"globalAmbient", 4, 1}, {"pointSize", 4, 1}, {"pointScale", 3, 1},
};

// ---- device -------------------------------------------------------------------

class GL_DEVICE final : public DEVICE_BASE {
public:
    GL_DEVICE(SDL_Window* window, bool ownWindow, SDL_GLContext context, const D3DCAPS8& caps,
              const D3DPRESENT_PARAMETERS& parameters, const D3DDISPLAYMODE& mode)
        : DEVICE_BASE(caps, parameters, mode), window(window), ownWindow(ownWindow), context(context),
          thread(std::this_thread::get_id())
    {
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
        // Sprite texture rows run downwards in memory rows, as the picture's do.
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGenSamplers(D3D_MAX_TEXTURE_STAGES, samplers);
        for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) glBindSampler(GLuint(i), samplers[i]);
        glGenFramebuffers(1, &backFramebuffer);
        glGenFramebuffers(1, &resolveFramebuffer);
        glGenFramebuffers(1, &textureFramebuffer);
        glGenRenderbuffers(1, &backColour);
        glGenTextures(1, &picture);
        ResetState();
        OnReset();
    }

    HRESULT OnReset() override
    {
        MakeCurrent();
        FlushBatch();
        ForgetShadows();
        pictureIsOneColour = false;
        if (!ownWindow) {
            displayMode = ShowDeviceWindow(window, parameters);
            FollowDisplayMode();
        }
        samples = SampleCount(parameters.MultiSampleType);
        GLenum storage = BackBufferStorage(parameters.BackBufferFormat);
        GLsizei width = GLsizei(parameters.BackBufferWidth), height = GLsizei(parameters.BackBufferHeight);
        // Single-sample pictures are drawn straight into the texture that
        // Present shows; multisampled ones are resolved into it.
        glBindRenderbuffer(GL_RENDERBUFFER, backColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, storage, samples ? width : 1, samples ? height : 1);
        glBindTexture(GL_TEXTURE_2D, picture);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(storage), width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
        if (autoDepthStencil) MakeDepthStencil(autoDepthStencil);
        glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
        if (samples) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour);
        else glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
        boundFramebuffer = 0;
        OnRenderTarget();
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return D3DERR_NOTAVAILABLE;
        for (int i = 0; i < D3D_RENDER_STATE_COUNT; ++i) ApplyRenderState(D3DRENDERSTATETYPE(i));
        std::memcpy(appliedStates, state.renderStates, sizeof appliedStates);
        while (pendingCount) pendingMark[pendingStates[--pendingCount]] = false;
        OnViewport();
        return D3D_OK;
    }

    void ForgetTexture(TEXTURE_OBJECT* texture) override
    {
        Forget(texture->name, texture->framebuffer, 0);
        texture->name = texture->framebuffer = 0;
    }

    void ForgetSurface(SURFACE_OBJECT* surface) override
    {
        Forget(0, 0, surface->name);
        surface->name = 0;
    }

    void ForgetBuffer(BUFFER_COPY* copy) override
    {
        if (!copy->name) return;
        {
            std::lock_guard<std::mutex> hold(forgottenLock);
            forgottenBuffers.push_back(copy->name);
        }
        copy->name = 0;
        Forget(0, 0, 0);
    }

    HRESULT ReadPixels(SURFACE_OBJECT* surface, std::vector<uint8_t>& out) override
    {
        if (!OnDrawingThread()) return D3DERR_INVALIDCALL;
        MakeCurrent();
        FlushBatch();
        if (surface->kind != SURFACE_KIND::BACK_BUFFER) return DEVICE_BASE::ReadPixels(surface, out);
        UINT width = surface->desc.Width, height = surface->desc.Height;
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedBackBuffer());
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra.data());
        glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
        int bytes = FormatBytes(surface->desc.Format);
        out.resize(size_t(width) * height * bytes);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            const uint8_t* p = &bgra[i * 4];
            if (bytes == 4) {
                std::memcpy(&out[i * 4], p, 4);
            } else {
                uint16_t v = surface->desc.Format == D3DFMT_R5G6B5
                                 ? uint16_t((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3)
                                 : uint16_t((p[3] >> 7) << 15 | (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3);
                std::memcpy(&out[i * 2], &v, 2);
            }
        }
        return D3D_OK;
    }

protected:
    ~GL_DEVICE() override
    {
        MakeCurrent();
        FlushBatch();
        FlushForgotten();
        for (auto& entry : programs) glDeleteProgram(entry.second.program);
        if (pictureProgram) glDeleteProgram(pictureProgram);
        for (GLsync fence : streamFences)
            if (fence) glDeleteSync(fence);
        for (int i = 0; i < 2; ++i)
            if (streamMapped[i]) {
                glBindBuffer(GL_ARRAY_BUFFER, streamBuffers[i]);
                glUnmapBuffer(GL_ARRAY_BUFFER);
            }
        if (streamBuffers[0]) glDeleteBuffers(2, streamBuffers);
        glDeleteSamplers(D3D_MAX_TEXTURE_STAGES, samplers);
        glDeleteFramebuffers(1, &backFramebuffer);
        glDeleteFramebuffers(1, &resolveFramebuffer);
        glDeleteFramebuffers(1, &textureFramebuffer);
        if (readFramebuffer) glDeleteFramebuffers(1, &readFramebuffer);
        glDeleteRenderbuffers(1, &backColour);
        glDeleteTextures(1, &picture);
        state.renderTarget = state.depthStencil = nullptr;
        if (backBuffer) backBuffer->Release();
        if (autoDepthStencil) autoDepthStencil->Release();
        backBuffer = autoDepthStencil = nullptr;
        FlushForgotten();
        if (used || ownWindow || !KeepSpareContext(window, context)) SDL_GL_DeleteContext(context);
        if (ownWindow) SDL_DestroyWindow(window);
        else if (!parameters.Windowed) SDL_SetWindowFullscreen(window, 0); // the desktop mode comes back
    }

    // Any call but the caps changes what the context holds beyond the set-up
    // every device makes.
    HRESULT Enter(const char* call, uint32_t a, uint32_t b, uint32_t c) override
    {
        (void)a; (void)b; (void)c;
        if (!used.load(std::memory_order_relaxed) && std::strcmp(call, "GetDeviceCaps") != 0) used = true;
        return D3D_OK;
    }

    // The scene's draws and states are all issued when it ends: a caller may
    // draw with OpenGL of its own after it.
    void OnEndScene() override
    {
        if (!OnDrawingThread() || (batch.counts.empty() && !pendingCount)) return;
        MakeCurrent();
        ApplyPendingStates();
        FlushBatch();
    }

    void OnRenderState(D3DRENDERSTATETYPE which, DWORD value) override
    {
        (void)value;
        if (int(which) < 0 || int(which) >= D3D_RENDER_STATE_COUNT) return;
        if (!pendingMark[which]) {
            pendingMark[which] = true;
            pendingStates[pendingCount++] = uint8_t(which);
        }
        if (!inScene) {
            MakeCurrent();
            ApplyPendingStates();
        }
    }

    void OnRenderTarget() override
    {
        MakeCurrent();
        FlushBatch();
        ApplyPendingStates();
        SURFACE_OBJECT* target = state.renderTarget;
        GLuint framebuffer = backFramebuffer;
        if (target->kind == SURFACE_KIND::TEXTURE_LEVEL) {
            TEXTURE_OBJECT* texture = target->owner;
            UploadTexture(texture);
            framebuffer = textureFramebuffer;
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name,
                                   GLint(target->level));
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        }
        GLuint depth = 0;
        bool stencil = false;
        if (state.depthStencil) {
            MakeDepthStencil(state.depthStencil);
            depth = state.depthStencil->name;
            stencil = state.depthStencil->desc.Format == D3DFMT_D24S8;
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth);
        boundFramebuffer = framebuffer;
        ApplyRenderState(D3DRS_SRCBLEND); // whether the target has destination alpha
    }

    void OnViewport() override
    {
        MakeCurrent();
        FlushBatch();
        const D3DVIEWPORT8& v = state.viewport;
        glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
        glDepthRange(v.MinZ, v.MaxZ);
    }

    HRESULT OnClear(DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        MakeCurrent();
        FlushBatch();
        ApplyPendingStates();
        const D3DVIEWPORT8& v = state.viewport;
        if ((flags & D3DCLEAR_TARGET) && state.renderTarget == backBuffer) {
            // Eight bits a channel: the window then shows the colour as the
            // picture holds it.
            pictureIsOneColour = v.X == 0 && v.Y == 0 && v.Width == parameters.BackBufferWidth &&
                                 v.Height == parameters.BackBufferHeight &&
                                 BackBufferStorage(parameters.BackBufferFormat) == GL_RGBA8;
            pictureColour = colour;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
        GLbitfield mask = 0;
        if (flags & D3DCLEAR_TARGET) {
            float c[4];
            ColourOf(colour, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & D3DCLEAR_STENCIL) {
            glClearStencil(GLint(stencil));
            glStencilMask(0xFFFFFFFFu);
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
        ApplyRenderState(D3DRS_COLORWRITEENABLE);
        ApplyRenderState(D3DRS_ZWRITEENABLE);
        ApplyRenderState(D3DRS_STENCILWRITEMASK);
        return D3D_OK;
    }

    HRESULT OnPresent() override
    {
        MakeCurrent();
        FlushBatch();
        ApplyPendingStates();
        FlushForgotten();
        if (!ownWindow) {
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window, &width, &height);
            if (pictureIsOneColour) {
                ShowColour(pictureColour);
            } else if (UINT(width) != parameters.BackBufferWidth || UINT(height) != parameters.BackBufferHeight ||
                       !ShowPicture(width, height)) {
                const GLuint source = ResolvedBackBuffer();
                glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glBlitFramebuffer(0, 0, GLint(parameters.BackBufferWidth), GLint(parameters.BackBufferHeight),
                                  0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            }
            SDL_GL_SwapWindow(window);
            glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
            ReportFirstPresent();
        }
        return D3D_OK;
    }

    HRESULT OnDraw(const DRAW& draw) override;

    // The copy reads through a framebuffer of its own, so the one drawn
    // into stays as it is; the destination is a texture level, written in
    // place on the GPU with no trip through memory.
    HRESULT OnCopyRect(SURFACE_OBJECT* source, const RECT& rect, SURFACE_OBJECT* destination) override
    {
        if (!OnDrawingThread()) return D3DERR_INVALIDCALL;
        MakeCurrent();
        ApplyPendingStates();
        FlushBatch();
        TEXTURE_OBJECT* into = destination->owner;
        UploadTexture(into);
        if (source->kind == SURFACE_KIND::BACK_BUFFER) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedBackBuffer());
        } else {
            UploadTexture(source->owner);
            if (!readFramebuffer) glGenFramebuffers(1, &readFramebuffer);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->owner->name,
                                   GLint(source->level));
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, into->name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, GLint(destination->level), rect.left, rect.top, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top);
        glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
        stageShadow[0].texture = ~0u;
        changes |= CHANGE_TEXTURE; // unit 0's binding is to be put back
        return D3D_OK;
    }

private:
    struct PROGRAM {
        GLuint program = 0;
        GLint locations[UNIFORM_COUNT] = {};
        std::vector<float> sent[UNIFORM_COUNT]; // what each uniform holds; empty: not yet given
    };

    // What OpenGL holds of the state a draw sets, so that a draw sets only
    // what differs from the one before. ForgetShadows() marks it all unknown.
    struct SAMPLER_STATE {
        GLint wrapS = 0, wrapT = 0, magFilter = 0, minFilter = 0; // 0: unknown
        float border[4] = {NAN, NAN, NAN, NAN};
        float anisotropy = NAN, lodBias = NAN, minLod = NAN;
    };
    struct STAGE_SHADOW {
        SAMPLER_STATE sampler;
        GLuint texture = ~0u;      // bound to the unit; ~0: unknown
        bool matrixKnown = false;
        D3DMATRIX matrix = {};     // the unit's texture matrix
        int coordArray = -1;       // -1 unknown, 0 off with its constant given, 1 on
    };

    // Where a draw's arrays lie: every element of the vertices at its offset
    // from `base` in `buffer`, except positions and normals after vertex
    // blending (then in world space, in a block of their own). Draws from
    // the same buffer with the same layout share one set of pointers and
    // differ only in their first vertex.
    struct VERTEX_ARRAYS {
        DWORD fvf = 0;
        GLuint buffer = 0;
        size_t base = 0;
        GLsizei stride = 0;
        size_t positions = 0, normals = 0; // offsets in the buffer
        GLsizei positionStride = 0, normalStride = 0;
        bool operator==(const VERTEX_ARRAYS&) const = default;
    };

    bool OnDrawingThread() const { return std::this_thread::get_id() == thread; }

    void MakeCurrent()
    {
        if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    }

    // The back buffer as a single-sample framebuffer to read: itself, or its
    // resolved copy when it is multisampled.
    GLuint ResolvedBackBuffer()
    {
        if (!samples) return backFramebuffer;
        GLint width = GLint(parameters.BackBufferWidth), height = GLint(parameters.BackBufferHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
        return resolveFramebuffer;
    }

    // Back-end objects are deleted on the drawing thread only.
    void Forget(GLuint texture, GLuint framebuffer, GLuint renderbuffer)
    {
        std::lock_guard<std::mutex> hold(forgottenLock);
        if (texture) forgottenTextures.push_back(texture);
        if (framebuffer) forgottenFramebuffers.push_back(framebuffer);
        if (renderbuffer) forgottenRenderbuffers.push_back(renderbuffer);
        if (OnDrawingThread()) FlushForgottenLocked();
        else forgottenWaiting.store(true, std::memory_order_release);
    }

    void FlushForgotten()
    {
        if (!forgottenWaiting.load(std::memory_order_acquire)) return;
        std::lock_guard<std::mutex> hold(forgottenLock);
        FlushForgottenLocked();
    }

    void FlushForgottenLocked()
    {
        MakeCurrent();
        FlushBatch();
        if (!forgottenTextures.empty()) glDeleteTextures(GLsizei(forgottenTextures.size()), forgottenTextures.data());
        // A deleted texture leaves its units, and its name may come back.
        for (GLuint name : forgottenTextures)
            for (STAGE_SHADOW& stage : stageShadow)
                if (stage.texture == name) stage.texture = ~0u;
        if (!forgottenFramebuffers.empty())
            glDeleteFramebuffers(GLsizei(forgottenFramebuffers.size()), forgottenFramebuffers.data());
        if (!forgottenRenderbuffers.empty())
            glDeleteRenderbuffers(GLsizei(forgottenRenderbuffers.size()), forgottenRenderbuffers.data());
        if (!forgottenBuffers.empty()) {
            // A deleted buffer leaves the arrays and bindings, and its name
            // may come back.
            glDeleteBuffers(GLsizei(forgottenBuffers.size()), forgottenBuffers.data());
            arraysKnown = false;
            boundArrayBuffer = boundElementBuffer = ~0u;
        }
        forgottenTextures.clear();
        forgottenFramebuffers.clear();
        forgottenRenderbuffers.clear();
        forgottenBuffers.clear();
        forgottenWaiting.store(false, std::memory_order_relaxed);
    }

    void MakeDepthStencil(SURFACE_OBJECT* surface)
    {
        if (surface->name) return;
        glGenRenderbuffers(1, &surface->name);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->name);
        int count = surface->multiSample == D3DMULTISAMPLE_NONE ? 0 : SampleCount(surface->multiSample);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, DepthFormat(surface->desc.Format),
                                         GLsizei(surface->desc.Width), GLsizei(surface->desc.Height));
    }

    bool TargetHasAlpha() const
    {
        const SURFACE_OBJECT* target = state.renderTarget;
        return target && FormatHasAlpha(target->kind == SURFACE_KIND::TEXTURE_LEVEL ? target->owner->format
                                                                                    : target->desc.Format);
    }

    void UploadTexture(TEXTURE_OBJECT* texture)
    {
        bool created = texture->name != 0;
        if (created && !texture->dirty.load(std::memory_order_acquire)) return;
        FlushBatch();
        if (!created) glGenTextures(1, &texture->name);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->name);
        if (texture->usage & D3DUSAGE_RENDERTARGET) {
            // A target without alpha is made without it, so that blending
            // and sampling both read alpha as 1.
            if (!created)
                glTexImage2D(GL_TEXTURE_2D, 0, FormatHasAlpha(texture->format) ? GL_RGBA8 : GL_RGB8,
                             GLsizei(texture->width), GLsizei(texture->height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        } else {
            texture->dirty.exchange(false, std::memory_order_acquire); // pairs with UnlockRect's release
            GL_FORMAT f;
            TextureFormat(texture->format, &f);
            for (UINT level = 0; level < texture->levels; ++level) {
                GLsizei w = GLsizei(std::max(texture->width >> level, 1u));
                GLsizei h = GLsizei(std::max(texture->height >> level, 1u));
                // In the texture's own copy, or where it was lent.
                const uint8_t* pixels = texture->LevelBytes(level);
                if (texture->format == D3DFMT_DXT1)
                    glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.internal, w, h, 0,
                                           GLsizei(texture->LevelSize(level)), pixels);
                else
                    glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internal), w, h, 0, f.format, f.type, pixels);
            }
        }
        // A texture with fewer levels than a full chain must not sample the
        // missing ones (they would read as black).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture->levels) - 1);
        stageShadow[0].texture = ~0u;
        changes |= CHANGE_TEXTURE; // unit 0's binding is to be put back
    }

    void ForgetShadows()
    {
        for (STAGE_SHADOW& stage : stageShadow) stage = STAGE_SHADOW();
        projectionKnown = modelViewKnown = false;
        vertexArray = normalArray = colourArray = specularArray = pointSizeArray = -1;
        currentProgram = ~0u;
        lastProgram = nullptr;
        layoutKnown = arraysKnown = transformsKnown = drawnKnown = false;
        boundArrayBuffer = boundElementBuffer = ~0u;
        changes = CHANGE_ALL;
    }

    void ApplyRenderState(D3DRENDERSTATETYPE which);
    void ApplyPendingStates();
    uint32_t Changes();
    bool ShowPicture(int width, int height);
    void ShowColour(D3DCOLOR colour);
    static SAMPLER_STATE SamplerFor(const DWORD* stageStates, const TEXTURE_OBJECT* texture);
    void ApplyStage(int stage, TEXTURE_OBJECT* texture, int setSize);
    void ApplyTransforms(bool blended, bool projectionChanged);
    PROGRAM& Program(const COMBINER& combiner, const VERTEX_PIPELINE& pipeline);
    void UseProgram(GLuint program);
    void ClientArray(GLenum array, int& shadow, bool on);
    void Uniform(PROGRAM& program, UNIFORM which, const float* values);

    // The steps of a draw, in order.
    COMBINER BuildCombiner() const;
    VERTEX_PIPELINE BuildVertexPipeline(const DRAW& draw, int stageCount) const;
    void BindTextures(int stageCount, bool stagesChanged);
    bool SelectProgram(const COMBINER& combiner, const VERTEX_PIPELINE& pipeline);
    void SetUniforms(PROGRAM& program, const VERTEX_PIPELINE& pipeline);
    void SetLightUniforms(PROGRAM& program);
    bool Blended() const;
    bool PlaceVertices(const DRAW& draw, bool blended, VERTEX_ARRAYS* arrays, GLint* first, size_t* indexOffset);
    void SetArrays(const VERTEX_ARRAYS& arrays, int stageCount);
    bool JoinBatch(const DRAW& draw, uint32_t changed);
    void FlushBatch();

    // Buffers: the caller's vertex and index buffers keep a copy each,
    // brought up to date when drawn from; vertices and indices from the
    // caller's memory are streamed through one buffer of our own.
    void BindArrayBuffer(GLuint name);
    void BindElementBuffer(GLuint name);
    void UploadBuffer(BUFFER_COPY& copy, const BUFFER_BYTES& data, GLenum target);
    uint8_t* StreamMap(size_t size, size_t alignment, size_t* offset);
    void StreamUnmap();
    bool StreamHolds(size_t size, size_t alignment) const;

    SDL_Window* window;
    bool ownWindow;
    SDL_GLContext context;
    std::thread::id thread;
    std::atomic<bool> used{false}; // a call beyond GetDeviceCaps came (on any thread)
    int samples = 0; // of the back buffer; 0 single
    GLuint samplers[D3D_MAX_TEXTURE_STAGES] = {};
    STAGE_SHADOW stageShadow[D3D_MAX_TEXTURE_STAGES];
    bool projectionKnown = false, modelViewKnown = false;
    D3DMATRIX projectionShadow = {}, modelViewShadow = {};
    int vertexArray = -1, normalArray = -1, colourArray = -1, specularArray = -1, pointSizeArray = -1;
    GLuint currentProgram = ~0u;
    COMBINER lastCombiner;
    VERTEX_PIPELINE lastPipeline;
    PROGRAM* lastProgram = nullptr; // of lastCombiner and lastPipeline; map nodes stay put
    GLuint backFramebuffer = 0, resolveFramebuffer = 0, textureFramebuffer = 0, boundFramebuffer = 0;
    GLuint readFramebuffer = 0; // made on the first copy from a render target
    GLuint backColour = 0; // multisampled back buffer
    GLuint picture = 0;    // the single-sample picture: the back buffer itself, or its resolved copy
    GLuint pictureProgram = 0; // shows the picture upside down, pixel for pixel; 0 until the first present
    bool pictureProgramFailed = false;
    // Nothing but a whole clear of the back buffer since the last draw: the
    // picture is pictureColour everywhere, and Present shows it by clearing
    // the window, which needs no program (building one is most of the first
    // present's time on a software renderer).
    bool pictureIsOneColour = false;
    D3DCOLOR pictureColour = 0;
    std::map<std::vector<uint32_t>, PROGRAM> programs;
    std::mutex forgottenLock;
    std::vector<GLuint> forgottenTextures, forgottenFramebuffers, forgottenRenderbuffers, forgottenBuffers;
    std::atomic<bool> forgottenWaiting{false}; // objects forgotten on another thread wait for deletion

    // What the last draw left, so that the next one redoes only what changed.
    VERTEX_LAYOUT layout;
    DWORD layoutFvf = 0;
    bool layoutKnown = false;
    bool transformsKnown = false, lastBlended = false, lastPoints = false;
    VERTEX_ARRAYS arrays;
    bool arraysKnown = false;
    GLuint boundArrayBuffer = ~0u, boundElementBuffer = ~0u;
    GLuint streamBuffers[2] = {};
    uint8_t* streamMapped[2] = {}; // kept mapped for good, where the driver can
    int persistentStreams = -1;    // whether it can; -1 not yet asked
    GLsync streamFences[2] = {};
    int streamCurrent = 0;
    size_t streamCapacity = 0, streamPosition = 0;

    // Render states set since OpenGL was last given them (each listed once),
    // and the value OpenGL holds of each.
    uint8_t pendingStates[D3D_RENDER_STATE_COUNT] = {};
    bool pendingMark[D3D_RENDER_STATE_COUNT] = {};
    int pendingCount = 0;
    DWORD appliedStates[D3D_RENDER_STATE_COUNT] = {};
    // The states the last draw was made with, so that a state set and put
    // back between two draws changes nothing.
    bool drawnKnown = false;
    DWORD drawnRenderStates[D3D_RENDER_STATE_COUNT] = {};
    DWORD drawnStageStates[D3D_MAX_TEXTURE_STAGES][D3D_TEXTURE_STAGE_STATE_COUNT] = {};
    D3DMATERIAL8 drawnMaterial = {};
    D3DLIGHT8 drawnLights[DEVICE_STATE::LIGHT_COUNT] = {};
    bool drawnLightEnabled[DEVICE_STATE::LIGHT_COUNT] = {};

    // Draws from the stream not issued yet, all of one primitive type under
    // the state OpenGL holds: their first vertices and counts. List types
    // whose vertices follow on in the stream extend the last range.
    struct BATCH {
        GLenum mode = GL_POINTS;
        bool list = false;
        std::vector<GLint> firsts;
        std::vector<GLsizei> counts;
    } batch;
};

void GL_DEVICE::ApplyRenderState(D3DRENDERSTATETYPE which)
{
    const DWORD* rs = state.renderStates;
    auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    switch (which) {
    case D3DRS_ZENABLE: enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE); break;
    case D3DRS_ZWRITEENABLE: glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE); break;
    case D3DRS_ZFUNC: glDepthFunc(Comparison(rs[D3DRS_ZFUNC])); break;
    case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        break;
    case D3DRS_SHADEMODE: glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: {
        bool destinationAlpha = TargetHasAlpha();
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND], destinationAlpha), BlendFactor(rs[D3DRS_DESTBLEND], destinationAlpha));
        break;
    }
    case D3DRS_BLENDOP: {
        static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
        glBlendEquation(rs[D3DRS_BLENDOP] <= 5 ? ops[rs[D3DRS_BLENDOP]] : GL_FUNC_ADD);
        break;
    }
    case D3DRS_ALPHABLENDENABLE: enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0); break;
    case D3DRS_CULLMODE:
        // Direct3D's fronts are clockwise on screen; the upper-left clip
        // origin keeps OpenGL's sense of winding as seen on screen.
        glFrontFace(GL_CW);
        enable(GL_CULL_FACE, rs[D3DRS_CULLMODE] != D3DCULL_NONE);
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        break;
    case D3DRS_DITHERENABLE: enable(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0); break;
    case D3DRS_ZBIAS:
        enable(GL_POLYGON_OFFSET_FILL, rs[D3DRS_ZBIAS] != 0);
        glPolygonOffset(0.0f, -float(rs[D3DRS_ZBIAS]));
        break;
    case D3DRS_STENCILENABLE: enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0); break;
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        break;
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK:
        glStencilFunc(Comparison(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        break;
    case D3DRS_STENCILWRITEMASK: glStencilMask(rs[D3DRS_STENCILWRITEMASK]); break;
    case D3DRS_COLORWRITEENABLE: {
        DWORD m = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                    m & 8 ? GL_TRUE : GL_FALSE);
        break;
    }
    case D3DRS_POINTSPRITEENABLE:
        enable(GL_POINT_SPRITE, rs[D3DRS_POINTSPRITEENABLE] != 0);
        for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, rs[D3DRS_POINTSPRITEENABLE] ? GL_TRUE : GL_FALSE);
        }
        glActiveTexture(GL_TEXTURE0);
        break;
    case D3DRS_MULTISAMPLEANTIALIAS: enable(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0); break;
    default:
        // Lighting, fog, point sizes, alpha test, texture factor, material
        // sources and the rest are read when drawing.
        break;
    }
}

// The render states set since OpenGL was last given them, those whose value
// differs from what it holds; the gathered draws are issued first.
void GL_DEVICE::ApplyPendingStates()
{
    bool flushed = false;
    for (int i = 0; i < pendingCount; ++i) {
        const int which = pendingStates[i];
        pendingMark[which] = false;
        if (appliedStates[which] == state.renderStates[which]) continue;
        if (!flushed) FlushBatch();
        flushed = true;
        appliedStates[which] = state.renderStates[which];
        ApplyRenderState(D3DRENDERSTATETYPE(which));
    }
    pendingCount = 0;
}

// What changed since the last draw: the setters' bits, less those of render
// and stage states, the material and the lights where every value is what
// the last draw had.
uint32_t GL_DEVICE::Changes()
{
    uint32_t changed = changes;
    if (!drawnKnown) return changed;
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if ((changed & CHANGE_RENDER_STATE) && same(state.renderStates, drawnRenderStates)) changed &= ~CHANGE_RENDER_STATE;
    if ((changed & CHANGE_STAGE_STATE) && same(state.stageStates, drawnStageStates)) changed &= ~CHANGE_STAGE_STATE;
    if ((changed & CHANGE_MATERIAL) && same(state.material, drawnMaterial)) changed &= ~CHANGE_MATERIAL;
    if ((changed & CHANGE_LIGHT) && same(state.lights, drawnLights) && same(state.lightEnabled, drawnLightEnabled))
        changed &= ~CHANGE_LIGHT;
    return changed;
}

// The whole window in colour, as the picture of that one colour would show;
// the state it changes is put back afterwards, as ShowPicture does.
void GL_DEVICE::ShowColour(D3DCOLOR colour)
{
    GLfloat savedColour[4] = {};
    GLboolean savedMask[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, savedMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    float c[4];
    ColourOf(colour, c);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedColour[0], savedColour[1], savedColour[2], savedColour[3]);
    glColorMask(savedMask[0], savedMask[1], savedMask[2], savedMask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// The picture onto the whole window (of the back buffer's size), its top row
// at the window's top; every state the draw needs is put back afterwards.
// False when the program cannot be built (the caller blits instead).
bool GL_DEVICE::ShowPicture(int width, int height)
{
    if (!pictureProgram && !pictureProgramFailed) {
        static const char* const vertexText =
            "#version 130\n"
            "void main() { gl_Position = gl_Vertex; }\n";
        static const char* const fragmentText =
            "#version 130\n"
            "uniform sampler2D picture;\n"
            "void main() {\n"
            "    ivec2 size = textureSize(picture, 0);\n"
            "    gl_FragColor = texelFetch(picture, ivec2(gl_FragCoord.x, size.y - 1 - int(gl_FragCoord.y)), 0);\n"
            "}\n";
        GLuint program = glCreateProgram();
        for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
            GLuint shader = glCreateShader(type);
            const char* text = type == GL_VERTEX_SHADER ? vertexText : fragmentText;
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked) {
            pictureProgram = program;
        } else {
            glDeleteProgram(program);
            pictureProgramFailed = true;
            return false;
        }
    }
    if (!pictureProgram) return false;

    // Everything this pass changes is read first and put back as it was,
    // whoever set it: the device's own state mirror stays true, and so does
    // any state a caller set through OpenGL directly (the benchmarks' bare
    // loops present through the device between their own draws).
    struct SAVED {
        GLint program = 0, activeTexture = 0, texture = 0, sampler = 0, viewport[4] = {}, polygonMode[2] = {};
        GLboolean colourMask[4] = {};
        GLboolean depth = GL_FALSE, stencil = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE;
    } saved;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &saved.sampler);
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    glGetIntegerv(GL_POLYGON_MODE, saved.polygonMode);
    glGetBooleanv(GL_COLOR_WRITEMASK, saved.colourMask);
    saved.depth = glIsEnabled(GL_DEPTH_TEST);
    saved.stencil = glIsEnabled(GL_STENCIL_TEST);
    saved.blend = glIsEnabled(GL_BLEND);
    saved.cull = glIsEnabled(GL_CULL_FACE);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(pictureProgram);
    glBindTexture(GL_TEXTURE_2D, picture);
    glBindSampler(0, 0);
    // One triangle over the whole window, in immediate mode so that no
    // vertex array of the device's is touched.
    glBegin(GL_TRIANGLES);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(3.0f, -1.0f);
    glVertex2f(-1.0f, 3.0f);
    glEnd();

    auto enable = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    enable(GL_DEPTH_TEST, saved.depth);
    enable(GL_STENCIL_TEST, saved.stencil);
    enable(GL_BLEND, saved.blend);
    enable(GL_CULL_FACE, saved.cull);
    glColorMask(saved.colourMask[0], saved.colourMask[1], saved.colourMask[2], saved.colourMask[3]);
    // Compatibility contexts report the front and back modes; both were set together.
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(saved.polygonMode[0]));
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    glUseProgram(GLuint(saved.program));
    glBindTexture(GL_TEXTURE_2D, GLuint(saved.texture));
    glBindSampler(0, GLuint(saved.sampler));
    glActiveTexture(GLenum(saved.activeTexture));
    return true;
}

GL_DEVICE::SAMPLER_STATE GL_DEVICE::SamplerFor(const DWORD* s, const TEXTURE_OBJECT* texture)
{
    SAMPLER_STATE out;
    out.wrapS = GLint(Address(s[D3DTSS_ADDRESSU]));
    out.wrapT = GLint(Address(s[D3DTSS_ADDRESSV]));
    ColourOf(s[D3DTSS_BORDERCOLOR], out.border);
    bool magLinear = s[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
    bool minLinear = s[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    switch (texture && texture->levels > 1 ? s[D3DTSS_MIPFILTER] : D3DTEXF_NONE) {
    case D3DTEXF_NONE: out.minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
    case D3DTEXF_POINT: out.minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: out.minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    out.magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
    bool anisotropic = s[D3DTSS_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DTSS_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    out.anisotropy = anisotropic ? float(std::clamp<DWORD>(s[D3DTSS_MAXANISOTROPY], 1, 16)) : 1.0f;
    out.lodBias = BitsFloat(s[D3DTSS_MIPMAPLODBIAS]);
    out.minLod = float(s[D3DTSS_MAXMIPLEVEL]);
    return out;
}

// setSize: floats of the coordinate set the stage passes through (0 none).
void GL_DEVICE::ApplyStage(int stage, TEXTURE_OBJECT* texture, int setSize)
{
    const DWORD* s = state.stageStates[stage];
    STAGE_SHADOW& shadow = stageShadow[stage];

    // Sampler parameters: only those that differ from what the sampler holds.
    SAMPLER_STATE want = SamplerFor(s, texture);
    SAMPLER_STATE& have = shadow.sampler;
    GLuint sampler = samplers[stage];
    if (want.wrapS != have.wrapS) glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, want.wrapS);
    if (want.wrapT != have.wrapT) glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, want.wrapT);
    if (std::memcmp(want.border, have.border, sizeof want.border) != 0)
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, want.border);
    if (want.magFilter != have.magFilter) glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, want.magFilter);
    if (want.minFilter != have.minFilter) glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, want.minFilter);
    if (!SameBits(want.anisotropy, have.anisotropy))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, want.anisotropy);
    if (!SameBits(want.lodBias, have.lodBias)) glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, want.lodBias);
    if (!SameBits(want.minLod, have.minLod)) glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, want.minLod);
    have = want;

    bool selected = false;
    auto select = [&] {
        if (!selected) glActiveTexture(GL_TEXTURE0 + GLenum(stage));
        selected = true;
    };
    GLuint name = texture ? texture->name : 0;
    if (shadow.texture != name) {
        select();
        glBindTexture(GL_TEXTURE_2D, name);
        shadow.texture = name;
    }

    // Direct3D extends two pass-through coordinates to (u, v, 1, 0) and a
    // generated position to (x, y, z, 1); OpenGL extends both to four with
    // w = 1. So for pass-through pairs the translation row moves from 2 to 3.
    DWORD generation = s[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    D3DMATRIX m = {};
    DWORD flags = s[D3DTSS_TEXTURETRANSFORMFLAGS];
    DWORD count = flags & 0xFF;
    if (count == D3DTTFF_DISABLE) {
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    } else {
        m = state.texture[stage];
        if (!generation && setSize == 2) {
            for (int j = 0; j < 4; ++j) {
                m.m[3][j] = m.m[2][j];
                m.m[2][j] = 0.0f;
            }
        }
        if (flags & D3DTTFF_PROJECTED) {
            // The last counted component divides the others.
            for (int i = 0; i < 4; ++i) m.m[i][3] = m.m[i][count - 1 < 4 ? count - 1 : 3];
        } else {
            for (int i = 0; i < 4; ++i) m.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
    }
    if (!shadow.matrixKnown || std::memcmp(&m, &shadow.matrix, sizeof m) != 0) {
        select();
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(&m.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        shadow.matrix = m;
        shadow.matrixKnown = true;
    }
}

// The projection is looked at again only when it or the viewport changed.
void GL_DEVICE::ApplyTransforms(bool blended, bool projectionChanged)
{
    // Direct3D's pixel centres are at integer positions and a centre on a
    // top or left edge is filled; OpenGL's are half a pixel further on, and
    // with the upper-left origin its ties fall the other way in y. So the
    // picture moves right and down by half a pixel less two sub-pixel steps:
    // a centre never lies on an edge, and edges at whole and fractional
    // positions both fill Direct3D's pixels. (Clip y up is towards row 0.)
    constexpr float Offset = 0.5f - 1.0f / 128.0f;
    if (!projectionKnown || projectionChanged) {
        D3DMATRIX shift = {};
        shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
        shift._41 = 2.0f * Offset / float(state.viewport.Width);
        shift._42 = -2.0f * Offset / float(state.viewport.Height);
        D3DMATRIX projection = Multiply(state.projection, shift);
        if (!projectionKnown || std::memcmp(&projection, &projectionShadow, sizeof projection) != 0) {
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(&projection.m[0][0]);
            glMatrixMode(GL_MODELVIEW);
            projectionShadow = projection;
            projectionKnown = true;
        }
    }
    const D3DMATRIX modelView = blended ? state.view : Multiply(state.world[0], state.view);
    if (!modelViewKnown || std::memcmp(&modelView, &modelViewShadow, sizeof modelView) != 0) {
        glLoadMatrixf(&modelView.m[0][0]);
        modelViewShadow = modelView;
        modelViewKnown = true;
    }
}

GL_DEVICE::PROGRAM& GL_DEVICE::Program(const COMBINER& combiner, const VERTEX_PIPELINE& pipeline)
{
    std::vector<uint32_t> key = combiner.Key();
    std::vector<uint32_t> vertexKey = pipeline.Key();
    key.push_back(0xFFFFFFFFu); // between the two keys
    key.insert(key.end(), vertexKey.begin(), vertexKey.end());
    auto found = programs.find(key);
    if (found != programs.end()) return found->second;
    PROGRAM made;
    made.program = glCreateProgram();
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    std::string sources[2] = {pipeline.Source(), combiner.Source()};
    for (int i = 0; i < 2; ++i) {
        const char* text = sources[i].c_str();
        glShaderSource(shaders[i], 1, &text, nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(made.program, shaders[i]);
    }
    glBindAttribLocation(made.program, POINT_SIZE_ATTRIBUTE, "kxPointSize");
    glLinkProgram(made.program);
    GLint linked = GL_FALSE;
    glGetProgramiv(made.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        // A driver that refuses a generated shader draws nothing with it; the
        // log says why, once per shader pair.
        char log[1024] = "";
        glGetProgramInfoLog(made.program, sizeof log, nullptr, log);
        std::fprintf(stderr, "Graphics: a generated shader did not link: %s\n", log);
    }
    for (GLuint shader : shaders) glDeleteShader(shader);
    UseProgram(made.program);
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        std::string name = "s" + std::to_string(i);
        glUniform1i(glGetUniformLocation(made.program, name.c_str()), i);
    }
    for (int u = 0; u < UNIFORM_COUNT; ++u) made.locations[u] = glGetUniformLocation(made.program, Uniforms[u].name);
    return programs.emplace(key, std::move(made)).first->second;
}

void GL_DEVICE::UseProgram(GLuint program)
{
    if (program == currentProgram) return;
    glUseProgram(program);
    currentProgram = program;
}

void GL_DEVICE::ClientArray(GLenum array, int& shadow, bool on)
{
    if (shadow == int(on)) return;
    on ? glEnableClientState(array) : glDisableClientState(array);
    shadow = int(on);
}

void GL_DEVICE::Uniform(PROGRAM& program, UNIFORM which, const float* values)
{
    GLint location = program.locations[which];
    if (location < 0) return; // not read by this program
    const UNIFORM_SHAPE& shape = Uniforms[which];
    size_t floats = size_t(shape.components) * size_t(shape.count);
    std::vector<float>& sent = program.sent[which];
    if (sent.size() == floats && std::memcmp(sent.data(), values, floats * sizeof(float)) == 0) return;
    sent.assign(values, values + floats);
    switch (shape.components) {
    case 1: glUniform1fv(location, shape.count, values); break;
    case 2: glUniform2fv(location, shape.count, values); break;
    case 3: glUniform3fv(location, shape.count, values); break;
    default: glUniform4fv(location, shape.count, values); break;
    }
}

// The combiner: stages up to the first disabled one, alpha test, fog, specular.
COMBINER GL_DEVICE::BuildCombiner() const
{
    const DWORD* rs = state.renderStates;
    COMBINER combiner;
    int maxStages = int(std::min<DWORD>(caps.MaxSimultaneousTextures, D3D_MAX_TEXTURE_STAGES));
    for (int i = 0; i < maxStages && state.stageStates[i][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++i) {
        const DWORD* s = state.stageStates[i];
        DWORD* c = combiner.stages[i];
        c[0] = s[D3DTSS_COLOROP]; c[1] = s[D3DTSS_COLORARG1]; c[2] = s[D3DTSS_COLORARG2]; c[3] = s[D3DTSS_COLORARG0];
        c[4] = s[D3DTSS_ALPHAOP]; c[5] = s[D3DTSS_ALPHAARG1]; c[6] = s[D3DTSS_ALPHAARG2];
        combiner.alphaArg0[i] = s[D3DTSS_ALPHAARG0];
        combiner.resultArg[i] = s[D3DTSS_RESULTARG];
        combiner.hasTexture[i] = state.textures[i] != nullptr;
        combiner.projected[i] = (s[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
        combiner.stageCount = i + 1;
    }
    combiner.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
    // Table fog wins over vertex fog. It runs on eye depth, or on the
    // depth-buffer value under an affine projection (fourth column 0, 0, 0, 1).
    if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
        combiner.fogTableMode = rs[D3DRS_FOGTABLEMODE];
        const D3DMATRIX& p = state.projection;
        combiner.fogEyeDepth = !(p._14 == 0.0f && p._24 == 0.0f && p._34 == 0.0f && p._44 == 1.0f);
    } else if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE) {
        combiner.fogVertex = true;
    }
    combiner.specular = rs[D3DRS_SPECULARENABLE] != 0;
    return combiner;
}

VERTEX_PIPELINE GL_DEVICE::BuildVertexPipeline(const DRAW& draw, int stageCount) const
{
    const DWORD* rs = state.renderStates;
    VERTEX_PIPELINE pipeline;
    pipeline.lighting = rs[D3DRS_LIGHTING] != 0;
    if (pipeline.lighting) {
        for (int i = 0; i < DEVICE_STATE::LIGHT_COUNT; ++i)
            pipeline.lightTypes[i] = state.lightEnabled[i] ? DWORD(state.lights[i].Type) : 0;
        bool colourVertex = rs[D3DRS_COLORVERTEX] != 0;
        pipeline.diffuse = SourceOf(rs[D3DRS_DIFFUSEMATERIALSOURCE], draw.fvf, colourVertex);
        pipeline.ambient = SourceOf(rs[D3DRS_AMBIENTMATERIALSOURCE], draw.fvf, colourVertex);
        pipeline.specular = SourceOf(rs[D3DRS_SPECULARMATERIALSOURCE], draw.fvf, colourVertex);
        pipeline.emissive = SourceOf(rs[D3DRS_EMISSIVEMATERIALSOURCE], draw.fvf, colourVertex);
        pipeline.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    }
    pipeline.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    pipeline.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    pipeline.stageCount = stageCount;
    for (int i = 0; i < stageCount; ++i) {
        pipeline.generation[i] = state.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
        pipeline.transformed[i] = (state.stageStates[i][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE;
    }
    pipeline.points = draw.type == D3DPT_POINTLIST || rs[D3DRS_FILLMODE] == D3DFILL_POINT;
    pipeline.vertexPointSize = (draw.fvf & D3DFVF_PSIZE) != 0;
    pipeline.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE) pipeline.fogVertexMode = rs[D3DRS_FOGVERTEXMODE];
    pipeline.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    return pipeline;
}

// Textures and samplers of the active stages; the rest are unbound. Every
// upload goes through unit 0, so all are done before any unit is bound. The
// stages are looked at again only when their state or a texture changed.
void GL_DEVICE::BindTextures(int stageCount, bool stagesChanged)
{
    TEXTURE_OBJECT* textures[D3D_MAX_TEXTURE_STAGES];
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        textures[i] = i < stageCount ? state.textures[i] : nullptr;
        if (textures[i] && (!textures[i]->name || textures[i]->dirty.load(std::memory_order_acquire))) {
            UploadTexture(textures[i]);
            stagesChanged = true;
        }
    }
    if (!stagesChanged) return;
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        int set = int(state.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        ApplyStage(i, textures[i], set < layout.sets ? layout.setSizes[set] : 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

// The program of the same shaders as the last draw is not looked up again.
// True when the program changed.
bool GL_DEVICE::SelectProgram(const COMBINER& combiner, const VERTEX_PIPELINE& pipeline)
{
    PROGRAM* before = lastProgram;
    if (!lastProgram || !(combiner == lastCombiner) || !(pipeline == lastPipeline)) {
        lastProgram = &Program(combiner, pipeline);
        lastCombiner = combiner;
        lastPipeline = pipeline;
    }
    UseProgram(lastProgram->program);
    return lastProgram != before;
}

void GL_DEVICE::SetUniforms(PROGRAM& program, const VERTEX_PIPELINE& pipeline)
{
    const DWORD* rs = state.renderStates;
    float values[4];
    ColourOf(rs[D3DRS_TEXTUREFACTOR], values);
    Uniform(program, U_TFACTOR, values);
    ColourOf(rs[D3DRS_FOGCOLOR], values);
    Uniform(program, U_FOG_COLOUR, values);
    float fog[3] = {BitsFloat(rs[D3DRS_FOGSTART]), BitsFloat(rs[D3DRS_FOGEND]), BitsFloat(rs[D3DRS_FOGDENSITY])};
    Uniform(program, U_FOG_PARAMS, fog);
    float alphaRef = float(rs[D3DRS_ALPHAREF] & 0xFF);
    Uniform(program, U_ALPHA_REF, &alphaRef);

    float bumpMatrix[D3D_MAX_TEXTURE_STAGES][4], bumpLuminance[D3D_MAX_TEXTURE_STAGES][2];
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        const DWORD* s = state.stageStates[i];
        bumpMatrix[i][0] = BitsFloat(s[D3DTSS_BUMPENVMAT00]);
        bumpMatrix[i][1] = BitsFloat(s[D3DTSS_BUMPENVMAT01]);
        bumpMatrix[i][2] = BitsFloat(s[D3DTSS_BUMPENVMAT10]);
        bumpMatrix[i][3] = BitsFloat(s[D3DTSS_BUMPENVMAT11]);
        bumpLuminance[i][0] = BitsFloat(s[D3DTSS_BUMPENVLSCALE]);
        bumpLuminance[i][1] = BitsFloat(s[D3DTSS_BUMPENVLOFFSET]);
    }
    Uniform(program, U_BUMP_MATRIX, &bumpMatrix[0][0]);
    Uniform(program, U_BUMP_LUMINANCE, &bumpLuminance[0][0]);

    float pointSize[4] = {BitsFloat(rs[D3DRS_POINTSIZE]), BitsFloat(rs[D3DRS_POINTSIZE_MIN]),
                          std::min(BitsFloat(rs[D3DRS_POINTSIZE_MAX]), caps.MaxPointSize),
                          float(state.viewport.Height)};
    Uniform(program, U_POINT_SIZE, pointSize);
    float pointScale[3] = {BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]),
                           BitsFloat(rs[D3DRS_POINTSCALE_C])};
    Uniform(program, U_POINT_SCALE, pointScale);
    if (pipeline.lighting) SetLightUniforms(program);
}

// Lights go to the shader in camera space (through the view alone), with
// the cosines of the half cone angles.
void GL_DEVICE::SetLightUniforms(PROGRAM& program)
{
    float position[8][3] = {}, direction[8][3] = {}, diffuse[8][4] = {}, specular[8][4] = {}, ambient[8][4] = {};
    float attenuation[8][4] = {}, spot[8][3] = {};
    for (int i = 0; i < DEVICE_STATE::LIGHT_COUNT; ++i) {
        if (!state.lightEnabled[i]) continue;
        const D3DLIGHT8& l = state.lights[i];
        Transform(l.Position, 1.0f, state.view, position[i]);
        Transform(l.Direction, 0.0f, state.view, direction[i]);
        std::memcpy(diffuse[i], &l.Diffuse, sizeof diffuse[i]);
        std::memcpy(specular[i], &l.Specular, sizeof specular[i]);
        std::memcpy(ambient[i], &l.Ambient, sizeof ambient[i]);
        attenuation[i][0] = l.Attenuation0;
        attenuation[i][1] = l.Attenuation1;
        attenuation[i][2] = l.Attenuation2;
        attenuation[i][3] = l.Range;
        spot[i][0] = std::cos(l.Theta * 0.5f);
        spot[i][1] = std::cos(l.Phi * 0.5f);
        spot[i][2] = l.Falloff;
    }
    Uniform(program, U_LIGHT_POSITION, &position[0][0]);
    Uniform(program, U_LIGHT_DIRECTION, &direction[0][0]);
    Uniform(program, U_LIGHT_DIFFUSE, &diffuse[0][0]);
    Uniform(program, U_LIGHT_SPECULAR, &specular[0][0]);
    Uniform(program, U_LIGHT_AMBIENT, &ambient[0][0]);
    Uniform(program, U_LIGHT_ATTENUATION, &attenuation[0][0]);
    Uniform(program, U_LIGHT_SPOT, &spot[0][0]);
    const D3DMATERIAL8& m = state.material;
    Uniform(program, U_MATERIAL_DIFFUSE, &m.Diffuse.r);
    Uniform(program, U_MATERIAL_AMBIENT, &m.Ambient.r);
    Uniform(program, U_MATERIAL_SPECULAR, &m.Specular.r);
    Uniform(program, U_MATERIAL_EMISSIVE, &m.Emissive.r);
    Uniform(program, U_MATERIAL_POWER, &m.Power);
    float global[4];
    ColourOf(state.renderStates[D3DRS_AMBIENT], global);
    Uniform(program, U_GLOBAL_AMBIENT, global);
}

bool GL_DEVICE::Blended() const
{
    return layout.weights != 0 && state.renderStates[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE;
}

void GL_DEVICE::BindArrayBuffer(GLuint name)
{
    if (boundArrayBuffer == name) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    boundArrayBuffer = name;
}

void GL_DEVICE::BindElementBuffer(GLuint name)
{
    if (boundElementBuffer == name) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    boundElementBuffer = name;
}

// The copy takes what was written since it was last drawn from: the whole
// buffer anew (its old storage stays with draws already made), or the
// range written.
void GL_DEVICE::UploadBuffer(BUFFER_COPY& copy, const BUFFER_BYTES& data, GLenum target)
{
    const bool created = copy.name != 0;
    UINT low = 0, high = 0;
    if (!copy.Take(&low, &high) && created) return;
    if (!created) glGenBuffers(1, &copy.name);
    if (target == GL_ARRAY_BUFFER) BindArrayBuffer(copy.name);
    else BindElementBuffer(copy.name);
    const UINT size = data.size();
    high = std::min(high, size);
    if (!created || (low == 0 && high == size)) glBufferData(target, GLsizeiptr(size), data.data(), GL_STATIC_DRAW);
    else if (low < high) glBufferSubData(target, GLintptr(low), GLsizeiptr(high - low), data.data() + low);
}

// Room for size bytes in the stream at a multiple of alignment, mapped for
// writing (the stream's buffer stays bound to GL_ARRAY_BUFFER); its offset
// in *offset. Writes only ever go past what earlier draws read, so they need
// not wait for them. The stream has two buffers: when one is full the other
// takes over, once the draws that read it last have finished (long since,
// as a rule: a fence marks them). Where the driver keeps buffers mapped
// while they are drawn from, both stay mapped for good and a draw only
// copies; elsewhere each draw maps its range. Null when the driver cannot
// map it; StreamUnmap ends the writing.
uint8_t* GL_DEVICE::StreamMap(size_t size, size_t alignment, size_t* offset)
{
    constexpr size_t StreamBytes = size_t(4) << 20;
    size_t at = (streamPosition + alignment - 1) / alignment * alignment;
    if (streamCapacity == 0 || at + size > streamCapacity) {
        FlushBatch(); // its draws read the buffer the fence is to cover
        if (streamCapacity) {
            if (streamFences[streamCurrent]) glDeleteSync(streamFences[streamCurrent]);
            streamFences[streamCurrent] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            streamCurrent ^= 1;
            if (GLsync fence = streamFences[streamCurrent]) {
                glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
                glDeleteSync(fence);
                streamFences[streamCurrent] = nullptr;
            }
        }
        if (size > streamCapacity) {
            // Both buffers are made anew to take the largest draw twice; the
            // old ones live on for the draws already made.
            streamCapacity = std::max(StreamBytes, size * 2);
            if (streamBuffers[0]) {
                for (int i = 0; i < 2; ++i)
                    if (streamMapped[i]) {
                        BindArrayBuffer(streamBuffers[i]);
                        glUnmapBuffer(GL_ARRAY_BUFFER);
                    }
                glDeleteBuffers(2, streamBuffers);
                arraysKnown = false;
                boundArrayBuffer = boundElementBuffer = ~0u;
            }
            glGenBuffers(2, streamBuffers);
            if (persistentStreams < 0) persistentStreams = SDL_GL_ExtensionSupported("GL_ARB_buffer_storage") ? 1 : 0;
            constexpr GLbitfield Persistent = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
            for (int i = 0; i < 2; ++i) {
                BindArrayBuffer(streamBuffers[i]);
                streamMapped[i] = nullptr;
                if (persistentStreams) {
                    glBufferStorage(GL_ARRAY_BUFFER, GLsizeiptr(streamCapacity), nullptr, Persistent);
                    streamMapped[i] =
                        static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(streamCapacity), Persistent));
                } else {
                    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(streamCapacity), nullptr, GL_STREAM_DRAW);
                }
            }
        }
        at = 0;
    }
    BindArrayBuffer(streamBuffers[streamCurrent]);
    uint8_t* mapped = streamMapped[streamCurrent];
    if (mapped) {
        mapped += at;
    } else {
        mapped = static_cast<uint8_t*>(
            glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(size),
                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
        if (!mapped) return nullptr;
    }
    streamPosition = at + size;
    *offset = at;
    return mapped;
}

// Whether StreamMap would put size bytes after what the stream holds,
// without turning to its other buffer.
bool GL_DEVICE::StreamHolds(size_t size, size_t alignment) const
{
    const size_t at = (streamPosition + alignment - 1) / alignment * alignment;
    return streamCapacity != 0 && at + size <= streamCapacity;
}

void GL_DEVICE::StreamUnmap()
{
    if (streamMapped[streamCurrent]) return;
    BindArrayBuffer(streamBuffers[streamCurrent]);
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

// Puts a draw's vertices (and indices from memory) where the arrays read
// them: a vertex buffer's copy, or the stream. Vertex blending, when asked
// for, happens here on the CPU: positions and normals go to world space
// (the world matrix then drops out of the model-view). *first is the vertex
// that index 0 names; *indexOffset where the indices start in the element
// buffer. False when the stream cannot be written.
bool GL_DEVICE::PlaceVertices(const DRAW& draw, bool blended, VERTEX_ARRAYS* out, GLint* first, size_t* indexOffset)
{
    VERTEX_ARRAYS arrays;
    arrays.fvf = draw.fvf;
    arrays.stride = GLsizei(draw.stride);
    arrays.positionStride = arrays.normalStride = arrays.stride;
    arrays.normals = layout.normal;
    const size_t indexBytes = draw.indices && !draw.indexBuffer
                                  ? size_t(VerticesForPrimitives(draw.type, draw.primitiveCount)) * 2 : 0;
    if (!blended && draw.vertexBuffer && (!draw.indices || draw.indexBuffer)) {
        UploadBuffer(draw.vertexBuffer->copy, draw.vertexBuffer->data, GL_ARRAY_BUFFER);
        arrays.buffer = draw.vertexBuffer->copy.name;
        *first = GLint(draw.firstVertex);
        if (draw.indexBuffer) {
            UploadBuffer(draw.indexBuffer->copy, draw.indexBuffer->data, GL_ELEMENT_ARRAY_BUFFER);
            BindElementBuffer(draw.indexBuffer->copy.name);
            *indexOffset = size_t(draw.firstIndex) * 2;
        }
        *out = arrays;
        return true;
    }
    const size_t vertexBytes = size_t(draw.vertexCount) * draw.stride;
    const size_t blendBytes = blended ? size_t(draw.vertexCount) * 24 : 0;
    size_t at = 0;
    uint8_t* mapped = StreamMap(vertexBytes + blendBytes + indexBytes, draw.stride, &at);
    if (!mapped) return false;
    std::memcpy(mapped, draw.vertices, vertexBytes);
    if (blended) {
        uint8_t* blend = mapped + vertexBytes;
        DWORD matricesWanted = state.renderStates[D3DRS_VERTEXBLEND];
        bool hasNormals = (draw.fvf & D3DFVF_NORMAL) != 0;
        int matrices = int(std::min<DWORD>(matricesWanted, DWORD(layout.weights))) + 1;
        for (UINT v = 0; v < draw.vertexCount; ++v) {
            const float* p = reinterpret_cast<const float*>(draw.vertices + size_t(v) * draw.stride);
            const float* n = reinterpret_cast<const float*>(draw.vertices + size_t(v) * draw.stride + layout.normal);
            float last = 1.0f; // the last matrix takes what the given weights leave
            float result[6] = {};
            for (int k = 0; k < matrices; ++k) {
                float w = k < matrices - 1 ? p[3 + k] : last;
                if (k < matrices - 1) last -= w;
                const D3DMATRIX& m = state.world[k];
                for (int j = 0; j < 3; ++j) {
                    result[j] += w * (p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j]);
                    if (hasNormals) result[3 + j] += w * (n[0] * m.m[0][j] + n[1] * m.m[1][j] + n[2] * m.m[2][j]);
                }
            }
            std::memcpy(blend + size_t(v) * 24, result, sizeof result);
        }
        // Every array at its own place: blended draws share no pointers.
        arrays.base = at;
        arrays.positions = vertexBytes;
        arrays.normals = vertexBytes + 12;
        arrays.positionStride = arrays.normalStride = 24;
        *first = 0;
    } else {
        *first = GLint(at / draw.stride);
    }
    arrays.buffer = streamBuffers[streamCurrent];
    if (draw.indices) {
        if (draw.indexBuffer) {
            UploadBuffer(draw.indexBuffer->copy, draw.indexBuffer->data, GL_ELEMENT_ARRAY_BUFFER);
            BindElementBuffer(draw.indexBuffer->copy.name);
            *indexOffset = size_t(draw.firstIndex) * 2;
        } else {
            std::memcpy(mapped + vertexBytes + blendBytes, draw.indices, indexBytes);
            *indexOffset = at + vertexBytes + blendBytes;
            BindElementBuffer(streamBuffers[streamCurrent]);
        }
    }
    StreamUnmap();
    *out = arrays;
    return true;
}

// The pointers are set only when the buffer, the layout or the stages'
// coordinate sets changed; the switches and the constants of absent arrays
// only when they differ. A constant is set again whenever its array was on,
// since drawing from it may leave the current value anywhere.
void GL_DEVICE::SetArrays(const VERTEX_ARRAYS& wanted, int stageCount)
{
    if (arraysKnown && wanted == arrays) return;
    const DWORD fvf = wanted.fvf;
    const GLsizei stride = wanted.stride;
    auto at = [&](size_t offset) { return reinterpret_cast<const void*>(wanted.base + offset); };
    BindArrayBuffer(wanted.buffer);
    ClientArray(GL_VERTEX_ARRAY, vertexArray, true);
    glVertexPointer(3, GL_FLOAT, wanted.positionStride, at(wanted.positions));
    bool hasNormals = (fvf & D3DFVF_NORMAL) != 0;
    if (!hasNormals && normalArray != 0) glNormal3f(0.0f, 0.0f, 0.0f);
    ClientArray(GL_NORMAL_ARRAY, normalArray, hasNormals);
    if (hasNormals) glNormalPointer(GL_FLOAT, wanted.normalStride, at(wanted.normals));
    // Without a diffuse colour a vertex is white, without a specular one black.
    bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    if (!hasDiffuse && colourArray != 0) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ClientArray(GL_COLOR_ARRAY, colourArray, hasDiffuse);
    if (hasDiffuse) glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.diffuse));
    bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    if (!hasSpecular && specularArray != 0) glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    ClientArray(GL_SECONDARY_COLOR_ARRAY, specularArray, hasSpecular);
    if (hasSpecular) glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.specular));
    bool hasSize = (fvf & D3DFVF_PSIZE) != 0;
    if (pointSizeArray != int(hasSize)) {
        hasSize ? glEnableVertexAttribArray(POINT_SIZE_ATTRIBUTE) : glDisableVertexAttribArray(POINT_SIZE_ATTRIBUTE);
        pointSizeArray = int(hasSize);
    }
    if (hasSize) glVertexAttribPointer(POINT_SIZE_ATTRIBUTE, 1, GL_FLOAT, GL_FALSE, stride, at(layout.pointSize));
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        int set = int(state.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        bool on = i < stageCount && set < layout.sets;
        int& shadow = stageShadow[i].coordArray;
        if (!on && shadow == 0) continue;
        glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
        if (!on) glMultiTexCoord4f(GL_TEXTURE0 + GLenum(i), 0.0f, 0.0f, 0.0f, 1.0f);
        ClientArray(GL_TEXTURE_COORD_ARRAY, shadow, on);
        if (on) glTexCoordPointer(layout.setSizes[set], GL_FLOAT, stride, at(layout.setOffsets[set]));
    }
    glClientActiveTexture(GL_TEXTURE0);
    arrays = wanted;
    arraysKnown = true;
}

// A draw joins the gathered ones when it is like the last of them with
// nothing changed since: its vertices only go to the stream.
bool GL_DEVICE::JoinBatch(const DRAW& draw, uint32_t changed)
{
    if (batch.counts.empty() || changed != 0 || draw.vertexBuffer || draw.indices || draw.fvf != layoutFvf ||
        Primitive(draw.type) != batch.mode || GLsizei(draw.stride) != arrays.stride ||
        arrays.buffer != streamBuffers[streamCurrent] || arrays.base != 0 || Blended() ||
        forgottenWaiting.load(std::memory_order_acquire))
        return false;
    for (int i = 0; i < lastCombiner.stageCount; ++i)
        if (state.textures[i] && state.textures[i]->dirty.load(std::memory_order_acquire)) return false;
    const size_t bytes = size_t(draw.vertexCount) * draw.stride;
    if (!StreamHolds(bytes, draw.stride)) return false;
    size_t at = 0;
    uint8_t* mapped = StreamMap(bytes, draw.stride, &at);
    if (!mapped) return false;
    std::memcpy(mapped, draw.vertices, bytes);
    StreamUnmap();
    const GLint first = GLint(at / draw.stride);
    const GLsizei count = GLsizei(VerticesForPrimitives(draw.type, draw.primitiveCount));
    if (batch.list && batch.firsts.back() + batch.counts.back() == first) {
        batch.counts.back() += count;
    } else {
        batch.firsts.push_back(first);
        batch.counts.push_back(count);
    }
    return true;
}

void GL_DEVICE::FlushBatch()
{
    if (batch.counts.empty()) return;
    if (batch.counts.size() == 1)
        glDrawArrays(batch.mode, batch.firsts[0], batch.counts[0]);
    else
        glMultiDrawArrays(batch.mode, batch.firsts.data(), batch.counts.data(), GLsizei(batch.counts.size()));
    batch.firsts.clear();
    batch.counts.clear();
}

// A draw redoes only what the state changes since the last one touch: the
// shaders when the states they are generated from changed, the uniforms
// when their values may have, the stages, the matrices and the array
// pointers likewise.
HRESULT GL_DEVICE::OnDraw(const DRAW& draw)
{
    MakeCurrent();
    ApplyPendingStates();
    uint32_t changed = Changes();
    if (JoinBatch(draw, changed)) {
        changes = 0;
        return D3D_OK;
    }
    FlushBatch();
    FlushForgotten();
    if (state.renderTarget == backBuffer) pictureIsOneColour = false;
    constexpr uint32_t ChangeLayout = 1u << 31; // the vertex format
    if (!layoutKnown || draw.fvf != layoutFvf) {
        if (!DecodeVertexLayout(draw.fvf, &layout)) {
            layoutKnown = false;
            return D3DERR_INVALIDCALL;
        }
        layoutFvf = draw.fvf;
        layoutKnown = true;
        changed |= ChangeLayout;
    }
    if ((draw.type == D3DPT_POINTLIST) != lastPoints) {
        lastPoints = draw.type == D3DPT_POINTLIST;
        changed |= ChangeLayout; // the shader gives points their size
    }
    if (changes & CHANGE_RENDER_STATE) std::memcpy(drawnRenderStates, state.renderStates, sizeof drawnRenderStates);
    if (changes & CHANGE_STAGE_STATE) std::memcpy(drawnStageStates, state.stageStates, sizeof drawnStageStates);
    if (changes & CHANGE_MATERIAL) drawnMaterial = state.material;
    if (changes & CHANGE_LIGHT) {
        std::memcpy(drawnLights, state.lights, sizeof drawnLights);
        std::memcpy(drawnLightEnabled, state.lightEnabled, sizeof drawnLightEnabled);
    }
    drawnKnown = true;
    changes = 0;

    bool switched = false;
    if (changed & (CHANGE_RENDER_STATE | CHANGE_STAGE_STATE | CHANGE_TEXTURE | CHANGE_LIGHT | CHANGE_PROJECTION |
                   ChangeLayout)) {
        const COMBINER combiner = BuildCombiner();
        switched = SelectProgram(combiner, BuildVertexPipeline(draw, combiner.stageCount));
    }
    const int stageCount = lastCombiner.stageCount;
    BindTextures(stageCount, (changed & (CHANGE_STAGE_STATE | CHANGE_TEXTURE | CHANGE_TEXTURE_TRANSFORM |
                                         ChangeLayout)) != 0);
    if (switched || (changed & (CHANGE_RENDER_STATE | CHANGE_STAGE_STATE | CHANGE_LIGHT | CHANGE_MATERIAL |
                                CHANGE_VIEW | CHANGE_VIEWPORT)))
        SetUniforms(*lastProgram, lastPipeline);
    const bool blended = Blended();
    if (!transformsKnown || blended != lastBlended ||
        (changed & (CHANGE_WORLD | CHANGE_VIEW | CHANGE_PROJECTION | CHANGE_VIEWPORT))) {
        ApplyTransforms(blended, (changed & (CHANGE_PROJECTION | CHANGE_VIEWPORT)) != 0);
        transformsKnown = true;
        lastBlended = blended;
    }
    VERTEX_ARRAYS wanted;
    GLint first = 0;
    size_t indexOffset = 0;
    if (!PlaceVertices(draw, blended, &wanted, &first, &indexOffset)) return D3DERR_INVALIDCALL;
    if (changed & (CHANGE_STAGE_STATE | ChangeLayout)) arraysKnown = false;
    SetArrays(wanted, stageCount);
    const GLsizei count = GLsizei(VerticesForPrimitives(draw.type, draw.primitiveCount));
    if (draw.indices) {
        // The range spares the driver vertices of a shared buffer that the
        // draw does not use.
        glDrawRangeElementsBaseVertex(Primitive(draw.type), draw.lowIndex, draw.highIndex, count, GL_UNSIGNED_SHORT,
                                      reinterpret_cast<const void*>(indexOffset), first);
    } else if (draw.vertexBuffer || blended) {
        glDrawArrays(Primitive(draw.type), first, count);
    } else {
        // From the stream: the first of a batch, issued when the next draw
        // differs or OpenGL's state is to change.
        batch.mode = Primitive(draw.type);
        batch.list = draw.type == D3DPT_POINTLIST || draw.type == D3DPT_LINELIST || draw.type == D3DPT_TRIANGLELIST;
        batch.firsts.push_back(first);
        batch.counts.push_back(count);
    }
    return D3D_OK;
}

} // namespace

IDirect3DDevice8* CreateGLDevice(SDL_Window* window, bool ownWindow, SDL_GLContext context, const D3DCAPS8& caps,
                                 const D3DPRESENT_PARAMETERS& parameters, const D3DDISPLAYMODE& mode)
{
    return new GL_DEVICE(window, ownWindow, context, caps, parameters, mode);
}

} // namespace platform::graphics
