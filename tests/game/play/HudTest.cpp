// The heads-up display: times in fixed cells, the gate count, the fade,
// the countdown sounds and what the read-out shows in each game type.
#include "tests/game/player/PlayerTestHost.h"
#include "game/play/Game.h"
#include "game/play/Hud.h"
#include "game/level/Gate.h"
#include "game/player/Player.h"
#include "ui/GameFont.h"
#include "ui/MenuController.h"
#include "render/Light.h"
#include "render/sprites/Language.h"

#include "tests/ui/BlockFontTest.h"
#include "render/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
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
        {-5.5f, "-0'05\"50"},      // a time pickup taken in the first seconds
        {-0.25f, "-0'00\"25"},
        {-75.5f, "-1'15\"50"},
        {FLT_MAX, "-'--\"--"},
        {1e30f, "-'--\"--"},       // too long to write: no time, not an overflow
    };
    for (const CASE& c : cases) {
        char text[48];
        FormatTime(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

class HudDrawTest : public game_test::BLOCK_FONT_TEST {
protected:
    // The centres of the drawn glyphs, left to right, on one layer.
    std::vector<float> Centres(int layer = HUD_LAYER)
    {
        std::vector<float> centres;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D))
            if (f.layer == layer) centres.push_back((f.vertices[0].x + f.vertices[1].x) / 2);
        std::sort(centres.begin(), centres.end());
        return centres;
    }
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

// A level's start: one light of the HUD's own, replaced (not added to) by
// the next level, and in split screen the player's own part of the screen.
TEST_F(HudDrawTest, InitMakesOneLightAndTheSplitViewOfItsPlayer)
{
    PLAYER player;
    player.number = 1;
    Game.multiplayer = 1;
    Game.playerCount = 2;
    HUD hud;
    RECTANGLE screen;
    screen.Set(0, 120, 640, 360);
    hud.Init(screen, &player);
    const int light = hud.lightEntity;
    ASSERT_GE(light, 0);
    EXPECT_EQ(static_cast<LIGHT*>(EntityArray[light])->light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NE(hud.lightInstance.flags & INSTANCE_LIGHTS, 0u);
    EXPECT_EQ(hud.fade, 0.0f);
    EXPECT_EQ(hud.view.flags & VIEW_CLEAR_TARGET, 0u);
    // The lower half shows the band of a full picture below its middle.
    EXPECT_EQ(hud.view.windowRect.y0, 120.0f);
    EXPECT_EQ(hud.view.windowRect.y1, 600.0f);
    EXPECT_EQ(hud.view.viewportRect.y0, 240.0f);
    EXPECT_EQ(hud.view.viewportRect.y1, 480.0f);

    hud.Init(screen, &player);
    EXPECT_EQ(hud.lightEntity, light) << "the first light's slot is given back first";
    hud.SetupView();
    hud.Unload();
    EXPECT_EQ(hud.lightEntity, -1);
    EXPECT_EQ(EntityArray[light], nullptr);
    Game.multiplayer = 0;
    Game.playerCount = 0;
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

TEST(HudFade, ScalesTheAlphaAndKeepsTheColour)
{
    struct CASE {
        float fade;
        uint32_t in, out;
    };
    const CASE cases[] = {
        {0.0f, 0xFFFFC800u, 0x00FFC800u},
        {0.5f, 0x80FF4040u, 0x40FF4040u},
        {0.25f, 0xFFFFFFFFu, 0x3FFFFFFFu}, // truncated, not rounded
        {1.0f, 0x80FF4040u, 0x80FF4040u},
        {1.5f, 0x12345678u, 0x12345678u},
    };
    HUD hud;
    for (const CASE& c : cases) {
        hud.fade = c.fade;
        EXPECT_EQ(hud.FadeColour(COLOUR_ARGB(c.in)).argb, c.out) << c.fade;
    }
}

TEST(HudCountdown, TicksEachWholeSecondOfTheLastTenAndWarnsOnceAtFifteenTenAndFive)
{
    struct CASE {
        float remaining, dt;
        bool tick, warning;
    };
    const CASE cases[] = {
        {12.0f, 0.1f, false, false},
        {14.95f, 0.1f, false, true}, // 15 crossed, too early to tick
        {10.5f, 0.6f, false, false}, // 11 crossed, before the last ten
        {9.95f, 0.1f, true, true},   // 10 crossed
        {7.5f, 0.1f, false, false},
        {4.99f, 0.02f, true, true},  // 5 crossed
        {4.99f, 11.0f, true, true},  // every mark in one frame: still one warning
        {0.0f, 0.02f, false, false}, // the match clock stops at 0
    };
    for (const CASE& c : cases) {
        COUNTDOWN_SOUNDS s = CountdownSounds(c.remaining, c.dt);
        EXPECT_EQ(s.tick, c.tick) << c.remaining << " " << c.dt;
        EXPECT_EQ(s.warning, c.warning) << c.remaining << " " << c.dt;
    }

    // Twenty seconds run down by a clock at about 60 frames a second.
    int ticks = 0, warnings = 0;
    const float dt = 0.017f;
    for (float clock = dt; clock < 20.0f; clock += dt) {
        COUNTDOWN_SOUNDS s = CountdownSounds(std::max(20.0f - clock, 0.0f), dt);
        ticks += s.tick;
        warnings += s.warning;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(warnings, 3);
}

// A run against the clock: the countdown shown, started from the last
// objective time, reaches 0 on the very frame the ball is lost to the time.
TEST(HudCountdown, ShowsZeroOnTheFrameTheTimeRunsOut)
{
    const float dt = 1.0f / 30.0f;
    for (int type : {GAME_TYPE_ARCADE, GAME_TYPE_BALL_GAME, GAME_TYPE_MULTIPLAYER}) {
        player_test::FAKE_HOST host;
        host.type = type;
        host.state = GAME_STATE_RESULTS; // the clock runs, nothing steers
        host.record.objectLimitHeight = -1000;
        const float times[OBJECTIVE_TIMES] = {60, 120, 180};
        std::copy(times, times + OBJECTIVE_TIMES, host.record.objectiveTime);
        Game.type = type;
        Game.multiplayer = 0;
        HUD hud;
        PLAYER player;
        player.host = &host;
        player.number = 0;
        player.state = PLAYER_ROLLING;
        player.hud = &hud;
        hud.owner = &player;
        EXPECT_FLOAT_EQ(hud.LevelTimeShown(), 180.0f) << type;
        int zero = -1, lost = -1;
        for (int frame = 0; frame < 200 * 30 && (zero < 0 || lost < 0); ++frame) {
            player.Update(dt);
            if (zero < 0 && hud.LevelTimeShown() == 0.0f) zero = frame;
            if (lost < 0 && player.state == PLAYER_LOST) {
                lost = frame;
                EXPECT_EQ(player.messages[0].message, 9) << type;
            }
        }
        EXPECT_EQ(zero, lost) << type;
        EXPECT_NEAR(float(lost + 1) * dt, 180.0f, 2 * dt) << type;
    }
    Game.type = GAME_TYPE_LEVEL_SELECT;
}

// The read-out fades in over the last eighth of the intro sweep.
TEST(HudUpdate, FadesInOverTheEndOfTheIntroSweep)
{
    player_test::FAKE_HOST host; // theme 0, level 0: the sweep starts 300 out
    PLAYER player;
    player.host = &host;
    HUD hud;
    hud.owner = &player;
    struct CASE {
        int state;
        float distance, fade;
    };
    const CASE cases[] = {
        {PLAYER_START, 300, 0}, {PLAYER_START, 37.5f, 0}, {PLAYER_START, 18.75f, 0.5f},
        {PLAYER_START, 0, 1},   {PLAYER_START, -1, 1},    {PLAYER_ROLLING, 300, 1},
    };
    for (const CASE& c : cases) {
        player.state = c.state;
        player.sweepDistance = c.distance;
        hud.Update(0.0f);
        EXPECT_FLOAT_EQ(hud.fade, c.fade) << c.state << " " << c.distance;
        EXPECT_EQ(hud.speed, 0.0f);
    }
}

// The read-out of one player, drawn with block fonts and an overlay bank
// whose sprite i is 20 + i wide and 40 + i high, so each drawn sprite says
// which it is.
class HudReadOutTest : public sprite_test::SpriteTest {
protected:
    static constexpr int OVERLAYS = 17;

    void SetUp() override
    {
        SpriteTest::SetUp();
        std::string fontFile = Write("font.spr", fixtures::FontFile(sprite_test::BlockFont()));
        for (int f : {FONT_15, FONT_30, FONT_60}) {
            MenuController.fonts[f].Load(fontFile.c_str());
            MenuController.fonts[f].Init(0);
        }
        std::vector<fixtures::SPRITE_IMAGE> images;
        for (int i = 0; i < OVERLAYS; ++i)
            images.push_back({fixtures::RGBA_IMAGE::Filled(20 + i, 40 + i, 0xFFFFFFFFu), 0, 0, 0, 0});
        Game.sprites[GAME_SPRITES_OVERLAYS].Load(
            Write("overlays.spr", fixtures::SpriteBankFile(fixtures::PackSprites(images))).c_str());
        Game.sprites[GAME_SPRITES_OVERLAYS].Init();
        // Short captions, so that what follows them stays on the screen.
        StringTable.Load(Write("texts.txf", fixtures::LanguageFile(std::vector<std::string>(480, "ab"))).c_str(), 0);
        StringTable.SetLanguage(0);
        hud.owner = &player;
        hud.rect.Set(0, 0, 640, 480);
        hud.fade = 1;
        player.lives = 3;
    }
    void TearDown() override
    {
        StringTable.Free();
        StringTable.SetLanguage(-1);
        Game.sprites[GAME_SPRITES_OVERLAYS].Release();
        for (int f : {FONT_15, FONT_30, FONT_60}) MenuController.fonts[f].Release();
        Game.Reset();
        Game.state = GAME_STATE_INTRO;
        Game.playerCount = 0;
        SpriteTest::TearDown();
    }
    void Draw(int type, int state = GAME_STATE_PLAY, int multiplayer = 0)
    {
        view.primitives.Clear();
        Game.type = type;
        Game.state = state;
        Game.multiplayer = uint8_t(multiplayer);
        hud.Draw();
    }
    // The overlay sprites drawn, by index; glyphs (11 high with their
    // half-pixel edges) are left out.
    std::vector<int> Sprites() const
    {
        std::vector<int> sprites;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D)) {
            int height = int(std::lround(f.vertices[2].y - f.vertices[0].y)) - 1;
            if (height == 10) continue;
            // The air brake's bar and anchors are half height.
            sprites.push_back(height >= 40 ? height - 40 : 16);
        }
        std::sort(sprites.begin(), sprites.end());
        return sprites;
    }
    int Boxes() const { return int(Filed(PRIM_TRIANGLES_2D).size()); }
    // Layers that hold glyphs.
    std::vector<int> TextLayers() const
    {
        std::vector<int> layers;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D))
            if (std::lround(f.vertices[2].y - f.vertices[0].y) == 11 &&
                std::find(layers.begin(), layers.end(), f.layer) == layers.end())
                layers.push_back(f.layer);
        std::sort(layers.begin(), layers.end());
        return layers;
    }

    PLAYER player;
    HUD hud;
};

TEST_F(HudReadOutTest, SingleScreenElementsByGameType)
{
    struct CASE {
        const char* name;
        int type;
        int boxes;               // time, last run, best, speed, gates
        std::vector<int> sprites; // gates symbol 7, lives 3, corner 2
    };
    const CASE cases[] = {
        {"level select", GAME_TYPE_LEVEL_SELECT, 4, {2, 7}},
        {"time attack", GAME_TYPE_TIME_ATTACK, 5, {2, 7}},
        {"career", GAME_TYPE_CAREER, 4, {2, 3, 3, 3, 7}},
        {"arcade", GAME_TYPE_ARCADE, 4, {2, 3, 3, 3, 7}},
        {"bowling", GAME_TYPE_BOWLING, 0, {2}},
    };
    for (const CASE& c : cases) {
        Draw(c.type);
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(Sprites(), c.sprites) << c.name;
    }

    player.lives = 0;
    player.anchorCount = 3;
    Draw(GAME_TYPE_CAREER);
    EXPECT_EQ(Sprites(), (std::vector<int>{2, 7, 16, 16, 16})) << "no lives left, three anchors";
}

// Whole km/h at the right edge, each digit in a cell as wide as a "7".
TEST_F(HudReadOutTest, SpeedDigitsEndAtTheRightEdgeInFixedCells)
{
    const float cell = BlockAdvance('7');
    struct CASE {
        float speed;
        int digits;
    };
    const CASE cases[] = {{123.9f, 3}, {0.4f, 1}, {std::nanf(""), 1}};
    for (const CASE& c : cases) {
        hud.speed = c.speed;
        Draw(GAME_TYPE_LEVEL_SELECT);
        std::vector<float> centres;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D)) {
            float x = 0, y = 0;
            for (const PRIM_VERTEX_TEX& v : f.vertices) {
                x += v.x / float(f.vertices.size());
                y += v.y / float(f.vertices.size());
            }
            // Centred on y 36 by the text's measured height, not the block's.
            if (x > 600 && std::fabs(y - 36) < 15) centres.push_back(x);
        }
        std::sort(centres.begin(), centres.end());
        ASSERT_EQ(int(centres.size()), c.digits) << c.speed;
        for (int i = 0; i < c.digits; ++i)
            EXPECT_NEAR(centres[size_t(i)], 640 - (c.digits - i) * cell - 0.5f, 1e-3f) << c.speed << " " << i;
    }
}

TEST_F(HudReadOutTest, SplitScreenElementsByMatch)
{
    struct CASE {
        const char* name;
        int type, scoreMode, minutes, ammunition;
        int boxes;               // match time, points or score
        std::vector<int> sprites; // symbol 7, corner 2, gauge bar 4 and frame 5
    };
    const CASE cases[] = {
        {"to the time limit", GAME_TYPE_MULTIPLAYER, 0, 3, 0, 2, {2, 4, 5}},
        {"no time limit: the score and the kills", GAME_TYPE_MULTIPLAYER, 0, 21, 0, 2, {2, 4, 5, 7}},
        {"to a target score", GAME_TYPE_MULTIPLAYER, 1, 3, 0, 1, {2, 4, 5, 7}},
        {"ball and goals", GAME_TYPE_BALL_GAME, 0, 3, 0, 2, {2, 4, 5, 7}},
        {"armed", GAME_TYPE_MULTIPLAYER, 0, 3, 4, 2, {2, 4, 5, 7}},
    };
    player.shownHealth = 1;
    for (const CASE& c : cases) {
        Game.scoreMode = c.scoreMode;
        Game.matchMinutes = c.minutes;
        player.ammunition = c.ammunition;
        Draw(c.type, GAME_STATE_PLAY, 1);
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        EXPECT_EQ(Sprites(), c.sprites) << c.name;
    }

    // A blinded player's flash belongs to the player's own overlay: the HUD
    // adds nothing for it.
    player.weaponTimer[2] = 5;
    Game.scoreMode = 0;
    Game.matchMinutes = 3;
    player.ammunition = 0;
    Draw(GAME_TYPE_MULTIPLAYER, GAME_STATE_PLAY, 1);
    EXPECT_EQ(Boxes(), 2) << "blinded";
}

// A battle's box shows the value its match is won by: the score of the
// hits when playing to the time limit, the kills when playing to a target.
TEST_F(HudReadOutTest, ABattleShowsTheValueItsMatchIsWonBy)
{
    // The glyph widths of the text drawn inside a region, left to right.
    auto drawn = [&](float x0, float x1, float y0, float y1) {
        std::vector<std::pair<float, int>> glyphs;
        for (const sprite_test::FILED& f : Filed(PRIM_TEXTURED_2D)) {
            float left = FLT_MAX, right = -FLT_MAX, top = FLT_MAX, bottom = -FLT_MAX;
            for (const PRIM_VERTEX_TEX& v : f.vertices) {
                left = std::min(left, v.x);
                right = std::max(right, v.x);
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            float x = (left + right) / 2, y = (top + bottom) / 2;
            if (std::lround(bottom - top) == 11 && x > x0 && x < x1 && y > y0 && y < y1)
                glyphs.push_back({x, int(std::lround(right - left)) - 1});
        }
        std::sort(glyphs.begin(), glyphs.end());
        std::vector<int> widths;
        for (const auto& g : glyphs) widths.push_back(g.second);
        return widths;
    };
    auto widths = [](const char* text) {
        std::vector<int> w;
        for (const char* c = text; *c; ++c) w.push_back(int(sprite_test::BlockWidth(*c)));
        return w;
    };
    struct CASE {
        const char* name;
        int scoreMode, score, kills;
        const char* shown;
        float x0, x1, y0, y1; // where the value stands
    };
    const CASE cases[] = {
        {"to the time limit, hits and no kills", 0, 38, 0, "38", 560, 612, 20, 45},
        {"to the time limit, hits and kills", 0, 38, 2, "38", 560, 612, 20, 45},
        {"to a target, hits and no kills", 1, 38, 0, "0", 560, 606, 0, 40},
        {"to a target, hits and kills", 1, 38, 2, "2", 560, 606, 0, 40},
    };
    Game.matchMinutes = 3;
    for (const CASE& c : cases) {
        Game.scoreMode = c.scoreMode;
        player.score = c.score;
        player.matchPoints = c.kills;
        Draw(GAME_TYPE_MULTIPLAYER, GAME_STATE_PLAY, 1);
        EXPECT_EQ(drawn(c.x0, c.x1, c.y0, c.y1), widths(c.shown)) << c.name;
    }
}

TEST_F(HudReadOutTest, TheAttractRunShowsOnlyItsTwoTexts)
{
    Draw(GAME_TYPE_LEVEL_SELECT, GAME_STATE_ATTRACT);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_TRUE(Sprites().empty());
    EXPECT_EQ(TextLayers(), (std::vector<int>{14, 15})); // the title's shadow behind
}

TEST_F(HudReadOutTest, AtNoFadeEverythingIsTransparent)
{
    hud.fade = 0;
    Draw(GAME_TYPE_CAREER);
    int vertices = 0;
    for (int kind : {PRIM_TRIANGLES_2D, PRIM_TEXTURED_2D})
        for (int layer = 0; layer < PRIM_LAYERS; ++layer)
            for (const PRIM* p = view.primitives.Head(layer, kind); p; p = p->next)
                for (int i = 0; i < p->vertexCount; ++i, ++vertices) {
                    uint32_t colour = kind == PRIM_TRIANGLES_2D
                                          ? reinterpret_cast<const PRIM_VERTEX*>(p->vertices)[i].colour
                                          : reinterpret_cast<const PRIM_VERTEX_TEX*>(p->vertices)[i].colour;
                    EXPECT_EQ(colour >> 24, 0u) << "kind " << kind << " layer " << layer;
                }
    EXPECT_GT(vertices, 0);
}

} // namespace
