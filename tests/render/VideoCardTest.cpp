// Video cards over the null device: the render-state cache, the mode list and
// the mode choosers, vertex buffers and the default shader.
#include "core/Config.h"
#include "core/Memory.h"
#include "platform/GraphicsNull.h"
#include "render/VBuffer.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using render_test::Mode;

// Each test gets a null Direct3D whose only adapter is described by script, and every device call
// is recorded in that same script. MakeCard builds the card on top of it, registers it as card 0,
// and clears the record, so the counts a test reads start at zero. The tests then change the card,
// its cache or a vertex buffer, and check either the recorded calls or the values kept in memory.
// Errors that would end the program are caught by Fatal and compared as text. TearDown takes
// everything down in the reverse order, so no global outlives its test.
class CardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings sections go to a folder that does not exist: never written.
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.desktop = Mode(1024, 768, D3DFMT_X8R8G8B8);
        a.depthFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32};
        a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1};
        // Nine modes go in and seven are expected in the card's list: 320x240 is too small, and
        // the second 640x480 at 16 bits differs from the first only in its refresh rate. The
        // 16-bit modes come first, so the indices the tests use, 0 to 2 for 16 bits and 3 to 6 for
        // X8R8G8B8, depend on this order.
        a.modes = {Mode(320, 240, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_R5G6B5, 60), Mode(640, 480, D3DFMT_R5G6B5, 75),
                   Mode(800, 600, D3DFMT_R5G6B5), Mode(1024, 768, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8),
                   Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(1280, 1024, D3DFMT_X8R8G8B8)};
        Direct3D = platform::CreateNullDirect3D(&script);
    }

    void TearDown() override
    {
        // The card goes first, while its Direct3D still exists and IniBasePath still points at the
        // missing folder, because deleting a card saves its settings. A test that has deleted its
        // own card must leave the pointer null, which makes this delete do nothing.
        delete card;
        Direct3D->Release();
        Direct3D = nullptr;
        VideoCards[0] = nullptr;
        IniBasePath[0] = '\0';
    }

    // A second call overwrites the pointer without deleting the earlier card, so a test that loops
    // has to delete the card and null the pointer itself. Pass false where only the adapter is
    // queried, as for the mode list, and true where calls must reach a device.
    VIDEO_CARD* MakeCard(bool withDevice)
    {
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        if (withDevice) render_test::CreateBareDevice(card);
        // Drops the calls made while the device was being created; without this the exact counts
        // in the tests would include them.
        script.Clear();
        return card;
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
};


// ---- render-state cache -----------------------------------------------------

TEST_F(CardTest, StateCacheSendsOnlyChanges)
{
    MakeCard(true);
    card->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    card->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    card->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    card->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    // A fresh cache holds the unknown marker, so the first call of each pair differs from it and
    // is sent, and the second matches the cached value and is dropped.
    EXPECT_EQ(script.Count("SetRenderState"), 1);
    EXPECT_EQ(script.Count("SetTextureStageState"), 1);

    // 0xFFFFFFFF stands for unknown: a fresh cache takes the value as set.
    card->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    EXPECT_EQ(script.Count("SetRenderState"), 1);
}

TEST_F(CardTest, ReadRenderStateLoadsTheDeviceDefaults)
{
    MakeCard(true);
    card->ReadRenderState();
    EXPECT_EQ(card->cache.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(card->cache.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    // Stage states lie in one flat array, STAGE_STATE_COUNT entries to a stage, indexed by stage
    // times that count plus the state. The entry for stage 3 reads 3 because Direct3D starts each
    // stage on the texture coordinate set of its own number.
    EXPECT_EQ(card->cache.stageStates[0 * STAGE_STATE_COUNT + D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(card->cache.stageStates[3 * STAGE_STATE_COUNT + D3DTSS_TEXCOORDINDEX], 3u);
    EXPECT_EQ(card->cache.renderStates[0], RENDER_STATE_UNKNOWN); // outside the ranges read
    EXPECT_EQ(card->cache.renderStates[100], RENDER_STATE_UNKNOWN);
    script.Clear();
    // The value equals the default just read from the device, so it is already in the cache and no
    // call is needed.
    card->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    EXPECT_EQ(script.Count("SetRenderState"), 0);
}

TEST_F(CardTest, PopRestoresOnlyKnownValuesThatDiffer)
{
    MakeCard(true);
    card->ReadRenderState();
    card->SetRenderState(D3DRS_ALPHAREF, 10);
    card->PushRenderState();
    card->SetRenderState(D3DRS_ALPHAREF, 20);
    card->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    card->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Only the calls made by the pop are to be counted. It has three differences to undo: ALPHAREF
    // from 20 to 10, CULLMODE from NONE to CCW, and the colour operation of stage 0.
    script.Clear();
    card->PopRenderState();
    EXPECT_EQ(script.Count("SetRenderState"), 2);
    EXPECT_EQ(script.Count("SetTextureStageState"), 1);
    DWORD value;
    // The values are read from the device and not from the cache, which shows that the pop really
    // sent them.
    card->device->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 10u);
    card->device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    EXPECT_EQ(card->stackDepth, 0);
}

TEST_F(CardTest, AnUnknownPushedValueIsNotRestored)
{
    MakeCard(true); // cache all unknown
    card->PushRenderState();
    card->SetRenderState(D3DRS_ALPHAREF, 20);
    script.Clear();
    // The pushed block holds the unknown marker for ALPHAREF, so there is no earlier value to
    // send. The cache has to stay at 20, which is what the device still has.
    card->PopRenderState();
    EXPECT_EQ(script.Count("SetRenderState"), 0);
    EXPECT_EQ(card->cache.renderStates[D3DRS_ALPHAREF], 20u);
}

TEST_F(CardTest, StackOverflowAndUnderflowAreFatal)
{
    MakeCard(true);
    for (int i = 0; i < RENDER_STATE_STACK_SIZE; ++i) card->PushRenderState();
    EXPECT_EQ(Fatal([&] { card->PushRenderState(); }),
              "VIDEO_CARD::PushRenderState, Render state stack overflow (10 blocks)");
    // As many pops as the stack has blocks succeed after the refused push, so that push must have
    // left the depth unchanged. One pop more finds the stack empty.
    for (int i = 0; i < RENDER_STATE_STACK_SIZE; ++i) card->PopRenderState();
    EXPECT_EQ(Fatal([&] { card->PopRenderState(); }), "VIDEO_CARD::PopRenderState, Render state stack underflow");
}

TEST_F(CardTest, DeviceFailureIsFatalWithItsName)
{
    MakeCard(true);
    // The hook sees each call and decides its result. It fails by name, so other calls still
    // succeed, and it is installed after MakeCard so that creating the device is not affected.
    script.fail = [](const platform::GRAPHICS_CALL& call) {
        return call.name == "SetRenderState" ? D3DERR_INVALIDCALL : D3D_OK;
    };
    std::string text = Fatal([&] { card->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS); });
    // The text has a number between the brackets, so the parts on either side of it are looked for
    // separately.
    EXPECT_NE(text.find(".\\VideoCard ("), std::string::npos) << text;
    EXPECT_NE(text.find(") : D3DFAIL : D3DERR_INVALIDCALL"), std::string::npos) << text;
}

// ---- modes ------------------------------------------------------------------

TEST_F(CardTest, ModeListDropsSmallModesAndKeepsTheFirstRefreshRate)
{
    MakeCard(false);
    card->GetAdapterModes();
    ASSERT_EQ(card->GetModeCount(), 7);
    EXPECT_EQ(card->GetDisplayMode(0).Width, 640u);
    EXPECT_EQ(card->GetDisplayMode(0).RefreshRate, 60u);
    EXPECT_EQ(card->GetMode(0).bitsPerPixel, 16);
    EXPECT_EQ(card->GetMode(4).bitsPerPixel, 24); // X8R8G8B8 reports 24 bits in 4 bytes
    const VIDEO_MODE& mode = card->GetMode(0);
    ASSERT_EQ(mode.depthFormatCount, 3);
    EXPECT_EQ(mode.depthFormats[0].format, D3DFMT_D16);
    EXPECT_EQ(mode.depthFormats[1].format, D3DFMT_D24S8);
    EXPECT_EQ(mode.depthFormats[2].format, D3DFMT_D32);
    EXPECT_EQ(mode.depthFormats[1].stencilBits, 8);
    // Supported here: 2 (8888), 4 (1555), 5 (565), 6 (4444), 8 (DXT1).
    const int expectedMap[TEXTURE_FORMAT_COUNT] = {2, 2, 2, 4, 4, 5, 6, 2, 8, 15, 15, 15, 15, 15, 15};
    // Supported codes map to themselves and the others to a substitute: 3 goes to 4, and 0, 1 and
    // 7 go to 2. The codes from 9 up have no substitute among the supported ones and give 15.
    for (int code = 0; code < TEXTURE_FORMAT_COUNT; ++code)
        EXPECT_EQ(mode.textureMap[code], expectedMap[code]) << "source code " << code;
}

TEST_F(CardTest, ChoosersStepThroughTheList)
{
    MakeCard(false);
    card->GetAdapterModes();
    // 0: 640x480x16 1: 800x600x16 2: 1024x768x16 3: 640x480x24 4: 800x600x24 5: 1024x768x24 6: 1280x1024x24
    struct { const char* name; int (VIDEO_CARD::*find)(int) const; int from, expected; } cases[] = {
        {"larger", &VIDEO_CARD::FindLargerMode, 0, 1},
        {"larger at the top", &VIDEO_CARD::FindLargerMode, 2, 2},
        {"larger 24", &VIDEO_CARD::FindLargerMode, 5, 6},
        {"smaller", &VIDEO_CARD::FindSmallerMode, 2, 1},
        {"smaller at the bottom", &VIDEO_CARD::FindSmallerMode, 3, 3},
        {"deeper", &VIDEO_CARD::FindDeeperMode, 1, 4},
        {"deeper at the top", &VIDEO_CARD::FindDeeperMode, 6, 6},
        {"shallower", &VIDEO_CARD::FindShallowerMode, 5, 2},
    };
    // Each finder takes a list index and returns one, giving back the index it was handed when
    // there is no step to take. Larger and smaller stay within one depth: from 2, the largest
    // 16-bit mode, larger returns 2 although entry 3 follows. Deeper and shallower keep the size,
    // so 1 leads to 4 and 5 leads to 2.
    for (const auto& c : cases) EXPECT_EQ((card->*c.find)(c.from), c.expected) << c.name;
}

TEST_F(CardTest, NearestAndWindowedModes)
{
    MakeCard(false);
    card->GetAdapterModes();
    card->desktopBits = 32;
    int mode = -1, depth = -1;
    struct { bool fullScreen; int w, h, bits, stencil; bool exact; int mode, depth; } nearest[] = {
        {true, 800, 600, 32, 0, true, 4, 2},  // 32 bits matches X8R8G8B8 by bytes; last qualifying depth
        {true, 800, 600, 16, 0, true, 1, 2},
        {true, 810, 600, 16, 0, false, 1, 2},
        {true, 800, 600, 16, 8, true, 1, 1},  // only D24S8 has stencil
        {false, 800, 600, 16, 0, true, 1, 2}, // windowed: depth bytes of the 32-bit desktop: D24S8, D32
    };
    for (const auto& c : nearest) {
        card->settings->FullScreen = c.fullScreen;
        // The result tells whether the size was met exactly, but mode and depth are filled in
        // either way: 810x600 returns false and still yields entry 1, 800x600 at 16 bits.
        EXPECT_EQ(card->FindNearestMode(c.w, c.h, c.bits, c.stencil, &mode, &depth), c.exact) << c.w << "x" << c.bits;
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(depth, c.depth);
    }
    card->settings->FullScreen = false;
    // Unlike the nearest search, this one stops at the first depth format that qualifies, so it
    // gives D24S8 at index 1 and not D32 at index 2. It also refuses a size that is not listed, as
    // 1000x700 below shows.
    EXPECT_TRUE(card->FindWindowedMode(640, 480, 32, 0, &mode, &depth));
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(depth, 1); // first with 4 depth bytes
    EXPECT_FALSE(card->FindWindowedMode(1000, 700, 32, 0, &mode, &depth));
}

// A heap that refuses to grow a block to one size.
size_t RefusedSize = 0;
// Refuses one exact size and passes the rest on to realloc. As with a failed realloc, the old
// block stays valid.
void* RefusingReallocate(void* block, size_t size)
{
    return size == RefusedSize ? nullptr : std::realloc(block, size);
}

TEST_F(CardTest, AModeListThatCannotGrowIsFatalWithTheNameOfWhatGrew)
{
    struct {
        const char* what;
        size_t refused;
        const char* text;
    } cases[] = {
        {"a second mode", 2 * sizeof(VIDEO_MODE), "Out of memory in SCREEN::GetAdapterModes"},
        {"a second depth format", 2 * sizeof(PIXEL_FORMAT), "Out of memory in SCREEN::CheckDepthFormat"},
    };
    const HEAP refusing = {std::malloc, RefusingReallocate, std::free};
    // Each refused size is that of two elements, so the first mode or depth format is stored and
    // the failure comes when the list grows to hold a second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeCard(false);
        RefusedSize = c.refused;
        SetHeapForTesting(&refusing);
        std::string text = Fatal([&] { card->GetAdapterModes(); });
        // The normal heap returns before the checks and the delete, so the refusal touches nothing
        // but GetAdapterModes.
        SetHeapForTesting(nullptr);
        EXPECT_EQ(text, c.text);
        delete card;
        card = nullptr;
    }
}

TEST_F(CardTest, NearestModeWithoutAnyDepthFormatIsFatal)
{
    // The null Direct3D reads the script through its pointer, so a change made after SetUp still
    // counts. The modes are listed as usual but carry no depth format, and the message repeats the
    // size, bits and stencil asked for.
    script.adapters[0].depthFormats.clear();
    MakeCard(false);
    card->GetAdapterModes();
    int mode, depth;
    EXPECT_EQ(Fatal([&] { card->FindNearestMode(800, 600, 16, 0, &mode, &depth); }),
              "Unable to obtain video mode: 800x600 D16S0");
}

TEST_F(CardTest, PixelFormatsKnowTheirFiguresAndRefuseOthers)
{
    PIXEL_FORMAT f;
    f.Init(D3DFMT_R5G6B5);
    EXPECT_EQ(f.redMask, 0xF800u);
    EXPECT_EQ(f.greenMask, 0x07E0u);
    EXPECT_EQ(f.textureClass, 5);
    f.Init(D3DFMT_A1R5G5B5);
    EXPECT_EQ(f.alphaMask, 0x8000u);
    f.Init(D3DFMT_D24X4S4);
    EXPECT_EQ(f.depthBits, 24);
    EXPECT_EQ(f.stencilBits, 4);
    // Unused bits count towards the size: 24 depth, 4 unused and 4 stencil bits make 32 bits, or 4
    // bytes.
    EXPECT_EQ(f.depthBytes, 4);
    EXPECT_EQ(Fatal([&] { f.Init(D3DFMT_P8); }), "PIXEL_FORMAT::Init, Invalid Pixel Format 41");
}

// ---- vertex buffers and shaders -------------------------------------------------

TEST_F(CardTest, VertexElementOffsetsFollowTheFormat)
{
    MakeCard(true);
    // Offsets count four-byte units, with -1 for an element the format lacks. In the first row the
    // position takes units 0 to 2 and the normal 3 to 5, so the colour is at 6 and the texture
    // coordinates at 7, and 9 units give the stride of 36. In the third row two blend weights
    // follow the position and push the normal to 5.
    struct { uint32_t fvf; int stride; int position, normal, size, diffuse, uv; } cases[] = {
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 0, 3, -1, 6, 7},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE, 20, 0, -1, 3, 4, -1},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL, 32, 0, 5, -1, -1, -1},
        {0, 16, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        VERTEX_BUFFER buffer;
        buffer.Create(0, 4, 0, c.fvf, c.stride, true);
        EXPECT_EQ(buffer.positionOffset, c.position) << c.fvf;
        EXPECT_EQ(buffer.normalOffset, c.normal) << c.fvf;
        EXPECT_EQ(buffer.pointSizeOffset, c.size) << c.fvf;
        EXPECT_EQ(buffer.diffuseOffset, c.diffuse) << c.fvf;
        EXPECT_EQ(buffer.uvOffset, c.uv) << c.fvf;
    }
}

TEST_F(CardTest, FillMarksTranslucencyAndPublishesTheCountLast)
{
    MakeCard(true);
    struct VERTEX { float x, y, z; uint32_t colour; };
    uint16_t indices[3] = {0, 1, 2};
    // One vertex with alpha below 0xFF is enough, even 0xFE. In the last row the same four bytes
    // hold a point size, so their zero top byte must not be read as alpha. Both layouts take 16
    // bytes, which lets one VERTEX serve for each.
    struct { uint32_t fvf; uint32_t colour; bool translucent; } cases[] = {
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 0xFEFFFFFFu, true},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 0xFF123456u, false},
        {D3DFVF_XYZ | D3DFVF_PSIZE, 0x00000000u, false}, // no diffuse: never translucent
    };
    for (const auto& c : cases) {
        VERTEX vertices[3] = {{0, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, c.colour}, {0, 1, 0, 0xFFFFFFFFu}};
        VERTEX_BUFFER buffer;
        buffer.Create(0, 3, 3, c.fvf, sizeof(VERTEX), true);
        EXPECT_EQ(buffer.GetVertexCount(), 0); // created, not yet loaded
        buffer.Fill(vertices, indices);
        EXPECT_EQ(buffer.GetVertexCount(), 3);
        EXPECT_EQ(buffer.translucent, c.translucent) << std::hex << c.colour;
    }
}

TEST_F(CardTest, LockedElementsReadAndWrite)
{
    MakeCard(true);
    VERTEX_BUFFER buffer;
    buffer.Create(0, 2, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, false);
    uint8_t* vertices = nullptr;
    buffer.Lock(&vertices, nullptr);
    buffer.SetPosition(1, {1, 2, 3, 0});
    buffer.SetNormal(1, {0, 1, 0, 0});
    uint32_t colour = 0x80FF0000u;
    // Vertex 1 starts at byte 36, one stride in. Its colour is unit 6, 24 bytes further on, and
    // its texture coordinates are unit 7, at 28.
    std::memcpy(vertices + 36 + 24, &colour, 4);
    float uv[2] = {0.25f, 0.75f};
    std::memcpy(vertices + 36 + 28, uv, 8);
    VECTOR p = buffer.GetPosition(1);
    EXPECT_EQ(p.y, 2.0f);
    // The position was set with w as 0, but the format stores only x, y and z, so reading it back
    // supplies 1.
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(buffer.GetNormal(1).y, 1.0f);
    EXPECT_EQ(buffer.GetColour(1), colour);
    float u, v;
    buffer.GetUV(1, &u, &v);
    EXPECT_EQ(v, 0.75f);
    buffer.Unlock();
    EXPECT_EQ(buffer.GetVertexCount(), 2);
}

TEST_F(CardTest, SelectBindsIndicesOnlyOnStreamZero)
{
    MakeCard(true);
    VERTEX_BUFFER buffer;
    buffer.Create(0, 3, 3, D3DFVF_XYZ, 12, true);
    // The device has one index buffer for all its streams, so binding a second stream must leave
    // it alone.
    buffer.Select(1);
    EXPECT_EQ(script.Count("SetStreamSource"), 1);
    EXPECT_EQ(script.Count("SetIndices"), 0);
    buffer.Select(0);
    EXPECT_EQ(script.Count("SetIndices"), 1);
}

// Byte sizes that a 32-bit size cannot hold are refused as the device
// refuses memory it cannot have, never wrapped round to a small buffer.
TEST_F(CardTest, BuffersTooLargeForTheirSizeAreRefused)
{
    MakeCard(true);
    const struct {
        const char* what;
        int vertices, indices, stride;
    } cases[] = {
        {"vertices", 0x08000001, 0, 32},
        {"negative vertex count", -1, 3, 12},
        {"negative index count", 3, -1, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool from : {false, true}) {
            VERTEX_BUFFER buffer;
            std::string text = Fatal([&] {
                if (from) buffer.CreateFrom(0, c.vertices, c.indices, D3DFVF_XYZ, c.stride, true, nullptr, nullptr, nullptr);
                else buffer.Create(0, c.vertices, c.indices, D3DFVF_XYZ, c.stride, true);
            });
            EXPECT_EQ(text.rfind(".\\VBuffer (", 0), 0u) << text;
            EXPECT_NE(text.find("D3DFAIL : E_OUTOFMEMORY"), std::string::npos) << text;
        }
    }
    // The refusal has to come before any buffer is made. With 3 vertices and -1 indices the vertex
    // half is valid, yet it must not be created either.
    EXPECT_EQ(script.Count("CreateVertexBuffer") + script.Count("CreateIndexBuffer"), 0);
}

TEST_F(CardTest, CreateOnAMissingCardIsFatal)
{
    VERTEX_BUFFER buffer;
    // MakeCard is not called here, so slot 2 has no card behind it; the number is checked before
    // any device is needed.
    EXPECT_EQ(Fatal([&] { buffer.Create(2, 3, 0, D3DFVF_XYZ, 12, true); }),
              "VERTEX_BUFFER::Create, Invalid video card number");
}

TEST_F(CardTest, DefaultShaderSelectsFixedFunctionAndEmptiesStreamOne)
{
    MakeCard(true);
    VSHADER_DEFAULT* shader = new VSHADER_DEFAULT(card);
    EXPECT_STREQ(shader->name, "NO NAME");
    card->SetShader(3, shader);
    // Storing in slot 3 grows the table to four entries, and the skipped slots 1 and 2 must read
    // as null.
    ASSERT_EQ(card->GetShaderCount(), 4);
    EXPECT_EQ(card->GetShader(1), nullptr);
    EXPECT_EQ(card->GetShader(2), nullptr);
    card->GetShader(3)->Set(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, nullptr, 0);
    ASSERT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(script.calls[0].name, "SetVertexShader");
    // In Direct3D 8 a vertex format passed in place of a shader handle selects the fixed-function
    // pipeline. Emptying stream 1 afterwards keeps a buffer bound there by an earlier draw from
    // staying attached.
    EXPECT_EQ(script.calls[0].a, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(script.calls[1].name, "SetStreamSource");
    EXPECT_EQ(script.calls[1].a, 1u);
    EXPECT_EQ(script.calls[1].b, 0u); // no buffer
}

} // namespace
