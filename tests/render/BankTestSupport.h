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
#include "NullDeviceCard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bank_test {

using namespace fixtures;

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
        card = render_test::MakeNullDeviceCard(script, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
                                               {800, 600, 60, D3DFMT_X8R8G8B8});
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
        render_test::RemoveNullCard(card);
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
