#include "render/Texture.h"

#include "core/FileHandle.h"
#include "core/Memory.h"
#include "render/DeviceFailure.h"
#include "render/Dxtc.h"
#include "render/VideoCard.h"
#include "render/effects/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

int32_t EnvironmentMapTexture = -1;
int32_t SpecularMapTexture = -1;

namespace {

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bits per pixel of each source format code; 0 where the code has no pixels.
const int SourceBits[15] = {8, 24, 32, 4, 16, 16, 16, 32, 4, 16, 0, 0, 0, 8, 8};

int SourceBitsOf(int code)
{
    return code >= 0 && code < 15 ? SourceBits[code] : 0;
}

bool IsPaletteSource(int code)
{
    return code == SOURCE_P8 || code == SOURCE_P4;
}

// Bytes of one palette of the source format.
uint64_t PaletteBytes(int code)
{
    return IsPaletteSource(code) ? (uint64_t(1) << SourceBitsOf(code)) * 4 : 0;
}

// Bytes a level of w × h pixels takes in the record: rows of w × b / 8
// bytes; DXT1 in rows of 4 × 4 blocks, so a level under 4 pixels high has none.
uint64_t SourceLevelBytes(int code, uint64_t w, uint64_t h)
{
    if (code == SOURCE_DXT1) return (h / 4) * w * 2;
    return h * (w * uint64_t(SourceBitsOf(code)) / 8);
}

// Levels the size allows: every level keeps at least one pixel in each
// direction, since the record has no data for empty ones.
int AllowedLevels(int width, int height)
{
    int levels = 1;
    while ((width >> levels) > 0 && (height >> levels) > 0) ++levels;
    return levels;
}

// A bank's texture data handled unsafely would read outside its block: every
// such record ends the program with a clear text instead.
[[noreturn]] void BadRecord(const char* what, int value)
{
    FatalError("TEXTURE::Upload, Invalid texture record: %s (%d)\n", what, value);
}

struct FRAME_DATA {
    const uint8_t* data;
    uint32_t size;
};

// Frame f's entry of the record's frame table, checked against its block.
FRAME_DATA FrameData(const TEXTURE_RECORD* record, int frame)
{
    uint64_t entry = uint64_t(record->frameTable) + uint64_t(frame) * 8;
    if (entry + 8 > record->blockSize) BadRecord("frame table outside its block", frame);
    uint32_t offset = Read32(record->block + entry);
    uint32_t size = Read32(record->block + entry + 4);
    if (uint64_t(offset) + size > record->blockSize) BadRecord("frame data outside its block", frame);
    return {record->block + offset, size};
}

} // namespace

TEXTURE_RECORD TEXTURE_RECORD::Read(const uint8_t* bytes, const uint8_t* block, uint32_t blockSize)
{
    TEXTURE_RECORD record;
    record.mipLevels = bytes[0];
    record.palettes = bytes[1];
    record.frames = bytes[2];
    record.reserved = bytes[3];
    record.format = int32_t(Read32(bytes + 4));
    record.frameTable = Read32(bytes + 8);
    record.width = int32_t(Read32(bytes + 12));
    record.height = int32_t(Read32(bytes + 16));
    uint32_t time = Read32(bytes + 20);
    std::memcpy(&record.frameTime, &time, 4);
    record.flags = Read32(bytes + 24);
    record.dataSize = Read32(bytes + 28);
    record.block = block;
    record.blockSize = blockSize;
    return record;
}

// ---- base ---------------------------------------------------------------------

TEXTURE::~TEXTURE()
{
    TEXTURE::Release();
}

void TEXTURE::Create(const TEXTURE_RECORD* record, VIDEO_CARD* onCard, bool keep)
{
    card = onCard;
    if (!record) return;
    if (record->width <= 0 || record->height <= 0 || record->width > 0x8000 || record->height > 0x8000)
        BadRecord("size", record->width);
    dataSize = int32_t(record->dataSize);
    width = record->width;
    height = record->height;
    // No level is one level; more than the size allows have no pixels.
    levels = record->mipLevels ? record->mipLevels : 1;
    if (levels > AllowedLevels(width, height)) levels = AllowedLevels(width, height);
    // Only the palette formats have palettes: any other count would shift
    // the pixels and multiply the images.
    bool pictured = !(record->flags & TEXTURE_FLAG_RENDER_TARGET);
    palettes = pictured && IsPaletteSource(record->format) ? record->palettes : 0;
    if (pictured && IsPaletteSource(record->format) && palettes == 0) BadRecord("palette format without a palette", 0);
    frames = record->frames ? record->frames : 1;
    frameTime = record->frameTime;
    // A frame time of 0 (or one that is not a number) cannot pace an
    // animation: the texture shows its first frame only.
    if (!(frameTime > 0.0f) || !std::isfinite(frameTime)) {
        frames = 1;
        frameTime = 0.0f;
    }
    if (!images) images = static_cast<IDirect3DBaseTexture8**>(Calloc(ImageCount(), int(sizeof(IDirect3DBaseTexture8*))));
    screenWidth = float(width) / ScreenWidth;
    screenHeight = float(height) / ScreenHeight;
    flags |= record->flags;
    if ((flags & TEXTURE_FLAG_BORDER) && !card->caps.borderAddressing) flags |= TEXTURE_FLAG_CLAMP;
    if (keep) {
        kept = true;
        if (!keptRecord) keptRecord = static_cast<TEXTURE_RECORD*>(Malloc(int(sizeof(TEXTURE_RECORD))));
        *keptRecord = *record;
        keptRecord->block = nullptr;
        keptRecord->blockSize = 0;
    }
}

void TEXTURE::Release()
{
    ReleaseImages();
    Free(images);
    images = nullptr;
    Free(keptRecord);
    keptRecord = nullptr;
}

void TEXTURE::ReleaseImages()
{
    if (!images) return;
    for (int i = 0; i < ImageCount(); ++i) {
        if (images[i]) images[i]->Release();
        images[i] = nullptr;
    }
}

void TEXTURE::SetRenderTarget(IDirect3DDevice8* device)
{
    (void)device;
    FatalError("TEXTURE::SetRenderTarget, Unable to set render target to standard texture\n");
}

IDirect3DBaseTexture8* TEXTURE::GetBaseTexture(int frame, int palette)
{
    int stride = palettes > 1 ? palettes : 1;
    if (!images || frame < 0 || frame >= frames || palette < 0 || palette >= stride) return nullptr;
    return images[frame * stride + palette];
}

IDirect3DTexture8* TEXTURE::GetTexture(int frame, int palette)
{
    IDirect3DBaseTexture8* image = GetBaseTexture(frame, palette);
    return image && image->GetType() == D3DRTYPE_TEXTURE ? static_cast<IDirect3DTexture8*>(image) : nullptr;
}

IDirect3DCubeTexture8* TEXTURE::GetCubeTexture(int frame, int palette)
{
    (void)frame; (void)palette;
    return nullptr;
}

void TEXTURE::CreateImages(const TEXTURE_RECORD* record, D3DFORMAT format, int code, int bits, bool keep)
{
    bitsPerPixel = bits;
    if (keep) return;
    // A bad record is turned away before any device memory is spent on it.
    CheckFrames(record);
    bool lend = CanLend(record, code);
    for (int i = 0; i < ImageCount(); ++i) {
        IDirect3DTexture8* texture = nullptr;
        if (lend)
            D3D_CHECK(".\\Texture",
                      card->device->CreateTextureFrom(UINT(width), UINT(height), UINT(levels), 0, format,
                                                      D3DPOOL_MANAGED, FrameData(record, i).data, record->keeper,
                                                      &texture));
        else
            D3D_CHECK(".\\Texture", card->device->CreateTexture(UINT(width), UINT(height), UINT(levels), 0, format,
                                                                D3DPOOL_MANAGED, &texture));
        if (images[i]) images[i]->Release();
        images[i] = texture;
    }
    if (lend) NoteLentPixels(record, code);
    else Upload(record, code);
}

void TEXTURE_PIXELS::Create(const TEXTURE_RECORD* record, VIDEO_CARD* onCard, bool keep)
{
    TEXTURE::Create(record, onCard, keep);
    CreateImages(record, format, code, bits, keep);
}

void TEXTURE::CheckFrames(const TEXTURE_RECORD* record) const
{
    if (!record || !record->block) return;
    // Every frame must hold what its palettes and levels take before any of
    // it is read. The last row of a 4-bit level of odd width reads one byte
    // past its row; that byte is guarded when it is read.
    uint64_t needed = PaletteBytes(record->format) * uint64_t(palettes);
    for (int l = 0; l < levels; ++l)
        needed += SourceLevelBytes(record->format, uint64_t(width >> l), uint64_t(height >> l));
    for (int f = 0; f < frames; ++f)
        if (FrameData(record, f).size < needed) BadRecord("frame data shorter than its levels", f);
}

void TEXTURE::Upload(const TEXTURE_RECORD* record, int code)
{
    classCode = code;
    flags &= ~TEXTURE_FLAG_PARTIAL_ALPHA;
    if (!record || !record->block) return;
    CheckFrames(record);
    uint64_t paletteBytes = PaletteBytes(record->format);

    int stride = palettes > 1 ? palettes : 1;
    for (int i = 0; i < ImageCount(); ++i) {
        IDirect3DTexture8* texture = GetTexture(i / stride, i % stride);
        if (!texture) continue;
        FRAME_DATA frame = FrameData(record, i / stride);
        const uint8_t* data = frame.data;
        sourceLimit = frame.data + frame.size;
        const uint8_t* palette = data + paletteBytes * uint64_t(i % stride);
        const uint8_t* pixels = data + paletteBytes * uint64_t(palettes);
        for (int l = 0; l < levels; ++l) {
            D3DLOCKED_RECT locked;
            D3D_CHECK(".\\Texture", texture->LockRect(UINT(l), &locked, nullptr, 0));
            pixels = ConvertImage(record, l, locked, pixels, palette, code);
            D3D_CHECK(".\\Texture", texture->UnlockRect(UINT(l)));
        }
    }
    sourceLimit = nullptr;
}

// ---- conversion ---------------------------------------------------------------

namespace {

struct BGRA {
    uint8_t b, g, r, a;
};
static_assert(sizeof(BGRA) == 4, "a line pixel is four bytes");

// Source row y as 8-bit blue, green, red and alpha, a row at a time: the
// format is looked at once per row, not once per pixel, so that the loops
// stay simple enough to be vectorised.
void DecodeRow(int code, const uint8_t* row, int w, const uint8_t* palette, const uint8_t* limit, BGRA* line)
{
    switch (code) {
    case SOURCE_P8:
        for (int x = 0; x < w; ++x) std::memcpy(&line[x], palette + size_t(row[x]) * 4, 4);
        return;
    case SOURCE_P4:
        for (int x = 0; x < w; ++x) {
            uint8_t byte = limit && row + x / 2 >= limit ? 0 : row[x / 2];
            std::memcpy(&line[x], palette + size_t((x & 1) ? byte & 15 : byte >> 4) * 4, 4);
        }
        return;
    case SOURCE_0888:
        for (int x = 0; x < w; ++x) line[x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
        return;
    case SOURCE_8888: std::memcpy(line, row, size_t(w) * 4); return;
    case SOURCE_X888:
        for (int x = 0; x < w; ++x) line[x] = {row[4 * x + 1], row[4 * x + 2], row[4 * x + 3], 255};
        return;
    case SOURCE_1555:
        for (int x = 0; x < w; ++x) {
            uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            line[x] = {uint8_t((v & 31) * 255 / 31), uint8_t(((v >> 5) & 31) * 255 / 31),
                       uint8_t(((v >> 10) & 31) * 255 / 31), uint8_t((v >> 15) * 255)};
        }
        return;
    case SOURCE_0565:
        for (int x = 0; x < w; ++x) {
            uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            line[x] = {uint8_t((v & 31) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63), uint8_t((v >> 11) * 255 / 31),
                       255};
        }
        return;
    case SOURCE_4444:
        for (int x = 0; x < w; ++x) {
            uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            line[x] = {uint8_t((v & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t(((v >> 8) & 15) * 17),
                       uint8_t((v >> 12) * 17)};
        }
        return;
    default: // alpha and grey: all four from the byte
        for (int x = 0; x < w; ++x) line[x] = {row[x], row[x], row[x], row[x]};
        return;
    }
}

// True when one of w blue, green, red, alpha pixels has an alpha strictly
// between 0 and top + 1: what the destination keeps of it is neither clear
// nor opaque.
#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step in two registers kept apart, where the processor
// has AVX2: the same test as below.
__attribute__((target("avx2"))) bool AnyPartialAlphaAvx2(const uint8_t* pixels, int w, uint8_t top)
{
    constexpr int PIXELS_PER_STEP = 16;
    const __m256i one = _mm256_set1_epi8(1), below = _mm256_set1_epi8(char(top - 1));
    __m256i partial[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    int x = 0;
    for (; w - x >= PIXELS_PER_STEP; x += PIXELS_PER_STEP)
        for (int k = 0; k < 2; ++k) {
            __m256i less = _mm256_sub_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * (x + 8 * k))), one);
            partial[k] = _mm256_or_si256(partial[k], _mm256_cmpeq_epi8(_mm256_min_epu8(less, below), less));
        }
    const __m256i alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
    if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_or_si256(partial[0], partial[1]), alphas)) != 0) return true;
    uint8_t partial8 = 0;
    for (; x < w; ++x) partial8 |= uint8_t(uint8_t(pixels[4 * x + 3] - 1) < top);
    return partial8 != 0;
}
#endif

bool AnyPartialAlpha(const uint8_t* pixels, int w, uint8_t top)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return AnyPartialAlphaAvx2(pixels, w, top);
#endif
    int x = 0;
#ifdef __SSE2__
    // Four pixels a step: alpha - 1 below top is alpha - 1 equal to its
    // minimum with top - 1 (top is never 0).
    constexpr int PIXELS_PER_STEP = 4;
    const __m128i one = _mm_set1_epi8(1), below = _mm_set1_epi8(char(top - 1));
    const __m128i alphas = _mm_set1_epi32(int32_t(0xFF000000u));
    __m128i partial = _mm_setzero_si128();
    for (; w - x >= PIXELS_PER_STEP; x += PIXELS_PER_STEP) {
        __m128i less = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * x)), one);
        partial = _mm_or_si128(partial, _mm_cmpeq_epi8(_mm_min_epu8(less, below), less));
    }
    if (_mm_movemask_epi8(_mm_and_si128(partial, alphas)) != 0) return true;
#endif
    uint8_t partial8 = 0;
    for (; x < w; ++x) partial8 |= uint8_t(uint8_t(pixels[4 * x + 3] - 1) < top);
    return partial8 != 0;
}

bool AnyPartialAlpha(const BGRA* line, int w, uint8_t top)
{
    return AnyPartialAlpha(reinterpret_cast<const uint8_t*>(line), w, top);
}

// Writes the line as destination class code; true when one of its pixels has
// partial alpha in that class.
bool EncodeRow(int code, const BGRA* line, int w, uint8_t* out)
{
    switch (code) {
    case CLASS_0888:
        for (int x = 0; x < w; ++x) out[3 * x] = line[x].b, out[3 * x + 1] = line[x].g, out[3 * x + 2] = line[x].r;
        return false;
    case CLASS_8888:
        std::memcpy(out, line, size_t(w) * 4);
        return AnyPartialAlpha(line, w, 254);
    case CLASS_X888:
        for (int x = 0; x < w; ++x)
            out[4 * x] = line[x].b, out[4 * x + 1] = line[x].g, out[4 * x + 2] = line[x].r, out[4 * x + 3] = 0;
        return false;
    case CLASS_1555:
        for (int x = 0; x < w; ++x) {
            const BGRA p = line[x];
            uint32_t v = (p.b >> 3) | (p.g & 0xF8u) << 2 | (p.r & 0xF8u) << 7 | (p.a & 0x80u) << 8;
            out[2 * x] = uint8_t(v), out[2 * x + 1] = uint8_t(v >> 8);
        }
        return AnyPartialAlpha(line, w, 127);
    case CLASS_0565:
        for (int x = 0; x < w; ++x) {
            const BGRA p = line[x];
            uint32_t v = (p.b >> 3) | (p.g & 0xFCu) << 3 | (p.r & 0xF8u) << 8;
            out[2 * x] = uint8_t(v), out[2 * x + 1] = uint8_t(v >> 8);
        }
        return false;
    case CLASS_4444:
        for (int x = 0; x < w; ++x) {
            const BGRA p = line[x];
            uint32_t v = (p.b >> 4) | (p.g & 0xF0u) | (p.r & 0xF0u) << 4 | (p.a & 0xF0u) << 8;
            out[2 * x] = uint8_t(v), out[2 * x + 1] = uint8_t(v >> 8);
        }
        return AnyPartialAlpha(line, w, 239);
    case CLASS_A8:
        for (int x = 0; x < w; ++x) out[x] = line[x].a;
        return false;
    case CLASS_G8:
        for (int x = 0; x < w; ++x) out[x] = uint8_t((line[x].r + line[x].g + line[x].b) / 3);
        return false;
    default: FatalError("Unsupported texture format\n");
    }
}

} // namespace

const uint8_t* TEXTURE::ConvertImage(const TEXTURE_RECORD* record, int level, const D3DLOCKED_RECT& locked,
                                     const uint8_t* pixels, const uint8_t* palette, int code)
{
    int w = width >> level, h = height >> level;
    uint8_t* target = static_cast<uint8_t*>(locked.pBits);
    int source = record->format;

    if (source == SOURCE_DXT1 && code == CLASS_DXT1) {
        for (int r = 0; r < h / 4; ++r) std::memcpy(target + size_t(r) * locked.Pitch, pixels + size_t(r) * w * 2, size_t(w) * 2);
        flags |= TEXTURE_FLAG_PARTIAL_ALPHA;
        return pixels + SourceLevelBytes(SOURCE_DXT1, uint64_t(w), uint64_t(h));
    }
    if (source == SOURCE_V8U8 || code == CLASS_BUMP_088 || code == CLASS_DXT1) {
        if (source != SOURCE_V8U8 || code != CLASS_BUMP_088) FatalError("Unsupported texture format\n");
        for (int r = 0; r < h; ++r) std::memcpy(target + size_t(r) * locked.Pitch, pixels + size_t(r) * w * 2, size_t(w) * 2);
        return pixels + size_t(h) * w * 2;
    }
    if (SourceBitsOf(source) == 0) FatalError("Unsupported texture format\n");
    if (source == SOURCE_8888 && code == CLASS_8888) {
        // The card takes the source's layout: the level goes across as it
        // stands, in one copy where the card's rows lie back to back, and
        // its alphas are looked at only until one is partial.
        size_t rowBytes = size_t(w) * 4;
        if (size_t(locked.Pitch) == rowBytes)
            std::memcpy(target, pixels, rowBytes * size_t(h));
        else
            for (int y = 0; y < h; ++y) std::memcpy(target + size_t(y) * locked.Pitch, pixels + y * rowBytes, rowBytes);
        bool partial = false;
        for (int y = 0; y < h && !partial; ++y) partial = AnyPartialAlpha(pixels + y * rowBytes, w, 254);
        if (partial) flags |= TEXTURE_FLAG_PARTIAL_ALPHA;
        return pixels + rowBytes * size_t(h);
    }

    // A DXT1 source on a card without DXT1: decoded to 32-bit pixels with
    // red and blue exchanged, then written like a 32-bit source.
    std::vector<uint8_t> decoded;
    const uint8_t* rows = pixels;
    int rowBytes = w * SourceBitsOf(source) / 8;
    const uint8_t* end = pixels + SourceLevelBytes(source, uint64_t(w), uint64_t(h));
    if (source == SOURCE_DXT1) {
        Image_DXTC image;
        image.compressed = const_cast<uint8_t*>(pixels);
        image.width = w;
        image.height = h;
        image.compressedSize = (h / 4) * w * 2;
        image.AllocateOutput();
        image.Decompress();
        image.compressed = nullptr; // the bank's data
        decoded.assign(size_t(w) * h * 4, 0);
        if (image.output) {
            for (size_t p = 0; p < decoded.size(); p += 4) {
                decoded[p] = image.output[p + 2];
                decoded[p + 1] = image.output[p + 1];
                decoded[p + 2] = image.output[p];
                decoded[p + 3] = image.output[p + 3];
            }
        }
        rows = decoded.data();
        source = SOURCE_8888;
        rowBytes = w * 4;
    }

    std::vector<BGRA> line(static_cast<size_t>(w));
    const uint8_t* limit = source == SOURCE_P4 ? sourceLimit : nullptr;
    bool partial = false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rows + size_t(y) * rowBytes;
        uint8_t* out = target + size_t(y) * locked.Pitch;
        if (source == SOURCE_8888 && code == CLASS_8888) {
            // A DXT1 level decoded for a card without DXT1.
            std::memcpy(out, row, size_t(w) * 4);
            partial |= AnyPartialAlpha(out, w, 254);
            continue;
        }
        DecodeRow(source, row, w, palette, limit, line.data());
        partial |= EncodeRow(code, line.data(), w, out);
    }
    if (partial) flags |= TEXTURE_FLAG_PARTIAL_ALPHA;
    return end;
}

// ---- streaming ----------------------------------------------------------------

void TEXTURE::Stream(FILE_HANDLE* file)
{
    if (!keptRecord || !file) return;
    TEXTURE_RECORD record = *keptRecord;
    // The file's table has an entry for every frame of the record, also when
    // the texture shows only the first (frame time 0).
    int fileFrames = record.frames ? record.frames : 1;
    uint32_t tableBytes = uint32_t(fileFrames) * 8;
    uint64_t blockSize = uint64_t(record.dataSize) + tableBytes;
    if (blockSize > 0x7FFFFFFF) BadRecord("data size", int(record.dataSize));

    // The streaming manager's read buffer, given back however this ends.
    struct READ_BUFFER {
        uint8_t* data;
        ~READ_BUFFER() { StreamManager.GiveReadBuffer(); }
    } buffer{StreamManager.TakeReadBuffer(int(blockSize))};
    file->Seek(int(record.frameTable), 0);
    int got = file->Read(buffer.data, int(blockSize));
    if (got < 0) got = 0;
    if (uint64_t(got) < blockSize) std::memset(buffer.data + got, 0, size_t(blockSize) - size_t(got));
    // The table's data offsets are rebuilt as running sums from its end.
    uint64_t offset = tableBytes;
    for (int f = 0; f < fileFrames; ++f) {
        uint8_t* entry = buffer.data + size_t(f) * 8;
        uint32_t size = Read32(entry + 4);
        entry[0] = uint8_t(offset), entry[1] = uint8_t(offset >> 8), entry[2] = uint8_t(offset >> 16), entry[3] = uint8_t(offset >> 24);
        offset += size;
        if (offset > blockSize) BadRecord("frame sizes beyond the data size", f);
    }
    record.frameTable = 0;
    record.block = buffer.data;
    record.blockSize = uint32_t(blockSize);
    Create(&record, card, false);
}

// ---- render target ------------------------------------------------------------

void TEXTURE_RENDER_TARGET::Create(const TEXTURE_RECORD* record, VIDEO_CARD* onCard, bool keep)
{
    TEXTURE::Create(record, onCard, keep);
    bitsPerPixel = 32;
    bool opaque = record && record->format == SOURCE_X888;
    classCode = opaque ? CLASS_X888 : CLASS_8888;
    format = opaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
    Restore();
}

void TEXTURE_RENDER_TARGET::Restore()
{
    if (!images || images[0]) return;
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(card->device->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, format,
                                           D3DPOOL_DEFAULT, &texture)))
        return;
    images[0] = texture;
    D3D_CHECK(".\\Texture", card->device->CreateDepthStencilSurface(UINT(width), UINT(height),
                                                                    card->presentParameters.AutoDepthStencilFormat,
                                                                    D3DMULTISAMPLE_NONE, &depthStencil));
}

void TEXTURE_RENDER_TARGET::Invalidate()
{
    if (images && images[0]) {
        images[0]->Release();
        images[0] = nullptr;
    }
    if (depthStencil) depthStencil->Release();
    depthStencil = nullptr;
}

void TEXTURE_RENDER_TARGET::Release()
{
    if (depthStencil) depthStencil->Release();
    depthStencil = nullptr;
    TEXTURE::Release();
}

void TEXTURE_RENDER_TARGET::SetRenderTarget(IDirect3DDevice8* device)
{
    IDirect3DTexture8* texture = GetTexture(0, 0);
    if (!texture) return;
    IDirect3DSurface8* surface = nullptr;
    D3D_CHECK(".\\Texture", texture->GetSurfaceLevel(0, &surface));
    HRESULT result = device->SetRenderTarget(surface, depthStencil);
    surface->Release();
    D3D_CHECK(".\\Texture", result);
}

// ---- back buffer --------------------------------------------------------------

void TEXTURE_SCREEN::Create(const TEXTURE_RECORD* record, VIDEO_CARD* onCard, bool keep)
{
    (void)record; (void)keep;
    TEXTURE::Create(nullptr, onCard, false);
    IDirect3DSurface8* backBuffer = nullptr;
    D3D_CHECK(".\\Texture", card->device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    D3DSURFACE_DESC desc;
    HRESULT result = backBuffer->GetDesc(&desc);
    backBuffer->Release();
    D3D_CHECK(".\\Texture", result);
    PIXEL_FORMAT format;
    format.Init(desc.Format);
    width = int32_t(desc.Width);
    height = int32_t(desc.Height);
    classCode = format.textureClass;
    bitsPerPixel = 8 * format.bytesPerPixel;
    screenWidth = float(width) / ScreenWidth;
    screenHeight = float(height) / ScreenHeight;
    Restore();
}

void TEXTURE_SCREEN::Restore()
{
    depthStencil = nullptr;
    if (SUCCEEDED(card->device->GetDepthStencilSurface(&depthStencil)) && depthStencil)
        depthStencil->Release(); // the device keeps it alive
}

void TEXTURE_SCREEN::SetRenderTarget(IDirect3DDevice8* device)
{
    IDirect3DSurface8* backBuffer = nullptr;
    D3D_CHECK(".\\Texture", device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    HRESULT result = device->SetRenderTarget(backBuffer, depthStencil);
    backBuffer->Release();
    D3D_CHECK(".\\Texture", result);
}

IDirect3DTexture8* TEXTURE_SCREEN::GetTexture(int frame, int palette)
{
    (void)frame; (void)palette;
    FatalError("TEXTURE_SCREEN::GetTexture, Unable to return texture pointer to primary screen\n");
}

// ---- pixels read in place ------------------------------------------------------

bool TEXTURE::CanLend(const TEXTURE_RECORD* record, int code) const
{
    if (!record || !record->block || !record->keeper || palettes != 0) return false;
    int source = record->format;
    bool sameLayout = (source == SOURCE_8888 && code == CLASS_8888) || (source == SOURCE_DXT1 && code == CLASS_DXT1) ||
                      (source == SOURCE_V8U8 && code == CLASS_BUMP_088);
    if (!sameLayout) return false;
    // DXT1 levels must be whole blocks, or the card's level (at least one
    // block) would be larger than the record's.
    if (source == SOURCE_DXT1)
        for (int l = 0; l < levels; ++l)
            if (((width >> l) & 3) || ((height >> l) & 3)) return false;
    return true;
}

void TEXTURE::NoteLentPixels(const TEXTURE_RECORD* record, int code)
{
    classCode = code;
    flags &= ~TEXTURE_FLAG_PARTIAL_ALPHA;
    if (record->format == SOURCE_DXT1) {
        flags |= TEXTURE_FLAG_PARTIAL_ALPHA;
        return;
    }
    if (record->format != SOURCE_8888) return;
    // Each frame's levels one after another, as Upload reads them; a
    // level's rows lie back to back, so it is looked at in long runs.
    constexpr size_t RUN = size_t(1) << 24; // pixels
    for (int f = 0; f < frames && !(flags & TEXTURE_FLAG_PARTIAL_ALPHA); ++f) {
        const uint8_t* pixels = FrameData(record, f).data;
        for (int l = 0; l < levels && !(flags & TEXTURE_FLAG_PARTIAL_ALPHA); ++l) {
            size_t count = size_t(width >> l) * size_t(height >> l);
            for (size_t done = 0; done < count; done += RUN)
                if (AnyPartialAlpha(pixels + done * 4, int(std::min(count - done, RUN)), 254)) {
                    flags |= TEXTURE_FLAG_PARTIAL_ALPHA;
                    break;
                }
            pixels += count * 4;
        }
    }
}
