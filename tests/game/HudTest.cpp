// The heads-up display: times in fixed cells, the gate count, the fade and
// the countdown sounds.
#include "game/hud/Hud.h"
#include "game/level/Gate.h"
#include "game/ui/GameFont.h"

#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

using sprite_test::BlockAdvance;

namespace {

TEST(HudTimeText, MinutesSecondsAndHundredths)
{
    struct CASE {
        float seconds;
        const char* text;
    };
    const CASE cases[] = {
        {0.0f, "0'00\"00"},
        {59.999f, "0'59\"99"},
        {61.25f, "1'01\"25"},
        {754.5f, "12'34\"50"},
        {99999.0f, "1666'39\"00"}, // the clock after a time-out
        {FLT_MAX, "-'--\"--"},
        {1e30f, "-'--\"--"},       // too long to write: no time, not an overflow
    };
    for (const CASE& c : cases) {
        char text[48];
        FormatTime(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

class HudDrawTest : public sprite_test::SpriteTest {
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
    // The centres of the drawn glyphs, left to right, on one layer.
    std::vector<float> Centres(int layer = HUD_LAYER)
    {
        std::vector<float> centres;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D))
            if (f.layer == layer) centres.push_back((f.vertices[0].x + f.vertices[1].x) / 2);
        std::sort(centres.begin(), centres.end());
        return centres;
    }

    GAME_FONT font;
};

// Each character is centred on its cell; a cell is as wide as its
// character, except that every digit takes the width of a "7", so a time
// of ones lies exactly where a time of eights does.
TEST_F(HudDrawTest, TimesSitInFixedCellsWhateverTheDigits)
{
    auto cell = [](char c) { return BlockAdvance(c >= '0' && c <= '9' ? '7' : c); };
    struct CASE {
        float seconds;
        const char* text;
    };
    const CASE cases[] = {{71.11f, "1'11\"11"}, {528.88f, "8'48\"88"}, {FLT_MAX, "-'--\"--"}};
    const float x0 = 100;
    for (const CASE& c : cases) {
        std::vector<float> expected;
        float x = x0;
        for (const char* p = c.text; *p; ++p) {
            // A glyph's block is one unit narrower than its advance and
            // drawn from the centred pen.
            expected.push_back(x - 0.5f);
            if (p[1]) x += cell(*p) / 2 + cell(p[1]) / 2;
        }
        view.primitives.Clear();
        HUD::DrawTime(c.seconds, VECTOR2(x0, 50), COLOUR_ARGB(0xFFFFFFFF), &font, false);
        std::vector<float> centres = Centres();
        ASSERT_EQ(centres.size(), expected.size()) << c.text;
        for (size_t i = 0; i < centres.size(); ++i) EXPECT_NEAR(centres[i], expected[i], 1e-3f) << c.text << " " << i;
    }
}

TEST_F(HudDrawTest, AShadowedTimeDrawsEachCharacterTwice)
{
    HUD::DrawTime(0, VECTOR2(100, 50), COLOUR_ARGB(0xFFFFFFFF), &font, true);
    EXPECT_EQ(Centres(HUD_LAYER).size(), 7u);
    EXPECT_EQ(Centres(HUD_LAYER + 1).size(), 7u); // the shadow, one layer back
}

struct GATE_SPEC {
    int number;
    bool activated, byPlayer;
};

TEST(HudGates, RepeatedNumbersCountOnceAndOnlyTheBallsPassesCount)
{
    struct CASE {
        const char* name;
        std::vector<GATE_SPEC> gates;
        int total, passed;
    };
    std::vector<GATE_SPEC> many;
    for (int n = 1; n <= 12; ++n) many.push_back({n, n <= 11, true});
    many.push_back({12, false, false});
    const CASE cases[] = {
        {"no gates", {}, 0, 0},
        {"alternatives", {{1, true, true}, {2, true, true}, {2, true, false}, {3, false, false}}, 3, 2},
        {"switched off by their number only", {{1, true, false}, {1, true, false}}, 1, 0},
        {"more numbers than ten", many, 12, 11},
    };
    for (const CASE& c : cases) {
        GATE_LIST list;
        for (const GATE_SPEC& s : c.gates) {
            GATE* gate = list.gates.Add(new GATE());
            gate->number = s.number;
            gate->activated = s.activated;
            gate->activatedByPlayer = s.byPlayer;
        }
        int total = -1, passed = -1;
        HUD::CountGates(list, total, passed);
        EXPECT_EQ(total, c.total) << c.name;
        EXPECT_EQ(passed, c.passed) << c.name;
    }
}

} // namespace
