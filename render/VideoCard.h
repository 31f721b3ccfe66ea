#pragma once
// A video card: one device on one display adapter and everything the engine
// keeps per device — the display modes with their usable depth and texture
// formats, the capabilities, the render-state cache and its stack, and the
// shader list.
#include "core/Config.h"
#include "core/Containers.h"
#include "core/Timer.h"
#include "platform/Graphics.h"
#include "render/RenderState.h"

#include <cstdint>

class VSHADER;
class TEXTURE;
class VERTEX_BUFFER;
struct TEXTURE_RECORD;

// A card's settings section, "Video Card (Adapter %d)". Constructing it
// loads the section; destroying it saves the section back.
class CONFIG_VID : public CONFIG {
public:
    explicit CONFIG_VID(const char* sectionName);
    ~CONFIG_VID() override;
    void Load() override;
    void Save() override;

    bool Active = false;
    bool FullScreen = true;
    int32_t Width = 800;
    int32_t Height = 600;
    int32_t BitsPerPixel = 16;
    bool AntiAlias = false;
    bool ForceSoftwareTNL = false;
    float Gamma = 1.0f;
    bool ShadowsOn = true;
    float LockWindowFrameRate = 0.0f; // windowed frame-rate cap, 0 none
    // The display refused the full screen asked for and the card runs in a
    // window: FullScreen is false while it does, and Save still writes the
    // full screen the player chose. Not a key.
    bool FullScreenRefused = false;
};

struct PIXEL_FORMAT {
    uint32_t flags;         // bit 0 colour format, bit 1 depth format
    D3DFORMAT format;
    int32_t textureClass;   // 15: none
    int16_t bitsPerPixel, bytesPerPixel;
    uint8_t alphaBits, redBits, greenBits, blueBits;
    uint32_t alphaMask, redMask, greenMask, blueMask;
    int16_t depthBits, stencilBits;
    int32_t depthBytes;

    // Fatal "PIXEL_FORMAT::Init, Invalid Pixel Format %d" for a format it does not know.
    void Init(D3DFORMAT format);
};

constexpr int TEXTURE_FORMAT_COUNT = 15;
constexpr int TEXTURE_CLASS_NONE = 15;

struct VIDEO_MODE {
    D3DDISPLAYMODE mode;
    int32_t bitsPerPixel;
    int32_t depthFormatCount;
    PIXEL_FORMAT* depthFormats;                       // owned
    bool textureSupport[TEXTURE_FORMAT_COUNT];
    int32_t textureMap[TEXTURE_FORMAT_COUNT];         // source code -> class code
};

struct DEVICE_CAPS {
    bool hardwareTnl = false;
    int32_t blendMatrixIndexLimit = 0;
    int32_t blendMatrices = 0;
    int32_t simultaneousTextures = 1;
    bool borderAddressing = false;
    int32_t vertexShaderVersion = 0, pixelShaderVersion = 0;
    float maxPointSize = 0.0f;
    bool twoSampleMultisample = false;
    bool bumpMapping = false;
    float maxTextureWidth = 0.0f, maxTextureHeight = 0.0f;
};

// Texture-record flag of the square render target every card makes.
constexpr uint32_t TEXTURE_FLAG_RENDER_TARGET = 0x40000000;
// The side of that render target; the program's entry sets it.
extern int32_t RenderTargetSize;

class VIDEO_CARD {
public:
    // Loads the adapter's settings section and reads its description from
    // Direct3D (failure fatal through D3DFAIL). Slot 0 of TextureArray is
    // kept for the back buffer.
    explicit VIDEO_CARD(int adapter);
    // Releases the device and everything made on it, then saves the settings.
    ~VIDEO_CARD();
    VIDEO_CARD(const VIDEO_CARD&) = delete;
    VIDEO_CARD& operator=(const VIDEO_CARD&) = delete;

    // First set-up of an active card: desktop figures, SetVideoMode, the two
    // shared vertex buffers (VBufferArray slots 0 and 1) and the square
    // render target (renderTargetSlot, -1 when it cannot be made).
    void CreateDevice();
    // Applies the settings: chooses the mode and depth format, sets the
    // window, creates the device or resets it, rebuilds the back-buffer
    // texture and the default shader. Main thread only.
    void SetVideoMode();
    // The same, but a device that refuses the new present parameters is
    // left waiting for a reset and false returned (nothing fatal): the
    // caller puts the previous settings back and sets the mode again.
    bool TrySetVideoMode();
    // Resets the device with the present parameters; render targets give
    // their default-pool objects back before and make them again after.
    void Reset();
    // The same; false when the device refuses (its textures stay released
    // until a reset succeeds).
    bool TryReset();
    // Every shader, the device, every texture and every vertex buffer.
    void ReleaseDevice();
    // Makes (or removes) a 32-bit render target of the smallest power-of-two
    // size covering the back buffer, in screenTextureSlot.
    // A render target of the record's size in a new slot, with clamped
    // addressing; -1 (and no slot) when it cannot be made.
    int AddRenderTarget(const TEXTURE_RECORD& target);
    void EnableScreenTexture(bool on);
    // Makes the texture of slot from record (the slot's old texture goes);
    // true when its first image exists.
    bool CreateTexture(int slot, const TEXTURE_RECORD* record, bool keep);
    // Frame presentation (render/Present.cpp). An unpaced frame (a loading
    // screen's) is not held back to the windowed frame cap.
    void Present(bool paced = true);
    float GetFrameRate();

    // Render-state cache: a state goes to the device only when it changes.
    void SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    void SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    void ReadRenderState();            // loads the cache from the device
    void PushRenderState();            // fatal beyond RENDER_STATE_STACK_SIZE
    void PopRenderState();             // fatal at depth 0
    void ApplyStateBlock(const RENDER_STATE_BLOCK& block);

    // Shader list: grows with empty entries up to i; an occupied entry is
    // released (not deleted) and replaced.
    void SetShader(int i, VSHADER* shader);
    VSHADER* GetShader(int i) const { return i >= 0 && i < shaderCount ? shaders[i] : nullptr; }
    int GetShaderCount() const { return shaderCount; }
    void ReleaseShaders();             // every shader released and deleted

    void ReadDeviceCaps(IDirect3DDevice8* from);

    // Display modes.
    void GetAdapterModes();            // appends the adapter's usable modes
    void RefreshModes();
    const D3DDISPLAYMODE& GetDisplayMode(int i) const { return modes[i].mode; }
    int GetModeCount() const { return modeCount; }
    const VIDEO_MODE& GetMode(int i) const { return modes[i]; }
    int FindLargerMode(int i) const;
    int FindSmallerMode(int i) const;
    int FindDeeperMode(int i) const;
    int FindShallowerMode(int i) const;
    bool FindNearestMode(int width, int height, int bits, int minStencil, int* mode, int* depthFormat);
    bool FindWindowedMode(int width, int height, int bits, int minStencil, int* mode, int* depthFormat);
    void FreeModes();

    IDirect3DDevice8* device = nullptr;
    bool lost = false;
    char adapterDescription[256] = {};
    bool hasDepthBuffer = false, hasStencil = false;
    DEVICE_CAPS caps;
    int32_t modeCount = 0;
    VIDEO_MODE* modes = nullptr;
    SPARSE_ARRAY<TEXTURE*> TextureArray;        // slot 0: the back buffer
    SPARSE_ARRAY<VERTEX_BUFFER*> VBufferArray;  // slots 0, 1: the shared buffers
    CONFIG_VID* settings = nullptr;             // owned
    RENDER_STATE_BLOCK cache;
    RENDER_STATE_BLOCK stack[RENDER_STATE_STACK_SIZE];
    int32_t stackDepth = 0;
    int32_t shaderCount = 0;
    VSHADER** shaders = nullptr;
    int32_t renderTargetSlot = -1;
    int32_t adapter;
    int32_t refreshRate = 0;
    int32_t desktopWidth = 0, desktopHeight = 0, desktopBits = 0;
    int32_t modeIndex = 0, depthFormatIndex = 0;
    D3DPRESENT_PARAMETERS presentParameters = {};
    float beforePresent = 0.0f, afterPresent = 0.0f, wait = 0.0f;
    // The counter (less the pauses) just before the last successful present.
    int64_t presentedAt = 0;
    // How late the pacing sleeps have woken of late, in seconds (see Present).
    float pacingOvershoot = 0.0f;
    bool screenTextureOn = false;
    int32_t screenTextureSlot = -1;
    TIMER timer;

private:
    void CheckDepthFormat(VIDEO_MODE& entry, D3DFORMAT format);
    bool DepthQualifies(const PIXEL_FORMAT& depth, int minStencil) const;
    void ChooseFullScreenMode();
    void ChooseWindowedMode(int width, int height);
    // A window the display takes when it refused the full screen: the
    // largest listed size inside the desktop at the desktop's depth, else
    // the desktop's size.
    void FallbackWindowSize(int* width, int* height);
    // Whether the device shows another display mode than its full-screen
    // back buffer asks for (the display did not take the mode).
    bool DisplayRefusedFullScreen(IDirect3DDevice8* shown) const;
    // False, with no device, when the display refused the full screen asked
    // for.
    bool MakeDevice();
    bool ApplyVideoMode(bool failureFatal);
    HRESULT ResetDevice();
    void RestoreTextures();
};

constexpr int MAX_VIDEO_CARDS = 4;
extern VIDEO_CARD* VideoCards[MAX_VIDEO_CARDS];
extern IDirect3D8* Direct3D;
// The card of the view being drawn; the views set it. Null: card 0.
extern VIDEO_CARD* CurrentViewCard;
VIDEO_CARD* GetCurrentViewCard();
