#pragma once
// What the sprite, font and wireframe tests share: a scratch folder for the
// written files, a card of the null device that makes the banks' textures,
// a current view whose primitive lists the tests read back, and a small
// written font whose glyphs are solid blocks.
#include "core/FileSystem.h"
#include "fixtures/Bytes.h"
#include "fixtures/SpriteBanks.h"
#include "platform/GraphicsNull.h"
#include "render/Camera.h"
#include "render/Primitive.h"
#include "render/VideoCard.h"
#include "render/View.h"
#include "tests/core/FatalText.h"
#include "NullDeviceCard.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sprite_test {

// One filed primitive with its vertices copied out.
struct FILED {
    const PRIM* prim;
    int layer;
    std::vector<PRIM_VERTEX_TEX> vertices;
};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() /
               ("sprites-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        FileSystem.ClearPaths();
        FileSystem.Path(root.c_str());

        card = render_test::MakeNullDeviceCard(script, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8});

        PrimBuffer.Init();
        view.card = card;
        view.camera = &camera;
        CurrentView = &view;
    }

    void TearDown() override
    {
        CurrentView = nullptr;
        PrimBuffer.Free();
        render_test::RemoveNullCard(card);
        IniBasePath[0] = '\0';
        FileSystem.ClearPaths();
        FileSystem.ReleaseAll();
        std::filesystem::remove_all(root);
    }

    // Writes a file into the scratch folder and returns its name for the
    // file system.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(fixtures::WriteFile((root / name).string(), bytes));
        return name;
    }

    // Every filed primitive of a kind, 2D kinds over all layers (layer 0
    // first), each list in its filing order.
    std::vector<FILED> Filed(int kind) const
    {
        std::vector<FILED> out;
        for (int layer = 0; layer < PRIM_LAYERS; ++layer)
            for (const PRIM* p = view.primitives.Head(layer, kind); p; p = p->next) {
                FILED f{p, layer, {}};
                if (kind == PRIM_TEXTURED_2D || kind == PRIM_TEXTURED_3D || kind == PRIM_CAMERA_TEXTURED) {
                    const PRIM_VERTEX_TEX* v = reinterpret_cast<const PRIM_VERTEX_TEX*>(p->vertices);
                    f.vertices.assign(v, v + p->vertexCount);
                }
                out.push_back(f);
            }
        return out;
    }

    std::filesystem::path root;
    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    VIEW view;
    CAMERA camera;
    render_test::SCREEN_SIZE screen; // 640 × 480
};

// A font of the characters ' ' to 'z' whose glyphs are solid white blocks
// of width 4 + (c % 5) and height 10, the pen on the block's left edge and
// its baseline 8 pixels down; the advance is the width plus one. The space
// has no picture and advances 5.
inline fixtures::FONT_DESCRIPTION BlockFont()
{
    fixtures::FONT_DESCRIPTION font;
    font.firstCharacter = 32;
    font.lineHeight = 12;
    for (int c = 32; c <= 'z'; ++c) {
        fixtures::GLYPH g;
        g.character = c;
        if (c == ' ') {
            g.advance = 5;
        } else {
            int width = 4 + c % 5;
            g.image = fixtures::RGBA_IMAGE::Filled(width, 10, 0xFFFFFFFFu);
            g.advance = float(width + 1);
            g.pivotY = 8;
        }
        font.glyphs.push_back(g);
    }
    return font;
}

inline float BlockWidth(int c) { return float(4 + c % 5); }
inline float BlockAdvance(int c) { return c == ' ' ? 5.0f : BlockWidth(c) + 1; }

} // namespace sprite_test
