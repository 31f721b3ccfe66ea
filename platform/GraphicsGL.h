#pragma once
// Inside the OpenGL back end: what the device (GraphicsGL.cpp) and the
// adapter and display-mode code (GraphicsGLAdapter.cpp) share.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "platform/GraphicsDevice.h"

#include <vector>

namespace platform::graphics {

struct GL_FORMAT {
    GLenum internal, format, type;
};

// The OpenGL form of a texture format; false for formats not offered.
bool TextureFormat(D3DFORMAT format, GL_FORMAT* out);
// The renderbuffer format of a depth-stencil format, 0 for none.
GLenum DepthFormat(D3DFORMAT format);
// The renderbuffer format that holds a back buffer of this format at its
// own precision (16-bit modes stay 16-bit).
GLenum BackBufferStorage(D3DFORMAT format);
// Whether pixels of the format keep an alpha channel; destination alpha of
// one that does not reads as 1.
bool FormatHasAlpha(D3DFORMAT format);

// What the driver offers, asked once on a hidden context of its own (the
// Direct3D object is asked before any device exists).
struct DRIVER_FACTS {
    bool s3tc = false;
    // Sample counts above 1 that every back-buffer and depth format takes,
    // ascending; empty when the driver has no multisampling.
    std::vector<int> sampleCounts;
};
const DRIVER_FACTS& DriverFacts();
// The driver's sample count nearest to a multisample type (ties take the
// larger), 0 for none.
int SampleCount(D3DMULTISAMPLE_TYPE type);

// Switches the display of a full-screen device's window to its mode, or
// shows the window full screen at the desktop size with a log line where the
// display cannot take the mode; a windowed device's window leaves full
// screen, which puts the desktop mode back. Returns the display's mode now.
D3DDISPLAYMODE ShowDeviceWindow(SDL_Window* window, const D3DPRESENT_PARAMETERS& parameters);

// Takes the context of a device that is going away without ever having been
// used, for the next device made on the same window: a device made only to
// read the caps then costs no context of its own. False when the window
// has a context waiting already; the caller deletes it then.
bool KeepSpareContext(SDL_Window* window, SDL_GLContext context);

IDirect3DDevice8* CreateGLDevice(SDL_Window* window, bool ownWindow, SDL_GLContext context, const D3DCAPS8& caps,
                                 const D3DPRESENT_PARAMETERS& parameters, const D3DDISPLAYMODE& mode);

} // namespace platform::graphics
