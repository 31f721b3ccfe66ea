#pragma once
// What the model-bank tests share: a bank of every entity type built with the
// writer, a scratch folder that bank files are written to, and a card on the
// null device for Build to fill.
#include "core/Config.h"
#include "core/FileSystem.h"
#include "fixtures/ModelBank.h"
#include "fixtures/RawDeflate.h"
#include "platform/GraphicsNull.h"
#include "render/Entity.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/VideoCard.h"
#include "render/model/EntityBank.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bank_test {

using namespace fixtures;

inline BANK_MATERIAL Material(const std::string& name, int32_t texture)
{
    BANK_MATERIAL m;
    m.name = name;
    if (texture >= -1) m.stages.push_back({0, texture, {}});
    return m;
}

// A size × size quad in the x-y plane as two triangles, facing -z, in a
// format of position, normal, diffuse and one texture set.
inline BANK_MESH QuadMesh(uint32_t format, float size = 1.0f, uint32_t argb = 0xFFFFFFFF)
{
    BANK_MESH mesh;
    mesh.format = format;
    const float corners[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    for (const auto& c : corners) {
        mesh.AddVertex({c[0], c[1], 0.0f});
        if (format & BANK_FVF_NORMAL) mesh.AddVertex({0.0f, 0.0f, -1.0f});
        if (format & BANK_FVF_DIFFUSE) mesh.AddVertex({DiffuseBits(argb)});
        if (format & BANK_FVF_TEX1) mesh.AddVertex({c[0] / size, c[1] / size});
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// Root bone "Root" with six children, one of each other type: mesh "Quad"
// (two sub-meshes over materials 0 and 1, a spatial tree with polygon
// materials 1), bone "Bone", light "Lamp", camera "Eye" (field of view 0.5),
// height map "Ground" (2 × 1 patches), emitter "Smoke"; two textures, two
// materials whose stages name textures 1 and 0; environment map 1.
inline MODEL_BANK EveryTypeBank()
{
    MODEL_BANK bank;
    bank.textures = {SolidTexture(2, 2, 0xFF102030), SolidTexture(1, 1, 0xFFFFFFFF)};
    bank.materials = {Material("Red", 1), Material("Blue", 0)};
    bank.environmentMap = 1;

    BANK_ENTITY root;
    root.name = "Root";
    root.type = BANK_BONE;
    root.children = {1, 2, 3, 4, 5, 6};
    root.boneOffset = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7};

    BANK_ENTITY quad;
    quad.name = "Quad";
    quad.type = BANK_OBJECT;
    quad.mesh = QuadMesh(BANK_FVF_XYZ | BANK_FVF_NORMAL);
    quad.mesh.subMeshes = {{0, 9, 3, {}, 0}, {3, 0, 3, {}, 1}};
    quad.mesh.playOnceMode = 2;
    quad.mesh.playOnceFlags = 0x1234;
    quad.hasCorners = true;
    quad.corners = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
    quad.tree.vertices = {{0, 0, 0}, {2.5f, 0, 0}, {0, 2, 0}};
    quad.tree.polygons = {{{0, 1, 2}, 1, 1}};
    BuildOctree(quad.tree, 4, 2);
    BANK_TRACK track;
    track.channel = 0;
    track.keys = {{0, 1, 1, 0, 0, 0}, {1, 2, 1, 0, 0, 0}};
    quad.tracks = {track};

    BANK_ENTITY bone;
    bone.name = "Bone";
    bone.type = BANK_BONE;

    BANK_ENTITY lamp;
    lamp.name = "Lamp";
    lamp.type = BANK_LIGHT;

    BANK_ENTITY eye;
    eye.name = "Eye";
    eye.type = BANK_CAMERA;
    eye.SetTypeF32(264, 0.5f);

    BANK_ENTITY ground;
    ground.name = "Ground";
    ground.type = BANK_HEIGHTMAP;
    ground.SetTypeU32(264, 2);
    ground.SetTypeU32(268, 1);
    ground.heightSamples.assign(3 * 2 * 16, 0);

    BANK_ENTITY smoke;
    smoke.name = "Smoke";
    smoke.type = BANK_EMITTER;

    bank.entities = {root, quad, bone, lamp, eye, ground, smoke};
    return bank;
}

enum class PACKING { NONE, STORED, DEFLATED };

inline BANK_PACKING Packing(PACKING kind)
{
    BANK_PACKING packing;
    packing.packed = kind != PACKING::NONE;
    if (kind == PACKING::DEFLATED) packing.deflate = [](const std::vector<uint8_t>& b) { return RawDeflate(b); };
    return packing;
}

// One card on the null device, a scratch folder for bank files, and the
// global tables emptied after each test.
class BANK_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(IniBasePath, sizeof IniBasePath, "/nonexistent-kestrix-folder/Kestrix.exe");
        platform::NULL_ADAPTER& a = script.adapters[0];
        a.depthFormats = {D3DFMT_D16};
        a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
        a.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
        Direct3D = platform::CreateNullDirect3D(&script);
        card = new VIDEO_CARD(0);
        VideoCards[0] = card;
        card->CreateDevice();
        root = std::filesystem::temp_directory_path() /
               ("banks-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root);
        FileSystem.FileErrorCallback = nullptr;
    }

    void TearDown() override
    {
        FileSystem.ReleaseAll();
        FreeEntities();
        FreeMaterials();
        delete card;
        VideoCards[0] = nullptr;
        Direct3D->Release();
        Direct3D = nullptr;
        IniBasePath[0] = '\0';
        EnvironmentMapTexture = SpecularMapTexture = -1;
        std::filesystem::remove_all(root);
    }

    // Writes bytes as a bank file; its path.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "bank.3df")
    {
        std::string path = (root / name).string();
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    std::filesystem::path root;
};

} // namespace bank_test
