// Terrain and particles on the OpenGL device, read back from the back
// buffer: a height map seen from above in its material's colour, and an
// effect's point sprites added onto the clear colour where they were born.
#include "core/AppWindow.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "fixtures/EffectBanks.h"
#include "fixtures/ModelBank.h"
#include "fixtures/SpriteBanks.h"
#include "render/Camera.h"
#include "render/Instance.h"
#include "render/Material.h"
#include "render/View.h"
#include "render/effects/EffectBank.h"
#include "render/effects/HeightMap.h"
#include "render/model/EntityBank.h"
#include "render/sprites/SpriteBank.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

constexpr UINT Size = 64;
constexpr uint32_t Black = 0xFF000000u, Green = 0xFF00FF00u, Grey = 0xFF404040u;

class EffectsGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        gl = std::make_unique<render_test::GL_CARD>(Size);
        ASSERT_NE(gl->card, nullptr);
        root = std::filesystem::temp_directory_path() / ("effects-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        FileSystem.ClearPaths();
        FileSystem.Path(root.c_str());
        wasLighting = EnableLighting;
        EnableLighting = false;
        camera.aspect = 1.0f;
        camera.fieldOfView = 1.5707964f;
    }

    void TearDown() override
    {
        if (!gl) return;
        EnableLighting = wasLighting;
        effects.DeleteEmitters();
        sprites.Release();
        bank.Free();
        FileSystem.ReleaseAll();
        FileSystem.ClearPaths();
        FreeEntities();
        FreeMaterials();
        gl.reset();
        IniBasePath[0] = '\0';
        std::filesystem::remove_all(root);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(fixtures::WriteFile((root / name).string(), bytes));
    }
    // One frame of the camera at eye looking at target over a cleared
    // picture, with draw queueing what it shows.
    template <typename DRAW>
    void Frame(const VECTOR& eye, const VECTOR& target, uint32_t clear, DRAW draw)
    {
        camera.transform.vectors.position = eye;
        camera.LookAt(target);
        VIEW view;
        view.SetRenderTarget(0, 0);
        view.SetCamera(&camera);
        view.flags |= VIEW_CLEAR_TARGET | VIEW_CLEAR_DEPTH;
        view.clearColour = COLOUR_ARGB(clear);
        view.Begin();
        draw();
        view.Render();
    }
    uint32_t Pixel(int x, int y) { return gl->Pixel(x, y); }

    std::unique_ptr<render_test::GL_CARD> gl;
    CAMERA camera;
    ENTITY_BANK bank;
    EFFECT_BANK effects;
    SPRITE_BANK sprites;
    std::filesystem::path root;
    bool wasLighting = true;
};

// A flat 16 × 16 terrain from -8 to 8 under a camera 20 units above with a
// 90-degree view: it covers the middle 16 / 40 of the picture.
TEST_F(EffectsGL, AHeightMapSeenFromAboveShowsItsMaterialOverItsExtent)
{
    fixtures::MODEL_BANK source;
    source.textures = {fixtures::SolidTexture(2, 2, Green)};
    source.materials = {fixtures::TexturedMaterial("Ground", 0, MATERIAL_TWO_SIDED)};
    fixtures::BANK_ENTITY ground;
    ground.name = "Ground";
    ground.type = fixtures::BANK_HEIGHTMAP;
    ground.SetTypeU32(264, 16);
    ground.SetTypeU32(268, 16);
    for (int i = 0; i < 3; ++i) ground.SetTypeF32(272 + 4 * i, 1);
    ground.SetTypeF32(284, -8), ground.SetTypeF32(288, 0), ground.SetTypeF32(292, -8);
    ground.SetTypeF32(296, 8), ground.SetTypeF32(300, 1), ground.SetTypeF32(304, 8);
    ground.SetTypeU32(308, 0);
    ground.SetTypeF32(312, 1), ground.SetTypeF32(316, 1);
    for (int i = 0; i < 17 * 17; ++i) {
        const float sample[4] = {0, 0, 1, 0};
        ground.heightSamples.insert(ground.heightSamples.end(), reinterpret_cast<const uint8_t*>(sample),
                                    reinterpret_cast<const uint8_t*>(sample) + 16);
    }
    source.entities = {ground};
    Write("ground.3df", fixtures::WriteModelBank(source));
    bank.Load("ground.3df", false);
    bank.Build();
    ASSERT_NE(dynamic_cast<HEIGHTMAP*>(EntityArray[bank.firstEntity]), nullptr);

    INSTANCE terrain;
    terrain.AddLOD(bank.firstEntity, 0);
    terrain.flags |= INSTANCE_ALWAYS_VISIBLE;
    Frame(VECTOR(0, 20, 0), VECTOR(0, 0, 0.001f), Black, [&] { terrain.Draw(); });

    EXPECT_EQ(Pixel(Size / 2, Size / 2), Green);
    EXPECT_EQ(Pixel(Size / 2 + 10, Size / 2 - 10), Green); // 10 of the 12.8 pixels out from the middle
    EXPECT_EQ(Pixel(Size / 2 + 16, Size / 2), Black);
    EXPECT_EQ(Pixel(2, 2), Black);
}

// Particles born at the origin, still, 4 units ahead: white sprites added
// onto grey in the middle, nothing at the edges.
TEST_F(EffectsGL, PointSpritesAreAddedOntoThePictureWhereTheParticlesAre)
{
    fixtures::SPRITE_IMAGE white;
    white.image = fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu);
    Write("White.spr", fixtures::SpriteBankFile(fixtures::PackSprites({white}, 8)));
    sprites.Load("White.spr");
    sprites.Init();
    fixtures::EFFECT_EMITTER still;
    still.name = "Still";
    still.spawnInterval = 0.1f;
    still.lifetime = 10;
    still.size = 1;
    still.alpha = 0.5f;
    Write("Still.pef", fixtures::EffectFile({"", "", {still}}));
    effects.Load("Still.pef");
    effects.CreateEmitters(&sprites);
    effects.FreeData();

    INSTANCE effect;
    effect.AddLOD(effects.firstEntity, 0);
    effect.UpdateMatrices();
    effect.Animate(0.35f, true); // three births, faded in over 0.1 s
    effect.Animate(0.2f, true);
    Frame(VECTOR(0, 0, -4), VECTOR(0, 0, 0), Grey, [&] { EntityArray[effects.firstEntity]->Render(&effect, 0); });

    uint32_t middle = Pixel(Size / 2, Size / 2);
    EXPECT_GT(middle & 0xFF, 0x40u + 0x70u); // halves of white added onto grey
    EXPECT_EQ(Pixel(2, 2), Grey);
}

} // namespace
