// A model bank on the OpenGL device: a lit, textured hierarchy whose child
// moves by its keyframe track renders the expected picture, read back from
// the back buffer, and the glow brightens a glowing object and spreads
// around it.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "fixtures/ModelBank.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/VShader.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "render/model/EntityBank.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace fixtures;

constexpr UINT Size = 128;
constexpr uint32_t Red = 0xFFFF0000u, Green = 0xFF00FF00u, Blue = 0xFF0000FFu, White = 0xFFFFFFFFu,
                   Yellow = 0xFFFFFF00u;

// A size × size quad in the x-y plane from (x, y), facing -z, white vertices.
BANK_MESH Quad(float x, float y, float size, uint32_t material)
{
    BANK_MESH mesh;
    mesh.format = BANK_FVF_XYZ | BANK_FVF_NORMAL | BANK_FVF_DIFFUSE | BANK_FVF_TEX1;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        mesh.AddVertex({x + c[0] * size, y + c[1] * size, 0.0f});
        mesh.AddVertex({0.0f, 0.0f, -1.0f});
        mesh.AddVertex({DiffuseBits(0xFFFFFFFFu)});
        mesh.AddVertex({c[0], c[1]});
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    BANK_SUBMESH sub;
    sub.indexCount = 6;
    sub.material = material;
    mesh.subMeshes = {sub};
    return mesh;
}

BANK_MATERIAL TwoSided(int32_t texture, uint32_t flags = 0)
{
    BANK_MATERIAL m;
    m.name = "Surface";
    m.flags = MATERIAL_TWO_SIDED | flags;
    m.stages = {{0, texture, {}}};
    return m;
}

// 4 × 4 pixels in 2 × 2 quadrants: red, green on the top rows, blue, white
// below.
BANK_TEXTURE Quadrants()
{
    BANK_TEXTURE t;
    t.width = t.height = 4;
    std::vector<uint8_t> pixels;
    const uint32_t colours[4] = {Red, Green, Blue, White};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                pixels.push_back(uint8_t(colours[(y / 2) * 2 + x / 2] >> shift));
    t.frameData = {pixels};
    return t;
}

BANK_ENTITY Entity(const char* name, int32_t type, std::vector<int32_t> children = {})
{
    BANK_ENTITY e;
    e.name = name;
    e.type = type;
    e.children = std::move(children);
    return e;
}

// Root bone with "Body" (the quadrant texture, x -1.5 .. -0.5) whose child
// "Arm" (yellow, one unit right of the origin's left edge) slides one unit
// along x in the first second, and "Sun", a directional light of grey 0.5
// shining along +z.
MODEL_BANK LitAnimatedBank()
{
    MODEL_BANK bank;
    bank.textures = {Quadrants(), SolidTexture(2, 2, Yellow)};
    bank.materials = {TwoSided(0), TwoSided(1)};
    BANK_ENTITY body = Entity("Body", BANK_OBJECT, {2});
    body.mesh = Quad(-1.5f, -0.5f, 1.0f, 0);
    BANK_ENTITY arm = Entity("Arm", BANK_OBJECT);
    arm.mesh = Quad(0, -0.5f, 1.0f, 1);
    BANK_TRACK slide;
    slide.channel = 0;
    slide.preMode = slide.postMode = 1; // hold
    slide.keys = {{0, 0, 3}, {1, 1, 3}};
    arm.tracks = {slide};
    BANK_ENTITY sun = Entity("Sun", BANK_LIGHT);
    sun.SetTypeU32(264, 0);
    sun.SetTypeF32(268, 0.5f);
    sun.SetTypeF32(272, 0.5f);
    sun.SetTypeF32(276, 0.5f);
    sun.SetTypeF32(308, 1.0f);
    bank.entities = {Entity("Root", BANK_BONE, {1, 3}), body, arm, sun};
    return bank;
}

// One grey glowing square in the middle, unlit.
MODEL_BANK GlowBank()
{
    MODEL_BANK bank;
    bank.textures = {SolidTexture(2, 2, 0xFF505050u)};
    bank.materials = {TwoSided(0, MATERIAL_GLOW)};
    BANK_ENTITY square = Entity("Square", BANK_OBJECT);
    square.mesh = Quad(-0.5f, -0.5f, 1.0f, 0);
    bank.entities = {square};
    return bank;
}

class InstanceGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        FileSystem.FileErrorCallback = nullptr;
        gl = std::make_unique<render_test::GL_SCREEN_CARD>(Size);
        card = gl->card;
        ASSERT_NE(card, nullptr);

        view = new VIEW();
        view->SetRenderTarget(0, 0);
        view->flags |= VIEW_CLEAR_TARGET;
        view->clearColour = COLOUR_ARGB(0xFF000000);
        camera.aspect = 1.0f;
        camera.SetPos(VECTOR(0, 0, -4));
        view->SetCamera(&camera);
        root = std::filesystem::temp_directory_path() / ("instance-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
    }

    void TearDown() override
    {
        if (!card) return;
        delete view;
        bank.Free();
        FileSystem.ReleaseAll();
        FreeEntities();
        FreeMaterials();
        CurrentView = nullptr;
        CurrentViewCard = nullptr;
        SunLight = nullptr;
        gl.reset();
        IniBasePath[0] = '\0';
        std::filesystem::remove_all(root);
    }

    void Load(const MODEL_BANK& spec)
    {
        std::string path = (root / "bank.3df").string();
        ASSERT_TRUE(WriteFile(path, WriteModelBank(spec)));
        bank.Load(path.c_str(), false);
        bank.Build();
    }

    // The glow bank's grey square in instance, unlit, on a card with its
    // screen texture; its material marked glowing when asked.
    void SquareScene(INSTANCE& instance, bool glowingMaterial = false)
    {
        card->EnableScreenTexture(true);
        ASSERT_GE(card->screenTextureSlot, 0);
        Load(GlowBank());
        // Bank records carry no glow: the game marks its glowing materials.
        if (glowingMaterial) MaterialArray[bank.firstMaterial]->flags |= MATERIAL_GLOW;
        instance.AddLOD(bank.firstEntity, 0);
        instance.flags |= INSTANCE_UNLIT;
    }

    void Frame(INSTANCE& instance, bool glow = false)
    {
        view->Begin();
        if (glow) view->EnableGlow(true);
        instance.Draw();
        view->Render();
    }

    uint32_t Pixel(int x, int y) { return gl->Pixel(x, y); }

    // Each channel of colour times factor, as lighting scales a texel.
    static uint32_t Scaled(uint32_t colour, float factor)
    {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(float((colour >> shift) & 0xFF) * factor + 0.5f) << shift;
        return out;
    }

    static ::testing::AssertionResult Close(uint32_t actual, uint32_t expected, int tolerance = 10)
    {
        return render_test::ChannelsNear(actual, expected, tolerance);
    }

    static int Brightness(uint32_t colour)
    {
        return int((colour >> 16) & 0xFF) + int((colour >> 8) & 0xFF) + int(colour & 0xFF);
    }

    std::unique_ptr<render_test::GL_SCREEN_CARD> gl;
    VIDEO_CARD* card = nullptr;
    VIEW* view = nullptr;
    CAMERA camera;
    ENTITY_BANK bank;
    std::filesystem::path root;
};

// World units to pixels: the camera is 4 units away with a 60-degree view.
int ToPixelX(float x)
{
    return int(float(Size) / 2 + x * float(Size) / (2 * 4 * std::tan(0.5236f)));
}
int ToPixelY(float y)
{
    return int(float(Size) / 2 - y * float(Size) / (2 * 4 * std::tan(0.5236f)));
}

TEST_F(InstanceGL, LitTexturedAnimatedHierarchy)
{
    Load(LitAnimatedBank());
    INSTANCE instance;
    instance.AddLOD(bank.firstEntity, 0);
    instance.flags |= INSTANCE_LIGHTS;
    ASSERT_EQ(instance.nodes.count, 4);

    // Ambient 0x20 plus the grey sun straight on the faces.
    const float lit = 32.0f / 255.0f + 0.5f;
    Frame(instance);
    struct PROBE {
        float x, y;
        uint32_t texel;
    };
    // The texture's top rows lie at the bottom of the quad (v grows with y).
    const PROBE body[] = {{-1.25f, -0.25f, Red}, {-0.75f, -0.25f, Green}, {-1.25f, 0.25f, Blue},
                          {-0.75f, 0.25f, White}, {0.5f, 0, Yellow}};
    for (const PROBE& p : body)
        EXPECT_TRUE(Close(Pixel(ToPixelX(p.x), ToPixelY(p.y)), Scaled(p.texel, lit))) << p.x << "," << p.y;
    EXPECT_TRUE(Close(Pixel(ToPixelX(1.5f), ToPixelY(0)), 0xFF000000u));
    EXPECT_TRUE(Close(Pixel(ToPixelX(0), ToPixelY(1.0f)), 0xFF000000u));

    // One second on, the arm has slid one unit right; the body stays.
    instance.Animate(1.0f, false);
    Frame(instance);
    EXPECT_TRUE(Close(Pixel(ToPixelX(0.25f), ToPixelY(0)), 0xFF000000u));
    EXPECT_TRUE(Close(Pixel(ToPixelX(1.5f), ToPixelY(0)), Scaled(Yellow, lit)));
    EXPECT_TRUE(Close(Pixel(ToPixelX(-1.25f), ToPixelY(-0.25f)), Scaled(Red, lit)));

    // Without its light registered the picture has only the ambient light.
    instance.flags &= ~INSTANCE_LIGHTS;
    Frame(instance);
    EXPECT_TRUE(Close(Pixel(ToPixelX(-0.75f), ToPixelY(0.25f)), Scaled(White, 32.0f / 255.0f)));

    // Moving the root moves the whole hierarchy.
    instance.flags |= INSTANCE_LIGHTS;
    instance.SetPos(VECTOR(0, 1.0f, 0), 0);
    Frame(instance);
    EXPECT_TRUE(Close(Pixel(ToPixelX(1.5f), ToPixelY(1.0f)), Scaled(Yellow, lit)));
    EXPECT_TRUE(Close(Pixel(ToPixelX(1.5f), ToPixelY(0.0f) + 10), 0xFF000000u));
}

TEST_F(InstanceGL, GlowBrightensAndSpreadsAroundAGlowingObject)
{
    INSTANCE instance;
    SquareScene(instance, true);
    ASSERT_TRUE(instance.flags & INSTANCE_GLOW);

    int cx = ToPixelX(0), cy = ToPixelY(0);
    int outside = ToPixelX(0.5f) + 3; // just right of the square's edge
    Frame(instance);
    uint32_t plain = Pixel(cx, cy), plainOutside = Pixel(outside, cy);
    EXPECT_TRUE(Close(plain, 0xFF505050u));
    EXPECT_TRUE(Close(plainOutside, 0xFF000000u));

    Frame(instance, true);
    uint32_t glowing = Pixel(cx, cy), glowingOutside = Pixel(outside, cy);
    EXPECT_GT(Brightness(glowing), Brightness(plain) + 3 * 40) << std::hex << glowing;
    EXPECT_GT(Brightness(glowingOutside), 3 * 10) << std::hex << glowingOutside;
    // Far from the square nothing glows.
    EXPECT_TRUE(Close(Pixel(2, 2), 0xFF000000u));

    // The next frame without the request is plain again.
    Frame(instance);
    EXPECT_TRUE(Close(Pixel(cx, cy), plain));
}

// The brightness scales every tap, also past what one pass of a tap can
// add: six times the brightness puts about six times the light beside the
// square (a faint source, so that nothing saturates).
TEST_F(InstanceGL, GlowBrightnessScalesTheGlowPastOneTapsWorth)
{
    INSTANCE instance;
    SquareScene(instance);
    view->glowThreshold = 0.25f; // the square's grey (0x50) passes it by 0.06
    view->glowIntensity = 1.0f;
    view->afterGlow = 0; // each frame its own
    int outside = ToPixelX(0.5f) + 3, cy = ToPixelY(0);
    auto glowBeside = [&](float brightness) {
        view->glowBrightness = brightness;
        Frame(instance, true);
        return Brightness(Pixel(outside, cy));
    };
    int once = glowBeside(1.0f), sixfold = glowBeside(6.0f);
    ASSERT_GT(once, 3 * 5);
    EXPECT_GT(sixfold, 5 * once) << once;
    EXPECT_LT(sixfold, 7 * once) << once;
}

TEST_F(InstanceGL, GlowThresholdPicksWhatGlowsAndAfterGlowLeavesATrail)
{
    INSTANCE instance;
    SquareScene(instance, true);
    int cx = ToPixelX(0), cy = ToPixelY(0);

    Frame(instance);
    std::vector<uint32_t> plain = gl->Pixels();
    // The square's grey (0x50) does not pass 0.5: nothing glows and the
    // frame is the plain one, pixel for pixel.
    view->glowThreshold = 0.5f;
    Frame(instance, true);
    EXPECT_EQ(gl->Pixels(), plain);
    // It passes 0.2: the square glows by what it passes it by.
    view->glowThreshold = 0.2f;
    Frame(instance, true);
    EXPECT_GT(Brightness(Pixel(cx, cy)), Brightness(plain[size_t(cy * int(Size) + cx)]) + 3 * 5);

    // A square glowing on the left for a few frames, then moved right: the
    // after-glow keeps its trace where it was.
    view->glowThreshold = 0;
    auto trace = [&](float afterGlow) {
        view->afterGlow = afterGlow;
        instance.SetPos(VECTOR(-1, 0, 0), 0);
        for (int i = 0; i < 4; ++i) Frame(instance, true);
        instance.SetPos(VECTOR(1, 0, 0), 0);
        Frame(instance, true);
        return Brightness(Pixel(ToPixelX(-1), cy));
    };
    EXPECT_LT(trace(0), 3 * 3);
    EXPECT_GT(trace(0.9f), 3 * 10);
}

TEST_F(InstanceGL, MotionBlurKeepsPartOfTheLastPicture)
{
    INSTANCE instance;
    SquareScene(instance);
    int cy = ToPixelY(0);
    // The square still for two frames on the left, then one on the right:
    // what shows where it was and where it is.
    auto move = [&](float rate) {
        view->motionBlurRate = rate;
        instance.SetPos(VECTOR(-1, 0, 0), 0);
        Frame(instance);
        Frame(instance);
        instance.SetPos(VECTOR(1, 0, 0), 0);
        Frame(instance);
        return std::pair{Pixel(ToPixelX(-1), cy), Pixel(ToPixelX(1), cy)};
    };
    auto [sharpWas, sharpIs] = move(0);
    EXPECT_TRUE(Close(sharpWas, 0xFF000000u));
    EXPECT_TRUE(Close(sharpIs, 0xFF505050u));
    // The slowest rate keeps the most of the last picture: nine tenths.
    auto [blurWas, blurIs] = move(1.0f);
    EXPECT_TRUE(Close(blurWas, Scaled(0xFF505050u, 0.9f))) << std::hex << blurWas;
    EXPECT_TRUE(Close(blurIs, Scaled(0xFF505050u, 0.1f))) << std::hex << blurIs;
    // A fast rate has caught up within the frame.
    auto [fastWas, fastIs] = move(1000);
    EXPECT_TRUE(Close(fastWas, 0xFF000000u));
    EXPECT_TRUE(Close(fastIs, 0xFF505050u));
}

// The 2D layer (the read-outs over the level) is drawn after the effects: a
// white overlay of one frame leaves neither a blurred nor a glowing trace in
// the next, though both keep nine tenths of their last frame.
TEST_F(InstanceGL, TheTwoDimensionalLayerStaysOutOfTheBlurAndTheGlow)
{
    INSTANCE instance;
    SquareScene(instance);
    view->motionBlurRate = 1.0f;
    view->afterGlow = 0.9f;
    for (int frame = 0; frame < 3; ++frame) {
        view->Begin();
        view->EnableGlow(true);
        instance.Draw();
        if (frame == 1) VIEW::DrawColourQuad(COLOUR_ARGB(0xFFFFFFFFu), 0, 0);
        view->Render();
        if (frame == 1) {
            EXPECT_TRUE(Close(Pixel(2, 2), 0xFFFFFFFFu));
        }
    }
    EXPECT_TRUE(Close(Pixel(2, 2), 0xFF000000u, 2)) << std::hex << Pixel(2, 2);
}

// Every layer in front of the scene shows over a blurred picture as over a
// sharp one, the last of them (where the pause menu puts its tint) too.
TEST_F(InstanceGL, EveryLayerInFrontOfTheSceneShowsOverABlurredPicture)
{
    INSTANCE instance;
    SquareScene(instance);
    for (float rate : {0.0f, 1.0f}) {
        view->motionBlurRate = rate;
        for (int layer : {0, 14, 15}) {
            SCOPED_TRACE(testing::Message() << "blur rate " << rate << ", layer " << layer);
            // A blurred frame keeps a history, so the second frame blends it.
            for (int frame = 0; frame < 2; ++frame) {
                view->Begin();
                instance.Draw();
                if (frame == 1) VIEW::DrawColourQuad(COLOUR_ARGB(0xFFFFFFFFu), 0, layer);
                view->Render();
            }
            EXPECT_TRUE(Close(Pixel(2, 2), 0xFFFFFFFFu)) << std::hex << Pixel(2, 2);
        }
    }
}

} // namespace
