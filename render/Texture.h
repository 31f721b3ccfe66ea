#pragma once
// Textures: one picture on one video card, made from a bank's texture record
// or by the card itself (the back buffer, render targets). A texture holds one
// device image per animation frame and per palette.
#include "platform/Graphics.h"

#include <cstdint>

class VIDEO_CARD;
class FILE_HANDLE;

// Texture-record flags, also kept in the texture's flags.
constexpr uint32_t TEXTURE_FLAG_CLAMP = 0x2;
constexpr uint32_t TEXTURE_FLAG_BORDER = 0x4;
constexpr uint32_t TEXTURE_FLAG_CUBE_MAP = 0x80;
constexpr uint32_t TEXTURE_FLAG_1555_PARTIAL_ALPHA = 0x10000000;
constexpr uint32_t TEXTURE_FLAG_PARTIAL_ALPHA = 0x20000000; // set by the texture itself
// TEXTURE_FLAG_RENDER_TARGET (0x40000000) is in render/VideoCard.h.

// Source format codes of texture records.
enum TEXTURE_SOURCE : int32_t {
    SOURCE_P8 = 0, SOURCE_0888 = 1, SOURCE_8888 = 2, SOURCE_P4 = 3, SOURCE_1555 = 4, SOURCE_0565 = 5,
    SOURCE_4444 = 6, SOURCE_X888 = 7, SOURCE_DXT1 = 8, SOURCE_V8U8 = 9, SOURCE_A8 = 13, SOURCE_L8 = 14,
};

// A texture description of a model or sprite bank (32 bytes in the file,
// little-endian), read into typed fields. The frame table and the frame data
// are found through offsets into the bank's block, which the record names:
// every offset and size is checked against that block before it is used.
struct TEXTURE_RECORD {
    static constexpr int FILE_SIZE = 32;

    uint8_t mipLevels = 0;
    uint8_t palettes = 0;    // 0: not palettised
    uint8_t frames = 0;      // 0 counts as 1
    uint8_t reserved = 0;
    int32_t format = 0;      // source format code
    uint32_t frameTable = 0; // offset in block of frames × {data offset, data size}
    int32_t width = 0, height = 0;
    float frameTime = 0.0f;  // seconds per animation frame
    uint32_t flags = 0;
    uint32_t dataSize = 0;   // bytes of all frames' data (streaming)

    // The block the offsets point into; null when the record has no pixel
    // data (render targets, records kept for streaming).
    const uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    // What keeps block alive for textures that read their pixels from it in
    // place (where the card takes the record's layout as it stands); null:
    // the pixels are copied.
    GRAPHICS_OBJECT* keeper = nullptr;

    // The 32 bytes at bytes, with the offsets resolved in block.
    static TEXTURE_RECORD Read(const uint8_t* bytes, const uint8_t* block, uint32_t blockSize);
};

// The global texture slots of the environment and specular stages (-1 none).
extern int32_t EnvironmentMapTexture;
extern int32_t SpecularMapTexture;
// The layout screen that texture sizes are measured against (640 × 480
// after start-up).
extern float ScreenWidth, ScreenHeight;

// Destination class codes.
enum TEXTURE_CLASS : int32_t {
    CLASS_0888 = 1, CLASS_8888 = 2, CLASS_1555 = 4, CLASS_0565 = 5, CLASS_4444 = 6, CLASS_X888 = 7,
    CLASS_DXT1 = 8, CLASS_BUMP_088 = 9, CLASS_A8 = 13, CLASS_G8 = 14,
};

class TEXTURE {
public:
    TEXTURE() = default;
    TEXTURE(const TEXTURE&) = delete;
    TEXTURE& operator=(const TEXTURE&) = delete;
    // Releases the images and frees the tables.
    virtual ~TEXTURE();

    // Base: takes the record's figures (at least one frame, one level), the
    // flags, the image table and, with keep, a copy of the record.
    virtual void Create(const TEXTURE_RECORD* record, VIDEO_CARD* card, bool keep);
    virtual void Release();
    virtual void Reserved() {}
    // Fatal for textures that cannot be drawn into.
    virtual void SetRenderTarget(IDirect3DDevice8* device);
    // Image (frame, palette) without an extra reference; null when empty or
    // of another kind (there are no cube textures).
    virtual IDirect3DBaseTexture8* GetBaseTexture(int frame, int palette);
    virtual IDirect3DTexture8* GetTexture(int frame, int palette);
    virtual IDirect3DCubeTexture8* GetCubeTexture(int frame, int palette);
    // Converts the record's pixels into the images, as destination class code.
    virtual void Upload(const TEXTURE_RECORD* record, int code);
    // Around a device reset: default-pool objects go in Invalidate and come
    // back in Restore. Managed textures survive a reset and do nothing.
    virtual void Restore() {}
    virtual void Invalidate() {}

    // Streaming: reads the kept record's data from file and makes the images;
    // ReleaseImages returns the texture to its kept state.
    void Stream(FILE_HANDLE* file);
    void ReleaseImages();

    // Converts one level; returns where the level's source data ends.
    const uint8_t* ConvertImage(const TEXTURE_RECORD* record, int level, const D3DLOCKED_RECT& locked,
                                const uint8_t* pixels, const uint8_t* palette, int code);

    int ImageCount() const { return (palettes > 1 ? palettes : 1) * frames; }

    int32_t classCode = 0;
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;
    int32_t levels = 1, frames = 1, palettes = 0;
    float frameTime = 0.0f;
    uint32_t flags = 0;
    bool kept = false;
    float screenWidth = 0.0f, screenHeight = 0.0f;
    uint64_t lastUse = 0;
    int32_t dataSize = 0;
    VIDEO_CARD* card = nullptr;
    IDirect3DBaseTexture8** images = nullptr; // ImageCount entries, owned
    TEXTURE_RECORD* keptRecord = nullptr;     // owned
    // The end of the frame being converted: the last pixel of a 4-bit row
    // of odd width lies beyond the row, and past the frame it reads as 0.
    const uint8_t* sourceLimit = nullptr;

protected:
    // Fatal unless every frame's entry lies in the record's block and holds
    // the bytes its palettes and levels take.
    void CheckFrames(const TEXTURE_RECORD* record) const;
    // Each image as a managed texture of format, then Upload; or, where the
    // record lends its pixels, each image made straight from its frame.
    void CreateImages(const TEXTURE_RECORD* record, D3DFORMAT format, int code, int bits, bool keep);

private:
    // True when the images can read the record's frames in place: a keeper,
    // no palettes, and every level laid out as the card lays it.
    bool CanLend(const TEXTURE_RECORD* record, int code) const;
    // What Upload notes of the pixels, for images made straight from them.
    void NoteLentPixels(const TEXTURE_RECORD* record, int code);
};

// One class per destination pixel format.
class TEXTURE_PIXELS : public TEXTURE {
public:
    TEXTURE_PIXELS(int code, D3DFORMAT format, int bits) : code(code), format(format), bits(bits) {}
    void Create(const TEXTURE_RECORD* record, VIDEO_CARD* card, bool keep) override;
    const int code;
    const D3DFORMAT format;
    const int bits;
};

class TEXTURE_0888 final : public TEXTURE_PIXELS {
public: TEXTURE_0888() : TEXTURE_PIXELS(CLASS_0888, D3DFMT_R8G8B8, 24) {}
};
class TEXTURE_8888 final : public TEXTURE_PIXELS {
public: TEXTURE_8888() : TEXTURE_PIXELS(CLASS_8888, D3DFMT_A8R8G8B8, 32) {}
};
class TEXTURE_1555 final : public TEXTURE_PIXELS {
public: TEXTURE_1555() : TEXTURE_PIXELS(CLASS_1555, D3DFMT_A1R5G5B5, 16) {}
};
class TEXTURE_0565 final : public TEXTURE_PIXELS {
public: TEXTURE_0565() : TEXTURE_PIXELS(CLASS_0565, D3DFMT_R5G6B5, 16) {}
};
class TEXTURE_4444 final : public TEXTURE_PIXELS {
public: TEXTURE_4444() : TEXTURE_PIXELS(CLASS_4444, D3DFMT_A4R4G4B4, 16) {}
};
class TEXTURE_X888 final : public TEXTURE_PIXELS {
public: TEXTURE_X888() : TEXTURE_PIXELS(CLASS_X888, D3DFMT_X8R8G8B8, 32) {}
};
class TEXTURE_DXT1 final : public TEXTURE_PIXELS {
public: TEXTURE_DXT1() : TEXTURE_PIXELS(CLASS_DXT1, D3DFMT_DXT1, 16) {}
};
class TEXTURE_BUMP_088 final : public TEXTURE_PIXELS {
public: TEXTURE_BUMP_088() : TEXTURE_PIXELS(CLASS_BUMP_088, D3DFMT_V8U8, 16) {}
};
class TEXTURE_A8 final : public TEXTURE_PIXELS {
public: TEXTURE_A8() : TEXTURE_PIXELS(CLASS_A8, D3DFMT_A8, 8) {}
};
class TEXTURE_G8 final : public TEXTURE_PIXELS {
public: TEXTURE_G8() : TEXTURE_PIXELS(CLASS_G8, D3DFMT_L8, 8) {}
};

// A square A8R8G8B8 render target with a depth-stencil surface of its own,
// both in the default pool: they go in Invalidate and return in Restore. A
// record of source format X888 makes an X8R8G8B8 target, whose alpha always
// reads as 1.
class TEXTURE_RENDER_TARGET final : public TEXTURE {
public:
    ~TEXTURE_RENDER_TARGET() override { Release(); }
    void Create(const TEXTURE_RECORD* record, VIDEO_CARD* card, bool keep) override;
    void Release() override;
    void SetRenderTarget(IDirect3DDevice8* device) override;
    void Restore() override;
    void Invalidate() override;
    IDirect3DSurface8* depthStencil = nullptr;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
};

// The back buffer (slot 0 of every card).
class TEXTURE_SCREEN final : public TEXTURE {
public:
    void Create(const TEXTURE_RECORD* record, VIDEO_CARD* card, bool keep) override;
    void Release() override {}
    void SetRenderTarget(IDirect3DDevice8* device) override;
    IDirect3DTexture8* GetTexture(int frame, int palette) override;
    void Restore() override;
    void Invalidate() override {}
    IDirect3DSurface8* depthStencil = nullptr; // held without a reference
};
