// The lens flare's visibility: where it heads and how fast it gets there;
// a flare bank short of its sprites, which the level plays on without.
#include "game/fx/LensFlare.h"

#include "render/Light.h"
#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(LensFlareTest, TheTargetFallsFromFullDeadAheadToNothingAtSixtyDegrees)
{
    const VECTOR ahead(0, 0, 1, 0);
    struct {
        float degrees;
        bool blocked;
        float target;
    } cases[] = {
        {0, false, 1.0f},  {30, false, 2.0f * (std::cos(30 * 3.14159265f / 180) - 0.5f)},
        {60, false, 0.0f}, {90, false, 0.0f}, {180, false, 0.0f}, {0, true, 0.0f},
    };
    for (const auto& c : cases) {
        float a = c.degrees * 3.14159265f / 180.0f;
        VECTOR toSun(std::sin(a), 0, std::cos(a), 0);
        EXPECT_NEAR(LENS_FLARE::Target(ahead, toSun, c.blocked), std::min(c.target, 1.0f), 1e-4f)
            << c.degrees << " degrees, blocked " << c.blocked;
    }
}

TEST(LensFlareTest, TheFadeReachesItsTargetInHalfASecondEitherWay)
{
    LENS_FLARE flare;
    flare.target = 1.0f;
    for (int i = 0; i < 14; ++i) flare.Update(1.0f / 30.0f);
    EXPECT_LT(flare.fade, 1.0f);
    flare.Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(flare.fade, 1.0f);
    flare.Update(1.0f); // lands on the target, never past it
    EXPECT_FLOAT_EQ(flare.fade, 1.0f);
    flare.target = 0.0f;
    flare.Update(0.25f);
    EXPECT_FLOAT_EQ(flare.fade, 0.5f);
    flare.Update(0.25f);
    EXPECT_FLOAT_EQ(flare.fade, 0.0f);
}

int FlareSpritesDrawn = 0;
void CountFlareSprite(const SPRITE_BANK&, int, int, const COLOUR_ARGB&, float, float, float, float)
{
    ++FlareSpritesDrawn;
}

class LensFlareBankTest : public sprite_test::SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        std::filesystem::create_directories(root / "Game");
        SpriteDrawHook = CountFlareSprite;
        sun.light.Position = {0, 0, 100};
        SunLight = &sun;
    }
    void TearDown() override
    {
        SunLight = nullptr;
        SpriteDrawHook = nullptr;
        SpriteTest::TearDown();
    }
    // The theme's flare file, a bank of count white sprites.
    void WriteFlare(int theme, int count)
    {
        std::vector<fixtures::SPRITE_IMAGE> sprites(count);
        for (auto& s : sprites) s.image = fixtures::RGBA_IMAGE::Filled(4, 4, 0xFFFFFFFFu);
        Write("Game/Flare" + std::to_string(theme + 1) + ".spr",
              fixtures::SpriteBankFile(fixtures::PackSprites(sprites, 16)));
    }
    // Loads theme's flare twice, as two levels do, and draws it; what was
    // said on stderr.
    std::string LoadTwiceAndDraw(LENS_FLARE& flare, int theme)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Fatal([&] {
                      flare.Load(theme);
                      flare.Free();
                      flare.Load(theme);
                  }),
                  "(nothing thrown)");
        std::string said = testing::internal::GetCapturedStderr();
        FlareSpritesDrawn = 0;
        flare.fade = 1.0f;
        flare.Draw();
        return said;
    }

    LIGHT sun;
};

// A zero-filled bank and one of two sprites are each said once, however often
// loaded, and draw no flare; a bank of three draws all seven elements.
TEST_F(LensFlareBankTest, ABankWithoutTheThreeSpritesIsSaidOnceAndDrawsNothing)
{
    Write("Game/Flare1.spr", std::vector<uint8_t>(4096, 0));
    WriteFlare(1, 2);
    WriteFlare(2, 3);
    const struct {
        int theme;
        const char* said;
        int drawn;
    } cases[] = {
        {0, "LoadSpriteBank, Bank Game\\Flare1.spr holds 0 sprites, 3 needed: the game goes on without it\n", 0},
        {1, "LoadSpriteBank, Bank Game\\Flare2.spr holds 2 sprites, 3 needed: the game goes on without it\n", 0},
        {2, "", FLARE_ELEMENTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        LENS_FLARE flare;
        EXPECT_EQ(LoadTwiceAndDraw(flare, c.theme), c.said);
        EXPECT_EQ(flare.spriteCount, c.drawn ? 3 : 0);
        EXPECT_EQ(FlareSpritesDrawn, c.drawn);
        flare.Free();
    }
}

} // namespace
