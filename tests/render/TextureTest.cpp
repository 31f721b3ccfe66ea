// Textures over the null device: the image conversions bit for bit, palettes
// and frames, the checks on texture records, and DXT1 decoding from hand-made
// blocks and against an outside encoder and decoder (libsquish).
#include "core/Config.h"
#include "core/FileHandle.h"
#include "fixtures/Bytes.h"
#include "fixtures/TextureRecords.h"
#include "platform/GraphicsNull.h"
#include "render/Dxtc.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using RECORD_SPEC = fixtures::TEXTURE_SPEC;

std::vector<uint8_t> BlockOf(const RECORD_SPEC& spec)
{
    return fixtures::TextureBlock(spec);
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
        a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
        a.textureFormats = render_test::AllTextureFormats();
        a.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
        Direct3D = platform::CreateNullDirect3D(&script);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        card->CreateDevice();
        slot = card->TextureArray.Add(1);
    }

    void TearDown() override
    {
        delete card;
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
        IniBasePath[0] = '\0';
    }

    // Makes the texture with the source format sent to class code.
    TEXTURE* Make(const RECORD_SPEC& spec, int code)
    {
        card->modes[card->modeIndex].textureMap[spec.format] = code;
        block = BlockOf(spec);
        TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), block.data(), uint32_t(block.size()));
        EXPECT_TRUE(card->CreateTexture(slot, &record, false));
        return card->TextureArray[slot];
    }

    // The bytes of a level of an image, row after row without the pitch.
    static std::vector<uint8_t> Pixels(TEXTURE* texture, int frame, int palette, int level, int rowBytes, int rows)
    {
        IDirect3DTexture8* image = texture->GetTexture(frame, palette);
        std::vector<uint8_t> bytes;
        if (!image) return bytes;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(image->LockRect(UINT(level), &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        image->UnlockRect(UINT(level));
        return bytes;
    }

    TEXTURE* MakeKept(const RECORD_SPEC& spec, uint32_t tableOffset);
    static void StreamFrom(TEXTURE* texture, const fixtures::BYTES& file);

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    int slot = 0;
    std::vector<uint8_t> block;
};

// ---- conversions ------------------------------------------------------------------

// Every source format read into blue, green, red, alpha (seen through the
// 32-bit class, which writes them as they are).
TEST_F(TextureTest, EverySourceFormatReadsItsChannels)
{
    const std::vector<uint8_t> palette8 = [] {
        std::vector<uint8_t> p(256 * 4, 0);
        p[4 * 1] = 11, p[4 * 1 + 1] = 22, p[4 * 1 + 2] = 33, p[4 * 1 + 3] = 44;
        p[4 * 200] = 0xF0, p[4 * 200 + 1] = 0xE0, p[4 * 200 + 2] = 0xD0, p[4 * 200 + 3] = 0x80;
        return p;
    }();
    std::vector<uint8_t> palette4(16 * 4, 0);
    palette4[4 * 1] = 1, palette4[4 * 1 + 1] = 2, palette4[4 * 1 + 2] = 3, palette4[4 * 1 + 3] = 4;
    palette4[4 * 14] = 5, palette4[4 * 14 + 1] = 6, palette4[4 * 14 + 2] = 7, palette4[4 * 14 + 3] = 8;
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
    struct CASE {
        const char* name;
        uint32_t format;
        uint8_t palettes;
        std::vector<uint8_t> data;       // palettes, then two pixels
        std::vector<uint8_t> expected;   // two pixels as b, g, r, a
    } cases[] = {
        {"8-bit palette", 0, 1, join(palette8, {1, 200}), {11, 22, 33, 44, 0xF0, 0xE0, 0xD0, 0x80}},
        {"4-bit palette, high nibble first", 3, 1, join(palette4, {0x1E}), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"24-bit", 1, 0, {0x10, 0x80, 0xF0, 0xFF, 0x00, 0x7F}, {0x10, 0x80, 0xF0, 255, 0xFF, 0x00, 0x7F, 255}},
        {"32-bit", 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"X888 skips its first byte", 7, 0, {0x55, 1, 2, 3, 0x66, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        // 0x8000 | 31 << 10 | 16 << 5 | 1 and 31 << 5 | 30: channels × 255 / 31, alpha bit × 255.
        {"1555", 4, 0, {0x01, 0xFE, 0xFE, 0x03}, {8, 131, 255, 255, 246, 255, 0, 0}},
        // 31 << 11 | 32 << 5 | 1 and 0: green × 255 / 63.
        {"565", 5, 0, {0x01, 0xFC, 0x00, 0x00}, {8, 129, 255, 255, 0, 0, 0, 255}},
        // 0x8F17: each nibble × 17.
        {"4444", 6, 0, {0x17, 0x8F, 0x00, 0xF0}, {119, 17, 255, 136, 0, 0, 0, 255}},
        {"alpha", 13, 0, {0x40, 0xFF}, {0x40, 0x40, 0x40, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"grey", 14, 0, {0x90, 0x00}, {0x90, 0x90, 0x90, 0x90, 0, 0, 0, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        RECORD_SPEC spec;
        spec.format = c.format;
        spec.palettes = c.palettes;
        spec.width = 2;
        spec.frameData = {c.data};
        TEXTURE* texture = Make(spec, CLASS_8888);
        EXPECT_EQ(Pixels(texture, 0, 0, 0, 8, 1), c.expected);
    }
}

// Every destination class written from known 8-bit channels.
TEST_F(TextureTest, EveryDestinationClassWritesItsBits)
{
    // Two pixels: b, g, r, a.
    const std::vector<uint8_t> source = {0x1F, 0x87, 0xF3, 0x90, 0x08, 0x04, 0x0C, 0x00};
    struct CASE {
        const char* name;
        int code;
        int bytes;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"0888", CLASS_0888, 3, {0x1F, 0x87, 0xF3, 0x08, 0x04, 0x0C}},
        {"8888", CLASS_8888, 4, {0x1F, 0x87, 0xF3, 0x90, 0x08, 0x04, 0x0C, 0x00}},
        {"X888 writes alpha 0", CLASS_X888, 4, {0x1F, 0x87, 0xF3, 0x00, 0x08, 0x04, 0x0C, 0x00}},
        // 0x1F >> 3 | 0x80 << 2 | 0xF0 << 7 | 0x80 << 8 = 0xFA03; 1 | 0 | 8 << 7 = 0x0401.
        {"1555", CLASS_1555, 2, {0x03, 0xFA, 0x01, 0x04}},
        // 3 | 0x84 << 3 | 0xF0 << 8 = 0xF423; 1 | 4 << 3 | 8 << 8 = 0x0821.
        {"0565", CLASS_0565, 2, {0x23, 0xF4, 0x21, 0x08}},
        // 1 | 0x80 | 0xF0 << 4 | 0x90 << 8 = 0x9F81; 0 | 0 | 0 | 0.
        {"4444", CLASS_4444, 2, {0x81, 0x9F, 0x00, 0x00}},
        {"alpha", CLASS_A8, 1, {0x90, 0x00}},
        {"grey: the mean of the colours", CLASS_G8, 1, {(0x1F + 0x87 + 0xF3) / 3, (0x08 + 0x04 + 0x0C) / 3}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        RECORD_SPEC spec;
        spec.width = 2;
        spec.frameData = {source};
        EXPECT_EQ(Pixels(Make(spec, c.code), 0, 0, 0, 2 * c.bytes, 1), c.expected);
    }
}

TEST_F(TextureTest, PartialAlphaThresholdsByClass)
{
    struct CASE {
        int code;
        uint8_t alpha;
        bool partial;
    } cases[] = {
        {CLASS_8888, 0, false}, {CLASS_8888, 1, true}, {CLASS_8888, 254, true}, {CLASS_8888, 255, false},
        {CLASS_1555, 1, true}, {CLASS_1555, 100, true}, {CLASS_1555, 127, true}, {CLASS_1555, 128, false},
        {CLASS_1555, 200, false}, {CLASS_4444, 1, true}, {CLASS_4444, 239, true}, {CLASS_4444, 240, false},
        {CLASS_0565, 100, false}, {CLASS_X888, 100, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.code << " alpha " << int(c.alpha));
        RECORD_SPEC spec;
        spec.frameData = {{10, 20, 30, c.alpha}};
        TEXTURE* texture = Make(spec, c.code);
        EXPECT_EQ((texture->flags & TEXTURE_FLAG_PARTIAL_ALPHA) != 0, c.partial);
        // The same pixel in a row of opaque ones whose colours would be
        // partial alphas: only alphas count, wherever the pixel is (in the
        // rows' runs of 4 and 16 pixels, and after them).
        const struct {
            uint32_t width, at;
        } places[] = {{8, 5}, {40, 5}, {40, 13}, {40, 29}, {40, 37}};
        for (const auto& place : places) {
            RECORD_SPEC row;
            row.width = place.width;
            std::vector<uint8_t> pixels;
            for (uint32_t x = 0; x < row.width; ++x)
                pixels.insert(pixels.end(), {100, 100, 100, uint8_t(x == place.at ? c.alpha : 255)});
            row.frameData = {pixels};
            EXPECT_EQ((Make(row, c.code)->flags & TEXTURE_FLAG_PARTIAL_ALPHA) != 0, c.partial) << place.at;
        }
    }
    // The 1555 bit itself: 100 writes 0, 200 writes 1.
    RECORD_SPEC spec;
    spec.width = 2;
    spec.frameData = {{0, 0, 0, 100, 0, 0, 0, 200}};
    EXPECT_EQ(Pixels(Make(spec, CLASS_1555), 0, 0, 0, 4, 1), (std::vector<uint8_t>{0, 0, 0, 0x80}));
}

// Rows are converted one after another into the image's pitch, and a
// partial alpha counts wherever it is: here only in the last pixel.
TEST_F(TextureTest, EveryRowConvertsAndPartialAlphaIsSeenInAnyRow)
{
    RECORD_SPEC spec;
    spec.width = 3;
    spec.height = 3;
    std::vector<uint8_t> pixels, colours;
    for (uint8_t i = 1; i <= 9; ++i) {
        pixels.insert(pixels.end(), {i, uint8_t(i * 2), uint8_t(i * 3), uint8_t(i == 9 ? 128 : 255)});
        colours.insert(colours.end(), {i, uint8_t(i * 2), uint8_t(i * 3)});
    }
    spec.frameData = {pixels};
    TEXTURE* texture = Make(spec, CLASS_0888);
    EXPECT_EQ(Pixels(texture, 0, 0, 0, 9, 3), colours);
    texture = Make(spec, CLASS_8888);
    EXPECT_EQ(Pixels(texture, 0, 0, 0, 12, 3), pixels);
    EXPECT_NE(texture->flags & TEXTURE_FLAG_PARTIAL_ALPHA, 0u);
    pixels.back() = 255;
    spec.frameData = {pixels};
    EXPECT_EQ(Make(spec, CLASS_8888)->flags & TEXTURE_FLAG_PARTIAL_ALPHA, 0u);
}

TEST_F(TextureTest, CrossFormatConversions)
{
    // 565 white into 1555 and 4444, 4444 into 565: through 8-bit channels.
    RECORD_SPEC spec;
    spec.format = 5;
    spec.frameData = {{0xFF, 0xFF}};
    EXPECT_EQ(Pixels(Make(spec, CLASS_1555), 0, 0, 0, 2, 1), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(Pixels(Make(spec, CLASS_4444), 0, 0, 0, 2, 1), (std::vector<uint8_t>{0xFF, 0xFF}));
    spec.format = 6;
    spec.frameData = {{0x5A, 0x3C}}; // a 3, r 12, g 5, b 10: 204, 85, 170 -> 0xCAB5
    EXPECT_EQ(Pixels(Make(spec, CLASS_0565), 0, 0, 0, 2, 1), (std::vector<uint8_t>{0xB5, 0xCA}));
}

// ---- palettes, frames, levels -----------------------------------------------------

TEST_F(TextureTest, ImagesPerFrameAndPalette)
{
    RECORD_SPEC spec;
    spec.format = 0;
    spec.palettes = 3;
    spec.frames = 2;
    spec.frameData.clear();
    for (int f = 0; f < 2; ++f) {
        std::vector<uint8_t> data(3 * 256 * 4, 0);
        for (int p = 0; p < 3; ++p) {
            uint8_t* entry = data.data() + p * 1024 + 4 * (f + 1); // index f + 1
            entry[0] = uint8_t(10 * f + p), entry[3] = 255;
        }
        data.push_back(uint8_t(f + 1)); // the one pixel
        spec.frameData.push_back(data);
    }
    TEXTURE* texture = Make(spec, CLASS_8888);
    EXPECT_EQ(texture->ImageCount(), 6);
    for (int f = 0; f < 2; ++f)
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Pixels(texture, f, p, 0, 4, 1)[0], 10 * f + p) << f << "," << p;
}

TEST_F(TextureTest, FourBitRowsTruncateAndLevelsFollowEachOther)
{
    // Width 5 at 4 bits: rows of 2 bytes; the fifth pixel is not in the data.
    std::vector<uint8_t> palette(16 * 4, 0);
    for (int i = 0; i < 16; ++i) palette[4 * i] = uint8_t(i), palette[4 * i + 3] = 255;
    RECORD_SPEC spec;
    spec.format = 3;
    spec.palettes = 1;
    spec.width = 5;
    spec.height = 2;
    spec.frameData = {palette};
    spec.frameData[0].insert(spec.frameData[0].end(), {0x12, 0x34, 0x56, 0x78});
    TEXTURE* texture = Make(spec, CLASS_8888);
    std::vector<uint8_t> row1 = Pixels(texture, 0, 0, 0, 20, 2);
    EXPECT_EQ(row1[0], 1);
    EXPECT_EQ(row1[4], 2);
    EXPECT_EQ(row1[8], 3);
    EXPECT_EQ(row1[12], 4);
    EXPECT_EQ(row1[20], 5); // row 2 starts two bytes on

    // Three levels of 32-bit pixels, each level after the one before.
    RECORD_SPEC mip;
    mip.levels = 3;
    mip.width = mip.height = 4;
    std::vector<uint8_t> data;
    for (int level = 0, n = 16; level < 3; ++level, n /= 4)
        for (int i = 0; i < n; ++i) data.insert(data.end(), {uint8_t(level), 0, 0, 255});
    mip.frameData = {data};
    texture = Make(mip, CLASS_8888);
    EXPECT_EQ(texture->levels, 3);
    EXPECT_EQ(Pixels(texture, 0, 0, 2, 4, 1)[0], 2);
    EXPECT_EQ(Pixels(texture, 0, 0, 1, 4, 1)[0], 1);
}

// ---- unsafe records ---------------------------------------------------------------

TEST_F(TextureTest, RecordFiguresAreMadeSound)
{
    struct CASE {
        const char* name;
        RECORD_SPEC spec;
        int frames, palettes, levels;
    };
    RECORD_SPEC noFrames;
    noFrames.frames = 0;
    noFrames.frameData = {{1, 2, 3, 4}};
    RECORD_SPEC stillAnimation;
    stillAnimation.frames = 3;
    stillAnimation.frameTime = 0.0f;
    stillAnimation.frameData = {{1, 2, 3, 4}}; // only the first frame is ever read
    RECORD_SPEC strayPalettes;
    strayPalettes.palettes = 5;
    strayPalettes.frameData = {{1, 2, 3, 4}};
    RECORD_SPEC noLevels;
    noLevels.levels = 0;
    noLevels.frameData = {{1, 2, 3, 4}};
    RECORD_SPEC tooManyLevels;
    tooManyLevels.levels = 9;
    tooManyLevels.width = 8;
    tooManyLevels.height = 2;
    tooManyLevels.frameData = {std::vector<uint8_t>((16 + 4) * 4, 0)};
    const CASE cases[] = {
        {"frame count 0 is one frame", noFrames, 1, 0, 1},
        {"frame time 0 shows the first frame only", stillAnimation, 1, 0, 1},
        {"palettes of a non-palette format are ignored", strayPalettes, 1, 0, 1},
        {"no levels is one level", noLevels, 1, 0, 1},
        {"levels clamp to the size", tooManyLevels, 1, 0, 2},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        TEXTURE* texture = Make(c.spec, CLASS_8888);
        EXPECT_EQ(texture->frames, c.frames);
        EXPECT_EQ(texture->palettes, c.palettes);
        EXPECT_EQ(texture->levels, c.levels);
        EXPECT_EQ(texture->ImageCount(), c.frames * (c.palettes > 1 ? c.palettes : 1));
        EXPECT_EQ(Pixels(texture, 0, 0, 0, 4, 1)[0], c.spec.frameData[0][0]);
    }
}

TEST_F(TextureTest, RecordsPointingOutsideTheirBlockAreFatal)
{
    auto make = [&](RECORD_SPEC spec, auto patch) {
        if (spec.format < 15) card->modes[card->modeIndex].textureMap[spec.format] = CLASS_8888;
        block = BlockOf(spec);
        patch(block);
        TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), block.data(), uint32_t(block.size()));
        return Fatal([&] { card->CreateTexture(slot, &record, false); });
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    RECORD_SPEC one;
    one.frameData = {{1, 2, 3, 4}};
    const std::string prefix = "TEXTURE::Upload, Invalid texture record: ";
    EXPECT_EQ(make(one, [&](auto& b) { put32(b, 8, 0xFFFFFFF0u); }), prefix + "frame table outside its block (0)\n");
    EXPECT_EQ(make(one, [&](auto& b) { put32(b, 32, 0x7FFFFFFFu); }), prefix + "frame data outside its block (0)\n");
    EXPECT_EQ(make(one, [&](auto& b) { put32(b, 36, 0xFFFFFFFFu); }), prefix + "frame data outside its block (0)\n");
    // Two frames whose second entry lies past the block's end.
    RECORD_SPEC two = one;
    two.frames = 2;
    EXPECT_EQ(make(two, [](auto&) {}), prefix + "frame table outside its block (1)\n");
    // A frame that holds fewer bytes than its palettes and levels take.
    RECORD_SPEC shortFrame;
    shortFrame.width = shortFrame.height = 4;
    shortFrame.levels = 2;
    shortFrame.frameData = {std::vector<uint8_t>(16 * 4, 0)}; // level 1 missing
    EXPECT_EQ(make(shortFrame, [](auto&) {}), prefix + "frame data shorter than its levels (0)\n");
    RECORD_SPEC paletteless;
    paletteless.format = 0;
    EXPECT_EQ(make(paletteless, [](auto&) {}), prefix + "palette format without a palette (0)\n");
    RECORD_SPEC huge = one;
    huge.width = 0x10000000;
    EXPECT_EQ(make(huge, [](auto&) {}), prefix + "size (268435456)\n");
    RECORD_SPEC cube = one;
    cube.flags = TEXTURE_FLAG_CUBE_MAP;
    EXPECT_EQ(make(cube, [](auto&) {}), "Unable to create cube-map texture (2)");
    RECORD_SPEC unknown = one;
    unknown.format = 40;
    EXPECT_EQ(make(unknown, [](auto&) {}), "Unable to find suitable texture format (40)");
}

TEST_F(TextureTest, RecreatingTheSpecularSlotClearsIt)
{
    SpecularMapTexture = slot;
    EnvironmentMapTexture = 0;
    RECORD_SPEC spec;
    spec.frameData = {{1, 2, 3, 4}};
    Make(spec, CLASS_8888);
    EXPECT_EQ(SpecularMapTexture, -1);
    EXPECT_EQ(EnvironmentMapTexture, 0);
    EnvironmentMapTexture = -1;
}

TEST_F(TextureTest, KeptRecordsHaveNoImagesUntilStreamed)
{
    RECORD_SPEC spec;
    spec.frameData = {{1, 2, 3, 4}};
    card->modes[card->modeIndex].textureMap[2] = CLASS_8888;
    block = BlockOf(spec);
    TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), block.data(), uint32_t(block.size()));
    EXPECT_FALSE(card->CreateTexture(slot, &record, true));
    TEXTURE* texture = card->TextureArray[slot];
    EXPECT_TRUE(texture->kept);
    EXPECT_EQ(texture->GetTexture(0, 0), nullptr);
}

// A texture kept for streaming from spec, its frame table at tableOffset of
// the file it streams from.
TEXTURE* TextureTest::MakeKept(const RECORD_SPEC& spec, uint32_t tableOffset)
{
    card->modes[card->modeIndex].textureMap[spec.format] = CLASS_8888;
    block = BlockOf(spec);
    TEXTURE_RECORD record = TEXTURE_RECORD::Read(block.data(), nullptr, 0);
    record.frameTable = tableOffset; // a file offset while the record is kept
    EXPECT_FALSE(card->CreateTexture(slot, &record, true));
    return card->TextureArray[slot];
}

void TextureTest::StreamFrom(TEXTURE* texture, const fixtures::BYTES& file)
{
    FILE_HANDLE_MEM handle;
    handle.data = const_cast<uint8_t*>(file.data.data());
    handle.size = int(file.data.size());
    handle.borrowed = true;
    texture->Stream(&handle);
}

TEST_F(TextureTest, StreamingReadsTheKeptDataAndReleaseReturnsToKept)
{
    // In the file: 12 bytes of something else, then the frame table (its
    // offsets are rebuilt as running sums) and two frames of 2 × 1 pixels.
    fixtures::BYTES file;
    file.Raw("twelve bytes", 12);
    file.U32(0xDEAD), file.U32(8), file.U32(0xBEEF), file.U32(8);
    file.Raw("\x01\x00\x00\xFF\x02\x00\x00\xFF\x03\x00\x00\xFF\x04\x00\x00\xFF", 16);
    RECORD_SPEC spec;
    spec.frames = 2;
    spec.width = 2;
    spec.frameData = {std::vector<uint8_t>(8), std::vector<uint8_t>(8)};
    TEXTURE* texture = MakeKept(spec, 12);

    StreamFrom(texture, file);
    EXPECT_EQ(Pixels(texture, 0, 0, 0, 8, 1)[4], 2);
    EXPECT_EQ(Pixels(texture, 1, 0, 0, 8, 1)[0], 3);
    texture->ReleaseImages();
    EXPECT_EQ(texture->GetTexture(0, 0), nullptr);
    EXPECT_TRUE(texture->kept);

    // Sizes that run past the record's data size are fatal.
    file.PatchU32(16, 64);
    EXPECT_EQ(Fatal([&] { StreamFrom(texture, file); }),
              "TEXTURE::Upload, Invalid texture record: frame sizes beyond the data size (0)\n");
}

TEST_F(TextureTest, StreamingAStillAnimationSkipsTheWholeFrameTable)
{
    // Two frames in the file but a frame time of 0: the texture shows the
    // first frame only, whose pixels still lie after both table entries.
    fixtures::BYTES file;
    file.U32(0), file.U32(4), file.U32(0), file.U32(4);
    file.Raw("\x11\x22\x33\xFF\x44\x55\x66\xFF", 8);
    RECORD_SPEC spec;
    spec.frames = 2;
    spec.frameTime = 0.0f;
    spec.frameData = {std::vector<uint8_t>(4), std::vector<uint8_t>(4)};
    TEXTURE* texture = MakeKept(spec, 0);
    ASSERT_EQ(texture->frames, 1);

    StreamFrom(texture, file);
    EXPECT_EQ(Pixels(texture, 0, 0, 0, 4, 1), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
}

// ---- DXT1 -------------------------------------------------------------------------

std::vector<uint8_t> Block(uint16_t c0, uint16_t c1, uint8_t rows)
{
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows, rows, rows, rows};
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks, int width, int height)
{
    std::vector<uint8_t> out(size_t(width) * height * 4, 0);
    DecodeDXT1Blocks(blocks.data(), width, height, out.data(), width * 4);
    return out;
}

TEST(Dxt1, HandMadeBlocks)
{
    struct CASE {
        const char* name;
        uint16_t c0, c1;
        uint8_t rows; // the same index byte on every row
        std::vector<uint8_t> first; // pixel 0, r g b a
    } cases[] = {
        {"colour 0 expands without replication", 0xFFFF, 0x0000, 0x00, {248, 252, 248, 255}},
        {"four colours: two thirds of colour 0", 0xFFFF, 0x0000, 0xAA, {165, 168, 165, 255}},
        {"four colours: one third of colour 0", 0xFFFF, 0x0000, 0xFF, {82, 84, 82, 255}},
        {"colour 1", 0xF800, 0x001F, 0x55, {0, 0, 248, 255}},
        {"three colours: the half", 0x001F, 0xF800, 0xAA, {124, 0, 124, 255}},
        {"three colours: transparent is cyan with alpha 0", 0x1234, 0x1234, 0xFF, {0, 255, 255, 0}},
        {"equal colours use the three-colour rule", 0x1234, 0x1234, 0xAA, {16, 68, 160, 255}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out = Decode(Block(c.c0, c.c1, c.rows), 4, 4);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), c.first);
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), c.first); // every index alike
    }
    // Index bits: pixel 0 of a row in bits 0-1, rows in order.
    std::vector<uint8_t> b = Block(0xFFFF, 0x0000, 0);
    b[4] = 0xE4; // pixels 0, 1, 2, 3 take indices 0, 1, 2, 3
    b[7] = 0x01;
    std::vector<uint8_t> out = Decode(b, 4, 4);
    EXPECT_EQ(out[0], 248);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[8], 165);
    EXPECT_EQ(out[12], 82);
    EXPECT_EQ(out[(3 * 4 + 0) * 4], 0); // row 3 pixel 0: index 1
}

TEST(Dxt1, PartialBlocksAndSmallLevelsDecodeNothingOutside)
{
    // 6 × 6: one whole block; the rest stays 0.
    std::vector<uint8_t> blocks = Block(0xFFFF, 0x0000, 0);
    blocks.resize(64, 0xFF);
    std::vector<uint8_t> out = Decode(blocks, 6, 6);
    EXPECT_EQ(out[(3 * 6 + 3) * 4], 248);
    EXPECT_EQ(out[(0 * 6 + 4) * 4 + 3], 0);
    EXPECT_EQ(out[(4 * 6 + 0) * 4 + 3], 0);
    for (int side : {1, 2, 3}) {
        std::vector<uint8_t> small = Decode(blocks, side, 8);
        EXPECT_EQ(small, std::vector<uint8_t>(small.size(), 0)) << side;
    }
}

TEST_F(TextureTest, Dxt1OnAndOffACardWithTheFormat)
{
    // 8 × 8 with two levels: level 0 four blocks, level 1 one block, level 2
    // (2 × 2) takes no data.
    std::vector<uint8_t> level0;
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> b = Block(0xF800, 0x001F, 0x00); // red
        level0.insert(level0.end(), b.begin(), b.end());
    }
    std::vector<uint8_t> level1 = Block(0x07E0, 0x0000, 0x00); // green
    RECORD_SPEC spec;
    spec.format = 8;
    spec.width = spec.height = 8;
    spec.levels = 3;
    spec.frameData = {level0};
    spec.frameData[0].insert(spec.frameData[0].end(), level1.begin(), level1.end());

    // Kept as blocks on a card with DXT1, and always partially transparent.
    TEXTURE* direct = Make(spec, CLASS_DXT1);
    EXPECT_TRUE(direct->flags & TEXTURE_FLAG_PARTIAL_ALPHA);
    EXPECT_EQ(direct->levels, 3);
    std::vector<uint8_t> copied = Pixels(direct, 0, 0, 0, 16, 2);
    EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.begin() + 16),
              std::vector<uint8_t>(level0.begin(), level0.begin() + 16));
    EXPECT_EQ(Pixels(direct, 0, 0, 1, 8, 1), level1);

    // Decoded into 565 the colours survive and level 1 starts w × h / 2 on.
    TEXTURE* decoded = Make(spec, CLASS_0565);
    EXPECT_FALSE(decoded->flags & TEXTURE_FLAG_PARTIAL_ALPHA);
    std::vector<uint8_t> red = Pixels(decoded, 0, 0, 0, 16, 8);
    for (size_t i = 0; i < red.size(); i += 2) ASSERT_EQ(red[i] | red[i + 1] << 8, 0xF800) << i;
    std::vector<uint8_t> green = Pixels(decoded, 0, 0, 1, 8, 4);
    for (size_t i = 0; i < green.size(); i += 2) ASSERT_EQ(green[i] | green[i + 1] << 8, 0x07E0) << i;
    // The 2 × 2 level has no blocks: it decodes to zero pixels.
    EXPECT_EQ(Pixels(decoded, 0, 0, 2, 4, 2), std::vector<uint8_t>(8, 0));
}

// ---- DXT1 against libsquish ---------------------------------------------------------

// Images with smooth and noisy areas and transparent holes, encoded by
// libsquish (which chooses three-colour blocks where pixels are transparent).
std::vector<uint8_t> TestImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            bool noisy = ((x / 8) + (y / 8)) % 3 == 0;
            p[0] = noisy ? uint8_t(random()) : uint8_t(x * 255 / width);
            p[1] = noisy ? uint8_t(random()) : uint8_t(y * 255 / height);
            p[2] = uint8_t((x * y) & 255);
            p[3] = (random() % 11 == 0) ? 0 : 255;
        }
    return rgba;
}

TEST(Dxt1, MatchesLibsquishBlockForBlock)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const int width = 64, height = 32;
        std::vector<uint8_t> image = TestImage(width, height, seed);
        std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(width, height, squish::kDxt1)));
        squish::CompressImage(image.data(), width, height, blocks.data(), squish::kDxt1);
        std::vector<uint8_t> reference(image.size());
        squish::DecompressImage(reference.data(), width, height, blocks.data(), squish::kDxt1);
        std::vector<uint8_t> ours = Decode(blocks, width, height);

        int transparent = 0, threeColourBlocks = 0;
        for (size_t b = 0; b < blocks.size(); b += 8) {
            const uint8_t* block = &blocks[b];
            threeColourBlocks += (block[0] | block[1] << 8) <= (block[2] | block[3] << 8);
            // The block's four colours by each decoder, from blocks of one index.
            uint8_t refPalette[4][64], ourPalette[4][64];
            for (int k = 0; k < 4; ++k) {
                std::vector<uint8_t> probe(block, block + 8);
                std::memset(&probe[4], k * 0x55, 4);
                squish::Decompress(refPalette[k], probe.data(), squish::kDxt1);
                DecodeDXT1Blocks(probe.data(), 4, 4, ourPalette[k], 16);
            }
            int bx = int(b / 8) % (width / 4), by = int(b / 8) / (width / 4);
            for (int i = 0; i < 16; ++i) {
                size_t at = ((size_t(by) * 4 + i / 4) * width + bx * 4 + i % 4) * 4;
                // Every index whose reference colour is the pixel's: ours must
                // be our colour for one of them (indices of equal colours are
                // interchangeable).
                bool match = false;
                for (int k = 0; k < 4 && !match; ++k)
                    match = std::memcmp(&refPalette[k][0], &reference[at], 4) == 0 &&
                            std::memcmp(&ourPalette[k][0], &ours[at], 4) == 0;
                ASSERT_TRUE(match) << "seed " << seed << " block " << b / 8 << " pixel " << i;
                // Alpha is exactly the reference's; colours differ only by
                // the low bits the reference replicates.
                ASSERT_EQ(ours[at + 3], reference[at + 3]);
                if (reference[at + 3] == 0) {
                    ++transparent;
                    ASSERT_EQ(ours[at], 0);
                    ASSERT_EQ(ours[at + 1], 255);
                    ASSERT_EQ(ours[at + 2], 255);
                } else {
                    for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(ours[at + c] - reference[at + c]), 7);
                }
            }
        }
        EXPECT_GT(transparent, 0);
        EXPECT_GT(threeColourBlocks, 0);
    }
}

} // namespace
