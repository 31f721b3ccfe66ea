/*
 * Turns a sprite file into textures and sprite records, and draws sprites as pairs of textured
 * triangles. Load fills two memory blocks and the private layout and checks them; Init then copies
 * out of the blocks without testing bounds again, so it has to run after Load and before
 * FreeFileData. textureBase links the steps: -1 means no textures, otherwise it is the slot added
 * to the sprites' texture numbers and the start of the range Release deletes. Draw methods look
 * the sprite up, compute four corners and texture coordinates and submit a primitive; the
 * screen-space ones share SubmitQuad2D, while billboards build camera-space vertices themselves.
 */
#include "render/sprites/SpriteBank.h"

#include "core/FileSystem.h"
#include "core/Matrix.h"
#include "core/Memory.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/View.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Builds the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 2C 01 00 00 gives 0x12C, which is 300.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Header fields.
constexpr int HEADER_MAIN_SIZE = 8;
// Like its neighbours, a byte position in the header of a four-byte field read through Read32.
constexpr int HEADER_TEXTURE_SIZE = 136;
constexpr int HEADER_TEXTURE_COUNT = 264;
constexpr int HEADER_SPRITE_COUNT = 272;
constexpr int HEADER_SPRITE_OFFSET = 276;
constexpr int HEADER_CLASS_OFFSET = 280;
constexpr int HEADER_CLASS_COUNT = 284;
constexpr int HEADER_MATRIX_OFFSET = 288;

constexpr int FRAME_ENTRY_SIZE = 8; // data offset, data size

// Whether [offset, offset + size) lies in a block of blockSize bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t blockSize)
{
    // Subtracting after the first test keeps the sum from overflowing. With a block of 120, offset
    // 100 and size 50 fail because 50 > 20, and offset 121 stops at the first test, before 120 -
    // 121 could wrap. An empty range at the very end passes.
    return offset <= blockSize && size <= blockSize - offset;
}

// Texture coordinates of a quad's left, top, right and bottom edges.
struct QUAD_UV {
    float uL, vT, uR, vB;
};

// Returns a copy, so DrawColumns and DrawStretched can narrow the coordinates without touching the
// shared sprite record.
QUAD_UV UvOf(const SPRITE& sprite)
{
    return {sprite.uL, sprite.vT, sprite.uR, sprite.vB};
}

// Corners in the order top-left, top-right, bottom-right, bottom-left.
enum : int { TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT };

// A textured 2D quad as two triangles: top-left, top-right, bottom-left and
// top-right, bottom-right, bottom-left. The layer goes first: it sets the
// depth the vertex setters write.
void SubmitQuad2D(const VECTOR2 (&corners)[4], const QUAD_UV& uv, int slot, int imageIndex, int blend, int layer,
                  const COLOUR_ARGB& colour, uint32_t renderFlags)
{
    // Both triangles use the top-right to bottom-left diagonal. The texture array below follows
    // the same corner order, so one index picks a position and its matching coordinate.
    static const int Order[6] = {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT};
    const VECTOR2 texture[4] = {{uv.uL, uv.vT}, {uv.uR, uv.vT}, {uv.uR, uv.vB}, {uv.uL, uv.vB}};
    PRIM* prim = PRIM::SetVertex(PRIM_TEXTURED_2D, 2);
    prim->SetLayer(layer);
    prim->SetTexture(slot, 0, imageIndex, blend);
    // Both depth bits are cleared before the caller's are put in, so renderFlags alone decides
    // depth testing and writing, whatever SetVertex left there.
    prim->renderFlags = (prim->renderFlags & ~(PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE)) | renderFlags;
    for (int i = 0; i < 6; ++i) prim->SetVertex2DTex(i, corners[Order[i]], colour, texture[Order[i]]);
    PRIM::Submit(prim);
}

// True when no corner lies below limit on the chosen axis; a corner exactly on the limit counts as
// beyond. The axis is a member pointer, so the same loop serves x and y.
bool AllAtOrBeyond(const VECTOR2 (&corners)[4], float VECTOR2::*axis, float limit)
{
    for (const VECTOR2& c : corners)
        if (c.*axis < limit) return false;
    return true;
}

// The strict counterpart of AllAtOrBeyond: a corner exactly on the limit makes it false.
bool AllBelow(const VECTOR2 (&corners)[4], float VECTOR2::*axis, float limit)
{
    for (const VECTOR2& c : corners)
        if (!(c.*axis < limit)) return false;
    return true;
}

// Rejects a quad only when all four corners are past the same screen edge. Corners from x = -5 to
// x = 3 are kept, and so is a turned quad that merely passes near a screen corner, so a false
// result does not prove that anything is visible.
bool OffScreen(const VECTOR2 (&corners)[4])
{
    return AllAtOrBeyond(corners, &VECTOR2::x, ScreenWidth) || AllBelow(corners, &VECTOR2::x, 0.0f) ||
           AllAtOrBeyond(corners, &VECTOR2::y, ScreenHeight) || AllBelow(corners, &VECTOR2::y, 0.0f);
}

// The texture in a slot of the first card, or null.
const TEXTURE* FirstCardTexture(int slot)
{
    // One card is enough to ask for a texture's size, because Init gives the bank the same slots
    // on the cards it fills.
    VIDEO_CARD* card = VideoCards[0];
    if (!card || slot < 0 || slot >= card->TextureArray.count) return nullptr;
    return card->TextureArray[slot];
}

} // namespace

SPRITE_BANK::SPRITE_BANK() = default;

// Textures go first, while textureBase and textureCount still describe the range to delete; the
// file blocks are independent of that.
SPRITE_BANK::~SPRITE_BANK()
{
    Release();
    FreeFile();
}

void SPRITE_BANK::FreeFile()
{
    ::Free(fileImage);
    ::Free(textureData);
    // The null pointer is what Init tests to refuse a bank without a file, and it keeps a later
    // FreeFile from passing on an address already freed.
    fileImage = nullptr;
    textureData = nullptr;
}

// Call it after Init, which reads both blocks. A later Init then needs a new Load first.
void SPRITE_BANK::FreeFileData()
{
    FreeFile();
}

// Formats the reason and ends in FatalError with the bank's name in front, so Load has to set name
// before the first check can fail. It does not return, which is why the checks go on without an
// else. Reasons longer than 199 characters are cut.
void SPRITE_BANK::BadFile(const char* format, ...) const
{
    char what[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    FatalError("SPRITE_BANK::Load(%s) - %s\n", name, what);
}

// ---- loading ------------------------------------------------------------------

void SPRITE_BANK::Load(const char* fileName)
{
    Release();
    FreeFile();
    // Resets the layout, because ReadFile leaves textureDataSize untouched for a file without
    // textures and the previous file's size would remain.
    file = FILE_LAYOUT();
    // The stored copy is what ReadFile opens, so a path longer than 255 characters is cut before
    // it is used.
    std::snprintf(name, sizeof name, "%s", fileName);
    ReadFile();
    CheckTextureRecords();
    // Has to follow CheckTextureRecords and precede CheckKerning: it compares texture numbers with
    // a texture count already known not to be negative, and it rejects the negative sprite count
    // that CheckKerning would convert to a huge unsigned size.
    CheckSprites();
    CheckKerning();
}

// Three reads into two blocks: the header, the main data behind it, the
// texture data. Sizes are checked against the file before anything is
// allocated for them.
void SPRITE_BANK::ReadFile()
{
    FILE_HANDLE* handle = FileSystem.Open(name, FILE_MODE_READ, 0);
    if (!handle) BadFile("Unable to open file");
    uint8_t header[SPRITE_BANK_HEADER_SIZE];
    if (handle->size < SPRITE_BANK_HEADER_SIZE || handle->Read(header, SPRITE_BANK_HEADER_SIZE) != SPRITE_BANK_HEADER_SIZE)
        BadFile("File too short for its header");
    // Bytes behind the header, the budget shared by the main data and the texture data. The header
    // test above keeps the subtraction from wrapping.
    uint64_t rest = uint64_t(handle->size) - SPRITE_BANK_HEADER_SIZE;

    uint32_t mainSize = Read32(header + HEADER_MAIN_SIZE);
    if (mainSize > rest) BadFile("Main data of %u bytes beyond the end of the file", mainSize);
    // The header is kept in front of the main data because the file's offsets count from the file
    // start. They then index fileImage directly: offset 420 is the first byte of main data.
    file.imageSize = SPRITE_BANK_HEADER_SIZE + mainSize;
    fileImage = static_cast<uint8_t*>(MallocFileData(int(file.imageSize)));
    std::memcpy(fileImage, header, SPRITE_BANK_HEADER_SIZE);
    if (handle->Read(fileImage + SPRITE_BANK_HEADER_SIZE, int(mainSize)) != int(mainSize))
        BadFile("Unable to read the main data");

    // Taken from the header on the stack, since it decides whether there is a third read. A
    // negative count also enters the branch and is refused later by CheckTextureRecords.
    file.textureCount = int32_t(Read32(header + HEADER_TEXTURE_COUNT));
    if (file.textureCount != 0) {
        uint32_t textureSize = Read32(header + HEADER_TEXTURE_SIZE);
        if (textureSize == 0) FatalError("SPRITE_BANK::Load(%s) - No texture data in file\n", name);
        // mainSize is at most rest here, so the difference cannot wrap. A 1000-byte file has rest
        // = 580; with 500 bytes of main data, at most 80 bytes of texture data are accepted.
        if (textureSize > rest - mainSize) BadFile("Texture data of %u bytes beyond the end of the file", textureSize);
        file.textureDataSize = textureSize;
        textureData = static_cast<uint8_t*>(MallocFileData(int(textureSize)));
        if (handle->Read(textureData, int(textureSize)) != int(textureSize)) BadFile("Unable to read the texture data");
    }
    FileSystem.Release(handle);

    // These values are stored as found; the Check methods that Load calls next must accept them
    // before they are used as offsets or counts.
    file.spriteCount = int32_t(Read32(fileImage + HEADER_SPRITE_COUNT));
    file.spriteOffset = Read32(fileImage + HEADER_SPRITE_OFFSET);
    file.classOffset = Read32(fileImage + HEADER_CLASS_OFFSET);
    file.classCount = int32_t(Read32(fileImage + HEADER_CLASS_COUNT));
    file.matrixOffset = Read32(fileImage + HEADER_MATRIX_OFFSET);
}

// The records start the texture data; each names a frame table (a record
// of frame count 0 still has one frame, as the texture code takes it) whose
// entries name their pixels, all counted from the texture data's start.
void SPRITE_BANK::CheckTextureRecords()
{
    // Must come before the size test, where a negative count would turn into a huge unsigned
    // number and be reported as something else.
    if (file.textureCount < 0) BadFile("Invalid texture count %d", file.textureCount);
    uint32_t size = file.textureDataSize;
    if (!Inside(0, uint64_t(file.textureCount) * TEXTURE_RECORD::FILE_SIZE, size))
        BadFile("%d texture records beyond the texture data", file.textureCount);
    for (int i = 0; i < file.textureCount; ++i) {
        // Init reads the records again with the same arguments, so what passes here is what
        // CreateTexture receives.
        TEXTURE_RECORD record = TEXTURE_RECORD::Read(textureData + i * TEXTURE_RECORD::FILE_SIZE, textureData, size);
        int frames = record.frames ? record.frames : 1;
        if (!Inside(record.frameTable, uint64_t(frames) * FRAME_ENTRY_SIZE, size))
            BadFile("Frame table of texture %d outside the texture data", i);
        for (int f = 0; f < frames; ++f) {
            const uint8_t* entry = textureData + record.frameTable + f * FRAME_ENTRY_SIZE;
            // An entry is the data offset followed by the data size. The enclosing table was
            // checked just above, so reading these eight bytes stays inside the block.
            if (!Inside(Read32(entry), Read32(entry + 4), size))
                BadFile("Frame %d of texture %d outside the texture data", f, i);
        }
    }
}

// Checks the whole record array first, then the texture number that opens each record. Init adds
// textureBase to that number, so one outside the bank would reach a slot belonging to something
// else.
void SPRITE_BANK::CheckSprites()
{
    if (file.spriteCount < 0) BadFile("Invalid sprite count %d", file.spriteCount);
    // Without sprites the record offset is never followed, so its value is not checked.
    if (file.spriteCount == 0) return;
    if (!Inside(file.spriteOffset, uint64_t(file.spriteCount) * SPRITE_FILE_RECORD_SIZE, file.imageSize))
        BadFile("%d sprite records beyond the main data", file.spriteCount);
    for (int i = 0; i < file.spriteCount; ++i) {
        int32_t texture = int32_t(Read32(fileImage + file.spriteOffset + i * SPRITE_FILE_RECORD_SIZE));
        if (texture < 0 || texture >= file.textureCount)
            BadFile("Sprite %d uses texture %d of %d", i, texture, file.textureCount);
    }
}

// Classes and matrix are optional and checked separately; class numbers are compared with the
// class count only when both are there, since GetAdvance needs both to use them.
void SPRITE_BANK::CheckKerning()
{
    if (file.classOffset && !Inside(file.classOffset, uint64_t(file.spriteCount), file.imageSize))
        BadFile("Kerning classes beyond the main data");
    if (!file.matrixOffset || file.classCount == 0) return;
    if (file.classCount < 0) BadFile("Invalid kerning class count %d", file.classCount);
    // In 64 bits the square of any positive 32-bit count fits, so n * n cannot wrap into a small
    // size that would pass.
    uint64_t n = uint64_t(file.classCount);
    if (!Inside(file.matrixOffset, n * n, file.imageSize)) BadFile("Kerning matrix beyond the main data");
    if (!file.classOffset) return;
    for (int i = 0; i < file.spriteCount; ++i) {
        uint8_t kerningClass = fileImage[file.classOffset + i];
        // Class 255 means no class and is allowed whatever the count is; other numbers index the
        // matrix and must be below n.
        if (kerningClass != KERNING_NO_CLASS && kerningClass >= n)
            BadFile("Sprite %d in kerning class %d of %d", i, kerningClass, file.classCount);
    }
}

// ---- textures and sprites -------------------------------------------------------

void SPRITE_BANK::Init()
{
    // textureBase is still set from the first call; going on would lose that range, and Release
    // could no longer delete it. After a Release, Init may run again from file blocks that were
    // kept.
    if (textureBase != -1) FatalError("SPRITE_BANK::Init called twice\n");
    if (!fileImage) FatalError("SPRITE_BANK::Init - No file loaded\n");
    textureCount = file.textureCount;
    spriteCount = file.spriteCount;

    // One base for all cards: the engine adds and removes the same ranges on
    // every card, so each table hands out the same slots.
    for (VIDEO_CARD* card : VideoCards) {
        if (!card) continue;
        // Reserves the bank's slots as one run, so texture i of the bank is slot textureBase + i.
        // Release depends on the run being unbroken.
        textureBase = card->TextureArray.Add(textureCount);
        for (int i = 0; i < textureCount; ++i) {
            TEXTURE_RECORD record = TEXTURE_RECORD::Read(textureData + i * TEXTURE_RECORD::FILE_SIZE, textureData,
                                                         file.textureDataSize);
            card->CreateTexture(textureBase + i, &record, false);
        }
    }

    sprites = static_cast<SPRITE*>(Malloc(spriteCount * int(sizeof(SPRITE))));
    if (spriteCount) std::memcpy(sprites, fileImage + file.spriteOffset, size_t(spriteCount) * sizeof(SPRITE));
    // Turns bank numbers into slots: with textureBase 40, a sprite of texture 2 ends up with 42.
    // This works on the copy, so the file image keeps its own numbers and can serve another Init.
    for (int i = 0; i < spriteCount; ++i) sprites[i].texture += textureBase;

    // The kerning tables are copied because FreeFileData may drop the file image while GetAdvance
    // is still in use.
    if (file.classOffset) {
        kerningClasses = static_cast<uint8_t*>(Malloc(spriteCount));
        if (spriteCount) std::memcpy(kerningClasses, fileImage + file.classOffset, size_t(spriteCount));
    }
    if (file.matrixOffset && file.classCount != 0) {
        // Set together with the matrix, as it is the row length GetAdvance multiplies by.
        classCount = file.classCount;
        kerningMatrix = static_cast<int8_t*>(Malloc(classCount * classCount));
        std::memcpy(kerningMatrix, fileImage + file.matrixOffset, size_t(classCount) * size_t(classCount));
    }
}

// Undoes Init but leaves the file blocks alone. The bank's range is cleared from the global map
// slots first, then deleted from the cards, and last forgotten by setting textureBase to -1, which
// also lets Init run again.
void SPRITE_BANK::Release()
{
    ::Free(sprites);
    sprites = nullptr;
    spriteCount = 0;
    if (textureBase != -1) {
        // The range is half open: base 40 with 5 textures owns slots 40 to 44. A global map slot
        // in it would refer to a deleted texture, so it is reset to -1.
        if (EnvironmentMapTexture >= textureBase && EnvironmentMapTexture < textureBase + textureCount)
            EnvironmentMapTexture = -1;
        if (SpecularMapTexture >= textureBase && SpecularMapTexture < textureBase + textureCount)
            SpecularMapTexture = -1;
        for (VIDEO_CARD* card : VideoCards) {
            if (!card) continue;
            int end = textureBase + textureCount;
            // A card's table may be shorter than the bank's range. With base 40, 5 textures and a
            // table of 43 slots, end becomes 43 and three slots are deleted; a table of 40 or
            // fewer is left alone.
            if (end > card->TextureArray.count) end = card->TextureArray.count;
            if (end > textureBase) card->TextureArray.DeleteRange(textureBase, end - textureBase);
        }
        textureCount = 0;
        textureBase = -1;
    }
    ::Free(kerningClasses);
    ::Free(kerningMatrix);
    kerningClasses = nullptr;
    kerningMatrix = nullptr;
}

// Looks for a kerning entry first and falls back to the sprite's own advance when there are no
// tables, b is outside the bank (as after the last character), or either sprite has no class.
float SPRITE_BANK::GetAdvance(int a, int b) const
{
    const SPRITE* first = GetSprite(a);
    if (!first) return 0.0f;
    if (kerningClasses && kerningMatrix && b >= 0 && b < spriteCount) {
        // GetSprite has already proved a to be in range, so only b needed its own test before
        // indexing.
        int row = kerningClasses[a], column = kerningClasses[b];
        // Rows belong to the first character: with 3 classes, class 1 followed by class 2 reads
        // entry 1 * 3 + 2 = 5. Entries are signed bytes, and an entry of 0 is returned as a step
        // of 0, not as a sign to use the advance.
        if (row != KERNING_NO_CLASS && column != KERNING_NO_CLASS && row < classCount && column < classCount)
            return float(kerningMatrix[row * classCount + column]);
    }
    return first->advance;
}

// ---- drawing ------------------------------------------------------------------

SPRITE_DRAW_HOOK SpriteDrawHook = nullptr;

namespace {

// An inclusive rectangle's pixel edges to the draw hook.
void ReportDraw(const SPRITE_BANK& bank, int index, int layer, const COLOUR_ARGB& colour, const RECTANGLE& rect)
{
    if (!SpriteDrawHook) return;
    // Inclusive pixels become outer edges: x0 = 0 and x1 = 15 are reported as -0.5 to 15.5, a box
    // 16 wide.
    SpriteDrawHook(bank, index, layer, colour, rect.x0 - 0.5f, rect.y0 - 0.5f, rect.x1 + 0.5f, rect.y1 + 0.5f);
}

} // namespace

void SPRITE_BANK::Draw(int index, const RECTANGLE& rect, int layer, const COLOUR_ARGB& colour)
{
    const SPRITE* sprite = GetSprite(index);
    if (!sprite || sprite->IsEmpty()) return;
    // Reported before the screen test, so the hook also hears of sprites that are then skipped as
    // off screen.
    ReportDraw(*this, index, layer, colour, rect);
    if (rect.x0 >= ScreenWidth || rect.x1 < 0 || rect.y0 >= ScreenHeight || rect.y1 < 0) return;
    // The rectangle is inclusive: its edges are pixel centres.
    float left = rect.x0 - 0.5f, right = rect.x1 + 0.5f, top = rect.y0 - 0.5f, bottom = rect.y1 + 0.5f;
    const VECTOR2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    SubmitQuad2D(corners, UvOf(*sprite), sprite->texture, image, additive ? 1 : 0, layer, colour,
                 PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE);
}

// Narrows the texture coordinates but not the rectangle: the chosen columns are stretched over all
// of rect, so the caller passes the rectangle of that part alone. An empty or reversed range, or a
// NaN fraction, draws nothing.
void SPRITE_BANK::DrawColumns(int index, const RECTANGLE& rect, float from, float to, int layer,
                              const COLOUR_ARGB& colour)
{
    const SPRITE* sprite = GetSprite(index);
    if (!sprite || sprite->IsEmpty() || !(from < to)) return;
    ReportDraw(*this, index, layer, colour, rect);
    if (rect.x0 >= ScreenWidth || rect.x1 < 0 || rect.y0 >= ScreenHeight || rect.y1 < 0) return;
    float left = rect.x0 - 0.5f, right = rect.x1 + 0.5f, top = rect.y0 - 0.5f, bottom = rect.y1 + 0.5f;
    const VECTOR2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    QUAD_UV uv = UvOf(*sprite);
    const float width = sprite->uR - sprite->uL;
    // Fractions are taken of the sprite's own span, not of the texture. With uL = 0.2 and uR =
    // 0.6, the range 0.25 to 0.5 gives 0.3 to 0.4.
    uv.uL = sprite->uL + from * width;
    uv.uR = sprite->uL + to * width;
    SubmitQuad2D(corners, uv, sprite->texture, image, additive ? 1 : 0, layer, colour,
                 PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE);
}

void SPRITE_BANK::DrawRotated(int index, const VECTOR2& position, int layer, const COLOUR_ARGB& colour,
                              const VECTOR2& scale, float angle)
{
    const SPRITE* sprite = GetSprite(index);
    if (!sprite || sprite->IsEmpty()) return;
    // Corners are measured from the pivot, which puts it at the origin; scaling and turning then
    // leave it in place, and adding position last puts it where the caller asked.
    float left = -sprite->pivotX, top = -sprite->pivotY;
    float right = sprite->width - sprite->pivotX, bottom = sprite->height - sprite->pivotY;
    VECTOR2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (scale.x != 1.0f || scale.y != 1.0f)
        for (VECTOR2& c : corners) c.Scale(scale);
    // Half a pixel outwards: the corners become pixel edges.
    const VECTOR2 widen[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // Done after scaling, so the margin stays half a pixel at any scale, and before turning, so it
    // turns with the quad. A width of 16 with pivot 8 and scale 2 runs from -16 to 16, then from
    // -16.5 to 16.5.
    for (int i = 0; i < 4; ++i) corners[i] += widen[i];
    if (angle != 0.0f)
        for (VECTOR2& c : corners) c.Rotate(angle);
    for (VECTOR2& c : corners) c += position;
    if (SpriteDrawHook) {
        // A turned sprite covers the box around its turned corners.
        VECTOR2 from = corners[0], to = corners[0];
        for (const VECTOR2& c : corners) {
            from.x = std::min(from.x, c.x);
            from.y = std::min(from.y, c.y);
            to.x = std::max(to.x, c.x);
            to.y = std::max(to.y, c.y);
        }
        SpriteDrawHook(*this, index, layer, colour, from.x, from.y, to.x, to.y);
    }
    // Tested on the final corners, since turning can bring a quad onto the screen or take it off.
    if (OffScreen(corners)) return;
    SubmitQuad2D(corners, UvOf(*sprite), sprite->texture, image, additive ? 1 : 0, layer, colour,
                 PRIM_DEPTH_TEST | PRIM_DEPTH_WRITE);
}

void SPRITE_BANK::DrawBillboard(int index, const VECTOR& position, const VECTOR2& scale, const COLOUR_ARGB& colour,
                                float angle)
{
    const SPRITE* sprite = GetSprite(index);
    if (!sprite) return;
    // Without a view this fails as every primitive does; a view without a
    // camera draws no 3D pass.
    if (!CurrentView) FatalError("PRIM::SetVertex, View not set up");
    if (!CurrentView->camera) return;
    VECTOR centre;
    CurrentView->camera->viewMatrix.Transform(centre, position);
    // Shifts the depth in camera space after the view transform, so x and y stay as they were and
    // the shift follows the viewing direction, not a world axis.
    centre.z += billboardDepth;

    // Camera space has y upwards.
    float left = -sprite->pivotX, right = sprite->width - sprite->pivotX;
    // The pivot is counted down from the top edge, so the signs are reversed against the 2D case:
    // height 10 with pivot 4 spans from 4 down to -6.
    float top = sprite->pivotY, bottom = sprite->pivotY - sprite->height;
    VECTOR corners[4] = {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}};
    if (scale.x != 1.0f || scale.y != 1.0f)
        for (VECTOR& c : corners) {
            c.x *= scale.x;
            c.y *= scale.y;
        }
    if (angle != 0.0f) {
        // The roll is about the camera's z axis and comes before the centre is added, so the quad
        // turns about its pivot and keeps facing the camera.
        MATRIX roll;
        roll.RotationZXY(VECTOR(0, 0, angle));
        for (VECTOR& c : corners) roll.Transform(c, c);
    }
    for (VECTOR& c : corners) {
        c.x += centre.x;
        c.y += centre.y;
        c.z += centre.z;
        c.w = 1.0f;
    }

    static const int Order[6] = {TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT, BOTTOM_RIGHT, BOTTOM_LEFT};
    const VECTOR2 texture[4] = {{sprite->uL, sprite->vT}, {sprite->uR, sprite->vT}, {sprite->uR, sprite->vB},
                                {sprite->uL, sprite->vB}};
    // The vertices are already in camera space, hence this primitive type; a world-space one would
    // apply the view a second time.
    PRIM* prim = PRIM::SetVertex(PRIM_CAMERA_TEXTURED, 2);
    prim->SetTexture(sprite->texture, 0, image, additive ? 1 : 0);
    for (int i = 0; i < 6; ++i) prim->SetVertex3DTex(i, corners[Order[i]], colour, texture[Order[i]]);
    PRIM::Submit(prim);
}

// Cuts the quad on the CPU, moving each cut edge and its texture coordinate together so the
// visible part is not squeezed. Clip values are used as plain edge positions, without the half
// pixel Draw adds around its rectangle.
void SPRITE_BANK::DrawStretched(int index, const VECTOR2& position, const RECTANGLE& clip, int layer,
                                const COLOUR_ARGB& colour, bool depthTest, bool depthWrite)
{
    const SPRITE* sprite = GetSprite(index);
    if (!sprite || sprite->IsEmpty()) return;
    float left = position.x - sprite->pivotX, top = position.y - sprite->pivotY;
    float right = left + sprite->width, bottom = top + sprite->height;
    QUAD_UV uv = UvOf(*sprite);
    if (clip.x1 <= left || clip.y1 <= top || clip.x0 > right || clip.y0 > bottom) return;

    // Sprites map one pixel to one texel, so a cut edge moves its texture
    // coordinate by the pixels cut over the texture's size.
    const TEXTURE* texture = FirstCardTexture(sprite->texture);
    // The cuts and the half-texel shift divide by the texture's size, so without a usable size
    // nothing is drawn or reported.
    if (!texture || texture->width <= 0 || texture->height <= 0) return;
    float tw = float(texture->width), th = float(texture->height);
    if (clip.x0 > left) {
        // Has to come before left is overwritten, as it needs the old edge. With left = 100,
        // clip.x0 = 108 and a texture 64 wide, uL grows by 8 / 64 = 0.125.
        uv.uL += (clip.x0 - left) / tw;
        left = clip.x0;
    }
    if (clip.x1 < right) {
        uv.uR -= (right - clip.x1) / tw;
        right = clip.x1;
    }
    if (clip.y0 > top) {
        uv.vT += (clip.y0 - top) / th;
        top = clip.y0;
    }
    if (clip.y1 < bottom) {
        uv.vB -= (bottom - clip.y1) / th;
        bottom = clip.y1;
    }
    // The corners lie on whole positions, not half a pixel outside, so the coordinates move by
    // half a texel instead. Pixel centres then sample texel centres, as they would with widened
    // edges and unshifted coordinates. Both ends shift alike, so the scale is unchanged.
    uv.uL += 0.5f / tw;
    uv.uR += 0.5f / tw;
    uv.vT += 0.5f / th;
    uv.vB += 0.5f / th;
    const VECTOR2 corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // Here the hook gets the box left after clipping, and a sprite wholly outside clip is not
    // reported.
    if (SpriteDrawHook) SpriteDrawHook(*this, index, layer, colour, left, top, right, bottom);
    SubmitQuad2D(corners, uv, sprite->texture, 0, 0, layer, colour,
                 (depthTest ? PRIM_DEPTH_TEST : 0u) | (depthWrite ? PRIM_DEPTH_WRITE : 0u));
}
