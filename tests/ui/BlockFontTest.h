#pragma once
// A sprite test with the game font loaded from the test's block font: each
// glyph a block of known width, so positions read back exactly.
#include "ui/GameFont.h"
#include "render/SpriteTestSupport.h"

namespace game_test {

class BLOCK_FONT_TEST : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        font.Load(Write("font.spr", fixtures::FontFile(sprite_test::BlockFont())).c_str());
        font.Init(0);
    }
    void TearDown() override
    {
        font.Release();
        SpriteTest::TearDown();
    }

    GAME_FONT font;
};

} // namespace game_test
