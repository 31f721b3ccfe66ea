#pragma once
// Immediate-mode primitives: between a view's Begin and Render any code asks
// for a primitive of a kind and element count, fills its vertices, gives it
// a texture, a layer and render flags, and submits it to the current view.
// The view draws its lists in three passes: PrepareStages, Render3D (world
// and camera space) and Render2D (screen space, 24 layers, 23 first so that
// layer 0 ends on top). Vertices come from one of two blocks that change
// over at every present, so a frame's vertices stay untouched while the next
// frame is built.
//
// Limits: 1024 primitives per view between two clears, 512 KB of vertices
// per frame for all views together, 8192 vertices per primitive of a kind an
// indexed pass draws. A request beyond them gets a scratch record with no
// vertices that Submit ignores (logged once per kind of limit), so nothing
// is ever written outside the blocks.
#include "core/Colour.h"
#include "core/Vector.h"
#include "platform/Graphics.h"

#include <cstdint>

class VIDEO_CARD;

// The 2D screen space of sprites, fonts and 2D primitives (y downwards).
extern float ScreenWidth;
extern float ScreenHeight;

enum : int32_t {
    PRIM_LINES_2D = 0,           // 2n vertices, position + colour
    PRIM_TRIANGLES_2D = 1,       // 3n, position + colour
    PRIM_TEXTURED_2D = 2,        // 3n, position + colour + uv
    PRIM_LINES_3D = 3,           // 2n, position + colour
    PRIM_TRIANGLES_3D = 4,       // 3n, position + colour
    PRIM_TEXTURED_3D = 5,        // 3n, position + colour + uv
    PRIM_POINT_SPRITES = 6,      // n, position + size + colour
    PRIM_TEXTURED_STRIP = 7,     // n + 2, position + colour + uv
    PRIM_CAMERA_LINES = 8,       // 2n, filed but never drawn
    PRIM_CAMERA_TRIANGLES = 9,   // 3n, filed but never drawn
    PRIM_CAMERA_TEXTURED = 10,   // 3n, position + colour + uv, camera space
    PRIM_CAMERA_POINTS = 11,     // n, position + size + colour, camera space
};
constexpr int PRIM_KINDS = 12;
constexpr int PRIM_LAYERS = 24;
// Blend mode of the untextured 2D kinds that takes the colour away from
// what is drawn (clamped at black); 0 blends normally, 1 and 2 add.
constexpr int PRIM_BLEND_SUBTRACT = 3;
constexpr int PRIM_RECORDS = 1024;
constexpr int PRIM_BLOCK_SIZE = 0x80000;
constexpr int PRIM_MAX_INDEXED_VERTICES = 8192;

// Vertex formats of the three layouts.
constexpr DWORD PRIM_FVF_COLOUR = D3DFVF_XYZ | D3DFVF_DIFFUSE;                   // 0x42, 16 bytes
constexpr DWORD PRIM_FVF_TEXTURED = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;   // 0x142, 24 bytes
constexpr DWORD PRIM_FVF_POINT = D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE;     // 0x62, 20 bytes

// Render flags.
constexpr uint32_t PRIM_DEPTH_TEST = 1u << 26;     // LESSEQUAL, else ALWAYS
constexpr uint32_t PRIM_ADD_ALL_CHANNELS = 1u << 29; // kinds 5, 7: SRCALPHA/ONE, all four channels, no depth write
constexpr uint32_t PRIM_DEPTH_WRITE = 1u << 30;    // 3D textured kinds
// Texture word: bit 31 marks a primitive filed with blend mode 1 or 2.
constexpr uint32_t PRIM_ADDITIVE = 0x80000000u;

struct PRIM_VERTEX {          // kinds 0, 1, 3, 4, 8, 9
    float x, y, z;
    uint32_t colour;
};
struct PRIM_VERTEX_TEX {      // kinds 2, 5, 7, 10
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct PRIM_VERTEX_POINT {    // kinds 6, 11
    float x, y, z, size;
    uint32_t colour;
};

struct PRIM {
    PRIM* next;
    int32_t kind;
    int32_t vertexCount;
    int32_t byteSize;
    uint8_t* vertices;
    int32_t layer;        // 0..23, kinds 0-2 only; the others are filed in layer 0
    uint32_t texture;     // bits 0-15 slot, 16-23 image row, 24-30 image index, 31 additive
    uint32_t renderFlags;
    int32_t blend;        // 0 alpha, 1 additive with alpha, 2 additive

    // Begins a primitive in the current view. Fatal without one:
    // "PRIM::SetVertex, View not set up".
    static PRIM* SetVertex(int kind, int n);
    // Files the primitive in the current view's lists (same fatal text).
    static void Submit(PRIM* prim);

    // Vertex setters: each writes vertex i (0 <= i < vertexCount) of the
    // kinds it serves and does nothing otherwise.
    void SetVertex2D(int i, const VECTOR2& position, COLOUR_ARGB colour);                    // kinds 0, 1
    void SetVertex2DTex(int i, const VECTOR2& position, COLOUR_ARGB colour, const VECTOR2& uv); // kind 2
    void SetVertex3D(int i, const VECTOR& position, COLOUR_ARGB colour);                     // 3, 4, 8, 9
    void SetVertex3DTex(int i, const VECTOR& position, COLOUR_ARGB colour, const VECTOR2& uv); // 5, 7, 10
    void SetPointSprite(int i, const VECTOR& position, COLOUR_ARGB colour, float size);      // 6, 11

    // Stores the layer and makes its depth the one the 2D setters write.
    // A layer outside 0..23 keeps the current depth; Submit refuses it.
    void SetLayer(int layer);
    void SetTexture(int slot, int row, int image, int blendMode);

    int TextureSlot() const { return int16_t(texture & 0xFFFF); }
    int ImageRow() const { return int8_t((texture >> 16) & 0xFF); }
    int ImageIndex() const { return int(int8_t(((texture >> 24) & 0x7F) << 1)) >> 1; }
    bool IsAdditive() const { return (texture & PRIM_ADDITIVE) != 0; }
    // Filing order of the textured kinds: ascending keys group equal
    // textures, additive ones just before the normal ones.
    int64_t SortKey() const
    {
        return int64_t(TextureSlot()) * 65536 + ImageRow() * 256 + ImageIndex() * 2 - (IsAdditive() ? 1 : 0);
    }

private:
    template <typename VERTEX> VERTEX* VertexAt(int i)
    {
        if (i < 0 || i >= vertexCount || !vertices) return nullptr;
        return reinterpret_cast<VERTEX*>(vertices) + i;
    }
};

// The primitive lists of one view.
class PRIM_LIST {
public:
    PRIM_LIST();
    ~PRIM_LIST();
    PRIM_LIST(const PRIM_LIST&) = delete;
    PRIM_LIST& operator=(const PRIM_LIST&) = delete;

    void Clear();
    // The next record with its vertices reserved in the current block. A
    // kind outside 0..11 is fatal; a request beyond the limits returns the
    // list's scratch record.
    PRIM* Alloc(int kind, int n);
    void Insert(PRIM* prim);

    void PrepareStages(VIDEO_CARD* card);
    void Render3D(VIDEO_CARD* card);
    void Render2D(VIDEO_CARD* card);

    PRIM* Head(int layer, int kind) const { return heads[layer * PRIM_KINDS + kind]; }
    int Count() const { return count; }
    bool IsScratch(const PRIM* prim) const { return prim == &scratch; }

private:
    PRIM* heads[PRIM_LAYERS * PRIM_KINDS];
    int32_t count = 0;
    PRIM* records; // PRIM_RECORDS, from Malloc32
    PRIM scratch;
};

// The two vertex blocks, one global instance.
class PRIM_BUFFER {
public:
    PRIM_BUFFER();
    ~PRIM_BUFFER() { Free(); }

    void Init();
    void Flip();
    void Free();

    // The next bytes of the current block, or null when the block is missing
    // or has fewer than bytes left.
    uint8_t* Take(int bytes);
    float LayerDepth(int layer) const { return layerDepths[layer][2]; }
    int Used() const { return blocks[current] ? int(cursor - blocks[current]) : 0; }

    int32_t current = 0;
    uint8_t* blocks[2] = {};
    uint8_t* cursor = nullptr;
    float layerDepths[PRIM_LAYERS][4];
    float currentLayerDepth = 0.0f;
};

extern PRIM_BUFFER PrimBuffer;

// The image a primitive's texture word names on the card, and the texture's
// flags (0x2 clamp, 0x4 border). Null when the slot is below 0, outside the
// card's texture table or empty: such primitives draw nothing.
IDirect3DBaseTexture8* GetPrimTexture(VIDEO_CARD* card, const PRIM& prim, uint32_t* flags);

// The vertex setters are inline: a frame writes thousands of vertices.
inline void PRIM::SetVertex2D(int i, const VECTOR2& position, COLOUR_ARGB colour)
{
    if (kind != PRIM_LINES_2D && kind != PRIM_TRIANGLES_2D) return;
    if (PRIM_VERTEX* v = VertexAt<PRIM_VERTEX>(i)) *v = {position.x, position.y, PrimBuffer.currentLayerDepth, colour.argb};
}

inline void PRIM::SetVertex2DTex(int i, const VECTOR2& position, COLOUR_ARGB colour, const VECTOR2& uv)
{
    if (kind != PRIM_TEXTURED_2D) return;
    if (PRIM_VERTEX_TEX* v = VertexAt<PRIM_VERTEX_TEX>(i))
        *v = {position.x, position.y, PrimBuffer.currentLayerDepth, colour.argb, uv.x, uv.y};
}

inline void PRIM::SetVertex3D(int i, const VECTOR& position, COLOUR_ARGB colour)
{
    if (kind != PRIM_LINES_3D && kind != PRIM_TRIANGLES_3D && kind != PRIM_CAMERA_LINES &&
        kind != PRIM_CAMERA_TRIANGLES) return;
    if (PRIM_VERTEX* v = VertexAt<PRIM_VERTEX>(i)) *v = {position.x, position.y, position.z, colour.argb};
}

inline void PRIM::SetVertex3DTex(int i, const VECTOR& position, COLOUR_ARGB colour, const VECTOR2& uv)
{
    if (kind != PRIM_TEXTURED_3D && kind != PRIM_TEXTURED_STRIP && kind != PRIM_CAMERA_TEXTURED) return;
    if (PRIM_VERTEX_TEX* v = VertexAt<PRIM_VERTEX_TEX>(i))
        *v = {position.x, position.y, position.z, colour.argb, uv.x, uv.y};
}

inline void PRIM::SetPointSprite(int i, const VECTOR& position, COLOUR_ARGB colour, float size)
{
    if (kind != PRIM_POINT_SPRITES && kind != PRIM_CAMERA_POINTS) return;
    if (PRIM_VERTEX_POINT* v = VertexAt<PRIM_VERTEX_POINT>(i))
        *v = {position.x, position.y, position.z, size, colour.argb};
}
