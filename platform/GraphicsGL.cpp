// The OpenGL back end of the graphics facet.
//
// How the Direct3D conventions are kept:
// - Everything is drawn into an off-screen back buffer whose first memory row
//   is the top of the picture; glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE)
//   makes clip space match (y up in clip space lands at row 0, z in 0..w) and
//   Present flips the picture onto the window. Viewports, scissors, texture
//   rows and read-backs therefore all count from the top, as Direct3D does.
// - Matrices are row-major for row vectors; that memory is exactly what
//   glLoadMatrixf expects for column vectors, so they load unchanged.
// - Direct3D samples pixel centres at integer coordinates, OpenGL at +0.5:
//   the projection is followed by a shift of just under half a pixel.
// - Render states are applied to OpenGL the moment they are set, and all of
//   them are applied at creation and after Reset, so the state the caller
//   believes in is the state OpenGL holds.
// - Texture-stage states drive sampler objects and a generated fragment
//   shader (GraphicsGLCombiner); vertex processing is fixed-function, with
//   vertex blending done here on the CPU.
// - OpenGL calls happen on the thread that made the device; resources filled
//   on another thread are uploaded when they are first drawn.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "platform/GraphicsDevice.h"
#include "platform/GraphicsGLCombiner.h"
#include "platform/GraphicsNull.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <map>
#include <thread>

namespace platform {
extern NULL_GRAPHICS_SCRIPT* NullGraphicsScript;
}

namespace platform::graphics {
namespace {

float AsFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void ColourOf(D3DCOLOR colour, float out[4])
{
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
    out[3] = float(colour >> 24) / 255.0f;
}

// A scaled size may well be below one pixel before its scaling; OpenGL
// takes any size above zero and draws at least one pixel.
float PointSize(float size)
{
    return size > 0.0f ? size : 1e-6f;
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

GLenum Comparison(DWORD func)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func <= 8 ? table[func] : GL_ALWAYS;
}

GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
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

struct GL_FORMAT {
    GLenum internal, format, type;
};

bool TextureFormat(D3DFORMAT format, GL_FORMAT* out)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_X8R8G8B8: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case D3DFMT_R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_R5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case D3DFMT_X1R5G5B5: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A1R5G5B5: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case D3DFMT_A4R4G4B4: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case D3DFMT_A8: *out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_L8: *out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case D3DFMT_V8U8: *out = {GL_RG8_SNORM, GL_RG, GL_BYTE}; return true;
    case D3DFMT_DXT1: *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}; return true;
    default: return false;
    }
}

GLenum DepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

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
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
        // Sprite texture rows run downwards in memory rows, as the picture's do.
        glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGenSamplers(D3D_MAX_TEXTURE_STAGES, samplers);
        for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) glBindSampler(GLuint(i), samplers[i]);
        glGenFramebuffers(1, &backFramebuffer);
        glGenFramebuffers(1, &textureFramebuffer);
        glGenRenderbuffers(1, &backColour);
        ResetState();
        OnReset();
    }

    HRESULT OnReset() override
    {
        MakeCurrent();
        ForgetShadows();
        if (!ownWindow) SDL_SetWindowFullscreen(window, parameters.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        glBindRenderbuffer(GL_RENDERBUFFER, backColour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(parameters.BackBufferWidth),
                              GLsizei(parameters.BackBufferHeight));
        if (autoDepthStencil) MakeDepthStencil(autoDepthStencil);
        glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour);
        boundFramebuffer = 0;
        OnRenderTarget();
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return D3DERR_NOTAVAILABLE;
        for (int i = 0; i < D3D_RENDER_STATE_COUNT; ++i) ApplyRenderState(D3DRENDERSTATETYPE(i));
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

    HRESULT ReadPixels(SURFACE_OBJECT* surface, std::vector<uint8_t>& out) override
    {
        if (!OnDrawingThread()) return D3DERR_INVALIDCALL;
        if (surface->kind != SURFACE_KIND::BACK_BUFFER) return DEVICE_BASE::ReadPixels(surface, out);
        MakeCurrent();
        UINT width = surface->desc.Width, height = surface->desc.Height;
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bgra.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFramebuffer);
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
        FlushForgotten();
        for (auto& entry : programs) glDeleteProgram(entry.second.program);
        glDeleteSamplers(D3D_MAX_TEXTURE_STAGES, samplers);
        glDeleteFramebuffers(1, &backFramebuffer);
        glDeleteFramebuffers(1, &textureFramebuffer);
        glDeleteRenderbuffers(1, &backColour);
        state.renderTarget = state.depthStencil = nullptr;
        if (backBuffer) backBuffer->Release();
        if (autoDepthStencil) autoDepthStencil->Release();
        backBuffer = autoDepthStencil = nullptr;
        FlushForgotten();
        SDL_GL_DeleteContext(context);
        if (ownWindow) SDL_DestroyWindow(window);
    }

    void OnRenderState(D3DRENDERSTATETYPE which, DWORD value) override
    {
        (void)value;
        MakeCurrent();
        ApplyRenderState(which);
    }

    void OnRenderTarget() override
    {
        MakeCurrent();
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
    }

    void OnViewport() override
    {
        MakeCurrent();
        const D3DVIEWPORT8& v = state.viewport;
        glViewport(GLint(v.X), GLint(v.Y), GLsizei(v.Width), GLsizei(v.Height));
        glDepthRange(v.MinZ, v.MaxZ);
        ApplyRenderState(D3DRS_POINTSCALEENABLE); // scaled by the viewport height
    }

    HRESULT OnClear(DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override
    {
        MakeCurrent();
        const D3DVIEWPORT8& v = state.viewport;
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
        FlushForgotten();
        if (!ownWindow) {
            int width = 0, height = 0;
            SDL_GL_GetDrawableSize(window, &width, &height);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, GLint(parameters.BackBufferWidth), GLint(parameters.BackBufferHeight),
                              0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            SDL_GL_SwapWindow(window);
            glBindFramebuffer(GL_FRAMEBUFFER, boundFramebuffer);
        }
        return D3D_OK;
    }

    HRESULT OnDraw(const DRAW& draw) override;

private:
    struct PROGRAM {
        GLuint program = 0;
        GLint tfactor = -1, fogColour = -1, fogParams = -1, alphaRef = -1;
        // What the uniforms hold (NaN: not yet given).
        float tfactorValue[4] = {NAN, NAN, NAN, NAN}, fogColourValue[4] = {NAN, NAN, NAN, NAN};
        float fogParamsValue[3] = {NAN, NAN, NAN}, alphaRefValue = NAN;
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
        DWORD generation = ~0u;    // texture-coordinate generation; ~0: unknown
        bool matrixKnown = false;
        D3DMATRIX matrix = {};     // the unit's texture matrix
        int coordArray = -1;       // -1 unknown, 0 off with its constant given, 1 on
    };
    struct LIGHTING {
        D3DMATRIX view;
        D3DLIGHT8 lights[DEVICE_STATE::LIGHT_COUNT];
        DWORD enabled[DEVICE_STATE::LIGHT_COUNT];
        D3DMATERIAL8 material;
        DWORD specular;
    };

    bool OnDrawingThread() const { return std::this_thread::get_id() == thread; }

    void MakeCurrent()
    {
        if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    }

    // Back-end objects are deleted on the drawing thread only.
    void Forget(GLuint texture, GLuint framebuffer, GLuint renderbuffer)
    {
        std::lock_guard<std::mutex> hold(forgottenLock);
        if (texture) forgottenTextures.push_back(texture);
        if (framebuffer) forgottenFramebuffers.push_back(framebuffer);
        if (renderbuffer) forgottenRenderbuffers.push_back(renderbuffer);
        if (OnDrawingThread()) FlushForgottenLocked();
    }

    void FlushForgotten()
    {
        std::lock_guard<std::mutex> hold(forgottenLock);
        FlushForgottenLocked();
    }

    void FlushForgottenLocked()
    {
        MakeCurrent();
        if (!forgottenTextures.empty()) glDeleteTextures(GLsizei(forgottenTextures.size()), forgottenTextures.data());
        // A deleted texture leaves its units, and its name may come back.
        for (GLuint name : forgottenTextures)
            for (STAGE_SHADOW& stage : stageShadow)
                if (stage.texture == name) stage.texture = ~0u;
        if (!forgottenFramebuffers.empty())
            glDeleteFramebuffers(GLsizei(forgottenFramebuffers.size()), forgottenFramebuffers.data());
        if (!forgottenRenderbuffers.empty())
            glDeleteRenderbuffers(GLsizei(forgottenRenderbuffers.size()), forgottenRenderbuffers.data());
        forgottenTextures.clear();
        forgottenFramebuffers.clear();
        forgottenRenderbuffers.clear();
    }

    void MakeDepthStencil(SURFACE_OBJECT* surface)
    {
        if (surface->name) return;
        glGenRenderbuffers(1, &surface->name);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->name);
        glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(surface->desc.Format), GLsizei(surface->desc.Width),
                              GLsizei(surface->desc.Height));
    }

    void UploadTexture(TEXTURE_OBJECT* texture)
    {
        bool created = texture->name != 0;
        if (created && !texture->dirty.load(std::memory_order_acquire)) return;
        if (!created) glGenTextures(1, &texture->name);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture->name);
        if (texture->usage & D3DUSAGE_RENDERTARGET) {
            if (!created)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture->width), GLsizei(texture->height), 0, GL_BGRA,
                             GL_UNSIGNED_BYTE, nullptr);
        } else {
            texture->dirty.exchange(false, std::memory_order_acquire); // pairs with UnlockRect's release
            GL_FORMAT f;
            TextureFormat(texture->format, &f);
            for (UINT level = 0; level < texture->levels; ++level) {
                GLsizei w = GLsizei(std::max(texture->width >> level, 1u));
                GLsizei h = GLsizei(std::max(texture->height >> level, 1u));
                const std::vector<uint8_t>& pixels = texture->data[level];
                if (texture->format == D3DFMT_DXT1)
                    glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), f.internal, w, h, 0, GLsizei(pixels.size()),
                                           pixels.data());
                else
                    glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(f.internal), w, h, 0, f.format, f.type,
                                 pixels.data());
            }
        }
        // A texture with fewer levels than a full chain must not sample the
        // missing ones (they would read as black).
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture->levels) - 1);
        stageShadow[0].texture = ~0u;
    }

    void ForgetShadows()
    {
        for (STAGE_SHADOW& stage : stageShadow) stage = STAGE_SHADOW();
        projectionKnown = modelViewKnown = lightingKnown = false;
        vertexArray = normalArray = colourArray = specularArray = -1;
        colourMaterial = ~0u;
        currentProgram = ~0u;
        lastProgram = nullptr;
    }

    void ApplyRenderState(D3DRENDERSTATETYPE which);
    static SAMPLER_STATE SamplerFor(const DWORD* stageStates, const TEXTURE_OBJECT* texture);
    void ApplyStage(int stage, TEXTURE_OBJECT* texture);
    void ApplyTransformsAndLights(bool blended);
    void ApplyLights(const LIGHTING& lighting);
    PROGRAM& Program(const COMBINER& combiner);
    void UseProgram(GLuint program);
    void ClientArray(GLenum array, int& shadow, bool on);

    SDL_Window* window;
    bool ownWindow;
    SDL_GLContext context;
    std::thread::id thread;
    GLuint samplers[D3D_MAX_TEXTURE_STAGES] = {};
    STAGE_SHADOW stageShadow[D3D_MAX_TEXTURE_STAGES];
    bool projectionKnown = false, modelViewKnown = false, lightingKnown = false;
    D3DMATRIX projectionShadow = {}, modelViewShadow = {};
    LIGHTING lightingShadow = {};
    int vertexArray = -1, normalArray = -1, colourArray = -1, specularArray = -1;
    GLenum colourMaterial = ~0u; // 0: off
    GLuint currentProgram = ~0u;
    COMBINER lastCombiner;
    PROGRAM* lastProgram = nullptr; // of lastCombiner; map nodes stay put
    GLuint backFramebuffer = 0, textureFramebuffer = 0, backColour = 0, boundFramebuffer = 0;
    std::map<std::vector<uint32_t>, PROGRAM> programs;
    std::mutex forgottenLock;
    std::vector<GLuint> forgottenTextures, forgottenFramebuffers, forgottenRenderbuffers;
    std::vector<float> blendScratch;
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
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        break;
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
    case D3DRS_LIGHTING: enable(GL_LIGHTING, rs[D3DRS_LIGHTING] != 0); break;
    case D3DRS_NORMALIZENORMALS: enable(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0); break;
    case D3DRS_LOCALVIEWER: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? 1 : 0); break;
    case D3DRS_AMBIENT: {
        float c[4];
        ColourOf(rs[D3DRS_AMBIENT], c);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
        break;
    }
    case D3DRS_POINTSIZE: glPointSize(PointSize(AsFloat(rs[D3DRS_POINTSIZE]))); break;
    case D3DRS_POINTSIZE_MIN: glPointParameterf(GL_POINT_SIZE_MIN, AsFloat(rs[D3DRS_POINTSIZE_MIN])); break;
    case D3DRS_POINTSIZE_MAX: glPointParameterf(GL_POINT_SIZE_MAX, AsFloat(rs[D3DRS_POINTSIZE_MAX])); break;
    case D3DRS_POINTSPRITEENABLE:
        enable(GL_POINT_SPRITE, rs[D3DRS_POINTSPRITEENABLE] != 0);
        for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, rs[D3DRS_POINTSPRITEENABLE] ? GL_TRUE : GL_FALSE);
        }
        glActiveTexture(GL_TEXTURE0);
        break;
    case D3DRS_POINTSCALEENABLE: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C: {
        // A scaled size is in camera-space units and Direct3D multiplies it
        // by the viewport height; OpenGL has no such factor, so it goes into
        // the attenuation as 1 / height².
        float attenuation[3] = {1.0f, 0.0f, 0.0f};
        if (rs[D3DRS_POINTSCALEENABLE]) {
            float height = float(std::max<DWORD>(state.viewport.Height, 1));
            float scale = 1.0f / (height * height);
            attenuation[0] = AsFloat(rs[D3DRS_POINTSCALE_A]) * scale;
            attenuation[1] = AsFloat(rs[D3DRS_POINTSCALE_B]) * scale;
            attenuation[2] = AsFloat(rs[D3DRS_POINTSCALE_C]) * scale;
        }
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
        break;
    }
    case D3DRS_MULTISAMPLEANTIALIAS: enable(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0); break;
    default:
        // Fog, alpha test, texture factor, material sources and the rest are
        // read when drawing.
        break;
    }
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
    out.lodBias = AsFloat(s[D3DTSS_MIPMAPLODBIAS]);
    out.minLod = float(s[D3DTSS_MAXMIPLEVEL]);
    return out;
}

void GL_DEVICE::ApplyStage(int stage, TEXTURE_OBJECT* texture)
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

    // Generated coordinates are in camera space: eye planes given under an
    // identity model-view are used as they are.
    DWORD generation = s[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    if (generation != shadow.generation) {
        select();
        static const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        static const GLenum genCaps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        for (int c = 0; c < 4; ++c) glDisable(genCaps[c]);
        if (generation) {
            GLint mode = generation == D3DTSS_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                         : generation == D3DTSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            modelViewKnown = false;
            for (int c = 0; c < 3; ++c) {
                float plane[4] = {c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f, 0.0f};
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, mode);
                if (mode == GL_EYE_LINEAR) glTexGenfv(coords[c], GL_EYE_PLANE, plane);
                glEnable(genCaps[c]);
            }
        }
        shadow.generation = generation;
    }

    // Direct3D extends two pass-through coordinates to (u, v, 1) and a
    // generated position to (x, y, z, 1); OpenGL extends both to four with
    // w = 1. So for pass-through pairs the translation row moves from 2 to 3.
    D3DMATRIX m = {};
    DWORD flags = s[D3DTSS_TEXTURETRANSFORMFLAGS];
    DWORD count = flags & 0xFF;
    if (count == D3DTTFF_DISABLE) {
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    } else {
        m = state.texture[stage];
        if (!generation && count == D3DTTFF_COUNT2) {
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

void GL_DEVICE::ApplyTransformsAndLights(bool blended)
{
    // Direct3D's pixel centres are at integer positions and a centre on a
    // top or left edge is filled; OpenGL's are half a pixel further on, and
    // with the upper-left origin its ties fall the other way in y. So the
    // picture moves right and down by half a pixel less two sub-pixel steps:
    // a centre never lies on an edge, and edges at whole and fractional
    // positions both fill Direct3D's pixels. (Clip y up is towards row 0.)
    constexpr float Offset = 0.5f - 1.0f / 128.0f;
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

    // Light positions and directions are taken through the model-view of the
    // moment they are given: the view alone.
    const DWORD* rs = state.renderStates;
    if (rs[D3DRS_LIGHTING]) {
        LIGHTING want;
        want.view = state.view;
        std::memcpy(want.lights, state.lights, sizeof want.lights);
        for (int i = 0; i < DEVICE_STATE::LIGHT_COUNT; ++i) want.enabled[i] = state.lightEnabled[i] ? 1 : 0;
        want.material = state.material;
        want.specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
        if (!lightingKnown || std::memcmp(&want, &lightingShadow, sizeof want) != 0) {
            ApplyLights(want);
            lightingShadow = want;
            lightingKnown = true;
        }
    }
    const D3DMATRIX modelView = blended ? state.view : Multiply(state.world[0], state.view);
    if (!modelViewKnown || std::memcmp(&modelView, &modelViewShadow, sizeof modelView) != 0) {
        glLoadMatrixf(&modelView.m[0][0]);
        modelViewShadow = modelView;
        modelViewKnown = true;
    }
}

void GL_DEVICE::ApplyLights(const LIGHTING& lighting)
{
    glLoadMatrixf(&lighting.view.m[0][0]);
    modelViewKnown = false;
    for (int i = 0; i < DEVICE_STATE::LIGHT_COUNT; ++i) {
        GLenum light = GL_LIGHT0 + GLenum(i);
        if (!lighting.enabled[i]) {
            glDisable(light);
            continue;
        }
        const D3DLIGHT8& l = lighting.lights[i];
        glEnable(light);
        glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(light, GL_AMBIENT, &l.Ambient.r);
        glLightfv(light, GL_SPECULAR, &l.Specular.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            float towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(light, GL_POSITION, towards);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_CONSTANT_ATTENUATION, l.Attenuation0);
            glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                glLightfv(light, GL_SPOT_DIRECTION, &l.Direction.x);
                glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }
    const D3DMATERIAL8& m = lighting.material;
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    float none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, lighting.specular ? &m.Specular.r : none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
}

GL_DEVICE::PROGRAM& GL_DEVICE::Program(const COMBINER& combiner)
{
    std::vector<uint32_t> key = combiner.Key();
    auto found = programs.find(key);
    if (found != programs.end()) return found->second;
    std::string source = combiner.Source();
    const char* text = source.c_str();
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    PROGRAM made;
    made.program = glCreateProgram();
    glAttachShader(made.program, shader);
    glLinkProgram(made.program);
    glDeleteShader(shader);
    UseProgram(made.program);
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        std::string name = "s" + std::to_string(i);
        glUniform1i(glGetUniformLocation(made.program, name.c_str()), i);
    }
    made.tfactor = glGetUniformLocation(made.program, "tfactor");
    made.fogColour = glGetUniformLocation(made.program, "fogColour");
    made.fogParams = glGetUniformLocation(made.program, "fogParams");
    made.alphaRef = glGetUniformLocation(made.program, "alphaRef");
    return programs.emplace(key, made).first->second;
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

HRESULT GL_DEVICE::OnDraw(const DRAW& draw)
{
    MakeCurrent();
    FlushForgotten();
    const DWORD* rs = state.renderStates;
    DWORD fvf = draw.fvf;

    // The combiner: stages up to the first disabled one.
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
    if (rs[D3DRS_FOGENABLE])
        combiner.fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    combiner.specular = rs[D3DRS_SPECULARENABLE] != 0;

    // Textures and samplers of the active stages; the rest are unbound. Every
    // upload goes through unit 0, so all are done before any unit is bound.
    TEXTURE_OBJECT* textures[D3D_MAX_TEXTURE_STAGES];
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        textures[i] = i < combiner.stageCount ? state.textures[i] : nullptr;
        if (textures[i]) UploadTexture(textures[i]);
    }
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) ApplyStage(i, textures[i]);
    glActiveTexture(GL_TEXTURE0);

    // The program of the same combiner as the last draw is not looked up again.
    if (!lastProgram || !(combiner == lastCombiner)) {
        lastProgram = &Program(combiner);
        lastCombiner = combiner;
    }
    PROGRAM& program = *lastProgram;
    UseProgram(program.program);
    float values[4];
    ColourOf(rs[D3DRS_TEXTUREFACTOR], values);
    if (std::memcmp(values, program.tfactorValue, sizeof values) != 0) {
        glUniform4fv(program.tfactor, 1, values);
        std::memcpy(program.tfactorValue, values, sizeof values);
    }
    ColourOf(rs[D3DRS_FOGCOLOR], values);
    if (std::memcmp(values, program.fogColourValue, sizeof values) != 0) {
        glUniform4fv(program.fogColour, 1, values);
        std::memcpy(program.fogColourValue, values, sizeof values);
    }
    float fog[3] = {AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]), AsFloat(rs[D3DRS_FOGDENSITY])};
    if (std::memcmp(fog, program.fogParamsValue, sizeof fog) != 0) {
        glUniform3fv(program.fogParams, 1, fog);
        std::memcpy(program.fogParamsValue, fog, sizeof fog);
    }
    float alphaRef = float(rs[D3DRS_ALPHAREF] & 0xFF);
    if (!SameBits(alphaRef, program.alphaRefValue)) {
        glUniform1f(program.alphaRef, alphaRef);
        program.alphaRefValue = alphaRef;
    }

    // Vertex layout.
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    int weights = position == D3DFVF_XYZB1 ? 1 : position == D3DFVF_XYZB2 ? 2 : position == D3DFVF_XYZB3 ? 3 : 0;
    size_t offset = 12 + size_t(weights) * 4;
    size_t normalOffset = offset;
    if (fvf & D3DFVF_NORMAL) offset += 12;
    size_t sizeOffset = offset;
    if (fvf & D3DFVF_PSIZE) offset += 4;
    size_t diffuseOffset = offset;
    if (fvf & D3DFVF_DIFFUSE) offset += 4;
    size_t specularOffset = offset;
    if (fvf & D3DFVF_SPECULAR) offset += 4;
    size_t setOffsets[8];
    int setSizes[8];
    int sets = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (int set = 0; set < sets; ++set) {
        static const int floats[4] = {2, 3, 4, 1};
        setOffsets[set] = offset;
        setSizes[set] = floats[(fvf >> (16 + 2 * set)) & 3];
        offset += size_t(setSizes[set]) * 4;
    }

    // Vertex blending, when asked for, on the CPU: positions and normals go
    // to world space and the world matrix drops out of the model-view.
    DWORD blend = rs[D3DRS_VERTEXBLEND];
    bool blended = weights > 0 && blend != D3DVBF_DISABLE;
    const uint8_t* base = draw.vertices;
    GLsizei stride = GLsizei(draw.stride);
    const float* positions = reinterpret_cast<const float*>(base);
    const float* normals = reinterpret_cast<const float*>(base + normalOffset);
    GLsizei positionStride = stride, normalStride = stride;
    if (blended) {
        int matrices = int(std::min<DWORD>(blend, DWORD(weights))) + 1;
        blendScratch.assign(size_t(draw.vertexCount) * 6, 0.0f);
        for (UINT v = 0; v < draw.vertexCount; ++v) {
            const float* p = reinterpret_cast<const float*>(base + size_t(v) * draw.stride);
            const float* n = reinterpret_cast<const float*>(base + size_t(v) * draw.stride + normalOffset);
            float last = 1.0f;
            float* out = &blendScratch[size_t(v) * 6];
            for (int k = 0; k < matrices; ++k) {
                float w = k < matrices - 1 ? p[3 + k] : last;
                if (k < matrices - 1) last -= w;
                const D3DMATRIX& m = state.world[k];
                for (int j = 0; j < 3; ++j) {
                    out[j] += w * (p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j]);
                    if (fvf & D3DFVF_NORMAL) out[3 + j] += w * (n[0] * m.m[0][j] + n[1] * m.m[1][j] + n[2] * m.m[2][j]);
                }
            }
        }
        positions = blendScratch.data();
        normals = blendScratch.data() + 3;
        positionStride = normalStride = 24;
    }

    ApplyTransformsAndLights(blended);

    // The pointers change with every draw from memory; the switches and the
    // constants of absent arrays only when they differ. A constant is set
    // again whenever its array was on, since drawing from it may leave the
    // current value anywhere.
    ClientArray(GL_VERTEX_ARRAY, vertexArray, true);
    glVertexPointer(3, GL_FLOAT, positionStride, positions);
    bool hasNormals = (fvf & D3DFVF_NORMAL) != 0;
    if (!hasNormals && normalArray != 0) glNormal3f(0.0f, 0.0f, 0.0f);
    ClientArray(GL_NORMAL_ARRAY, normalArray, hasNormals);
    if (hasNormals) glNormalPointer(GL_FLOAT, normalStride, normals);
    // Without a diffuse colour a vertex is white, or the material's colour
    // when lit; with one, lighting takes its colours from the vertex as the
    // material sources say.
    bool lit = rs[D3DRS_LIGHTING] != 0;
    bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    GLenum materialMode = 0;
    if (hasDiffuse && lit && rs[D3DRS_COLORVERTEX]) {
        bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool emissive = rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        materialMode = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE : diffuse ? GL_DIFFUSE
                       : ambient ? GL_AMBIENT : emissive ? GL_EMISSION : 0;
    }
    if (materialMode != colourMaterial) {
        glDisable(GL_COLOR_MATERIAL);
        if (materialMode) {
            glColorMaterial(GL_FRONT_AND_BACK, materialMode);
            glEnable(GL_COLOR_MATERIAL);
        }
        colourMaterial = materialMode;
    }
    // The material a colour tracks is overwritten: give it again next time.
    if (colourMaterial) lightingKnown = false;
    if (!hasDiffuse && colourArray != 0) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ClientArray(GL_COLOR_ARRAY, colourArray, hasDiffuse);
    if (hasDiffuse) glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + diffuseOffset);
    bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    if (!hasSpecular && specularArray != 0) glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    ClientArray(GL_SECONDARY_COLOR_ARRAY, specularArray, hasSpecular);
    if (hasSpecular) glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + specularOffset);
    for (int i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        int set = int(state.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
        bool on = i < combiner.stageCount && set < sets;
        int& shadow = stageShadow[i].coordArray;
        if (!on && shadow == 0) continue;
        glClientActiveTexture(GL_TEXTURE0 + GLenum(i));
        if (!on) glMultiTexCoord4f(GL_TEXTURE0 + GLenum(i), 0.0f, 0.0f, 0.0f, 1.0f);
        ClientArray(GL_TEXTURE_COORD_ARRAY, shadow, on);
        if (on) glTexCoordPointer(setSizes[set], GL_FLOAT, stride, base + setOffsets[set]);
    }
    glClientActiveTexture(GL_TEXTURE0);
    // Fixed-function points have one size per draw: the first vertex's.
    bool pointSize = draw.type == D3DPT_POINTLIST && (fvf & D3DFVF_PSIZE);
    if (pointSize) {
        float size;
        std::memcpy(&size, base + sizeOffset, 4);
        glPointSize(PointSize(size));
    }

    UINT count = VerticesForPrimitives(draw.type, draw.primitiveCount);
    if (draw.indices) glDrawElements(Primitive(draw.type), GLsizei(count), GL_UNSIGNED_SHORT, draw.indices);
    else glDrawArrays(Primitive(draw.type), 0, GLsizei(count));
    if (pointSize) ApplyRenderState(D3DRS_POINTSIZE);
    return D3D_OK;
}

// ---- Direct3D object ----------------------------------------------------------

// Sizes offered when the display reports a single mode (a virtual X server):
// common 4:3, 5:4 and 16:9 sizes, each at 16 and 32 bits.
const UINT CommonSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720},
                               {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}, {1920, 1080}};

// Whether the driver takes DXT1 blocks as they are. Asked once, on a hidden
// window and context of its own, since the Direct3D object is asked before
// any device exists.
bool DriverHasS3tc()
{
    static int known = -1;
    if (known >= 0) return known == 1;
    known = 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        known = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") ? 1 : 0;
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    return known == 1;
}

class GL_DIRECT3D final : public IDirect3D8 {
public:
    GL_DIRECT3D()
    {
        int displays = SDL_GetNumVideoDisplays();
        for (int d = 0; d < std::max(displays, 1); ++d) {
            ADAPTER adapter;
            SDL_DisplayMode desktop = {};
            if (SDL_GetDesktopDisplayMode(d, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB888, 1024, 768, 60, nullptr};
            adapter.desktop = {UINT(desktop.w), UINT(desktop.h), UINT(desktop.refresh_rate),
                               SDL_BITSPERPIXEL(desktop.format) <= 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
            const char* name = SDL_GetDisplayName(d);
            std::snprintf(adapter.description, sizeof adapter.description, "OpenGL display %d (%s)", d,
                          name ? name : "unnamed");
            int count = SDL_GetNumDisplayModes(d);
            for (int m = 0; m < count; ++m) {
                SDL_DisplayMode mode;
                if (SDL_GetDisplayMode(d, m, &mode) != 0) continue;
                for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                    adapter.modes.push_back({UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), format});
            }
            if (adapter.modes.size() <= 2) {
                adapter.modes.clear();
                for (const UINT* size : CommonSizes)
                    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                        adapter.modes.push_back({size[0], size[1], 60, format});
                adapter.modes.push_back({adapter.desktop.Width, adapter.desktop.Height, 60, adapter.desktop.Format});
            }
            adapters.push_back(adapter);
        }
    }

    UINT GetAdapterCount() override { return UINT(adapters.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        (void)flags;
        if (adapter >= adapters.size() || !identifier) return D3DERR_INVALIDCALL;
        std::memset(identifier, 0, sizeof *identifier);
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL");
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", adapters[adapter].description);
        return D3D_OK;
    }

    UINT GetAdapterModeCount(UINT adapter) override
    {
        return adapter < adapters.size() ? UINT(adapters[adapter].modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        if (adapter >= adapters.size() || !out || mode >= adapters[adapter].modes.size()) return D3DERR_INVALIDCALL;
        *out = adapters[adapter].modes[mode];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
        *out = adapters[adapter].desktop;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override
    {
        (void)adapterFormat;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        if (usage & D3DUSAGE_DEPTHSTENCIL) return DepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET)
            return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
        GL_FORMAT f;
        if (resourceType != D3DRTYPE_TEXTURE || !TextureFormat(format, &f)) return D3DERR_NOTAVAILABLE;
        if (format == D3DFMT_DXT1 && !DriverHasS3tc()) return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override
    {
        (void)adapterFormat; (void)renderTargetFormat;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        return DepthFormat(depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override
    {
        (void)surfaceFormat; (void)windowed;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
        return multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        (void)focusWindow;
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        if (adapter >= adapters.size() || type != D3DDEVTYPE_HAL || !parameters) return D3DERR_INVALIDCALL;
        DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING) return D3DERR_INVALIDCALL;
        if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0 ||
            FormatBytes(parameters->BackBufferFormat) < 2 || parameters->MultiSampleType != D3DMULTISAMPLE_NONE)
            return D3DERR_INVALIDCALL;
        if (parameters->EnableAutoDepthStencil && !DepthFormat(parameters->AutoDepthStencilFormat))
            return D3DERR_INVALIDCALL;

        SDL_Window* window = GetSdlWindow(static_cast<const WINDOW*>(parameters->hDeviceWindow));
        bool ownWindow = window == nullptr;
        if (ownWindow) {
            window = SDL_CreateWindow("graphics", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      int(parameters->BackBufferWidth), int(parameters->BackBufferHeight),
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window) return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            if (ownWindow) SDL_DestroyWindow(window);
            return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_MakeCurrent(window, context);
        int major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < 45) { // clip control and sampler objects are needed
            SDL_GL_DeleteContext(context);
            if (ownWindow) SDL_DestroyWindow(window);
            return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_SetSwapInterval(0);

        GLint maxSize = 0, units = 0, coords = 0;
        float pointRange[2] = {1, 1};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coords);
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
        D3DCAPS8 caps = {};
        caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        caps.TextureAddressCaps = 0x1F; // wrap, mirror, clamp, border, mirror once
        caps.TextureOpCaps = 0xFFFFFFFFu & ~D3DTEXOPCAPS_BUMPENVMAP & ~(3u << 21);
        caps.MaxTextureWidth = caps.MaxTextureHeight = DWORD(std::min(maxSize, 4096));
        caps.MaxSimultaneousTextures = DWORD(std::clamp(std::min(units, coords), 1, D3D_MAX_TEXTURE_STAGES));
        caps.MaxActiveLights = DEVICE_STATE::LIGHT_COUNT;
        caps.MaxVertexBlendMatrices = 4; // blended on the CPU
        caps.MaxVertexBlendMatrixIndex = 0;
        caps.MaxPointSize = pointRange[1];
        D3DDISPLAYMODE mode = adapters[adapter].desktop;
        if (!parameters->Windowed)
            mode = {parameters->BackBufferWidth, parameters->BackBufferHeight, 60, parameters->BackBufferFormat};
        try {
            *device = new GL_DEVICE(window, ownWindow, context, caps, *parameters, mode);
        } catch (const std::bad_alloc&) {
            // The context and window stay with the caller's retry or exit.
            return E_OUTOFMEMORY;
        }
        return D3D_OK;
    }

private:
    ~GL_DIRECT3D() override = default;

    struct ADAPTER {
        char description[256];
        D3DDISPLAYMODE desktop;
        std::vector<D3DDISPLAYMODE> modes;
    };
    std::vector<ADAPTER> adapters;
};

} // namespace
} // namespace platform::graphics

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (platform::NullGraphicsScript) return platform::CreateNullDirect3D(platform::NullGraphicsScript);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return new platform::graphics::GL_DIRECT3D();
}
