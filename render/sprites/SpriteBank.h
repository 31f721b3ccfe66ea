#pragma once
// Sprite banks: 2D images cut out of a few textures, read from one ".spr"
// file. The caller drives three steps: Load reads the file, Init makes the
// textures on every video card and the sprite records, FreeFileData drops
// the file once the textures exist. Drawing fills primitives of the current
// view (render/Primitive.h); nothing here talks to the device.
//
// File layout (little-endian): a 420-byte header, D bytes of main data, T
// bytes of texture data.
//   header  8  u32 D              136 u32 T
//         264  i32 texture count  272 i32 sprite count
//         276  u32 sprite records (count × 44 bytes, from the file start)
//         280  u32 kerning classes (count bytes, from the file start; 0 none)
//         284  i32 kerning class count n
//         288  u32 kerning matrix (n × n signed bytes, from the file start; 0 none)
//   texture data: the texture records (count × 32 bytes) first; the frame
//   tables and pixels they name are found by offsets from its start.
// Every offset, count and texture number is checked against its block when
// the file loads; a bad file ends in "SPRITE_BANK::Load(<name>) - ...".
#include "core/Colour.h"
#include "core/Rectangle.h"
#include "core/Vector.h"

#include <cstdint>

// One sprite, the same 44 bytes in the file and in memory.
struct SPRITE {
    int32_t texture;   // file: texture number in the bank; memory: texture slot
    float advance;     // step to the next character when the sprite is a glyph
    float lineHeight;  // the glyph's height for text layout
    float width, height;
    float uL, vT, uR, vB;
    float pivotX, pivotY; // the origin, in pixels from the left and top edges

    // No texture area: draws nothing.
    bool IsEmpty() const { return uL == uR || vT == vB; }
};
static_assert(sizeof(SPRITE) == 44, "the file's sprite records are read as they are");

constexpr int SPRITE_BANK_HEADER_SIZE = 420;
constexpr int SPRITE_FILE_RECORD_SIZE = 44;
constexpr uint8_t KERNING_NO_CLASS = 255;

class SPRITE_BANK;

// Where 2D sprites land on the screen, for the layout tests: when set, every
// screen-space draw reports the bank, the sprite, its layer and colour and
// the box it covers, on the screen or not (a turned sprite, the box around
// its turned corners: exact for quarter turns, as the menu arrows turn).
using SPRITE_DRAW_HOOK = void (*)(const SPRITE_BANK& bank, int index, int layer, const COLOUR_ARGB& colour, float x0,
                                  float y0, float x1, float y1);
extern SPRITE_DRAW_HOOK SpriteDrawHook;

class SPRITE_BANK {
public:
    SPRITE_BANK();
    // Release, then the file data.
    virtual ~SPRITE_BANK();
    SPRITE_BANK(const SPRITE_BANK&) = delete;
    SPRITE_BANK& operator=(const SPRITE_BANK&) = delete;

    // The sprite stretched over rect (inclusive pixel coordinates: x0 = 10,
    // x1 = 19 covers the ten pixel centres 10..19).
    virtual void Draw(int index, const RECTANGLE& rect, int layer, const COLOUR_ARGB& colour);
    // A camera-facing quad at a world position in the current view's scene.
    virtual void DrawBillboard(int index, const VECTOR& position, const VECTOR2& scale, const COLOUR_ARGB& colour,
                               float angle);
    // As Draw, showing only the sprite's columns from fraction from to
    // fraction to of its width (a gauge's filled and empty parts).
    void DrawColumns(int index, const RECTANGLE& rect, float from, float to, int layer, const COLOUR_ARGB& colour);
    // Natural size times scale, placed by its pivot at position and turned
    // about it by angle (radians).
    virtual void DrawRotated(int index, const VECTOR2& position, int layer, const COLOUR_ARGB& colour,
                             const VECTOR2& scale, float angle);
    // Natural size placed by its pivot, cut to clip; drawn with image 0 and
    // normal blending whatever the bank's settings.
    virtual void DrawStretched(int index, const VECTOR2& position, const RECTANGLE& clip, int layer,
                               const COLOUR_ARGB& colour, bool depthTest, bool depthWrite);

    // Releases what the bank held and reads the file; no textures yet. A
    // missing file is the file system's business.
    void Load(const char* fileName);
    // The textures on every card and the sprite records. Fatal
    // "SPRITE_BANK::Init called twice\n" while the bank has textures.
    void Init();
    // Drops the file image and the texture data; sprites and textures stay.
    void FreeFileData();
    // Sprites, texture slots on every card and kerning copies; the bank can
    // be loaded again.
    void Release();

    void SetImage(int imageIndex) { image = imageIndex; }
    // Sprite a's advance when sprite b follows it: the kerning matrix entry
    // when both have a class, which replaces the advance; 0 when a is not a
    // sprite of the bank.
    float GetAdvance(int a, int b) const;
    // Null for an index outside the bank.
    const SPRITE* GetSprite(int index) const
    {
        return index >= 0 && index < spriteCount ? &sprites[index] : nullptr;
    }
    bool HasTextures() const { return textureBase != -1; }

    int32_t spriteCount = 0;
    SPRITE* sprites = nullptr;
    int32_t textureCount = 0;
    int32_t textureBase = -1;       // first slot in every card's texture table
    uint8_t* fileImage = nullptr;   // header and main data
    uint8_t* textureData = nullptr;
    int32_t image = 0;              // image of multi-image textures every sprite draws with
    int32_t additive = 0;
    float billboardDepth = 0.0f;    // added to the camera-space depth of billboards
    uint8_t* kerningClasses = nullptr; // one per sprite, KERNING_NO_CLASS for none
    int32_t classCount = 0;
    int8_t* kerningMatrix = nullptr;   // classCount × classCount, row = first character
    char name[256] = {};

private:
    // What Load found and checked, for Init.
    struct FILE_LAYOUT {
        uint32_t imageSize = 0;
        uint32_t textureDataSize = 0;
        int32_t textureCount = 0;
        int32_t spriteCount = 0;
        uint32_t spriteOffset = 0;
        uint32_t classOffset = 0;   // 0 none
        int32_t classCount = 0;
        uint32_t matrixOffset = 0;  // 0 none
    };

    void FreeFile();
    void ReadFile();
    void CheckLayout();
    void CheckTextureRecords();
    void CheckSprites();
    void CheckKerning();
    [[noreturn]] void BadFile(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    FILE_LAYOUT file;
};
