// A model bank's mesh drawn by the OpenGL device: built from a written bank,
// drawn through a view as an instance node, read back from the back buffer.
#include "render/Instance.h"
#include "render/VShader.h"
#include "render/View.h"
#include "render/model/Object.h"
#include "BankTestSupport.h"

#include <cstdlib>
#include <memory>
#include "RenderTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace bank_test;

constexpr UINT Size = 64;
constexpr uint32_t Black = 0xFF000000u, Green = 0xFF00FF00u, Red = 0xFFFF0000u;

class ModelBankGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) SKIP_OR_FAIL("no display");
        root = std::filesystem::temp_directory_path() / ("banks-gl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        gl = std::make_unique<render_test::GL_CARD>(Size);
        card = gl->card;
        ASSERT_NE(card, nullptr);
        view.card = card;
        CurrentView = &view;
        DrawLighting = false;
        gl->BeginFrame(true);
    }

    void TearDown() override
    {
        if (!card) return;
        CurrentView = nullptr;
        DrawLighting = true;
        bank.Free();
        bank.FreeFileData();
        FreeEntities();
        FreeMaterials();
        gl.reset();
        std::filesystem::remove_all(root);
    }

    uint32_t Pixel(int x, int y) { return gl->Pixel(x, y); }

    std::filesystem::path root;
    std::unique_ptr<render_test::GL_CARD> gl;
    VIDEO_CARD* card = nullptr;
    VIEW view;
    ENTITY_BANK bank;
};

// A 32-pixel textured quad (green texture, white vertices) and a 16-pixel
// quad of red vertex colour, both meshes of one bank, drawn at the world
// matrices of two instance nodes.
TEST_F(ModelBankGL, MeshesOfABankLandOnTheirPixels)
{
    MODEL_BANK spec;
    spec.textures = {SolidTexture(2, 2, Green)};
    BANK_MATERIAL textured = TexturedMaterial("Textured", 0);
    textured.flags = 1; // two-sided
    BANK_MATERIAL plain = PlainMaterial("Plain");
    plain.flags = 1;
    spec.materials = {textured, plain};
    BANK_ENTITY top;
    top.name = "Root";
    top.type = BANK_BONE;
    top.children = {1, 2};
    BANK_ENTITY big;
    big.name = "Big";
    big.mesh = QuadMesh(BANK_FVF_XYZ | BANK_FVF_DIFFUSE | BANK_FVF_TEX1, 32.0f);
    big.mesh.subMeshes = {{0, 0, 6, {}, 0}};
    BANK_ENTITY small;
    small.name = "Small";
    small.mesh = QuadMesh(BANK_FVF_XYZ | BANK_FVF_DIFFUSE, 16.0f, Red);
    small.mesh.subMeshes = {{0, 0, 6, {}, 1}};
    spec.entities = {top, big, small};
    std::string path = (root / "quads.3df").string();
    ASSERT_TRUE(WriteFile(path, WriteModelBank(spec, Packing(PACKING::DEFLATED))));
    bank.Load(path.c_str(), false);
    bank.Build();

    INSTANCE instance;
    for (int i = 0; i < 3; ++i) instance.nodes.Add(new PRS);
    instance.nodes[1]->worldMatrix.m[12] = 8.0f;
    instance.nodes[1]->worldMatrix.m[13] = 8.0f;
    instance.nodes[1]->worldMatrix.m[14] = 0.5f;
    instance.nodes[2]->worldMatrix.m[12] = 44.0f;
    instance.nodes[2]->worldMatrix.m[13] = 44.0f;
    instance.nodes[2]->worldMatrix.m[14] = 0.5f;
    EntityArray[bank.firstEntity + 1]->Render(&instance, 1);
    EntityArray[bank.firstEntity + 2]->Render(&instance, 2);
    card->device->EndScene();

    EXPECT_EQ(Pixel(8, 8), Green);
    EXPECT_EQ(Pixel(39, 39), Green);
    EXPECT_EQ(Pixel(24, 20), Green);
    EXPECT_EQ(Pixel(7, 20), Black);
    EXPECT_EQ(Pixel(40, 20), Black);
    EXPECT_EQ(Pixel(44, 44), Red);
    EXPECT_EQ(Pixel(59, 59), Red);
    EXPECT_EQ(Pixel(60, 50), Black);
    EXPECT_EQ(Pixel(42, 42), Black);
}

// A skinned quad blends the skin matrices of the instance nodes its
// sub-mesh names: a quarter of node 1's (no move) and three quarters of
// node 2's (32 pixels on) put it 24 pixels on.
TEST_F(ModelBankGL, SkinnedMeshBlendsItsBoneNodes)
{
    MODEL_BANK spec;
    BANK_MATERIAL plain = PlainMaterial("Plain");
    plain.flags = 1;
    spec.materials = {plain};
    BANK_ENTITY top;
    top.name = "Root";
    top.type = BANK_BONE;
    top.children = {1};
    BANK_ENTITY skin;
    skin.name = "Skin";
    skin.mesh.format = BANK_FVF_XYZB1 | BANK_FVF_DIFFUSE;
    const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    for (const auto& c : corners) skin.mesh.AddVertex({c[0], c[1], 0.0f, 0.25f, DiffuseBits(Red)});
    skin.mesh.indices = {0, 1, 2, 0, 2, 3};
    skin.mesh.subMeshes = {{0, 0, 6, {1, 2}, 0}};
    spec.entities = {top, skin};
    std::string path = (root / "skin.3df").string();
    ASSERT_TRUE(WriteFile(path, WriteModelBank(spec)));
    bank.Load(path.c_str(), false);
    bank.Build();

    INSTANCE instance;
    for (int i = 0; i < 3; ++i) instance.nodes.Add(new PRS);
    instance.nodes[1]->skinMatrix.m[14] = 0.5f;
    instance.nodes[2]->skinMatrix.m[12] = 32.0f;
    instance.nodes[2]->skinMatrix.m[13] = 32.0f;
    instance.nodes[2]->skinMatrix.m[14] = 0.5f;
    EntityArray[bank.firstEntity + 1]->Render(&instance, 1);
    card->device->EndScene();

    EXPECT_EQ(Pixel(24, 24), Red);
    EXPECT_EQ(Pixel(39, 39), Red);
    EXPECT_EQ(Pixel(23, 30), Black);
    EXPECT_EQ(Pixel(40, 30), Black);
    EXPECT_EQ(Pixel(8, 8), Black);
}

} // namespace
